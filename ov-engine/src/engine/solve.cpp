// The procedure run: every supplied input is matched, converted and checked in the order the
// caller gave it, so the first bad input decides the message; only then is the dispatcher called.
#include "ov/engine/solve.h"

#include "ov/engine/expr.h"
#include "ov/engine/relation.h"
#include "ov/num/number_text.h"
#include "ov/py/error.h"
#include "ov/text/fill.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <limits>
#include <unordered_map>
#include <variant>

namespace ov::engine {
namespace {

constexpr std::string_view MSG_NOT_AN_INPUT = "'{}' is not an input of {}. It takes: {}.";
constexpr std::string_view MSG_TYPE_NOT_SUPPORTED = "{}: a {} input is not supported by this build.";
constexpr std::string_view MSG_COERCE_REFUSED = "{}.";
constexpr std::string_view MSG_WRONG_SHAPE = "{}: expected a {}, got {}.";
constexpr std::string_view MSG_NEEDS = "{} needs {} ({}). Example: {}.";
constexpr std::string_view MSG_NOT_WHOLE = "{} must be a whole number";
constexpr std::string_view MSG_CONDITION = "the condition {} does not hold for these inputs";
constexpr std::string_view MSG_NOT_REAL = "{} has no real value for these inputs";
// Without its final stop: invalid_input_outcome adds the one the user sees.
constexpr std::string_view MSG_UNDERFLOW =
    "with these inputs, {} comes out at about 1e{}, smaller than the smallest number this program can represent "
    "(about 1e-308): it is effectively zero";

// Places `sep` only between parts, so an empty list gives an empty string and one part comes back
// unchanged; {"a","b"} with ", " gives "a, b".
std::string join(const std::vector<std::string>& parts, std::string_view sep) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out.append(sep);
    out.append(parts[i]);
  }
  return out;
}

// A linear search by exact symbol in declaration order. Null means the name is not an input:
// read_input reports that through not_an_input, and VariedSolve::prepare gives no value.
const InputSpec* find_input(const Procedure& procedure, std::string_view name) {
  for (const InputSpec& spec : procedure.inputs)
    if (spec.symbol == name) return &spec;
  return nullptr;
}

Outcome unknown_capability(std::string_view key) {
  return new_outcome(INVALID_INPUT, text::fill(MSG_UNKNOWN_CAPABILITY, key));
}

// Lists every declared input as "symbol (meaning)" in declaration order, so the refusal tells the
// user everything the procedure accepts.
Outcome not_an_input(const Procedure& procedure, std::string_view name) {
  std::vector<std::string> listed;
  listed.reserve(procedure.inputs.size());
  for (const InputSpec& spec : procedure.inputs) listed.push_back(spec.symbol + " (" + spec.meaning + ")");
  return new_outcome(INVALID_INPUT, text::fill(MSG_NOT_AN_INPUT, name, procedure.key, join(listed, ", ")));
}

// A complex value with a negligible imaginary part counts as real.
bool negligible_imaginary(const CValue& v) { return std::fabs(v.im) <= 1e-12 * std::fmax(std::fabs(v.re), 1.0); }

// `v` stays NaN when evaluation fails or leaves a non-negligible imaginary part. Every ordered
// comparison with NaN is false, and fabs(NaN) > 1e-12 is false too, so such a condition never
// holds.
bool condition_holds(const Condition& condition, const SymbolMap& si_values) {
  double v = std::numeric_limits<double>::quiet_NaN();
  if (EvalResult<CValue> r = eval_expr_node(condition.diff, si_values); r && negligible_imaginary(*r)) v = r->re;
  switch (condition.op) {
    case CompareOp::Less: return v < 0;
    case CompareOp::Greater: return v > 0;
    case CompareOp::LessEqual: return v <= 0;
    case CompareOp::GreaterEqual: return v >= 0;
    // An absolute tolerance whatever the scale: a difference of 1e-13 counts as equal and fails
    // the condition.
    case CompareOp::NotEqual: return std::fabs(v) > 1e-12;
    case CompareOp::Equal: return false;  // never holds for computed values
  }
  return false;
}

