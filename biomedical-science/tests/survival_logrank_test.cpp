// Log-rank test: statistics against Python's float arithmetic, ties across the groups, the lone
// subject at risk, and the refusals in the order checked.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bms/procedures/survival_analysis/logrank.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;

using Vec = std::vector<double>;
const Vec G1 = {6, 6, 6, 7, 10, 13, 16, 22, 23};
const Vec G2 = {1, 1, 2, 2, 3, 4, 4, 5, 5, 8};
const Vec ONES9(9, 1.0), ONES10(10, 1.0);

struct Case {
  Vec times1, events1, times2, events2;
  std::string expected;
};

std::string run(const Case& c) {
  return describe(bmed_logrank_test(PyValue::new_float_list(c.times1), PyValue::new_float_list(c.events1),
                                    PyValue::new_float_list(c.times2), PyValue::new_float_list(c.events2)));
}

TEST(SurvivalLogrank, Statistics) {
  const std::vector<Case> cases = {
      {G1, ONES9, G2, ONES10, "{'chi_square': 13.8499816234, 'p_value': 0.000197998673203}"},
      // Swapping the groups changes the sign of O1 - E1 only.
      {G2, ONES10, G1, ONES9, "{'chi_square': 13.8499816234, 'p_value': 0.000197998673203}"},
      {{5, 8, 12, 20, 25},
       {1, 1, 0, 1, 0},
       {3, 4, 9, 10, 14},
       {1, 1, 1, 0, 1},
       "{'chi_square': 1.38950421152, 'p_value': 0.238488844263}"},
      {{1, 2, 3}, {1, 1, 0}, {1, 2, 3}, {1, 1, 0}, "{'chi_square': 0.0, 'p_value': 1.0}"},
      // The censored subject at 2 is at risk at 2: O1 = 1, E1 = 0.5, V = 0.25.
      {{2}, {1}, {2}, {0}, "{'chi_square': 1.0, 'p_value': 0.317310507863}"},
      // Events of both groups at 1 are one step with d = 2.
      {{1, 2}, {1, 1}, {1, 3}, {1, 0}, "{'chi_square': 0.428571428571, 'p_value': 0.512690760262}"},
      // The last subject of group 1 fails alone at 5 (n = 1): no variance term.
      {{1, 5}, {1, 1}, {2, 3}, {1, 0}, "{'chi_square': 0.0588235294118, 'p_value': 0.808365155915}"},
      {{1, 2}, {1, 0}, {3, 5}, {1, 1}, "{'chi_square': 1.0, 'p_value': 0.317310507863}"},
  };
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(run(cases[i]), cases[i].expected) << i;
}

TEST(SurvivalLogrank, RefusalsInOrder) {
  const std::string times = "refused: times must be finite and >= 0";
  const std::string events = "refused: event indicators are 1 (event) or 0 (censored)";
  const std::string no_variance = "refused: the log-rank variance is zero (no informative event times)";
  const std::vector<Case> cases = {
      {{6, 7, 10}, {1, 1}, {1}, {5}, "refused: give one event indicator per time (group 1)"},
      {{}, {}, {1}, {1}, "refused: give one event indicator per time (group 1)"},
      {{1, -1}, {1, 2}, {1}, {5}, times},
      {{1, 1}, {1, 0.5}, {1, 2}, {1}, events},
      {{1, 2}, {1, 0}, {1, 2}, {1}, "refused: give one event indicator per time (group 2)"},
      {{1, 2}, {1, 0}, {1, -1}, {1, 2}, times},
      {{1, 2}, {1, 0}, {1, INFINITY}, {1, 1}, times},
      {{1, 2}, {1, 0}, {1, 2}, {1, 2}, events},
      {{1, 2}, {0, 0}, {3, 4}, {0, 0}, no_variance},
      // Nobody of group 2 is at risk at the only event time.
      {{1}, {1}, {0.5}, {0}, no_variance},
      // Everyone at risk fails at the only event time (d = n).
      {{3, 3}, {1, 1}, {3}, {1}, no_variance},
  };
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(run(cases[i]), cases[i].expected) << i;
}

}  // namespace
}  // namespace bms
