// Non-compartmental analysis of an IV bolus: values against Python's float arithmetic, the
// terminal window's limits, and the refusals in the order they are checked.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bms/procedures/pharmacokinetic_data_analysis/nca_iv_bolus.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;
using Items = std::vector<std::pair<std::string, double>>;

// Built on the first call and reused by both tests.
const PyValue& example_t() {
  static const PyValue t = FLOATS({0, 0.25, 0.5, 1, 2, 4, 6, 8, 12, 24});
  return t;
}
const PyValue& example_c() {
  static const PyValue c = FLOATS({5.0, 4.0, 3.3, 2.44, 1.72, 1.25, 0.974, 0.766, 0.474, 0.112});
  return c;
}
// 100 mg as a value in kilograms.
constexpr double DOSE_100_MG = 9.999999999999999e-05;

// Lists the six outputs in the order they are compared, so each case only supplies the numbers.
Items nca(double auc_last, double lambda_z, double t_half, double auc_inf, double cl, double vz) {
  return {
      {"AUC_last", auc_last}, {"lambda_z", lambda_z}, {"t_half", t_half}, {"AUC_inf", auc_inf}, {"CL", cl}, {"Vz", vz}};
}

// The expected values agree with AUC_inf = AUC_last + C_last/lambda_z, t_half = ln 2/lambda_z and
// Vz = CL/lambda_z, and in each case CL × AUC_inf comes to D × 1e6. For the first case, 18.4825 +
// 0.112/0.120166 ≈ 19.4145 and 0.6931/0.120166 ≈ 5.768.
TEST(BmedPkNcaIvBolus, ValuesAgainstPythonFloats) {
  struct Case {
    PyValue D, t, C, n_terminal;
    Items expected;
  };
  // In the third case the last three points (1, ln 3), (2, ln 2) and (3, ln 1.5) fit a slope of
  // (ln 1.5 − ln 3)/2 = −ln 2/2. That gives lambda_z ≈ 0.3466, a t_half of exactly 2, and AUC_inf
  // = 7.75 + 1.5/0.3466 ≈ 12.078.
  const std::vector<Case> cases = {
      {F(DOSE_100_MG), example_t(), example_c(), I(4),
       nca(18.4825, 0.120165948095, 5.76824958776, 19.4145444084, 5.15077757667, 42.8638699926)},
      {F(0.00025), FLOATS({0, 1, 2, 4, 8, 12}), FLOATS({12.5, 9.8, 7.9, 5.1, 2.2, 0.95}), I(3),
       nca(53.9, 0.210066729265, 3.29965236754, 58.4223725019, 4.27918260238, 20.3705870861)},
      // The fewest samples, and a window of every sample but the first (a zero before it is fine).
      {F(DOSE_100_MG), FLOATS({0, 1, 2, 3}), FLOATS({4, 3, 2, 1.5}), I(3),
       nca(7.75, 0.34657359028, 2.0, 12.0780851227, 8.27945812473, 23.8894663556)},
      {F(DOSE_100_MG), example_t(), FLOATS({0.0, 4.0, 3.3, 2.44, 1.72, 1.25, 0.974, 0.766, 0.474, 0.112}), I(9),
       nca(17.8575, 0.141163654682, 4.91023827713, 18.6509053581, 5.36167001439, 37.9819439108)},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(float_items(bmed_pk_nca_iv_bolus(c.D, c.t, c.C, c.n_terminal)), c.expected) << i;
  }
}

// Each case fails one or more checks and the earliest decides. The first case has D = 0 with
// malformed lists, and n_terminal = 9 with only four samples loses to the time and negativity
// checks.
TEST(BmedPkNcaIvBolus, RefusalsInOrder) {
  const std::string dose = "refused: the dose D must be a positive number";
  const std::string lengths = "refused: give at least four times and as many concentrations";
  const std::string first =
      "refused: the first sample must be at t = 0 (for a bolus, the measured or back-extrapolated C0)";
  const std::string times = "refused: the times must increase strictly";
  const std::string negative = "refused: concentrations cannot be negative";
  const std::string window = "refused: n_terminal (points used for lambda_z) is 3 to n - 1";
  const std::string positive = "refused: the terminal concentrations must be positive (a logarithm is taken)";
  const std::string decline = "refused: the terminal concentrations do not decline";
  struct Case {
    PyValue D, t, C, n_terminal;
    std::string expected;
  };
  const PyValue D = F(DOSE_100_MG);
  // n_terminal must be an int from 3 to n − 1, so 10 and 2 fall outside for ten samples, and the
  // float 4.0 is refused although its value is in range. The last two cases take the final three
  // samples as the window: one window contains 0, the other rises from 3 to 4.
  const std::vector<Case> cases = {
      {F(0.0), FLOATS({1}), FLOATS({}), I(1), dose},
      {F(NAN), example_t(), example_c(), I(4), dose},
      {D, FLOATS({0, 1, 2}), FLOATS({4, 3, 2}), I(3), lengths},
      {D, FLOATS({0, 1, 2, 4}), FLOATS({4, 3, 2}), I(3), lengths},
      {D, FLOATS({1, 2, 4, 8, 12}), FLOATS({4, 3, 2, 1, 0.5}), I(3), first},
      {D, FLOATS({0, 2, 1, 4}), FLOATS({4, 3, -2, 1}), I(9), times},
      {D, FLOATS({0, 1, 1, 4}), FLOATS({4, 3, 2, 1}), I(3), times},
      {D, FLOATS({0, 1, 2, 4}), FLOATS({4, 3, -2, 1}), I(9), negative},
      {D, example_t(), example_c(), I(10), window},
      {D, example_t(), example_c(), I(2), window},
      {D, example_t(), example_c(), F(4.0), window},
      {D, FLOATS({0, 1, 2, 4, 8}), FLOATS({5, 4, 3, 0, 4}), I(3), positive},
      {D, FLOATS({0, 1, 2, 4, 8}), FLOATS({5, 4, 3, 3.5, 4}), I(3), decline},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(describe(bmed_pk_nca_iv_bolus(c.D, c.t, c.C, c.n_terminal)), c.expected) << i;
  }
}

}  // namespace
}  // namespace bms
