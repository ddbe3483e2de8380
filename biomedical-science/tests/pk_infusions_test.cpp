// Infusions and loading doses of a one-compartment model: outputs against Python's float
// arithmetic rounded to 12 digits, the limits of time and infusion length, and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "bms/procedures/pharmacokinetic_models/infusions.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;
using Items = std::vector<std::pair<std::string, double>>;

// R0_EX / CL_EX is 0.01, the C_ss that every case using both expects.
constexpr double R0_EX = 1.3888888888888889e-08;  // 50 mg/h in kg/s
constexpr double CL_EX = 1.3888888888888887e-06;  // 5 L/h in m^3/s

// The time constant is V / CL = 0.04 / 1.3889e-6 = 28800 s; at 21600 s, which is 0.75 of it, C =
// 0.01 · (1 - e^(-0.75)) = 0.0052763. At t = 1e8 the remaining exponential is too small to show
// after rounding, so C equals C_ss.
TEST(PkInfusionConcentration, ValuesAgainstPython) {
  struct Case {
    double R0, CL, V, t;
    Items expected;
  };
  const std::vector<Case> cases = {
      {R0_EX, CL_EX, 0.04, 21600, {{"C", 0.00527633447259}, {"C_ss", 0.01}}},
      {3.3333333333333334e-08, 1.6666666666666667e-06, 0.02, 86400, {{"C", 0.0199850682838}, {"C_ss", 0.02}}},
      {R0_EX, CL_EX, 0.04, 0, {{"C", 0.0}, {"C_ss", 0.01}}},
      // t = V / CL: one time constant, C_ss (1 - 1/e).
      {R0_EX, CL_EX, 0.04, 28800, {{"C", 0.00632120558829}, {"C_ss", 0.01}}},
      {R0_EX, CL_EX, 0.04, 1e8, {{"C", 0.01}, {"C_ss", 0.01}}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(float_items(bmed_pk_infusion_concentration(F(c.R0), F(c.CL), F(c.V), F(c.t))), c.expected) << c.t;
}

// A string volume is refused like a negative one rather than converted; positivity of all three is
// checked before the time, and an infinite time is refused too.
TEST(PkInfusionConcentration, RefusalsInOrder) {
  const std::string positive =
      "refused: the infusion rate R0, the clearance CL and the volume V must be a positive number";
  const std::string time = "refused: the time t must be zero or positive";
  struct Case {
    PyValue R0, CL, V, t;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {F(INFINITY), F(CL_EX), F(0.04), F(0), positive},
      {F(R0_EX), F(0), F(0.04), F(-1), positive},  // positivity before the time
      {F(R0_EX), F(CL_EX), F(-0.04), F(0), positive},
      {F(R0_EX), F(CL_EX), S("0.04"), F(0), positive},
      {F(R0_EX), F(CL_EX), F(0.04), F(-1), time},
      {F(R0_EX), F(CL_EX), F(0.04), F(INFINITY), time},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(describe(bmed_pk_infusion_concentration(c.R0, c.CL, c.V, c.t)), c.expected) << i;
  }
}

// The first case traces with k = CL / V = 5.5556e-5: k T_inf = 0.2 and k tau = 1.6, so C_max = (R0
// / CL)(1 - e^(-0.2)) / (1 - e^(-1.6)) = 0.16667 · 0.181269 / 0.798103 = 0.037854, and C_min =
// C_max · e^(-1.4) = 0.0093347.
TEST(PkIntermittentInfusion, ValuesAgainstPython) {
  struct Case {
    double R0, T_inf, tau, CL, V;
    Items expected;
  };
  const std::vector<Case> cases = {
      {2.7777777777777776e-07,
       3600,
       28800,
       1.6666666666666667e-06,
       0.03,
       {{"C_max_ss", 0.0378541653242}, {"C_min_ss", 0.0093347222415}}},
      {1.3888888888888888e-07,
       1800,
       43200,
       1.388888888888889e-06,
       0.02,
       {{"C_max_ss", 0.0123659754044}, {"C_min_ss", 0.000697640593517}}},
      // An infusion just short of the interval is nearly continuous: both close to R0 / CL.
      {2.7777777777777776e-07,
       28799.999,
       28800,
       1.6666666666666667e-06,
       0.03,
       {{"C_max_ss", 0.166666664324}, {"C_min_ss", 0.166666655065}}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(float_items(bmed_pk_intermittent_infusion_steady_state(F(c.R0), F(c.T_inf), F(c.tau), F(c.CL), F(c.V))),
              c.expected)
        << c.T_inf << " " << c.tau;
}

// Only T_inf, tau and V vary; R0 and CL stay at the first value case's numbers. An infusion as
// long as the interval is refused, so T_inf must be strictly shorter.
TEST(PkIntermittentInfusion, RefusalsInOrder) {
  const std::string positive = "refused: R0, T_inf, tau, CL and V must be a positive number";
  const std::string shorter = "refused: the infusion must be shorter than the dosing interval";
  struct Case {
    PyValue T_inf, tau, V;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {F(0), F(28800), F(0.03), positive},
      {F(32400), F(-28800), F(0.03), positive},  // positivity before the interval test
      {F(3600), F(28800), F(NAN), positive},
      {F(28800), F(28800), F(0.03), shorter},
      {F(32400), F(28800), F(0.03), shorter},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(describe(bmed_pk_intermittent_infusion_steady_state(F(2.7777777777777776e-07), c.T_inf, c.tau,
                                                                  F(1.6666666666666667e-06), c.V)),
              c.expected)
        << i;
  }
}

// Every input passes the positivity check, so nothing is refused; the failure shows up only as a
// ZeroDivision error from the rounded products.
TEST(PkIntermittentInfusion, UnderflowingIntervalIsAnInternalErrorNotARefusal) {
  // k = 5e-324 1/s: both k T_inf and k tau round to zero.
  PyResult r = bmed_pk_intermittent_infusion_steady_state(F(1e-320), F(1e-10), F(1e-9), F(5e-324), F(1.0));
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().kind, PyErrKind::ZeroDivision);
}

// LD traces as target · V and R0 as target · CL: 0.015 · 0.05 = 0.00075 and 0.015 · 1.1111e-6 =
// 1.6667e-8; 0.002 · 0.35 = 0.0007 and 0.002 · 8.3333e-6 = 1.6667e-8.
TEST(PkLoadingMaintenance, ValuesAndRefusals) {
  EXPECT_EQ(float_items(bmed_pk_loading_maintenance(F(0.015), F(0.05), F(1.111111111111111e-06))),
            (Items{{"LD", 0.00075}, {"R0", 1.66666666667e-08}}));
  EXPECT_EQ(float_items(bmed_pk_loading_maintenance(F(0.002), F(0.35), F(8.333333333333334e-06))),
            (Items{{"LD", 0.0007}, {"R0", 1.66666666667e-08}}));
  const std::string positive =
      "refused: the target concentration, the volume V and the clearance CL must be a positive number";
  // A None target is refused with the same positivity message as a zero, negative or infinite
  // input.
  for (const auto& [c, v, cl] : std::vector<std::tuple<PyValue, PyValue, PyValue>>{{F(0), F(0.05), F(1e-6)},
                                                                                   {F(0.015), F(-0.05), F(1e-6)},
                                                                                   {F(0.015), F(0.05), F(INFINITY)},
                                                                                   {NONE(), F(0.05), F(1e-6)}})
    EXPECT_EQ(describe(bmed_pk_loading_maintenance(c, v, cl)), positive) << describe(c) << describe(v) << describe(cl);
}

}  // namespace
}  // namespace bms
