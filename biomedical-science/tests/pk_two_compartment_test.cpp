// The two-compartment models: micro-constants from a biexponential curve, the curve from the
// micro-constants, the order of their refusals and the failures that are not refusals.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "bms/procedures/pharmacokinetic_models/two_compartment.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;

// Each case's expected outputs agree with V1 = D/(A+B), k21 = (A·beta + B·alpha)/(A+B), k10 =
// alpha·beta/k21, k12 = alpha + beta − k21 − k10, CL = k10·V1 and Vss = V1·(1 + k12/k21). In the
// first case A+B = 0.008 gives V1 = 0.0125, and k21 = (2.5e-7 + 8.333e-7)/0.008 ≈ 1.354e-4.
TEST(PkTwoCompartment, MicroConstantsValues) {
  struct Case {
    const char* name;
    double D, A, alpha, B, beta;
    Outputs expected;
  };
  // The third case has alpha − beta = 2e-13, a relative gap of 2e-9. Here k21 = beta + B(alpha −
  // beta)/(A+B) and k10 ≈ alpha·beta/k21 add up to alpha + beta, so k12 is 0 and Vss equals V1.
  const Case cases[] = {
      {"index worked example",
       9.999999999999999e-05,
       0.006,
       0.00041666666666666664,
       0.002,
       4.1666666666666665e-05,
       {{"V1", 0.0125},
        {"k10", 0.000128205128205},
        {"k12", 0.000194711538462},
        {"k21", 0.000135416666667},
        {"CL", 1.60256410256e-06},
        {"Vss", 0.0304733727811}}},
      {"second question",
       0.0005,
       0.02,
       0.0008333333333333334,
       0.005,
       5.555555555555556e-05,
       {{"V1", 0.02},
        {"k10", 0.000219298245614},
        {"k12", 0.000458479532164},
        {"k21", 0.000211111111111},
        {"CL", 4.38596491228e-06},
        {"Vss", 0.0634349030471}}},
      // Just above the ordering tolerance: the transfer constant k12 cancels to nothing.
      {"alpha above beta by 2e-9",
       0.0001,
       0.006,
       0.0001000000002,
       0.002,
       0.0001,
       {{"V1", 0.0125},
        {"k10", 0.00010000000015},
        {"k12", 0.0},
        {"k21", 0.00010000000005},
        {"CL", 1.25000000187e-06},
        {"Vss", 0.0125}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(float_items(bmed_pk_two_compartment_micro_constants(F(c.D), F(c.A), F(c.alpha), F(c.B), F(c.beta))),
              c.expected);
  }
}

// Each case breaks at least one rule, and where several fail, the earliest check decides. Case 0
// has D = 0 and alpha below beta, yet the positivity message is reported.
TEST(PkTwoCompartment, MicroConstantsRefusalsInOrder) {
  const std::string positive = "D, A, alpha, B and beta must be a positive number";
  const std::string order = "alpha must exceed beta";
  struct Case {
    PyValue D, A, alpha, B, beta;
    std::string message;
  };
  // B(true) shows that a boolean is refused as not a positive number, and INF and NaN are refused
  // alike. The last three cases put alpha below beta, equal to it and a relative 1e-9 above it,
  // and all three are refused, while a 2e-9 gap is accepted in MicroConstantsValues.
  const Case cases[] = {
      // Positivity is checked before the order of the exponents.
      {F(0.0), F(0.006), F(1e-4), F(0.002), F(2e-4), positive},
      {F(1e-4), F(-0.006), F(4e-4), F(0.002), F(4e-5), positive},
      {F(1e-4), F(0.006), F(INF), F(0.002), F(4e-5), positive},
      {F(1e-4), F(0.006), F(4e-4), F(0.002), F(NaN), positive},
      {F(1e-4), F(0.006), F(4e-4), B(true), F(4e-5), positive},
      {F(1e-4), F(0.006), F(1.5 / 3600 / 15), F(0.002), F(0.15 / 3600), order},
      {F(1e-4), F(0.006), F(1e-4), F(0.002), F(1e-4), order},
      {F(1e-4), F(0.006), F(0.00010000000010000001), F(0.002), F(1e-4), order},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(refusal_text(bmed_pk_two_compartment_micro_constants(c.D, c.A, c.alpha, c.B, c.beta)), c.message)
        << "case " << i;
  }
}

// With alpha = 1e-150 and the rest at 1e-200, A·beta is 1e-400 and B·alpha is 1e-350. Both lie
// below the smallest subnormal double, about 4.9e-324, so each rounds to 0.
TEST(PkTwoCompartment, MicroConstantsUnderflowingK21IsNoRefusal) {
  // Both products A beta and B alpha underflow, so k21 is zero and divides k10.
  const PyResult r = bmed_pk_two_compartment_micro_constants(F(1.0), F(1e-200), F(1e-150), F(1e-200), F(1e-200));
  // The call fails outright instead of returning a refusal message, so the error kind is checked.
  // The ASSERT stops the test before r.error() is reached if a value came back.
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, ov::py::PyErrKind::ZeroDivision);
}

// Expected values agree with alpha, beta = (s ± sqrt(s² − 4·k10·k21))/2 where s = k10 + k12 + k21,
// with A = (D/V1)(alpha − k21)/(alpha − beta), B = (D/V1)(k21 − beta)/(alpha − beta) and C =
// A·e^(−alpha·t) + B·e^(−beta·t). In the first case s ≈ 2.778e-4 and the root ≈ 2.422e-4, which
// give alpha ≈ 2.600e-4.
TEST(PkTwoCompartment, BolusValues) {
  struct Case {
    const char* name;
    double D, V1, k10, k12, k21, t;
    Outputs expected;
  };
  // In the nearly degenerate case s = 2 + 1e-12, so s² − 4 is about 4e-12 and its root is about
  // 2e-6. Alpha and beta then land near 1 ± 1e-6, with A and B each near one half.
  const Case cases[] = {
      {"index worked example",
       9.999999999999999e-05,
       0.01,
       5.555555555555556e-05,
       0.0001388888888888889,
       8.333333333333333e-05,
       14400.0,
       {{"alpha", 0.000259969415098},
        {"beta", 1.78083626794e-05},
        {"A", 0.00729415733871},
        {"B", 0.00270584266129},
        {"C", 0.00226643451993}}},
      {"second question",
       0.0005,
       0.02,
       2.777777777777778e-05,
       0.0003333333333333333,
       0.00011111111111111112,
       1800.0,
       {{"alpha", 0.000465593217248},
        {"beta", 6.62900497419e-06},
        {"A", 0.0193088097425},
        {"B", 0.00569119025748},
        {"C", 0.0139756237989}}},
      // At t = 0 the curve starts at A + B = D/V1.
      {"t = 0",
       9.999999999999999e-05,
       0.01,
       5.555555555555556e-05,
       0.0001388888888888889,
       8.333333333333333e-05,
       0.0,
       {{"alpha", 0.000259969415098},
        {"beta", 1.78083626794e-05},
        {"A", 0.00729415733871},
        {"B", 0.00270584266129},
        {"C", 0.01}}},
      // k10 = k21 with a tiny k12: the exponents are close but still apart.
      {"nearly degenerate",
       1.0,
       1.0,
       1.0,
       1e-12,
       1.0,
       0.0,
       {{"alpha", 1.00000100004}, {"beta", 0.999998999956}, {"A", 0.500000250011}, {"B", 0.499999749989}, {"C", 1.0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(float_items(bmed_pk_two_compartment_bolus(F(c.D), F(c.V1), F(c.k10), F(c.k12), F(c.k21), F(c.t))),
              c.expected);
  }
}

// The first case has V1 = 0 and t = −1, which shows positivity is checked before time. NONE() and
// INF for t fail the time rule just as a negative t does.
TEST(PkTwoCompartment, BolusRefusalsInOrder) {
  const std::string positive = "D, V1, k10, k12 and k21 must be a positive number";
  const std::string time = "the time t must be zero or positive";
  const std::string degenerate = "the two exponents coincide (degenerate model)";
  struct Case {
    PyValue D, V1, k10, k12, k21, t;
    std::string message;
  };
  // With k12 = 1e-17, s = 2 + 1e-17 rounds to exactly 2.0 in double precision. That makes s² −
  // 4·k10·k21 exactly 0 and alpha equal to beta.
  const Case cases[] = {
      {F(1e-4), F(0.0), F(1e-4), F(1e-4), F(1e-4), F(-1.0), positive},
      {F(1e-4), F(0.01), F(1e-4), F(-1e-4), F(1e-4), F(10.0), positive},
      {F(1e-4), F(0.01), F(1e-4), F(1e-4), F(NaN), F(10.0), positive},
      {F(1e-4), F(0.01), F(1e-4), F(1e-4), F(1e-4), F(-1.0), time},
      {F(1e-4), F(0.01), F(1e-4), F(1e-4), F(1e-4), F(INF), time},
      {F(1e-4), F(0.01), F(1e-4), F(1e-4), F(1e-4), NONE(), time},
      // A zero discriminant: k12 is too small to change the sum.
      {F(1.0), F(1.0), F(1.0), F(1e-17), F(1.0), F(0.0), degenerate},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(refusal_text(bmed_pk_two_compartment_bolus(c.D, c.V1, c.k10, c.k12, c.k21, c.t)), c.message)
        << "case " << i;
  }
}

}  // namespace
}  // namespace bms
