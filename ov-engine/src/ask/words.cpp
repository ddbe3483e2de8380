// The word layer: tokenizer, word normalisation, content words and vocabulary expansion.
#include "ov/ask/words.h"

#include <algorithm>
#include <bit>
#include <optional>

#include "ov/num/number_text.h"
#include "ov/text/unicode.h"

namespace ov::ask {

namespace {

bool is_digit(char32_t c) { return c >= U'0' && c <= U'9'; }
bool is_ws(char32_t c) { return text::is_white_space(c); }
bool is_letter(char32_t c) { return text::is_alphabetic(c); }

// The reserve counts characters, a lower bound on the bytes written.
std::string utf8(const std::u32string_view chars) {
  std::string out;
  out.reserve(chars.size());
  for (char32_t c : chars) text::append_utf8(out, c);
  return out;
}

// The character pass: the first 2000 characters, with typographic marks read as their ASCII forms.
std::u32string character_pass(std::string_view text) {
  std::u32string out;
  size_t pos = 0;
  size_t count = 0;
  // Decoding stops at the character limit or at the first sequence decode_utf8 rejects, so
  // anything after invalid UTF-8 is dropped. The limit counts input characters: one ≤ becomes the
  // two characters "<=".
  while (count < MAX_QUESTION_CHARS) {
    std::optional<text::Decoded> d = text::decode_utf8(text, pos);
    if (!d) break;
    pos = d->next;
    ++count;
    switch (d->cp) {
      case 0x00A0: out.push_back(U' '); break;
      case 0x00B7:
      case 0x00D7:
      case 0x22C5: out.push_back(U'*'); break;
      case 0x2013:
      case 0x2014:
      case 0x2212: out.push_back(U'-'); break;
      case 0x2018:
      case 0x2019: out.push_back(U'\''); break;
      case 0x201C:
      case 0x201D: out.push_back(U'"'); break;
      case 0x2264: out.append(U"<="); break;
      case 0x2265: out.append(U">="); break;
      default: out.push_back(d->cp);
    }
  }
  return out;
}

// A part of a parenthesised list: optional sign, digits with an optional point, optional exponent.
bool is_decimal_number_text(std::u32string_view s) {
  size_t i = 0;
  if (i < s.size() && (s[i] == U'+' || s[i] == U'-')) ++i;
  size_t digits = 0;
  while (i < s.size() && is_digit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == U'.') {
    ++i;
    while (i < s.size() && is_digit(s[i])) ++i, ++digits;
  }
  // Digits on either side of the point count together, so ".5" and "5." pass and a lone "." fails.
  // An exponent must have its own digits, so "1e" fails.
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == U'e' || s[i] == U'E')) {
    ++i;
    if (i < s.size() && (s[i] == U'+' || s[i] == U'-')) ++i;
    size_t exp_digits = 0;
    while (i < s.size() && is_digit(s[i])) ++i, ++exp_digits;
    if (exp_digits == 0) return false;
  }
  return i == s.size();
}

