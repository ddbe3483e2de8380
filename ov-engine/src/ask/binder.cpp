// The reading binder's steps in their order: values written as symbol = value, list values,
// loose numbers placed by their units and context words, choice inputs, the collection of
// values and needs, the asked output, the checks that the question fits this capability, and
// the asked phrase with the target fit.
#include "ov/ask/binder.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "ov/ask/quantities.h"
#include "ov/ask/reader_words.h"
#include "ov/ask/words.h"
#include "ov/engine/coerce.h"
#include "ov/text/fill.h"
#include "ov/text/unicode.h"

namespace ov::ask {

using engine::input_type_name;
using engine::InputSpec;
using engine::InputType;
using engine::InputValue;

namespace {

// These are doubt templates, and text::fill replaces each {} in order. Every doubt pushed by the
// binder ends up in the reading's doubts list.
constexpr std::string_view DOUBT_EXPRESSION = "{} is written as an expression this reader does not read";
constexpr std::string_view DOUBT_NEEDS_UNIT = "{} needs a unit of its kind";
constexpr std::string_view DOUBT_PURE_NUMBER = "{} is a pure number, but a unit is written after it";
constexpr std::string_view DOUBT_TWICE = "{} is given twice";
constexpr std::string_view DOUBT_PAIRS = "points written as pairs are read only by a documented form";
constexpr std::string_view DOUBT_NOT_NUMBERS = "a list that is not a list of numbers";
constexpr std::string_view DOUBT_WHICH_LIST = "which list is which is not clear from the words before them";
constexpr std::string_view DOUBT_RESULT_WORDS = "the words before {} describe a result, not {}";
constexpr std::string_view DOUBT_SEVERAL_CHOICES = "several values of {} are written";
constexpr std::string_view DOUBT_OPTIONAL = "the question mentions '{}' of the optional input {}, which is not read";
constexpr std::string_view DOUBT_NO_RESULT = "the question does not name a result this capability gives";
constexpr std::string_view DOUBT_UNSAID_QUALIFIER = "the result is the '{}' one, which the question does not say";
constexpr std::string_view DOUBT_NOT_MENTIONED = "the question asks about '{}', which this capability does not mention";
constexpr std::string_view DOUBT_SIBLING = "the question does not say '{}', which tells this capability from {}";
constexpr std::string_view DOUBT_NO_QUANTITY = "the question does not say which quantity it asks for";
constexpr std::string_view DOUBT_ASKED_INPUT = "the asked quantity is the input {}";
constexpr std::string_view DOUBT_ASKED_SYMBOL = "the asked quantity is written as the symbol '{}'";
constexpr std::string_view DOUBT_ASKED_UNKNOWN = "the asked '{}' is not a word of this capability";
constexpr std::string_view DOUBT_QUALIFIER =
    "the question asks about a result of '{}', which this capability does not name";

// In the asked part of the question, these operation words raise a doubt whenever the capability's
// word groups lack them, whatever their weight in the index.
constexpr std::array<std::string_view, 30> OPERATION_WORDS = {
    "divided", "divide",     "ratio",    "times",       "plus",       "minus",    "multiplied", "multiply",
    "product", "squared",    "square",   "root",        "twice",      "double",   "triple",     "half",
    "adding",  "add",        "subtract", "subtracting", "difference", "quotient", "reciprocal", "inverse",
    "percent", "percentage", "fraction", "proportion",  "total",      "combined"};

// MAX_RUN_NUMBERS caps how many numbers one comma/"and" run can gather. MAX_SIBLINGS caps how many
// other capabilities siblings() compares against.
constexpr size_t MAX_RUN_NUMBERS = 2000;
constexpr size_t MAX_SIBLINGS = 64;

std::string without_apostrophes(std::string_view s) {
  std::string out;
  for (char c : s)
    if (c != '\'') out.push_back(c);
  return out;
}

bool is_mark(const QuestionToken& t, std::string_view text) {
  return t.token_kind == TokenKind::Symbol && t.raw_text == text;
}

bool all_zero(const engine::Dims& d) {
  return std::all_of(d.exps.begin(), d.exps.end(), [](const engine::Rational& r) { return r.num == 0; });
}

// The kind's dimensions when it is a declared kind with dimensions, else nothing.
const engine::Kind* physical_kind(const engine::Pack& pack, const InputSpec& in) {
  // A kind missing from the pack, or one whose exponents are all zero, yields null. Callers then
  // treat the input as a pure number that must not carry a dimensioned unit.
  auto it = pack.kinds.find(in.kind);
  if (it == pack.kinds.end() || all_zero(it->second.dim)) return nullptr;
  return &it->second;
}

bool is_number_type(const InputSpec& in) { return in.type == InputType::Number || in.type == InputType::Integer; }
bool is_list_type(const InputSpec& in) {
  return in.type == InputType::Vector || in.type == InputType::Matrix || in.type == InputType::Edges;
}

// Depth is found by following only the first element at each level. For example, 5 gives 0, [] and
// [1, 2] give 1, and [[1, 2], [3]] gives 2.
size_t levels(const json::Value& v) {
  if (!v.is_array()) return 0;
  if (v.as_array().empty() || !v.as_array().front().is_array()) return 1;
  return 1 + levels(v.as_array().front());
}

// A Vector accepts only depth 1. Every other type that reaches this check (Matrix, Edges) accepts
// only depth 2.
bool takes_shape(const InputSpec& in, const json::Value& v) {
  const size_t lv = levels(v);
  return in.type == InputType::Vector ? lv == 1 : lv == 2;
}

// A word must have at least two code points, each either a digit or uppercase, to count as a
// capital word. With need_letter, at least one must also be alphabetic. For example, "PV" passes,
// "A" fails, and "42" passes only without need_letter.
bool is_capital_word(const QuestionToken& t, bool need_letter) {
  if (t.token_kind != TokenKind::Word) return false;
  std::vector<char32_t> cps = text::code_points(t.raw_text);
  if (cps.size() < 2) return false;
  bool letter = false;
  for (char32_t c : cps) {
    bool digit = c >= U'0' && c <= U'9';
    if (!digit && !u_isUUppercase(static_cast<UChar32>(c))) return false;
    if (!digit && text::is_alphabetic(c)) letter = true;
  }
  return letter || !need_letter;
}

WordSet normalised_question_words(const TokenList& tokens) {
  WordSet set;
  for (const std::string& w : question_words(tokens)) set.insert(normalize_word(w));
  return set;
}

// The state of one binding.
struct Binder {
  // The binding state works as follows. Used marks tokens already consumed so later steps skip
  // them, bound holds values by input symbol until collect() moves them, and lists holds (token
  // position, list value) pairs waiting for placement.
  const engine::Pack& pack;
  const QuestionIndex& index;
  const engine::Procedure& procedure;
  const TokenList& tokens;
  std::vector<bool> used;
  std::unordered_map<std::string, InputValue> bound;
  std::vector<std::pair<size_t, json::Value>> lists;
  CandidateReading reading;
  // The threshold is the minimum index word weight a word needs before its absence is flagged.
  // With 15 capabilities it is log(2) ≈ 0.693, and with none it is 0, so it is never negative.
  const float threshold;

