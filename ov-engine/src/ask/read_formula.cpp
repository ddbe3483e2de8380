// The formula reader's steps: notes on wordings it does not read, the situation tags a question
// states, the numbers it states with their units and context words, the asked label, and one
// reading per relation whose target and inputs the question names.
#include "ov/ask/read_formula.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <set>
#include <tuple>
#include <unordered_set>

#include "ov/ask/binder.h"
#include "ov/ask/quantities.h"
#include "ov/ask/reader_words.h"
#include "ov/engine/coerce.h"
#include "ov/num/number_text.h"
#include "ov/py/error.h"
#include "ov/text/fill.h"

namespace ov::ask {

namespace {

// Filled with the text of an unsupported, sign or refine phrase found in the question.
// read_question copies every note that begins with "the wording" onto each bound procedure
// reading, so this note and NOTE_SETS_STATE reach those readings, while NOTE_LIST and
// NOTE_NOT_NAMED do not.
constexpr std::string_view NOTE_NOT_READ = "the wording '{}' is not read by this reader";
constexpr std::string_view NOTE_LIST = "a list of values";
constexpr std::string_view NOTE_SETS_STATE = "the wording sets which state a stated quantity belongs to";
constexpr std::string_view NOTE_NOT_NAMED = "the asked quantity is not named";
// Filled with a required tag that the question did not set, with each underscore turned into a
// space: "a_b" becomes "a b".
constexpr std::string_view DOUBT_SITUATION = "the situation '{}' is not stated";
// Filled with the first leftover asked word, in byte order, and the target symbol's description.
constexpr std::string_view DOUBT_NOT_PART = "the asked '{}' is not part of {}";

// The role an implied term gets when it names none. When the asked label has this role, target_of
// accepts a symbol of any role; an implied term, though, matches only a symbol whose role is
// exactly this string.
constexpr std::string_view PLAIN_ROLE = "plain";
// A one-word `sign` or `refine` phrase this long also stands for the words it begins.
constexpr size_t PREFIX_PHRASE_BYTES = 6;
// The factor handed to assign_values together with the score table of stated quantities against
// inputs.
constexpr float DOMINANCE = 1.25f;

// A phrase of the terms with its words, read once per call.
struct Phrase {
  std::string text;
  std::vector<std::string> words;
};

// When its phrase occurs in the question, its tag joins the situation tags.
struct ContextTerm {
  Phrase phrase;
  std::string tag;
};

// A phrase that stands for a value. When the phrase is found, it fills the first still-empty input
// of the same kind and the exact same role with "value unit".
struct ImpliedTerm {
  Phrase phrase;
  std::string kind;
  std::string role;
  double value = 0;
  std::string unit;
};

// The model's terms as the reader reads them: a missing key or a value of the wrong type is an
// empty list or map.
struct Terms {
  std::vector<Phrase> unsupported, sign, refine;
  std::vector<ContextTerm> context;
  std::vector<std::pair<std::string, std::string>> kind_tags;  // written key order
  std::vector<std::string> role_default_tags;
  std::vector<ImpliedTerm> implied;
};

// The words are taken from the text before the text is moved into the phrase; the other order
// would read a moved-from string.
Phrase make_phrase(std::string text) {
  Phrase p;
  p.words = phrase_words(text);
  p.text = std::move(text);
  return p;
}

// Gives `otherwise` for a null pointer and for any value that is not a string.
std::string text_or(const json::Value* v, std::string_view otherwise) {
  return v && v->is_string() ? v->as_string() : std::string(otherwise);
}

// Null unless `terms` is an object whose `key` holds an array, so a malformed term section reads
// as empty.
const json::Value* list_member(const json::Value& terms, std::string_view key) {
  const json::Value* v = terms.is_object() ? terms.find(key) : nullptr;
  return v && v->is_array() ? v : nullptr;
}

// Entries that are not strings are skipped.
std::vector<Phrase> phrase_list(const json::Value& terms, std::string_view key) {
  std::vector<Phrase> out;
  if (const json::Value* list = list_member(terms, key))
    for (const json::Value& e : list->as_array())
      if (e.is_string()) out.push_back(make_phrase(e.as_string()));
  return out;
}

Terms read_terms(const json::Value& terms) {
  Terms t;
  t.unsupported = phrase_list(terms, "unsupported");
  t.sign = phrase_list(terms, "sign");
  t.refine = phrase_list(terms, "refine");
  // Entries that are not objects are skipped. A missing phrase or tag becomes an empty string; a
  // phrase with no words is never matched by phrase_found.
  if (const json::Value* list = list_member(terms, "context"))
    for (const json::Value& e : list->as_array())
      if (e.is_object()) t.context.push_back({make_phrase(text_or(e.find("phrase"), "")), text_or(e.find("tag"), "")});
  if (const json::Value* map = terms.is_object() ? terms.find("kind_tags") : nullptr; map && map->is_object()) {
    // A kind written twice counts once, at its first place with its last tag.
    for (const auto& [kind, tag] : map->as_object()) {
      // Example: kinds written as length:a, mass:b, length:c give [(length, c), (mass, b)].
      auto same =
          std::find_if(t.kind_tags.begin(), t.kind_tags.end(), [&](const auto& kt) { return kt.first == kind; });
      if (same != t.kind_tags.end())
        same->second = text_or(&tag, "");
      else
        t.kind_tags.emplace_back(kind, text_or(&tag, ""));
    }
  }
  // Unlike the phrase lists, an entry that is not a string is kept here as an empty tag.
  if (const json::Value* list = list_member(terms, "role_default_tags"))
    for (const json::Value& e : list->as_array()) t.role_default_tags.push_back(text_or(&e, ""));
  if (const json::Value* list = list_member(terms, "implied"))
    for (const json::Value& e : list->as_array()) {
      if (!e.is_object()) continue;
      ImpliedTerm term;
      term.phrase = make_phrase(text_or(e.find("phrase"), ""));
      term.kind = text_or(e.find("kind"), "");
      term.role = text_or(e.find("role"), PLAIN_ROLE);
      const json::Value* value = e.find("value");
      // A missing or non-numeric value becomes NaN, and float_repr later renders it as the filled
      // value.
      std::optional<double> number = value && value->is_number() ? value->as_f64() : std::nullopt;
      term.value = number ? *number : std::numeric_limits<double>::quiet_NaN();
      term.unit = text_or(e.find("unit"), "");
      t.implied.push_back(std::move(term));
    }
  return t;
}

// Also found as the beginning of a longer question word, for one long word.
bool found_or_begun(const Phrase& p, const std::vector<std::string>& words) {
  // A single word of at least PREFIX_PHRASE_BYTES bytes also matches as a prefix: "negative" is
  // found in "negatively". A five-byte word such as "minus" matches only whole.
  if (phrase_found(p.words, words)) return true;
  if (p.words.size() != 1 || p.words[0].size() < PREFIX_PHRASE_BYTES) return false;
  return std::any_of(words.begin(), words.end(), [&](const std::string& w) { return w.starts_with(p.words[0]); });
}

struct StatedQuantity {
  std::string value_text;
  std::vector<ContextEntry> near_words;
  engine::Dims dim;
};

// True when every exponent numerator is zero, which includes a Dims with no exponents.
bool is_dimensionless(const engine::Dims& d) {
  return std::all_of(d.exps.begin(), d.exps.end(), [](const engine::Rational& r) { return r.num == 0; });
}

std::set<std::string> content_set(std::string_view text) {
  std::set<std::string> out;
  for (std::string& w : content_words(text)) out.insert(std::move(w));
  return out;
}

struct Label {
  std::string phrase;
  std::string kind;
  std::string role;
  std::vector<std::string> words;
};

// The per-call state shared by the relations.
struct Reader {
  const engine::Pack& pack;
  const QuestionIndex& index;
  const TokenList& tokens;
  const Terms terms;
  // Every word of the whole question; the term phrases are matched against these.
  std::vector<std::string> question;  // W
  std::vector<std::string> notes;
  std::unordered_set<std::string> situation_tags;
  std::vector<StatedQuantity> stated;
  std::vector<Label> labels;  // ascending by phrase, kind, role
  std::vector<std::string> asked_words;
  std::set<std::string> asked_set;
  // Points into `labels`, so `labels` must not change size after read_asked_label.
  const Label* asked_label = nullptr;
  // Normalised, non-stop asked words that are not in the chosen label; read_relation turns the
  // first one that does not fit the target into a doubt.
  std::vector<std::string> leftover_words;  // ascending by bytes