// A procedure whose outputs are expressions of its inputs, checked against its equations.
Outcome run_expressions(const Pack& pack, const Procedure& procedure, const SiList& si,
                        const std::vector<std::string>& si_order,
                        const std::unordered_map<std::string, double>& si_values,
                        const std::unordered_map<std::string, std::string>& texts) {
  std::vector<OutputValue> rows;
  rows.reserve(procedure.outputs.size());
  for (const OutputSpec& output : procedure.outputs) {
    // A missing expression, or a failed or non-finite evaluation, is a defect of the model rather
    // than of the inputs, so it answers internal error rather than invalid input.
    if (!output.expr) return internal_error_outcome();
    EvalResult<CValue> r = eval_expr_node(*output.expr, si_values);
    if (!r || !std::isfinite(r->re) || !std::isfinite(r->im)) return internal_error_outcome();
    if (!negligible_imaginary(*r)) return invalid_input_outcome(procedure, si, text::fill(MSG_NOT_REAL, output.symbol));
    // A zero or subnormal result may be an underflow. The magnitude is estimated as a log10 from
    // the expression itself, and only an estimate below -307 refuses, naming its floor: -320.4
    // gives "about 1e-321". A zero with no finite estimate is reported as zero.
    if (std::fpclassify(r->re) == FP_ZERO || std::fpclassify(r->re) == FP_SUBNORMAL) {
      std::optional<double> e = log10_magnitude(*output.expr, si_values);
      if (e && std::isfinite(*e) && *e < -307.0) {
        const std::string exponent = num::decimal_text(static_cast<long long>(std::floor(*e)));
        return invalid_input_outcome(procedure, si, text::fill(MSG_UNDERFLOW, output.symbol, exponent));
      }
    }
    // Adding 0.0 turns -0.0 into +0.0, so a negative zero is never reported.
    rows.push_back(OutputValue{output.symbol, json::Value::from_f64(r->re + 0.0), kind_unit(pack, output.kind)});
  }
  // The outputs are entered into a copy of the input values, so each equation sees inputs and
  // outputs together. An output that is not a finite double is entered as NaN.
  SymbolMap check = si_values;
  for (const OutputValue& row : rows) {
    std::optional<double> x = row.value.as_f64();
    check.insert_or_assign(row.symbol, x && std::isfinite(*x) ? *x : std::numeric_limits<double>::quiet_NaN());
  }
  // The residual is the largest relative mismatch |a-b| / max(|a|+|b|, 1) over the equations. For
  // a=10 and b=10.001 that is 0.001/20.001, about 5e-5. A failed side makes it infinite, NaN
  // ratios are skipped, and with no equations it stays 0.
  double residual = 0.0;
  for (const Equation& eq : procedure.equations) {
    EvalResult<CValue> a = eval_expr_node(eq.lhs, check);
    EvalResult<CValue> b = eval_expr_node(eq.rhs, check);
    if (!a || !b) {
      residual = std::numeric_limits<double>::infinity();
      continue;
    }
    double r = expr_abs(a->re - b->re, a->im - b->im) / std::fmax(expr_abs(a->re, a->im) + expr_abs(b->re, b->im), 1.0);
    if (!std::isnan(r)) residual = std::fmax(residual, r);
  }
  return build_outcome(procedure, std::move(rows), si, residual, si_order, si_values, texts, pack);
}

// The run of a procedure already found by its key.
Outcome run_found(const Pack& pack, const Procedure& procedure, std::string_view key, const InputList& inputs);

}  // namespace

Outcome cannot_read_outcome(std::string_view name, const InputValue& value, const Kind& kind) {
  return new_outcome(INVALID_INPUT, cannot_read_message(name, value, kind));
}

// Procedures are searched first, so a key shared with a relation always takes the procedure path
// and `target` is ignored. Otherwise the first relation with that key answers. Only
// py::InternalFailure is caught here, and it becomes an internal error.
Outcome solve(const Pack& pack, std::string_view key, const InputList& inputs,
              const std::optional<std::string>& target) {
  if (const Procedure* found = find_procedure(pack.procedures, key)) return run_found(pack, *found, key, inputs);
  for (const Relation& relation : pack.relations) {
    if (relation.key != key) continue;
    // A defect of the model data (a symbol without a kind) ends this computation only.
    try {
      return solve_relation(pack, relation, key, inputs, target);
    } catch (const py::InternalFailure&) {
      return internal_error_outcome();
    }
  }
  return unknown_capability(key);
}

// Unlike solve, this never looks at relations, so a relation's key answers unknown capability.
Outcome run_procedure(const Pack& pack, std::string_view key, const InputList& inputs) {
  const Procedure* found = find_procedure(pack.procedures, key);
  if (!found) return unknown_capability(key);
  return run_found(pack, *found, key, inputs);
}

