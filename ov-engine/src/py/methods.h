// Method calls on runtime values: the one entry by receiver kind and method name, the argument
// helpers every method shares, and the method families of str and containers.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ov/py/ops.h"
#include "ov/py/value.h"

namespace ov::py {

// Methods build texts and lists whose size the arguments choose (padding, joins, splits, list
// growth); they keep to the result bounds of py/ops.h.

// Runs the method `name` of the receiver's kind with positional arguments. The receiver and the
// arguments are borrowed; what the method keeps or returns is a new share. Methods that change
// a list, dict or set change the shared payload in place and answer None. An unknown name is
// Unsupported with the kind's text: "str.{}", "method .{}", "method set.{}", "re.{}",
// "expression method .{}", "polynomial method .{}".
PyResult call_method(const PyValue& receiver, std::string_view name, std::span<const PyValue> args);

// A new share of argument i; Type "{}() missing an argument" with the method name when absent.
PyResult method_arg(std::span<const PyValue> args, size_t i, std::string_view method);

// The text of argument i; Type "missing argument" when absent, "a str is required" for a
// value of another kind.
Result<std::string> method_arg_str(std::span<const PyValue> args, size_t i);

// The optional start position (argument 1) of find, index and count: the text from that
// character on with the start's character index, or nothing when the start lies beyond the
// end. No argument 1, or None, starts at 0; a negative start counts from the end.
struct TextFrom {
  std::string_view rest;
  size_t start;  // in characters
};
Result<std::optional<TextFrom>> slice_from_start(std::string_view text, std::span<const PyValue> args);

// The method families, by receiver kind; call_method chooses among them by tag, and each
// family reports its own unknown names. The receiver's tag is the family's kind.
PyResult str_method(std::string_view s, std::string_view name, std::span<const PyValue> args);
PyResult list_method(const PyValue& list, std::string_view name, std::span<const PyValue> args);
PyResult tuple_method(const PyValue& tuple, std::string_view name, std::span<const PyValue> args);
PyResult dict_method(const PyValue& dict, std::string_view name, std::span<const PyValue> args);
PyResult set_method(const PyValue& set, std::string_view name, std::span<const PyValue> args);

}  // namespace ov::py