  Reader(const engine::Pack& p, const QuestionIndex& i, const TokenList& t)
      : pack(p), index(i), tokens(t), terms(read_terms(p.terms)), question(question_words(t)) {}

  // Unsupported phrases must occur whole; sign and refine phrases may also match by prefix. Each
  // matching phrase adds one note, so a phrase listed twice notes twice.
  void note_wordings() {
    auto note_each = [&](const std::vector<Phrase>& phrases, bool prefix) {
      for (const Phrase& p : phrases)
        if (prefix ? found_or_begun(p, question) : phrase_found(p.words, question))
          notes.push_back(text::fill(NOTE_NOT_READ, p.text));
    };
    note_each(terms.unsupported, false);
    note_each(terms.sign, true);
    note_each(terms.refine, true);
    for (const ContextTerm& c : terms.context)
      if (phrase_found(c.phrase.words, question)) situation_tags.insert(c.tag);
  }

  // Walks the tokens once. Each List token adds its own note, and a number right after "^" is an
  // exponent, so it is skipped.
  void read_stated_quantities() {
    for (size_t i = 0; i < tokens.size();) {
      const QuestionToken& t = tokens[i];
      if (t.token_kind == TokenKind::List) {
        notes.emplace_back(NOTE_LIST);
        ++i;
        continue;
      }
      if (t.token_kind != TokenKind::Number || (i > 0 && tokens[i - 1].raw_text == "^")) {
        ++i;
        continue;
      }
      StatedQuantity q;
      size_t n = 0;
      // With a unit such as "10 kg", the value text is "10 kg", the dimension is the unit's, and n
      // counts the unit's tokens.
      if (std::optional<UnitReading> unit = read_unit_after(tokens, i)) {
        q.value_text = t.raw_text + " " + unit->unit_text;
        q.dim = unit->unit.dims;
        n = unit->unit_tokens;
      } else {
        q.value_text = t.raw_text;
      }
      q.near_words = context_words(tokens, i, n);
      stated.push_back(std::move(q));
      // Moves past the number and its unit tokens so the unit words are not read again.
      i += n + 1;
    }
  }

