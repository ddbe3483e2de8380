// MRI signal models (spin echo, spoiled gradient echo, inversion recovery, Ernst angle): values
// against Python's arithmetic, the limits of the flip angle and of TR/T1, and the refusals in
// the order they are checked.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bms/procedures/medical_imaging/mri_signals.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;
using Items = std::vector<std::pair<std::string, double>>;

// π/2 as the nearest double; this is the largest flip angle the gradient-echo refusals accept.
constexpr double HALF_PI = 1.5707963267948966;

// The expected values agree with S = M0·(1 − exp(−TR/T1))·exp(−TE/T2). For the first call, 1 −
// exp(−0.5/0.9) = 0.4262 and exp(−0.015/0.1) = 0.8607, whose product is 0.3669.
TEST(BmedMriSpinEcho, SignalAndRefusals) {
  EXPECT_EQ(float_items(bmed_mri_spin_echo_signal(F(1), F(0.5), F(0.015), F(0.9), F(0.1))),
            (Items{{"S", 0.366873830695}}));
  EXPECT_EQ(float_items(bmed_mri_spin_echo_signal(F(0.8), F(3), F(0.1), F(2.5), F(0.25))),
            (Items{{"S", 0.374738822433}}));

  const std::string positive = "refused: M0, TR, TE, T1 and T2 must be a positive number";
  const std::string order = "refused: TE must be shorter than TR";
  struct Case {
    double M0, TR, TE, T1, T2;
    std::string expected;
  };
  // TE equal to TR is refused, not only TE beyond it. Infinity and NaN in any input count as not
  // positive.
  const std::vector<Case> cases = {
      {0, 0.5, 0.015, 0.9, 0.1, positive},
      {1, 0.5, 0.015, 0.9, -0.1, positive},
      {1, 0.5, 0.015, INFINITY, 0.1, positive},
      {1, 0.5, NAN, 0.9, 0.1, positive},
      // Positivity comes before the ordering of TE and TR.
      {1, 0, 0.015, 0.9, 0.1, positive},
      {1, 0.01, 0.015, 0.9, 0.1, order},
      {1, 0.5, 0.5, 0.9, 0.1, order},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(describe(bmed_mri_spin_echo_signal(F(c.M0), F(c.TR), F(c.TE), F(c.T1), F(c.T2))), c.expected) << i;
  }
}

// With alpha in radians, the expected S agrees with M0·sin α·(1 − E1)/(1 − cos
// α·E1)·exp(−TE/T2star), where E1 = exp(−TR/T1). At π/2 this is (1 − exp(−0.01))·exp(−0.075) =
// 0.00995·0.9277 = 0.00923. The angle 0.139626, rounded from the first case's, gives a slightly
// different S, so the angle is used exactly as given.
TEST(BmedMriSpoiledGradientEcho, SignalAtFlipAngles) {
  struct Case {
    double M0, TR, TE, T1, T2star, alpha, S;
  };
  const std::vector<Case> cases = {
      {1, 0.01, 0.003, 1, 0.04, 0.13962634015954636, 0.0655970249817},
      {1, 0.01, 0.003, 1, 0.04, 0.139626, 0.0655970231949},
      {0.9, 0.02, 0.002, 0.6, 0.03, 0.5235987755982988, 0.0850010521594},
      // Exactly 90 degrees is inside the range.
      {1, 0.01, 0.003, 1, 0.04, HALF_PI, 0.0092312019271},
  };
  for (const Case& c : cases)
    EXPECT_EQ(float_items(bmed_mri_spoiled_gradient_echo(F(c.M0), F(c.TR), F(c.TE), F(c.T1), F(c.T2star), F(c.alpha))),
              (Items{{"S", c.S}}))
        << c.alpha;
}

TEST(BmedMriSpoiledGradientEcho, RefusalsInOrder) {
  const std::string positive = "refused: M0, TR, TE, T1 and T2star must be a positive number";
  const std::string order = "refused: TE must be shorter than TR";
  const std::string flip = "refused: the flip angle must lie between 0 and 90 degrees";
  struct Case {
    double M0, TR, TE, T1, T2star, alpha;
    std::string expected;
  };
  // The accepted flip angles are (0, π/2]: zero, negatives, the next double above π/2, infinity
  // and NaN are refused. A bad T2star together with a bad angle reports positivity, so positivity
  // also precedes the angle test.
  const std::vector<Case> cases = {
      {1, 0.01, 0.003, 1, 0, 0.14, positive},
      {1, 0.01, 0.003, 1, -0.04, -1, positive},
      {-1, 0.01, 0.003, 1, 0.04, 0.14, positive},
      // The ordering test comes before the flip angle's.
      {1, 0.01, 0.01, 1, 0.04, 0, order},
      {1, 0.01, 0.003, 1, 0.04, 0, flip},
      {1, 0.01, 0.003, 1, 0.04, -0.14, flip},
      {1, 0.01, 0.003, 1, 0.04, std::nextafter(HALF_PI, 4.0), flip},
      {1, 0.01, 0.003, 1, 0.04, INFINITY, flip},
      {1, 0.01, 0.003, 1, 0.04, NAN, flip},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(describe(bmed_mri_spoiled_gradient_echo(F(c.M0), F(c.TR), F(c.TE), F(c.T1), F(c.T2star), F(c.alpha))),
              c.expected)
        << i;
  }
}

