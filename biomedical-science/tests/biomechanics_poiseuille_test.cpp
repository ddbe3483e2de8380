// Poiseuille vessel flow: values against Python's float arithmetic, their physical identities,
// the one refusal, and the radii whose powers leave binary64.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bms/procedures/biomechanics/poiseuille.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;
using Items = std::vector<std::pair<std::string, double>>;

// Wraps the four inputs as floats.
PyResult flow(double dP, double r, double L, double mu) {
  return bmed_poiseuille_vessel_flow(F(dP), F(r), F(L), F(mu));
}

TEST(BmedPoiseuille, Values) {
  struct Case {
    double dP, r, L, mu;
    Items expected;
  };
  // Q = pi r^4 dP / (8 mu L), v_mean = Q/(pi r^2), tau_wall = dP r/(2L) and R_hyd = 8 mu L/(pi
  // r^4). For r = 100e-6 m, v_mean = 1e-8*50/(8*0.004*0.005) = 0.003125 and tau_wall =
  // 50*1e-4/0.01 = 0.5. Radii of 1e70 and 1e-50 keep r^4 inside binary64, at 1e280 and 1e-200.
  const std::vector<Case> cases = {
      {533.28954966,
       0.002,
       0.1,
       0.0035,
       {{"Q", 9.57359160827e-06}, {"v_mean", 0.7618422138}, {"tau_wall", 5.3328954966}, {"R_hyd", 55704230.0822}}},
      {50,
       100e-6,
       0.005,
       0.004,
       {{"Q", 9.81747704247e-11}, {"v_mean", 0.003125}, {"tau_wall", 0.5}, {"R_hyd", 509295817894.0}}},
      {1e5,
       1e70,
       1.0,
       1e-3,
       {{"Q", 3.92699081699e+287}, {"v_mean", 1.25e+147}, {"tau_wall", 5e+74}, {"R_hyd", 2.54647908947e-283}}},
      {1.0,
       1e-50,
       1.0,
       1.0,
       {{"Q", 3.92699081699e-201}, {"v_mean", 1.25e-101}, {"tau_wall", 5e-51}, {"R_hyd", 2.54647908947e+200}}},
  };
  for (const Case& c : cases) EXPECT_EQ(float_items(flow(c.dP, c.r, c.L, c.mu)), c.expected) << c.r;
}

TEST(BmedPoiseuille, PhysicalIdentitiesOfTheWorkedExample) {
  // The worked example must yield exactly four outputs, in the order Q, v_mean, tau_wall, R_hyd,
  // before they are indexed.
  Items base = float_items(flow(533.28954966, 0.002, 0.1, 0.0035));
  ASSERT_EQ(base.size(), 4u);
  const double q = base[0].second, tau = base[2].second, r_hyd = base[3].second;
  auto round12 = [](double x) { return round12_f64(x); };
  // The reference values are rounded the same way as the outputs, so the two can be compared with
  // exact equality.
  EXPECT_EQ(tau, round12(533.28954966 * 0.002 / (2 * 0.1)));
  EXPECT_EQ(q, round12(533.28954966 / r_hyd));
  EXPECT_EQ(float_items(flow(1000.0, 0.002, 0.1, 0.0035))[3].second, r_hyd);  // R_hyd ignores dP
}

TEST(BmedPoiseuille, RefusesAnyValueThatIsNotPositiveAndFinite) {
  const std::string refused = "refused: dP, r, L and mu must be a positive number";
  // Each row sets one argument to zero, a negative, infinity or NaN, and every row gets the same
  // message.
  const std::vector<std::vector<double>> cases = {
      {0, 0.002, 0.1, 0.0035},  {533, 0, 0.1, 0.0035},          {533, 0.002, 0, 0.0035}, {533, 0.002, 0.1, 0},
      {-1, 0.002, 0.1, 0.0035}, {533, 0.002, INFINITY, 0.0035}, {533, NAN, 0.1, 0.0035},
  };
  for (const auto& c : cases) EXPECT_EQ(describe(flow(c[0], c[1], c[2], c[3])), refused) << c[0] << " " << c[1];
}

TEST(BmedPoiseuille, PowersBeyondBinary64AreErrorsNotRefusals) {
  // r = 2e77 makes r^4 = 1.6e309, past the largest double. r = 1e-82 makes r^4 underflow to 0, and
  // mu*L = 1e-400 underflows the same way. The divisions by these zeros fail as errors after the
  // positivity check has passed.
  EXPECT_EQ(describe(flow(1.0, 2e77, 1.0, 1.0)), "error: Overflow");
  EXPECT_EQ(describe(flow(1.0, 1e-82, 1.0, 1.0)), "error: ZeroDivision");
  EXPECT_EQ(describe(flow(1.0, 1.0, 1e-200, 1e-200)), "error: ZeroDivision");
}

}  // namespace
}  // namespace bms
