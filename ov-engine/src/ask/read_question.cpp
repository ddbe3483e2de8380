// The question reader: its limits, the documented-form pass, the free reader's query and its
// decision between readings, and the debug trace.
#include "ov/ask/read_question.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <unordered_set>

#include "ov/ask/ask_answer.h"
#include "ov/ask/binder.h"
#include "ov/ask/forms.h"
#include "ov/ask/quantities.h"
#include "ov/ask/read_formula.h"
#include "ov/ask/reader_words.h"
#include "ov/engine/coerce.h"
#include "ov/engine/outcome.h"
#include "ov/py/error.h"
#include "ov/text/fill.h"

namespace ov::ask {

using json::Value;

namespace {

constexpr std::string_view MSG_TOO_MANY_CHARS = "The question is longer than {} characters.";
constexpr std::string_view MSG_TOO_MANY_TOKENS = "The question is too long to read.";
constexpr std::string_view MSG_NO_TOKEN = "Type a question, e.g. one of the documented examples.";
constexpr std::string_view MSG_FORMS_DISAGREE =
    "This question matches documented questions of different capabilities, or reads its values differently: "
    "choose one.";
constexpr std::string_view MSG_UNANSWERED_FORM =
    "This documented question is not answered by the package: see the capability's guide for what it computes.";
constexpr std::string_view MSG_NO_MATCH =
    "No capability of this model matches these words. Search the capabilities or use one of the documented "
    "examples.";
constexpr std::string_view MSG_OUT_OF_SCOPE =
    "No capability of this model reads this question{}. Search the capabilities, or use a documented example.";
constexpr std::string_view MSG_SEVERAL = "This question can be read by several capabilities ({}): choose one.";
constexpr std::string_view MSG_THIS_OR_THAT = "This could be {} or {}: choose one.";
// Filled with the first negation word of the question and added to every reading.
constexpr std::string_view DOUBT_NEGATION = "the word '{}' changes the meaning in a way this reader does not read";

// Caps the alternatives listed when nothing is read, and the other keys offered when no reading is
// complete.
constexpr size_t CLOSEST_CAPABILITIES = 4;
// Caps the readings written to the debug trace.
constexpr size_t TRACED_READINGS = 8;

// `form` points into index.forms, which read_question keeps alive through its shared pointer.
struct FormMatch {
  const DocumentedForm* form;
  engine::InputList values;
};

// A keyless form is written as "!" plus its outcome name, or "!" alone when it has no outcome, so
// keyless forms count as distinct texts and can be left out of the alternatives.
std::string form_text(const DocumentedForm& f) {
  if (!f.key.empty()) return f.key;
  return "!" + (f.outcome ? std::string(engine::outcome_code_name(*f.outcome)) : std::string());
}

// Agreement needs the same target and the same input names and values in the same order; values
// are compared through their JSON form.
bool matches_agree(const FormMatch& a, const FormMatch& b) {
  if (a.form->target != b.form->target || a.values.size() != b.values.size()) return false;
  for (size_t i = 0; i < a.values.size(); ++i)
    if (a.values[i].first != b.values[i].first ||
        input_value_to_json(a.values[i].second) != input_value_to_json(b.values[i].second))
      return false;
  return true;
}

// The documented-form pass; nothing when no form matches.
std::optional<Value> read_by_forms(const engine::Pack& pack, const QuestionIndex& index, const TokenList& tokens,
                                   const TokenList& trimmed) {
  std::vector<FormMatch> matches;
  for (const DocumentedForm& form : index.forms) {
    if (std::optional<engine::InputList> values = match_form(form, trimmed))
      matches.push_back({&form, std::move(*values)});
    // At most MAX_FORM_MATCHES forms are tried to a match; later forms are not examined.
    if (matches.size() == MAX_FORM_MATCHES) break;
  }
  if (matches.empty()) return std::nullopt;
  // A question that a keyed form reads is decided by the keyed forms: a keyless form beside them
  // documents the outcome that solving the keyed reading gives (a value out of range, say), so
  // it never contradicts them. Keyless forms decide alone only where no keyed form matches.
  if (std::any_of(matches.begin(), matches.end(), [](const FormMatch& m) { return !m.form->key.empty(); }))
    std::erase_if(matches, [](const FormMatch& m) { return m.form->key.empty(); });

  std::set<std::string> texts;
  for (const FormMatch& m : matches) texts.insert(form_text(*m.form));
  // Example: two forms with the same key where one reads a value as 3 and the other as 30 have one
  // text but disagree, so the result is ambiguous.
  bool agree = texts.size() == 1;
  for (size_t i = 1; i < matches.size() && agree; ++i) agree = matches_agree(matches[0], matches[i]);
  if (!agree) {
    Value result = no_reading_result(engine::AMBIGUOUS, std::string(MSG_FORMS_DISAGREE));
    std::vector<std::string> keys;
    for (const std::string& t : texts)
      if (!t.starts_with("!")) keys.push_back(t);
    result.insert_or_assign("alternatives", alternatives_list(pack, keys));
    result.insert_or_assign("reading", Value::from_string("form"));
    return result;
  }
  const DocumentedForm& f = *matches[0].form;
  if (f.key.empty()) {
    // A keyless form answers with its documented outcome, or UNRECOGNIZED_FORMAT when it has none.
    Value result = no_reading_result(f.outcome.value_or(engine::UNRECOGNIZED_FORMAT), std::string(MSG_UNANSWERED_FORM));
    result.insert_or_assign("reading", Value::from_string("form"));
    return result;
  }
  CandidateReading reading;
  reading.key = f.key;
  reading.values = std::move(matches[0].values);
  reading.target = f.target;
  // When a procedure has the form's key, its target is replaced by the dataset wording read from
  // the whole question.
  if (const engine::Procedure* p = engine::find_procedure(pack.procedures, f.key))
    reading.target = dataset_wording(*p, tokens);
  return build_answer(pack, reading, "form", Value::from_array({}));
}

std::string quoted(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (u < 0x20 || u == 0x7F) {
      static constexpr char HEX[] = "0123456789abcdef";
      out += "\\u{";
      if (u >= 0x10) out.push_back(HEX[u >> 4]);
      out.push_back(HEX[u & 0xF]);
      out.push_back('}');
    } else {
      out.push_back(c);
    }
  }
  out.push_back('"');
  return out;
}

std::string quoted_list(const std::vector<std::string>& items) {
  std::string out = "[";
  for (size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + quoted(items[i]);
  return out + "]";
}

// Keys are padded to 40 columns but never cut. The score is fixed to three decimals and
// right-aligned to seven characters: 2.5 becomes "  2.500".
std::string trace_line(const CandidateReading& r) {
  std::string line = r.key;
  if (line.size() < 40) line.append(40 - line.size(), ' ');
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, static_cast<double>(r.score), std::chars_format::fixed, 3);
  std::string score(buf, res.ptr);
  if (score.size() < 7) score.insert(0, 7 - score.size(), ' ');
  line += " score " + score;
  line += std::string(" complete ") + (r.complete() ? "true" : "false");
  line += " needs " + quoted_list(r.needs);
  line += " unread " + std::to_string(r.unread);
  line += " doubt " + quoted_list(r.doubts);
  line += " target " + (r.target ? "Some(" + quoted(*r.target) + ")" : std::string("None"));
  line += "\n";
  return line;
}

// Tracing is on only when the variable is exactly "1".
bool trace_wanted() {
  const char* v = std::getenv("OV_ASK_DEBUG");
  return v && std::string_view(v) == "1";
}

// The normalised head words of the meaning of the reading's target output, or nothing.
std::optional<std::vector<std::string>> asked_head_words(const engine::Pack& pack, const CandidateReading& r) {
  const engine::Procedure* p = engine::find_procedure(pack.procedures, r.key);
  if (!p || p->outputs.empty() || !r.target) return std::nullopt;
  for (const engine::OutputSpec& o : p->outputs) {
    if (o.symbol != *r.target) continue;
    TokenList t = tokenize_question(o.meaning);
    // The head of the asked phrase read over the whole output meaning; an empty head gives
    // nothing.
    std::vector<std::string> words = asked_phrase(t, 0, t.size()).head;
    if (words.empty()) return std::nullopt;
    for (std::string& w : words) w = normalize_word(w);
    return words;
  }
  return std::nullopt;
}

std::string joined(const std::vector<std::string>& parts, std::string_view sep) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) out += (i ? std::string(sep) : std::string()) + parts[i];
  return out;
}

