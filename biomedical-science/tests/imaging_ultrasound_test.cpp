// Ultrasound wavelength, interface and matching layer: values against Python's arithmetic,
// the limiting layers (half-wave, Zm = Z1, ideal quarter-wave), refusals and float-range ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "bms/procedures/medical_imaging/ultrasound.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;
using Items = std::vector<std::pair<std::string, double>>;

// The expected values are λ = c/f, λ times 1000 in mm, period = 1/f and k = 2π/λ. Here 1540/5e6 =
// 0.000308 m, 1/5e6 = 2e-7 s and 2π/0.000308 = 20399.95.
TEST(BmedUltrasoundWavelength, ValuesWithAndWithoutTheSpeed) {
  // The dispatcher passes 1540.0 when the request gives no speed.
  EXPECT_EQ(float_items(bmed_ultrasound_wavelength(F(5e6), F(1540.0))),
            (Items{{"wavelength", 0.000308}, {"wavelength_mm", 0.308}, {"period", 2e-07}, {"k", 20399.952296}}));
  EXPECT_EQ(float_items(bmed_ultrasound_wavelength(F(3.5e6), F(1580.0))), (Items{{"wavelength", 0.000451428571429},
                                                                                 {"wavelength_mm", 0.451428571429},
                                                                                 {"period", 2.85714285714e-07},
                                                                                 {"k", 13918.4484653}}));
}

TEST(BmedUltrasoundWavelength, RefusalsAndUnderflow) {
  const std::string positive = "refused: the frequency and the speed of sound must be a positive number";
  // An absent speed is refused in the same way as a bad one: only a positive, finite frequency and
  // speed pass.
  for (const auto& [f, c] : std::vector<std::pair<PyValue, PyValue>>{{F(0), F(1540)},
                                                                     {F(-5e6), F(1540)},
                                                                     {F(5e6), F(0)},
                                                                     {F(NAN), F(1540)},
                                                                     {F(5e6), F(INFINITY)},
                                                                     {F(5e6), NONE()}})
    EXPECT_EQ(describe(bmed_ultrasound_wavelength(f, c)), positive) << describe(f) << " " << describe(c);
  // A wavelength that underflows to zero leaves k without a divisor: an internal error.
  PyResult tiny = bmed_ultrasound_wavelength(F(1e300), F(1e-300));
  // The failure is an error kind rather than a refusal text, so it is read through error() instead
  // of describe.
  ASSERT_FALSE(tiny.has_value());
  EXPECT_EQ(tiny.error().kind, PyErrKind::ZeroDivision);
}

// The expected values agree with r_p = (Z2 − Z1)/(Z2 + Z1), R = r_p², T = 1 − R and t_p = 1 + r_p
// = 2·Z2/(Z1 + Z2). For 1.63e6 and 7.8e6, r_p = 6.17/9.43 = 0.6543 and R = 0.4281. A lower second
// impedance makes r_p negative, and equal impedances reflect nothing.
TEST(BmedUltrasoundInterface, CoefficientsAtAnInterface) {
  struct Case {
    double Z1, Z2, R, T, r_p, t_p;
  };
  const std::vector<Case> cases = {
      {1.63e6, 7.8e6, 0.428101690303, 0.571898309697, 0.654294803818, 1.65429480382},
      {1.38e6, 429, 0.998757294498, 0.00124270550214, -0.999378454089, 0.000621545910728},
      {1.5e6, 1.5e6, 0.0, 1.0, 0.0, 1.0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(float_items(bmed_ultrasound_interface(F(c.Z1), F(c.Z2))),
              (Items{{"R", c.R}, {"T", c.T}, {"r_p", c.r_p}, {"t_p", c.t_p}}))
        << c.Z1 << " " << c.Z2;
  const std::string positive = "refused: the impedances Z1 and Z2 must be a positive number";
  for (const auto& [z1, z2] : std::vector<std::pair<double, double>>{{0, 7.8e6}, {1.63e6, -1}, {1.63e6, NAN}})
    EXPECT_EQ(describe(bmed_ultrasound_interface(F(z1), F(z2))), positive) << z1 << " " << z2;
}

// kd is 2π·f·d/c_m, here 2π·4e6·0.00015/2400 = π/2. Each expected T agrees with 4·Z1·Z2/((Z1 +
// Z2)²·cos²kd + (Zm + Z1·Z2/Zm)²·sin²kd). At kd = π, or at Zm = Z1 for any kd, this reduces to
// 4·Z1·Z2/(Z1 + Z2)² = 0.1923. At Zm = sqrt(Z1·Z2) with kd = π/2 it reduces to 1.
TEST(BmedUltrasoundMatchingLayer, TransmissionThroughTheLayer) {
  struct Case {
    double Z1, Zm, Z2, d, c_m, f, T, kd;
  };
  const std::vector<Case> cases = {
      {30e6, 6.9e6, 1.6e6, 0.00015, 2400, 4e6, 0.999983361178, 1.57079632679},
      {30e6, 3e6, 1.5e6, 0.0002, 2000, 2e6, 0.464142184043, 1.25663706144},
      // A half-wave layer is transparent: the direct interface value.
      {30e6, 6.9e6, 1.6e6, 0.0003, 2400, 4e6, 0.192276878705, 3.14159265359},
      // A layer of the source's impedance changes nothing, whatever its thickness.
      {30e6, 30e6, 1.6e6, 0.00015, 2400, 4e6, 0.192276878705, 1.57079632679},
      {30e6, 30e6, 1.6e6, 0.0007, 2400, 4e6, 0.192276878705, 7.33038285838},
      // The ideal quarter-wave layer, Zm = sqrt(Z1 Z2).
      {30e6, 6928203.230275509, 1.6e6, 0.00015, 2400, 4e6, 1.0, 1.57079632679},
  };
  for (const Case& c : cases)
    EXPECT_EQ(float_items(bmed_ultrasound_matching_layer(F(c.Z1), F(c.Zm), F(c.Z2), F(c.d), F(c.c_m), F(c.f))),
              (Items{{"T", c.T}, {"kd", c.kd}}))
        << c.Zm << " " << c.d;
}

// Each of the six inputs in turn is set to zero, −1 and infinity while the others keep valid
// values. All eighteen calls must give the same refusal.
TEST(BmedUltrasoundMatchingLayer, RefusalsAndAnInfinitePhase) {
  const std::string positive = "refused: Z1, Zm, Z2, d, c_m and f must be a positive number";
  const double ok[] = {30e6, 6.9e6, 1.6e6, 0.00015, 2400, 4e6};
  for (size_t i = 0; i < 6; ++i) {
    for (double bad : {0.0, -1.0, double(INFINITY)}) {
      double v[6];
      // v is reset from ok on every pass, so only one input is bad at a time.
      std::copy(std::begin(ok), std::end(ok), v);
      v[i] = bad;
      EXPECT_EQ(describe(bmed_ultrasound_matching_layer(F(v[0]), F(v[1]), F(v[2]), F(v[3]), F(v[4]), F(v[5]))),
                positive)
          << i << " " << bad;
    }
  }
  // kd beyond the float range: cos refuses as math.cos does.
  EXPECT_EQ(describe(bmed_ultrasound_matching_layer(F(30e6), F(6.9e6), F(1.6e6), F(1e300), F(1e-300), F(4e6))),
            "refused: math domain error");
}

}  // namespace
}  // namespace bms
