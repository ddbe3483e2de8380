// The JSON compute entry: request reading, the answer writer and the per-thread last solved
// answer. Every problem with a request becomes an answer, never an error to the caller.
#include "ov/engine/compute.h"

#include <algorithm>
#include <charconv>
#include <unordered_map>
#include <utility>

#include "ov/fingerprint/fingerprint.h"
#include "ov/json/json.h"
#include "ov/num/number_text.h"
#include "ov/py/context.h"

namespace ov::engine {
namespace {

constexpr std::string_view MSG_NOT_JSON = "not a JSON request: ";
constexpr std::string_view MSG_TOO_LARGE = "the request is larger than ";
// Up to this many input members, repeated names are found without a hash table.
constexpr size_t SMALL_INPUTS = 16;

// Each thread keeps its own entry. compute_json is the only writer and last_solved the only
// reader, so computes on different threads never see each other's answers.
thread_local std::optional<LastSolved> t_last_solved;

// The refusal holds only "outcome" and "message". It lacks the "value" and "unit" members that
// write_answer always emits, so a reader must not expect them on an unreadable request.
std::string unrecognized_answer(std::string message) {
  json::Value::Object answer;
  answer.emplace_back("outcome", json::Value::from_string(std::string(outcome_code_name(UNRECOGNIZED_FORMAT))));
  answer.emplace_back("message", json::Value::from_string(std::move(message)));
  return json::write(json::Value::from_object(std::move(answer)));
}

}  // namespace

const std::optional<LastSolved>& last_solved() { return t_last_solved; }

// find_last lets a later "inputs" member win over an earlier one. If the request has no "inputs",
// or its "inputs" is neither an object nor an array, the result is an empty list.
InputList request_inputs(const json::Value& request) {
  InputList inputs;
  const json::Value* given = request.find_last("inputs");
  if (!given) return inputs;
  if (given->is_object()) {
    const json::Value::Object& members = given->as_object();
    inputs.reserve(members.size());
    // At 16 members or fewer, the quadratic scan costs less than building a hash table. Both paths
    // give the same order and values. For example, {"a":1,"b":2,"a":3} yields [("a",3),("b",2)].
    if (members.size() <= SMALL_INPUTS) {
      // A few inputs: a repeated name is found by a scan of those placed so far.
      for (const auto& [name, value] : members) {
        auto same = std::find_if(inputs.begin(), inputs.end(), [&](const auto& in) { return in.first == name; });
        if (same == inputs.end())
          inputs.emplace_back(name, input_value_from_json(value));
        else
          same->second = input_value_from_json(value);
      }
      return inputs;
    }
    std::unordered_map<std::string, size_t> position;
    for (const auto& [name, value] : members) {
      // The index is taken as inputs.size() before emplace_back, so it is the place the new pair
      // is about to occupy. A repeat then overwrites that pair's value in place.
      auto [it, fresh] = position.try_emplace(name, inputs.size());
      if (fresh)
        inputs.emplace_back(name, input_value_from_json(value));
      else
        inputs[it->second].second = input_value_from_json(value);
    }
  } else if (given->is_array()) {
    // The array form never merges repeated names, so every item becomes its own entry.
    for (const json::Value& item : given->as_array()) {
      const json::Value::Array& pair = item.as_array();  // empty for a non-array
      // An item with no string first element gets an empty name, and one with no second element
      // gets a null value. The item is kept rather than dropped.
      std::string name = !pair.empty() && pair[0].is_string() ? pair[0].as_string() : std::string();
      json::Value value = pair.size() > 1 ? pair[1] : json::Value::null();
      inputs.emplace_back(std::move(name), input_value_from_json(value));
    }
  }
  return inputs;
}

namespace {

// Streams the answer object member by member; a compute's answer is written once per request,
// so it is not built as a value first.
class AnswerWriter {
 public:
  AnswerWriter() {
    out_.reserve(512);
    out_.push_back('{');
  }
  void key(std::string_view k) {
    // The constructor's '{' makes the size exactly 1 until the first member is written. Only the
    // first key goes without a leading comma.
    if (out_.size() > 1) out_.push_back(',');
    json::append_string(out_, k);
    out_.push_back(':');
  }
  void text(std::string_view k, std::string_view v) {
    key(k);
    json::append_string(out_, v);
  }
  // raw() lets the caller append a value straight after key(). Each key() must be followed by
  // exactly one value, or the object is malformed.
  std::string& raw() { return out_; }
  std::string finish() {
    out_.push_back('}');
    return std::move(out_);
  }

