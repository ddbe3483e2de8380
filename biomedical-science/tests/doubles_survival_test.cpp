// The double algorithms of Kaplan-Meier and log-rank, and the exponential model's body on doubles,
// against the runtime values' answers on the same arguments: same bits, same work, and the same
// stopping step and refusal at every budget. Each table holds the worked example, the edges of
// every check, each check failing, and the inputs only the runtime values take.
#include <gtest/gtest.h>

#include <gmpxx.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "bms/procedures/survival_analysis/exponential.h"
#include "bms/procedures/survival_analysis/km_survival_median.h"
#include "bms/procedures/survival_analysis/logrank.h"
#include "doubles_check.h"
#include "ov/py/ops.h"
#include "ov/py/text.h"
#include "subjects_200.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;

// Builds a list of floats from doubles, the form most list arguments below take.
PyValue floats(const std::vector<double>& xs) { return PyValue::new_float_list(xs); }

// "1, 2, 3" as a list of floats.
PyValue float_list_of(const std::string& text) {
  std::vector<double> xs;
  // Splits at commas and parses each piece with std::stod, which skips leading spaces, so "1, 2,
  // 3" gives three items. Empty text gives an empty list, a trailing comma adds no item, and a
  // piece that is not a number throws std::invalid_argument.
  std::istringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) xs.push_back(std::stod(item));
  return floats(xs);
}

// Ten to the thirtieth lies far past the 64-bit integer range, so only the runtime values take a
// case holding it; both paths must still agree on what comes back.
PyValue huge_int() { return ov::py::value_from_big_int(mpz_class("1000000000000000000000000000000")); }

// The largest doubles below 1 and below 0.5 put the hazard ratio's level one step inside each of
// those edges.
const double BELOW_ONE = std::nextafter(1.0, 0.0);
const double BELOW_HALF = std::nextafter(0.5, 0.0);

