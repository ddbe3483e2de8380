// Compiling patterns into their four PCRE2 forms, the per-thread pattern cache, and running
// the engine under its backtracking bounds: one match at a position, or all successive matches.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "ov/pyre/regex.h"

namespace ov::pyre {
namespace {

// The compile and match contexts of this thread, made on first use.
struct EngineContexts {
  pcre2_compile_context* compile = nullptr;
  pcre2_match_context* match = nullptr;

  EngineContexts() {
    compile = pcre2_compile_context_create(nullptr);
    match = pcre2_match_context_create(nullptr);
    if (compile == nullptr || match == nullptr) py::internal_failure("regular-expression contexts");
    // Python's '.' and '$' know only the line feed as a line end, whatever PCRE2 was built with.
    pcre2_set_newline(compile, PCRE2_NEWLINE_LF);
    pcre2_set_match_limit(match, MATCH_LIMIT);
    pcre2_set_depth_limit(match, MATCH_DEPTH_LIMIT);
    pcre2_set_heap_limit(match, MATCH_HEAP_LIMIT_KIB);
  }
  ~EngineContexts() {
    pcre2_compile_context_free(compile);
    pcre2_match_context_free(match);
  }
  EngineContexts(const EngineContexts&) = delete;
  EngineContexts& operator=(const EngineContexts&) = delete;
};

EngineContexts& contexts() {
  thread_local EngineContexts c;
  return c;
}

std::string engine_message(int code) {
  PCRE2_UCHAR buf[256];
  int n = pcre2_get_error_message(code, buf, sizeof buf);
  if (n < 0) return "error " + std::to_string(code);
  return std::string(reinterpret_cast<const char*>(buf), static_cast<size_t>(n));
}

struct MatchDataFree {
  void operator()(pcre2_match_data* md) const { pcre2_match_data_free(md); }
};
using MatchData = std::unique_ptr<pcre2_match_data, MatchDataFree>;

MatchData match_data_for(const pcre2_code* code) {
  MatchData md(pcre2_match_data_create_from_pattern(code, nullptr));
  if (!md) py::internal_failure("regular-expression match data");
  return md;
}

// One engine run. Nothing for no match, the captures for a match, a PyErr for a run-time error.
Result<std::optional<Captures>> run_once(const pcre2_code* code, std::string_view text, size_t offset, uint32_t options,
                                         pcre2_match_data* md) {
  int rc =
      pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), offset, options, md, contexts().match);
  if (rc == PCRE2_ERROR_NOMATCH) return std::optional<Captures>{};
  if (rc < 0) return re_error(engine_message(rc));
  if (rc == 0) py::internal_failure("regular-expression match data too small");
  uint32_t pairs = pcre2_get_ovector_count(md);
  const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
  Captures caps(pairs);
  for (uint32_t g = 0; g < pairs; ++g) {
    if (g < static_cast<uint32_t>(rc) && ov[2 * g] != PCRE2_UNSET) {
      caps[g] = GroupSpan{ov[2 * g], ov[2 * g + 1], true};
    }
  }
  return std::optional<Captures>(std::move(caps));
}

size_t next_char_offset(std::string_view text, size_t pos) {
  ++pos;
  while (pos < text.size() && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80) ++pos;
  return pos;
}

size_t byte_offset_of_char(std::string_view text, size_t chars) {
  size_t pos = 0;
  for (size_t n = 0; n < chars && pos < text.size(); ++n) pos = next_char_offset(text, pos);
  return pos;
}

// The per-thread cache: pattern text -> compiled pattern value. Bounded in entries and in the
// bytes of the texts it keys; the least recently used entries leave first.
struct PatternCache {
  struct Entry {
    PyValue pattern;
    uint64_t last_use = 0;
  };
  struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, Entry, TextHash, std::equal_to<>> map;
  size_t text_bytes = 0;
  uint64_t clock = 0;

  const PyValue* find(std::string_view text) {
    auto it = map.find(text);
    if (it == map.end()) return nullptr;
    it->second.last_use = ++clock;
    return &it->second.pattern;
  }

  void insert(const std::string& text, const PyValue& pattern) {
    if (text.size() > PATTERN_CACHE_MAX_TEXT_BYTES) return;
    while (!map.empty() &&
           (map.size() >= PATTERN_CACHE_MAX_ENTRIES || text_bytes + text.size() > PATTERN_CACHE_MAX_TEXT_BYTES)) {
      auto oldest = std::min_element(
          map.begin(), map.end(), [](const auto& a, const auto& b) { return a.second.last_use < b.second.last_use; });
      text_bytes -= oldest->first.size();
      map.erase(oldest);
    }
    map.emplace(text, Entry{pattern, ++clock});
    text_bytes += text.size();
  }
};

PatternCache& pattern_cache() {
  thread_local PatternCache cache;
  return cache;
}

// The anchoring of each form. Anchoring by option rather than by wrapping the text in
// "\A(?:...)\z" means the same, and cannot be undone by the pattern's own tail (a "#" comment
// under (?x) would swallow a closing parenthesis appended after it).
constexpr uint32_t FORM_OPTIONS[4] = {0, PCRE2_ANCHORED, PCRE2_ANCHORED | PCRE2_ENDANCHORED, PCRE2_ENDANCHORED};