  Binder(const engine::Pack& p, const QuestionIndex& i, const engine::Procedure& proc, const TokenList& t)
      : pack(p),
        index(i),
        procedure(proc),
        tokens(t),
        used(t.size(), false),
        threshold(std::log(static_cast<float>(i.capabilities.size()) / 15.0f + 1.0f)) {
    reading.key = proc.key;
  }

  void doubt(std::string text) { reading.doubts.push_back(std::move(text)); }

  // A later placement for the same symbol replaces the earlier value.
  void place(const std::string& symbol, InputValue value) { bound.insert_or_assign(symbol, std::move(value)); }

  // Returns the first input whose lowercased symbol equals the argument. The argument is expected
  // to be lowercase already.
  const InputSpec* input_by_symbol(std::string_view lower) const {
    for (const InputSpec& in : procedure.inputs)
      if (text::to_lower(in.symbol) == lower) return &in;
    return nullptr;
  }

  // An unknown word gets -1, which is below any threshold, since the threshold is never negative.
  float weight_of(const std::string& w) const {
    auto it = index.word_weights.find(w);
    return it == index.word_weights.end() ? -1.0f : it->second;
  }

  // Looks for each word, "=" or ":", value triple. The word must be one of this procedure's input
  // symbols, and the value is accepted only when its token kind suits the input's type.
  void symbol_values() {
    if (tokens.size() < 3) return;
    for (size_t i = 0; i + 2 < tokens.size(); ++i) {
      const QuestionToken& word = tokens[i];
      const QuestionToken& sign = tokens[i + 1];
      if (word.token_kind != TokenKind::Word || (sign.raw_text != "=" && sign.raw_text != ":")) continue;
      const QuestionToken& v = tokens[i + 2];
      const InputSpec* in = input_by_symbol(word.lower_text);
      // A symbol that belongs to another capability, followed by a number or list, still consumes
      // its value token. The value is counted as unread so that loose_numbers does not reuse it.
      if (!in) {
        if (index.input_symbols.contains(word.lower_text) &&
            (v.token_kind == TokenKind::Number || v.token_kind == TokenKind::List)) {
          used[i + 2] = true;
          ++reading.unread;
        }
        continue;
      }
      std::optional<InputValue> value;
      // A word value is accepted only for Text or Choice inputs, and only when followed by the
      // end, sentence punctuation, a comma or "and". For example, "method = simpson rule" raises
      // the expression doubt instead.
      if (v.token_kind == TokenKind::Word) {
        if (in->type != InputType::Text && in->type != InputType::Choice) continue;
        bool single = i + 3 >= tokens.size();
        if (!single) {
          const QuestionToken& next = tokens[i + 3];
          single = (next.token_kind == TokenKind::Symbol &&
                    (next.raw_text == "!" || next.raw_text == "," || next.raw_text == "." || next.raw_text == ";" ||
                     next.raw_text == "?")) ||
                   (next.token_kind == TokenKind::Word && next.lower_text == "and");
        }
        if (!single) {
          doubt(text::fill(DOUBT_EXPRESSION, in->symbol));
          continue;
        }
        value = InputValue::str(v.raw_text);
      } else if (v.token_kind == TokenKind::Number) {
        if (!is_number_type(*in)) continue;
        std::optional<UnitReading> unit = read_unit_after(tokens, i + 2);
        // A dimensioned input demands a unit of exactly its dimensions. The value is kept as text,
        // "number unit", and the unit's tokens after the number are marked used.
        if (const engine::Kind* kind = physical_kind(pack, *in)) {
          if (!unit || unit->unit.dims != kind->dim) {
            doubt(text::fill(DOUBT_NEEDS_UNIT, in->symbol));
            continue;
          }
          value = InputValue::str(v.raw_text + " " + unit->unit_text);
          for (size_t k = 1; k <= unit->unit_tokens; ++k) used[i + 2 + k] = true;
        } else {
          // A pure input rejects a dimensioned unit. A trailing "%" divides the number by 100: "r
          // = 5 %" gives 0.05 and consumes the "%".
          if (unit && !all_zero(unit->unit.dims)) {
            doubt(text::fill(DOUBT_PURE_NUMBER, in->symbol));
            continue;
          }
          double x = v.number_value;
          if (i + 3 < tokens.size() && is_mark(tokens[i + 3], "%")) {
            used[i + 3] = true;
            x /= 100;
          }
          value = InputValue::real(x);
        }
      } else if (v.token_kind == TokenKind::List) {
        // A list given to a numeric input, or a list text that does not read, is skipped silently
        // and stays unused.
        if (is_number_type(*in)) continue;
        std::optional<json::Value> list = read_list_value(v.raw_text);
        if (!list) continue;
        value = InputValue{InputValue::Json{std::move(*list)}};
      } else {
        continue;
      }
      // A repeated symbol raises a doubt, but the later value still replaces the earlier one.
      if (bound.contains(in->symbol)) doubt(text::fill(DOUBT_TWICE, in->symbol));
      place(in->symbol, std::move(*value));
      used[i] = used[i + 1] = used[i + 2] = true;
    }
  }

