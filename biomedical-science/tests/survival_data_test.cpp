// The survival data shared by the survival procedures: the check of times and indicators, the
// event-time table, the exponential hazard and the exact one half.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bms/procedures/survival_analysis/survival_data.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;

PyValue floats(const std::vector<double>& xs) { return PyValue::new_float_list(xs); }

const std::vector<double> WORKED_T = {6, 6, 6, 7, 10, 13, 16, 22, 23, 6, 9, 10, 11, 17, 19, 20, 25, 32, 32, 34, 35};
const std::vector<double> WORKED_E = {1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

TEST(SurvivalData, CheckConvertsTimesToFloatsAndIndicatorsToInts) {
  // Ints, floats and float indicators all come back in input order as floats and ints.
  EXPECT_EQ(describe(_times_events_check(LIST({I(6), F(7.5), I(0)}), LIST({F(1.0), F(0.0), I(1)}), "times")),
            "([6.0, 7.5, 0.0], [1, 0, 1])");
}

TEST(SurvivalData, CheckRefusesInOrder) {
  struct Case {
    std::vector<double> times, events;
    const char* label;
    std::string expected;
  };
  const std::string times_msg = "refused: times must be finite and >= 0";
  const std::string events_msg = "refused: event indicators are 1 (event) or 0 (censored)";
  const std::vector<Case> cases = {
      {{6, 7, 10}, {1, 1}, "times", "refused: give one event indicator per time (times)"},
      {{6, 7}, {1, 1, 0}, "group 2", "refused: give one event indicator per time (group 2)"},
      {{}, {}, "group 1", "refused: give one event indicator per time (group 1)"},
      // Every time is looked at before any indicator.
      {{6, -1}, {2, 1}, "times", times_msg},
      {{INFINITY, 1}, {1, 1}, "times", times_msg},
      {{1, NAN}, {1, 1}, "times", times_msg},
      {{1, 2}, {1, 0.5}, "times", events_msg},
      {{1, 2}, {-1, 0}, "times", events_msg},
      {{1, 2}, {2, 0}, "times", events_msg},
  };
  for (const Case& c : cases)
    EXPECT_EQ(describe(_times_events_check(floats(c.times), floats(c.events), c.label)), c.expected) << c.label;
}

TEST(SurvivalData, TableCountsAtRiskAndEventsPerDistinctEventTime) {
  struct Case {
    std::vector<double> times, events;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {WORKED_T, WORKED_E,
       "[(6.0, 21, 3), (7.0, 17, 1), (10.0, 15, 1), (13.0, 12, 1), (16.0, 11, 1), (22.0, 7, 1), (23.0, 6, 1)]"},
      // A censoring at 6 is at risk there but no event; the censoring at 8 opens no row.
      {{6, 6, 6, 8, 9, 9}, {1, 1, 0, 0, 1, 1}, "[(6.0, 6, 2), (9.0, 2, 2)]"},
      {{3, 1}, {0, 0}, "[]"},
      {{5, 0, 5}, {1, 1, 0}, "[(0.0, 3, 1), (5.0, 2, 1)]"},
  };
  for (const Case& c : cases) {
    PyValue checked = *_times_events_check(floats(c.times), floats(c.events), "times");
    const auto [t, e] = *unpack_checked(checked);
    EXPECT_EQ(describe(_km_table(t, e)), c.expected);
  }
}

TEST(SurvivalData, ExponentialHazardAndItsRefusals) {
  struct Case {
    std::vector<double> times, events;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {{2, 3}, {1, 0}, "0.2"},
      {WORKED_T, WORKED_E, "0.025069637883008356"},
      // No events is reported before a time of 0.
      {{0, 2}, {0, 0}, "refused: at least one event is needed"},
      {{2, 0}, {1, 0}, "refused: times must be positive"},
  };
  for (const Case& c : cases) {
    PyValue checked = *_times_events_check(floats(c.times), floats(c.events), "times");
    const auto [t, e] = *unpack_checked(checked);
    EXPECT_EQ(describe(_exp_hazard(t, e)), c.expected);
  }
}

TEST(SurvivalData, HalfIsAnExactFractionMadeAfreshEachCall) {
  PyResult a = half_fraction_init();
  PyResult b = half_fraction_init();
  ASSERT_TRUE(a && b);
  EXPECT_EQ(describe(a), "Fraction(1, 2)");
  EXPECT_FALSE(a->same_payload(*b));
}

}  // namespace
}  // namespace bms