Result<pcre2_code*> compile_form(const std::string& text, ReForm form) {
  int err = 0;
  PCRE2_SIZE err_offset = 0;
  // \C could split a character and break every position counted in characters.
  uint32_t options = PCRE2_UTF | PCRE2_UCP | PCRE2_NEVER_BACKSLASH_C | FORM_OPTIONS[static_cast<int>(form)];
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), options, &err, &err_offset,
                                   contexts().compile);
  if (code == nullptr) return re_error(engine_message(err));
  return code;
}

NamedGroups read_named_groups(const pcre2_code* code) {
  uint32_t count = 0, entry_size = 0;
  PCRE2_SPTR table = nullptr;
  pcre2_pattern_info(code, PCRE2_INFO_NAMECOUNT, &count);
  pcre2_pattern_info(code, PCRE2_INFO_NAMEENTRYSIZE, &entry_size);
  pcre2_pattern_info(code, PCRE2_INFO_NAMETABLE, &table);
  NamedGroups names;
  for (uint32_t i = 0; i < count; ++i) {
    PCRE2_SPTR e = table + static_cast<size_t>(i) * entry_size;
    uint32_t number = (static_cast<uint32_t>(e[0]) << 8) | e[1];
    names.emplace_back(std::string(reinterpret_cast<const char*>(e + 2)), number);
  }
  // The engine's table is sorted by name; Python lists names in group order.
  std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
  return names;
}

}  // namespace

RePattern::~RePattern() {
  for (pcre2_code* code : forms) pcre2_code_free(code);
}

std::unexpected<py::PyErr> re_error(std::string_view message) {
  return py::other_error("re.error: " + std::string(message));
}

size_t char_index(std::string_view text, size_t byte_offset) {
  size_t n = 0;
  byte_offset = std::min(byte_offset, text.size());
  for (size_t i = 0; i < byte_offset; ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++n;
  return n;
}

PyResult re_compile(std::string_view pattern_text) {
  PatternCache& cache = pattern_cache();
  if (const PyValue* hit = cache.find(pattern_text)) return *hit;

  std::string body = OV_TRY(rewrite_pattern(pattern_text));
  auto* pattern = new RePattern;
  PyValue value = PyValue::from_box(py::Tag::Pattern, pattern);  // frees the pattern on failure
  for (int f = 0; f < 4; ++f) pattern->forms[f] = OV_TRY(compile_form(body, static_cast<ReForm>(f)));

  const pcre2_code* search = pattern->forms[static_cast<int>(ReForm::Search)];
  pcre2_pattern_info(search, PCRE2_INFO_CAPTURECOUNT, &pattern->group_count);
  pattern->named_groups = read_named_groups(search);
  pattern->text = std::string(pattern_text);
  cache.insert(pattern->text, value);
  return value;
}

size_t pattern_cache_size() { return pattern_cache().map.size(); }

PyResult re_match(const RePattern& pattern, std::string_view method, const PyValue& subject, int64_t start) {
  std::string_view text = subject.str();
  size_t chars = char_index(text, text.size());
  size_t p = start <= 0 ? 0 : std::min(static_cast<uint64_t>(start), static_cast<uint64_t>(chars));

  ReForm form;
  uint32_t options = 0;
  if (p == 0) {
    if (method == "match") {
      form = ReForm::Match;
    } else if (method == "search") {
      form = ReForm::Search;
    } else if (method == "fullmatch") {
      form = ReForm::FullMatch;
    } else {
      py::internal_failure("re_match called with an unknown method");
    }
  } else {
    // A later start anchors the search form (or the end-anchored form) at the position: the
    // same match as searching from there and keeping only a match that begins there, without
    // trying the later positions.
    if (method == "fullmatch") {
      form = ReForm::EndAnchored;
      options = PCRE2_ANCHORED;
    } else if (method == "match") {
      form = ReForm::Search;
      options = PCRE2_ANCHORED;
    } else if (method == "search") {
      form = ReForm::Search;
    } else {
      py::internal_failure("re_match called with an unknown method");
    }
  }
  const pcre2_code* code = pattern.forms[static_cast<int>(form)];
  MatchData md = match_data_for(code);
  std::optional<Captures> caps = OV_TRY(run_once(code, text, byte_offset_of_char(text, p), options, md.get()));
  if (!caps) return PyValue::none();
  return match_from_captures(pattern, subject, std::move(*caps));
}

Result<std::vector<Captures>> re_collect_matches(const RePattern& pattern, std::string_view text, ReForm form) {
  const pcre2_code* code = pattern.forms[static_cast<int>(form)];
  MatchData md = match_data_for(code);
  std::vector<Captures> found;
  size_t pos = 0;
  bool have_previous = false;
  size_t previous_end = 0;
  uint32_t options = 0;  // the first run checks the text's UTF-8; later runs need not
  while (pos <= text.size()) {
    std::optional<Captures> caps = OV_TRY(run_once(code, text, pos, options, md.get()));
    options = PCRE2_NO_UTF_CHECK;
    if (!caps) break;
    size_t s = (*caps)[0].start, e = (*caps)[0].end;
    bool empty = e <= s;
    if (!(empty && have_previous && e == previous_end)) found.push_back(std::move(*caps));
    have_previous = true;
    previous_end = e;
    size_t next = empty ? next_char_offset(text, e) : e;
    if (next <= pos) next = next_char_offset(text, pos);  // always move on
    pos = next;
  }
  return found;
}

}  // namespace ov::pyre
