// The figure planner: the context it builds from an answer (series, text output, heading), its
// per-call texts, its use of a given answer, the figure sequence on small capabilities, and the
// JSON figure entry with its budget, milliseconds and the thread's last solved answer.
#include "ov/figures/planner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <tuple>

#include "figure_test_pack.h"
#include "ov/engine/compute.h"
#include "ov/text/unicode.h"

namespace ov::figures {
namespace {

using testing::bmi_offset;
using testing::dispatch_count;
using testing::figure_test_pack;
using testing::frozen_clock;

// A text that does not parse fails the test, which then goes on with a default value.
json::Value parse(std::string_view text) {
  auto v = json::read(text);
  EXPECT_TRUE(v.has_value()) << text;
  return v ? *v : json::Value();
}

// A SOLVED outcome with the given (symbol, value JSON, unit) rows.
engine::Outcome solved(std::vector<std::tuple<std::string, std::string, std::string>> rows) {
  // Rows are appended in order, so the first row becomes the outcome's first value.
  engine::Outcome o = engine::new_outcome(engine::SOLVED, "");
  for (auto& [symbol, value, unit] : rows) o.values.push_back({symbol, parse(value), unit});
  return o;
}

// Uses no inputs, and the key t_bmi unless another is given.
FigureContext context(std::vector<std::tuple<std::string, std::string, std::string>> rows,
                      std::string_view key = "t_bmi") {
  return build_context(figure_test_pack(), key, {}, solved(std::move(rows)));
}

TEST(PlannerContext, ChoosesTheSeries) {
  using Rows = std::vector<std::tuple<std::string, std::string, std::string>>;
  struct Case {
    Rows rows;
    std::vector<QuantityRef> series;
  };
  // Each case pairs an answer's rows with the series build_context must choose. t_bmi's primary,
  // BMI, comes first when it is numeric. A text value is never a series. A five-entry list gives
  // its first four entries, a seven-entry list gives nothing, and a one-entry BMI list wins over
  // another list.
  const Case cases[] = {
      // the primary of t_bmi is BMI; a plain number stays alone
      {{{"x", "3", "1"}, {"BMI", "2", "1"}, {"y", "2.5", "1"}}, {QuantityRef::whole("BMI")}},
      {{{"BMI", "10", "m"}, {"a", "300", "m"}, {"b", "301", "m"}, {"c", "11", "s"}},
       {QuantityRef::whole("BMI"), QuantityRef::whole("a")}},
      {{{"BMI", "10", "m"}, {"a", "0", "m"}, {"b", "12", "m"}, {"c", "13", "m"}, {"d", "14", "m"}},
       {QuantityRef::whole("BMI"), QuantityRef::whole("b"), QuantityRef::whole("c")}},
      {{{"w", "\"text\"", ""}, {"y", "7", "kg"}}, {QuantityRef::whole("y")}},
      {{{"L", "[1, 2, 3, 4, 5]", "s"}},
       {QuantityRef::at("L", 0), QuantityRef::at("L", 1), QuantityRef::at("L", 2), QuantityRef::at("L", 3)}},
      {{{"L", "[1, 2, 3, 4, 5, 6, 7]", "s"}}, {}},
      {{{"L", "[1, 2]", "s"}, {"BMI", "[3]", ""}}, {QuantityRef::at("BMI", 0)}},
  };
  for (const Case& c : cases) EXPECT_EQ(context(c.rows).series, c.series) << std::get<0>(c.rows[0]);
}

TEST(PlannerContext, PicksTheTextOutputAndTheHeading) {
  // The truth value "ok" is chosen over the two strings. Heading parts have four significant
  // digits and are joined by a semicolon and two spaces.
  EXPECT_EQ(context({{"f_exact", "\"a\"", ""}, {"formula", "\"b\"", ""}, {"ok", "true", ""}}).text_output, "ok");
  EXPECT_EQ(context({{"BMI", "22.857142857", ""}, {"BMI_prime", "0.9142857", ""}}).heading_label,
            "BMI = 22.86;  BMI_prime = 0.9143");
  // a primary that is no number puts a long number label first
  EXPECT_EQ(context({{"BMI", "\"underweight\"", ""}, {"long_symbol_for_a_value", "1.5", "millimetres of mercury"}})
                .heading_label,
            "long_symbol_for_a_value = 1.5 millimetres of mercury;  BMI = ...");
  // a heading without a label of its own drops the separator
  EXPECT_EQ(context({{"BMI", "null", ""}, {"k", "2", "s"}}).heading_label, "k = 2 s");
  EXPECT_EQ(context({{"BMI", std::string("\"") + std::string(40, 'w') + "\"", ""}, {"k", "2", "s"}}).heading_label,
            "BMI = " + std::string(40, 'w') + ";  k = 2 s");
  // A 70-character unit makes the heading exceed the limit, so it is cut to 64 characters counted
  // by text::char_count, ending in "...".
  const std::string long_label = context({{"BMI", "1.5", std::string(70, 'u')}}).heading_label;
  EXPECT_EQ(text::char_count(long_label), 64u);
  EXPECT_TRUE(long_label.ends_with("..."));
}

TEST(PlannerTexts, SlugBaseAndCaptionSuffix) {
  // Underscores become hyphens. The caption lists only the first eight of the ten inputs.
  EXPECT_EQ(slug_base("bmed_pk_oral_peak"), "bmed-pk-oral-peak");
  engine::InputList inputs;
  for (int i = 0; i < 10; ++i) inputs.emplace_back("x" + std::to_string(i), engine::InputValue::integer(i));
  EXPECT_EQ(caption_suffix(inputs), " Your inputs: x0 = 0, x1 = 1, x2 = 2, x3 = 3, x4 = 4, x5 = 5, x6 = 6, x7 = 7.");
  // A JSON list shows as "(list)". A 30-character text is cut to 25 characters plus "...", and the
  // closing full stop follows, hence "....".
  const engine::InputList odd = {{"v", engine::InputValue{engine::InputValue::Json{parse("[1, 2]")}}},
                                 {"t", engine::InputValue::str(std::string(30, 'a'))}};
  EXPECT_EQ(caption_suffix(odd), " Your inputs: v = (list), t = " + std::string(25, 'a') + "....");
  EXPECT_EQ(caption_suffix({}), "");
}

// These inputs solve t_bmi to 70 / 1.75^2 ≈ 22.86.
engine::InputList bmi_inputs() {
  return {{"m", engine::InputValue::str("70 kg")}, {"h", engine::InputValue::str("1.75 m")}};
}

TEST(RenderFigures, StartsFromAGivenSolvedAnswer) {
  // 99.5 is not what these inputs solve to, so finding it in the heading shows the figures start
  // from the given answer and not from a fresh solve.
  engine::Outcome given = solved({{"BMI", "99.5", ""}, {"BMI_prime", "3.98", ""}});
  dispatch_count() = 0;
  std::vector<Figure> figures = render_figures(figure_test_pack(), "t_bmi", bmi_inputs(), std::nullopt, 0, std::nullopt,
                                               BaseAnswer{given, 500}, frozen_clock());
  ASSERT_FALSE(figures.empty());
  EXPECT_NE(figures[0].svg.find(">BMI = 99.5;  BMI_prime = 3.98</text>"), std::string::npos);
  // drop_figures must leave the vector empty.
  EXPECT_LE(dispatch_count(), 1);  // a budget of 0 leaves one evaluation besides the given answer
  drop_figures(figures);
  EXPECT_TRUE(figures.empty());
}

TEST(RenderFigures, WithoutABudgetBeyondTheBaseDrawsOnlyFromTheAnswer) {
  // The unsolved base is not used. The one dispatch is a fresh solve giving 22.86, and with no
  // budget left for sweeps only the side-by-side figure is drawn.
  engine::Outcome unsolved = engine::new_outcome(engine::NEEDS_INPUT, "");
  dispatch_count() = 0;
  const std::vector<Figure> figures = render_figures(figure_test_pack(), "t_bmi", bmi_inputs(), std::nullopt, 0,
                                                     std::nullopt, BaseAnswer{unsolved, 5}, frozen_clock());
  EXPECT_EQ(dispatch_count(), 1);
  ASSERT_EQ(figures.size(), 1u);
  EXPECT_EQ(figures[0].title, "The computed values side by side");
  EXPECT_EQ(figures[0].caption,
            "Every answer of one unit for your inputs: BMI (body mass index in kg/m^2) = 22.86; BMI_prime (BMI/25) = "
            "0.9143. Your inputs: m = 70 kg, h = 1.75 m.");
}

TEST(RenderFigures, NothingWithoutASolvedAnswer) {
  // No inputs, and an unknown key, both yield no figures.
  EXPECT_TRUE(render_figures(figure_test_pack(), "t_bmi", {}, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                             frozen_clock())
                  .empty());
  EXPECT_TRUE(render_figures(figure_test_pack(), "nope", {}, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                             frozen_clock())
                  .empty());
}

TEST(RenderFigures, SweepsTheStrongestInputsFirst) {
  // With 200 evaluations there are two sweeps, height first and then body mass, with slugs
  // numbered from 1. Each caption ends with the inputs as entered.
  const std::vector<Figure> figures = render_figures(figure_test_pack(), "t_bmi", bmi_inputs(), std::nullopt, 200,
                                                     std::nullopt, std::nullopt, frozen_clock());
  ASSERT_EQ(figures.size(), 2u);
  EXPECT_EQ(figures[0].slug, "t-bmi-live-1");
  EXPECT_EQ(figures[0].title, "Body mass index in kg/m^2 as height varies");
  EXPECT_EQ(figures[1].slug, "t-bmi-live-2");
  EXPECT_EQ(figures[1].title, "Body mass index in kg/m^2 as body mass varies");
  for (const Figure& f : figures) EXPECT_TRUE(f.caption.ends_with(" Your inputs: m = 70 kg, h = 1.75 m.")) << f.caption;
}

TEST(RenderFigures, MapsATextAnswerOverTwoInputs) {
  // Expects a sweep of x, then an 11 x 11 map of both inputs (121 cells), then a sweep of y. The
  // map's ring marks the entered inputs.
  const engine::InputList inputs = {{"x", engine::InputValue::str("1")}, {"y", engine::InputValue::str("1")}};
  const std::vector<Figure> figures = render_figures(figure_test_pack(), "t_verdict", inputs, std::nullopt,
                                                     std::nullopt, std::nullopt, std::nullopt, frozen_clock());
  ASSERT_EQ(figures.size(), 3u);
  EXPECT_EQ(figures[0].title, "Verdict as first score varies");
  EXPECT_EQ(figures[1].title, "Verdict over x and y");
  EXPECT_TRUE(
      figures[1].caption.starts_with("Verdict for 121 11 x 11 combinations of x and y around your inputs (the "
                                     "other inputs as entered); the ring marks your inputs, which give low. Blank "
                                     "cells admit no answer."))
      << figures[1].caption;
  EXPECT_NE(figures[1].svg.find("<circle class=\"ovp-k\""), std::string::npos);
  EXPECT_EQ(figures[2].title, "Verdict as second score varies");
}

TEST(RenderFigures, StopsAtTheTimeBudgetOfAnInjectedClock) {
  // every reading of the clock is 100 ms later than the one before
  auto now = std::make_shared<TimePoint>();
  // Each reading is 100 ms after the last, so the time budget runs out after a few readings: at
  // most three dispatches and only the side-by-side figure.
  Clock clock = [now] { return *now += std::chrono::milliseconds(100); };
  dispatch_count() = 0;
  const std::vector<Figure> figures = render_figures(figure_test_pack(), "t_bmi", bmi_inputs(), std::nullopt,
                                                     std::nullopt, std::nullopt, std::nullopt, clock);
  EXPECT_LE(dispatch_count(), 3);
  ASSERT_EQ(figures.size(), 1u);
  EXPECT_EQ(figures[0].title, "The computed values side by side");
}

class FigureEntry : public ::testing::Test {
 protected:
  // Puts the offset back so a test that raises it does not change later tests on this thread.
  void TearDown() override { bmi_offset() = 0; }
  std::string figures(std::string_view request) {
    // The frozen clock keeps timing out of the results.
    return compute_figures_json(figure_test_pack(), request, frozen_clock());
  }
};

TEST_F(FigureEntry, WritesTheFiguresAsACompactArray) {
  // Each entry must be an object of exactly four members, in the order slug, title, svg, caption.
  const json::Value answer = parse(figures(R"({"key":"t_bmi","inputs":{"m":"70 kg","h":"1.75 m"},"budget":60})"));
  ASSERT_TRUE(answer.is_array());
  ASSERT_FALSE(answer.as_array().empty());
  for (const json::Value& f : answer.as_array()) {
    const json::Value::Object& members = f.as_object();
    ASSERT_EQ(members.size(), 4u);
    EXPECT_EQ(members[0].first, "slug");
    EXPECT_EQ(members[1].first, "title");
    EXPECT_EQ(members[2].first, "svg");
    EXPECT_EQ(members[3].first, "caption");
    EXPECT_TRUE(members[2].second.as_string().starts_with("<svg class=\"ovp\""));
  }
}

TEST_F(FigureEntry, ReadsOnlyAWholeBudget) {
  // Only a non-negative whole number that fits is read as the budget. A string, a negative, a
  // fraction, the exponent form 1e3, 2^64 or null are ignored, and the planner then makes more
  // than 10 dispatches. With budget 10, any ms value, valid or not, still stays within 10.
  const std::string base = R"({"key":"t_bmi","inputs":{"m":"70 kg","h":"1.75 m"})";
  auto dispatches = [&](std::string_view extra) {
    dispatch_count() = 0;
    figures(base + std::string(extra) + "}");
    return dispatch_count();
  };
  EXPECT_EQ(dispatches(R"(,"budget":1)"), 1);
  EXPECT_LE(dispatches(R"(,"budget":10)"), 10);
  for (std::string_view ignored : {R"(,"budget":"10")", R"(,"budget":-1)", R"(,"budget":1.5)", R"(,"budget":1e3)",
                                   R"(,"budget":18446744073709551616)", R"(,"budget":null)"})
    EXPECT_GT(dispatches(ignored), 10) << ignored;
  // a repeated member counts with its last value
  EXPECT_EQ(dispatches(R"(,"budget":300,"budget":2)"), 2);
  for (std::string_view ms :
       {R"(,"budget":10,"ms":2.5)", R"(,"budget":10,"ms":0)", R"(,"budget":10,"ms":-1)", R"(,"budget":10,"ms":"2")"})
    EXPECT_LE(dispatches(ms), 10) << ms;
}

TEST_F(FigureEntry, ReusesThisThreadsLastSolvedAnswer) {
  // compute_json stores this answer as the thread's last solved one. The figures request has
  // budget in place of target yet still reuses it, keeping 22.86 after the offset changes.
  const std::string request = R"({"key":"t_bmi","inputs":{"m":"70 kg","h":"1.75 m"},"target":null})";
  ASSERT_NE(engine::compute_json(figure_test_pack(), request).find("SOLVED"), std::string::npos);
  bmi_offset() = 100;  // a fresh solve would now answer about 122.9
  const std::string with_budget = R"({"key":"t_bmi","inputs":{"m":"70 kg","h":"1.75 m"},"budget":1})";
  EXPECT_NE(figures(with_budget).find("BMI = 22.86"), std::string::npos);
  std::string other_thread;
  // The new thread has no stored answer, so it solves afresh with its own offset and gets 122.9.
  std::thread([&] {
    bmi_offset() = 100;
    other_thread = figures(with_budget);
  }).join();
  EXPECT_NE(other_thread.find("BMI = 122.9"), std::string::npos);
  // another member order is another request
  EXPECT_NE(figures(R"({"key":"t_bmi","inputs":{"h":"1.75 m","m":"70 kg"},"budget":1})").find("BMI = 122.9"),
            std::string::npos);
}

TEST_F(FigureEntry, AnyRequestGivesAnArray) {
  // Empty, malformed, wrongly shaped and unsolvable requests must each still give a JSON array.
  for (std::string_view r :
       {"", "not json", "[]", "{}", "null", R"({"key":5})", R"({"key":"t_bmi","inputs":[1,2,3]})",
        R"({"key":"t_bmi","inputs":{"m":"-5 kg","h":"0 m"}})", R"({"key":"t_window","inputs":{"x":"9"}})",
        R"({"key":"t_bmi","inputs":{"m":{"a":[]},"h":true}})"}) {
    const std::string answer = figures(r);
    EXPECT_TRUE(parse(answer).is_array()) << r;
  }
  // A deeply nested array must give exactly an empty array.
  EXPECT_EQ(
      figures("[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]"),
      "[]");
}

}  // namespace
}  // namespace ov::figures