namespace {

// One input read into `read`: its SI value or its argument. The outcome that ends the run when
// it does not read, nothing otherwise.
std::optional<Outcome> read_input(const Pack& pack, const Procedure& procedure, ReadInputs& read,
                                  const std::string& name, const InputValue& value) {
  // A name the procedure does not declare ends the run before its value is looked at.
  const InputSpec* spec = find_input(procedure, name);
  if (!spec) return not_an_input(procedure, name);
  const InputType type = spec->type;
  if (type == InputType::Number) {
    std::expected<double, std::string> si = number_input_si(*spec, pack.kinds, value);
    if (!si) return new_outcome(INVALID_INPUT, std::move(si).error());
    // insert_or_assign reports true only on first insertion, so a repeated input keeps its first
    // position in si_order but takes its last value. The same SI value goes into args for the
    // dispatcher.
    if (read.si_values.insert_or_assign(name, *si).second) read.si_order.push_back(name);
    read.args.insert_or_assign(name, InputArg{InputArg::Number{*si}});
    return std::nullopt;
  }
  // Inputs that are neither numbers nor choices are read only for native procedures.
  if (type != InputType::Choice && !procedure.native)
    return new_outcome(INVALID_INPUT, text::fill(MSG_TYPE_NOT_SUPPORTED, name, input_type_name(type)));
  CoerceResult arg = coerce_input(*spec, value);
  if (!arg) {
    // A coercion that explains its refusal passes that message on with a final stop. Otherwise the
    // message names the expected type and shows the value given.
    if (arg.error().message) return new_outcome(INVALID_INPUT, text::fill(MSG_COERCE_REFUSED, *arg.error().message));
    return new_outcome(INVALID_INPUT, text::fill(MSG_WRONG_SHAPE, name, input_type_name(type), value_repr_text(value)));
  }
  // Text arguments are also kept apart in `texts`, which build_outcome receives.
  if (const auto* text = std::get_if<InputArg::Text>(&arg->value)) read.texts.insert_or_assign(name, text->value);
  read.args.insert_or_assign(name, std::move(*arg));
  return std::nullopt;
}

// The run once every input has read: the required and whole-number checks, the conditions,
// then the expressions or the dispatcher.
Outcome run_read(const Pack& pack, const Procedure& procedure, std::string_view key, const ReadInputs& read) {
  // Every missing required input is collected before answering, so one NEEDS_INPUT message lists
  // them all. This comes before any check of the values themselves.
  const auto& [si_values, si_order, args, texts] = read;
  std::vector<std::string> missing_symbols;
  std::vector<std::string> missing_meanings;
  for (const InputSpec& spec : procedure.inputs) {
    if (spec.required && !args.contains(spec.symbol)) {
      missing_symbols.push_back(spec.symbol);
      missing_meanings.push_back(spec.meaning);
    }
  }
  if (!missing_symbols.empty())
    return new_outcome(NEEDS_INPUT, text::fill(MSG_NEEDS, procedure.key, join(missing_symbols, ", "),
                                               join(missing_meanings, "; "), procedure.structured_example));

  // Built in si_order, so the outcome lists number inputs in the order they first came.
  SiList si;
  si.reserve(si_order.size());
  for (const std::string& name : si_order) si.emplace_back(name, si_values.at(name));

  // Inputs of kind "integer" must be whole: 3.0 passes and 2.5 fails. NaN fails because NaN never
  // equals trunc(NaN). An optional input that was not given is skipped.
  for (const InputSpec& spec : procedure.inputs) {
    if (spec.kind != "integer") continue;
    auto it = si_values.find(spec.symbol);
    if (it == si_values.end()) continue;
    double v = it->second;
    if (std::isnan(v) || v != std::trunc(v))
      return invalid_input_outcome(procedure, si, text::fill(MSG_NOT_WHOLE, spec.symbol));
  }

  // Conditions are tested in declared order, and the first that fails decides the message.
  for (const Condition& condition : procedure.conditions)
    if (!condition_holds(condition, si_values))
      return invalid_input_outcome(procedure, si, text::fill(MSG_CONDITION, condition.text));
  // Procedures that are not native are computed from their own output expressions. Native ones
  // need the pack's dispatcher, and its absence is a model error.
  if (!procedure.native) return run_expressions(pack, procedure, si, si_order, si_values, texts);

  if (!pack.dispatcher) return internal_error_outcome();
  // A broken invariant inside the model must not escape solve, which answers every failure.
  ProcedureOutcome result = ProcedureOutcome::failed();
  try {
    result = pack.dispatcher(key, args);
  } catch (const std::exception&) {
    return internal_error_outcome();
  }
  // A refusal carries the dispatcher's own message as invalid input. Any other result that is not
  // DONE answers internal error.
  if (const auto* refused = std::get_if<ProcedureOutcome::REFUSED>(&result.result))
    return invalid_input_outcome(procedure, si, refused->message);
  const auto* done = std::get_if<ProcedureOutcome::DONE>(&result.result);
  if (!done) return internal_error_outcome();
  return build_outcome(procedure, attach_output_units(done->outputs, procedure, pack), si, done->residual, si_order,
                       si_values, texts, pack);
}

// Inputs are read in the caller's order and the first failure returns at once, so later inputs are
// not even matched.
Outcome run_found(const Pack& pack, const Procedure& procedure, std::string_view key, const InputList& inputs) {
  ReadInputs read;
  for (const auto& [name, value] : inputs)
    if (std::optional<Outcome> failed = read_input(pack, procedure, read, name, value)) return std::move(*failed);
  return run_read(pack, procedure, key, read);
}

}  // namespace