// The worked example's subjects: nine events, then twelve censored.
const std::vector<double> KM_T = {6, 6, 6, 7, 10, 13, 16, 22, 23, 6, 9, 10, 11, 17, 19, 20, 25, 32, 32, 34, 35};
// One indicator per time in KM_T, in the same order: 1 for the nine events and 0 for the twelve
// censored.
const std::vector<double> KM_E = {1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// A row's arguments sit in the order its adapter reads them by position.
struct Case {
  std::string what;
  std::vector<PyValue> args;
};

// Unlike expect_worked_examples, this does not require the doubles to answer, so failing checks
// and runtime-only inputs fit here. Every case still runs both paths at every budget up to one
// past its step count.
void expect_cases(PyResult (*f)(std::span<const PyValue>), const std::vector<Case>& cases) {
  for (const Case& c : cases) expect_same_paths([&] { return f(c.args); }, c.what);
}

// A row must hold at least as many arguments as its adapter reads: three, four, two and five in
// turn.
PyResult km(std::span<const PyValue> a) { return bmed_km_survival_median(a[0], a[1], a[2]); }
PyResult logrank(std::span<const PyValue> a) { return bmed_logrank_test(a[0], a[1], a[2], a[3]); }
PyResult fit(std::span<const PyValue> a) { return bmed_exponential_survival_fit(a[0], a[1]); }
PyResult ratio(std::span<const PyValue> a) { return bmed_exponential_hazard_ratio(a[0], a[1], a[2], a[3], a[4]); }

TEST(SurvivalOnDoubles, KaplanMeierMedian) {
  // Many distinct event times with ties and censoring: the exact product outgrows 64 bits.
  std::vector<double> long_t, long_e;
  // Since 7 and 23 share no factor, i from 0 to 22 hits each time from 1 to 23 once, and i from 23
  // to 39 repeats seventeen of them as ties; for example, i = 4 gives 6. Every third subject, 14
  // of the 40, is censored.
  for (int i = 0; i < 40; ++i) {
    long_t.push_back(1 + (i * 7) % 23);
    long_e.push_back(i % 3 == 0 ? 0.0 : 1.0);
  }
  // The rows run from the worked example through the edges of t and of the estimate, then each
  // failing check. They end with ints, a bool, a huge int and a tuple among the arguments.
  const std::vector<Case> cases = {
      {"worked example", {floats(KM_T), floats(KM_E), F(12.0)}},
      {"t at an event time", {floats(KM_T), floats(KM_E), F(13.0)}},
      {"t before the first event", {floats(KM_T), floats(KM_E), F(0.0)}},
      {"t past the last time", {floats(KM_T), floats(KM_E), F(1e300)}},
      {"estimate exactly one half", {FLOATS({1.0, 2.0}), FLOATS({1.0, 0.0}), F(1.0)}},
      {"estimate reaches 0", {FLOATS({1.0, 2.0}), FLOATS({1.0, 1.0}), F(5.0)}},
      {"no median", {FLOATS({1.0, 2.0, 3.0}), FLOATS({0.0, 1.0, 0.0}), F(2.0)}},
      {"no event", {FLOATS({1.0, 2.0}), FLOATS({0.0, 0.0}), F(1.0)}},
      {"zero times of both signs", {FLOATS({0.0, -0.0, 3.0}), FLOATS({1.0, 1.0, 0.0}), F(0.0)}},
      {"int and -0.0 indicators", {FLOATS({4.0, 5.0, 6.0}), LIST({I(1), F(-0.0), I(1)}), F(5.5)}},
      {"long product", {floats(long_t), floats(long_e), F(15.0)}},
      {"long product, t at the end", {floats(long_t), floats(long_e), F(23.0)}},
      {"lengths differ", {FLOATS({1.0, 2.0}), FLOATS({1.0}), F(1.0)}},
      {"empty lists", {FLOATS({}), FLOATS({}), F(1.0)}},
      {"negative time", {FLOATS({1.0, -1.0}), FLOATS({1.0, 1.0}), F(1.0)}},
      {"NaN time", {FLOATS({1.0, NaN}), FLOATS({1.0, 1.0}), F(1.0)}},
      {"infinite time", {FLOATS({INF, 1.0}), FLOATS({1.0, 1.0}), F(1.0)}},
      {"indicator 2", {FLOATS({1.0, 2.0}), FLOATS({1.0, 2.0}), F(1.0)}},
      {"indicator 0.5", {FLOATS({1.0, 2.0}), FLOATS({0.5, 1.0}), F(1.0)}},
      {"indicator NaN", {FLOATS({1.0, 2.0}), FLOATS({1.0, NaN}), F(1.0)}},
      {"bool indicator", {FLOATS({1.0, 2.0}), LIST({B(true), F(0.0)}), F(1.0)}},
      {"int time", {LIST({I(3), F(4.0)}), FLOATS({1.0, 1.0}), F(3.0)}},
      {"huge int time", {LIST({huge_int(), F(4.0)}), FLOATS({1.0, 1.0}), F(3.0)}},
      {"times in a tuple", {TUPLE({F(3.0), F(4.0)}), FLOATS({1.0, 1.0}), F(3.0)}},
      {"t int", {floats(KM_T), floats(KM_E), I(12)}},
      {"t negative", {floats(KM_T), floats(KM_E), F(-1e-300)}},
      {"t -0.0", {floats(KM_T), floats(KM_E), F(-0.0)}},
      {"t NaN", {floats(KM_T), floats(KM_E), F(NaN)}},
      {"t infinite", {floats(KM_T), floats(KM_E), F(INF)}},
  };
  expect_cases(km, cases);
}

TEST(SurvivalOnDoubles, LogRank) {
  // The worked example has nine events in group 1 and ten in group 2, none censored. Later rows
  // reach single-subject risk sets, a time with no one left at risk, and failing checks in either
  // group.
  const std::vector<Case> cases = {
      {"worked example",
       {floats({6, 6, 6, 7, 10, 13, 16, 22, 23}), floats(std::vector<double>(9, 1.0)),
        floats({1, 1, 2, 2, 3, 4, 4, 5, 5, 8}), floats(std::vector<double>(10, 1.0))}},
      {"censoring and shared times",
       {floats(KM_T), floats(KM_E), FLOATS({6.0, 7.0, 7.0, 30.0, 0.0}), LIST({I(1), F(0.0), I(1), F(1.0), F(-0.0)})}},
      {"three events among five at risk",
       {FLOATS({4.0, 4.0}), FLOATS({1.0, 1.0}), FLOATS({4.0, 6.0, 8.0}), FLOATS({1.0, 0.0, 1.0})}},
      {"one subject at risk at the last time", {FLOATS({1.0, 5.0}), FLOATS({1.0, 1.0}), FLOATS({2.0}), FLOATS({1.0})}},
      {"the only time has no one left", {FLOATS({1.0}), FLOATS({1.0}), FLOATS({1.0}), FLOATS({1.0})}},
      {"one subject at the only event", {FLOATS({5.0}), FLOATS({1.0}), FLOATS({1.0}), FLOATS({0.0})}},
      {"no event", {FLOATS({5.0}), FLOATS({0.0}), FLOATS({1.0}), FLOATS({0.0})}},
      {"group 2 lengths differ", {FLOATS({5.0}), FLOATS({1.0}), FLOATS({1.0, 2.0}), FLOATS({0.0})}},
      {"group 1 empty", {FLOATS({}), FLOATS({}), FLOATS({1.0}), FLOATS({1.0})}},
      {"group 2 negative time", {FLOATS({5.0}), FLOATS({1.0}), FLOATS({-2.0}), FLOATS({1.0})}},
      {"group 1 infinite time", {FLOATS({INF}), FLOATS({1.0}), FLOATS({2.0}), FLOATS({1.0})}},
      {"group 2 indicator 3", {FLOATS({5.0}), FLOATS({1.0}), FLOATS({2.0}), FLOATS({3.0})}},
      {"group 1 int time", {LIST({I(5)}), FLOATS({1.0}), FLOATS({2.0}), FLOATS({1.0})}},
      {"group 2 huge int indicator", {FLOATS({5.0}), FLOATS({1.0}), FLOATS({2.0}), LIST({huge_int()})}},
  };
  expect_cases(logrank, cases);
}

// The exponential model is one body over the arithmetic: its worked examples answer on doubles.
TEST(SurvivalOnDoubles, ExponentialWorkedExamplesAnswerOnDoubles) {
  // Group 1 is KM_T's first nine times, all events. Group 2 is its last twelve times with four
  // events, where KM_E marks those twelve as censored.
  const PyValue t1 = floats({6, 6, 6, 7, 10, 13, 16, 22, 23}), e1 = floats(std::vector<double>(9, 1.0));
  const PyValue t2 = floats({6, 9, 10, 11, 17, 19, 20, 25, 32, 32, 34, 35});
  const PyValue e2 = floats({1, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0});
  expect_worked_examples({
      {"exponential fit", compute_of<&bmed_exponential_survival_fit>, {floats(KM_T), floats(KM_E)}},
      {"exponential hazard ratio", compute_of<&bmed_exponential_hazard_ratio>, {t1, e1, t2, e2, F(0.95)}},
  });
}

TEST(SurvivalOnDoubles, ExponentialFit) {
  // The smallest subnormal, whose reciprocal of about 2e323 lies beyond the largest double, near
  // 1.8e308.
  const double tiny = std::numeric_limits<double>::denorm_min();
  // In the row for a sum beyond the range, two times of 1e308 add to 2e308, which overflows.
  const std::vector<Case> cases = {
      {"worked example", {floats(KM_T), floats(KM_E)}},
      {"int indicators", {FLOATS({2.0, 3.5}), LIST({I(1), I(0)})}},
      {"hazard beyond the range", {FLOATS({tiny}), FLOATS({1.0})}},
      {"sum beyond the range", {FLOATS({1e308, 1e308}), FLOATS({1.0, 0.0})}},
      {"no event", {FLOATS({2.0, 3.0}), FLOATS({0.0, -0.0})}},
      {"zero time", {FLOATS({2.0, 0.0}), FLOATS({1.0, 1.0})}},
      {"-0.0 time", {FLOATS({-0.0, 2.0}), FLOATS({1.0, 1.0})}},
      {"negative time", {FLOATS({2.0, -3.0}), FLOATS({1.0, 1.0})}},
      {"NaN time", {FLOATS({2.0, NaN}), FLOATS({1.0, 1.0})}},
      {"lengths differ", {FLOATS({2.0}), FLOATS({1.0, 1.0})}},
      {"empty lists", {FLOATS({}), FLOATS({})}},
      {"indicator -1", {FLOATS({2.0}), FLOATS({-1.0})}},
      {"int time", {LIST({I(2)}), FLOATS({1.0})}},
  };
  expect_cases(fit, cases);
}

TEST(SurvivalOnDoubles, ExponentialHazardRatio) {
  const PyValue t1 = floats({6, 6, 6, 7, 10, 13, 16, 22, 23}), e1 = floats(std::vector<double>(9, 1.0));
  const PyValue t2 = floats({6, 9, 10, 11, 17, 19, 20, 25, 32, 32, 34, 35});
  const PyValue e2 = floats({1, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0});
  // The level rows press the level check at 0.5, at one and two steps below 1, at 1 and 0, and
  // with NaN, both infinities and an int. The remaining rows overflow the ratio or a group's sum,
  // strip a group's events or break one group's check.
  const std::vector<Case> cases = {
      {"worked example", {t1, e1, t2, e2, F(0.95)}},
      {"level 0.5", {t1, e1, t2, e2, F(0.5)}},
      {"level just below 0.5", {t1, e1, t2, e2, F(BELOW_HALF)}},
      {"level just below 1", {t1, e1, t2, e2, F(BELOW_ONE)}},
      {"level just below that", {t1, e1, t2, e2, F(std::nextafter(BELOW_ONE, 0.0))}},
      {"level 1", {t1, e1, t2, e2, F(1.0)}},
      {"level 0", {t1, e1, t2, e2, F(0.0)}},
      {"level NaN", {t1, e1, t2, e2, F(NaN)}},
      {"level infinite", {t1, e1, t2, e2, F(INF)}},
      {"level -inf", {t1, e1, t2, e2, F(-INF)}},
      {"level int", {t1, e1, t2, e2, I(1)}},
      {"hazard ratio beyond the range", {FLOATS({1e-300}), FLOATS({1.0}), FLOATS({1e300}), FLOATS({1.0}), F(0.95)}},
      {"group 1 without events", {t1, floats(std::vector<double>(9, 0.0)), t2, e2, F(0.95)}},
      {"group 2 without events", {t1, e1, t2, floats(std::vector<double>(12, 0.0)), F(0.95)}},
      {"group 2 zero time", {t1, e1, FLOATS({0.0}), FLOATS({1.0}), F(0.95)}},
      {"group 2 sum beyond the range", {t1, e1, FLOATS({1e308, 1e308}), FLOATS({1.0, 1.0}), F(0.95)}},
      {"group 1 lengths differ", {t1, e2, t2, e2, F(0.95)}},
      {"group 2 indicator 0.25", {t1, e1, FLOATS({3.0}), FLOATS({0.25}), F(0.95)}},
      {"group 2 huge int time", {t1, e1, LIST({huge_int()}), FLOATS({1.0}), F(0.95)}},
  };
  expect_cases(ratio, cases);
}

// The 200 subjects of the benchmark: too long to try every budget, so a few budgets only.
TEST(SurvivalOnDoubles, TwoHundredSubjects) {
  // Each field is comma-separated text; it is turned into float lists once here and shared by
  // every run below.
  const Subjects s = subjects_200();
  const PyValue times = float_list_of(s.times), events = float_list_of(s.events);
  const PyValue ta = float_list_of(s.times_a), ea = float_list_of(s.events_a);
  const PyValue tb = float_list_of(s.times_b), eb = float_list_of(s.events_b);
  // expect_same_at tries seven budgets: 0, 1, 2, a third, a half, one short of the steps and the
  // steps exactly. At 9000 steps those are 0, 1, 2, 3000, 4500, 8999 and 9000.
  const auto same = [](const std::function<PyResult()>& f, const std::string& what) {
    expect_same_at(
        f,
        [&] {
          DoubleArithOff off;
          return f();
        },
        what);
  };
  // std::to_string prints six decimals, so the messages read "at 30.000000".
  for (double t : {0.5, 30.0, 60.0})
    same([&] { return bmed_km_survival_median(times, events, F(t)); }, "Kaplan-Meier at " + std::to_string(t));
  // The log-rank test and the hazard ratio compare groups a and b, while the exponential fit takes
  // the whole cohort, as Kaplan-Meier does.
  same([&] { return bmed_logrank_test(ta, ea, tb, eb); }, "log-rank");
  same([&] { return bmed_exponential_survival_fit(times, events); }, "exponential fit");
  same([&] { return bmed_exponential_hazard_ratio(ta, ea, tb, eb, F(0.9)); }, "hazard ratio");
}

}  // namespace
}  // namespace bms
