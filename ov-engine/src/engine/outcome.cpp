// Outcome constructors: the shared defaults, the INVALID_INPUT and INTERNAL_ERROR forms, and
// the record that ends a procedure run.
#include "ov/engine/outcome.h"

#include <cmath>
#include <iterator>
#include <limits>
#include <ostream>

namespace ov::engine {
namespace {

// The fixed text of every INTERNAL_ERROR that internal_error_outcome builds; build_outcome uses
// MSG_CHECK_FAILED instead.
constexpr std::string_view MSG_INTERNAL_ERROR =
    "Internal error: this is a defect in the engine, not a property of your question. Please report it with the "
    "question.";
// build_outcome's message when the residual fails the check; that Outcome carries no value and no
// output rows.
constexpr std::string_view MSG_CHECK_FAILED =
    "I computed a value but it did not pass the checks, so I am not showing it.";

// Linear scan that returns the first output declared with this symbol, or nullptr; callers then
// fall back to an empty unit.
const OutputSpec* output_named(const Procedure& procedure, std::string_view symbol) {
  for (const OutputSpec& o : procedure.outputs)
    if (o.symbol == symbol) return &o;
  return nullptr;
}

const InputSpec* input_named(const Procedure& procedure, std::string_view symbol) {
  for (const InputSpec& in : procedure.inputs)
    if (in.symbol == symbol) return &in;
  return nullptr;
}

// Indexed by OutcomeCode's underlying value in both directions, so the entries must stay in the
// enum's declaration order; a new code needs its name at the same position.
constexpr std::string_view OUTCOME_CODE_NAMES[] = {"SOLVED",    "NEEDS_INPUT",         "INVALID_INPUT", "OUT_OF_SCOPE",
                                                   "AMBIGUOUS", "UNRECOGNIZED_FORMAT", "INTERNAL_ERROR"};

}  // namespace

// The code must be one of the seven declared enumerators, since its value is used directly as the
// array index.
std::string_view outcome_code_name(OutcomeCode code) { return OUTCOME_CODE_NAMES[static_cast<size_t>(code)]; }

// Exact, case-sensitive match: "SOLVED" gives Solved, while "solved" or " SOLVED" gives none. The
// index converts back to the code because the table follows the enum order.
std::optional<OutcomeCode> parse_outcome_code(std::string_view name) {
  for (size_t i = 0; i < std::size(OUTCOME_CODE_NAMES); ++i)
    if (OUTCOME_CODE_NAMES[i] == name) return static_cast<OutcomeCode>(i);
  return std::nullopt;
}

std::ostream& operator<<(std::ostream& out, OutcomeCode code) { return out << outcome_code_name(code); }

Outcome new_outcome(OutcomeCode code, std::string message) {
  Outcome o;
  o.outcome = code;
  o.message = std::move(message);
  return o;
}

// With procedure name "P" and message "x must be positive", the text becomes "P: x must be
// positive.".
Outcome invalid_input_outcome(const Procedure& procedure, const SiList& si, std::string_view message) {
  std::string text = procedure.name;
  text += ": ";
  text += message;
  text += '.';
  Outcome o = new_outcome(INVALID_INPUT, std::move(text));
  o.si = si;
  o.solved_for = procedure.primary;
  return o;
}

Outcome internal_error_outcome() { return new_outcome(INTERNAL_ERROR, std::string(MSG_INTERNAL_ERROR)); }

std::string kind_unit(const Pack& pack, std::string_view kind_name) {
  // The kinds table lists "number" with unit "1"; answers show a bare number without a unit.
  if (kind_name == "number") return {};
  auto it = pack.kinds.find(std::string(kind_name));
  return it == pack.kinds.end() ? std::string() : it->second.unit;
}

// Rows keep the order of `outputs`; a symbol with no declared output still gets a row, with an
// empty unit.
std::vector<OutputValue> attach_output_units(const std::vector<std::pair<std::string, json::Value>>& outputs,
                                             const Procedure& procedure, const Pack& pack) {
  std::vector<OutputValue> rows;
  rows.reserve(outputs.size());
  for (const auto& [symbol, value] : outputs) {
    const OutputSpec* spec = output_named(procedure, symbol);
    rows.push_back(OutputValue{symbol, value, spec ? kind_unit(pack, spec->kind) : std::string()});
  }
  return rows;
}

Outcome build_outcome(const Procedure& procedure, std::vector<OutputValue> rows, const SiList& si, double residual,
                      const std::vector<std::string>& si_order,
                      const std::unordered_map<std::string, double>& si_values,
                      const std::unordered_map<std::string, std::string>& texts, const Pack& pack) {
  // Only the first row named after the primary is looked at, because of the break; a later
  // duplicate is ignored. If that row is not a number, or its number is not finite, the value
  // stays absent while the rows are kept.
  const OutputSpec* primary_spec = output_named(procedure, procedure.primary);
  std::optional<double> primary_value;
  for (const OutputValue& row : rows) {
    if (row.symbol != procedure.primary) continue;
    if (row.value.is_number()) {
      std::optional<double> x = row.value.as_f64();
      if (x && std::isfinite(*x)) primary_value = x;
    }
    break;
  }

  // The limit is inclusive: a residual of 1e-9 passes and 1.1e-9 fails. A failing residual still
  // fills every field below except the value and the rows.
  const bool solved = residual <= CHECK_TOLERANCE;  // false for NaN
  Outcome o = solved ? new_outcome(SOLVED, {}) : new_outcome(INTERNAL_ERROR, std::string(MSG_CHECK_FAILED));
  if (solved) o.value = primary_value;
  // With no declared primary output, an empty kind name goes through the same lookup.
  o.unit = kind_unit(pack, primary_spec ? std::string_view(primary_spec->kind) : std::string_view());
  o.solved_for = procedure.primary;
  o.target = procedure.primary;
  o.si = si;
  if (solved) o.values = std::move(rows);
  // The phrase comes from the first declared output, which need not be the primary.
  o.phrase = procedure.outputs.empty() ? std::string() : procedure.outputs.front().meaning;
  o.assumptions = procedure.assumptions;
  o.name = procedure.name;
  o.equation = procedure.method;

  // Numeric inputs follow si_order; a name missing from si_values is still listed, with a NaN
  // value. Text inputs come after all of them, in the unordered map's iteration order, which is
  // unspecified.
  for (const std::string& name : si_order) {
    const InputSpec* spec = input_named(procedure, name);
    auto it = si_values.find(name);
    double value = it == si_values.end() ? std::numeric_limits<double>::quiet_NaN() : it->second;
    o.inputs_used.push_back(UsedInput{name, spec ? kind_unit(pack, spec->kind) : std::string(), value, {}});
  }
  for (const auto& [name, text] : texts)
    o.inputs_used.push_back(UsedInput{name, {}, std::numeric_limits<double>::quiet_NaN(), text});
  return o;
}

}  // namespace ov::engine
