// Oral dosing in the Bateman form: the single-dose peak and concentration and the steady state of
// repeated doses, their shared checks in order, and the failures at the extremes of the doubles.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "bms/procedures/pharmacokinetic_models/oral.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;

// The index's worked example: F = 0.8, D = 250 mg, V = 35 L, ka = 1.2 1/h, k = 0.15 1/h.
constexpr double KA = 0.0003333333333333333, K = 4.1666666666666665e-05;

const std::string BIOAVAILABILITY = "the bioavailability F must be a fraction between 0 and 1";
const std::string BIOAVAILABILITY_FINITE = "the bioavailability F must be a finite number";
const std::string RATES = "the rate constants ka and k must be a positive number";
const std::string EQUAL_RATES = "ka equals k: the Bateman form does not apply (ka = k is not covered)";
const std::string TIME = "the time t must be zero or positive";

TEST(PkOral, PeakValues) {
  struct Case {
    const char* name;
    double F, D, V, ka, k;
    Outputs expected;
  };
  const Case cases[] = {
      {"index worked example", 0.8, 0.00025, 0.035, KA, K, {{"t_max", 7129.51385719}, {"C_max", 0.00424569796896}}},
      {"second template, F = 1",
       1.0,
       0.0005,
       0.06,
       0.00025,
       2.4166666666666663e-05,
       {{"t_max", 10346.0663233}, {"C_max", 0.00648981224272}}},
      // Flip-flop kinetics: the same peak time, a lower peak.
      {"ka < k", 0.8, 0.00025, 0.035, K, KA, {{"t_max", 7129.51385719}, {"C_max", 0.00053071224612}}},
      {"ka two millionths above k",
       0.8,
       0.00025,
       0.035,
       4.166675e-05,
       K,
       {{"t_max", 23999.9759997}, {"C_max", 0.00210217033746}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(float_items(bmed_pk_oral_peak(F(c.F), F(c.D), F(c.V), F(c.ka), F(c.k))), c.expected);
  }
}

TEST(PkOral, ConcentrationValues) {
  struct Case {
    const char* name;
    double F, D, V, ka, k, t;
    Outputs expected;
  };
  const Case cases[] = {
      {"index worked example",
       0.8,
       0.00025,
       0.035,
       KA,
       K,
       10800.0,
       {{"C", 0.00398566157828}, {"AUC_0_t", 37.7397258999}}},
      {"second template, ka < k",
       0.6,
       4.9999999999999996e-05,
       0.1,
       1.388888888888889e-05,
       5.555555555555556e-05,
       43200.0,
       {{"C", 4.58093682805e-05}, {"AUC_0_t", 1.61184853604}}},
      {"t = 0", 0.8, 0.00025, 0.035, KA, K, 0.0, {{"C", 0.0}, {"AUC_0_t", 0.0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(float_items(bmed_pk_oral_concentration(F(c.F), F(c.D), F(c.V), F(c.ka), F(c.k), F(c.t))), c.expected);
  }
}

// The single-dose checks in order; the concentration checks t after all of them.
TEST(PkOral, SingleDoseRefusalsInOrder) {
  const std::string dose = "the dose D and the volume V must be a positive number";
  struct Case {
    PyValue F, D, V, ka, k, t;
    std::string message;
  };
  const Case cases[] = {
      {F(0.0), F(0.00025), F(0.035), F(KA), F(K), F(1.0), BIOAVAILABILITY},
      {F(80.0), F(0.00025), F(0.035), F(KA), F(K), F(1.0), BIOAVAILABILITY},
      {F(-0.5), F(0.00025), F(0.035), F(KA), F(K), F(1.0), BIOAVAILABILITY},
      {F(NaN), F(0.00025), F(0.035), F(KA), F(K), F(1.0), BIOAVAILABILITY_FINITE},
      {B(true), F(0.00025), F(0.035), F(KA), F(K), F(1.0), BIOAVAILABILITY_FINITE},
      // The dose and volume come before the rate constants, even when ka = k.
      {F(0.8), F(0.0), F(0.035), F(K), F(K), F(1.0), dose},
      {F(0.8), F(0.00025), F(INF), F(KA), F(K), F(1.0), dose},
      {F(0.8), F(0.00025), F(0.035), F(0.0), F(K), F(1.0), RATES},
      {F(0.8), F(0.00025), F(0.035), F(KA), F(-K), F(1.0), RATES},
      {F(0.8), F(0.00025), F(0.035), F(K), F(K), F(-1.0), EQUAL_RATES},
      {F(0.8), F(0.00025), F(0.035), F(4.166670833333333e-05), F(K), F(1.0), EQUAL_RATES},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(refusal_text(bmed_pk_oral_peak(c.F, c.D, c.V, c.ka, c.k)), c.message) << "peak, case " << i;
    EXPECT_EQ(refusal_text(bmed_pk_oral_concentration(c.F, c.D, c.V, c.ka, c.k, c.t)), c.message)
        << "concentration, case " << i;
  }
  for (const PyValue& t : {F(-1.0), F(INF), F(NaN)}) {
    EXPECT_EQ(refusal_text(bmed_pk_oral_concentration(F(0.8), F(0.00025), F(0.035), F(KA), F(K), t)), TIME)
        << describe(t);
  }
  // F = 1 is inside the range; the peak answers.
  EXPECT_TRUE(bmed_pk_oral_peak(I(1), F(0.00025), F(0.035), F(KA), F(K)));
}

TEST(PkOral, PeakRatioUnderflowRefusesWithTheMathError) {
  // ka / k underflows to zero: log's domain error is a Value error, so it reads as a refusal.
  EXPECT_EQ(refusal_text(bmed_pk_oral_peak(F(0.8), F(0.00025), F(0.035), F(1e-200), F(1e200))), "math domain error");
}

TEST(PkOral, SteadyStateValues) {
  struct Case {
    const char* name;
    double F, D, V, ka, k, tau;
    Outputs expected;
  };
  const Case cases[] = {
      {"index worked example",
       0.8,
       0.00025,
       0.035,
       KA,
       K,
       28800.0,
       {{"C_max_ss", 0.00639474435162}, {"t_max_ss", 5901.00635948}, {"C_min_ss", 0.00281433487262}}},
      {"second template",
       0.5,
       9.999999999999999e-05,
       0.07,
       0.0005555555555555556,
       2.777777777777778e-05,
       86400.0,
       {{"C_max_ss", 0.000674329007686}, {"t_max_ss", 5495.93492785}, {"C_min_ss", 7.5014114358e-05}}},
      {"ka < k",
       0.8,
       0.00025,
       0.035,
       K,
       KA,
       28800.0,
       {{"C_max_ss", 0.000799343043952}, {"t_max_ss", 5901.00635948}, {"C_min_ss", 0.000351791859077}}},
      // A very long interval: the single-dose peak of the worked example and no trough left.
      {"tau = 1e8 s",
       0.8,
       0.00025,
       0.035,
       KA,
       K,
       1e8,
       {{"C_max_ss", 0.00424569796896}, {"t_max_ss", 7129.51385719}, {"C_min_ss", 0.0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(float_items(bmed_pk_steady_state_oral(F(c.F), F(c.D), F(c.V), F(c.ka), F(c.k), F(c.tau))), c.expected);
  }
}

TEST(PkOral, SteadyStateRefusalsInOrder) {
  const std::string positive = "the dose D, the volume V and the interval tau must be a positive number";
  const std::string outside = "the steady-state peak does not fall inside the dosing interval";
  struct Case {
    PyValue F, D, V, ka, k, tau;
    std::string message;
  };
  const Case cases[] = {
      {F(1.5), F(0.0), F(0.035), F(K), F(K), F(0.0), BIOAVAILABILITY},
      {F(INF), F(0.00025), F(0.035), F(KA), F(K), F(28800.0), BIOAVAILABILITY_FINITE},
      {F(0.8), F(0.00025), F(0.035), F(K), F(K), F(0.0), positive},
      {F(0.8), F(-0.00025), F(0.035), F(KA), F(K), F(28800.0), positive},
      {F(0.8), F(0.00025), F(0.035), F(KA), F(0.0), F(28800.0), RATES},
      {F(0.8), F(0.00025), F(0.035), F(K), F(K), F(28800.0), EQUAL_RATES},
      // ka (1 - e^(-k tau)) / (k (1 - e^(-ka tau))) overflows: an infinite peak time.
      {F(0.8), F(0.00025), F(0.035), F(1e300), F(1e-300), F(1e10), outside},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(refusal_text(bmed_pk_steady_state_oral(c.F, c.D, c.V, c.ka, c.k, c.tau)), c.message) << "case " << i;
  }
}

TEST(PkOral, SteadyStateUnderflowingAccumulationIsNoRefusal) {
  // Both k tau and k (1 - e^(-ka tau)) underflow to zero: the ratio divides zero by zero.
  const PyResult r = bmed_pk_steady_state_oral(F(0.8), F(0.00025), F(0.035), F(1.0), F(1e-320), F(1e-10));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, ov::py::PyErrKind::ZeroDivision);
}

}  // namespace
}  // namespace bms
