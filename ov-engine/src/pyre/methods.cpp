// The methods of compiled patterns and matches, and the re module's functions, by name: each
// checks its arguments and hands the work to the matching operations.
#include <string>

#include "ov/py/convert.h"
#include "ov/pyre/regex.h"

namespace ov::pyre {
namespace {

// The message is the name followed by "()", for example "match()".
std::unexpected<py::PyErr> bare_call_error(std::string_view name) { return py::type_error(std::string(name) + "()"); }

Result<std::string_view> str_arg(const PyValue& v) {
  if (!v.is(py::Tag::Str)) return py::type_error(std::string(py::MSG_STR_REQUIRED));
  return v.str();
}

// An absent optional integer is 0. That means the start of the text for match and search, and no
// limit for split.
Result<int64_t> position_arg(std::span<const PyValue> args, size_t i) {
  if (args.size() <= i) return int64_t{0};
  return py::value_to_i64(args[i]);
}

// match and search take (string[, pos]), split takes (string[, maxsplit]), and sub takes (repl,
// string). Any other name, fullmatch included, is unsupported here.
PyResult run_pattern_method(const RePattern& p, std::string_view name, std::span<const PyValue> args) {
  if (name == "match" || name == "search") {
    if (args.empty()) return bare_call_error(name);
    // This only validates the argument. re_match receives the original value because the match
    // keeps it as its subject.
    OV_TRY(str_arg(args[0]));
    int64_t start = OV_TRY(position_arg(args, 1));
    return re_match(p, name, args[0], start);
  }
  if (name == "split") {
    if (args.empty()) return bare_call_error(name);
    std::string_view text = OV_TRY(str_arg(args[0]));
    int64_t maxsplit = OV_TRY(position_arg(args, 1));
    return re_split(p, text, maxsplit);
  }
  if (name == "sub") {
    if (args.size() < 2) return bare_call_error(name);
    // Only the subject is checked here; re_sub checks repl once something matches.
    OV_TRY(str_arg(args[1]));
    return re_sub(p, args[0], args[1]);
  }
  return py::unsupported("re." + std::string(name));
}

// The pattern argument of a module function: a compiled pattern as it is, or a str compiled
// through the cache.
PyResult pattern_arg(const PyValue& v) {
  if (v.is(py::Tag::Pattern)) return v;
  std::string_view text = OV_TRY(str_arg(v));
  return re_compile(text);
}

std::unexpected<py::PyErr> missing_argument(std::string_view name) {
  return py::type_error(std::string(name) + "() missing an argument");
}

}  // namespace

PyResult pattern_method(const PyValue& pattern, std::string_view name, std::span<const PyValue> args) {
  return run_pattern_method(as_pattern(pattern), name, args);
}

PyResult match_method(const PyValue& match, std::string_view name, std::span<const PyValue> args) {
  return match_groups(as_match(match), name, args);
}

// The module forms take the pattern first, as a compiled pattern or as text compiled through the
// cache. search, match and fullmatch always start at position 0.
PyResult re_module_call(std::string_view name, std::span<const PyValue> args) {
  if (name == "compile") {
    if (args.empty()) return missing_argument(name);
    return pattern_arg(args[0]);
  }
  if (name == "search" || name == "match" || name == "fullmatch") {
    if (args.size() < 2) return missing_argument(name);
    PyValue p = OV_TRY(pattern_arg(args[0]));
    OV_TRY(str_arg(args[1]));
    return re_match(as_pattern(p), name, args[1], 0);
  }
  if (name == "split") {
    if (args.size() < 2) return missing_argument(name);
    PyValue p = OV_TRY(pattern_arg(args[0]));
    std::string_view text = OV_TRY(str_arg(args[1]));
    int64_t maxsplit = OV_TRY(position_arg(args, 2));
    return re_split(as_pattern(p), text, maxsplit);
  }
  if (name == "sub") {
    if (args.size() < 3) return missing_argument(name);
    PyValue p = OV_TRY(pattern_arg(args[0]));
    OV_TRY(str_arg(args[2]));
    return re_sub(as_pattern(p), args[1], args[2]);
  }
  return py::unsupported("re." + std::string(name));
}

}  // namespace ov::pyre