  // A kind's tag is set when some stated quantity has that kind's dimension. Kinds missing from
  // pack.kinds, and dimensionless kinds, never set a tag.
  void tag_dimensions() {
    for (const auto& [kind, tag] : terms.kind_tags) {
      auto k = pack.kinds.find(kind);
      if (k == pack.kinds.end() || is_dimensionless(k->second.dim)) continue;
      if (std::any_of(stated.begin(), stated.end(), [&](const StatedQuantity& q) { return q.dim == k->second.dim; }))
        situation_tags.insert(tag);
    }
    // The situation tags include those set by context phrases, so each role default tag that is
    // present adds one NOTE_SETS_STATE note.
    if (situation_tags.empty()) return;
    for (const std::string& tag : terms.role_default_tags)
      if (situation_tags.contains(tag)) notes.emplace_back(NOTE_SETS_STATE);
  }

  // The asked words are "how" (when the question verb is "how") followed by the asked words split
  // at hyphens. The chosen label is the longest label phrase that occurs as a run in them.
  void read_asked_label() {
    auto [verb, end] = find_question_verb(tokens);
    (void)end;
    if (verb < tokens.size() && tokens[verb].lower_text == "how") asked_words.emplace_back("how");
    for (const std::string& w : ask::asked_words(tokens))
      for (std::string& piece : split_pieces(w, '-')) asked_words.push_back(std::move(piece));
    for (const std::string& w : asked_words) {
      std::string n = normalize_word(w);
      if (!is_stop_word(n)) asked_set.insert(std::move(n));
    }

    for (const auto& [phrase, kind_role] : pack.labels)
      labels.push_back({phrase, kind_role.first, kind_role.second, phrase_words(phrase)});
    // The sort makes the tie outcome independent of the order of pack.labels.
    std::sort(labels.begin(), labels.end(), [](const Label& a, const Label& b) {
      return std::tie(a.phrase, a.kind, a.role) < std::tie(b.phrase, b.kind, b.role);
    });
    const Label* best = nullptr;
    size_t best_len = 0;
    bool ambiguous = false;
    for (const Label& l : labels) {
      const size_t len = l.words.size();
      if (len == 0 || len > asked_words.size() || len < best_len) continue;
      if (!phrase_found(l.words, asked_words)) continue;
      if (best && len == best_len) {
        // Example: asked words "heat flow rate" with the labels "heat flow" and "flow rate" of
        // different kinds tie at two words, so no label is chosen. A tie with the same kind and
        // role keeps the first label.
        if (l.kind != best->kind || l.role != best->role) ambiguous = true;
        continue;
      }
      best = &l;
      best_len = len;
      ambiguous = false;
    }
    if (!best || ambiguous) return;
    asked_label = best;
    std::unordered_set<std::string> label_words;
    for (const std::string& w : best->words) label_words.insert(normalize_word(w));
    for (const std::string& w : asked_set)
      if (!label_words.contains(w)) leftover_words.push_back(w);  // the set keeps byte order
  }

