// AUC by the trapezoid rules: both methods on the same profiles, the segments that stay linear
// under log-down, and the refusals in the order they are checked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bms/procedures/pharmacokinetic_data_analysis/auc_trapezoid.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;
using Items = std::vector<std::pair<std::string, double>>;

TEST(BmedPkAucTrapezoid, ValuesOfBothMethods) {
  struct Case {
    PyValue t, C;
    double linear, log_down;
  };
  const std::vector<Case> cases = {
      // The worked example: three rising segments, then four falling ones.
      {FLOATS({0, 0.5, 1, 2, 4, 6, 8, 12}), FLOATS({0, 4.2, 6.8, 7.9, 6.1, 4.3, 3.0, 1.5}), 51.85, 51.2461627577},
      {FLOATS({0, 1, 2}), FLOATS({0, 4, 3}), 5.5, 5.47605949678},
      // A fall to zero and a flat segment stay linear under log-down.
      {FLOATS({0, 1, 2, 3}), FLOATS({4, 4, 0, 0}), 6.0, 6.0},
      {FLOATS({0, 1}), FLOATS({3, 3}), 3.0, 3.0},
      {FLOATS({0, 1}), FLOATS({2, 1}), 1.5, 1.44269504089},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(float_items(bmed_pk_auc_trapezoid(c.t, c.C, S("linear"))), (Items{{"AUC", c.linear}})) << i;
    EXPECT_EQ(float_items(bmed_pk_auc_trapezoid(c.t, c.C, S("linear_up_log_down"))), (Items{{"AUC", c.log_down}})) << i;
  }
}

TEST(BmedPkAucTrapezoid, RefusalsInOrder) {
  const std::string lengths = "refused: give at least two times and as many concentrations";
  const std::string times = "refused: the times must increase strictly";
  const std::string negative = "refused: concentrations cannot be negative";
  const std::string method = "refused: method is linear or linear_up_log_down";
  struct Case {
    PyValue t, C, method;
    std::string expected;
  };
  const PyValue lin = S("linear");
  const std::vector<Case> cases = {
      {FLOATS({0}), FLOATS({1}), lin, lengths},
      {FLOATS({0, 1, 2}), FLOATS({0, 4}), lin, lengths},
      {FLOATS({0, 2, 1}), FLOATS({0, -4}), S("log"), lengths},
      {FLOATS({0, 1, 1}), FLOATS({0, 4, 3}), lin, times},
      {FLOATS({0, 2, 1}), FLOATS({0, -4, 3}), S("log"), times},
      {FLOATS({0, 1, 2}), FLOATS({0, -0.1, 3}), S("log"), negative},
      {FLOATS({0, 1, 2}), FLOATS({0, 4, 3}), S("log"), method},
      {FLOATS({0, 1, 2}), FLOATS({0, 4, 3}), S("Linear"), method},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(describe(bmed_pk_auc_trapezoid(c.t, c.C, c.method)), c.expected) << i;
  }
}

}  // namespace
}  // namespace bms
