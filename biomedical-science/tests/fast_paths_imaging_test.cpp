// The binary64 fast paths of the imaging formulas against their general paths: the same bits,
// the same refusals and the same work, and the same stopping step at every budget. Each table
// holds the worked example, the edges of every check from both sides, every check failing at
// every input, arithmetic that overflows, underflows or divides by zero, and inputs of other
// kinds, which the fast paths leave to the general path.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <tuple>
#include <vector>

#include "bms/procedures/framework.h"
#include "bms/procedures/medical_imaging/larmor.h"
#include "bms/procedures/medical_imaging/mri_signals.h"
#include "bms/procedures/medical_imaging/psf_mtf.h"
#include "bms/procedures/medical_imaging/snr.h"
#include "bms/procedures/medical_imaging/ultrasound.h"
#include "fast_path_check.h"
#include "ov/py/text.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;

// `base` with one input at a time replaced by each of `values`.
template <size_t N>
std::vector<Args<N>> each_input_as(const Args<N>& base, std::initializer_list<PyValue> values) {
  std::vector<Args<N>> out;
  for (size_t i = 0; i < N; ++i) {
    for (const PyValue& v : values) {
      Args<N> a = base;
      a[i] = v;
      out.push_back(a);
    }
  }
  return out;
}

template <size_t N, class Proc>
void expect_same_on(Proc proc, const std::vector<Args<N>>& cases) {
  for (const Args<N>& a : cases) expect_same_paths([&] { return std::apply(proc, a); }, args_text(a));
}