  const engine::Kind* model_kind(const std::string& name) const {
    auto k = pack.kinds.find(name);
    return k == pack.kinds.end() ? nullptr : &k->second;
  }

  // The target symbol of the relation, or nothing when the asked label names none or several.
  std::optional<size_t> target_of(const engine::Relation& r) const {
    std::vector<std::pair<size_t, size_t>> candidates;  // (symbol, shared desc words)
    for (size_t s = 0; s < r.symbols.size(); ++s) {
      const engine::RelationSymbol& sym = r.symbols[s];
      if (sym.kind != asked_label->kind) continue;
      if (asked_label->role != PLAIN_ROLE && sym.role != asked_label->role) continue;
      candidates.emplace_back(s, 0);
    }
    if (candidates.empty()) return std::nullopt;
    if (candidates.size() == 1) return candidates[0].first;
    for (auto& [s, count] : candidates)
      for (const std::string& w : content_words(r.symbols[s].desc)) count += asked_set.contains(w) ? 1 : 0;
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    // Two or more candidates exist at this point, so candidates[1] is valid. Counts 2 and 1 pick
    // the first; 1 and 1, or 0 and 0, pick nothing.
    if (candidates[0].second > 0 && candidates[0].second != candidates[1].second) return candidates[0].first;
    return std::nullopt;
  }

