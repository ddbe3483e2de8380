// Bioavailability from two profiles: values against Python's float arithmetic, a profile
// without area, and the refusals of the doses and of each profile in the order they are checked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bms/procedures/pharmacokinetic_data_analysis/bioavailability.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;
using Items = std::vector<std::pair<std::string, double>>;

// 50 mg written as 5e-5, that is, in kilograms.
constexpr double DOSE_50_MG = 5e-05;

// Expected F agrees with (AUC_oral/D_oral)/(AUC_iv/D_iv), each AUC taken by the linear trapezoid.
// In the first case the IV segments 9.1 + 7.45 + 11.2 + 13 + 5.8 give 46.55, and since the oral
// dose is twice the IV dose, F = 58.9/(2 × 46.55) ≈ 0.6327.
TEST(BmedPkBioavailabilityFromProfiles, ValuesAgainstPythonFloats) {
  struct Case {
    double D_iv;
    PyValue t_iv, C_iv;
    double D_oral;
    PyValue t_oral, C_oral;
    Items expected;
  };
  // t4 serves both profiles of the equal-dose cases, where F reduces to AUC_oral/AUC_iv =
  // 12.6/21.6 ≈ 0.5833.
  const PyValue t4 = FLOATS({0, 2, 4, 8});
  const std::vector<Case> cases = {
      {9.999999999999999e-05,
       FLOATS({0, 1, 2, 4, 8, 12}),
       FLOATS({10, 8.2, 6.7, 4.5, 2.0, 0.9}),
       0.00019999999999999998,
       FLOATS({0, 1, 2, 4, 8, 12}),
       FLOATS({0, 6.1, 8.0, 7.2, 3.9, 1.8}),
       {{"AUC_iv", 46.55}, {"AUC_oral", 58.9}, {"F", 0.632653061224}}},
      {DOSE_50_MG,
       t4,
       FLOATS({5, 3.5, 2.4, 1.2}),
       DOSE_50_MG,
       t4,
       FLOATS({0, 2.2, 2, 1.1}),
       {{"AUC_iv", 21.6}, {"AUC_oral", 12.6}, {"F", 0.583333333333}}},
      // No oral exposure at all is a bioavailability of zero.
      {DOSE_50_MG,
       t4,
       FLOATS({5, 3.5, 2.4, 1.2}),
       DOSE_50_MG,
       t4,
       FLOATS({0, 0, 0, 0}),
       {{"AUC_iv", 21.6}, {"AUC_oral", 0.0}, {"F", 0.0}}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(
        float_items(bmed_pk_bioavailability_from_profiles(F(c.D_iv), c.t_iv, c.C_iv, F(c.D_oral), c.t_oral, c.C_oral)),
        c.expected)
        << i;
  }
}

// Both doses are checked before either profile: the second case has a valid IV profile and D_oral
// = 0, and the dose message still wins. The IV profile is checked next, then the oral one, and
// each message carries its profile's label.
TEST(BmedPkBioavailabilityFromProfiles, RefusalsInOrder) {
  const std::string doses = "refused: the doses must be a positive number";
  struct Case {
    double D_iv;
    PyValue t_iv, C_iv;
    double D_oral;
    PyValue t_oral, C_oral;
    std::string expected;
  };
  // one is a single-sample list that fails the length check, and bad_times repeats t = 2, which
  // fails strict increase.
  const PyValue t4 = FLOATS({0, 2, 4, 8}), c_iv = FLOATS({5, 3.5, 2.4, 1.2}), c_oral = FLOATS({0, 2.2, 2, 1.1});
  const PyValue one = FLOATS({0}), bad_times = FLOATS({0, 2, 2, 8});
  const double d = DOSE_50_MG;
  // The last two cases give the IV profile no area. When the oral profile is also bad, its refusal
  // still comes first, so the zero-area check runs only after both profiles pass.
  const std::vector<Case> cases = {
      {0.0, one, one, d, one, one, doses},
      {d, t4, c_iv, 0.0, one, one, doses},
      {d, one, FLOATS({5}), d, one, one, "refused: IV profile: give at least two times and as many concentrations"},
      {d, FLOATS({0, 4, 2, 8}), c_iv, d, one, one, "refused: IV profile: the times must increase strictly"},
      {d, t4, FLOATS({5, -3.5, 2.4, 1.2}), d, one, one, "refused: IV profile: concentrations cannot be negative"},
      {d, t4, c_iv, d, one, FLOATS({5}), "refused: oral profile: give at least two times and as many concentrations"},
      {d, t4, c_iv, d, bad_times, c_oral, "refused: oral profile: the times must increase strictly"},
      {d, t4, c_iv, d, FLOATS({0, 4, 2, 8}), c_oral, "refused: oral profile: the times must increase strictly"},
      {d, t4, c_iv, d, t4, FLOATS({0, -2.2, 2, 1.1}), "refused: oral profile: concentrations cannot be negative"},
      {d, t4, FLOATS({0, 0, 0, 0}), d, bad_times, c_oral, "refused: oral profile: the times must increase strictly"},
      {d, t4, FLOATS({0, 0, 0, 0}), d, t4, c_oral, "refused: the IV profile has no area"},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(
        describe(bmed_pk_bioavailability_from_profiles(F(c.D_iv), c.t_iv, c.C_iv, F(c.D_oral), c.t_oral, c.C_oral)),
        c.expected)
        << i;
  }
}

}  // namespace
}  // namespace bms
