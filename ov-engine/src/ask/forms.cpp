// Documented question forms: locating each stated input in its question, confirming the places
// by the entry's checks, and matching typed questions against the resulting templates.
#include "ov/ask/forms.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <string_view>

#include "ov/ask/quantities.h"
#include "ov/num/number_text.h"
#include "ov/text/unicode.h"

namespace ov::ask {

using engine::InputValue;

namespace {

// These are the openings trim_question strips from the front, one or two words each; an empty
// second entry means a one-word phrase.
constexpr std::array<std::array<std::string_view, 2>, 19> FILLER_PHRASES = {{
    {"please", ""},    {"can", "you"},   {"could", "you"}, {"what", "is"},  {"what", "are"},
    {"what's", ""},    {"whats", ""},    {"find", ""},     {"compute", ""}, {"calculate", ""},
    {"determine", ""}, {"evaluate", ""}, {"give", ""},     {"get", ""},     {"obtain", ""},
    {"tell", "me"},    {"work", "out"},  {"me", ""},       {"the", ""},
}};

bool is_mark(const QuestionToken& t, std::initializer_list<std::string_view> marks) {
  if (t.token_kind != TokenKind::Symbol) return false;
  for (std::string_view m : marks)
    if (t.raw_text == m) return true;
  return false;
}

// A token right after "^" is an exponent, so it never becomes a slot and is ignored when testing
// whether a slot's text recurs.
bool after_caret(const TokenList& tokens, size_t i) { return i > 0 && is_mark(tokens[i - 1], {"^"}); }

// The JSON literal holds only an optional sign and digits, and fits 64 bits signed or unsigned.
bool integer_literal(const json::Value& v) {
  std::string_view t = v.number_text();
  if (!t.empty() && (t[0] == '-' || t[0] == '+')) t.remove_prefix(1);
  if (t.empty() || t.find_first_not_of("0123456789") != std::string_view::npos) return false;
  return v.as_i64().has_value() || v.as_u64().has_value();
}

std::optional<double> json_double(const json::Value& v) {
  if (!v.is_number()) return std::nullopt;
  return num::parse_float_text(v.number_text());
}

// This is the tolerance used when matching token numbers against stated values.
bool equals(double a, double b) { return near_equal(a, b, 1e-9); }

// Depth is counted along first elements: [[1, 2], [3]] gives 2, [] gives 1 and [[]] gives 2, since
// an empty array ends the walk.
size_t list_depth(const json::Value& v) {
  size_t depth = 0;
  const json::Value* cur = &v;
  while (cur->is_array()) {
    ++depth;
    if (cur->as_array().empty()) break;
    cur = &cur->as_array().front();
  }
  return depth;
}

// Integer slots must hold a whole number no larger than 9e15 in size, below 2^53, so each such
// double converts to int64 exactly; non-finite values never read.
std::optional<InputValue> number_value(double x, bool integer) {
  if (!std::isfinite(x)) return std::nullopt;
  if (!integer) return InputValue::real(x);
  if (x != std::floor(x) || std::fabs(x) > 9e15) return std::nullopt;
  return InputValue::integer(static_cast<int64_t>(x));
}

std::string_view trim(std::string_view s) { return num::trim_white_space(s); }

// The value the token at a slot gives, or nothing when it does not read as the slot wants.
std::optional<InputValue> read_slot(const SlotReading& r, const QuestionToken& t) {
  using K = SlotReading::Kind;
  switch (r.kind) {
    case K::Number: return number_value(t.number_value, r.integer);
    // A token 50 before "%" reads as 0.5.
    case K::Percent:
      if (!std::isfinite(t.number_value)) return std::nullopt;
      return InputValue::real(t.number_value / 100);
    // Keeps the typed text with the unit appended. A negated slot strips leading "+" and prefixes
    // "-", and removing "--" then cancels a double sign, so a typed "-5" in a negated slot with
    // unit "kg" reads "5 kg".
    case K::NumberWithUnit: {
      std::string text = t.raw_text;
      if (r.negated) {
        size_t plus = text.find_first_not_of('+');
        text = "-" + (plus == std::string::npos ? std::string() : text.substr(plus));
      }
      for (size_t p; (p = text.find("--")) != std::string::npos;) text.erase(p, 2);
      if (!r.unit.empty()) text += " " + r.unit;
      return InputValue::str(std::move(text));
    }
    // Converts the typed number to SI with the slot's unit: scale 1000 and offset 0 turn 2.5 into
    // 2500.
    case K::Converted: {
      auto unit = engine::parse_quantity(r.unit);
      if (!unit) return std::nullopt;
      double si = t.number_value * unit->scale + unit->offset;
      if (!std::isfinite(si)) return std::nullopt;
      return InputValue::real(si);
    }
    // Reads the number at the slot's index of the typed list; a list too short gives nothing.
    case K::ListElement: {
      std::optional<json::Value> list = read_list_value(t.raw_text);
      if (!list || r.index >= list->as_array().size()) return std::nullopt;
      std::optional<double> x = json_double(list->as_array()[r.index]);
      if (!x) return std::nullopt;
      return number_value(*x, r.integer);
    }
    case K::List: {
      std::optional<json::Value> list = read_list_value(t.raw_text);
      if (!list || list_depth(*list) != r.depth) return std::nullopt;
      return InputValue{InputValue::Json{std::move(*list)}};
    }
    // Returns the list's text rather than its value, rewrapped in "[" and "]" only when the stated
    // value was written with them.
    case K::ListText: {
      std::optional<json::Value> list = read_list_value(t.raw_text);
      if (!list || list_depth(*list) != r.depth) return std::nullopt;
      std::string_view raw = trim(t.raw_text);
      if (raw.size() < 2) return std::nullopt;
      // The outer brackets are one byte each: "[", "]", "(" or ")".
      std::string inner(raw.substr(1, raw.size() - 2));
      return InputValue::str(r.bracketed ? "[" + inner + "]" : inner);
    }
  }
  return std::nullopt;
}

// One possible place for a named input: the token, the list element for element slots, and how
// that token must be read.
struct Candidate {
  std::string name;
  size_t position;
  std::optional<size_t> element;
  SlotReading reading;
};

// A form whose key names a relation is a formula form: its stated values are objects carrying an
// "si" number.
const engine::Relation* find_relation(const engine::Pack& pack, std::string_view key) {
  for (const engine::Relation& r : pack.relations)
    if (r.key == key) return &r;
  return nullptr;
}

// Returns the kind of the relation's first symbol with that name, or nullptr when the name is
// absent or its kind is not in the pack.
const engine::Kind* relation_symbol_kind(const engine::Pack& pack, const engine::Relation& rel, std::string_view name) {
  for (const engine::RelationSymbol& s : rel.symbols) {
    if (s.name != name) continue;
    auto k = pack.kinds.find(s.kind);
    return k == pack.kinds.end() ? nullptr : &k->second;
  }
  return nullptr;
}

std::optional<double> si_member(const json::Value& v) {
  const json::Value* si = v.is_object() ? v.find_last("si") : nullptr;
  return si ? json_double(*si) : std::nullopt;
}

// True for a dimensionless kind, which alone may take a number with no unit in a formula form.
bool all_zero(const engine::Dims& d) {
  return std::all_of(d.exps.begin(), d.exps.end(), [](const engine::Rational& r) { return r.num == 0; });
}

// The candidates of one (position, input) pair, by the first rule that applies.
void find_candidates(const engine::Pack& pack, const engine::Relation* formula, const TokenList& tokens, size_t p,
                     const std::string& name, const json::Value& value, std::vector<Candidate>& out) {
  const QuestionToken& t = tokens[p];
  const double x = t.number_value;
  auto add = [&](SlotReading r, std::optional<size_t> element = std::nullopt) {
    out.push_back(Candidate{name, p, element, std::move(r)});
  };
  using K = SlotReading::Kind;
  // Formula forms take only number tokens. A unit read after the token must have the kind's
  // dimensions and converts to SI, adding the offset only for non-difference kinds. A 3 with a
  // unit of scale 1000 and offset 0 matches si 3000, or -3000 as a negated slot.
  if (formula) {
    if (t.token_kind != TokenKind::Number) return;
    const engine::Kind* kind = relation_symbol_kind(pack, *formula, name);
    std::optional<double> si = si_member(value);
    if (!kind || !si || !std::isfinite(x)) return;
    std::optional<UnitReading> u = read_unit_after(tokens, p);
    double v;
    std::string unit;
    if (u && u->unit.dims == kind->dim) {
      v = x * u->unit.scale + (kind->difference ? 0.0 : u->unit.offset);
      unit = u->unit_text;
    } else if (all_zero(kind->dim)) {
      v = x;
    } else {
      return;
    }
    if (equals(v, *si))
      add({.kind = K::NumberWithUnit, .unit = unit});
    else if (equals(-v, *si))
      add({.kind = K::NumberWithUnit, .unit = unit, .negated = true});
    return;
  }
  // Plain numbers try, in order, the exact value, a following "%" giving x/100, and a following
  // unit converted to SI; the first that matches is the only candidate.
  if (t.token_kind == TokenKind::Number) {
    if (value.is_number()) {
      std::optional<double> v = json_double(value);
      if (!v) return;
      if (equals(x, *v)) return add({.kind = K::Number, .integer = integer_literal(value)});
      if (p + 1 < tokens.size() && tokens[p + 1].raw_text == "%" && equals(x / 100, *v))
        return add({.kind = K::Percent});
      if (auto u = read_unit_after(tokens, p); u && equals(x * u->unit.scale + u->unit.offset, *v))
        return add({.kind = K::Converted, .unit = u->unit_text});
      return;
    }
    // A string value must start with the token's number and continue with exactly the unit text
    // read after the token, so "5 kg" matches a 5 followed by kg.
    if (value.is_string()) {
      TokenList vt = tokenize_question(value.as_string());
      if (vt.empty() || vt[0].token_kind != TokenKind::Number || !equals(vt[0].number_value, x)) return;
      std::string_view whole = trim(value.as_string());
      const size_t cut = vt[0].raw_text.size();
      if (cut > whole.size()) return;
      // A cut landing on a UTF-8 continuation byte would split a character, so the value is
      // refused.
      if (cut < whole.size() && (static_cast<unsigned char>(whole[cut]) & 0xC0) == 0x80) return;
      std::string_view rest = trim(whole.substr(cut));
      if (rest.empty()) return;
      if (auto u = read_unit_after(tokens, p); u && u->unit_text == rest)
        add({.kind = K::NumberWithUnit, .unit = std::string(rest)});
    }
    return;
  }
  if (t.token_kind != TokenKind::List) return;
  std::optional<json::Value> list = read_list_value(t.raw_text);
  // Stated text is compared as a list, bracketed if written bare, so "1, 2, 3" matches a typed [1,
  // 2, 3]; the flag lets read_slot rebuild the same shape.
  if (value.is_string()) {
    if (!list) return;
    std::string_view v = trim(value.as_string());
    bool bracketed = v.starts_with("[");
    std::optional<json::Value> stated = read_list_value(bracketed ? std::string(v) : "[" + std::string(v) + "]");
    if (stated && lists_equal(*stated, *list))
      add({.kind = K::ListText, .bracketed = bracketed, .depth = list_depth(*stated)});
    return;
  }
  if (value.is_array()) {
    if (list && lists_equal(*list, value)) add({.kind = K::List, .depth = list_depth(value)});
    return;
  }
  // Each list element equal to the value gives its own candidate, so a value occurring twice
  // yields two candidates for one name, which unambiguous then drops.
  if (value.is_number() && list) {
    std::optional<double> v = json_double(value);
    if (!v) return;
    const auto& items = list->as_array();
    for (size_t j = 0; j < items.size(); ++j) {
      std::optional<double> e = json_double(items[j]);
      if (e && equals(*e, *v)) add({.kind = K::ListElement, .integer = integer_literal(value), .index = j}, j);
    }
  }
}

// The candidates that claim a place no other claims, for a name found nowhere else, on a token
// whose text the question writes only there.
std::vector<Candidate> unambiguous(const TokenList& tokens, const std::vector<Candidate>& all) {
  std::vector<Candidate> kept;
  for (size_t a = 0; a < all.size(); ++a) {
    const Candidate& c = all[a];
    bool ok = true;
    for (size_t b = 0; b < all.size() && ok; ++b) {
      if (a == b) continue;
      const Candidate& o = all[b];
      // Two candidates clash at one token unless both are distinct elements of the same list.
      if (o.position == c.position && (!o.element || !c.element || *o.element == *c.element)) ok = false;
      // A name with two candidates is not a slot anywhere.
      if (o.name == c.name) ok = false;
    }
    const QuestionToken& t = tokens[c.position];
    // The token's text must not recur elsewhere, by kind and lower-case text, outside exponents:
    // in "5 plus 5" neither 5 is kept.
    for (size_t i = 0; i < tokens.size() && ok; ++i) {
      if (i == c.position || after_caret(tokens, i)) continue;
      if (tokens[i].token_kind == t.token_kind && tokens[i].lower_text == t.lower_text) ok = false;
    }
    if (ok) kept.push_back(c);
  }
  return kept;
}

const json::Value* object_member(const json::Value& obj, std::string_view name) { return obj.find_last(name); }

// The check question read at one slot alone must give the value the check states for it.
bool verify_check(const engine::Pack& pack, const DocumentedForm& form, bool formula_form,
                  const TokenList& check_tokens, const json::Value& check_inputs,
                  const std::vector<const Candidate*>& slots, const std::set<std::string>& changed) {
  for (const Candidate* s : slots) {
    if (!changed.contains(s->name)) return false;
    // A one-slot form over the check's own tokens matches them trivially, so the match only tests
    // that the slot reads from the changed token.
    DocumentedForm single;
    single.tokens = check_tokens;
    single.unit_mask.assign(check_tokens.size(), 0);
    single.outcome = engine::SOLVED;
    single.key = form.key;
    single.inputs.push_back(FormInput{s->name, true, {}, s->position, s->reading});
    std::optional<engine::InputList> read = match_form(single, check_tokens);
    if (!read || read->size() != 1) return false;
    json::Value got;
    // Formula forms read as text with a unit. It is reparsed and converted to SI as
    // find_candidates does, then wrapped as {"si": x} to compare with the stated object.
    if (formula_form) {
      const engine::Relation* rel = find_relation(pack, form.key);
      const engine::Kind* kind = rel ? relation_symbol_kind(pack, *rel, s->name) : nullptr;
      const auto* text = std::get_if<InputValue::Str>(&(*read)[0].second.value);
      if (!kind || !text) return false;
      TokenList vt = tokenize_question(text->text);
      if (vt.empty() || vt[0].token_kind != TokenKind::Number) return false;
      double x = vt[0].number_value;
      if (auto u = read_unit_after(vt, 0)) x = x * u->unit.scale + (kind->difference ? 0.0 : u->unit.offset);
      got = json::Value::from_object({{"si", json::Value::from_f64(x)}});
    } else {
      got = input_value_to_json((*read)[0].second);
    }
    const json::Value* stated = object_member(check_inputs, s->name);
    if (!stated || !values_agree(*stated, got, formula_form)) return false;
  }
  return true;
}

}  // namespace

// Skips filler phrases from the front, restarting from the first phrase after each skip but never
// consuming the final token, then drops trailing ".", "?" and "!": "Please can you find the mass?"
// keeps only "mass".
std::pair<size_t, size_t> trim_question(const TokenList& tokens) {
  const size_t n = tokens.size();
  size_t start = 0;
  bool skipped = true;
  while (skipped) {
    skipped = false;
    for (const auto& phrase : FILLER_PHRASES) {
      const size_t k = phrase[1].empty() ? 1 : 2;
      if (k >= n - start) continue;
      bool applies = true;
      for (size_t j = 0; j < k && applies; ++j)
        applies = tokens[start + j].token_kind == TokenKind::Word && tokens[start + j].lower_text == phrase[j];
      if (applies) {
        start += k;
        skipped = true;
        break;
      }
    }
  }
  size_t end = n;
  while (end > start && is_mark(tokens[end - 1], {".", "?", "!"})) --end;
  return {start, end};
}

TokenList trimmed_tokens(const TokenList& tokens) {
  auto [start, end] = trim_question(tokens);
  return TokenList(tokens.begin() + static_cast<ptrdiff_t>(start), tokens.begin() + static_cast<ptrdiff_t>(end));
}

// Tokens that look like symbols are matched case-sensitively: non-stop words shorter than three
// code points, or with a capital after the first, so "mV" and "kPa" count but "Mass" does not.
bool looks_like_symbol(const QuestionToken& token) {
  if (token.token_kind != TokenKind::Word || is_stop_word(token.lower_text)) return false;
  std::vector<char32_t> cps = text::code_points(token.raw_text);
  if (cps.size() < 3) return true;
  for (size_t i = 1; i < cps.size(); ++i)
    if (u_isUUppercase(static_cast<UChar32>(cps[i]))) return true;
  return false;
}

// Builds a form from a documented entry. A form whose outcome is not SOLVED keeps just its tokens.
// A solved one needs a non-empty key and an inputs object, and each input becomes either a slot
// located in the question or a fixed value.
std::optional<DocumentedForm> read_forms(const engine::Pack& pack, const json::Value& entry) {
  const json::Value* q = entry.is_object() ? entry.find_last("q") : nullptr;
  if (!q || !q->is_string()) return std::nullopt;
  DocumentedForm form;
  form.tokens = trimmed_tokens(tokenize_question(q->as_string()));
  form.unit_mask.assign(form.tokens.size(), 0);
  if (const json::Value* o = entry.find_last("outcome"); o && o->is_string()) {
    form.outcome = engine::parse_outcome_code(o->as_string());
    if (!form.outcome) return std::nullopt;  // the loader refuses such a definition
  }
  if (form.outcome != engine::SOLVED) return form;
  const json::Value* key = entry.find_last("key");
  const json::Value* inputs = entry.find_last("inputs");
  if (!key || !key->is_string() || key->as_string().empty() || !inputs || !inputs->is_object()) return std::nullopt;
  form.key = key->as_string();
  const engine::Relation* formula = find_relation(pack, form.key);
  const TokenList& tokens = form.tokens;

  std::vector<Candidate> all;
  // Each number or list token outside exponents is tried against each stated input.
  for (size_t p = 0; p < tokens.size(); ++p) {
    if (tokens[p].token_kind != TokenKind::Number && tokens[p].token_kind != TokenKind::List) continue;
    if (after_caret(tokens, p)) continue;
    for (const auto& [name, value] : inputs->as_object()) find_candidates(pack, formula, tokens, p, name, value, all);
  }
  std::vector<Candidate> slots = unambiguous(tokens, all);

  // A check is used only when its trimmed question has as many tokens and differs in the raw text
  // of exactly one. It must change exactly as many inputs as there are slots at that token, and
  // each of those slots must read back its stated value.
  if (const json::Value* checks = entry.find_last("checks"); checks && checks->is_array()) {
    std::set<std::string> confirmed, refuted;
    for (const json::Value& check : checks->as_array()) {
      const json::Value* cq = check.is_object() ? check.find_last("q") : nullptr;
      const json::Value* ci = check.is_object() ? check.find_last("inputs") : nullptr;
      if (!cq || !cq->is_string() || !ci || !ci->is_object()) continue;
      TokenList ct = trimmed_tokens(tokenize_question(cq->as_string()));
      if (ct.size() != tokens.size()) continue;
      std::optional<size_t> differing;
      size_t differences = 0;
      for (size_t i = 0; i < ct.size(); ++i)
        if (ct[i].raw_text != tokens[i].raw_text) ++differences, differing = i;
      if (differences != 1) continue;
      std::vector<const Candidate*> at;
      for (const Candidate& s : slots)
        if (s.position == *differing) at.push_back(&s);
      if (at.empty()) continue;
      std::set<std::string> changed;
      for (const auto& [name, value] : inputs->as_object()) {
        const json::Value* other = ci->find_last(name);
        // Inputs whose value differs or that the check omits count as changed, as do inputs only
        // the check states.
        if (!other || !values_agree(value, *other, formula != nullptr)) changed.insert(name);
      }
      for (const auto& member : ci->as_object())
        if (!inputs->find(member.first)) changed.insert(member.first);
      bool ok = at.size() == changed.size() && verify_check(pack, form, formula != nullptr, ct, *ci, at, changed);
      for (const Candidate* s : at) (ok ? confirmed : refuted).insert(s->name);
    }
    // With a checks array, only slots confirmed by some check and refuted by none survive; the
    // rest, including slots no check touched, become fixed values.
    std::erase_if(slots, [&](const Candidate& s) { return !confirmed.contains(s.name) || refuted.contains(s.name); });
  }

  for (const auto& [name, value] : inputs->as_object()) {
    auto slot = std::find_if(slots.begin(), slots.end(), [&](const Candidate& s) { return s.name == name; });
    FormInput in;
    in.name = name;
    if (slot != slots.end()) {
      in.is_slot = true;
      in.position = slot->position;
      in.reading = slot->reading;
      using K = SlotReading::Kind;
      // The unit tokens after a unit slot are masked so match_form compares them by exact text.
      if ((in.reading.kind == K::NumberWithUnit || in.reading.kind == K::Converted) && !in.reading.unit.empty()) {
        if (auto u = read_unit_after(tokens, in.position))
          for (size_t i = 1; i <= u->unit_tokens && in.position + i < tokens.size(); ++i)
            form.unit_mask[in.position + i] = 1;
      }
    } else if (formula) {
      // A formula input that is not a slot needs an "si" number, or the whole form is refused.
      std::optional<double> si = si_member(value);
      if (!si) return std::nullopt;
      in.fixed = json::Value::from_f64(*si);
    } else {
      in.fixed = value;
    }
    form.inputs.push_back(std::move(in));
  }
  if (const json::Value* target = entry.find_last("target"); target && target->is_string())
    form.target = target->as_string();
  return form;
}

// Matches a typed question token by token against the form and, on success, gives each form input
// its value: fixed ones from the entry, slots read from the typed tokens.
std::optional<engine::InputList> match_form(const DocumentedForm& form, const TokenList& tokens) {
  if (tokens.size() != form.tokens.size()) return std::nullopt;
  for (size_t i = 0; i < tokens.size(); ++i) {
    const QuestionToken& f = form.tokens[i];
    const QuestionToken& t = tokens[i];
    bool slot = false;
    std::vector<size_t> claimed;
    for (const FormInput& in : form.inputs) {
      if (!in.is_slot || in.position != i) continue;
      slot = true;
      if (in.reading.kind == SlotReading::Kind::ListElement) claimed.push_back(in.reading.index);
    }
    // A slot need only share the token kind, except a list holding element slots: it needs the
    // same length, all elements must be numbers, and unclaimed elements must equal the form's.
    if (slot) {
      if (f.token_kind != t.token_kind) return std::nullopt;
      if (claimed.empty()) continue;
      std::optional<json::Value> fl = read_list_value(f.raw_text);
      std::optional<json::Value> tl = read_list_value(t.raw_text);
      if (!fl || !tl || fl->as_array().size() != tl->as_array().size()) return std::nullopt;
      const auto& fa = fl->as_array();
      const auto& ta = tl->as_array();
      for (size_t j = 0; j < ta.size(); ++j) {
        if (!ta[j].is_number()) return std::nullopt;
        bool is_claimed = std::find(claimed.begin(), claimed.end(), j) != claimed.end();
        if (!is_claimed && !lists_equal(fa[j], ta[j])) return std::nullopt;
      }
      continue;
    }
    bool same;
    // Masked unit tokens and symbol-like tokens compare by exact raw text; other tokens compare by
    // kind and lower-case text.
    if ((i < form.unit_mask.size() && form.unit_mask[i]) || looks_like_symbol(f) || looks_like_symbol(t))
      same = f.raw_text == t.raw_text;
    else
      same = f.token_kind == t.token_kind && f.lower_text == t.lower_text;
    // List tokens that differ only in white space, as "[1,2]" and "[1, 2]", still match.
    if (!same && f.token_kind == TokenKind::List && t.token_kind == TokenKind::List) {
      auto squeeze = [](const std::string& s) {
        std::string out;
        size_t pos = 0;
        while (auto d = text::decode_utf8(s, pos)) {
          if (!text::is_white_space(d->cp)) out.append(s, pos, d->next - pos);
          pos = d->next;
        }
        return out;
      };
      same = squeeze(f.lower_text) == squeeze(t.lower_text);
    }
    if (!same) return std::nullopt;
  }
  engine::InputList values;
  for (const FormInput& in : form.inputs) {
    if (!in.is_slot) {
      values.emplace_back(in.name, engine::input_value_from_json(in.fixed));
      continue;
    }
    std::optional<InputValue> v = read_slot(in.reading, tokens[in.position]);
    // A slot token that does not read as its slot wants fails the whole match.
    if (!v) return std::nullopt;
    values.emplace_back(in.name, std::move(*v));
  }
  return values;
}

}  // namespace ov::ask