// The outcome becomes AMBIGUOUS. The "answer" member is removed only when it is the object's last
// member once the outcome is set.
void set_ambiguous(Value& result, std::string message) {
  result.insert_or_assign("outcome", Value::from_string(std::string(engine::outcome_code_name(engine::AMBIGUOUS))));
  Value::Object& members = result.as_object();
  if (!members.empty() && members.back().first == "answer") members.pop_back();
  result.insert_or_assign("message", Value::from_string(std::move(message)));
}

}  // namespace

// Lowercases each word, drops apostrophes, normalises it, and skips stop words and repeats. Each
// kept word gets weight 1.0, up to MAX_QUERY_WORDS words.
std::vector<std::vector<WordExpansion>> query_words(const TokenList& tokens) {
  std::vector<std::vector<WordExpansion>> query;
  std::unordered_set<std::string> seen;
  for (const QuestionToken& t : tokens) {
    if (t.token_kind != TokenKind::Word) continue;
    std::string w;
    for (char c : t.lower_text)
      if (c != '\'') w.push_back(c);
    w = normalize_word(w);
    if (is_stop_word(w) || !seen.insert(w).second) continue;
    query.push_back({WordExpansion{w, 1.0f}});
    if (query.size() == MAX_QUERY_WORDS) break;
  }
  return query;
}

