// The input ranking: which scalars become candidates, the trial values each probe group
// evaluates, the flags an accepted group sets, and the low-budget presets.
#include "ov/figures/ranking.h"

#include <gtest/gtest.h>

#include "figure_test_pack.h"
#include "ov/figures/planner.h"

namespace ov::figures {
namespace {

using testing::figure_test_pack;
using testing::flat_calls;
using testing::frozen_clock;

// Holds what one ranking run returns: the accepted candidates in rank order, and the probe
// evaluations it made as "name=value" texts.
struct Ranked {
  std::vector<PlanInput> ranked;
  std::vector<std::string> calls;  // t_flat's calls after the base
};

// Ranks the way the planner would. It builds a sampler for the key, with an optional budget and a
// frozen clock, and runs one base evaluation. It builds the context from that result, then calls
// rank_inputs on the context.
Ranked rank(std::string_view key, engine::InputList inputs, std::optional<uint64_t> budget = std::nullopt) {
  Sampler s = make_sampler(figure_test_pack(), std::string(key), std::nullopt, budget, std::nullopt, frozen_clock());
  std::optional<engine::Outcome> base = eval_sample(s, inputs);
  EXPECT_TRUE(base.has_value());
  const FigureContext ctx = build_context(figure_test_pack(), key, inputs, *base);
  // Cleared after the base evaluation and the context are built, so the recorded calls hold only
  // the probes rank_inputs makes; without it the base call would lead every expected list.
  flat_calls().clear();
  Ranked r;
  r.ranked = rank_inputs(s, ctx);
  r.calls = flat_calls();
  return r;
}

TEST(RankInputs, ProbesAnIntegerInsideItsRange) {
  // range 0 to 7, d = 1: 2 4, 2 4, 1 5, 0 6, then only 7; nothing of [-3, 9]
  const Ranked r = rank("t_flat", {{"n", engine::InputValue::integer(3)}});
  // t_flat's answer never moves, so no group is accepted and n ends unranked even though every
  // probe ran.
  EXPECT_TRUE(r.ranked.empty());
  EXPECT_EQ(r.calls, (std::vector<std::string>{"n=2.0", "n=4.0", "n=2.0", "n=4.0", "n=1.0", "n=5.0", "n=0.0", "n=6.0",
                                               "n=7.0"}));
}

TEST(RankInputs, ProbesANumberThroughEveryGroupUntilFourteen) {
  const Ranked r = rank("t_flat", {{"x", engine::InputValue::str("2.5")}});
  EXPECT_TRUE(r.ranked.empty());
  // Read off the expected list for 2.5, the pairs are v±1, v±10%, v±1%, v±20% and v±40%, then -v
  // and 3v, then v/10 and 10v, then v/3 beside 3v; a flat answer lets every group run.
  EXPECT_EQ(r.calls, (std::vector<std::string>{"x=1.5", "x=3.5", "x=2.25", "x=2.75", "x=2.475", "x=2.525", "x=2.0",
                                               "x=3.0", "x=1.5", "x=3.5", "x=-2.5", "x=7.5", "x=0.25", "x=25.0",
                                               "x=0.8333333333333334", "x=7.5"}));
  // At 0 every pair is a fixed offset instead: ±0.5, ±0.05, ±0.5, ±1 and ±3, ten calls rather than
  // sixteen.
  const Ranked zero = rank("t_flat", {{"x", engine::InputValue::str("0")}});
  EXPECT_EQ(zero.calls, (std::vector<std::string>{"x=-0.5", "x=0.5", "x=-0.05", "x=0.05", "x=-0.5", "x=0.5", "x=-1.0",
                                                  "x=1.0", "x=-3.0", "x=3.0"}));
}

TEST(RankInputs, VariesWholeNumbersInsideTexts) {
  const Ranked r = rank("t_flat", {{"note", engine::InputValue::str("a12b 3.5 and 7 then 1234567")}});
  ASSERT_FALSE(r.calls.empty());
  bool twelve = false, seven = false;
  // Every probe must leave the decimal 3.5 and the seven-digit 1234567 as written; the two
  // expected texts each change one of 12 and 7 and keep the other.
  for (const std::string& c : r.calls) {
    EXPECT_NE(c.find("3.5"), std::string::npos) << c;
    EXPECT_NE(c.find("1234567"), std::string::npos) << c;
    twelve |= c == "note=a13b 3.5 and 7 then 1234567";
    seven |= c == "note=a12b 3.5 and 8 then 1234567";
  }
  EXPECT_TRUE(twelve);
  EXPECT_TRUE(seven);
  // a formula is the truth table's, not a number to vary
  EXPECT_TRUE(rank("t_flat", {{"note", engine::InputValue::str("a1 and b2")}}).calls.empty());
}

TEST(RankInputs, OrdersByReactionAndSetsTheAcceptedGroupsFlags) {
  const Ranked r = rank("t_bmi", {{"m", engine::InputValue::str("70 kg")}, {"h", engine::InputValue::str("1.75 m")}});
  // Both inputs are accepted, and the order puts the stronger reaction first.
  ASSERT_EQ(r.ranked.size(), 2u);
  // BMI reacts to h squared, more than to m
  EXPECT_EQ(r.ranked[0].name, "h");
  EXPECT_EQ(r.ranked[1].name, "m");
  // The accepted group sets m's unit texts and label from "kg". It sets none of the sign,
  // positivity, wide-integer or spread flags, and it records BMI as the only responder.
  const PlanInput& m = r.ranked[1];
  EXPECT_EQ(m.unit_text, "kg");
  EXPECT_EQ(m.axis_unit, "kg");
  EXPECT_EQ(m.label, "body mass");
  EXPECT_EQ(m.min, 1);
  EXPECT_FALSE(m.signed_ || m.positive || m.wide_integer || m.spread);
  EXPECT_EQ(m.responders, (std::vector<QuantityRef>{QuantityRef::whole("BMI")}));
  // t_line with one input x gives one candidate, and its unchanging text answer is kept on it.
  const Ranked side = rank("t_line", {{"x", engine::InputValue::str("0.3")}});
  ASSERT_EQ(side.ranked.size(), 1u);
  // a text answer that stays the same still shades the sweep
  EXPECT_TRUE(side.ranked[0].response_text.has_value());
  EXPECT_EQ(*side.ranked[0].response_text, "side");
}

TEST(RankInputs, KeepsTheFirstCandidateUnprobedOnALowBudget) {
  // With a budget of 5 only the first candidate in input order, m, is kept, unprobed and with
  // preset trial values; h is dropped.
  const Ranked r =
      rank("t_bmi", {{"m", engine::InputValue::str("70 kg")}, {"h", engine::InputValue::str("1.75 m")}}, 5);
  ASSERT_EQ(r.ranked.size(), 1u);
  EXPECT_EQ(r.ranked[0].name, "m");
  ASSERT_TRUE(r.ranked[0].preset_values.has_value());
  // The presets for m are 70 scaled by 0.7 and 1.3, that is 49 and 91.
  EXPECT_EQ(*r.ranked[0].preset_values, (std::vector<double>{0.7 * 70, 1.3 * 70}));
  const Ranked n = rank("t_count", {{"n", engine::InputValue::integer(40)}}, 3);
  ASSERT_EQ(n.ranked.size(), 1u);
  // For the integer 40 on a budget of 3 the presets are eight whole numbers starting at 20, half
  // of 40, and the candidate is flagged positive.
  EXPECT_EQ(*n.ranked[0].preset_values, (std::vector<double>{20, 10, 30, 5, 15, 3, 35, 1}));
  EXPECT_TRUE(n.ranked[0].positive);
}

}  // namespace
}  // namespace ov::figures
