// solve, the engine's one entry for computing a capability, and the procedure run behind it:
// input matching, SI conversion, coercion, the required and whole-number checks, the dispatcher.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ov/engine/coerce.h"
#include "ov/engine/outcome.h"
#include "ov/engine/pack.h"
#include "ov/engine/units.h"

namespace ov::engine {

// The inputs as the caller states them: in order, duplicates allowed.
using InputList = std::vector<std::pair<std::string, InputValue>>;

// The answer (INVALID_INPUT) to a key that names no capability, the key in place of its "{}":
// a caller that has only the answer tells by it that no capability took the request up.
inline constexpr std::string_view MSG_UNKNOWN_CAPABILITY = "unknown capability '{}'";

// Computes the capability `key` (compared byte for byte) from `inputs`. Never fails otherwise
// than in the Outcome. A target given with a procedure's key changes nothing.
Outcome solve(const Pack& pack, std::string_view key, const InputList& inputs,
              const std::optional<std::string>& target);

// The procedure path of solve; the Outcome's target is always the procedure's primary output.
Outcome run_procedure(const Pack& pack, std::string_view key, const InputList& inputs);

// What a procedure run reads from its inputs before its checks and its run.
struct ReadInputs {
  std::unordered_map<std::string, double> si_values;
  std::vector<std::string> si_order;  // the number inputs in the order they first came
  ArgMap args;
  std::unordered_map<std::string, std::string> texts;
};

// One number input of a procedure's request varied again and again, as a figure samples it:
// solve(x) answers what solve answers for the request with that input's every entry written as
// x's shortest repr followed by the suffix, without reading the other inputs again or the unit
// text each time.
class VariedSolve {
 public:
  // Nothing when `key` is not a procedure, `name` is not one of its number inputs, another input
  // does not read, or the base value's text does not read back as the base itself.
  static std::optional<VariedSolve> prepare(const Pack& pack, std::string_view key, const InputList& inputs,
                                            std::string_view name, std::string_view suffix, double base);
  Outcome solve(double x);

 private:
  std::string text_for(double x) const;
  double si_of(double x) const;

  const Pack* pack_ = nullptr;
  const Procedure* procedure_ = nullptr;
  std::string key_, name_, suffix_;
  InputList inputs_;
  const Kind* kind_ = nullptr;
  std::optional<ParsedUnit> unit_;
  ReadInputs read_;
};

// INVALID_INPUT "cannot read {name}={value}: give a number and a unit of {kind} (e.g. '3 {unit}')."
Outcome cannot_read_outcome(std::string_view name, const InputValue& value, const Kind& kind);

}  // namespace ov::engine
