// Figure labels and value texts: value labels of every kind of output, quantity and input
// labels, the character-counting text shapers and the list helpers.
#include "ov/figures/labels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "ov/num/number_text.h"

namespace ov::figures {
namespace {

// A text that does not parse fails the current test, but the test goes on with a default value.
json::Value parse(std::string_view text) {
  auto v = json::read(text);
  EXPECT_TRUE(v.has_value()) << text;
  return v ? *v : json::Value();
}

// The brace list follows the member order symbol, unit, meaning, value.
AnswerOutput out(std::string symbol, std::string_view value, std::string unit = "", std::string meaning = "") {
  return {std::move(symbol), std::move(unit), std::move(meaning), parse(value)};
}

// Whole numbers take a shorter way to their four digits; it must write what the general
// conversion writes, rounding ties to even and carrying into the exponent.
TEST(FigureNumber, WholeNumbersWriteAsTheGeneralConversion) {
  // Each pair is an input and the label it must give. Ties at the fifth digit round to even: 12345
  // gives 1.234e+04 and 12355 gives 1.236e+04. 99995 carries into 1e+05.
  const std::string wants[][2] = {
      {"1", "1"},
      {"9999", "9999"},
      {"10000", "1e+04"},
      {"12345", "1.234e+04"},
      {"12355", "1.236e+04"},
      {"12346", "1.235e+04"},
      {"99995", "1e+05"},
      {"99985", "9.998e+04"},
      {"-250", "-250"},
      {"-123456789", "-1.235e+08"},
      {"1e15", "1e+15"},
      {"1.5e10", "1.5e+10"},
      {"9007199254740991", "9.007e+15"},
      {"9007199254740992", "9.007e+15"},
  };
  for (const auto& [text, want] : wants) {
    const double x = std::stod(text);
    EXPECT_EQ(figure_number(x), want) << text;
    EXPECT_EQ(figure_number(x), num::format_number(x, FIGURE_DIGITS)) << text;
  }
  // Seed 7 makes the 100000 cases the same on every run. Each draw is shifted right by a random
  // amount to vary its length and made odd. Every third draw snaps to a multiple of 100000 plus
  // 5000 times i % 20. ASSERT stops at the first mismatch.
  std::mt19937_64 g(7);
  for (int i = 0; i < 100000; ++i) {
    // whole numbers of every length, many of them ending in a tie at the fifth digit
    const uint64_t m = (g() >> (g() % 64)) | 1;
    // Reduced below 2^54 before the conversion to double.
    double x = static_cast<double>(m % (uint64_t{1} << 54));
    if (i % 3 == 0) x = std::round(x / 100000) * 100000 + 5000 * static_cast<double>(i % 20);
    if (i % 2 == 0) x = -x;
    ASSERT_EQ(figure_number(x), num::format_number(x, FIGURE_DIGITS)) << x;
  }
  // Values off the whole-number path, such as zero of either sign, halves, 1e300 and 2^53, are
  // checked only against the general conversion.
  for (double x : {0.0, -0.0, 0.5, 2.5, 1e300, 0x1p53, 22.857142857142858})
    EXPECT_EQ(figure_number(x), num::format_number(x, FIGURE_DIGITS)) << x;
}

TEST(OutputValueLabel, NamesEachKindOfValue) {
  // A 49-character text gives no label, as the nullopt case below shows. Other expected rules: a
  // unit of "1" is dropped, lists show four entries then "...", a zero imaginary part prints only
  // the real part, true prints "yes", and an empty text, an empty list or null give no label.
  const std::string s49(49, 'a');
  struct Case {
    AnswerOutput o;
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {out("BMI", "22.5", "kg/m^2"), "BMI = 22.5 kg/m^2"},
      {out("BMI", "22.5", "1"), "BMI = 22.5"},
      {out("BMI", "22.857142857", ""), "BMI = 22.86"},
      {out("t", "[1, 2, 3, 4, 5, 6]", "s"), "t = [1, 2, 3, 4, ...] s"},
      {out("t", "[1, 2]", "s"), "t = [1, 2] s"},
      {out("z", R"({"re": 1, "im": -2})"), "z = 1 - 2i"},
      {out("z", R"({"re": 1, "im": 0})"), "z = 1"},
      {out("flag", "true"), "flag = yes"},
      {out("word", "\"" + s49 + "\""), std::nullopt},
      {out("word", "\"\""), std::nullopt},
      {out("e", "[]"), std::nullopt},
      {out("n", "null"), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(output_value_label(c.o), c.want) << c.o.symbol;
  // Unlike the six-entry list above, which is shortened, a list of 401 ones gives no label at all.
  std::string many = "[";
  for (int i = 0; i < 401; ++i) many += (i ? ",1" : "1");
  EXPECT_EQ(output_value_label(out("long", many + "]")), std::nullopt);
}

TEST(QuantityLabel, UsesMeaningEntryAndUnit) {
  // The expected labels follow these rules. The meaning replaces the symbol and is capitalized,
  // and index 0 shows as "entry 1". The unit goes in brackets unless it is "1". A 50-character
  // meaning is cut to 45 plus "...". An unknown symbol is only capitalized. numeric_output finds
  // entries 0 and 1 of C, but not entry 2 or C as a whole.
  const std::vector<AnswerOutput> outputs = {out("C", "[1, 2]", "mg/L", "plasma concentration"), out("k", "1", "1"),
                                             out("L", "2", "", std::string(50, 'x'))};
  EXPECT_EQ(quantity_label(outputs, QuantityRef::at("C", 0)), "Plasma concentration, entry 1 (mg/L)");
  EXPECT_EQ(quantity_label(outputs, QuantityRef::whole("k")), "K");
  EXPECT_EQ(quantity_label(outputs, QuantityRef::whole("L")), std::string(45, 'x').replace(0, 1, "X") + "...");
  EXPECT_EQ(quantity_label(outputs, QuantityRef::whole("missing")), "Missing");
  EXPECT_TRUE(numeric_output(outputs, QuantityRef::at("C", 1)).has_value());
  EXPECT_FALSE(numeric_output(outputs, QuantityRef::at("C", 2)).has_value());
  EXPECT_FALSE(numeric_output(outputs, QuantityRef::whole("C")).has_value());
}

TEST(InputLabels, NameTheVariedScalar) {
  // The entry index is shown one-based, so 5 gives A[6]. With 3 columns, index 5 becomes row 5 / 3
  // + 1 = 2 and column 5 % 3 + 1 = 3. With 0 columns it reads as one column, A[6,1]. Once
  // text_form is set, the label speaks of the number in the text.
  PlanInput p;
  p.name = "A";
  EXPECT_EQ(varied_item_label(p), "A");
  p.form = PlanForm::Entry;
  p.entry_index = 5;
  EXPECT_EQ(varied_item_label(p), "A[6]");
  p.matrix_columns = 3;
  EXPECT_EQ(varied_item_label(p), "A[2,3]");
  p.matrix_columns = 0;
  EXPECT_EQ(varied_item_label(p), "A[6,1]");
  p.text_form = TextForm{"abc 12", 4, 6};
  EXPECT_EQ(varied_item_label(p), "the number in A");

  PlanInput m;
  m.label = "body mass";
  m.axis_unit = "kg";
  EXPECT_EQ(input_axis_label(m), "Body mass (kg)");
  m.axis_unit = "1";
  EXPECT_EQ(input_axis_label(m), "Body mass");
}

TEST(TextShaping, CountsCharactersNotBytes) {
  // shorten_label counts characters, not bytes: nine two-byte é cut to 8 keep five plus "...".
  // Capitalizing ß gives "SS", so the text can grow. Per the expectations, words like AUC and pH
  // and a lone capital A keep their case. strip_parenthetical drops only a last bracket group that
  // follows a space.
  EXPECT_EQ(shorten_label("abcdefghij", 8), "abcde...");
  EXPECT_EQ(shorten_label("abcdefgh", 8), "abcdefgh");
  EXPECT_EQ(shorten_label("ééééééééé", 8), "ééééé...");
  EXPECT_EQ(capitalize_first("ßeta"), "SSeta");
  EXPECT_EQ(capitalize_first(""), "");
  EXPECT_EQ(capitalize_first("énergie"), "Énergie");
  const std::pair<std::string_view, std::string_view> decap[] = {
      {"Plasma concentration", "plasma concentration"},
      {"AUC of the curve", "AUC of the curve"},
      {"pH value", "pH value"},
      {"A value", "A value"},
      {"  Éclat", "  Éclat"},  // the text's first character is the space
      {"", ""},
  };
  for (auto [in, want] : decap) EXPECT_EQ(decapitalize_first(in), want) << in;
  EXPECT_EQ(strip_parenthetical("Rate (per day)"), "Rate");
  EXPECT_EQ(strip_parenthetical("A (b) c"), "A (b) c");
  EXPECT_EQ(strip_parenthetical("f(x)"), "f(x)");
  EXPECT_EQ(strip_parenthetical("a (b) (c)"), "a (b)");
}

TEST(ValueTexts, ReadNumbersAndComplexValues) {
  // A string entry or 1e400, which is beyond double range, makes the list unreadable. A bare
  // number reads as a real complex value, extra members are ignored, and both re and im are
  // required. An imaginary part of -0.0 is not written. A real prints with a decimal point, while
  // a JSON list gives no text. A missing answer reads "no answer".
  EXPECT_EQ(numbers_of_list(parse("[1, 2.5]")), (std::vector<double>{1, 2.5}));
  EXPECT_EQ(numbers_of_list(parse("[]")), std::vector<double>{});
  EXPECT_EQ(numbers_of_list(parse("[1, \"2\"]")), std::nullopt);
  EXPECT_EQ(numbers_of_list(parse("[1, 1e400]")), std::nullopt);
  EXPECT_EQ(complex_of_json(parse("3")), (std::pair{3.0, 0.0}));
  EXPECT_EQ(complex_of_json(parse(R"({"re": 1, "im": 2, "x": "y"})")), (std::pair{1.0, 2.0}));
  EXPECT_EQ(complex_of_json(parse(R"({"re": 1})")), std::nullopt);
  EXPECT_EQ(complex_text(1.5, 2), "1.5 + 2i");
  EXPECT_EQ(complex_text(1.5, -0.0), "1.5");
  EXPECT_EQ(input_value_text(engine::InputValue::real(70)), "70.0");
  EXPECT_EQ(input_value_text(engine::InputValue::integer(-3)), "-3");
  EXPECT_EQ(input_value_text(engine::InputValue{engine::InputValue::Json{parse("true")}}), "true");
  EXPECT_EQ(input_value_text(engine::InputValue{engine::InputValue::Json{parse("[1]")}}), std::nullopt);
  const std::string labels[] = {"a", "b"};
  const std::optional<double> values[] = {2.5, std::nullopt};
  EXPECT_EQ(answer_lines(labels, values), (std::vector<std::string>{"a: 2.5", "b: no answer"}));
}

TEST(ListHelpers, PickEvenlyAndSeriesLike) {
  // Four picks from ten land on indices 0, 3, 6 and 9, so both ends are kept. Asking for ten or
  // more returns the list unchanged.
  const std::vector<int> ten = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  EXPECT_EQ(pick_evenly(ten, 4), (std::vector<int>{0, 3, 6, 9}));
  EXPECT_EQ(pick_evenly(ten, 10), ten);
  EXPECT_EQ(pick_evenly(ten, 20), ten);

  const std::vector<AnswerOutput> outs = {out("conc_a", "[]", "mg/L"), out("conc_b", "[]", "mg/L"),
                                          out("xyz", "[]", "mg/L"),    out("conc_c", "[]", "g"),
                                          out("conc_d", "[]", "mg/L"), out("a_end", "[]", "mg/L")};
  const std::vector<ListCandidate> cands = {{&outs[0], {1.5, 2}}, {&outs[1], {1, 2.5}}, {&outs[2], {1.5, 2}},
                                            {&outs[3], {1.5, 2}}, {&outs[4], {1, 2}},   {&outs[5], {0.5, 1}}};
  // same prefix "con" (more than 2 characters) and fractional: 0 and 1; xyz is unrelated;
  // conc_c has another unit, conc_d whole numbers only; a_end shares no 3 characters
  EXPECT_EQ(series_like(cands, cands[0], 3), (std::vector<size_t>{0, 1}));
  EXPECT_EQ(series_like(cands, cands[0], 1), (std::vector<size_t>{0}));
}

}  // namespace
}  // namespace ov::figures
