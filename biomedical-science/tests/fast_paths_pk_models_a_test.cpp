// The binary64 fast paths of the oral, IV-bolus, two-compartment and effect-site procedures
// against their general paths: the same bits, the same work and, at every budget, the same
// stopping step and refusal. Each table starts from the worked example and changes one input
// at a time: the edges of every check, every check failing, the operations that underflow to a
// zero divisor or a logarithm of zero, and inputs that are not floats.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "bms/procedures/pharmacokinetic_models/effect_site.h"
#include "bms/procedures/pharmacokinetic_models/iv_bolus.h"
#include "bms/procedures/pharmacokinetic_models/oral.h"
#include "bms/procedures/pharmacokinetic_models/two_compartment.h"
#include "ov/py/ops.h"
#include "ov/py/text.h"
#include "fast_path_check.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;

// The worked example with input i replaced by each of the values.
template <size_t N>
std::vector<Args<N>> varied(const Args<N>& base, size_t i, const std::vector<PyValue>& values) {
  std::vector<Args<N>> out;
  for (const PyValue& v : values) {
    Args<N> a = base;
    a[i] = v;
    out.push_back(a);
  }
  return out;
}

// The values a positivity or nonnegativity check refuses, and an int it reads as a number.
std::vector<PyValue> refused_by_sign() { return {F(0.0), F(-0.0), F(-1.0), F(NaN), F(INF), F(-INF), NONE(), I(2)}; }

// Every case of the table through both paths; `fn` takes the N values.
template <size_t N, class Fn>
void expect_table(const std::string& name, Fn fn, const std::vector<std::vector<Args<N>>>& groups) {
  for (const auto& group : groups)
    for (const Args<N>& a : group)
      expect_same_paths([&] { return std::apply(fn, a); }, name + args_text(a));
}

constexpr double NEXT_UP_1 = 1.0000000000000002;

// F, D, V, ka, k of the worked example.
const Args<5> ORAL = {F(0.8), F(0.00025), F(0.035), F(0.0003333333333333333), F(4.1666666666666665e-05)};

// The Bateman pairs (ka, k): just apart and just too close at a relative 1e-06, flip-flop,
// equal, a ratio that overflows and one that underflows to zero (log of zero).
const std::vector<std::pair<double, double>> RATE_PAIRS = {
    {1.0000011, 1.0}, {1.000001, 1.0},   {1.0, 1.000001}, {1e-05, 1e-03}, {2.0, 2.0},
    {1e300, 1e-300},  {1e-200, 1e200},   {5e-324, 1.0},   {1.0, 5e-324}};

template <size_t N>
std::vector<Args<N>> with_rate_pairs(const Args<N>& base, size_t ka_index, size_t k_index) {
  std::vector<Args<N>> out;
  for (const auto& [ka, k] : RATE_PAIRS) {
    Args<N> a = base;
    a[ka_index] = F(ka);
    a[k_index] = F(k);
    out.push_back(a);
  }
  return out;
}

// F, D and V with F * D / V just below the overflow threshold, D / V beyond it: the order of
// the operations shows through the rounding of the outputs.
template <size_t N>
Args<N> with_scale(Args<N> a) {
  a[0] = F(0.5);
  a[1] = F(1.5e308);
  a[2] = F(0.7);
  return a;
}

TEST(PkFastPaths, OralPeak) {
  expect_table<5>("oral peak", bmed_pk_oral_peak,
                  {{ORAL},
                   varied(ORAL, 0, {F(1.0), F(NEXT_UP_1), F(5e-324), F(0.0), F(-0.0), F(NaN), F(INF), I(1)}),
                   varied(ORAL, 1, refused_by_sign()),
                   varied(ORAL, 2, refused_by_sign()),
                   varied(ORAL, 3, refused_by_sign()),
                   varied(ORAL, 4, refused_by_sign()),
                   with_rate_pairs(ORAL, 3, 4),
                   // F * D / V overflowing, and underflowing to zero; D / V alone would overflow.
                   varied(ORAL, 1, {F(1e308), F(5e-324)}),
                   varied(ORAL, 2, {F(1e-308), F(1e308)}),
                   {with_scale(ORAL)}});
}

