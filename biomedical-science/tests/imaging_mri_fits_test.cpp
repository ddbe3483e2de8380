// MRI T2 and ADC fits: values against Python's arithmetic, independence from the order of the
// points, the refusals each reports, and an S0 beyond the float range.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bms/procedures/medical_imaging/mri_fits.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;
using Items = std::vector<std::pair<std::string, double>>;

TEST(BmedMriFits, FittedValues) {
  struct Case {
    bool adc;
    PyValue x, S;
    double first, S0;
  };
  const std::vector<Case> cases = {
      {false, FLOATS({10, 30, 50, 80, 120}), FLOATS({905, 740, 605, 445, 300}), 99.4459180042, 999.810389132},
      {false, FLOATS({20, 100}), FLOATS({800, 260}), 71.1788039472, 1059.54436656},
      // The fit does not depend on the order of the points.
      {false, FLOATS({10, 30}), FLOATS({905, 740}), 99.3617214151, 1000.82238144},
      {false, FLOATS({30, 10}), FLOATS({740, 905}), 99.3617214151, 1000.82238144},
      {true, FLOATS({0, 1000}), FLOATS({1200, 420}), 0.0010498221245, 1200.0},
      {true, FLOATS({0, 200, 500, 1000}), FLOATS({980, 820, 620, 390}), 0.000923418473421, 983.024096897},
  };
  for (const Case& c : cases) {
    if (c.adc)
      EXPECT_EQ(float_items(bmed_mri_adc_fit(c.x, c.S)), (Items{{"ADC", c.first}, {"S0", c.S0}})) << describe(c.x);
    else
      EXPECT_EQ(float_items(bmed_mri_t2_fit(c.x, c.S)), (Items{{"T2", c.first}, {"S0", c.S0}})) << describe(c.x);
  }
}

TEST(BmedMriFits, RefusalsOfBothFits) {
  struct Case {
    PyValue x, S;
    std::string t2, adc;
  };
  const std::string points = "refused: give at least two points and one signal per point";
  const std::string signals = "refused: the signals must be positive (a logarithm is taken)";
  const std::string equal = "refused: the times must not all be equal";
  const std::vector<Case> cases = {
      {FLOATS({10, 30, 50, 80, 120}), FLOATS({905, 740, 605, 445}), points, points},
      // A bad signal is found before equal x values.
      {FLOATS({40, 40}), FLOATS({905, -740}), signals, signals},
      {FLOATS({40, 40}), FLOATS({905, 740}), equal, equal},
      {FLOATS({10, 30}), FLOATS({500, 500}), "refused: the signal does not decay with echo time",
       "refused: the signal does not decay with b"},
      {FLOATS({10, 30}), FLOATS({300, 400}), "refused: the signal does not decay with echo time",
       "refused: the signal does not decay with b"},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(describe(bmed_mri_t2_fit(c.x, c.S)), c.t2) << i;
    EXPECT_EQ(describe(bmed_mri_adc_fit(c.x, c.S)), c.adc) << i;
  }
}

TEST(BmedMriFits, ExtrapolatedSignalBeyondTheFloatRange) {
  // Intercept about 690775.5: exp overflows, an internal error rather than a refusal.
  PyResult r = bmed_mri_t2_fit(FLOATS({1000, 1001}), FLOATS({1, 1e-300}));
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().kind, PyErrKind::Overflow);
}

}  // namespace
}  // namespace bms
