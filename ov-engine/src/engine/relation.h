// Relations: one equation between several quantities, solved for whichever one the caller
// leaves open. The solver picks, polishes and verifies a value from the relation's solved forms
// or names why there is none (a SolveIssue); the relation path turns that into an Outcome.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ov/engine/expr.h"
#include "ov/engine/outcome.h"
#include "ov/engine/pack.h"
#include "ov/engine/solve.h"

namespace ov::engine {

// Solved, or the reason why the target has no value.
struct SolveResult {
  enum class Kind : uint8_t {
    Solved,
    InputSign,            // a given value breaks its symbol's sign (value, symbol)
    ResultSign,           // every candidate breaks the target's sign (symbol, values)
    NoRealValue,          // (symbol)
    Ambiguous,            // several distinct values (symbol, values)
    OutOfRange,           // beyond the binary64 range (exponent, symbol)
    Cancellation,         // no certain digit survives (symbol)
    ImpossibleMagnitude,  // beyond the range with a forbidden sign (sign, exponent, symbol)
  };
  Kind kind = Kind::NoRealValue;
  double value = 0;  // Solved, InputSign
  double bound = 0;  // Solved: absolute error bound, +inf when none could be established
  std::string symbol;
  std::vector<double> values;
  double exponent = 0;
  double sign = 0;
};

// The value of `target` from the other symbols' SI values; `si_values` is only read.
SolveResult solve_for_target(const Relation& relation, std::string_view target, const SymbolMap& si_values);

// (|sum of residual terms| / scale, error bound / scale) at `values`; none when a term fails.
std::optional<std::pair<double, double>> relation_residual(const Relation& relation, const SymbolMap& values);

// The user's sentence for an issue; empty when its symbol is not one of `symbols`.
std::string describe_issue(const std::vector<RelationSymbol>& symbols, const Pack& pack, const SolveResult& issue,
                           const std::unordered_map<std::string, std::string>& texts);

// The value to 4 significant digits, then the unit when there is one.
std::string value_with_unit(std::string_view unit, double value);

// The relation symbol a caller's name denotes: its name, kind/role, kind, a label phrase or its
// description, each only when unique.
std::optional<std::string> resolve_quantity(const std::vector<RelationSymbol>& symbols, const Pack& pack,
                                            std::string_view text);

// The SI unit of a kind; empty when the Pack has no such kind.
std::string unit_of_kind(const Pack& pack, std::string_view kind);

// The relation path of solve: `key` is the relation's key as the caller gave it.
Outcome solve_relation(const Pack& pack, const Relation& relation, std::string_view key, const InputList& inputs,
                       const std::optional<std::string>& target);

}  // namespace ov::engine
