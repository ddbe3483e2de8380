// Tests of documented question forms: trimming, the slots located by value and confirmed by
// checks, and matching typed questions against the templates.
#include "ov/ask/forms.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ask_fixture.h"
#include "ov/ask/quantities.h"
#include "ov/json/json.h"

namespace ov::ask {
namespace {

using engine::InputValue;

// Reads every form entry of the shared fixture pack through read_forms and keeps only the ones it
// accepts. The last forms test counts the entries dropped here.
std::vector<DocumentedForm> fixture_forms() {
  std::vector<DocumentedForm> forms;
  for (const json::Value& entry : testing::ask_pack().forms)
    if (auto f = read_forms(testing::ask_pack(), entry)) forms.push_back(std::move(*f));
  return forms;
}

// Forms are read once into a static vector. The first form in pack order whose raw token texts,
// joined by single spaces, begin with the given words is returned, so callers write "index : m"
// with a blank before the colon. With no match the test is failed and the first form is returned
// so the test can go on.
const DocumentedForm& form_of(std::string_view first_words) {
  static const std::vector<DocumentedForm> forms = fixture_forms();
  for (const DocumentedForm& f : forms) {
    std::string joined;
    for (const QuestionToken& t : f.tokens) joined += (joined.empty() ? "" : " ") + t.raw_text;
    if (joined.starts_with(first_words)) return f;
  }
  ADD_FAILURE() << "no form " << first_words;
  return forms.front();
}

// "name=value" texts of a match, values as JSON; "no match" when it does not match.
std::string match_text(const DocumentedForm& form, std::string_view question) {
  // Tokenizes and trims the question the way a typed question is read, then writes each value in
  // the order of the returned list as name=JSON, e.g. h="1.8 m" m="80 kg". An "i" follows integer
  // values, so n=4i is told apart from a real or string that writes the same.
  std::optional<engine::InputList> values = match_form(form, trimmed_tokens(tokenize_question(question)));
  if (!values) return "no match";
  std::string out;
  for (const auto& [name, value] : *values) {
    if (!out.empty()) out += " ";
    out += name + "=" + json::write(input_value_to_json(value));
    if (std::holds_alternative<InputValue::Int>(value.value)) out += "i";
  }
  return out;
}

// Raw texts of the tokens in the half-open range [first, second), space-separated. An empty range
// gives "".
std::string joined(const TokenList& tokens, std::pair<size_t, size_t> bounds) {
  std::string out;
  for (size_t i = bounds.first; i < bounds.second; ++i) out += (i > bounds.first ? " " : "") + tokens[i].raw_text;
  return out;
}

// Expected texts are token texts joined by blanks, so kept punctuation stands apart, as in "BMI :
// m". Fillers are cut only from the front and marks only from the end.
TEST(TrimQuestion, SkipsLeadingFillersAndTrailingMarks) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"Please, what is the BMI?", ", what is the BMI"},
      {"Could you find the BMI: m = 70 kg, h = 1.75 m?", "BMI : m = 70 kg , h = 1.75 m"},
      {"Please tell me what is the dose ?!", "dose"},
      {"the", "the"},  // at least one token is always left
      {"what is", "what is"},
      {"?!.", ""},
      {"Work out the half-life.", "half-life"},
  };
  for (const auto& [text, kept] : cases) {
    TokenList tokens = tokenize_question(text);
    EXPECT_EQ(joined(tokens, trim_question(tokens)), kept) << text;
  }
}

TEST(LooksLikeSymbol, ShortOrInnerCapitalWordsThatAreNotStopWords) {
  const std::pair<std::string_view, bool> cases[] = {
      {"m", true},     {"CL", true},    {"ka", true},   {"TE", true}, {"CL_int", true}, {"dose", false},
      {"Mass", false}, {"Vmax", false}, {"tau", false}, {"I", false}, {"5", false}};
  // Only the first token of each text is tested, so "CL_int" must come out of the tokenizer as one
  // token.
  for (const auto& [text, symbol] : cases) EXPECT_EQ(looks_like_symbol(tokenize_question(text)[0]), symbol) << text;
}

