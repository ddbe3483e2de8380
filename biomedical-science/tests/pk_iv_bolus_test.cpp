// IV bolus dosing of a one-compartment model: outputs against Python's float arithmetic rounded
// to 12 digits, the boundary times and dose numbers, and the refusals in the order checked.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bms/procedures/pharmacokinetic_models/iv_bolus.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;
using Items = std::vector<std::pair<std::string, double>>;

// With D = 0.0005 and V = 0.04 this rate gives D/V = 0.0125, k over 6 h (21600 s) = 0.6 and k over
// 8 h (28800 s) = 0.8, the figures the cases below rest on.
constexpr double K_EX = 2.777777777777778e-05;  // 0.1 1/h in 1/s

// Each expected C is D/V · e^(-k t), and fraction_remaining is e^(-k t). In the first case k t =
// 0.6, e^(-0.6) = 0.5488 and 0.0125 · 0.5488 = 0.00686. At t = 0 the factor is exactly 1, so C is
// D/V.
TEST(PkIvBolusConcentration, ValuesAgainstPython) {
  struct Case {
    double D, V, k, t;
    Items expected;
  };
  const std::vector<Case> cases = {
      {0.0005, 0.04, K_EX, 21600, {{"C", 0.00686014545118}, {"fraction_remaining", 0.548811636094}}},
      {0.001, 0.05, 6.944444444444444e-05, 5400, {{"C", 0.0137457855758}, {"fraction_remaining", 0.687289278791}}},
      {0.0005, 0.04, K_EX, 0, {{"C", 0.0125}, {"fraction_remaining", 1.0}}},
      // e^(-27778) underflows to zero: the curve has simply died out.
      {0.0005, 0.04, K_EX, 1e9, {{"C", 0.0}, {"fraction_remaining", 0.0}}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(float_items(bmed_pk_iv_bolus_concentration(F(c.D), F(c.V), F(c.k), F(c.t))), c.expected) << c.t;
}

// D, V and k share one message, so zero, infinity, NaN or a bool in any of them reads the same. t
// is judged only once they pass, and a negative, infinite or NaN time is then refused.
TEST(PkIvBolusConcentration, RefusalsInOrder) {
  const std::string positive = "refused: the dose D, the volume V and the rate constant k must be a positive number";
  const std::string time = "refused: the time t must be zero or positive";
  struct Case {
    PyValue D, V, k, t;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {F(0), F(0.04), F(K_EX), F(6), positive},        {F(0.0005), F(INFINITY), F(K_EX), F(6), positive},
      {F(0.0005), F(0.04), F(-K_EX), F(-1), positive},  // the rate is checked before the time
      {F(0.0005), F(0.04), F(NAN), F(6), positive},    {B(true), F(0.04), F(K_EX), F(6), positive},
      {F(0.0005), F(0.04), F(K_EX), F(-1), time},      {F(0.0005), F(0.04), F(K_EX), F(INFINITY), time},
      {F(0.0005), F(0.04), F(K_EX), F(NAN), time},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(describe(bmed_pk_iv_bolus_concentration(c.D, c.V, c.k, c.t)), c.expected) << i;
  }
}

// C_max_n = D/V · (1 - e^(-n k tau)) / (1 - e^(-k tau)) and C = C_max_n · e^(-k t). With k tau =
// 0.8 and n = 3 the factor is 0.9093 / 0.5507 = 1.651, so C_max_n = 0.02064. Then e^(-0.2) =
// 0.8187 gives C = 0.01690. A bool true is accepted here as n = 1.
TEST(PkNthDoseIv, ValuesAgainstPython) {
  struct Case {
    double D, V, k, tau;
    PyValue n;
    double t;
    Items expected;
  };
  const std::vector<Case> cases = {
      {0.0005, 0.04, K_EX, 28800, I(3), 7200, {{"C_max_n", 0.0206403185264}, {"C", 0.0168988635309}}},
      {0.001, 0.06, 5.555555555555556e-05, 43200, I(1), 0, {{"C_max_n", 0.0166666666667}, {"C", 0.0166666666667}}},
      // n = 1 is the single bolus: the accumulation factor is exactly 1.
      {0.0005, 0.04, K_EX, 28800, I(1), 7200, {{"C_max_n", 0.0125}, {"C", 0.0102341344135}}},
      {0.0005, 0.04, K_EX, 28800, B(true), 7200, {{"C_max_n", 0.0125}, {"C", 0.0102341344135}}},
      // n = 200 is the plateau; t = tau is the trough just before the next dose.
      {0.0005, 0.04, K_EX, 28800, I(200), 0, {{"C_max_n", 0.0226995777615}, {"C", 0.0226995777615}}},
      {0.0005, 0.04, K_EX, 28800, I(200), 28800, {{"C_max_n", 0.0226995777615}, {"C", 0.0101995777615}}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(float_items(bmed_pk_nth_dose_iv(F(c.D), F(c.V), F(c.k), F(c.tau), c.n, F(c.t))), c.expected)
        << describe(c.n) << " " << c.t;
}

// D, V and k stay valid while tau, n and t vary, so the order reads: positivity, then n, then the
// sign and NaN of t, then t against tau. A float 3.0 and a string "3" are refused where I(3)
// passes, and t = tau is allowed while 28800.000000001 is not.
TEST(PkNthDoseIv, RefusalsInOrder) {
  const std::string positive =
      "refused: the dose D, the volume V, the rate constant k and the interval tau must be a positive number";
  const std::string dose = "refused: n (the dose number) is a whole number from 1 to 200";
  const std::string time = "refused: the time t must be zero or positive";
  const std::string interval =
      "refused: t is the time after the nth dose and must lie within the dosing interval (t <= tau)";
  struct Case {
    PyValue tau, n, t;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {F(0), I(0), F(-1), positive},        {F(-28800), I(3), F(0), positive},
      {F(28800), I(0), F(-1), dose},        {F(28800), I(201), F(0), dose},
      {F(28800), F(3.0), F(0), dose},       {F(28800), B(false), F(0), dose},
      {F(28800), S("3"), F(0), dose},       {F(28800), I(3), F(-1), time},
      {F(28800), I(3), F(NAN), time},       {F(28800), I(3), F(28800.000000001), interval},
      {F(28800), I(3), F(32400), interval},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(describe(bmed_pk_nth_dose_iv(F(0.0005), F(0.04), F(K_EX), c.tau, c.n, c.t)), c.expected) << i;
  }
}

// With k = 5e-324 and tau = 1e-10 the product rounds to 0, so numerator and denominator are both 1
// - e^0 = 0. The call returns an error of kind ZeroDivision rather than a value or a refusal text.
TEST(PkNthDoseIv, UnderflowingIntervalIsAnInternalErrorNotARefusal) {
  // k tau rounds to zero, so both sides of the accumulation factor are zero.
  PyResult r = bmed_pk_nth_dose_iv(F(0.0005), F(0.04), F(5e-324), F(1e-10), I(3), F(0));
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().kind, PyErrKind::ZeroDivision);
}

// AUC_inf is D/CL and AUC_0_t is AUC_inf · (1 - e^(-k t)) with k = CL/V. In the first case D/CL =
// 360, k t = 1.0 and 360 · 0.6321 = 227.56. For t = 1e-3 the partial area is close to D t / V =
// 1.25e-5.
TEST(PkAucIvBolus, ValuesAgainstPython) {
  struct Case {
    double D, CL, V, t;
    Items expected;
  };
  const std::vector<Case> cases = {
      {0.0005, 1.3888888888888887e-06, 0.04, 28800, {{"AUC_inf", 360.0}, {"AUC_0_t", 227.563401178}}},
      {0.0001, 2e-06, 0.03, 86400, {{"AUC_inf", 50.0}, {"AUC_0_t", 49.8424444201}}},
      {0.0005, 1.3888888888888887e-06, 0.04, 0, {{"AUC_inf", 360.0}, {"AUC_0_t", 0.0}}},
      // k t of about 3.5e-11: the partial area keeps its digits through expm1.
      {0.0005, 1.3888888888888887e-06, 0.04, 1e-3, {{"AUC_inf", 360.0}, {"AUC_0_t", 1.2499999783e-05}}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(float_items(bmed_pk_auc_iv_bolus(F(c.D), F(c.CL), F(c.V), F(c.t))), c.expected) << c.t;
}

// A negative D with a negative t still reports positivity, so D, CL and V are checked before t. t
// = -1e-9 shows that any negative time is refused, however small.
TEST(PkAucIvBolus, RefusalsInOrder) {
  const std::string positive = "refused: the dose D, the clearance CL and the volume V must be a positive number";
  const std::string time = "refused: the time t must be zero or positive";
  struct Case {
    PyValue D, CL, V, t;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {F(0.0005), F(0), F(0.04), F(28800), positive},           {F(-0.0005), F(1.4e-6), F(0.04), F(-1), positive},
      {F(0.0005), F(1.4e-6), F(-INFINITY), F(28800), positive}, {F(0.0005), F(1.4e-6), F(0.04), F(-1e-9), time},
      {F(0.0005), F(1.4e-6), F(0.04), F(INFINITY), time},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(describe(bmed_pk_auc_iv_bolus(c.D, c.CL, c.V, c.t)), c.expected) << i;
  }
}

}  // namespace
}  // namespace bms