std::optional<VariedSolve> VariedSolve::prepare(const Pack& pack, std::string_view key, const InputList& inputs,
                                                std::string_view name, std::string_view suffix, double base) {
  const Procedure* procedure = find_procedure(pack.procedures, key);
  if (!procedure || !std::isfinite(base)) return std::nullopt;
  const InputSpec* spec = find_input(*procedure, name);
  if (!spec || spec->type != InputType::Number) return std::nullopt;
  VariedSolve v;
  v.pack_ = &pack;
  v.procedure_ = procedure;
  v.key_ = std::string(key);
  v.name_ = std::string(name);
  v.suffix_ = std::string(suffix);
  // The caller's inputs are copied, because solve rebuilds the full request from them for
  // non-finite values.
  v.inputs_ = inputs;
  // The varied input's entries read as the sweep writes them for the base value; every other
  // input must read as it stands.
  std::string text = v.text_for(base);
  // Every entry with the varied name is rewritten, duplicates included, matching what solve does
  // per value.
  for (auto& [n, value] : v.inputs_)
    if (n == name) value = InputValue::str(text);
  // The reads done here stay in read_, and solve later changes only the varied input's SI value in
  // them.
  for (const auto& [n, value] : v.inputs_)
    if (read_input(pack, *procedure, v.read_, n, value)) return std::nullopt;
  // kind_ is set only for a kind other than "number" that the pack defines. Without it si_of is
  // the identity.
  if (spec->kind != "number" && !pack.kinds.empty()) {
    if (auto it = pack.kinds.find(spec->kind); it != pack.kinds.end()) v.kind_ = &it->second;
  }
  // The base text is split again with the kind's unit as the default. Its number must equal the
  // base bit for bit, and its unit must parse and match the kind's dimension. That parsed unit is
  // stored, so solve never parses unit text again.
  if (v.kind_) {
    std::optional<ValueUnit> split = split_input_value(InputValue::str(text), v.kind_->unit);
    if (!split || std::bit_cast<uint64_t>(split->number) != std::bit_cast<uint64_t>(base)) return std::nullopt;
    std::expected<ParsedUnit, std::string> unit = parse_quantity(split->unit);
    if (!unit || !unit_matches(*unit, v.kind_->dim)) return std::nullopt;
    v.unit_ = std::move(*unit);
  }
  // The shortcut must give, for the base, the very value the text gave.
  if (std::bit_cast<uint64_t>(v.si_of(base)) != std::bit_cast<uint64_t>(v.read_.si_values.at(v.name_)))
    return std::nullopt;
  return v;
}

// Shortest repr, then the suffix: 2.5 with suffix " mV" gives "2.5 mV".
std::string VariedSolve::text_for(double x) const {
  std::string text;
  num::append_float_repr(text, x);
  text += suffix_;
  return text;
}

// Repeats the to_si step of a number input with the stored unit, so a finite x yields the SI value
// a fresh read of text_for(x) would.
double VariedSolve::si_of(double x) const { return kind_ ? to_si(x, *unit_, kind_->difference) : x; }

// A non-finite x goes through the full run on rebuilt text, so infinity or NaN gets exactly the
// answer a fresh request gets.
Outcome VariedSolve::solve(double x) {
  if (!std::isfinite(x)) {
    InputList inputs = inputs_;
    const std::string text = text_for(x);
    for (auto& [n, value] : inputs)
      if (n == name_) value = InputValue::str(text);
    return run_found(*pack_, *procedure_, key_, inputs);
  }
  // prepare read this name as a number, so both lookups find an entry and the argument holds
  // InputArg::Number. Each call overwrites the previous value before the checks run again.
  const double si = si_of(x);
  read_.si_values.find(name_)->second = si;
  std::get<InputArg::Number>(read_.args.find(name_)->second.value).value = si;
  return run_read(*pack_, *procedure_, key_, read_);
}

}  // namespace ov::engine
