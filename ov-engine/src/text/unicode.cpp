// Unicode helpers on ICU: UTF-8 walking, case mappings and character properties.
#include "ov/text/unicode.h"

#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace ov::text {

// ---- UTF-8 -------------------------------------------------------------------------------

std::optional<Decoded> decode_utf8(std::string_view text, size_t pos) {
  if (pos >= text.size()) return std::nullopt;
  unsigned char lead = static_cast<unsigned char>(text[pos]);
  if (lead < 0x80) return Decoded{lead, pos + 1};
  // A sequence is at most four bytes, so a window keeps ICU's 32-bit indices safe.
  const auto* s = reinterpret_cast<const uint8_t*>(text.data() + pos);
  int32_t length = static_cast<int32_t>(std::min<size_t>(4, text.size() - pos));
  int32_t i = 0;
  UChar32 c;
  U8_NEXT_OR_FFFD(s, i, length, c);
  return Decoded{static_cast<char32_t>(c), pos + static_cast<size_t>(i)};
}

void append_utf8(std::string& out, char32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = REPLACEMENT_CHARACTER;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string encode_utf8(char32_t cp) {
  std::string out;
  append_utf8(out, cp);
  return out;
}

std::optional<size_t> first_invalid_utf8(std::string_view text) {
  size_t pos = 0;
  while (pos < text.size()) {
    if (static_cast<unsigned char>(text[pos]) < 0x80) {
      ++pos;
      // Texts are mostly ASCII: eight bytes at a time while none has its high bit set.
      uint64_t w;
      while (pos + 8 <= text.size() && (std::memcpy(&w, text.data() + pos, 8), (w & 0x8080808080808080ull) == 0))
        pos += 8;
      continue;
    }
    const auto* s = reinterpret_cast<const uint8_t*>(text.data() + pos);
    int32_t length = static_cast<int32_t>(std::min<size_t>(4, text.size() - pos));
    int32_t i = 0;
    UChar32 c;
    U8_NEXT(s, i, length, c);
    if (c < 0) return pos;
    pos += static_cast<size_t>(i);
  }
  return std::nullopt;
}

std::vector<char32_t> code_points(std::string_view text) {
  std::vector<char32_t> out;
  out.reserve(text.size());
  size_t pos = 0;
  while (auto d = decode_utf8(text, pos)) {
    out.push_back(d->cp);
    pos = d->next;
  }
  return out;
}

size_t char_count(std::string_view text) {
  size_t n = 0;
  size_t pos = 0;
  while (auto d = decode_utf8(text, pos)) {
    ++n;
    pos = d->next;
  }
  return n;
}

size_t byte_offset(std::string_view text, size_t index) {
  size_t pos = 0;
  for (size_t k = 0; k < index; ++k) {
    auto d = decode_utf8(text, pos);
    if (!d) return text.size();
    pos = d->next;
  }
  return pos;
}

size_t char_index(std::string_view text, size_t offset) {
  offset = std::min(offset, text.size());
  size_t n = 0;
  for (size_t pos = 0; pos < offset;) {
    pos = decode_utf8(text, pos)->next;
    ++n;
  }
  return n;
}

// ---- Case mapping ------------------------------------------------------------------------

namespace {

// The root locale: no language-specific rules (Turkish dotless i, Lithuanian dots).
constexpr const char* ROOT = "";

// ICU takes 32-bit lengths; longer texts go in pieces cut at character boundaries, which is
// exact for the mappings below (none looks across a piece, see to_lower for the one that would).
constexpr size_t PIECE = size_t{1} << 30;

template <class Map>
void map_in_pieces(std::string& out, std::string_view text, Map map) {
  while (!text.empty()) {
    size_t n = text.size();
    if (n > PIECE) {
      n = PIECE;
      while (n > PIECE - 4 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    }
    icu::StringByteSink<std::string> sink(&out);
    UErrorCode err = U_ZERO_ERROR;
    map(icu::StringPiece(text.data(), static_cast<int32_t>(n)), sink, err);
    text.remove_prefix(n);
  }
}

// Whether every byte is ASCII, where the root case mappings are those of 'a'..'z' and 'A'..'Z'.
bool all_ascii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

void upper_into(std::string& out, std::string_view text) {
  if (all_ascii(text)) {
    for (char c : text) out.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
    return;
  }
  map_in_pieces(out, text, [](icu::StringPiece s, icu::ByteSink& sink, UErrorCode& err) {
    icu::CaseMap::utf8ToUpper(ROOT, 0, s, sink, nullptr, err);
  });
}

void lower_run_into(std::string& out, std::string_view text) {
  map_in_pieces(out, text, [](icu::StringPiece s, icu::ByteSink& sink, UErrorCode& err) {
    icu::CaseMap::utf8ToLower(ROOT, 0, s, sink, nullptr, err);
  });
}

constexpr std::string_view CAPITAL_SIGMA_UTF8 = "\xCE\xA3";

bool is_case_ignorable(char32_t cp) { return u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_CASE_IGNORABLE); }

// The character that ends just before byte `pos` and where it starts.
std::optional<std::pair<char32_t, size_t>> decode_before(std::string_view text, size_t pos) {
  if (pos == 0) return std::nullopt;
  size_t start = pos - 1;
  while (start > 0 && pos - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  auto d = decode_utf8(text, start);
  if (d->next != pos) return std::pair<char32_t, size_t>{REPLACEMENT_CHARACTER, pos - 1};
  return std::pair<char32_t, size_t>{d->cp, start};
}

// The Final_Sigma condition for the capital sigma at [at, after) of `context`: a cased letter
// before it and none after it, case-ignorable characters (apostrophes, combining marks) skipped.
bool sigma_is_final(std::string_view context, size_t at, size_t after) {
  bool cased_before = false;
  size_t pos = at;
  while (auto prev = decode_before(context, pos)) {
    if (!is_case_ignorable(prev->first)) {
      cased_before = is_cased(prev->first);
      break;
    }
    pos = prev->second;
  }
  if (!cased_before) return false;
  pos = after;
  while (auto d = decode_utf8(context, pos)) {
    if (!is_case_ignorable(d->cp)) return !is_cased(d->cp);
    pos = d->next;
  }
  return true;
}

// Only the capital sigma depends on its neighbours, so the runs between sigmas go to ICU as
// they are and each sigma is judged in the whole text.
void lower_into(std::string& out, std::string_view text) {
  if (all_ascii(text)) {
    for (char c : text) out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    return;
  }
  size_t run = 0;
  while (run < text.size()) {
    size_t sigma = text.find(CAPITAL_SIGMA_UTF8, run);
    if (sigma == std::string_view::npos) sigma = text.size();
    lower_run_into(out, text.substr(run, sigma - run));
    if (sigma == text.size()) break;
    size_t after = sigma + CAPITAL_SIGMA_UTF8.size();
    append_utf8(out, sigma_is_final(text, sigma, after) ? 0x03C2 : 0x03C3);
    run = after;
  }
}

}  // namespace

std::string to_lower(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  lower_into(out, text);
  return out;
}

std::string to_upper(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  upper_into(out, text);
  return out;
}

std::string to_title(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t space = text.find(' ', pos);
    if (space == std::string_view::npos) space = text.size();
    std::string_view piece = text.substr(pos, space - pos);
    if (auto first = decode_utf8(piece, 0)) {
      upper_into(out, piece.substr(0, first->next));
      // The rest is lower-cased as a text of its own: its first letter has no cased letter
      // before it, whatever the piece starts with.
      lower_into(out, piece.substr(first->next));
    }
    if (space == text.size()) break;
    out.push_back(' ');
    pos = space + 1;
  }
  return out;
}

std::string casefold(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  map_in_pieces(out, text, [](icu::StringPiece s, icu::ByteSink& sink, UErrorCode& err) {
    icu::CaseMap::utf8Fold(U_FOLD_CASE_DEFAULT, s, sink, nullptr, err);
  });
  return out;
}

// ---- Character properties ----------------------------------------------------------------

namespace {
UChar32 icu_cp(char32_t cp) { return static_cast<UChar32>(cp); }
int32_t numeric_type(char32_t cp) { return u_getIntPropertyValue(icu_cp(cp), UCHAR_NUMERIC_TYPE); }
}  // namespace

bool is_white_space(char32_t cp) { return u_hasBinaryProperty(icu_cp(cp), UCHAR_WHITE_SPACE); }
bool is_alphabetic(char32_t cp) { return u_hasBinaryProperty(icu_cp(cp), UCHAR_ALPHABETIC); }
bool is_number_category(char32_t cp) { return (U_GET_GC_MASK(icu_cp(cp)) & U_GC_N_MASK) != 0; }
bool is_cased(char32_t cp) { return u_hasBinaryProperty(icu_cp(cp), UCHAR_CASED); }

bool is_alpha(char32_t cp) { return (U_GET_GC_MASK(icu_cp(cp)) & U_GC_L_MASK) != 0; }
bool is_decimal(char32_t cp) { return numeric_type(cp) == U_NT_DECIMAL; }
bool is_digit(char32_t cp) {
  int32_t t = numeric_type(cp);
  return t == U_NT_DECIMAL || t == U_NT_DIGIT;
}
bool is_numeric(char32_t cp) { return numeric_type(cp) != U_NT_NONE; }
bool is_alnum(char32_t cp) { return is_alpha(cp) || is_numeric(cp); }

bool is_space(char32_t cp) {
  if (u_charType(icu_cp(cp)) == U_SPACE_SEPARATOR) return true;
  UCharDirection d = u_charDirection(icu_cp(cp));
  return d == U_WHITE_SPACE_NEUTRAL || d == U_BLOCK_SEPARATOR || d == U_SEGMENT_SEPARATOR;
}

}  // namespace ov::text