TEST(PkFastPaths, OralConcentration) {
  const Args<6> base = {F(0.8), F(0.00025), F(0.035), F(0.0003333333333333333), F(4.1666666666666665e-05),
                        F(10800.0)};
  expect_table<6>("oral concentration", bmed_pk_oral_concentration,
                  {{base},
                   varied(base, 0, {F(1.0), F(NEXT_UP_1), F(0.0), F(NaN), F(-INF)}),
                   varied(base, 1, refused_by_sign()),
                   varied(base, 3, refused_by_sign()),
                   varied(base, 4, refused_by_sign()),
                   // t = 0 and -0 pass; the products with t underflow, or overflow to -inf.
                   varied(base, 5, {F(0.0), F(-0.0), F(-5e-324), F(NaN), F(INF), I(0), F(1e-320), F(1e305)}),
                   with_rate_pairs(base, 3, 4),
                   // Flip-flop at t = 0: a negative factor times a zero gap.
                   {with_scale(base), {F(0.8), F(1.0), F(1.0), F(1e-05), F(1e-03), F(0.0)}}});
}

TEST(PkFastPaths, SteadyStateOral) {
  const Args<6> base = {F(0.8), F(0.00025), F(0.035), F(0.0003333333333333333), F(4.1666666666666665e-05),
                        F(28800.0)};
  expect_table<6>("steady-state oral", bmed_pk_steady_state_oral,
                  {{base},
                   varied(base, 0, {F(1.0), F(NEXT_UP_1), F(0.0), F(NaN)}),
                   varied(base, 2, refused_by_sign()),
                   varied(base, 4, refused_by_sign()),
                   // tau: refused at zero; so short that the peak rounds onto 0 or the
                   // accumulation factors underflow to a zero divisor; so long that it stays put.
                   varied(base, 5, {F(0.0), F(-1.0), F(INF), F(NaN), I(28800), F(1e-17), F(1e-12), F(1e-320),
                                    F(1e-300), F(1e300)}),
                   with_rate_pairs(base, 3, 4),
                   {with_scale(base)}});
}

TEST(PkFastPaths, NthDoseIv) {
  const Args<6> base = {F(0.0005), F(0.04), F(2.777777777777778e-05), F(28800.0), I(3), F(7200.0)};
  const PyValue huge = *ov::py::py_mul(I(std::numeric_limits<int64_t>::max()), I(4));
  expect_table<6>("nth dose", bmed_pk_nth_dose_iv,
                  {{base},
                   varied(base, 0, refused_by_sign()),
                   varied(base, 2, refused_by_sign()),
                   varied(base, 3, refused_by_sign()),
                   // n: the ends of 1..200 and just past them, a bool, a float, a huge int.
                   varied(base, 4, {I(1), I(200), I(0), I(201), I(-1), B(true), B(false), F(3.0),
                                    I(std::numeric_limits<int64_t>::max()), I(std::numeric_limits<int64_t>::min()),
                                    huge, NONE()}),
                   // t at tau and one ulp past it, at 0 and -0, below 0.
                   varied(base, 5, {F(28800.0), F(std::nextafter(28800.0, INF)), F(0.0), F(-0.0), F(-1.0), F(NaN),
                                    I(7200)}),
                   // k tau underflowing to zero makes the accumulation 0 / 0.
                   {{F(0.0005), F(0.04), F(1e-200), F(1e-200), I(3), F(0.0)},
                    {F(0.0005), F(0.04), F(1e200), F(1e200), I(200), F(1e200)}}});
}

TEST(PkFastPaths, AucIvBolus) {
  const Args<4> base = {F(0.0005), F(1.3888888888888887e-06), F(0.04), F(28800.0)};
  expect_table<4>("AUC IV bolus", bmed_pk_auc_iv_bolus,
                  {{base},
                   varied(base, 0, refused_by_sign()),
                   varied(base, 1, refused_by_sign()),
                   varied(base, 2, refused_by_sign()),
                   varied(base, 3, {F(0.0), F(-0.0), F(-5e-324), F(INF), F(NaN), I(1), F(1e300)}),
                   // CL / V overflowing (times t = 0 it is NaN), D / CL overflowing.
                   {{F(1.0), F(1e300), F(1e-10), F(0.0)}, {F(1.0), F(1e300), F(1e-10), F(2.0)},
                    {F(1e300), F(1e-300), F(1.0), F(1.0)}}});
}