  void list_values() {
    // Numbers are gathered into runs only when the procedure has some list-typed input, even one
    // already bound by symbol_values.
    const bool runs = std::any_of(procedure.inputs.begin(), procedure.inputs.end(), is_list_type);
    std::vector<const InputSpec*> inputs;
    for (const InputSpec& in : procedure.inputs)
      if (is_list_type(in) && !bound.contains(in.symbol)) inputs.push_back(&in);
    // When two or more parenthesised list tokens appear, each of them raises the pairs doubt.
    size_t paren_groups = 0;
    for (const QuestionToken& t : tokens)
      if (t.token_kind == TokenKind::List && t.raw_text.starts_with("(")) ++paren_groups;

    for (size_t i = 0; i < tokens.size(); ++i) {
      const QuestionToken& t = tokens[i];
      if (used[i]) continue;
      if (t.token_kind == TokenKind::List) {
        if (t.raw_text.starts_with("(") && paren_groups >= 2) doubt(std::string(DOUBT_PAIRS));
        // A list token is consumed whether or not it reads. A list that does not read adds a doubt
        // instead of a value.
        if (std::optional<json::Value> list = read_list_value(t.raw_text))
          lists.emplace_back(i, std::move(*list));
        else
          doubt(std::string(DOUBT_NOT_NUMBERS));
        used[i] = true;
        continue;
      }
      if (t.token_kind != TokenKind::Number || !runs) continue;
      // A run extends over numbers separated by ",", "and" or ", and", and ends after an "and".
      // For example, "1, 2 and 3" gives [1, 2, 3]. Runs shorter than three are dropped, and their
      // numbers stay free for loose_numbers.
      std::vector<size_t> run{i};
      while (run.size() < MAX_RUN_NUMBERS) {
        size_t j = run.back() + 1;
        bool stepped = false, after_and = false;
        if (j < tokens.size() && tokens[j].raw_text == ",") ++j, stepped = true;
        if (j < tokens.size() && tokens[j].token_kind == TokenKind::Word && tokens[j].lower_text == "and")
          ++j, stepped = after_and = true;
        // A run stops at a missing separator, the end of the tokens, a non-number, or a number
        // already used.
        if (!stepped || j >= tokens.size() || tokens[j].token_kind != TokenKind::Number || used[j]) break;
        // After "and", a number that is itself followed by a comma is not taken, and the run ends
        // before it.
        if (after_and && j + 1 < tokens.size() && tokens[j + 1].raw_text == ",") break;
        run.push_back(j);
        if (after_and) break;
      }
      if (run.size() < 3) continue;
      json::Value array = json::Value::from_array({});
      for (size_t k : run) {
        array.as_array().push_back(json::Value::from_f64(tokens[k].number_value));
        used[k] = true;
      }
      lists.emplace_back(i, std::move(array));
    }

    // With at least two lists and two open list inputs, lists are matched to inputs by their
    // context words, with shape mismatches scoring 0. Only an assignment that places every list is
    // used. Otherwise any positive score raises a doubt and placement falls back to declaration
    // order.
    if (lists.size() >= 2 && inputs.size() >= 2) {
      std::vector<std::vector<float>> table;
      bool any_positive = false;
      for (const auto& [pos, value] : lists) {
        std::vector<float> row(inputs.size(), 0.0f);
        std::vector<ContextEntry> context = context_words(tokens, pos, 0);
        for (size_t c = 0; c < inputs.size(); ++c) {
          if (!value.is_array() || !takes_shape(*inputs[c], value)) continue;
          row[c] = context_score(context, input_words(*inputs[c]), index.word_weights);
          any_positive = any_positive || row[c] > 0.0f;
        }
        table.push_back(std::move(row));
      }
      Assignment a = assign_values(table, 1.25f);
      if (a.pairs.size() == lists.size()) {
        for (auto [row, column] : a.pairs)
          place(inputs[column]->symbol, InputValue{InputValue::Json{lists[row].second}});
        lists.clear();
        return;
      }
      if (any_positive) doubt(std::string(DOUBT_WHICH_LIST));
    }
    // In the fallback, each list goes to the next input, in declaration order, that takes its
    // shape, skipping optional inputs of the wrong shape. At a required input of the wrong shape
    // the list counts as unread, and k stays there for the next list. Past the last input, every
    // remaining list counts as unread.
    size_t k = 0;
    for (auto& [pos, value] : lists) {
      if (k >= inputs.size()) {
        ++reading.unread;
        continue;
      }
      size_t j = k;
      while (j < inputs.size() && !takes_shape(*inputs[j], value) && !inputs[j]->required) ++j;
      if (j >= inputs.size()) {
        ++reading.unread;
        k = inputs.size();
      } else if (takes_shape(*inputs[j], value)) {
        place(inputs[j]->symbol, InputValue{InputValue::Json{std::move(value)}});
        k = j + 1;
      } else {
        ++reading.unread;
        k = j;
      }
    }
    lists.clear();
  }

