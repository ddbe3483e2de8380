// Python-syntax regular expressions on PCRE2: compiled patterns (tag 13) and matches (tag 14),
// the per-thread pattern cache, matching, split, sub, and the methods reached by name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ov/py/value.h"

struct pcre2_real_code_8;

namespace ov::pyre {

using py::PyResult;
using py::PyValue;
using py::Result;

// The byte span of one group in one match; `present` is false for a group that took no part.
struct GroupSpan {
  size_t start = 0;
  size_t end = 0;
  bool present = false;
};

// What the engine reports for one match: groups 0 to n, byte offsets into the UTF-8 subject.
using Captures = std::vector<GroupSpan>;

using NamedGroups = std::vector<std::pair<std::string, uint32_t>>;  // in group order

// The four compiled forms of one rewritten pattern: as written, anchored at the start, at both
// ends, and at the end of the text.
enum class ReForm : uint8_t { Search, Match, FullMatch, EndAnchored };

// The payload of a compiled pattern. Built once, never changed; shared by the cache and values.
struct RePattern : py::Box {
  pcre2_real_code_8* forms[4] = {nullptr, nullptr, nullptr, nullptr};  // indexed by ReForm
  NamedGroups named_groups;
  std::string text;          // the pattern as given, for its repr and the cache key
  uint32_t group_count = 0;  // not counting group 0

  RePattern() = default;
  RePattern(const RePattern&) = delete;
  RePattern& operator=(const RePattern&) = delete;
  ~RePattern() override;
};

// The payload of a match: all group spans, the pattern's names, and a share of the subject str.
struct ReMatch : py::Box {
  Captures spans;
  NamedGroups named_groups;
  PyValue subject;  // the str that was searched

  std::string_view subject_text() const { return subject.str(); }
};

inline const RePattern& as_pattern(const PyValue& v) {
  OV_ASSERT(v.is(py::Tag::Pattern));
  return v.box_as<RePattern>();
}
inline const ReMatch& as_match(const PyValue& v) {
  OV_ASSERT(v.is(py::Tag::Match));
  return v.box_as<ReMatch>();
}

// Bounds of the per-thread pattern cache; the least recently used pattern leaves first.
inline constexpr size_t PATTERN_CACHE_MAX_ENTRIES = 256;
inline constexpr size_t PATTERN_CACHE_MAX_TEXT_BYTES = size_t{1} << 20;

// Backtracking bounds of every match, so that no pattern can hang or exhaust memory: the
// engine's call budget, its backtracking depth, and its heap in KiB.
inline constexpr uint32_t MATCH_LIMIT = 2'000'000;
inline constexpr uint32_t MATCH_DEPTH_LIMIT = 200'000;
inline constexpr uint32_t MATCH_HEAP_LIMIT_KIB = 64 * 1024;

// PyErr of kind Other with the text "re.error: {}".
std::unexpected<py::PyErr> re_error(std::string_view message);

// Python's pattern syntax in the engine's (see the .cpp for the rules); a lone trailing
// backslash is the bad-escape error.
Result<std::string> rewrite_pattern(std::string_view python_pattern);

// A compiled pattern value (tag 13) for the text, from this thread's cache when it is there.
PyResult re_compile(std::string_view pattern_text);

// Number of patterns in this thread's cache.
size_t pattern_cache_size();

// Python's match / search / fullmatch at a character position (clamped to the text): a match
// value (tag 14) or None. `method` is "match", "search" or "fullmatch"; `subject` is a str.
PyResult re_match(const RePattern& pattern, std::string_view method, const PyValue& subject, int64_t start);

// Every successive match of one form over the text. After an empty match the next search
// starts one character further on, and an empty match that ends where the previous match
// ended is not reported (so 'a*' over 'baa' gives (0,0) and (1,3) only).
Result<std::vector<Captures>> re_collect_matches(const RePattern& pattern, std::string_view text,
                                                 ReForm form = ReForm::Search);

// A match value built from one match's captures; the subject str is shared, not copied.
PyValue match_from_captures(const RePattern& pattern, const PyValue& subject, Captures captures);

// The group a key names: a str by name, an int by number; anything else is an Index error.
Result<uint32_t> match_group_index(const ReMatch& match, const PyValue& key);

// The text of the group a key names as a new str, or None for a group that took no part.
PyResult match_group(const ReMatch& match, const PyValue& key);

// The methods of a match by name: group, groups, start, end, span; "Match.{}" otherwise.
PyResult match_groups(const ReMatch& match, std::string_view name, std::span<const PyValue> args);

// The pieces of the text between matches, with each match's groups between them; maxsplit of
// 0 or less means no limit.
PyResult re_split(const RePattern& pattern, std::string_view text, int64_t maxsplit);

// Every match replaced by a str template (\1, \g<name>, ...) or a function value's result.
PyResult re_sub(const RePattern& pattern, const PyValue& repl, const PyValue& subject);

// The text of group `number` for a template reference: empty for a group that took no part,
// "invalid group reference {}" beyond the pattern's groups.
Result<std::string_view> match_group_text(std::string_view subject, const Captures& captures, uint32_t group_count,
                                          uint64_t number);

// Character index of a byte offset into a UTF-8 text.
size_t char_index(std::string_view text, size_t byte_offset);

// The methods of a compiled pattern by name (match, search, split, sub); "re.{}" otherwise.
PyResult pattern_method(const PyValue& pattern, std::string_view name, std::span<const PyValue> args);

// The methods of a match by name; every name goes to match_groups.
PyResult match_method(const PyValue& match, std::string_view name, std::span<const PyValue> args);

// The re module's functions by name: compile, search, match, fullmatch, split, sub. The
// pattern argument is a str or a compiled pattern; "re.{}" for any other name.
PyResult re_module_call(std::string_view name, std::span<const PyValue> args);

}  // namespace ov::pyre