// The expected values agree with Mz_ratio = 1 − 2·exp(−TI/T1) + exp(−TR/T1) and TI_null =
// T1·ln(2/(1 + exp(−TR/T1))). For T1 = 0.25 and TR = 2, exp(−8) = 0.000335, which gives TI_null =
// 0.25·ln(1.99933) = 0.1732.
TEST(BmedMriInversionRecovery, MagnetisationAndNullPoint) {
  struct Case {
    double T1, TR, TI, mz, null;
  };
  const std::vector<Case> cases = {
      {0.25, 2, 0.15, -0.0972878095602, 0.173202943547},
      {4, 9, 2.5, 0.0348763675239, 2.37176248657},
      // TI near zero: close to E - 1; the null point does not depend on TI.
      {0.25, 2, 1e-9, -0.999664529372, 0.173202943547},
  };
  for (const Case& c : cases)
    EXPECT_EQ(float_items(bmed_mri_inversion_recovery(F(c.T1), F(c.TR), F(c.TI))),
              (Items{{"Mz_ratio", c.mz}, {"TI_null", c.null}}))
        << c.T1 << " " << c.TI;

  const std::string positive = "refused: T1, TR and TI must be a positive number";
  const std::string order = "refused: TI must be shorter than TR";
  // TI equal to TR is refused, so TI must be strictly shorter than TR.
  const std::vector<std::pair<std::vector<double>, std::string>> refusals = {
      {{0, 2, 0.15}, positive},   {{0.25, -2, 3}, positive}, {{0.25, 2, INFINITY}, positive},
      {{NAN, 2, 0.15}, positive}, {{0.25, 2, 2}, order},     {{0.25, 2, 2.5}, order},
  };
  for (const auto& [v, expected] : refusals)
    EXPECT_EQ(describe(bmed_mri_inversion_recovery(F(v[0]), F(v[1]), F(v[2]))), expected) << v[0] << " " << v[2];
}

// The expected alpha is acos(E1) with E1 = exp(−TR/T1), and S_rel is sin α/(1 + E1). At TR = T1,
// E1 = 0.3679, alpha = 1.194 and S_rel = 0.9299/1.3679 = 0.6798.
TEST(BmedMriErnstAngle, AngleAndSignal) {
  struct Case {
    double TR, T1, alpha, deg, s_rel;
  };
  const std::vector<Case> cases = {
      {0.01, 1, 0.141185772249, 8.08934887715, 0.0707103834932},
      {0.5, 0.9, 0.959715014208, 54.9876198495, 0.520429744074},
      // No ordering between TR and T1.
      {1, 1, 1.19406881874, 68.4151037618, 0.679791995584},
      // E1 underflows to 0: a right angle and the full signal.
      {1000, 1, 1.57079632679, 90.0, 1.0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(float_items(bmed_mri_ernst_angle(F(c.TR), F(c.T1))),
              (Items{{"alpha", c.alpha}, {"alpha_deg", c.deg}, {"S_rel", c.s_rel}}))
        << c.TR << " " << c.T1;

  const std::string positive = "refused: TR and T1 must be a positive number";
  for (const auto& [tr, t1] : std::vector<std::pair<double, double>>{{-0.01, 1}, {0.01, 0}, {NAN, 1}, {0.01, INFINITY}})
    EXPECT_EQ(describe(bmed_mri_ernst_angle(F(tr), F(t1))), positive) << tr << " " << t1;
}

TEST(BmedMriSignals, VanishingExponentsLeaveNoDivisor) {
  // E1 evaluates to exactly 1 (and cos alpha to 1): the denominators are zero, an internal error.
  PyResult ernst = bmed_mri_ernst_angle(F(1e-300), F(1));
  // The ASSERT stops the test before error() is read from a result that holds a value.
  ASSERT_FALSE(ernst.has_value());
  EXPECT_EQ(ernst.error().kind, PyErrKind::ZeroDivision);
  // TE must stay below TR to pass the refusals, hence 1e-301 against a TR of 1e-300.
  PyResult gre = bmed_mri_spoiled_gradient_echo(F(1), F(1e-300), F(1e-301), F(1), F(0.04), F(1e-300));
  ASSERT_FALSE(gre.has_value());
  EXPECT_EQ(gre.error().kind, PyErrKind::ZeroDivision);
}

}  // namespace
}  // namespace bms
