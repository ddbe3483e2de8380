// Every question that README.md shows, taken from the README itself, is read by the built-in
// model as the README says: solved by which capability with which values, or not read.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "bms/lib/bundled_model.h"
#include "ov/ask/read_question.h"
#include "ov/json/json.h"

namespace bms {
namespace {

struct ReadmeQuestion {
  std::string_view question;
  std::string_view outcome;
  std::string_view reading;  // "form": a documented question; "reader": the free reader
  std::string_view capability;
  // The inputs the README speaks of, each with the value it is read as, or empty where the
  // README says that it is not read.
  std::vector<std::pair<std::string_view, std::string_view>> inputs;
};

constexpr std::string_view IV_BOLUS = "bmed_pk_iv_bolus_concentration";

// What the README says of each question it shows.
const std::vector<ReadmeQuestion>& readme_says() {
  static const std::vector<ReadmeQuestion> table = {
      {"Body mass index: m = 70 kg, h = 1.75 m", "SOLVED", "form", "bmed_bmi", {{"m", "70 kg"}, {"h", "1.75 m"}}},
      {"IV bolus concentration: D = 600 mg, V = 40 L, k = 0.1 1/h, t = 6 h",
       "SOLVED",
       "form",
       IV_BOLUS,
       {{"D", "600 mg"}, {"k", "0.1 1/h"}}},
      {"Concentration after a bolus: D = 500 mg, V = 40 L, k = 0.1 h^-1, t = 6 h",
       "SOLVED",
       "reader",
       IV_BOLUS,
       {{"k", "0.1 h^-1"}}},
      {"Concentration after a bolus: D = 500 mg, V = 40 L, k = 0.1 1/h, t = 6 h",
       "NEEDS_INPUT",
       "reader",
       IV_BOLUS,
       {{"k", ""}}},
      {"IV bolus concentration: D = 500 mg, V = 40 L, k = 0.2 1/h, t = 6 h",
       "NEEDS_INPUT",
       "reader",
       IV_BOLUS,
       {{"k", ""}}},
      {"IV bolus concentration: D = 500 mg, V = 40 L, k = 0.1 h^-1, t = 6 h",
       "NEEDS_INPUT",
       "reader",
       IV_BOLUS,
       {{"k", "0.1 h^-1"}}},
  };
  return table;
}

std::string readme_text() {
  // The tests run in the model's folder, one below the README.
  std::ifstream in("../README.md", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The inline code spans outside the fenced blocks that are questions: those that give a value
// ("x = v"), a name before a colon, or end in a question mark. A span may wrap onto the next
// line: its line break and indent count as one space, as Markdown shows them.
std::vector<std::string> readme_questions(const std::string& text) {
  std::string prose;
  bool fenced = false;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string_view line(text.data() + start, end - start);
    start = end + 1;
    if (line.find("```") != std::string_view::npos) {
      fenced = !fenced;
      continue;
    }
    if (!fenced) prose.append(line).push_back('\n');
  }
  std::vector<std::string> out;
  for (size_t open = prose.find('`'); open != std::string::npos;) {
    const size_t close = prose.find('`', open + 1);
    if (close == std::string::npos) break;
    std::string span;
    for (size_t i = open + 1; i < close; ++i) {
      const bool space = prose[i] == ' ' || prose[i] == '\n';
      if (!space)
        span.push_back(prose[i]);
      else if (!span.empty() && span.back() != ' ')
        span.push_back(' ');
    }
    if (span.find(" = ") != std::string::npos || span.find(": ") != std::string::npos || span.ends_with("?"))
      out.push_back(span);
    open = prose.find('`', close + 1);
  }
  return out;
}

std::string member(const ov::json::Value& v, std::string_view key) {
  const ov::json::Value* m = v.find(key);
  return m && m->is_string() ? m->as_string() : std::string();
}

TEST(ReadmeQuestions, EveryQuestionShownIsInTheTableAndEveryEntryIsShown) {
  const std::string text = readme_text();
  ASSERT_FALSE(text.empty()) << "README.md not found beside biomedical-science/";
  const std::vector<std::string> shown = readme_questions(text);
  ASSERT_FALSE(shown.empty());
  std::set<std::string_view> known;
  for (const ReadmeQuestion& q : readme_says()) known.insert(q.question);
  for (const std::string& q : shown) EXPECT_TRUE(known.contains(q)) << "README question without an entry: " << q;
  const std::set<std::string> in_readme(shown.begin(), shown.end());
  for (const ReadmeQuestion& q : readme_says())
    EXPECT_TRUE(in_readme.contains(std::string(q.question))) << "entry no longer in the README: " << q.question;
}

TEST(ReadmeQuestions, AreReadAsTheReadmeSays) {
  const ov::engine::Pack& pack = bundled_model();
  for (const ReadmeQuestion& q : readme_says()) {
    const ov::json::Value result = ov::ask::read_question(pack, q.question);
    const std::string shown = ov::json::write(result);
    EXPECT_EQ(member(result, "outcome"), q.outcome) << q.question << "\n" << shown;
    EXPECT_EQ(member(result, "reading"), q.reading) << q.question << "\n" << shown;
    EXPECT_EQ(member(result, "capability"), q.capability) << q.question;
    const ov::json::Value* read = result.find("inputs");
    ASSERT_NE(read, nullptr) << q.question;
    for (const auto& [name, value] : q.inputs) {
      const ov::json::Value* got = read->find(name);
      if (value.empty()) {
        EXPECT_EQ(got, nullptr) << q.question << ": " << name << " is read\n" << shown;
        continue;
      }
      ASSERT_NE(got, nullptr) << q.question << ": " << name << " is not read\n" << shown;
      EXPECT_EQ(ov::json::write(*got), ov::json::write(ov::json::Value::from_string(std::string(value))))
          << q.question << ": " << name;
    }
  }
}

}  // namespace
}  // namespace bms
