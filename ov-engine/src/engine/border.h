// The engine's border with the runtime: runtime values made from the engine's coerced inputs,
// JSON values made from results, and the two helpers procedures use next to it (taking a named
// keyword argument out of a dict, and the Fraction() built-in). It lives on the engine's side
// (it reads engine::InputArg) and keeps the runtime's namespace, where procedures call it.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "ov/engine/input_arg.h"
#include "ov/json/json.h"
#include "ov/py/value.h"

namespace ov::py {

// A new runtime value holding copies of the input's numbers and texts: float, int, str, bool,
// list of floats, list of lists of floats, or list of (from, to[, weight]) tuples. Never fails.
PyValue value_from_input(const engine::InputArg& arg);

// The JSON form of a result value. Never fails: what has no JSON number becomes null
// (non-finite floats, out-of-range big ints, functions, patterns, matches), -0.0 becomes 0.0,
// dict keys are their str() texts (a later equal text replaces the value in place), and a
// symbolic value that evaluates with no free symbol becomes its number, else its printed text.
// Containers nested deeper than MAX_JSON_NESTING (which only a cycle or a runaway procedure
// builds) become null, so a list that holds itself ends; and past MAX_JSON_CONTAINERS
// containers in one conversion the rest become null, so a value that shares itself many times
// over cannot make the conversion run without end.
inline constexpr size_t MAX_JSON_NESTING = 64;
inline constexpr size_t MAX_JSON_CONTAINERS = size_t{1} << 18;
json::Value value_to_json(const PyValue& v);

// Takes out the first entry whose key is a str with exactly this text and answers its value;
// later entries move down one place. Entries with keys of other kinds are passed over. The
// caller holds the dict's write borrow.
std::optional<PyValue> dict_remove_str(std::vector<DictEntry>& entries, std::string_view key);

// Fraction(numerator, denominator) with two arguments, Fraction(x) with any other count (no
// argument gives 0): a float exactly, a str as fraction_from_text reads it, bool, int, big int
// and Fraction as they are.
PyResult fraction_new(std::span<const PyValue> args);

}  // namespace ov::py
