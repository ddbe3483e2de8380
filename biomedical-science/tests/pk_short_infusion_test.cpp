// The short infusion: the concentration during and after it, the branch at its end and the
// order of the refusals.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "bms/procedures/pharmacokinetic_models/short_infusion.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;

// The index's worked example: 200 mg/h for 1 h, CL = 6 L/h, V = 30 L.
constexpr double R0 = 5.5555555555555555e-08, T_INF = 3600.0, CL = 1.6666666666666667e-06, V = 0.03;

TEST(PkShortInfusion, Values) {
  struct Case {
    const char* name;
    double R0, T_inf, CL, V, t;
    Outputs expected;
  };
  const Case cases[] = {
      {"index worked example, after the end",
       R0,
       T_INF,
       CL,
       V,
       14400.0,
       {{"C", 0.00331608906589}, {"C_end", 0.00604230823073}}},
      {"second template, during",
       2.7777777777777774e-08,
       7200.0,
       1.111111111111111e-06,
       0.05,
       5400.0,
       {{"C", 0.00282698908207}, {"C_end", 0.00369640527584}}},
      {"t = 0", R0, T_INF, CL, V, 0.0, {{"C", 0.0}, {"C_end", 0.00604230823073}}},
      // A long infusion reaches the plateau R0/CL; long after it nothing is left.
      {"long infusion, long after", R0, 1e9, CL, V, 2e9, {{"C", 0.0}, {"C_end", 0.0333333333333}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(float_items(bmed_pk_short_infusion(F(c.R0), F(c.T_inf), F(c.CL), F(c.V), F(c.t))), c.expected);
  }
}

TEST(PkShortInfusion, EndOfInfusionTakesTheRisingBranch) {
  // The same operations on the same values: the two outputs agree bit for bit, before and after
  // rounding, for ends that are not round numbers too.
  for (double T : {3600.0, 1234.5678, 0.001, 5e6}) {
    const Outputs out = float_items(bmed_pk_short_infusion(F(R0), F(T), F(CL), F(V), F(T)));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].second, out[1].second) << T;
  }
}

TEST(PkShortInfusion, RefusalsInOrder) {
  const std::string positive =
      "the infusion rate R0, the duration T_inf, the clearance CL and the volume V must be a positive number";
  const std::string time = "the time t must be zero or positive";
  struct Case {
    PyValue R0, T_inf, CL, V, t;
    std::string message;
  };
  const Case cases[] = {
      {F(0.0), F(T_INF), F(CL), F(V), F(-1.0), positive}, {F(R0), F(0.0), F(CL), F(V), F(1.0), positive},
      {F(R0), F(T_INF), F(-CL), F(V), F(1.0), positive},  {F(R0), F(T_INF), F(CL), F(NaN), F(1.0), positive},
      {F(R0), F(T_INF), F(CL), F(V), F(-1.0), time},      {F(R0), F(T_INF), F(CL), F(V), F(INF), time},
      {F(R0), F(T_INF), F(CL), F(V), S("1 h"), time},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(refusal_text(bmed_pk_short_infusion(c.R0, c.T_inf, c.CL, c.V, c.t)), c.message) << "case " << i;
  }
}

}  // namespace
}  // namespace bms