TEST(DocumentedForms, ReadsSlotsConfirmedByChecks) {
  const DocumentedForm& bmi = form_of("Body mass index : m = 70 kg");
  EXPECT_EQ(bmi.key, "bmed_bmi");
  ASSERT_EQ(bmi.inputs.size(), 2u);
  // The slot order follows the form's "inputs" member, so h comes before m even though the
  // question states m first.
  EXPECT_TRUE(bmi.inputs[0].is_slot);  // h, in the order of "inputs"
  EXPECT_TRUE(bmi.inputs[1].is_slot);
  EXPECT_EQ(bmi.inputs[0].reading.kind, SlotReading::Kind::NumberWithUnit);
  EXPECT_EQ(bmi.inputs[0].reading.unit, "m");
  // A match ignores the case of fixed words, trims fillers and end marks, and keeps signs. It
  // fails on another unit (cm for a slot read with unit m), on a bracketed number, on a symbol of
  // another case, and on a missing unit.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"Body mass index: m = 80 kg, h = 1.8 m", "h=\"1.8 m\" m=\"80 kg\""},
      {"body mass index: m = 80 kg, h = 1.8 m", "h=\"1.8 m\" m=\"80 kg\""},
      {"Please calculate the body mass index: m = 80 kg, h = 1.8 m?", "h=\"1.8 m\" m=\"80 kg\""},
      {"Body mass index: m = -80 kg, h = +1.8 m", "h=\"+1.8 m\" m=\"-80 kg\""},
      {"Body mass index: m = 80 kg, h = 180 cm", "no match"},
      {"Body mass index: m = [80] kg, h = 1.8 m", "no match"},
      {"Body mass index: M = 80 kg, h = 1.8 m", "no match"},
      {"Body mass index: m = 80 kg, h = 1.8", "no match"},
  };
  for (const auto& [question, values] : cases) EXPECT_EQ(match_text(bmi, question), values) << question;
}

TEST(DocumentedForms, ReadsPercentSlotsAndKeepsUnconfirmedValuesFixed) {
  const DocumentedForm& wilson = form_of("Sensitivity and specificity intervals");
  // The four counts come back as strings while level comes back as the real 0.9. When TP and the
  // level differ from the form, the question does not match.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"Sensitivity and specificity intervals: TP = 45, FN = 5, TN = 90, FP = 10, level = 90%",
       "FN=\"5\" FP=\"10\" TN=\"90\" TP=\"45\" level=0.9"},
      {"Sensitivity and specificity intervals: TP = 46, FN = 5, TN = 90, FP = 10, level = 95%", "no match"},
  };
  for (const auto& [question, values] : cases) EXPECT_EQ(match_text(wilson, question), values) << question;
}

TEST(DocumentedForms, LeavesRepeatedAndUncheckedValuesAsTheFormStatesThem) {
  // The same number twice: neither place is a slot.
  const DocumentedForm& twice = form_of("Repeated dosing : dose 2");
  EXPECT_FALSE(twice.inputs[0].is_slot);
  EXPECT_FALSE(twice.inputs[1].is_slot);
  // Because 2 appears twice in the form, both places stay fixed text. Only the exact "dose 2 mg
  // every 2 h" matches, and its values come from the form.
  EXPECT_EQ(match_text(twice, "Repeated dosing: dose 2 mg every 2 h"), "Dose=\"2 mg\" tau=\"2 h\"");
  EXPECT_EQ(match_text(twice, "Repeated dosing: dose 3 mg every 2 h"), "no match");

  // No checks: every unambiguous place stays a slot; an integer slot wants a whole number.
  const DocumentedForm& unchecked = form_of("Repeated dosing : Dose = 5");
  // Slot n is an integer, so 4 is returned as 4i while 3.5 is refused. A unit other than the
  // form's (mL for mg) is refused as well.
  EXPECT_EQ(match_text(unchecked, "Repeated dosing: Dose = 6 mg, tau = 8 h, n = 4"), "Dose=\"6 mg\" tau=\"8 h\" n=4i");
  EXPECT_EQ(match_text(unchecked, "Repeated dosing: Dose = 6 mg, tau = 8 h, n = 3.5"), "no match");
  EXPECT_EQ(match_text(unchecked, "Repeated dosing: Dose = 6 mL, tau = 8 h, n = 4"), "no match");

  // A check that changes two values confirms nothing, so the form keeps no slot.
  const DocumentedForm& two = form_of("Two doses");
  EXPECT_FALSE(two.inputs[0].is_slot);
  EXPECT_FALSE(two.inputs[1].is_slot);
  EXPECT_EQ(match_text(two, "Two doses: Dose = 6 mg, tau = 12 h"), "no match");
}