template <size_t N>
std::vector<Args<N>> joined(std::initializer_list<std::vector<Args<N>>> parts) {
  std::vector<Args<N>> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The values every positivity test refuses, and one of another kind.
const std::initializer_list<PyValue> NOT_POSITIVE = {F(0.0), F(-0.0), F(-1.5), F(NaN), F(INF), F(-INF), I(3)};

const double TINY = 5e-324;
const double HUGE_F = 1.7976931348623157e308;

TEST(ImagingFastPaths, UltrasoundWavelength) {
  const Args<2> example = {F(5000000.0), F(1540.0)};
  expect_same_on<2>(&bmed_ultrasound_wavelength,
                    joined<2>({{example,
                                {F(TINY), F(1540.0)},        // the period overflows to inf
                                {F(1e-308), F(1e308)},       // the wavelength overflows, k is 0
                                {F(1e10), F(TINY)},          // the wavelength underflows: 2 pi / 0
                                {F(HUGE_F), F(HUGE_F)},
                                {I(5000000), I(1540)}},
                               each_input_as(example, NOT_POSITIVE)}));
}

TEST(ImagingFastPaths, UltrasoundInterface) {
  const Args<2> example = {F(1630000.0), F(7800000.0)};
  expect_same_on<2>(&bmed_ultrasound_interface,
                    joined<2>({{example,
                                {F(1.5e6), F(1.5e6)},
                                {F(7800000.0), F(1630000.0)},
                                {F(1e200), F(1e200)},  // the square of the sum overflows
                                {F(1e308), F(1e308)},  // the sum itself is inf
                                {F(TINY), F(TINY)},    // the square underflows to 0
                                {F(1e-200), F(3e-200)}},
                               each_input_as(example, NOT_POSITIVE)}));
}

TEST(ImagingFastPaths, UltrasoundMatchingLayer) {
  const Args<6> example = {F(30000000.0), F(6900000.0), F(1600000.0), F(0.00015), F(2400.0), F(4000000.0)};
  expect_same_on<6>(&bmed_ultrasound_matching_layer,
                    joined<6>({{example,
                                // 2 pi f overflows: k d is inf and cos refuses it
                                {F(3e7), F(6.9e6), F(1.6e6), F(0.00015), F(2400.0), F(1e308)},
                                {F(3e7), F(6.9e6), F(1.6e6), F(0.00015), F(1e-300), F(1e10)},
                                // a huge finite k d
                                {F(3e7), F(6.9e6), F(1.6e6), F(1.0), F(1.0), F(1e300)},
                                // the squares overflow
                                {F(1e200), F(6.9e6), F(1e200), F(0.00015), F(2400.0), F(4e6)},
                                {F(3e7), F(1e-200), F(1.6e6), F(0.00015), F(2400.0), F(4e6)},
                                // both squares underflow: A + B is 0
                                {F(1e-200), F(1e-200), F(1e-200), F(0.00015), F(2400.0), F(4e6)},
                                {F(TINY), F(TINY), F(TINY), F(TINY), F(HUGE_F), F(TINY)}},
                               each_input_as(example, NOT_POSITIVE)}));
}

TEST(ImagingFastPaths, SpinEchoSignal) {
  const Args<5> example = {F(1.0), F(0.5), F(0.015), F(0.9), F(0.1)};
  expect_same_on<5>(&bmed_mri_spin_echo_signal,
                    joined<5>({{example,
                                {F(1.0), F(0.5), F(0.5), F(0.9), F(0.1)},  // TE = TR
                                {F(1.0), F(0.5), F(std::nextafter(0.5, 0.0)), F(0.9), F(0.1)},
                                {F(1.0), F(0.5), F(0.6), F(0.9), F(0.1)},
                                {F(1.0), F(1e300), F(0.015), F(1e-300), F(0.1)},  // -TR/T1 is -inf
                                {F(1.0), F(1e-300), F(1e-301), F(1e300), F(1e300)},
                                {F(1.0), F(2.0), F(1.0), F(0.9), F(1e-300)},  // the decay underflows
                                {F(HUGE_F), F(0.5), F(0.015), F(0.9), F(0.1)}},
                               each_input_as(example, NOT_POSITIVE)}));
}

TEST(ImagingFastPaths, SpoiledGradientEcho) {
  const Args<6> example = {F(1.0), F(0.01), F(0.003), F(1.0), F(0.04), F(0.13962634015954636)};
  const double half_pi = 1.5707963267948966;
  auto flip = [&](PyValue alpha) {
    Args<6> a = example;
    a[5] = alpha;
    return a;
  };
  std::vector<Args<6>> cases = {example,
                                flip(F(half_pi)),
                                flip(F(std::nextafter(half_pi, 2.0))),
                                flip(F(TINY)),
                                flip(F(0.0)),
                                flip(F(-0.0)),
                                flip(F(-0.5)),
                                flip(F(NaN)),
                                flip(F(INF)),
                                flip(F(-INF)),
                                flip(I(1)),
                                flip(S("x")),
                                {F(1.0), F(0.01), F(0.01), F(1.0), F(0.04), F(0.5)},  // TE = TR
                                {F(1.0), F(0.01), F(0.02), F(1.0), F(0.04), F(0.5)},
                                // cos alpha E1 rounds to 1: a zero denominator
                                {F(1.0), F(1e-20), F(1e-21), F(1.0), F(0.04), F(1e-10)},
                                {F(1.0), F(1e300), F(0.003), F(1e-300), F(1e-300), F(half_pi)}};
  const Args<5> positive = {F(1.0), F(0.01), F(0.003), F(1.0), F(0.04)};
  for (const Args<5>& p : each_input_as(positive, NOT_POSITIVE))
    cases.push_back({p[0], p[1], p[2], p[3], p[4], F(0.5)});
  expect_same_on<6>(&bmed_mri_spoiled_gradient_echo, cases);
}

TEST(ImagingFastPaths, InversionRecovery) {
  const Args<3> example = {F(0.25), F(2.0), F(0.15)};
  expect_same_on<3>(&bmed_mri_inversion_recovery,
                    joined<3>({{example,
                                {F(0.25), F(2.0), F(2.0)},  // TI = TR
                                {F(0.25), F(2.0), F(std::nextafter(2.0, 0.0))},
                                {F(0.25), F(2.0), F(3.0)},
                                {F(1e-300), F(2.0), F(0.15)},  // both exponentials underflow
                                {F(1e300), F(2.0), F(0.15)},   // both are 1: log(1)
                                {F(HUGE_F), F(TINY), F(TINY)}},
                               each_input_as(example, NOT_POSITIVE)}));
}

TEST(ImagingFastPaths, ErnstAngle) {
  const Args<2> example = {F(0.01), F(1.0)};
  expect_same_on<2>(&bmed_mri_ernst_angle,
                    joined<2>({{example,
                                {F(1e-20), F(1.0)},  // E1 rounds to 1: a zero denominator
                                {F(1e-8), F(1.0)},
                                {F(1e300), F(1e-300)},  // E1 is 0: alpha is pi/2
                                {F(2.0), F(1.0)}},
                               each_input_as(example, NOT_POSITIVE)}));
}

TEST(ImagingFastPaths, GaussianPsfMtf) {
  const Args<2> example = {F(0.0005), F(1000.0)};
  expect_same_on<2>(&bmed_gaussian_psf_mtf,
                    joined<2>({{example,
                                {F(0.0005), F(0.0)},
                                {F(0.0005), F(-0.0)},
                                {F(0.0005), F(-TINY)},
                                {F(0.0005), F(-1.0)},
                                {F(0.0005), F(NaN)},
                                {F(0.0005), F(INF)},
                                {F(0.0005), F(-INF)},
                                {F(0.0005), I(1000)},
                                {F(TINY), F(1000.0)},   // sigma underflows to 0: pi sigma divides
                                {F(1e-300), F(1000.0)},
                                {F(1e300), F(0.0)},     // -inf times 0: the exponent is NaN
                                {F(1e300), F(1e300)},   // the exponent is -inf
                                {F(HUGE_F), F(TINY)}},
                               {{F(0.0), F(1.0)}, {F(-0.0), F(1.0)}, {F(-1.0), F(1.0)}, {F(NaN), F(1.0)},
                                {F(INF), F(1.0)}, {F(-INF), F(1.0)}, {I(1), F(1.0)}}}));
}

TEST(ImagingFastPaths, SnrAveraging) {
  const PyValue huge = *py_pow_shift(I(10), I(30));
  const Args<3> example = {F(10.0), I(16), NONE()};
  const Args<3> target = {F(10.0), NONE(), F(30.0)};
  std::vector<Args<3>> cases = {example,
                                {F(10.0), I(1), NONE()},
                                {F(10.0), I(0), NONE()},
                                {F(10.0), I(-5), NONE()},
                                {F(10.0), I(10000000), NONE()},
                                {F(10.0), I(10000001), NONE()},
                                {F(10.0), B(true), NONE()},
                                {F(10.0), F(16.0), NONE()},
                                {F(10.0), huge, NONE()},
                                {F(HUGE_F), I(10000000), NONE()},
                                target,
                                {F(0.3), NONE(), F(2.1)},  // 49.000000000000014 asks for 49
                                {F(10.0), NONE(), F(10.0)},
                                {F(10.0), NONE(), F(1e-300)},  // the square underflows: one average
                                {F(1.0), NONE(), F(3162.2776601683795)},
                                {F(1.0), NONE(), F(3162.3)},   // more than 10 million
                                {F(1.0), NONE(), F(1e200)},    // the square overflows
                                {F(1e-300), NONE(), F(1e300)}, // the ratio is inf
                                {F(10.0), NONE(), I(30)},
                                {F(10.0), NONE(), NONE()},
                                {F(10.0), I(16), F(30.0)},
                                {I(10), I(16), NONE()}};
  for (const PyValue& bad : NOT_POSITIVE) {
    cases.push_back({bad, I(16), NONE()});
    cases.push_back({F(10.0), NONE(), bad});
  }
  expect_same_on<3>(&bmed_snr_averaging, cases);
}

TEST(ImagingFastPaths, LarmorFrequency) {
  auto with_ratio = [](PyValue g) { return Args<2>{F(1.5), g}; };
  std::vector<Args<2>> cases = {with_ratio(NONE()),
                                with_ratio(F(100.0)),
                                with_ratio(F(std::nextafter(100.0, 200.0))),
                                with_ratio(F(-100.0)),
                                with_ratio(F(-17.235)),
                                with_ratio(F(TINY)),
                                with_ratio(F(0.0)),
                                with_ratio(F(-0.0)),
                                with_ratio(F(NaN)),
                                with_ratio(F(INF)),
                                with_ratio(F(-INF)),
                                with_ratio(I(42)),
                                with_ratio(B(true)),
                                with_ratio(S("x")),
                                {F(HUGE_F), F(100.0)},  // f overflows to inf
                                {F(TINY), NONE()}};
  for (const PyValue& bad : NOT_POSITIVE) cases.push_back({bad, NONE()});
  expect_same_on<2>(&bmed_larmor_frequency, cases);
}

}  // namespace
}  // namespace bms
