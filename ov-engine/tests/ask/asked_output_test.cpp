// Tests of the reader's word lists and the asked output: the question verb, the asked phrase
// with its qualifier, question and phrase words, and the output a question's wording names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ov/ask/reader_words.h"
#include "ov/ask/reading.h"

namespace ov::ask {
namespace {

using Words = std::vector<std::string>;

TEST(AskedPhrase, ReadsHeadWordsAndTheQualifierAfterTheLastQuestionVerb) {
  struct Case {
    std::string_view question;
    Words head;
    Words qualifier;
  };
  const Case cases[] = {
      {"How long does it take for the concentration to fall?", {"long"}, {}},
      {"find x, then compute the dose. Thanks", {"dose"}, {}},
      {"Given a clearance of 5 L/h, the volume is 40 L.", {}, {}},
      {"find 2 concentrations", {"concentrations"}, {}},
      {"what is the value of the dose", {"of", "the", "dose"}, {}},
      {"Find the half-life", {"half-life"}, {}},
      {"what is the half life of the drug", {"half", "life"}, {"drug"}},
      {"what is the total clearance", {"clearance"}, {}},
      {"compute a b c d e f g h i j", {"b", "c", "d", "e", "f", "g", "h", "i"}, {}},
      {"compute the rate of a b c d e f g h", {"rate"}, {"b", "c", "d", "e", "f", "g"}},
      {"Peak plasma concentration", {"peak", "plasma", "concentration"}, {}},
  };
  for (const Case& c : cases) {
    TokenList tokens = tokenize_question(c.question);
    auto [verb, end] = find_question_verb(tokens);
    size_t start = verb < tokens.size() && in_list(QUESTION_VERBS, tokens[verb].lower_text) ? verb + 1 : 0;
    Words head = asked_words(tokens);
    EXPECT_EQ(head, c.head) << c.question;
    if (!head.empty()) {
      EXPECT_EQ(asked_phrase(tokens, start, end).qualifier, c.qualifier) << c.question;
    }
  }
}

TEST(QuestionWords, SplitsHyphensAndDropsApostrophes) {
  EXPECT_EQ(question_words(tokenize_question("steady-state drug's -- 5 kg")),
            (Words{"steady", "state", "drugs", "kg"}));
  EXPECT_EQ(phrase_words("Low_dose high-Dose"), (Words{"low", "dose", "high", "dose"}));
}

engine::Procedure procedure(std::string name, std::vector<std::pair<std::string, std::string>> outputs,
                            std::string primary = "") {
  engine::Procedure p;
  p.key = "bmed_x";
  p.name = std::move(name);
  p.primary = std::move(primary);
  for (auto& [symbol, meaning] : outputs) {
    engine::OutputSpec o;
    o.symbol = symbol;
    o.meaning = meaning;
    p.outputs.push_back(std::move(o));
  }
  return p;
}

std::string asked(const engine::Procedure& p, std::string_view question) {
  return dataset_wording(p, tokenize_question(question)).value_or("(none)");
}

TEST(DatasetWording, NamesTheOutputTheQuestionAsksFor) {
  const engine::Procedure pk = procedure("Oral dose peak",
                                         {{"C_max", "peak plasma concentration"},
                                          {"t_max", "time of the peak"},
                                          {"AUC", "area under the concentration curve"}},
                                         "C_max");
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"What is the peak plasma concentration?", "C_max"},
      {"Find the time of the peak for these values", "t_max"},
      {"Compute the max", "(none)"},            // two outputs are named by it, with the same score
      {"What is the concentration?", "C_max"},  // the head noun of one output only
      {"Find the area under the curve", "AUC"},
      {"Compute the peak", "(none)"},  // no output is named by it, two hold it
      {"Given these values, the following measurements.", "(none)"},
      {"Given the data, area of the curve.", "AUC"},  // no asked phrase: the clause words decide
  };
  for (const auto& [question, symbol] : cases) EXPECT_EQ(asked(pk, question), symbol) << question;

  const engine::Procedure one = procedure("Survival median", {{"median", "median survival time"}});
  EXPECT_EQ(asked(one, "Find t"), "(none)");
  EXPECT_EQ(asked(one, "Find the median"), "median");
  EXPECT_EQ(asked(one, "Find the survival median of these"), "median");
  // No output holds the asked word, but the procedure's name ends in it: the primary output.
  const engine::Procedure bmi = procedure("Body mass index", {{"BMI", "kg per square metre"}, {"P", "prime"}}, "BMI");
  EXPECT_EQ(asked(bmi, "Find the index"), "BMI");
  const engine::Procedure none = procedure("Nothing", {});
  EXPECT_EQ(asked(none, "Find the median"), "(none)");
}

}  // namespace
}  // namespace ov::ask
