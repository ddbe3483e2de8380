// The JSON compute entry: request reading, the answer writer and the per-thread last solved
// answer. Every problem with a request becomes an answer, never an error to the caller.
#include "ov/engine/compute.h"

#include <charconv>
#include <unordered_map>
#include <utility>

#include "ov/figures/fingerprint.h"
#include "ov/json/json.h"
#include "ov/py/context.h"

namespace ov::engine {
namespace {

constexpr std::string_view MSG_NOT_JSON = "not a JSON request: ";
constexpr std::string_view MSG_TOO_LARGE = "the request is larger than ";

thread_local std::optional<LastSolved> t_last_solved;

// The last value of `key`: a repeated member counts with its last statement.
const json::Value* last_member(const json::Value& request, std::string_view key) {
  const json::Value* found = nullptr;
  for (const json::Value::Member& m : request.as_object())
    if (m.first == key) found = &m.second;
  return found;
}

json::Value text_or_null(const std::optional<std::string>& text) {
  return text ? json::Value::from_string(*text) : json::Value::null();
}

std::string decimal(size_t n) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, n);
  return std::string(buf, r.ptr);
}

std::string unrecognized_answer(std::string message) {
  json::Value::Object answer;
  answer.emplace_back("outcome", json::Value::from_string(std::string(UNRECOGNIZED_FORMAT)));
  answer.emplace_back("message", json::Value::from_string(std::move(message)));
  return json::write(json::Value::from_object(std::move(answer)));
}

}  // namespace

const std::optional<LastSolved>& last_solved() { return t_last_solved; }

InputList request_inputs(const json::Value& request) {
  InputList inputs;
  const json::Value* given = last_member(request, "inputs");
  if (!given) return inputs;
  if (given->is_object()) {
    std::unordered_map<std::string, size_t> position;
    for (const auto& [name, value] : given->as_object()) {
      auto [it, fresh] = position.try_emplace(name, inputs.size());
      if (fresh)
        inputs.emplace_back(name, input_value_from_json(value));
      else
        inputs[it->second].second = input_value_from_json(value);
    }
  } else if (given->is_array()) {
    for (const json::Value& item : given->as_array()) {
      const json::Value::Array& pair = item.as_array();  // empty for a non-array
      std::string name = !pair.empty() && pair[0].is_string() ? pair[0].as_string() : std::string();
      json::Value value = pair.size() > 1 ? pair[1] : json::Value::null();
      inputs.emplace_back(std::move(name), input_value_from_json(value));
    }
  }
  return inputs;
}

void write_assumptions_entry(json::Value::Object& answer, const std::vector<std::string>& assumptions) {
  json::Value::Array items;
  items.reserve(assumptions.size());
  for (const std::string& a : assumptions) items.push_back(json::Value::from_string(a));
  answer.emplace_back("assumptions", json::Value::from_array(std::move(items)));
}

std::string write_answer(const Outcome& o) {
  json::Value::Object answer;
  answer.emplace_back("outcome", json::Value::from_string(o.outcome));
  answer.emplace_back("message", json::Value::from_string(o.message));
  // from_f64 writes a non-finite number as null.
  answer.emplace_back("value", o.value ? json::Value::from_f64(*o.value) : json::Value::null());
  answer.emplace_back("unit", text_or_null(o.unit));
  if (o.solved_for) answer.emplace_back("solved_for", json::Value::from_string(*o.solved_for));
  if (!o.si.empty()) {
    json::Value::Array rows;
    rows.reserve(o.si.size());
    for (const auto& [name, v] : o.si)
      rows.push_back(json::Value::from_array({json::Value::from_string(name), json::Value::from_f64(v)}));
    answer.emplace_back("si", json::Value::from_array(std::move(rows)));
  }
  if (!o.values.empty()) {
    json::Value::Array rows;
    rows.reserve(o.values.size());
    for (const OutputValue& row : o.values)
      rows.push_back(json::Value::from_array(
          {json::Value::from_string(row.symbol), row.value, json::Value::from_string(row.unit)}));
    answer.emplace_back("values", json::Value::from_array(std::move(rows)));
  }
  if (o.target) answer.emplace_back("target", json::Value::from_string(*o.target));
  if (!o.phrase.empty()) answer.emplace_back("phrase", json::Value::from_string(o.phrase));
  if (!o.assumptions.empty()) write_assumptions_entry(answer, o.assumptions);
  if (!o.name.empty()) answer.emplace_back("name", json::Value::from_string(o.name));
  if (!o.equation.empty()) answer.emplace_back("equation", json::Value::from_string(o.equation));
  return json::write(json::Value::from_object(std::move(answer)));
}

std::string compute_json(const Pack& pack, std::string_view request_text) {
  if (request_text.size() > MAX_REQUEST_BYTES)
    return unrecognized_answer(std::string(MSG_NOT_JSON) + std::string(MSG_TOO_LARGE) +
                               decimal(MAX_REQUEST_BYTES) + " bytes");
  std::expected<json::Value, std::string> request = json::read(request_text, {.max_depth = MAX_REQUEST_DEPTH});
  if (!request) return unrecognized_answer(std::string(MSG_NOT_JSON) + request.error());

  InputList inputs = request_inputs(*request);
  const json::Value* key_member = last_member(*request, "key");
  std::string key = key_member && key_member->is_string() ? key_member->as_string() : std::string();
  const json::Value* target_member = last_member(*request, "target");
  std::optional<std::string> target;
  if (target_member && target_member->is_string()) target = target_member->as_string();

  uint64_t w0 = py::py_context().work_count;
  Outcome outcome = solve(pack, key, inputs, target);
  uint64_t w1 = py::py_context().work_count;

  std::string fingerprint = figures::request_fingerprint(*request);
  t_last_solved.reset();
  if (outcome.outcome == SOLVED) t_last_solved = LastSolved{outcome, std::move(fingerprint), w1 - w0};
  return write_answer(outcome);
}

}  // namespace ov::engine