  // Returns nothing when the relation has no single target, when an excluded tag is set, when
  // stated quantities cannot all be placed, or when there is a stated quantity and no input. A
  // missing required tag only adds a doubt.
  std::optional<CandidateReading> read_relation(const engine::Relation& r, float score) const {
    std::optional<size_t> target = target_of(r);
    if (!target) return std::nullopt;
    CandidateReading reading;
    for (const std::string& tag : r.requires_list)
      if (!situation_tags.contains(tag)) {
        std::string words = tag;
        std::replace(words.begin(), words.end(), '_', ' ');
        reading.doubts.push_back(text::fill(DOUBT_SITUATION, words));
      }
    if (std::any_of(r.excludes.begin(), r.excludes.end(),
                    [&](const std::string& t) { return situation_tags.contains(t); }))
      return std::nullopt;

    std::vector<size_t> inputs;
    for (size_t s = 0; s < r.symbols.size(); ++s)
      if (s != *target) inputs.push_back(s);
    // An input's words are its description words plus the content words of every label whose kind
    // and role both equal the input's.
    std::vector<WordSet> symbol_words;
    for (size_t s : inputs) {
      const engine::RelationSymbol& sym = r.symbols[s];
      WordSet words;
      for (std::string& w : content_words(sym.desc)) words.insert(std::move(w));
      for (const Label& l : labels)
        if (l.kind == sym.kind && l.role == sym.role)
          for (std::string& w : content_words(l.phrase)) words.insert(std::move(w));
      symbol_words.push_back(std::move(words));
    }

    // A stated quantity goes to the input whose kind has its dimension and whose words stand
    // near it; the only input of that dimension is preferred.
    std::vector<std::optional<std::string>> values(r.symbols.size());
    // With no stated quantity, no assignment is made and every input is left to implied terms or
    // defaults.
    if (!stated.empty()) {
      if (inputs.empty()) return std::nullopt;
      // A cell stays 0 when the input's kind is unknown or has another dimension; when pack.kinds
      // is empty, the whole table is 0.
      std::vector<std::vector<float>> table(stated.size(), std::vector<float>(inputs.size(), 0.0f));
      if (!pack.kinds.empty())
        for (size_t q = 0; q < stated.size(); ++q) {
          size_t same_dim = 0;
          for (size_t s : inputs)
            if (const engine::Kind* k = model_kind(r.symbols[s].kind); k && k->dim == stated[q].dim) ++same_dim;
          for (size_t c = 0; c < inputs.size(); ++c) {
            const engine::Kind* k = model_kind(r.symbols[inputs[c]].kind);
            if (!k || k->dim != stated[q].dim) continue;
            // The +1 favours the only input of a quantity's dimension. For a length against two
            // length inputs, each cell is just the context score.
            table[q][c] = context_score(stated[q].near_words, symbol_words[c], index.word_weights) +
                          (same_dim == 1 ? 1.0f : 0.0f);
          }
        }
      Assignment a = assign_values(table, DOMINANCE);
      // Every stated number must be used; a quantity with no input rejects the relation.
      if (!a.rows_left.empty()) return std::nullopt;
      for (const auto& [q, c] : a.pairs) values[inputs[c]] = stated[q].value_text;
    }
    // Stated values are placed first and are never overwritten. Each found implied term fills at
    // most one input.
    for (const ImpliedTerm& term : terms.implied) {
      if (!phrase_found(term.phrase.words, question)) continue;
      for (size_t s : inputs) {
        const engine::RelationSymbol& sym = r.symbols[s];
        if (sym.kind != term.kind || sym.role != term.role || values[s]) continue;
        values[s] = num::float_repr(term.value) + " " + term.unit;
        break;
      }
    }
    // An input still empty is needed when it has no default, or when one of its default's `unless`
    // tags is set.
    for (size_t s : inputs) {
      if (values[s]) continue;
      const std::optional<engine::SymbolDefault>& d = r.symbols[s].default_value;
      const bool unless = d && std::any_of(d->unless.begin(), d->unless.end(),
                                           [&](const std::string& t) { return situation_tags.contains(t); });
      if (!d || unless) reading.needs.push_back(r.symbols[s].name);
    }

    // The question-wide notes are appended to the doubts of every reading.
    reading.doubts.insert(reading.doubts.end(), notes.begin(), notes.end());
    const engine::RelationSymbol& asked = r.symbols[*target];
    // The target's words are its description words plus the normalised pieces of its kind and role
    // split at '_'.
    std::set<std::string> target_words = content_set(asked.desc);
    for (std::string_view part : {std::string_view(asked.kind), std::string_view(asked.role)})
      for (const std::string& piece : split_pieces(part, '_')) target_words.insert(normalize_word(piece));
    // Only the first leftover word that neither fits the target nor is a dataset word becomes a
    // doubt.
    for (const std::string& w : leftover_words) {
      if (target_words.contains(w) || in_list(DATASET_WORDS, w)) continue;
      reading.doubts.push_back(text::fill(DOUBT_NOT_PART, w, asked.desc));
      break;
    }

    reading.key = r.key;
    // Values are listed in symbol order, not in the order they were filled.
    for (size_t s = 0; s < r.symbols.size(); ++s)
      if (values[s]) reading.values.emplace_back(r.symbols[s].name, engine::InputValue::str(*values[s]));
    reading.target = asked.name;
    reading.score = score;
    return reading;
  }
};

}  // namespace

// Example: ["top", "speed"] is found in ["the", "top", "speed"], but ["speed", "top"] is not.
bool phrase_found(const std::vector<std::string>& phrase, const std::vector<std::string>& words) {
  if (phrase.empty() || phrase.size() > words.size()) return false;
  return std::search(words.begin(), words.end(), phrase.begin(), phrase.end()) != words.end();
}

// The asked label is read once for the whole question. Without it, no relation is read and the
// notes end with NOTE_NOT_NAMED.
FormulaReadings apply_terms(const engine::Pack& pack, const QuestionIndex& index, const TokenList& tokens,
                            const std::vector<CapabilityMatch>& matches) {
  Reader reader(pack, index, tokens);
  reader.note_wordings();
  reader.read_stated_quantities();
  reader.tag_dimensions();
  reader.read_asked_label();
  FormulaReadings out;
  if (!reader.asked_label) {
    out.notes = std::move(reader.notes);
    out.notes.emplace_back(NOTE_NOT_NAMED);
    return out;
  }
  for (const CapabilityMatch& m : matches) {
    if (m.capability_index >= index.capabilities.size())
      py::internal_failure("capability match outside the question index");
    const std::string& key = index.capabilities[m.capability_index].key;
    auto r = std::find_if(pack.relations.begin(), pack.relations.end(),
                          [&](const engine::Relation& rel) { return rel.key == key; });
    // Matches of procedures have no relation with their key and are skipped here; read_question
    // binds them.
    if (r == pack.relations.end()) continue;
    if (std::optional<CandidateReading> reading = reader.read_relation(*r, m.score))
      out.readings.push_back(std::move(*reading));
  }
  out.notes = std::move(reader.notes);
  return out;
}

}  // namespace ov::ask
