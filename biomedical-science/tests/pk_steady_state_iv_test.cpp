// The time to a fraction of the infusion plateau and the steady state of repeated IV boluses:
// values, accuracy at the small ends, refusals and the failures that are not refusals.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "bms/procedures/pharmacokinetic_models/steady_state_iv.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;

// t = (V/CL) · -ln(1 - f), taken through log1p. V/CL = 0.04 / 1.389e-6 = 28800 s, so f = 0.9 gives
// 28800 · ln 10 = 66314 s.
TEST(PkSteadyStateIv, TimeToFractionValues) {
  struct Case {
    const char* name;
    double CL, V, f;
    double t;
  };
  const Case cases[] = {
      {"index worked example, 8 h ln 10", 1.3888888888888887e-06, 0.04, 0.9, 66314.4506782},
      {"second question, 50 h ln 2", 5.555555555555555e-07, 0.1, 0.5, 124766.492501},
      // log1p keeps a tiny fraction accurate: t = f V / CL.
      {"f = 1e-12", 1.388888888888889e-06, 0.04, 1e-12, 2.88e-08},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(float_items(bmed_pk_time_to_steady_state_fraction(F(c.CL), F(c.V), F(c.f))), (Outputs{{"t", c.t}}));
  }
}

// Positivity of CL and V comes first, even with f = 2. Next f must be a finite number, which a
// bool is not. Only then must it lie strictly between 0 and 1, so 0, 1 (float or integer) and 90
// are all refused.
TEST(PkSteadyStateIv, TimeToFractionRefusalsInOrder) {
  const std::string positive = "the clearance CL and the volume V must be a positive number";
  const std::string finite = "the fraction f must be a finite number";
  const std::string fraction = "the fraction f must be a fraction between 0 and 1";
  struct Case {
    PyValue CL, V, f;
    std::string message;
  };
  const Case cases[] = {
      {F(0.0), F(0.04), F(2.0), positive},   {F(1e-6), F(-0.04), F(0.5), positive},
      {F(1e-6), F(INF), F(0.5), positive},   {F(1e-6), F(0.04), F(NaN), finite},
      {F(1e-6), F(0.04), F(INF), finite},    {F(1e-6), F(0.04), B(true), finite},
      {F(1e-6), F(0.04), F(1.0), fraction},  {F(1e-6), F(0.04), I(1), fraction},
      {F(1e-6), F(0.04), F(0.0), fraction},  {F(1e-6), F(0.04), F(-0.1), fraction},
      {F(1e-6), F(0.04), F(90.0), fraction},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(refusal_text(bmed_pk_time_to_steady_state_fraction(c.CL, c.V, c.f)), c.message) << "case " << i;
  }
}

// CL/V = 1e-200 / 1e200 underflows to zero, and dividing by that rate gives a ZeroDivision error,
// not a refusal.
TEST(PkSteadyStateIv, TimeToFractionUnderflowingRateIsNoRefusal) {
  const PyResult r = bmed_pk_time_to_steady_state_fraction(F(1e-200), F(1e200), F(0.5));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, ov::py::PyErrKind::ZeroDivision);
}

// C_max_ss = D/V · R_ac with R_ac = 1/(1 - e^(-k tau)), C_min_ss = C_max_ss · e^(-k tau) and
// C_avg_ss = D/(V k tau). In the first case k tau = 0.8, R_ac = 1/0.5507 = 1.816 and C_avg_ss =
// 0.0125/0.8 = 0.015625.
TEST(PkSteadyStateIv, RepeatedBolusValues) {
  struct Case {
    const char* name;
    double D, V, k, tau;
    Outputs expected;
  };
  const Case cases[] = {
      // The peak minus the trough is D/V = 12.5 mg/L.
      {"index worked example",
       0.0005,
       0.04,
       2.777777777777778e-05,
       28800.0,
       {{"C_max_ss", 0.0226995777615}, {"C_min_ss", 0.0101995777615}, {"C_avg_ss", 0.015625}, {"R_ac", 1.81596622092}}},
      {"second question",
       0.00025,
       0.025,
       1.6055555555555554e-05,
       43200.0,
       {{"C_max_ss", 0.0199909497585},
        {"C_min_ss", 0.00999094975854},
        {"C_avg_ss", 0.0144175317186},
        {"R_ac", 1.99909497585}}},
      // k tau = 1e-10: the accumulation factor 1/(1 - e^(-k tau)) stays accurate through expm1.
      {"very short interval",
       1.0,
       1.0,
       1e-10,
       1.0,
       {{"C_max_ss", 10000000000.5}, {"C_min_ss", 9999999999.5}, {"C_avg_ss", 10000000000.0}, {"R_ac", 10000000000.5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(float_items(bmed_pk_steady_state_iv(F(c.D), F(c.V), F(c.k), F(c.tau))), c.expected);
  }
}

// Each of the four inputs is replaced in turn by zero, a negative, infinity, NaN and None while
// the rest stay valid. All twenty calls must give the same positivity message.
TEST(PkSteadyStateIv, RepeatedBolusRefusesAnyNonPositiveInput) {
  const std::string positive =
      "the dose D, the volume V, the rate constant k and the interval tau must be a positive number";
  const PyValue ok[] = {F(0.0005), F(0.04), F(2.8e-5), F(28800.0)};
  for (size_t slot = 0; slot < 4; ++slot) {
    for (const PyValue& bad : {F(0.0), F(-1.0), F(INF), F(NaN), NONE()}) {
      PyValue args[4] = {ok[0], ok[1], ok[2], ok[3]};
      args[slot] = bad;
      EXPECT_EQ(refusal_text(bmed_pk_steady_state_iv(args[0], args[1], args[2], args[3])), positive)
          << "input " << slot << " = " << describe(bad);
    }
  }
}

TEST(PkSteadyStateIv, RepeatedBolusUnderflowingExponentIsNoRefusal) {
  // (-k) tau underflows to zero, so 1 - e^(-k tau) is zero and divides 1.0.
  const PyResult r = bmed_pk_steady_state_iv(F(1.0), F(1.0), F(1e-200), F(1e-200));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, ov::py::PyErrKind::ZeroDivision);
}

}  // namespace
}  // namespace bms
