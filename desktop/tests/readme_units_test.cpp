// The spellings of a rate that README.md's units passage lists in its table, taken from the
// README itself: each is read, or not, in the input form and in the question box as it says, and
// where it is read it is 0.1 per hour.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "desktop/compute/compute.h"
#include "desktop/data/capability_form.h"
#include "desktop/pages/app_state.h"
#include "desktop/search/ask.h"
#include "desktop/search/search_hits.h"
#include "ov/json/json.h"
#include "ov/num/number_text.h"
#include "pages/asked_page.h"

namespace desktop {
namespace {

using ov::json::Value;
using page_test::AskedPage;
using page_test::RanCompute;

constexpr std::string_view IV_BOLUS = "bmed_pk_iv_bolus_concentration";
constexpr std::string_view PASSAGE = "- **Units in questions.**";
// Every spelling in the table is this rate, 0.1 per hour, in SI.
constexpr double RATE_SI = 0.1 / 3600;

enum class Place { Form, DocumentedQuestion, OtherQuestion };

// The table's column headers, after its first column of spellings.
const std::map<std::string, Place, std::less<>>& places() {
  static const std::map<std::string, Place, std::less<>> by_header = {
      {"in the input form", Place::Form},
      {"in a documented question", Place::DocumentedQuestion},
      {"in any other question", Place::OtherQuestion},
  };
  return by_header;
}

struct Claim {
  std::string spelling;
  Place place;
  bool read;
};

std::string readme_text() {
  // The tests run in the application's folder, one below the README.
  std::ifstream in("../README.md", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> cells(std::string_view line) {
  line = ov::num::trim_white_space(line);
  if (line.starts_with('|')) line.remove_prefix(1);
  if (line.ends_with('|')) line.remove_suffix(1);
  std::vector<std::string> out;
  for (size_t start = 0;;) {
    const size_t bar = line.find('|', start);
    out.emplace_back(ov::num::trim_white_space(line.substr(start, bar - start)));
    if (bar == std::string_view::npos) return out;
    start = bar + 1;
  }
}

// What the table of the units passage (its first table, before the next bullet) says of each
// spelling in each place. Whatever does not read as such a table is a test failure, so a
// reworded passage cannot pass by saying nothing.
std::vector<Claim> readme_claims(const std::string& text) {
  std::vector<Claim> claims;
  const size_t passage = text.find(PASSAGE);
  if (passage == std::string::npos) {
    ADD_FAILURE() << "README.md has no passage starting " << PASSAGE;
    return claims;
  }
  std::vector<std::string> table;
  const size_t passage_end = text.find('\n', passage);
  for (size_t start = passage_end == std::string::npos ? text.size() : passage_end + 1; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string_view line(text.data() + start, end - start);
    start = end + 1;
    if (line.starts_with("- ")) break;  // the next bullet
    if (ov::num::trim_white_space(line).starts_with('|'))
      table.emplace_back(line);
    else if (!table.empty())
      break;
  }
  if (table.size() < 3) {
    ADD_FAILURE() << "the units passage of README.md has no table of spellings";
    return claims;
  }
  const std::vector<std::string> header = cells(table[0]);
  std::vector<Place> columns;
  for (size_t i = 1; i < header.size(); ++i) {
    auto place = places().find(header[i]);
    if (place == places().end()) {
      ADD_FAILURE() << "unknown column in the README's units table: " << header[i];
      return {};
    }
    columns.push_back(place->second);
  }
  const std::set<Place> distinct(columns.begin(), columns.end());
  EXPECT_TRUE(distinct.size() == places().size() && columns.size() == places().size())
      << "the README's units table has not one column for each place: " << table[0];
  for (size_t r = 2; r < table.size(); ++r) {
    const std::vector<std::string> row = cells(table[r]);
    const std::string& spelling = row[0];
    if (row.size() != header.size() || spelling.size() < 3 || !spelling.starts_with('`') || !spelling.ends_with('`')) {
      ADD_FAILURE() << "the README's units table has a row that is not a `spelling` with an outcome in each column: "
                    << table[r];
      continue;
    }
    for (size_t c = 0; c < columns.size(); ++c) {
      const std::string& outcome = row[c + 1];
      if (outcome != "read" && outcome != "not read") {
        ADD_FAILURE() << "neither 'read' nor 'not read' in the README's units table: " << table[r];
        continue;
      }
      claims.push_back({spelling.substr(1, spelling.size() - 2), columns[c], outcome == "read"});
    }
  }
  return claims;
}

// The number at the start of a spelling, and the rest: what a user types in the value field and
// in the unit field.
std::pair<std::string, std::string> number_and_unit(std::string_view spelling) {
  size_t i = 0;
  while (i < spelling.size() && (std::isdigit(static_cast<unsigned char>(spelling[i])) || spelling[i] == '.')) ++i;
  return {std::string(spelling.substr(0, i)), std::string(ov::num::trim_white_space(spelling.substr(i)))};
}

InputRow* row_k(CapabilityPage& page) {
  for (InputRow& row : page.form.rows)
    if (row.symbol == "k") return &row;
  return nullptr;
}

// The IV bolus page as the catalog opens it, with k typed in its fields over the worked example's
// and Compute pressed.
std::optional<RanCompute> typed_and_computed(const std::string& value, const std::string& unit) {
  AskedPage asked;
  CapabilityPage* page = asked.open(IV_BOLUS);
  EXPECT_NE(page, nullptr) << "the IV bolus page does not open";
  if (page == nullptr) return std::nullopt;
  InputRow* k = row_k(*page);
  EXPECT_NE(k, nullptr) << "the IV bolus form has no row k";
  if (k == nullptr) return std::nullopt;
  k->value_text = value;
  k->unit_text = unit;
  asked.press_compute();
  return asked.run_held();
}

std::optional<double> si_of(const Value& answer, std::string_view symbol) {
  const Value* si = answer.find("si");
  if (!si || !si->is_array()) return std::nullopt;
  for (const Value& pair : si->as_array()) {
    if (!pair.is_array() || pair.as_array().size() != 2) continue;
    const Value& name = pair.as_array()[0];
    if (name.is_string() && name.as_string() == symbol) return pair.as_array()[1].as_f64();
  }
  return std::nullopt;
}

void check_form(const std::string& spelling, bool read) {
  const auto [number, unit] = number_and_unit(spelling);
  // Typed whole in the value field, or split between the value and the unit field.
  const std::vector<std::pair<std::string, std::string>> typings = {{spelling, ""}, {number, unit}};
  for (const auto& [value_field, unit_field] : typings) {
    SCOPED_TRACE("input form, value '" + value_field + "', unit '" + unit_field + "'");
    const std::optional<RanCompute> ran = typed_and_computed(value_field, unit_field);
    ASSERT_TRUE(ran.has_value());
    const ComputeResult& result = ran->result;
    if (read) {
      EXPECT_EQ(result.outcome, "SOLVED") << result.message;
      const std::optional<double> k = ran->si_of("k");
      ASSERT_TRUE(k.has_value());
      EXPECT_NEAR(*k, RATE_SI, RATE_SI * 1e-12);
    } else {
      EXPECT_EQ(result.outcome, "INVALID_INPUT");
      EXPECT_TRUE(result.message.starts_with("cannot read k=")) << result.message;
    }
  }
}

// The question asked in the ask box with k written so, in the documented question (in place of
// its 0.1 1/h) or in another question the free reader reads as the same capability. Read, the page
// it opens holds k's value and unit in its fields and the compute it starts (or, where the reader
// asks to check the inputs, Compute) gets the rate in SI, and where the question is solved at
// once the reader's answer holds the same rate; not read, the person is told that the question
// needs k, and the page puts the focus on k's field.
void check_question(const std::string& spelling, bool documented, bool read) {
  const std::string question = std::string(documented ? "IV bolus concentration" : "Concentration after a bolus") +
                               ": D = 500 mg, V = 40 L, k = " + spelling + ", t = 6 h";
  SCOPED_TRACE(question);
  AskedPage asked;
  CapabilityPage* page = asked.ask(question);
  ASSERT_TRUE(asked.app.ask_answer.has_value()) << "question box: no capability reads the question";
  const AskAnswer& answer = *asked.app.ask_answer;
  EXPECT_EQ(answer.hit.key, IV_BOLUS);
  ASSERT_TRUE(page != nullptr && page->key == IV_BOLUS) << "the question opens no IV bolus page";
  const InputRow* k_row = row_k(*page);
  ASSERT_NE(k_row, nullptr) << "the IV bolus form has no row k";
  std::optional<AnswerValue> k;
  for (const AnswerValue& v : answer.values)
    if (v.symbol == "k") k = v;
  const bool k_needed = std::find(answer.needs.begin(), answer.needs.end(), "k") != answer.needs.end();
  if (!read) {
    EXPECT_FALSE(k.has_value()) << "question box: k is read as '" << k->value << "' '" << k->unit << "'";
    EXPECT_EQ(answer.outcome, "NEEDS_INPUT");
    EXPECT_FALSE(answer.answered);
    EXPECT_TRUE(!answer.needs.empty() && answer.needs.front() == "k");
    EXPECT_NE(answer.message.find("(it needs: k"), std::string::npos) << answer.message;
    EXPECT_EQ(k_row->value_text, "");
    EXPECT_EQ(asked.app.focus_input, std::optional<std::string>("k"));
    EXPECT_EQ(asked.held(), 0u) << "the page computes a question that needs k";
    return;
  }
  ASSERT_TRUE(k.has_value()) << "question box: k is not read";
  EXPECT_FALSE(k_needed);
  EXPECT_EQ(k_row->value_text, k->value);
  EXPECT_EQ(k_row->unit_text, k->unit);

  EXPECT_EQ(asked.held(), answer.answered ? 1u : 0u) << "the page computes as it opens only what the reader solved";
  if (!answer.answered) asked.press_compute();
  const std::optional<RanCompute> ran = asked.run_held();
  ASSERT_TRUE(ran.has_value());
  const std::string where = "the page computes k '" + k_row->value_text + "' '" + k_row->unit_text + "'";
  EXPECT_EQ(ran->result.outcome, "SOLVED") << where << "\n" << ran->result.message;
  const std::optional<double> in_form = ran->si_of("k");
  ASSERT_TRUE(in_form.has_value()) << where;
  EXPECT_NEAR(*in_form, RATE_SI, RATE_SI * 1e-12) << where;

  if (!answer.answered) return;
  EXPECT_EQ(answer.outcome, "SOLVED");
  const Value read_so = builtin_question_engine().read_question(question);
  const Value* solved = read_so.find("answer");
  ASSERT_TRUE(solved != nullptr);
  const std::optional<double> in_answer = si_of(*solved, "k");
  ASSERT_TRUE(in_answer.has_value()) << ov::json::write(read_so);
  EXPECT_NEAR(*in_answer, RATE_SI, RATE_SI * 1e-12);
}

TEST(ReadmeUnits, EverySpellingIsReadWhereTheTableSaysAndNowhereElse) {
  const std::string text = readme_text();
  ASSERT_FALSE(text.empty()) << "README.md not found beside desktop/";
  const std::vector<Claim> claims = readme_claims(text);
  ASSERT_FALSE(claims.empty());
  for (const Claim& c : claims) {
    SCOPED_TRACE("README: '" + c.spelling + "' " + (c.read ? "read" : "not read"));
    switch (c.place) {
      case Place::Form: check_form(c.spelling, c.read); break;
      case Place::DocumentedQuestion: check_question(c.spelling, true, c.read); break;
      case Place::OtherQuestion: check_question(c.spelling, false, c.read); break;
    }
  }
}

}  // namespace
}  // namespace desktop
