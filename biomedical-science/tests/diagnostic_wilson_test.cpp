// Sensitivity and specificity with Wilson score intervals: the values against Python's float
// arithmetic, the unclamped limits at the ends, and the refusals in the order they are checked.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "bms/procedures/diagnostic_tests/wilson.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;

TEST(DiagnosticWilson, IntervalsAtSeveralLevels) {
  struct Case {
    const char* name;
    int64_t tp, fn, tn, fp;
    double level;
    std::string expected;
  };
  // Each group is scored separately: sensitivity from TP over TP + FN (45/50) and specificity from
  // TN over TN + FP (90/100), each with its own Wilson interval at the given level. The second
  // case passes the product 95 * 0.01 and must print the same as the literal 0.95. With FN = 0 the
  // upper limit reads exactly 1.0.
  const std::vector<Case> cases = {
      {"worked example", 45, 5, 90, 10, 0.95,
       "{'sensitivity': 0.9, 'sens_lower': 0.786397685625, 'sens_upper': 0.956524235068, 'specificity': 0.9, "
       "'spec_lower': 0.825634338495, 'spec_upper': 0.944770862939}"},
      {"95% as the engine reads it", 45, 5, 90, 10, 95 * 0.01,
       "{'sensitivity': 0.9, 'sens_lower': 0.786397685625, 'sens_upper': 0.956524235068, 'specificity': 0.9, "
       "'spec_lower': 0.825634338495, 'spec_upper': 0.944770862939}"},
      {"second template at 0.9", 18, 2, 70, 30, 0.9,
       "{'sensitivity': 0.9, 'sens_lower': 0.738336953673, 'sens_upper': 0.966336776438, 'specificity': 0.7, "
       "'spec_lower': 0.620167866056, 'spec_upper': 0.769295045631}"},
      {"level 0.96", 45, 5, 90, 10, 0.96,
       "{'sensitivity': 0.9, 'sens_lower': 0.779607734107, 'sens_upper': 0.958156203088, 'specificity': 0.9, "
       "'spec_lower': 0.82132499758, 'spec_upper': 0.946297568512}"},
      {"one subject a group at level 0.5", 1, 0, 1, 0, 0.5,
       "{'sensitivity': 1.0, 'sens_lower': 0.687315255917, 'sens_upper': 1.0, 'specificity': 1.0, "
       "'spec_lower': 0.687315255917, 'spec_upper': 1.0}"},
      {"FN = 0 reads 1.0 above", 5, 0, 90, 10, 0.95,
       "{'sensitivity': 1.0, 'sens_lower': 0.565517535217, 'sens_upper': 1.0, 'specificity': 0.9, "
       "'spec_lower': 0.825634338495, 'spec_upper': 0.944770862939}"},
      {"small groups at 0.99", 3, 7, 1, 1, 0.99,
       "{'sensitivity': 0.3, 'sens_lower': 0.0795663165231, 'sens_upper': 0.679975320799, 'specificity': 0.5, "
       "'spec_lower': 0.0617130767781, 'spec_upper': 0.938286923222}"},
      {"large counts", 1000000, 1, 1000000, 1000000, 0.95,
       "{'sensitivity': 0.999999000001, 'sens_lower': 0.999994335094, 'sens_upper': 0.999999823476, "
       "'specificity': 0.5, 'spec_lower': 0.499307048753, 'spec_upper': 0.500692951247}"},
  };
  // Counts go in as ints and the level as a float.
  for (const Case& c : cases)
    EXPECT_EQ(describe(bmed_dx_sensitivity_specificity_ci(I(c.tp), I(c.fn), I(c.tn), I(c.fp), F(c.level))), c.expected)
        << c.name;
}

// With TP = 0 the lower limit is a remainder near zero rather than exactly 0.0, so it is checked
// by magnitude. The upper limit, 0.434482464783, is 1 minus the 0.565517535217 lower limit of the
// FN = 0 case: the same interval, mirrored.
TEST(DiagnosticWilson, NoTruePositivesLeavesATinyUnclampedLowerLimit) {
  PyResult r = bmed_dx_sensitivity_specificity_ci(I(0), I(5), I(90), I(10), F(0.95));
  ASSERT_TRUE(r.has_value()) << describe(r);
  EXPECT_EQ(float_of(dict_get(*r, "sensitivity")), 0.0);
  EXPECT_LT(std::fabs(float_of(dict_get(*r, "sens_lower"))), 1e-15);
  EXPECT_EQ(float_of(dict_get(*r, "sens_upper")), 0.434482464783);
}

TEST(DiagnosticWilson, OneIntervalAsATuple) {
  // The helper takes a count, a total and a z value and returns an unrounded (lower, upper) tuple.
  // These endpoints are the sens_lower and sens_upper of the 0.95 worked example before 12-digit
  // rounding.
  EXPECT_EQ(describe(_wilson(I(45), I(50), F(1.9599639845400536))), "(0.7863976856252035, 0.9565242350681096)");
}

TEST(DiagnosticWilson, RefusalsInOrder) {
  const std::string group = "each group (diseased, non-diseased) needs at least one subject";
  const std::string finite = "the confidence level must be a finite number";
  const std::string range = "the confidence level must be a fraction such as 0.95 (or 95%)";
  struct Case {
    PyValue tp, fn, tn, fp, level;
    std::string message;
  };
  const PyValue ok = I(5), level = F(0.95);
  // Checks run TP, FN, TN, FP, then group sizes, then the level. The first case has every count
  // negative and a NaN level, yet it names only TP. A whole float 3.0 and true are both refused as
  // counts. Levels 1.0, int 1, 0.49 and 95 fail the range check, while 0.5 passes it above. The
  // double just below 1.0 passes that check but is refused further on with a different message.
  const std::vector<Case> cases = {
      {I(-1), I(-1), I(-1), I(-1), F(NAN), "TP must be a whole number of at least 0"},
      {ok, I(-2), I(-1), ok, level, "FN must be a whole number of at least 0"},
      {ok, ok, F(3.0), ok, level, "TN must be a whole number of at least 0"},
      {ok, ok, ok, B(true), level, "FP must be a whole number of at least 0"},
      {I(0), I(0), I(0), I(0), F(NAN), group},
      {I(1), I(0), I(0), I(0), level, group},
      {ok, ok, ok, ok, F(INFINITY), finite},
      {ok, ok, ok, ok, F(NAN), finite},
      {ok, ok, ok, ok, F(1.0), range},
      {ok, ok, ok, ok, I(1), range},
      {ok, ok, ok, ok, F(0.49), range},
      {ok, ok, ok, ok, F(95), range},
      {ok, ok, ok, ok, F(std::nextafter(1.0, 0.0)), "p must be in the range 0.0 < p < 1.0"},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(refusal_text(bmed_dx_sensitivity_specificity_ci(c.tp, c.fn, c.tn, c.fp, c.level)), c.message) << i;
  }
}

}  // namespace
}  // namespace bms