  // Holds one unconsumed number: its token position, the unit read after it, whether "%" follows
  // it, and the context words around it.
  struct Loose {
    size_t position;
    std::optional<UnitReading> unit;
    bool percent;
    std::vector<ContextEntry> context;
  };

  static bool is_pure(const Loose& n) { return !n.unit || all_zero(n.unit->unit.dims); }

  // A dimensioned input needs a unit of the same dimensions, and any other input needs a pure
  // number. An Integer input also rejects a fractional value or a percent.
  bool compatible(const Loose& n, const InputSpec& in) const {
    if (const engine::Kind* kind = physical_kind(pack, in)) {
      if (!n.unit || n.unit->unit.dims != kind->dim) return false;
    } else if (!is_pure(n)) {
      return false;
    }
    if (in.type == InputType::Integer) {
      double x = tokens[n.position].number_value;
      if (!(x == std::trunc(x)) || n.percent) return false;
    }
    return true;
  }

  // Combines the output's meaning words with the pieces of its symbol split on '_'. For example,
  // "v_max" adds normalised "v" and "max".
  WordSet output_words(const engine::OutputSpec& o) const {
    WordSet set;
    for (std::string& w : content_words(o.meaning)) set.insert(std::move(w));
    for (const std::string& piece : split_pieces(text::to_lower(o.symbol), '_')) set.insert(normalize_word(piece));
    return set;
  }

  // Numbers right after "^" are exponents and are not read as values.
  void loose_numbers() {
    std::vector<Loose> rows;
    for (size_t i = 0; i < tokens.size(); ++i) {
      if (used[i] || tokens[i].token_kind != TokenKind::Number || (i > 0 && is_mark(tokens[i - 1], "^"))) continue;
      Loose n{i, read_unit_after(tokens, i), i + 1 < tokens.size() && tokens[i + 1].raw_text == "%", {}};
      // The context skips the "%" or the unit tokens, so the forward walk starts after them.
      size_t span = n.percent ? 1 : (n.unit ? n.unit->unit_tokens : 0);
      n.context = context_words(tokens, i, span);
      rows.push_back(std::move(n));
    }
    std::vector<const InputSpec*> inputs;
    for (const InputSpec& in : procedure.inputs)
      if (is_number_type(in) && !bound.contains(in.symbol)) inputs.push_back(&in);
    std::vector<WordSet> input_sets;
    for (const InputSpec* in : inputs) input_sets.push_back(input_words(*in));

    std::vector<std::vector<float>> table;
    for (const Loose& n : rows) {
      std::vector<float> row(inputs.size(), 0.0f);
      for (size_t c = 0; c < inputs.size(); ++c)
        if (compatible(n, *inputs[c])) row[c] = context_score(n.context, input_sets[c], index.word_weights);
      table.push_back(std::move(row));
    }
    // A number with no cell above zero is never paired and is left for the rescue step below.
    Assignment a = assign_values(table, 1.5f);

    // When exactly one number and exactly one required input remain unpaired, rescue() may pair
    // them even though no context word matched.
    if (a.rows_left.size() == 1) {
      std::vector<size_t> required;
      for (size_t c : a.columns_left)
        if (inputs[c]->required) required.push_back(c);
      if (required.size() == 1 && rescue(rows[a.rows_left[0]], *inputs[required[0]], table[a.rows_left[0]])) {
        a.pairs.emplace_back(a.rows_left[0], required[0]);
        a.rows_left.clear();
      }
    }

    // A number whose context matches some output's words more strongly than its chosen input's
    // words raises at most one doubt. It is still placed.
    std::vector<WordSet> result_sets;
    for (const engine::OutputSpec& o : procedure.outputs) result_sets.push_back(output_words(o));
    for (auto [row, column] : a.pairs) {
      const Loose& n = rows[row];
      const float own = context_score(n.context, input_sets[column], index.word_weights);
      for (const WordSet& set : result_sets)
        if (context_score(n.context, set, index.word_weights) > own) {
          doubt(text::fill(DOUBT_RESULT_WORDS, tokens[n.position].raw_text, inputs[column]->symbol));
          break;
        }
    }
    for (auto [row, column] : a.pairs) {
      const Loose& n = rows[row];
      const InputSpec& in = *inputs[column];
      const QuestionToken& t = tokens[n.position];
      // Compatible() ensures a dimensioned input always has a unit here. A percent goes in as a
      // fraction unless the input's meaning mentions "percent", in which case it keeps the number
      // as written.
      if (physical_kind(pack, in)) {
        place(in.symbol, InputValue::str(t.raw_text + " " + n.unit->unit_text));
      } else if (n.percent && text::to_lower(in.meaning).find("percent") == std::string::npos) {
        place(in.symbol, InputValue::real(t.number_value / 100));
      } else if (in.type == InputType::Integer) {
        // NaN becomes 0, and values beyond the int64 range clamp to its ends, so the cast never
        // overflows.
        double x = std::trunc(t.number_value);
        int64_t v = std::isnan(x)                 ? 0
                    : x >= 9.2233720368547758e18  ? std::numeric_limits<int64_t>::max()
                    : x <= -9.2233720368547758e18 ? std::numeric_limits<int64_t>::min()
                                                  : static_cast<int64_t>(x);
        place(in.symbol, InputValue::integer(v));
      } else {
        place(in.symbol, InputValue::real(t.number_value));
      }
    }
    // Every number left unpaired adds to the unread count.
    reading.unread += a.rows_left.size();
  }

