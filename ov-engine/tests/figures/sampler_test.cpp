// The sampler: its three budgets, the work limit around each evaluation, the time budget on an
// injected clock, and the helpers for varied inputs, sweep ranges and point orders.
#include "ov/figures/sampler.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <memory>
#include <numeric>

#include "figure_test_pack.h"
#include "ov/py/context.h"

namespace ov::figures {
namespace {

using testing::figure_test_pack;
using testing::frozen_clock;

// A clock the test moves by hand.
struct ManualClock {
  // Shared, so every copy of the clock function reads the time the test moves. It starts an hour
  // past the epoch, so the later step back of one hour stays at or above the epoch.
  std::shared_ptr<TimePoint> now = std::make_shared<TimePoint>(TimePoint{} + std::chrono::hours(1));
  Clock clock() const {
    // Captures the pointer rather than the time, so advances made after make_sampler reach the
    // sampler.
    return [n = now] { return *n; };
  }
  // Const because it changes only the shared time, never the pointer.
  void advance(std::chrono::microseconds d) const { *now += d; }
};

engine::InputList bmi_inputs() {
  return {{"m", engine::InputValue::str("70 kg")}, {"h", engine::InputValue::str("1.75 m")}};
}

TEST(Sampler, BudgetZeroAllowsOnlyTheBaseEvaluation) {
  ManualClock clock;
  // A budget of 0 still gives a cap of 1 so the base evaluation can run. After it nothing is left,
  // and a further call is refused without being counted.
  Sampler s = make_sampler(figure_test_pack(), "t_bmi", std::nullopt, 0, std::nullopt, clock.clock());
  EXPECT_EQ(s.cap, 1u);
  ASSERT_TRUE(eval_sample(s, bmi_inputs()).has_value());
  EXPECT_EQ(samples_left(s), 0u);
  EXPECT_FALSE(s.admits());
  EXPECT_FALSE(eval_sample(s, bmi_inputs()).has_value());
  EXPECT_EQ(s.count, 1u);
}

TEST(Sampler, OperationBudgetAndAllowance) {
  Sampler s = make_sampler(figure_test_pack(), "t_bmi", std::nullopt, std::nullopt, std::nullopt, frozen_clock());
  // With no budget the cap is 400. A cost of 2000 operations gives a total of 1,200,000, which is
  // 600 times the cost, while the cap stays 400.
  EXPECT_EQ(s.cap, 400u);
  s.cost = 2000;
  EXPECT_EQ(s.total(), 1'200'000u);
  EXPECT_EQ(s.effective_cap(), 400u);
  // With a budget of 10 and a time of 2.0, a cost of 30000 gives a total of 6,750,000, and the cap
  // rises to 400. A cost of 19999 keeps the cap at the budget of 10.
  Sampler timed = make_sampler(figure_test_pack(), "t_bmi", std::nullopt, 10, 2.0, frozen_clock());
  timed.cost = 30000;
  EXPECT_EQ(timed.effective_cap(), 400u);  // a known slow evaluation lifts the cap
  EXPECT_EQ(timed.total(), 6'750'000u);
  timed.cost = 19999;
  EXPECT_EQ(timed.effective_cap(), 10u);
  Sampler huge = make_sampler(figure_test_pack(), "t_bmi", std::nullopt, std::nullopt, std::nullopt, frozen_clock());
  // Near the top of uint64_t the total is not cost times a factor, which would overflow; max/2
  // comes back.
  huge.cost = std::numeric_limits<uint64_t>::max() / 2;
  EXPECT_EQ(huge.total(), std::numeric_limits<uint64_t>::max() / 2);  // saturated, then halved
  // A budget above 400 is held at 400: 1000 gives a cap of 400.
  EXPECT_EQ(make_sampler(figure_test_pack(), "k", std::nullopt, 1000, std::nullopt, frozen_clock()).cap, 400u);
}

TEST(Sampler, AStoppedEvaluationCountsButYieldsNoSample) {
  Sampler s = make_sampler(figure_test_pack(), "t_slow", std::nullopt, std::nullopt, std::nullopt, frozen_clock());
  const engine::InputList one = {{"x", engine::InputValue::str("1")}};
  // The first evaluation measures the base cost, at least 3000 operations here, and charges all of
  // it to spent.
  ASSERT_TRUE(eval_sample(s, one).has_value());
  ASSERT_TRUE(s.cost.has_value());
  const uint64_t cost = *s.cost;
  EXPECT_GE(cost, 3000u);
  EXPECT_EQ(s.spent, cost);
  // x = 5 needs 300 times the base work, beyond max(1.5 cost, total / 8)
  const engine::InputList heavy = {{"x", engine::InputValue::str("5")}};
  // The heavy input is stopped by the work limit and yields nothing.
  EXPECT_FALSE(eval_sample(s, heavy).has_value());
  EXPECT_TRUE(s.limit_hit);
  // The stopped run still counts as an evaluation. spent is the base cost plus measured_ops, and
  // measured_ops exceeds the cost, so the stopped run's work is charged.
  EXPECT_EQ(s.count, 2u);
  EXPECT_EQ(s.measured_evals, 1u);
  EXPECT_GT(s.measured_ops, cost);
  EXPECT_EQ(s.spent, cost + s.measured_ops);
  // Afterwards the Python context's work limit is back at the maximum with its hit flag cleared,
  // so no limit carries over into later Python work.
  EXPECT_EQ(py::py_context().work_limit, std::numeric_limits<uint64_t>::max());
  EXPECT_FALSE(py::py_context().work_limit_hit);
  // the next evaluation runs normally
  EXPECT_TRUE(eval_sample(s, one).has_value());
  EXPECT_FALSE(s.limit_hit);
}

TEST(Sampler, StopsAfterTheTimeBudget) {
  ManualClock clock;
  Sampler s = make_sampler(figure_test_pack(), "t_bmi", std::nullopt, std::nullopt, std::nullopt, clock.clock());
  ASSERT_TRUE(eval_sample(s, bmi_inputs()).has_value());
  clock.advance(std::chrono::microseconds(50'000));
  // After 50 ms of a 250 ms budget, 200 ms are left, which at the base's 50 ms per evaluation
  // admits 4 more.
  EXPECT_EQ(samples_left(s), 4u);  // 200 ms left at 50 ms per evaluation
  clock.advance(std::chrono::microseconds(200'000));
  // At 250 ms nothing is left, and the refused call adds nothing to count.
  EXPECT_EQ(samples_left(s), 0u);
  EXPECT_FALSE(eval_sample(s, bmi_inputs()).has_value());
  EXPECT_EQ(s.count, 1u);
  // a clock that goes back passes the time test
  clock.advance(-std::chrono::hours(1));
  EXPECT_TRUE(s.admits());
}

TEST(Sampler, SweepRangeByTheScalarsFlags) {
  struct Case {
    double v;
    bool positive, signed_, integer;
    std::optional<double> spread, min, max;
    double lo, hi;
  };
  // Worked cases follow. Positive 5 spans 0.5 to 50, a factor of 10 each way. Signed 0 gives -3 to
  // 3, plain 0 gives -1 to 1, and integer 3 with a minimum of 9 starts at 9 and ends at 13.
  const Case cases[] = {
      {5, true, false, false, {}, {}, {}, 0.5, 50},      {3, false, false, true, {}, {}, {}, 0, 7},
      {-2, false, false, false, {}, {}, {}, -3.5, -0.5}, {12, false, false, true, {}, {}, {}, -8, 32},
      {0, false, true, false, {}, {}, {}, -3, 3},        {-2, false, true, false, {}, {}, {}, -6, 2},
      {0, false, false, false, {}, {}, {}, -1, 1},       {2, false, false, false, 0.5, {}, {}, -2, 6},
      {2, false, false, false, {}, {}, 0.5, 0.5, 1.5},  // a maximum at low: (low, low + 1)
      {3, false, false, true, {}, 9.0, {}, 9, 13},
  };
  for (const Case& c : cases) {
    PlanInput p;
    p.value = c.v;
    p.positive = c.positive;
    p.signed_ = c.signed_;
    p.integer = c.integer;
    p.spread = c.spread;
    p.min = c.min;
    p.max = c.max;
    // The pair is compared exactly, so each bound must match to the last bit.
    EXPECT_EQ(sweep_range(p), (std::pair{c.lo, c.hi})) << c.v;
  }
}

TEST(Sampler, VaryInputsWritesTheScalarInItsForm) {
  // Two pairs share the name a, one text and one integer, and the real m sits between them.
  const engine::InputList base = {
      {"a", engine::InputValue::str("x")}, {"m", engine::InputValue::real(1)}, {"a", engine::InputValue::integer(2)}};
  // Reads pair i back as text; std::get throws if the varied pair were not text.
  auto text_of = [](const engine::InputList& l, size_t i) {
    return std::get<engine::InputValue::Str>(l[i].second.value).text;
  };
  PlanInput matrix;
  matrix.name = "m";
  matrix.form = PlanForm::Entry;
  matrix.entry_index = 1;
  matrix.matrix_columns = 2;
  matrix.numbers = {1, 2, 3};
  // With matrix_columns 2 the numbers form rows of two separated by ';', and entry 1 becomes 5.
  // Without columns they become one comma list.
  EXPECT_EQ(text_of(vary_inputs(5, base, matrix), 1), "1.0 5.0; 3.0");
  matrix.matrix_columns.reset();
  EXPECT_EQ(text_of(vary_inputs(5, base, matrix), 1), "1.0, 5.0, 3.0");
  PlanInput whole;
  whole.name = "a";
  whole.unit_text = "kg";
  // A plain scalar is written with one decimal and its unit text, into both pairs named a.
  const engine::InputList varied = vary_inputs(70, base, whole);
  EXPECT_EQ(text_of(varied, 0), "70.0 kg");
  EXPECT_EQ(text_of(varied, 2), "70.0 kg");  // every pair of that name
  whole.integer = true;
  // As an integer, -2.5 rounds away from zero to -3, NaN becomes 0, and 1e300 is held at the int64
  // maximum.
  EXPECT_EQ(text_of(vary_inputs(-2.5, base, whole), 0), "-3");
  EXPECT_EQ(text_of(vary_inputs(std::nan(""), base, whole), 0), "0");
  EXPECT_EQ(text_of(vary_inputs(1e300, base, whole), 0), "9223372036854775807");
  PlanInput inside;
  inside.name = "a";
  // The text form replaces characters [5, 7) of its own text, the "12", with 7.5 rounded to 8.
  inside.text_form = TextForm{"take 12 of 40", 5, 7};
  EXPECT_EQ(text_of(vary_inputs(7.5, base, inside), 0), "take 8 of 40");
  PlanInput nobody;
  nobody.name = "zz";
  // A name that no pair has changes nothing, and all three pairs remain.
  EXPECT_EQ(vary_inputs(1, base, nobody).size(), 3u);
}

TEST(Sampler, BisectionOrderVisitsEveryIndexOnceCoarseFirst) {
  EXPECT_EQ(bisection_order(0), std::vector<size_t>{});
  EXPECT_EQ(bisection_order(1), std::vector<size_t>{0});
  EXPECT_EQ(bisection_order(2), (std::vector<size_t>{0, 1}));
  // For 5 the order takes both ends, then the midpoint 2, then the quarters 1 and 3. For 9 it
  // takes the ends, then 4, then 2 and 6, then the odd indices.
  EXPECT_EQ(bisection_order(5), (std::vector<size_t>{0, 4, 2, 1, 3}));
  EXPECT_EQ(bisection_order(9), (std::vector<size_t>{0, 8, 4, 2, 6, 1, 3, 5, 7}));
  // Sizes that are not of the form 2^k+1 must still give a permutation of 0..n-1; sorting it and
  // comparing it with iota checks this.
  for (size_t n : {3u, 41u, 64u, 400u}) {
    std::vector<size_t> order = bisection_order(n);
    std::sort(order.begin(), order.end());
    std::vector<size_t> all(n);
    std::iota(all.begin(), all.end(), 0);
    EXPECT_EQ(order, all) << n;
  }
}

TEST(Sampler, ValueNotListedKeepsGraphNodesFixed) {
  std::vector<InputDescriptor> descriptors(2);
  descriptors[0].symbol = "n";
  descriptors[0].type_word = "number";
  descriptors[1].symbol = "t";
  descriptors[1].type_word = "text";
  // The number input n counts as listed only when its value matches a name: 3 is listed by "3",
  // while 3.5 and 4 are not. A text-typed input, or a name with no descriptor, is always reported
  // as not listed.
  const std::vector<std::string> names = {"3", "A"};
  PlanInput p;
  p.name = "n";
  p.value = 3;
  EXPECT_FALSE(value_not_listed(names, descriptors, p));
  p.value = 3.5;
  EXPECT_TRUE(value_not_listed(names, descriptors, p));
  p.value = 4;
  EXPECT_TRUE(value_not_listed(names, descriptors, p));
  p.value = 3;
  p.name = "t";
  EXPECT_TRUE(value_not_listed(names, descriptors, p));
  p.name = "none";
  EXPECT_TRUE(value_not_listed(names, descriptors, p));
}

TEST(Sampler, AnswerOutputsCarryTheDeclaredMeanings) {
  Sampler s = make_sampler(figure_test_pack(), "t_bmi", std::nullopt, std::nullopt, std::nullopt, frozen_clock());
  std::optional<engine::Outcome> o = eval_sample(s, bmi_inputs());
  ASSERT_TRUE(o.has_value());
  // The two BMI answers come back in declared order, each with its meaning; a key the pack lacks
  // yields none.
  const std::vector<AnswerOutput> outs = answer_outputs(figure_test_pack(), "t_bmi", *o);
  ASSERT_EQ(outs.size(), 2u);
  EXPECT_EQ(outs[0].symbol, "BMI");
  EXPECT_EQ(outs[0].meaning, "body mass index in kg/m^2");
  EXPECT_EQ(outs[1].meaning, "BMI/25");
  EXPECT_TRUE(answer_outputs(figure_test_pack(), "no_such_key", engine::Outcome{}).empty());
}

}  // namespace
}  // namespace ov::figures
