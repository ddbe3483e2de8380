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
#include <variant>
#include <vector>

#include "bms/lib/bundled_model.h"
#include "desktop/compute/compute.h"
#include "desktop/search/ask.h"
#include "desktop/search/search_hits.h"
#include "ov/engine/compute.h"
#include "ov/json/json.h"
#include "ov/num/number_text.h"

namespace desktop {
namespace {

using ov::json::Value;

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

// The engine's answer to the IV bolus form with k typed as given and every other value the
// worked example's.
Value form_answer(std::string value, std::string unit) {
  std::optional<CapabilityForm> form = build_form(IV_BOLUS);
  EXPECT_TRUE(form.has_value());
  if (!form) return Value();
  bool typed = false;
  for (InputRow& row : form->rows) {
    if (row.symbol != "k") continue;
    row.value_text = value;
    row.unit_text = unit;
    typed = true;
  }
  EXPECT_TRUE(typed) << "the IV bolus form has no row k";
  const std::string answer = ov::engine::compute_json(bms::bundled_model(), build_request(*form).text);
  return ov::json::read(answer).value_or(Value());
}

std::string member(const Value& v, std::string_view key) {
  const Value* m = v.find(key);
  return m && m->is_string() ? m->as_string() : std::string();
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
    const Value answer = form_answer(value_field, unit_field);
    const std::string where =
        "input form, value '" + value_field + "', unit '" + unit_field + "'\n" + ov::json::write(answer);
    if (read) {
      EXPECT_EQ(member(answer, "outcome"), "SOLVED") << where;
      const std::optional<double> k = si_of(answer, "k");
      ASSERT_TRUE(k.has_value()) << where;
      EXPECT_NEAR(*k, RATE_SI, RATE_SI * 1e-12) << where;
    } else {
      EXPECT_EQ(member(answer, "outcome"), "INVALID_INPUT") << where;
      EXPECT_TRUE(member(answer, "message").starts_with("cannot read k=")) << where;
    }
  }
}

// The question box with k written so, in the documented question (in place of its 0.1 1/h) or
// in another question the free reader reads as the same capability. Read, k goes into the form as
// the page puts it there and is the rate in SI, and where the question is solved at once its
// answer holds the same rate; not read, the person is told that the question needs k, and the
// page takes them to it.
void check_question(const std::string& spelling, bool documented, bool read) {
  const std::string question = std::string(documented ? "IV bolus concentration" : "Concentration after a bolus") +
                               ": D = 500 mg, V = 40 L, k = " + spelling + ", t = 6 h";
  const AskResult result = ask(question);
  const AskAnswer* answer = std::get_if<AskAnswer>(&result);
  ASSERT_NE(answer, nullptr) << "question box: no capability reads " << question;
  EXPECT_EQ(answer->hit.key, IV_BOLUS) << question;
  std::optional<AnswerValue> k;
  for (const AnswerValue& v : answer->values)
    if (v.symbol == "k") k = v;
  const bool k_needed = std::find(answer->needs.begin(), answer->needs.end(), "k") != answer->needs.end();
  if (!read) {
    EXPECT_FALSE(k.has_value()) << "question box: k is read as '" << k->value << "' '" << k->unit << "' from "
                                << question;
    EXPECT_EQ(answer->outcome, "NEEDS_INPUT") << question;
    EXPECT_FALSE(answer->answered) << question;
    EXPECT_TRUE(!answer->needs.empty() && answer->needs.front() == "k") << question;
    EXPECT_NE(answer->message.find("(it needs: k"), std::string::npos) << question << "\n" << answer->message;
    return;
  }
  ASSERT_TRUE(k.has_value()) << "question box: k is not read from " << question;
  EXPECT_FALSE(k_needed) << question;

  const Value filled = form_answer(k->value, k->unit);
  const std::string where = question + " gives k '" + k->value + "' '" + k->unit + "'\n" + ov::json::write(filled);
  EXPECT_EQ(member(filled, "outcome"), "SOLVED") << where;
  const std::optional<double> in_form = si_of(filled, "k");
  ASSERT_TRUE(in_form.has_value()) << where;
  EXPECT_NEAR(*in_form, RATE_SI, RATE_SI * 1e-12) << where;

  if (!answer->answered) return;
  EXPECT_EQ(answer->outcome, "SOLVED") << question;
  const Value read_so = builtin_question_engine().read_question(question);
  const Value* solved = read_so.find("answer");
  ASSERT_TRUE(solved != nullptr) << question;
  const std::optional<double> in_answer = si_of(*solved, "k");
  ASSERT_TRUE(in_answer.has_value()) << question << "\n" << ov::json::write(read_so);
  EXPECT_NEAR(*in_answer, RATE_SI, RATE_SI * 1e-12) << question;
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