  // The rescue pairing goes ahead only under several conditions. The number's row must be all
  // zero, with NaN counting as non-zero. The input must be pure and, if Integer, the number whole.
  // The input's meaning may hold only list nouns or one-character words. And the context must
  // match no output meaning.
  bool rescue(const Loose& n, const InputSpec& in, const std::vector<float>& row) const {
    for (float cell : row)
      if (!(cell == 0.0f)) return false;
    if (physical_kind(pack, in) || !is_pure(n)) return false;
    if (in.type == InputType::Integer &&
        !(tokens[n.position].number_value == std::trunc(tokens[n.position].number_value)))
      return false;
    for (const std::string& w : content_words(in.meaning))
      if (!in_list(LIST_NOUNS, w) && char_length(w) != 1) return false;
    for (const engine::OutputSpec& o : procedure.outputs) {
      WordSet meaning;
      for (std::string& w : content_words(o.meaning)) meaning.insert(std::move(w));
      if (context_score(n.context, meaning, index.word_weights) > 0.0f) return false;
    }
    return true;
  }

  // Each choice's phrase must appear as a contiguous run of question words. Exactly one match is
  // placed, two or more raise a doubt, and none leaves the input open.
  void choices() {
    const std::vector<std::string> words = question_words(tokens);
    for (const InputSpec& in : procedure.inputs) {
      if (in.type != InputType::Choice || bound.contains(in.symbol)) continue;
      std::vector<const std::string*> found;
      for (const std::string& choice : in.choices) {
        std::vector<std::string> cw = phrase_words(choice);
        if (!cw.empty() && std::search(words.begin(), words.end(), cw.begin(), cw.end()) != words.end())
          found.push_back(&choice);
      }
      if (found.size() == 1)
        place(in.symbol, InputValue::str(*found[0]));
      else if (found.size() >= 2)
        doubt(text::fill(DOUBT_SEVERAL_CHOICES, in.symbol));
    }
  }

  // Bound values are moved into the reading in the procedure's input order, and missing required
  // inputs become needs. An unbound optional non-choice input raises one doubt if a weighty word
  // of its meaning appears in the question.
  void collect(const WordSet& question_set) {
    for (const InputSpec& in : procedure.inputs) {
      if (auto it = bound.find(in.symbol); it != bound.end()) {
        reading.values.emplace_back(in.symbol, std::move(it->second));
        bound.erase(it);
      } else if (in.required) {
        reading.needs.push_back(in.symbol);
      } else if (in.type != InputType::Choice) {
        for (const std::string& w : content_words(in.meaning)) {
          if (in_list(LIST_NOUNS, w)) continue;
          if (question_set.contains(w) && weight_of(w) >= threshold) {
            doubt(text::fill(DOUBT_OPTIONAL, w, in.symbol));
            break;
          }
        }
      }
    }
  }

  const engine::OutputSpec* target_output() const {
    if (!reading.target) return nullptr;
    for (const engine::OutputSpec& o : procedure.outputs)
      if (o.symbol == *reading.target) return &o;
    return nullptr;
  }

  // With no target read, the capability gets a doubt and the qualifier check is skipped. Otherwise
  // each head word of the output meaning's phrase except the last must appear in the question,
  // counting only pieces of three or more characters that are neither stop words nor list nouns.
  // The first one missing raises a doubt.
  void target(const WordSet& question_set) {
    reading.target = dataset_wording(procedure, tokens);
    if (!reading.target) {
      doubt(std::string(DOUBT_NO_RESULT));
      return;
    }
    const engine::OutputSpec* o = target_output();
    if (!o) return;
    TokenList mt = tokenize_question(o->meaning);
    std::vector<std::string> head = asked_phrase(mt, 0, mt.size()).head;
    for (size_t h = 0; h + 1 < head.size(); ++h)
      for (const std::string& piece : split_pieces(head[h], '-'))
        if (char_length(piece) >= 3 && !is_stop_word(piece) && !in_list(LIST_NOUNS, piece) &&
            !question_set.contains(piece)) {
          doubt(text::fill(DOUBT_UNSAID_QUALIFIER, piece));
          return;
        }
  }

