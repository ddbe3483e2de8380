// The procedure run: every supplied input is matched, converted and checked in the order the
// caller gave it, so the first bad input decides the message; only then is the dispatcher called.
#include "ov/engine/solve.h"

#include <cmath>
#include <exception>
#include <initializer_list>
#include <unordered_map>
#include <variant>

namespace ov::engine {
namespace {

constexpr std::string_view MSG_UNKNOWN_CAPABILITY = "unknown capability '{}'";
constexpr std::string_view MSG_NOT_AN_INPUT = "'{}' is not an input of {}. It takes: {}.";
constexpr std::string_view MSG_TYPE_NOT_SUPPORTED = "{}: a {} input is not supported by this build.";
constexpr std::string_view MSG_COERCE_REFUSED = "{}.";
constexpr std::string_view MSG_WRONG_SHAPE = "{}: expected a {}, got {}.";
constexpr std::string_view MSG_NEEDS = "{} needs {} ({}). Example: {}.";
constexpr std::string_view MSG_NOT_WHOLE = "{} must be a whole number";

std::string join(const std::vector<std::string>& parts, std::string_view sep) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out.append(sep);
    out.append(parts[i]);
  }
  return out;
}

const InputSpec* find_input(const Procedure& procedure, std::string_view name) {
  for (const InputSpec& spec : procedure.inputs)
    if (spec.symbol == name) return &spec;
  return nullptr;
}

Outcome unknown_capability(std::string_view key) {
  return new_outcome(INVALID_INPUT, fill(MSG_UNKNOWN_CAPABILITY, {key}));
}

Outcome not_an_input(const Procedure& procedure, std::string_view name) {
  std::vector<std::string> listed;
  listed.reserve(procedure.inputs.size());
  for (const InputSpec& spec : procedure.inputs) listed.push_back(spec.symbol + " (" + spec.meaning + ")");
  return new_outcome(INVALID_INPUT, fill(MSG_NOT_AN_INPUT, {name, procedure.key, join(listed, ", ")}));
}

}  // namespace

Outcome cannot_read_outcome(std::string_view name, const InputValue& value, const Kind& kind) {
  return new_outcome(INVALID_INPUT, cannot_read_message(name, value, kind));
}

Outcome solve(const Pack& pack, std::string_view key, const InputList& inputs,
              const std::optional<std::string>& target) {
  (void)target;  // only the relation path reads it
  if (find_procedure(pack.procedures, key)) return run_procedure(pack, key, inputs);
  for (const Relation& relation : pack.relations) {
    // The relation path is not part of this build: no relation is computed rather than a
    // value being made up.
    if (relation.key == key) return internal_error_outcome();
  }
  return unknown_capability(key);
}

Outcome run_procedure(const Pack& pack, std::string_view key, const InputList& inputs) {
  const Procedure* found = find_procedure(pack.procedures, key);
  if (!found) return unknown_capability(key);
  const Procedure& procedure = *found;

  std::unordered_map<std::string, double> si_values;
  std::vector<std::string> si_order;
  ArgMap args;
  std::unordered_map<std::string, std::string> texts;

  for (const auto& [name, value] : inputs) {
    const InputSpec* spec = find_input(procedure, name);
    if (!spec) return not_an_input(procedure, name);
    const InputType type = spec->type;
    if (type == InputType::Number) {
      std::expected<double, std::string> si = number_input_si(*spec, pack.kinds, value);
      if (!si) return new_outcome(INVALID_INPUT, std::move(si).error());
      if (!si_values.contains(name)) si_order.push_back(name);
      si_values.insert_or_assign(name, *si);
      args.insert_or_assign(name, InputArg{InputArg::Number{*si}});
      continue;
    }
    if (type != InputType::Choice && !procedure.native)
      return new_outcome(INVALID_INPUT, fill(MSG_TYPE_NOT_SUPPORTED, {name, input_type_name(type)}));
    CoerceResult arg = coerce_input(*spec, value);
    if (!arg) {
      if (arg.error().message) return new_outcome(INVALID_INPUT, fill(MSG_COERCE_REFUSED, {*arg.error().message}));
      return new_outcome(INVALID_INPUT, fill(MSG_WRONG_SHAPE, {name, input_type_name(type), value_repr_text(value)}));
    }
    if (const auto* text = std::get_if<InputArg::Text>(&arg->value)) texts.insert_or_assign(name, text->value);
    args.insert_or_assign(name, std::move(*arg));
  }

  std::vector<std::string> missing_symbols;
  std::vector<std::string> missing_meanings;
  for (const InputSpec& spec : procedure.inputs) {
    if (spec.required && !args.contains(spec.symbol)) {
      missing_symbols.push_back(spec.symbol);
      missing_meanings.push_back(spec.meaning);
    }
  }
  if (!missing_symbols.empty())
    return new_outcome(NEEDS_INPUT, fill(MSG_NEEDS, {procedure.key, join(missing_symbols, ", "),
                                                     join(missing_meanings, "; "), procedure.structured_example}));

  SiList si;
  si.reserve(si_order.size());
  for (const std::string& name : si_order) si.emplace_back(name, si_values.at(name));

  for (const InputSpec& spec : procedure.inputs) {
    if (spec.kind != "integer") continue;
    auto it = si_values.find(spec.symbol);
    if (it == si_values.end()) continue;
    double v = it->second;
    if (std::isnan(v) || v != std::trunc(v))
      return invalid_input_outcome(procedure, si, fill(MSG_NOT_WHOLE, {spec.symbol}));
  }

  // Conditions and the outputs of a procedure that is not native are expression trees; until
  // they can be evaluated the run stops here rather than guessing.
  if (!procedure.conditions.empty()) return internal_error_outcome();
  if (!procedure.native) return internal_error_outcome();

  if (!pack.dispatcher) return internal_error_outcome();
  // A broken invariant inside the model must not escape solve, which answers every failure.
  ProcedureOutcome result = ProcedureOutcome::failed();
  try {
    result = pack.dispatcher(key, args);
  } catch (const std::exception&) {
    return internal_error_outcome();
  }
  if (const auto* refused = std::get_if<ProcedureOutcome::REFUSED>(&result.result))
    return invalid_input_outcome(procedure, si, refused->message);
  const auto* done = std::get_if<ProcedureOutcome::DONE>(&result.result);
  if (!done) return internal_error_outcome();
  return build_outcome(procedure, attach_output_units(done->outputs, procedure, pack), si, done->residual, si_order,
                       si_values, texts, pack);
}

}  // namespace ov::engine