TEST(DocumentedForms, ReadsListsByDepthAndListTexts) {
  const DocumentedForm& auc = form_of("AUC");
  ASSERT_EQ(auc.inputs.size(), 2u);
  EXPECT_EQ(auc.inputs[0].reading.kind, SlotReading::Kind::List);
  EXPECT_EQ(auc.inputs[1].reading.kind, SlotReading::Kind::ListText);
  // t is read as a list, and square brackets of another depth fail. C is kept as list text, so
  // parentheses pass and a single 9 fails.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"AUC by the trapezoid rule: t = [0, 1, 4], C = (9, 5)", "t=[0,1,4] C=\"9, 5\""},
      {"AUC by the trapezoid rule: t = [0,1], C = (9, 5, 1)", "t=[0,1] C=\"9, 5, 1\""},
      {"AUC by the trapezoid rule: t = [[0, 1]], C = (9, 5)", "no match"},
      {"AUC by the trapezoid rule: t = [0, 1, 4], C = 9", "no match"},
  };
  for (const auto& [question, values] : cases) EXPECT_EQ(match_text(auc, question), values) << question;
}

TEST(DocumentedForms, KeepsOtherOutcomesAsPlainTemplatesAndDropsMalformedEntries) {
  const DocumentedForm& needs = form_of("Body mass index : h");
  EXPECT_EQ(needs.outcome, engine::NEEDS_INPUT);
  EXPECT_TRUE(needs.inputs.empty());
  // A NEEDS_INPUT form has no slots, so the whole question must equal the template text apart from
  // case and trimmed end marks. The match returns no values (""), and changing 1.75 to 1.8 breaks
  // it.
  EXPECT_EQ(match_text(needs, "body mass index: h = 1.75 m."), "");
  EXPECT_EQ(match_text(needs, "Body mass index: h = 1.8 m"), "no match");
  const DocumentedForm& rock = form_of("Body mass index of");
  EXPECT_EQ(rock.outcome, engine::UNRECOGNIZED_FORMAT);
  // An UNRECOGNIZED_FORMAT entry is kept even with an empty key.
  EXPECT_TRUE(rock.key.empty());
  // The entry without "q" and the SOLVED entry without a key are left out.
  EXPECT_EQ(fixture_forms().size(), testing::ask_pack().forms.size() - 2);
}

// As the definition loader reads a member stated twice: its last value counts.
TEST(DocumentedForms, AMemberStatedTwiceCountsWithItsLastValue) {
  // Each member is stated twice, and only the second value of q, outcome and key should count.
  auto entry = json::read(R"({"q": "Body mass index of a rock", "q": "Body mass index: h = 1.75 m",
                              "outcome": "SOLVED", "outcome": "NEEDS_INPUT", "key": "", "key": "bmed_bmi"})");
  ASSERT_TRUE(entry.has_value());
  std::optional<DocumentedForm> form = read_forms(testing::ask_pack(), *entry);
  ASSERT_TRUE(form.has_value());
  EXPECT_EQ(form->outcome, engine::NEEDS_INPUT);
  EXPECT_EQ(match_text(*form, "body mass index: h = 1.75 m."), "");
  EXPECT_EQ(match_text(*form, "Body mass index of a rock"), "no match");
}

}  // namespace
}  // namespace ov::ask