  bool has_word(std::optional<size_t> position, const std::string& w) const {
    if (!position) return false;
    for (const WordGroup& g : index.capabilities[*position].word_groups)
      if (g.words.contains(w)) return true;
    return false;
  }

  // Nothing is checked unless this capability has an index entry. First, any all-capital word with
  // a letter that the index weighs but this capability lacks raises a doubt. Then, from the
  // question verb on, capital or operation words are flagged whenever absent, and other words only
  // when their weight reaches the threshold. The first flag ends the check.
  void unmentioned_words() {
    std::optional<size_t> position;
    for (size_t c = 0; c < index.capabilities.size(); ++c)
      if (index.capabilities[c].key == procedure.key) {
        position = c;
        break;
      }
    if (!position) return;
    for (const QuestionToken& t : tokens) {
      if (!is_capital_word(t, true)) continue;
      std::string w = normalize_word(t.lower_text);
      if (index.word_weights.contains(w) && !has_word(position, w)) {
        doubt(text::fill(DOUBT_NOT_MENTIONED, w));
        return;
      }
    }
    auto [verb, end] = find_question_verb(tokens);
    for (size_t i = verb; i < end && i < tokens.size(); ++i) {
      const QuestionToken& t = tokens[i];
      if (t.token_kind == TokenKind::Word) {
        const bool capital = is_capital_word(t, false);
        for (const std::string& raw_piece : split_pieces(t.lower_text, '-')) {
          std::string piece = normalize_word(without_apostrophes(raw_piece));
          if (is_stop_word(piece) || char_length(piece) < 2) continue;
          bool flagged = (capital || in_list(OPERATION_WORDS, piece))
                             ? !has_word(position, piece)
                             : weight_of(piece) >= threshold && !has_word(position, piece);
          if (flagged) {
            doubt(text::fill(DOUBT_NOT_MENTIONED, piece));
            return;
          }
        }
      } else if (t.token_kind == TokenKind::Symbol &&
                 (t.raw_text == "/" || t.raw_text == "+" || t.raw_text == "*" || t.raw_text == "|")) {
        doubt(text::fill(DOUBT_NOT_MENTIONED, t.raw_text));
        return;
      }
    }
  }

  // Builds a sorted list of (type name, kind) pairs, from all inputs when full and from required
  // inputs only otherwise. The trailing ("*", "all") marker keeps a full signature distinct from
  // an equal required-only one.
  InputSignature signature(bool full) const {
    InputSignature sig;
    for (const InputSpec& in : procedure.inputs)
      if (full || in.required) sig.emplace_back(std::string(input_type_name(in.type)), in.kind);
    std::sort(sig.begin(), sig.end());
    if (full) sig.emplace_back("*", "all");
    return sig;
  }

  // Collects capabilities that share either signature, without duplicates, and returns if fewer
  // than two are found. Against each other procedure, up to MAX_SIBLINGS, it finds this name's
  // words that the other name lacks. If the question says none of them, the doubt names the
  // alphabetically first one.
  void siblings(const WordSet& question_set) {
    std::vector<std::string> keys;
    for (bool full : {true, false})
      if (auto it = index.input_signatures.find(signature(full)); it != index.input_signatures.end())
        for (const std::string& k : it->second)
          if (std::find(keys.begin(), keys.end(), k) == keys.end()) keys.push_back(k);
    if (keys.size() < 2) return;
    const WordSet own = content_word_set(procedure.name);
    size_t seen = 0;
    for (const std::string& key : keys) {
      if (key == procedure.key) continue;
      if (seen++ == MAX_SIBLINGS) break;
      const engine::Procedure* other = engine::find_procedure(pack.procedures, key);
      if (!other) continue;
      const WordSet theirs = content_word_set(other->name);
      std::vector<std::string> missing;
      for (const std::string& w : own)
        if (!theirs.contains(w)) missing.push_back(w);
      if (missing.empty()) continue;
      std::sort(missing.begin(), missing.end());
      bool said =
          std::any_of(missing.begin(), missing.end(), [&](const std::string& w) { return question_set.contains(w); });
      if (!said) {
        doubt(text::fill(DOUBT_SIBLING, missing.front(), other->name));
        return;
      }
    }
  }