// A NaN score would break the comparator's ordering, so it stops the run first. Readings go by
// descending score, then ascending key.
void sort_readings(std::vector<CandidateReading>& readings) {
  for (const CandidateReading& r : readings)
    if (std::isnan(r.score)) py::internal_failure("a reading's score is not a number");
  std::stable_sort(readings.begin(), readings.end(), [](const CandidateReading& a, const CandidateReading& b) {
    if (a.score != b.score) return a.score > b.score;
    return a.key < b.key;
  });
}

// A reading is a rival when its score times 1.2 reaches the best score. It is also a rival when it
// scores at least half the best and asks for the same target, or for an output whose meaning has
// the same head words. Example: with a best of 10, a 9 always competes; a 6 competes only on the
// same target or head words; a 4 never does.
std::vector<const CandidateReading*> competing_readings(const std::vector<const CandidateReading*>& after,
                                                        const CandidateReading& best, const engine::Pack& pack) {
  std::vector<const CandidateReading*> out;
  std::optional<std::vector<std::string>> best_words;
  bool best_words_known = false;
  for (const CandidateReading* r : after) {
    if (r->score * 1.2f >= best.score) {
      out.push_back(r);
      continue;
    }
    if (!(best.score <= r->score + r->score)) continue;
    bool same = r->target && best.target && *r->target == *best.target;
    if (!same) {
      // The best reading's head words are looked up at most once, and only when needed.
      if (!best_words_known) {
        best_words = asked_head_words(pack, best);
        best_words_known = true;
      }
      std::optional<std::vector<std::string>> words = asked_head_words(pack, *r);
      same = words && best_words && *words == *best_words;
    }
    if (same) out.push_back(r);
  }
  return out;
}

void keep_formula_readings(std::vector<CandidateReading>& readings, const std::vector<engine::Relation>& relations) {
  std::erase_if(readings, [&](const CandidateReading& r) {
    return std::none_of(relations.begin(), relations.end(),
                        [&](const engine::Relation& rel) { return rel.key == r.key; });
  });
}

Value decide_readings(const engine::Pack& pack, const QuestionIndex& index, const TokenList& tokens,
                      const std::vector<CapabilityMatch>& matches, std::vector<CandidateReading> readings,
                      const std::vector<std::string>& notes) {
  // Sorting, and so the NaN check, happen only with two or more readings.
  if (readings.size() >= 2) sort_readings(readings);
  for (const std::string& w : question_words(tokens)) {
    if (!in_list(NEGATION_WORDS, w)) continue;
    for (CandidateReading& r : readings) r.doubts.push_back(text::fill(DOUBT_NEGATION, w));
    break;
  }
  // A complete reading of an equation beats the procedures: they compute something around it.
  if (!pack.relations.empty()) {
    const bool formula_complete = std::any_of(readings.begin(), readings.end(), [&](const CandidateReading& r) {
      return r.complete() && find_capability(pack, r.key).second == "formula";
    });
    // Once a formula reading is complete, every reading whose key is not a relation is dropped.
    if (formula_complete) keep_formula_readings(readings, pack.relations);
  }
  if (trace_wanted())
    for (size_t i = 0; i < readings.size() && i < TRACED_READINGS; ++i) {
      std::string line = trace_line(readings[i]);
      std::fwrite(line.data(), 1, line.size(), stderr);
    }

  if (readings.empty()) {
    // Example: the notes "a" and "b" give the message the suffix " (a; b)".
    const std::string why = notes.empty() ? std::string() : " (" + joined(notes, "; ") + ")";
    Value result = no_reading_result(engine::OUT_OF_SCOPE, text::fill(MSG_OUT_OF_SCOPE, why));
    std::vector<std::string> keys;
    for (size_t i = 0; i < matches.size() && i < CLOSEST_CAPABILITIES; ++i) {
      if (matches[i].capability_index >= index.capabilities.size())
        py::internal_failure("capability match outside the question index");
      keys.push_back(index.capabilities[matches[i].capability_index].key);
    }
    result.insert_or_assign("alternatives", alternatives_list(pack, keys));
    return result;
  }
  const CandidateReading& first = readings.front();
  auto best_it = std::find_if(readings.begin(), readings.end(), [](const CandidateReading& r) { return r.complete(); });
  // With no complete reading, the top reading is answered, offering up to CLOSEST_CAPABILITIES
  // other keys.
  if (best_it == readings.end()) {
    std::vector<std::string> others;
    for (const CandidateReading& r : readings)
      if (r.key != first.key && others.size() < CLOSEST_CAPABILITIES) others.push_back(r.key);
    return build_answer(pack, first, "reader", alternatives_list(pack, others));
  }
  const CandidateReading& best = *best_it;
  std::vector<const CandidateReading*> after;
  for (auto it = best_it + 1; it != readings.end(); ++it)
    if (it->complete()) after.push_back(&*it);
  std::vector<const CandidateReading*> rivals = competing_readings(after, best, pack);
  if (!rivals.empty()) {
    std::vector<std::string> keys{best.key}, rival_keys;
    for (const CandidateReading* r : rivals) {
      keys.push_back(r->key);
      rival_keys.push_back(r->key);
    }
    Value result = build_answer(pack, best, "reader", alternatives_list(pack, rival_keys));
    set_ambiguous(result, text::fill(MSG_SEVERAL, joined(keys, ", ")));
    return result;
  }
  // A complete best below an incomplete first still wins when 1.5 times its score exceeds the
  // first's. With a first of 10, a best of 7 wins (10.5), but a best of 6 (9) leaves "this or
  // that".
  if (first.key == best.key || best.score * 1.5f > first.score)
    return build_answer(pack, best, "reader", Value::from_array({}));
  Value result = build_answer(pack, first, "reader", alternatives_list(pack, {best.key}));
  set_ambiguous(result, text::fill(MSG_THIS_OR_THAT, find_capability(pack, first.key).first,
                                   find_capability(pack, best.key).first));
  return result;
}