 private:
  std::string out_;
};

}  // namespace

std::string write_answer(const Outcome& o) {
  AnswerWriter w;
  std::string& out = w.raw();
  w.text("outcome", outcome_code_name(o.outcome));
  w.text("message", o.message);
  // "outcome", "message", "value" and "unit" are always written, with null for an absent value or
  // unit. Every later member appears only when set.
  w.key("value");
  if (o.value)
    json::append_f64(out, *o.value);  // a non-finite number as null
  else
    out += "null";
  w.key("unit");
  if (o.unit)
    json::append_string(out, *o.unit);
  else
    out += "null";
  if (o.solved_for) w.text("solved_for", *o.solved_for);
  if (!o.si.empty()) {
    w.key("si");
    out.push_back('[');
    for (size_t i = 0; i < o.si.size(); ++i) {
      if (i) out.push_back(',');
      out.push_back('[');
      json::append_string(out, o.si[i].first);
      out.push_back(',');
      json::append_f64(out, o.si[i].second);
      out.push_back(']');
    }
    out.push_back(']');
  }
  if (!o.values.empty()) {
    w.key("values");
    out.push_back('[');
    for (size_t i = 0; i < o.values.size(); ++i) {
      const OutputValue& row = o.values[i];
      if (i) out.push_back(',');
      out.push_back('[');
      json::append_string(out, row.symbol);
      out.push_back(',');
      json::append_value(out, row.value);
      out.push_back(',');
      json::append_string(out, row.unit);
      out.push_back(']');
    }
    out.push_back(']');
  }
  if (o.target) w.text("target", *o.target);
  if (!o.phrase.empty()) w.text("phrase", o.phrase);
  if (!o.assumptions.empty()) {
    w.key("assumptions");
    out.push_back('[');
    for (size_t i = 0; i < o.assumptions.size(); ++i) {
      if (i) out.push_back(',');
      json::append_string(out, o.assumptions[i]);
    }
    out.push_back(']');
  }
  if (!o.name.empty()) w.text("name", o.name);
  if (!o.equation.empty()) w.text("equation", o.equation);
  return w.finish();
}

std::string compute_json(const Pack& pack, std::string_view request_text) {
  // The size is checked before any parsing, so an oversized text is never read. The limit is 4 <<
  // 20 = 4194304 bytes.
  if (request_text.size() > MAX_REQUEST_BYTES)
    return unrecognized_answer(std::string(MSG_NOT_JSON) + std::string(MSG_TOO_LARGE) +
                               num::decimal_text(MAX_REQUEST_BYTES) + " bytes");
  std::expected<json::Value, std::string> request = json::read(request_text, {.max_depth = MAX_REQUEST_DEPTH});
  if (!request) return unrecognized_answer(std::string(MSG_NOT_JSON) + request.error());

  InputList inputs = request_inputs(*request);
  const json::Value* key_member = request->find_last("key");
  std::string key = key_member && key_member->is_string() ? key_member->as_string() : std::string();
  const json::Value* target_member = request->find_last("target");
  std::optional<std::string> target;
  if (target_member && target_member->is_string()) target = target_member->as_string();

  // The runtime's work counter is sampled around solve alone. The difference is the work charged
  // to this request, as stored in LastSolved::work.
  uint64_t w0 = py::py_context().work_count;
  Outcome outcome = solve(pack, key, inputs, target);
  uint64_t w1 = py::py_context().work_count;

  // The answer must be written before outcome is moved into t_last_solved, because the move leaves
  // outcome unusable.
  std::string answer = write_answer(outcome);
  // Clearing happens after every parsed request, so a failed or unsolved compute leaves no entry
  // from an earlier request behind.
  t_last_solved.reset();
  if (outcome.outcome == SOLVED)
    t_last_solved = LastSolved{std::move(outcome), figures::request_fingerprint(*request), w1 - w0};
  return answer;
}

}  // namespace ov::engine
