// Building the ask result object from a reading, in the key order the application reads.
#include "ov/ask/ask_answer.h"

#include "ov/ask/quantities.h"
#include "ov/engine/coerce.h"
#include "ov/engine/compute.h"
#include "ov/engine/solve.h"
#include "ov/py/error.h"
#include "ov/text/fill.h"

namespace ov::ask {

using json::Value;

// Relations are scanned before procedures, so a key found in both is reported as a formula. A key
// found in neither gives two empty texts, and callers then write an empty name and an empty kind.
std::pair<std::string, std::string> find_capability(const engine::Pack& pack, std::string_view key) {
  for (const engine::Relation& r : pack.relations)
    if (r.key == key) return {r.name, "formula"};
  for (const engine::Procedure& p : pack.procedures)
    if (p.key == key) return {p.name, "procedure"};
  return {};
}

// Keeps the order of keys, with one object per key, duplicates included. A key that names no
// capability still gets an entry, with an empty name.
Value alternatives_list(const engine::Pack& pack, const std::vector<std::string>& keys) {
  Value list = Value::from_array({});
  for (const std::string& key : keys) {
    Value alt = Value::from_object({});
    alt.push_member("capability", Value::from_string(key));
    alt.push_member("name", Value::from_string(find_capability(pack, key).first));
    list.as_array().push_back(std::move(alt));
  }
  return list;
}

// Fills the same leading fields a reading result has. Capability and target are null and inputs is
// an empty object, so only the outcome and the message carry information.
Value no_reading_result(engine::OutcomeCode outcome, std::string message) {
  Value result = Value::from_object({});
  result.push_member("outcome", Value::from_string(std::string(engine::outcome_code_name(outcome))));
  result.push_member("capability", Value::null());
  result.push_member("inputs", Value::from_object({}));
  result.push_member("target", Value::null());
  result.push_member("message", Value::from_string(std::move(message)));
  return result;
}

namespace {

// The separator goes only between parts: {"a", "b"} with ", " gives "a, b", and an empty vector
// gives an empty string.
std::string joined(const std::vector<std::string>& parts, std::string_view sep) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += sep;
    out += parts[i];
  }
  return out;
}

Value text_array(const std::vector<std::string>& texts) {
  Value list = Value::from_array({});
  for (const std::string& t : texts) list.as_array().push_back(Value::from_string(t));
  return list;
}

}  // namespace

// The capability's inputs appear twice, at the top level and inside "request". Each entry is keyed
// by the input symbol and holds the JSON form of its value.
Value build_answer(const engine::Pack& pack, const CandidateReading& r, std::string_view reading_kind,
                   Value alternatives) {
  const auto [name, kind] = find_capability(pack, r.key);
  const bool formula = kind == "formula";
  Value inputs = Value::from_object({});
  for (const auto& [input, value] : r.values) inputs.insert_or_assign(input, input_value_to_json(value));
  // Only formulas pass a target to the request and to the solver. For a procedure the request
  // target is null even when the reading has one, while the top-level "target" still shows it.
  const bool request_target = formula && r.target.has_value();

  Value result = Value::from_object({});
  result.push_member("capability", Value::from_string(r.key));
  result.push_member("name", Value::from_string(name));
  result.push_member("kind", Value::from_string(kind));
  result.push_member("inputs", inputs);
  result.push_member("target", r.target ? Value::from_string(*r.target) : Value::null());
  Value request = Value::from_object({});
  request.push_member("key", Value::from_string(r.key));
  request.push_member("inputs", std::move(inputs));
  request.push_member("target", request_target ? Value::from_string(*r.target) : Value::null());
  result.push_member("request", std::move(request));
  result.push_member("reading", Value::from_string(std::string(reading_kind)));
  // The alternatives member appears only when the array is non-empty, so a caller with no rivals
  // can pass an empty array.
  if (!alternatives.as_array().empty()) result.push_member("alternatives", std::move(alternatives));

  // An incomplete reading is never solved. Its message joins needs, the unread count and the
  // doubts with "; ". For example, needs {"m", "v"} and unread 1 give "it needs: m, v; 1 stated
  // value(s) could not be placed".
  if (!r.complete()) {
    std::vector<std::string> parts;
    if (!r.needs.empty()) parts.push_back("it needs: " + joined(r.needs, ", "));
    if (r.unread != 0) parts.push_back(text::fill("{} stated value(s) could not be placed", std::to_string(r.unread)));
    parts.insert(parts.end(), r.doubts.begin(), r.doubts.end());
    result.push_member("outcome", Value::from_string(std::string(engine::outcome_code_name(engine::NEEDS_INPUT))));
    result.push_member("needs", text_array(r.needs));
    result.push_member("message",
                       Value::from_string(text::fill("This looks like {}, but the question could not be read "
                                                     "completely ({}). Check the inputs and solve it from the form.",
                                                     name, joined(parts, "; "))));
    return result;
  }
  engine::Outcome outcome =
      engine::solve(pack, r.key, r.values, request_target ? r.target : std::optional<std::string>());
  result.push_member("outcome", Value::from_string(std::string(engine::outcome_code_name(outcome.outcome))));
  // A solved result's message is only the capability name followed by a period. Any other outcome
  // carries the engine's own message.
  result.push_member("message", Value::from_string(outcome.outcome == engine::SOLVED ? name + "." : outcome.message));
  // The engine's answer is written as text and read back into a Value so that it nests inside this
  // object. If it does not read back, that is treated as an internal failure rather than being
  // returned.
  auto answer = json::read(engine::write_answer(outcome));
  if (!answer) py::internal_failure("the engine's answer does not read back: " + answer.error());
  result.push_member("answer", std::move(*answer));
  return result;
}

}  // namespace ov::ask