Value read_question(const engine::Pack& pack, std::string_view text) {
  if (char_length(text) > MAX_QUESTION_CHARS)
    return no_reading_result(engine::INVALID_INPUT, text::fill(MSG_TOO_MANY_CHARS, std::to_string(MAX_QUESTION_CHARS)));
  const TokenList tokens = tokenize_question(text);
  // A token count equal to MAX_QUESTION_TOKENS is already rejected.
  if (tokens.size() >= MAX_QUESTION_TOKENS)
    return no_reading_result(engine::INVALID_INPUT, std::string(MSG_TOO_MANY_TOKENS));
  if (tokens.empty()) return no_reading_result(engine::UNRECOGNIZED_FORMAT, std::string(MSG_NO_TOKEN));

  // The shared pointer keeps the index alive while `index` and the form pointers are in use.
  std::shared_ptr<const QuestionIndex> held = question_index(pack);
  const QuestionIndex& index = *held;
  // The trimmed tokens feed the form pass and the query; the whole tokens feed the binder and the
  // formula reader.
  const TokenList trimmed = trimmed_tokens(tokens);
  // A matching documented form decides the answer alone; the free reader runs only when no form
  // matches.
  if (std::optional<Value> by_form = read_by_forms(pack, index, tokens, trimmed)) return std::move(*by_form);

  std::vector<CapabilityMatch> matches = score_candidates(index, query_words(trimmed));
  if (matches.empty()) return no_reading_result(engine::UNRECOGNIZED_FORMAT, std::string(MSG_NO_MATCH));
  // Formula capabilities are read from the model's terms; the binding below reads procedures
  // only, and a relation's match still counts towards the bound candidates.
  std::vector<CandidateReading> readings;
  std::vector<std::string> notes;
  if (!pack.relations.empty()) {
    FormulaReadings formulas = apply_terms(pack, index, tokens, matches);
    readings = std::move(formulas.readings);
    notes = std::move(formulas.notes);
  }
  // The first match is taken as the best score. The loop stops at the first match below the
  // cutoff, so it relies on the matches being in descending score.
  const float best = matches.front().score;
  for (size_t m = 0; m < matches.size() && m < MAX_BOUND_CANDIDATES; ++m) {
    if (matches[m].score < best * CANDIDATE_CUTOFF) break;
    if (matches[m].capability_index >= index.capabilities.size())
      py::internal_failure("capability match outside the question index");
    const IndexedCapability& cap = index.capabilities[matches[m].capability_index];
    const engine::Procedure* p = engine::find_procedure(pack.procedures, cap.key);
    // Capabilities without a procedure, such as relations, are not bound here; apply_terms has
    // already read them.
    if (!p) continue;
    CandidateReading r = bind_reading(pack, index, *p, tokens);
    // The bound reading's score is its match score plus the binder's bonus.
    r.score = matches[m].score + r.bonus;
    for (const std::string& note : notes)
      if (note.starts_with("the wording")) r.doubts.push_back(note);
    readings.push_back(std::move(r));
  }
  return decide_readings(pack, index, tokens, matches, std::move(readings), notes);
}

}  // namespace ov::ask
