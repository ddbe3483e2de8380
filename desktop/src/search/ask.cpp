// Reading a typed question into a notice or a capability's answer.
#include "desktop/search/ask.h"

#include <cmath>
#include <utility>

#include "desktop/data/app_identity.h"
#include "ov/num/number_text.h"

namespace desktop {
namespace {

using ov::json::Value;

// Both lists of offered capabilities are cut to this many: a notice's closest hits and an answer's
// other readings.
constexpr size_t MAX_OFFERED = 6;
// The read capability gets a score only if the search for the same question lists its key within
// this many results; otherwise its score is 0.
constexpr size_t SCORE_SEARCH_LIMIT = 20;

constexpr std::string_view MSG_EMPTY = "Type a question, e.g. one of the worked examples.";
constexpr std::string_view MSG_NO_READING =
    "No model reads this question. Try other words, use a worked example's wording, or search on the left.";

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Gives "" for a null pointer and for any value that is not a string.
std::string string_or_empty(const Value* v) { return v && v->is_string() ? v->as_string() : std::string(); }

// The alternatives of the reader's answer as hits, in order; elements without a capability key
// are skipped.
std::vector<SearchHit> alternative_hits(const Value& r) {
  std::vector<SearchHit> hits;
  if (const Value* alternatives = r.find("alternatives"))
    for (const Value& item : alternatives->as_array()) {
      const Value* key = item.find("capability");
      if (!key || !key->is_string()) continue;
      hits.push_back(make_hit(MODEL_ID, key->as_string(), string_or_empty(item.find("name")), 0.0f, ""));
    }
  return hits;
}

// Runs a fresh engine search on every call, with no cache, and takes the first result whose key
// matches. A missing, non-numeric or non-finite score gives 0, as does a result text that is not a
// JSON array.
float score_of(const QuestionEngine& engine, std::string_view question, std::string_view key) {
  auto results = ov::json::read(engine.search(question, SCORE_SEARCH_LIMIT));
  if (!results || !results->is_array()) return 0;
  for (const Value& item : results->as_array()) {
    const Value* k = item.find("key");
    if (!k || !k->is_string() || k->as_string() != key) continue;
    const Value* s = item.find("score");
    if (!s || !s->is_number()) return 0;
    std::optional<double> x = s->as_f64();
    return x && std::isfinite(*x) ? static_cast<float>(*x) : 0.0f;
  }
  return 0;
}

bool is_scalar(const Value& v) { return v.is_null() || v.is_bool() || v.is_number() || v.is_string(); }

// A null gives an empty value and a bool gives "true" or "false". A trimmed string is split into
// number and unit. An array of only scalars is joined with ", ", strings as they are and the rest
// as JSON, so [1,"a",true] becomes "1, a, true". Everything else, numbers included, becomes its
// JSON text with no unit.
AnswerValue stated_value(const std::string& symbol, const Value& v) {
  if (v.is_null()) return {symbol, "", ""};
  if (v.is_bool()) return {symbol, v.as_bool() ? "true" : "false", ""};
  if (v.is_string()) return split_value_and_unit(symbol, ov::num::trim_white_space(v.as_string()));
  if (v.is_array()) {
    bool flat = true;
    for (const Value& item : v.as_array()) flat = flat && is_scalar(item);
    if (flat) {
      std::string joined;
      const Value::Array& items = v.as_array();
      for (size_t i = 0; i < items.size(); ++i) {
        if (i) joined += ", ";
        joined += items[i].is_string() ? items[i].as_string() : ov::json::write(items[i]);
      }
      return {symbol, joined, ""};
    }
  }
  return {symbol, ov::json::write(v), ""};
}

}  // namespace

// It reads an optional sign, digits and points, then an exponent, and splits only when white space
// follows. For "70 kg" the number is "70", the rest is " kg", and the trimmed rest starts later
// than the rest, so the value is "70" and the unit is "kg". For "70kg" the trimmed rest starts
// where the rest does, so the text stays whole.
AnswerValue split_value_and_unit(std::string symbol, std::string_view s) {
  AnswerValue out{std::move(symbol), "", ""};
  if (s.empty()) return out;
  size_t i = 0;
  if (s[i] == '+' || s[i] == '-') ++i;
  size_t number_start = i;
  bool digit = false;
  for (; i < s.size() && (is_digit(s[i]) || s[i] == '.'); ++i)
    if (is_digit(s[i])) digit = true;
  // The exponent counts only after at least one number character and only when digits follow it.
  // In "1.5e3 m" the number ends after "e3"; in "1e" the "e" stays in the rest, which has no
  // leading space, so the text stays whole.
  if (i > number_start && i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    size_t exponent_start = j;
    while (j < s.size() && is_digit(s[j])) ++j;
    if (j > exponent_start) i = j;
  }
  std::string_view rest = s.substr(i);
  std::string_view unit = ov::num::trim_white_space(rest);
  // Splits only where white space follows the number and something follows that.
  if (digit && !unit.empty() && unit.data() != rest.data()) {
    out.value = std::string(s.substr(0, i));
    out.unit = std::string(unit);
  } else {
    out.value = std::string(s);
  }
  return out;
}

AskResult ask_with(const QuestionEngine& engine, std::string_view question) {
  std::string_view q = ov::num::trim_white_space(question);
  // A blank question never reaches the reader and offers no hits.
  if (q.empty()) return AskNotice{std::string(MSG_EMPTY), {}};

  Value r = engine.read_question(q);
  const Value* capability = r.find("capability");
  std::string outcome = string_or_empty(r.find("outcome"));

  // Without a capability string the question becomes a notice. The reader's own message is shown
  // only for AMBIGUOUS; every other outcome gets the fixed no-reading text.
  if (!capability || !capability->is_string()) {
    AskNotice notice;
    notice.closest = alternative_hits(r);
    // The search runs only when the reader named no alternatives, and it goes through the shared
    // one-entry cache.
    if (notice.closest.empty()) notice.closest = search_hits_with(engine, q, MAX_OFFERED);
    // The reader's alternatives have no count limit of their own, so they are cut here.
    if (notice.closest.size() > MAX_OFFERED) notice.closest.resize(MAX_OFFERED);
    const Value* message = r.find("message");
    notice.message =
        outcome == "AMBIGUOUS" && message && message->is_string() ? message->as_string() : std::string(MSG_NO_READING);
    return notice;
  }

  const std::string& key = capability->as_string();
  AskAnswer answer;
  answer.hit = make_hit(MODEL_ID, key, string_or_empty(r.find("name")), score_of(engine, q, key), "");

  const Value* request = r.find("request");
  const Value* inputs = request ? request->find("inputs") : nullptr;
  // Inputs nested under "request" win; the top-level "inputs" is used only when the request has no
  // inputs object.
  if (!inputs || !inputs->is_object()) inputs = r.find("inputs");
  if (inputs && inputs->is_object())
    for (const auto& [symbol, value] : inputs->as_object()) answer.values.push_back(stated_value(symbol, value));

  if (request)
    if (const Value* target = request->find("target"); target && target->is_string())
      answer.target = target->as_string();

  // Others keep the reader's order. The read capability and repeated keys are skipped, and the
  // loop stops at six.
  for (SearchHit& hit : alternative_hits(r)) {
    if (answer.others.size() == MAX_OFFERED) break;
    if (hit.model_id == MODEL_ID && hit.key == key) continue;
    bool repeated = false;
    for (const SearchHit& kept : answer.others)
      repeated = repeated || (kept.model_id == hit.model_id && kept.key == hit.key);
    if (!repeated) answer.others.push_back(std::move(hit));
  }

  answer.outcome = outcome;
  const Value* computed = r.find("answer");
  // A non-null "answer" counts only when the outcome is not AMBIGUOUS.
  answer.answered = outcome != "AMBIGUOUS" && computed && !computed->is_null();
  answer.message = string_or_empty(r.find("message"));
  if (const Value* needs = r.find("needs"))
    for (const Value& need : needs->as_array())
      if (need.is_string()) answer.needs.push_back(need.as_string());
  return answer;
}

AskResult ask(std::string_view question) { return ask_with(builtin_question_engine(), question); }

}  // namespace desktop