std::u32string_view trim_ws(std::u32string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && is_ws(s[b])) ++b;
  while (e > b && is_ws(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// The rewritten text of a parenthesised list of 2 to 2000 numbers starting at `open`, or nothing.
std::optional<std::pair<std::u32string, size_t>> paren_list(const std::u32string& s, size_t open) {
  // The scan stops at the first parenthesis of either kind, so a nested "(" or a missing ")" means
  // no list.
  size_t close = open + 1;
  while (close < s.size() && s[close] != U'(' && s[close] != U')') ++close;
  if (close >= s.size() || s[close] != U')') return std::nullopt;
  std::u32string_view inside(s.data() + open + 1, close - open - 1);
  std::vector<std::u32string_view> parts;
  size_t start = 0;
  while (true) {
    size_t comma = inside.find(U',', start);
    std::u32string_view part = inside.substr(start, comma == std::u32string_view::npos ? inside.npos : comma - start);
    parts.push_back(trim_ws(part));
    // Giving up once past 2000 parts bounds the work on a long list.
    if (parts.size() > 2000) return std::nullopt;
    if (comma == std::u32string_view::npos) break;
    start = comma + 1;
  }
  // A single value such as "(5)" is not a list; its parentheses stay symbols.
  if (parts.size() < 2) return std::nullopt;
  std::u32string rewritten = U"(";
  for (size_t i = 0; i < parts.size(); ++i) {
    std::u32string_view p = parts[i];
    // Each part must hold a digit, use only number characters and read as a decimal number. The
    // parts are rejoined with ", ", so "(1,2.5, -3)" becomes "(1, 2.5, -3)", and the returned
    // position is just past the ")".
    if (p.empty() || !std::any_of(p.begin(), p.end(), is_digit)) return std::nullopt;
    for (char32_t c : p)
      if (!is_digit(c) && c != U'+' && c != U'-' && c != U'.' && c != U'e' && c != U'E') return std::nullopt;
    if (!is_decimal_number_text(p)) return std::nullopt;
    if (i > 0) rewritten.append(U", ");
    rewritten.append(p);
  }
  rewritten.push_back(U')');
  return std::make_pair(std::move(rewritten), close + 1);
}

// A sign starts a number only after white space or one of these openers, so in "a-3" the minus
// stays a symbol and "3" is a number of its own.
bool opens_signed_number(char32_t before) {
  return is_ws(before) || std::u32string_view(U"([{,=:;<>").find(before) != std::u32string_view::npos;
}

// The end of the number starting at `i`, or nothing when no number starts there.
std::optional<size_t> number_end(const std::u32string& s, size_t i) {
  auto digit_at = [&](size_t k) { return k < s.size() && is_digit(s[k]); };
  size_t k = i;
  // `i` is inside the text, because the tokenizer calls this only while i is below the size.
  if (s[k] == U'+' || s[k] == U'-') {
    bool next_ok = digit_at(k + 1) || (k + 1 < s.size() && s[k + 1] == U'.' && digit_at(k + 2));
    if (!next_ok || (k > 0 && !opens_signed_number(s[k - 1]))) return std::nullopt;
    ++k;
  } else if (s[k] == U'.') {
    if (!digit_at(k + 1)) return std::nullopt;
  } else if (!is_digit(s[k])) {
    return std::nullopt;
  }
  while (digit_at(k)) ++k;
  // A point is taken only with a digit after it, so in "5." the number is "5" and the point is a
  // symbol.
  if (k < s.size() && s[k] == U'.' && digit_at(k + 1)) {
    ++k;
    while (digit_at(k)) ++k;
  }
  if (k < s.size() && (s[k] == U'e' || s[k] == U'E')) {
    size_t e = k + 1;
    if (e < s.size() && (s[e] == U'+' || s[e] == U'-')) ++e;
    if (digit_at(e)) {
      while (digit_at(e)) ++e;
      // An exponent followed by a letter is not taken: "2e5" is one number, but "2e5x" reads "2"
      // and then the word "e5x".
      if (!(e < s.size() && is_letter(s[e]))) k = e;
    }
  }
  return k;
}

QuestionToken make_token(std::string raw, TokenKind kind, bool space_before) {
  QuestionToken t;
  // List tokens keep their case in lower_text, so a list such as "(1E5, 2)" is not lowered.
  t.lower_text = kind == TokenKind::List ? raw : text::to_lower(raw);
  t.raw_text = std::move(raw);
  t.space_before = space_before;
  t.token_kind = kind;
  return t;
}

}  // namespace

bool is_stop_word(std::string_view word) {
  return std::find(STOP_WORDS.begin(), STOP_WORDS.end(), word) != STOP_WORDS.end();
}

size_t char_length(std::string_view text) { return text::char_count(text); }

TokenList tokenize_question(std::string_view input) {
  const std::u32string s = character_pass(input);
  TokenList tokens;
  size_t i = 0;
  // Tokens stop at MAX_QUESTION_TOKENS, and the rest of the text is ignored.
  while (i < s.size() && tokens.size() < MAX_QUESTION_TOKENS) {
    const char32_t c = s[i];
    if (is_ws(c)) {
      ++i;
      continue;
    }
    const bool space_before = i == 0 || is_ws(s[i - 1]);
    if (c == U'[') {
      // Brackets nest by depth, and the whole balanced span becomes one List token whatever it
      // holds; without a matching "]" only the "[" becomes a symbol.
      size_t depth = 0, k = i;
      for (; k < s.size(); ++k) {
        if (s[k] == U'[')
          ++depth;
        else if (s[k] == U']' && --depth == 0)
          break;
      }
      if (k < s.size()) {
        tokens.push_back(make_token(utf8(std::u32string_view(s).substr(i, k + 1 - i)), TokenKind::List, space_before));
        i = k + 1;
        continue;
      }
      tokens.push_back(make_token("[", TokenKind::Symbol, space_before));
      ++i;
      continue;
    }
    // A "(" that does not open a number list falls through to the number, word and symbol cases
    // and ends up a one-character symbol.
    if (c == U'(' && i + 1 < s.size()) {
      if (auto list = paren_list(s, i)) {
        tokens.push_back(make_token(utf8(list->first), TokenKind::List, space_before));
        i = list->second;
        continue;
      }
    }
    if (std::optional<size_t> end = number_end(s, i)) {
      QuestionToken t = make_token(utf8(std::u32string_view(s).substr(i, *end - i)), TokenKind::Number, space_before);
      // When parse_float_text yields nothing, the token keeps its default number_value.
      t.number_value = num::parse_float_text(t.raw_text).value_or(t.number_value);
      tokens.push_back(std::move(t));
      i = *end;
      continue;
    }
    if (is_letter(c) || c == U'_') {
      size_t k = i + 1;
      while (k < s.size()) {
        char32_t d = s[k];
        // Letters, digits, number-category characters and underscores continue a word. A dash or
        // apostrophe joins only when a letter follows, so "x-ray" and "don't" are single words
        // while "x-2" splits.
        if (is_letter(d) || is_digit(d) || text::is_number_category(d) || d == U'_') {
          ++k;
        } else if ((d == U'-' || d == U'\'') && k + 1 < s.size() && is_letter(s[k + 1])) {
          k += 2;
        } else {
          break;
        }
      }
      tokens.push_back(make_token(utf8(std::u32string_view(s).substr(i, k - i)), TokenKind::Word, space_before));
      i = k;
      continue;
    }
    tokens.push_back(make_token(utf8(std::u32string_view(&s[i], 1)), TokenKind::Symbol, space_before));
    ++i;
  }
  return tokens;
}

std::string normalize_word(std::string_view word) {
  static constexpr std::pair<std::string_view, std::string_view> GREEK[] = {
      {"\u03BC", "mu"},   {"\u00B5", "mu"},    {"\u03B4", "delta"},  {"\u0394", "delta"},
      {"\u03C0", "pi"},   {"\u03C3", "sigma"}, {"\u03BB", "lambda"}, {"\u03B1", "alpha"},
      {"\u03B2", "beta"}, {"\u03C1", "rho"},   {"\u03B8", "theta"},  {"\u03C9", "omega"}};
  for (const auto& [letter, name] : GREEK)
    if (word == letter) return std::string(name);
  // "times" is kept whole, since the plural rule below would turn it into "time".
  if (word == "times") return std::string(word);
  // Lengths are counted in characters. A word over 4 characters ending in "ies" takes "y"
  // ("densities" to "density"). One of 4 or more ending in a single "s" but not "ss", "us" or "is"
  // loses it ("forces" to "force"), while "stress", "radius", "axis" and "gas" stay.
  const size_t n = char_length(word);
  if (n > 4 && word.ends_with("ies")) return std::string(word.substr(0, word.size() - 3)) + "y";
  if (n >= 4 && word.ends_with("s") && !word.ends_with("ss") && !word.ends_with("us") && !word.ends_with("is"))
    return std::string(word.substr(0, word.size() - 1));
  return std::string(word);
}

std::vector<std::string> content_words(std::string_view text) {
  std::vector<std::string> out;
  for (const QuestionToken& t : tokenize_question(text)) {
    if (t.token_kind != TokenKind::Word) continue;
    std::string w;
    for (char ch : t.lower_text)
      if (ch != '\'') w.push_back(ch);
    std::string normal = normalize_word(w);
    // The whole word is kept only when neither its typed nor its normalised form is a stop word. A
    // hyphenated word also adds each non-empty piece that is not a stop word, so "x-ray" yields
    // "x-ray" and then "x" and "ray" unless they are stop words.
    if (!is_stop_word(w) && !is_stop_word(normal)) out.push_back(std::move(normal));
    if (w.find('-') == std::string::npos) continue;
    size_t start = 0;
    while (start <= w.size()) {
      size_t dash = w.find('-', start);
      std::string_view part = std::string_view(w).substr(start, dash == std::string::npos ? w.npos : dash - start);
      if (!part.empty() && !is_stop_word(part)) out.push_back(normalize_word(part));
      if (dash == std::string::npos) break;
      start = dash + 1;
    }
  }
  return out;
}

namespace {

// The Levenshtein distance of a and b when it is at most `limit`, else limit + 1. Only the band
// of width 2 * limit + 1 around the diagonal can hold a distance within the limit.
size_t bounded_distance(std::u32string_view a, std::u32string_view b, size_t limit) {
  // With `a` as the shorter side, a length difference above the limit already exceeds it.
  if (a.size() > b.size()) std::swap(a, b);
  const size_t n = a.size(), m = b.size();
  const size_t over = limit + 1;
  if (m - n > limit) return over;
  if (limit == 1) {
    // One edit: a single substitution between equal lengths, or one character more in b.
    size_t i = 0;
    while (i < n && a[i] == b[i]) ++i;
    // When `a` is a prefix of `b`, the distance is the length difference, 0 or 1 here: "force" and
    // "forces" give 1.
    if (i == n) return m - n;
    // Equal lengths differing once, as "mass" and "mast", must agree after the mismatch.
    if (n == m) return a.substr(i + 1) == b.substr(i + 1) ? 1 : over;
    // With `b` one longer, skipping b[i] must make the rests agree, as with "color" against
    // "colour" at the "u".
    return a.substr(i) == b.substr(i + 1) ? 1 : over;
  }
  // A shared beginning and end change nothing; the table is filled for the rest only, row by
  // row within the band |i - j| <= limit, cells outside it holding `over`.
  size_t head = 0;
  while (head < n && a[head] == b[head]) ++head;
  // `tail < n - head` keeps the shared end from overlapping the shared beginning.
  size_t tail = 0;
  while (tail < n - head && a[n - 1 - tail] == b[m - 1 - tail]) ++tail;
  a = a.substr(head, n - head - tail);
  b = b.substr(head, m - head - tail);
  const size_t an = a.size(), bm = b.size();
  // With nothing left of `a`, every remaining character of `b` is an insertion.
  if (an == 0) return std::min(bm, over);
  // Cells are bytes capped at `over`, and column bm + 1 is a sentinel, so the trimmed `b` must
  // hold at most 40 characters here.
  std::array<uint8_t, 42> prev{}, cur{};
  const uint8_t cap = static_cast<uint8_t>(over);
  for (size_t j = 0; j <= bm; ++j) prev[j] = static_cast<uint8_t>(std::min(j, over));
  prev[bm + 1] = cap;
  for (size_t i = 1; i <= an; ++i) {
    const size_t lo = i > limit ? i - limit : 1;
    const size_t hi = std::min(bm, i + limit);
    // Column 0 holds i deletions only while the band reaches it; otherwise the cell left of the
    // band is `over`.
    cur[lo - 1] = lo == 1 ? static_cast<uint8_t>(std::min(i, over)) : cap;
    uint8_t row_min = cur[lo - 1];
    for (size_t j = lo; j <= hi; ++j) {
      uint8_t best = static_cast<uint8_t>(prev[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1));
      best = std::min<uint8_t>(best, static_cast<uint8_t>(prev[j] + 1));
      best = std::min<uint8_t>(best, static_cast<uint8_t>(cur[j - 1] + 1));
      cur[j] = std::min(best, cap);
      row_min = std::min(row_min, cur[j]);
    }
    // Setting the cell after the band to `over` keeps the next row from reading a stale value from
    // an earlier row.
    cur[hi + 1] = cap;
    // No later row can fall below this row's minimum, so once that minimum exceeds the limit the
    // result is `over`.
    if (row_min > limit) return over;
    std::swap(prev, cur);
  }
  return prev[bm];
}

// Decodes at most 40 characters, stopping early at invalid UTF-8, so near-word distances compare
// only these; two words equal in their first 40 characters measure 0.
std::u32string first_40_chars(std::string_view text) {
  std::u32string out;
  size_t pos = 0;
  while (out.size() < 40) {
    std::optional<text::Decoded> d = text::decode_utf8(text, pos);
    if (!d) break;
    out.push_back(d->cp);
    pos = d->next;
  }
  return out;
}

struct ExpandPlan {
  size_t n;
  float prefix_weight;
  bool prefixes;
  // Edits allowed for a near word: 0, 1 or 2.
  size_t limit;
  std::u32string w40;
  uint64_t mask = 0;  // the characters of w40, folded to 64
};

ExpandPlan plan_for(std::string_view word, bool open_end) {
  ExpandPlan plan;
  plan.n = char_length(word);
  plan.prefix_weight = open_end ? 0.85f : 0.7f;
  plan.prefixes = plan.n >= 3 || (plan.n == 2 && open_end);
  plan.limit = plan.n >= 7 ? 2 : plan.n >= 4 ? 1 : 0;
  if (plan.limit > 0) plan.w40 = first_40_chars(word);
  plan.mask = char_set_of(plan.w40);
  return plan;
}

// The expansion of a vocabulary word that neither equals the query word nor begins with it;
// `mv` is the char_set_of its characters.
void add_near(const ExpandPlan& plan, const std::string& v, std::u32string_view v40, uint64_t mv,
              std::vector<WordExpansion>& out) {
  // Each edit removes at most one distinct character of one side from the other, so sides that
  // differ in more distinct characters than the limit are too far apart (a folded character
  // set only undercounts the difference).
  if (std::popcount(plan.mask & ~mv) > static_cast<int>(plan.limit) ||
      std::popcount(mv & ~plan.mask) > static_cast<int>(plan.limit))
    return;
  // Distance 0 (a difference only after the 40th character) or 1 weighs 0.65, and distance 2
  // weighs 0.5: "momentun" is 0.65 from "momentum".
  const size_t d = bounded_distance(plan.w40, v40, plan.limit);
  if (d < 2 && d <= plan.limit)
    out.push_back({v, 0.65f});
  else if (d == 2 && plan.limit == 2)
    out.push_back({v, 0.5f});
}

// Keeps the 40 best by weight, ties in word order.
void sort_and_cut(std::vector<WordExpansion>& out) {
  std::stable_sort(out.begin(), out.end(), [](const WordExpansion& a, const WordExpansion& b) {
    if (a.weight != b.weight) return a.weight > b.weight;
    return a.word < b.word;
  });
  if (out.size() > 40) out.resize(40);
}

}  // namespace

// Scans the whole vocabulary in any order. A prefix match must be strictly longer in bytes, and
// the exact match is taken first.
std::vector<WordExpansion> expand_word(const std::vector<std::string>& vocabulary, std::string_view word,
                                       bool open_end) {
  const ExpandPlan plan = plan_for(word, open_end);
  std::vector<WordExpansion> out;
  for (const std::string& v : vocabulary) {
    if (v == word) {
      out.push_back({v, 1.0f});
    } else if (v.size() > word.size() && v.starts_with(word)) {
      if (plan.prefixes) out.push_back({v, plan.prefix_weight});
    } else if (plan.limit > 0) {
      const std::u32string v40 = first_40_chars(v);
      add_near(plan, v, v40, char_set_of(v40), out);
    }
  }
  sort_and_cut(out);
  return out;
}

namespace {

// Needs `vocabulary` sorted ascending for lower_bound and `positions_by_length` indexed by
// character length; `char_set` gives a vocabulary word's char_set_of by position.
template <class CharSetOf>
std::vector<WordExpansion> expand_in(const std::vector<std::string>& vocabulary,
                                     const std::vector<std::u32string>& vocabulary_chars,
                                     const std::vector<std::vector<uint32_t>>& positions_by_length,
                                     const CharSetOf& char_set, std::string_view word, bool open_end) {
  const ExpandPlan plan = plan_for(word, open_end);
  std::vector<WordExpansion> out;
  // The words equal to the query word or beginning with it sort together from the word on.
  auto first = std::lower_bound(vocabulary.begin(), vocabulary.end(), word);
  auto last = first;
  for (; last != vocabulary.end() && last->starts_with(word); ++last) {
    if (*last == word)
      out.push_back({*last, 1.0f});
    else if (plan.prefixes)
      out.push_back({*last, plan.prefix_weight});
  }
  const size_t begun_from = static_cast<size_t>(first - vocabulary.begin());
  const size_t begun_to = static_cast<size_t>(last - vocabulary.begin());
  // An edit changes the length by at most one, so only lengths within the limit of the query
  // word's are searched; `lo` stops at 0 rather than wrapping.
  if (plan.limit > 0) {
    const size_t len = plan.w40.size();
    const size_t lo = len > plan.limit ? len - plan.limit : 0;
    for (size_t l = lo; l <= len + plan.limit && l < positions_by_length.size(); ++l)
      for (uint32_t k : positions_by_length[l]) {
        if (k >= begun_from && k < begun_to) continue;  // exact or prefix, taken above
        add_near(plan, vocabulary[k], vocabulary_chars[k], char_set(k), out);
      }
  }
  sort_and_cut(out);
  return out;
}

}  // namespace

// Computes each candidate's character set as it goes.
std::vector<WordExpansion> expand_word(const std::vector<std::string>& vocabulary,
                                       const std::vector<std::u32string>& vocabulary_chars,
                                       const std::vector<std::vector<uint32_t>>& positions_by_length,
                                       std::string_view word, bool open_end) {
  return expand_in(
      vocabulary, vocabulary_chars, positions_by_length, [&](uint32_t k) { return char_set_of(vocabulary_chars[k]); },
      word, open_end);
}

// Reads each candidate's character set from `vocabulary_char_sets`, which must line up with the
// vocabulary.
std::vector<WordExpansion> expand_word(const std::vector<std::string>& vocabulary,
                                       const std::vector<std::u32string>& vocabulary_chars,
                                       const std::vector<std::vector<uint32_t>>& positions_by_length,
                                       const std::vector<uint64_t>& vocabulary_char_sets, std::string_view word,
                                       bool open_end) {
  return expand_in(
      vocabulary, vocabulary_chars, positions_by_length, [&](uint32_t k) { return vocabulary_char_sets[k]; }, word,
      open_end);
}

// Each code point sets the bit of its value mod 64, so different characters can share a bit: 'a'
// (97) and '!' (33) both set bit 33.
uint64_t char_set_of(std::u32string_view chars) {
  uint64_t set = 0;
  for (char32_t c : chars) set |= uint64_t{1} << (c & 63);
  return set;
}

// Empty pieces are dropped: "a,,b" split at ',' gives [a, b], and an empty text gives none.
std::vector<std::string> split_pieces(std::string_view s, char sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    size_t p = s.find(sep, start);
    std::string_view part = s.substr(start, p == std::string_view::npos ? s.npos : p - start);
    if (!part.empty()) parts.emplace_back(part);
    if (p == std::string_view::npos) break;
    start = p + 1;
  }
  return parts;
}

}  // namespace ov::ask