  void asked() {
    // The phrase starts after the question verb when that verb is a listed question verb. It is
    // read only when asked_words finds any words, so a question without them gets the no-quantity
    // doubt.
    auto [verb, end] = find_question_verb(tokens);
    size_t start = verb;
    if (verb < tokens.size() && tokens[verb].token_kind == TokenKind::Word &&
        in_list(QUESTION_VERBS, tokens[verb].lower_text))
      ++start;
    AskedPhrase phrase;
    if (!asked_words(tokens).empty()) phrase = asked_phrase(tokens, start, end);
    if (phrase.head.empty()) doubt(std::string(DOUBT_NO_QUANTITY));
    WordSet asked_set;
    for (const auto* list : {&phrase.head, &phrase.qualifier})
      for (const std::string& w : *list) {
        std::string n = normalize_word(w);
        if (!is_stop_word(n) && !in_list(LIST_NOUNS, n)) asked_set.insert(std::move(n));
      }
    const engine::OutputSpec* target = target_output();
    // Counts the words two sets share, looking up the smaller set's words in the larger.
    auto shared = [](const WordSet& a, const WordSet& b) {
      const WordSet& small = a.size() <= b.size() ? a : b;
      const WordSet& large = a.size() <= b.size() ? b : a;
      size_t n = 0;
      for (const std::string& w : small) n += large.contains(w) ? 1 : 0;
      return n;
    };
    if (reading.target) {
      WordSet target_set;
      if (target)
        for (std::string& w : content_words(target->meaning)) target_set.insert(std::move(w));
      target_set.insert(normalize_word(text::to_lower(*reading.target)));
      const size_t n = shared(asked_set, target_set);
      // The bonus is the number of asked words shared with the target, plus 1.5 when the target is
      // the primary output. For example, 2 shared words on the primary give 3.5. An input that
      // shares more asked words than the target raises a doubt.
      reading.bonus = static_cast<float>(n) + (*reading.target == procedure.primary ? 1.5f : 0.0f);
      for (const InputSpec& in : procedure.inputs)
        if (shared(asked_set, input_words(in)) > n) {
          doubt(text::fill(DOUBT_ASKED_INPUT, in.symbol));
          break;
        }
    }

    // The vocabulary an asked head word may use combines the name, the topic, the keywords, and
    // the target's meaning, its symbol pieces and its whole symbol.
    WordSet capability_set;
    for (std::string_view text : {std::string_view(procedure.name), std::string_view(procedure.topic)})
      for (std::string& w : content_words(text)) capability_set.insert(std::move(w));
    for (const std::string& k : procedure.keywords)
      for (std::string& w : content_words(k)) capability_set.insert(std::move(w));
    if (reading.target) {
      if (target)
        for (std::string& w : content_words(target->meaning)) capability_set.insert(std::move(w));
      const std::string lower = text::to_lower(*reading.target);
      for (const std::string& piece : split_pieces(lower, '_')) capability_set.insert(normalize_word(piece));
      capability_set.insert(normalize_word(lower));
    }
    // A head word under three characters is taken as a symbol. A hyphenated word passes if the
    // whole word is known or if every substantive piece is known. The first failing word raises a
    // doubt and ends the check.
    for (const std::string& h : phrase.head) {
      std::string w = normalize_word(h);
      if (is_stop_word(w) || in_list(LIST_NOUNS, w)) continue;
      if (char_length(w) < 3) {
        doubt(text::fill(DOUBT_ASKED_SYMBOL, w));
        break;
      }
      bool passes;
      if (w.find('-') == std::string::npos) {
        passes = capability_set.contains(w);
      } else {
        bool against = false;
        for (const std::string& piece : split_pieces(w, '-')) {
          std::string p = normalize_word(piece);
          if (char_length(p) >= 3 && !is_stop_word(p) && !in_list(LIST_NOUNS, p) && !capability_set.contains(p))
            against = true;
        }
        passes = !against || capability_set.contains(w);
      }
      if (!passes) {
        doubt(text::fill(DOUBT_ASKED_UNKNOWN, w));
        break;
      }
    }

    // Qualifier pieces are checked against a wider set, including every output and input meaning.
    // The first piece outside it raises a doubt.
    if (phrase.qualifier.empty()) return;
    WordSet result_set;
    for (std::string& w : content_words(procedure.name)) result_set.insert(std::move(w));
    for (const engine::OutputSpec& o : procedure.outputs) {
      for (std::string& w : content_words(o.meaning)) result_set.insert(std::move(w));
      result_set.insert(normalize_word(text::to_lower(o.symbol)));
    }
    for (const InputSpec& in : procedure.inputs)
      for (std::string& w : content_words(in.meaning)) result_set.insert(std::move(w));
    for (const std::string& k : procedure.keywords)
      for (std::string& w : content_words(k)) result_set.insert(std::move(w));
    for (const std::string& q : phrase.qualifier)
      for (const std::string& piece : split_pieces(q, '-')) {
        if (is_stop_word(piece) || in_list(LIST_NOUNS, piece)) continue;
        if (!result_set.contains(piece)) {
          doubt(text::fill(DOUBT_QUALIFIER, piece));
          return;
        }
      }
  }
};

}  // namespace

std::vector<ContextEntry> context_words(const TokenList& tokens, size_t position, size_t span) {
  std::vector<ContextEntry> out;
  // The walk stops at numbers, lists, sentence punctuation, commas and "and". Other symbols are
  // passed over without counting toward the limit, and each hyphen piece gets its word's weight.
  auto walk = [&](size_t i, bool backwards, size_t most, float near_weight, float far_weight, size_t near_count) {
    size_t counted = 0;
    while (i < tokens.size() && counted < most) {
      const QuestionToken& t = tokens[i];
      if (t.token_kind == TokenKind::Number || t.token_kind == TokenKind::List) break;
      if (t.token_kind == TokenKind::Symbol) {
        if (t.raw_text == "." || t.raw_text == "?" || t.raw_text == "!" || t.raw_text == ";" || t.raw_text == ",")
          break;
      } else {
        if (t.lower_text == "and") break;
        const float weight = counted < near_count ? near_weight : far_weight;
        ++counted;
        for (const std::string& piece : split_pieces(t.lower_text, '-')) {
          std::string w = normalize_word(without_apostrophes(piece));
          if (w.empty() || is_stop_word(w)) continue;
          out.push_back({std::move(w), weight});
        }
      }
      if (backwards) {
        if (i == 0) break;
        --i;
      } else {
        ++i;
      }
    }
  };
  // Up to six words are read backward, the nearest two weighing 1.0 and the rest 0.8. Up to three
  // words are read forward from just after the span, the first weighing 1.5 and the rest 0.5.
  if (position > 0) walk(position - 1, true, 6, 1.0f, 0.8f, 2);
  walk(position + span + 1, false, 3, 1.5f, 0.5f, 1);
  return out;
}

// Each distinct matching word counts once, at its first position's weight, scaled by its index
// weight floored at 0.5. A word missing from the weights scales by 1. For example, weight 1.5 and
// index weight 0.3 give 0.75.
float context_score(const std::vector<ContextEntry>& context, const WordSet& words,
                    const std::unordered_map<std::string, float>& weights) {
  float score = 0.0f;
  if (context.empty() || words.empty()) return score;
  WordSet counted;
  for (const ContextEntry& e : context) {
    if (!words.contains(e.word) || !counted.insert(e.word).second) continue;
    float factor = 1.0f;
    if (!weights.empty())
      if (auto it = weights.find(e.word); it != weights.end()) factor = std::max(it->second, 0.5f);
    score += e.weight * factor;
  }
  return score;
}

// This is a greedy assignment. Each round takes the highest positive open cell, the first on ties.
// If a rival in its row, scaled by f, beats it, the row is blocked; otherwise a rival in its
// column blocks the column; otherwise the pair is fixed. Rivals include closed cells. For example,
// with f = 1.5, best 1.0 and row rival 0.8 give 1.2 > 1.0, so the row is blocked.
Assignment assign_values(const std::vector<std::vector<float>>& table, float f) {
  Assignment a;
  const size_t r = table.size();
  const size_t k = r == 0 ? 0 : table[0].size();
  std::vector<bool> row_closed(r, false), row_blocked(r, false), col_closed(k, false), col_blocked(k, false);
  // Each round fixes or blocks at least one open row or column, so r + k rounds are enough.
  for (size_t round = 0; r > 0 && k > 0 && round < r + k; ++round) {
    std::optional<std::pair<size_t, size_t>> best;
    float best_score = 0.0f;
    for (size_t i = 0; i < r; ++i) {
      if (row_closed[i] || row_blocked[i]) continue;
      for (size_t j = 0; j < k && j < table[i].size(); ++j) {
        if (col_closed[j] || col_blocked[j]) continue;
        const float s = table[i][j];
        if (s > best_score) best_score = s, best = {i, j};
      }
    }
    if (!best) break;
    auto [bi, bj] = *best;
    float row_rival = 0.0f, col_rival = 0.0f;
    for (size_t j = 0; j < table[bi].size(); ++j)
      if (j != bj && table[bi][j] > row_rival) row_rival = table[bi][j];
    for (size_t i = 0; i < r; ++i)
      if (i != bi && bj < table[i].size() && table[i][bj] > col_rival) col_rival = table[i][bj];
    if (row_rival * f > best_score) {
      row_blocked[bi] = true;
    } else if (col_rival * f > best_score) {
      col_blocked[bj] = true;
    } else {
      row_closed[bi] = col_closed[bj] = true;
      a.pairs.emplace_back(bi, bj);
    }
  }
  // Rows and columns left over include the blocked ones as well as those never reached.
  for (size_t i = 0; i < r; ++i)
    if (!row_closed[i]) a.rows_left.push_back(i);
  for (size_t j = 0; j < k; ++j)
    if (!col_closed[j]) a.columns_left.push_back(j);
  return a;
}

WordSet input_words(const InputSpec& input) {
  WordSet set;
  for (std::string& w : content_words(input.meaning)) set.insert(std::move(w));
  for (const std::string& piece : split_pieces(text::to_lower(input.symbol), '_')) set.insert(normalize_word(piece));
  return set;
}

// Keeps only words of three or more characters without hyphens that are not list nouns. Siblings()
// compares capability names with these.
WordSet content_word_set(std::string_view text) {
  WordSet set;
  for (std::string& w : content_words(text))
    if (char_length(w) >= 3 && w.find('-') == std::string::npos && !in_list(LIST_NOUNS, w)) set.insert(std::move(w));
  return set;
}

// The order matters because each value step consumes tokens through used and binds symbols that
// later steps skip. Collect runs only after all binding, and target runs before asked, which reads
// reading.target.
CandidateReading bind_reading(const engine::Pack& pack, const QuestionIndex& index, const engine::Procedure& procedure,
                              const TokenList& tokens) {
  Binder b(pack, index, procedure, tokens);
  b.symbol_values();
  b.list_values();
  b.loose_numbers();
  b.choices();
  const WordSet question_set = normalised_question_words(tokens);
  b.collect(question_set);
  b.target(question_set);
  b.unmentioned_words();
  b.siblings(question_set);
  b.asked();
  return std::move(b.reading);
}

}  // namespace ov::ask