TEST(PkFastPaths, TwoCompartmentMicroConstants) {
  const Args<5> base = {F(9.999999999999999e-05), F(0.006), F(0.00041666666666666664), F(0.002),
                        F(4.1666666666666665e-05)};
  const double factor = 1.0 + 1e-09;
  expect_table<5>("micro-constants", bmed_pk_two_compartment_micro_constants,
                  {{base},
                   varied(base, 0, refused_by_sign()),
                   varied(base, 1, refused_by_sign()),
                   varied(base, 2, refused_by_sign()),
                   varied(base, 3, refused_by_sign()),
                   varied(base, 4, refused_by_sign()),
                   // alpha at beta (1 + 1e-09) and one ulp above; alpha below beta.
                   {{F(1.0), F(1.0), F(factor), F(1.0), F(1.0)},
                    {F(1.0), F(1.0), F(std::nextafter(factor, 2.0)), F(1.0), F(1.0)},
                    {F(1.0), F(1.0), F(0.5), F(1.0), F(1.0)},
                    // Both weighted products underflow: k21 is zero and then a divisor.
                    {F(1.0), F(1e-200), F(1e-150), F(1e-200), F(1e-200)},
                    // A + B overflowing.
                    {F(1.0), F(1e308), F(2.0), F(1e308), F(1.0)}}});
}

TEST(PkFastPaths, TwoCompartmentBolus) {
  const Args<6> base = {F(9.999999999999999e-05), F(0.01), F(5.555555555555556e-05), F(0.0001388888888888889),
                        F(8.333333333333333e-05), F(14400.0)};
  expect_table<6>("two-compartment bolus", bmed_pk_two_compartment_bolus,
                  {{base},
                   varied(base, 0, refused_by_sign()),
                   varied(base, 1, refused_by_sign()),
                   varied(base, 2, refused_by_sign()),
                   varied(base, 3, refused_by_sign()),
                   varied(base, 4, refused_by_sign()),
                   varied(base, 5, {F(0.0), F(-0.0), F(-1.0), F(INF), F(NaN), I(14400), F(1e300)}),
                   // A k12 lost against k10 + k21 leaves coinciding exponents; a discriminant
                   // rounding below zero is clamped; rates at the ends of the range.
                   {{F(1.0), F(1.0), F(1.0), F(1e-30), F(1.0), F(1.0)},
                    {F(1.0), F(1.0), F(0.8477354442440296), F(1e-17), F(0.8477354442529881), F(1.0)},
                    {F(1.0), F(1.0), F(0.3), F(1e-9), F(0.3), F(1.0)},
                    {F(1.0), F(1.0), F(1.0), F(1e-7), F(1.0), F(1.0)},
                    {F(1.0), F(1.0), F(1e300), F(1e300), F(1e300), F(1.0)},
                    {F(1.0), F(1.0), F(5e-324), F(5e-324), F(5e-324), F(1.0)},
                    {F(1.0), F(1.0), F(1e-200), F(1.0), F(1e-200), F(1e10)}}});
}

TEST(PkFastPaths, EffectSiteConcentration) {
  // D, V, k, ke0, t; the Bateman pair is (ke0, k).
  const Args<5> base = {F(9.999999999999999e-06), F(0.02), F(8.333333333333333e-05), F(0.0005555555555555556),
                        F(1800.0)};
  expect_table<5>("effect site", bmed_pk_effect_site_concentration,
                  {{base},
                   varied(base, 0, refused_by_sign()),
                   varied(base, 1, refused_by_sign()),
                   varied(base, 2, refused_by_sign()),
                   varied(base, 3, refused_by_sign()),
                   varied(base, 4, {F(0.0), F(-0.0), F(-1.0), F(INF), F(NaN), I(1800), F(1e300)}),
                   with_rate_pairs(base, 3, 2)});
}

}  // namespace
}  // namespace bms
