// The truth-table and genotype figures: which text inputs qualify, the varied texts, their
// evaluations under the sampler, and the titles and captions around the grids and bars.
#include "ov/figures/truth_kinds.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "ov/figures/bar_chart.h"
#include "ov/figures/grids.h"
#include "ov/figures/labels.h"
#include "ov/figures/sweep.h"
#include "ov/figures/value_kinds.h"
#include "ov/num/number_text.h"

namespace ov::figures {
namespace {

// At most this many text inputs are read as formulas; any further formula inputs are ignored.
constexpr size_t MAX_FORMULA_INPUTS = 3;
// More distinct variables than this are refused, which keeps a formula table at 64 rows or fewer.
constexpr size_t MAX_VARIABLES = 6;
// Up to this many variables the figure is a truth table; above it, a Karnaugh grid.
constexpr size_t TABLE_VARIABLES = 4;
constexpr size_t TITLE_LIST_CHARS = 40;
constexpr size_t FORMULA_TITLE_CHARS = 30;
// Genotype texts must have even length up to this, so there are at most eight genes.
constexpr size_t MAX_GENOTYPE_CHARS = 16;
// The 3 by 3 grid less its one cell for the entered genotype pair, which reuses the answer already
// computed.
constexpr uint64_t GRID_EVALUATIONS = 8;

struct TextInput {
  std::string name;
  std::string text;
};

// Every input declared "text" whose value reads as text, in input order; an input with no
// descriptor is skipped.
std::vector<TextInput> text_inputs(const FigureContext& ctx) {
  std::vector<TextInput> out;
  for (const auto& [name, value] : ctx.inputs) {
    const InputDescriptor* d = find_descriptor(ctx.descriptors, name);
    if (d == nullptr || d->type_word != "text") continue;
    if (std::optional<std::string> t = input_value_text(value)) out.push_back({name, std::move(*t)});
  }
  return out;
}

std::string join(std::span<const std::string> items, std::string_view sep) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out += sep;
    out += items[i];
  }
  return out;
}

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string ascii_upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

bool ascii_upper_letter(char c) { return c >= 'A' && c <= 'Z'; }
bool ascii_letter(char c) { return ascii_upper_letter(c) || (c >= 'a' && c <= 'z'); }

// A boolean as 1 or 0, a finite number as itself; nothing for anything else.
std::optional<double> cell_value(const json::Value& v) {
  if (v.is_bool()) return v.as_bool() ? 1.0 : 0.0;
  return finite_number(v);
}

// Nothing when no output has the symbol, or when its value is neither a boolean nor a finite
// number.
std::optional<double> value_of(std::span<const AnswerOutput> outputs, std::string_view symbol) {
  const AnswerOutput* o = find_output(outputs, symbol);
  return o ? cell_value(o->value) : std::nullopt;
}

// The named output's cell value in one evaluation of the inputs.
std::optional<double> evaluate(Sampler& sampler, const engine::InputList& inputs, std::string_view symbol) {
  // No outcome gives no value, the same as a missing output.
  std::optional<engine::Outcome> o = eval_sample(sampler, inputs);
  if (!o) return std::nullopt;
  return value_of(answer_outputs(*sampler.pack, sampler.key, *o), symbol);
}

// A missing value prints as an empty string in the captions.
std::string base_value_text(std::optional<double> v) { return v ? figure_number(*v) : std::string(); }

size_t present_count(const std::vector<std::optional<double>>& values) {
  return static_cast<size_t>(std::count_if(values.begin(), values.end(), [](const auto& v) { return v.has_value(); }));
}

size_t nonzero_count(const std::vector<std::optional<double>>& values) {
  return static_cast<size_t>(std::count_if(values.begin(), values.end(), [](const auto& v) { return v && *v != 0; }));
}

// Rows number 2^n, with the first assignment as the most significant bit; the row of the entered
// values reuses the answer already in the context, so only rows - 1 evaluations are spent.
std::optional<FigureSketch> assignment_table(Sampler& sampler, const FigureContext& ctx, const TextInput& input,
                                             const std::vector<Assignment>& assignments, const std::string& shown,
                                             const std::string& shown_label) {
  const size_t n = assignments.size();
  const uint64_t rows = uint64_t{1} << n;
  // Needs rows - 1 evaluations: with 3 assignments there are 8 rows, so at least 7 samples must be
  // left.
  if (samples_left(sampler) + 1 < rows) return std::nullopt;
  std::vector<std::string> names;
  // The entered row: a value reading true, t or 1 in any case is a 1 bit, anything else is 0, so
  // true, 0, T gives 101 = 5.
  uint64_t user = 0;
  for (const Assignment& a : assignments) {
    names.push_back(a.name);
    const std::string v = ascii_lower(std::string_view(input.text).substr(a.value_start, a.value_end - a.value_start));
    user = 2 * user + (v == "true" || v == "t" || v == "1" ? 1 : 0);
  }
  const std::optional<double> base = value_of(ctx.outputs, shown);
  TruthColumn column{shown, {}};
  for (uint64_t r = 0; r < rows; ++r) {
    if (r == user) {
      column.values.push_back(base);
      continue;
    }
    // Rebuilds the text by copying what lies between value spans and writing each span as the
    // row's bit in the value's own spelling; spans are copied in order, so they must be in text
    // order and must not overlap.
    std::string text;
    size_t at = 0;
    for (size_t i = 0; i < n; ++i) {
      const Assignment& a = assignments[i];
      text += input.text.substr(at, a.value_start - at);
      text += truth_replacement(std::string_view(input.text).substr(a.value_start, a.value_end - a.value_start),
                                ((r >> (n - 1 - i)) & 1) != 0);
      at = a.value_end;
    }
    text += input.text.substr(at);
    column.values.push_back(evaluate(sampler, with_text_input(ctx.inputs, input.name, text), shown));
  }
  // At least two answers are needed to show any variation.
  if (present_count(column.values) < 2) return std::nullopt;
  const size_t nonzero = nonzero_count(column.values);
  const bool table = n <= TABLE_VARIABLES;
  FigureSketch s;
  // The ring marks the entered row in either layout.
  s.body = table ? truth_table_grid(names, std::span<const TruthColumn>(&column, 1), true, user, ctx.heading_label)
                 : karnaugh_grid(names, column.values, true, user, ctx.heading_label);
  const std::string all_names = join(names, ", ");
  const std::string row_count = std::to_string(rows);
  s.title = "Truth table: " + shown + " for every value of " + shorten_label(all_names, TITLE_LIST_CHARS);
  s.caption = capitalize_first(strip_parenthetical(shown_label)) + " for each of the " + row_count +
              " assignments of 0 and 1 to " + all_names + (table ? "" : " (cells ordered as a Karnaugh map)") +
              ", each computed with that assignment as " + input.name + " and your other inputs as entered; " +
              std::to_string(nonzero) + " of " + row_count + " give a nonzero value. " +
              (table ? "Ringed row" : "Ringed cell") + ": your " + input.name + " (" +
              shorten_label(input.text, TITLE_LIST_CHARS) + ") gives " + shown + " = " + base_value_text(base) + ".";
  return s;
}

struct FormulaInput {
  std::string name;
  std::string text;
  Formula formula;
};

// The row that an output object of variable bits names, when one does.
std::optional<std::pair<std::string, uint64_t>> ring_of(const FigureContext& ctx,
                                                        const std::vector<std::string>& vars) {
  const size_t n = vars.size();
  for (const AnswerOutput& o : ctx.outputs) {
    if (!o.value.is_object()) continue;
    const json::Value::Object& members = o.value.as_object();
    // The object must have 1 to n members, each named by a variable and holding a boolean or a
    // finite number; the first output that passes is used.
    if (members.empty() || members.size() > n) continue;
    bool usable = true;
    for (const json::Value::Member& m : members) {
      if (std::find(vars.begin(), vars.end(), m.first) == vars.end()) usable = false;
      if (!m.second.is_bool() && !finite_number(m.second)) usable = false;
    }
    if (!usable) continue;
    // Variables missing from the object count as 0: with vars a, b, c and {a: true, c: 1}, the row
    // is 101 = 5.
    uint64_t row = 0;
    for (size_t i = 0; i < n; ++i) {
      const json::Value* m = o.value.find(vars[i]);
      const bool bit = m && (m->is_bool() ? m->as_bool() : *finite_number(*m) != 0);
      if (bit) row |= uint64_t{1} << (n - 1 - i);
    }
    return std::pair{o.symbol, row};
  }
  return std::nullopt;
}

std::optional<FigureSketch> formula_table(Sampler& sampler, const FigureContext& ctx,
                                          const std::vector<TextInput>& texts) {
  // The shown output is the primary one if it is boolean, else the first boolean output; with
  // none, there is no figure.
  std::string out_symbol;
  if (const AnswerOutput* p = find_output(ctx.outputs, ctx.primary_symbol); p && p->value.is_bool()) {
    out_symbol = p->symbol;
  } else {
    const auto it =
        std::find_if(ctx.outputs.begin(), ctx.outputs.end(), [](const AnswerOutput& o) { return o.value.is_bool(); });
    if (it == ctx.outputs.end()) return std::nullopt;
    out_symbol = it->symbol;
  }
  const std::string out_label = output_name_text(ctx.outputs, out_symbol);
  std::vector<FormulaInput> formulas;
  // The first three text inputs that read as formulas, in input order.
  for (const TextInput& t : texts) {
    if (formulas.size() == MAX_FORMULA_INPUTS) break;
    if (std::optional<Formula> f = read_formula(t.text)) formulas.push_back({t.name, t.text, std::move(*f)});
  }
  if (formulas.empty()) return std::nullopt;
  // The variables are the sorted union of every formula's names, so a variable shared by two
  // formulas is one bit of the row.
  std::vector<std::string> vars;
  for (const FormulaInput& f : formulas)
    for (const Occurrence& o : f.formula.occurrences) vars.push_back(o.name);
  std::sort(vars.begin(), vars.end());
  vars.erase(std::unique(vars.begin(), vars.end()), vars.end());
  const size_t n = vars.size();
  if (n > MAX_VARIABLES) return std::nullopt;
  const uint64_t rows = uint64_t{1} << n;
  // One sample for the spelling probe below plus a full column; the later steps check the budget
  // again.
  if (samples_left(sampler) < rows + 1) return std::nullopt;

  // A copy of the inputs with every formula input replaced by the same text.
  auto all_set = [&](std::string_view text) {
    engine::InputList list = ctx.inputs;
    for (const FormulaInput& f : formulas) list = with_text_input(list, f.name, text);
    return list;
  };
  // Probes with every formula set to 1; if that gives no value it tries true, and the spelling
  // that works is used for every substitution after this.
  std::string true_text = "1", false_text = "0";
  std::optional<double> v = evaluate(sampler, all_set("1"), out_symbol);
  if (!v) {
    v = evaluate(sampler, all_set("true"), out_symbol);
    if (!v) return std::nullopt;
    true_text = "true";
    false_text = "false";
  }
  // V, the answer with every formula true, is the reference that each formula's column is compared
  // against.
  const double V = *v;
  const engine::InputList all_true = all_set(true_text);

  // A formula is tested only while the budget still holds a full column for it, for every one
  // marked before it, and for the joint column.
  std::vector<const FormulaInput*> marked;
  for (const FormulaInput& f : formulas) {
    const uint64_t left = samples_left(sampler);
    const uint64_t reserve = left > 0 ? left - 1 : 0;
    // The check leaves room for this test plus columns for every marked formula, this one and the
    // joint column: with 8 rows, 30 left and none marked, 16 <= 29 passes.
    if ((marked.size() + 2) * rows > reserve) continue;
    // A formula is marked when setting it alone to false, with the others true, changes the
    // answer; an unmarked formula gets no column.
    std::optional<double> w = evaluate(sampler, with_text_input(all_true, f.name, false_text), out_symbol);
    if (w && *w != V) marked.push_back(&f);
  }
  std::vector<TruthColumn> columns;
  for (const FormulaInput* fp : marked) {
    const FormulaInput& f = *fp;
    TruthColumn column{f.name, {}};
    // Each row substitutes the variables in this formula only, while the other formulas stay true;
    // the cell is 1 where the answer equals V, 0 where it differs, and empty on failure.
    for (uint64_t r = 0; r < rows; ++r) {
      const std::string text = substitute_variables(f.text, f.formula.occurrences, vars, r, true_text, false_text);
      std::optional<double> x = evaluate(sampler, with_text_input(all_true, f.name, text), out_symbol);
      column.values.push_back(x ? std::optional<double>(*x == V ? 1.0 : 0.0) : std::nullopt);
    }
    columns.push_back(std::move(column));
  }
  // The joint column holds the answer itself with every formula substituted at once; it is left
  // out only when a single formula has its own column to stand for it.
  if (!(formulas.size() == 1 && columns.size() == 1)) {
    TruthColumn joint{out_symbol, {}};
    for (uint64_t r = 0; r < rows; ++r) {
      engine::InputList list = ctx.inputs;
      for (const FormulaInput& f : formulas)
        list = with_text_input(list, f.name,
                               substitute_variables(f.text, f.formula.occurrences, vars, r, true_text, false_text));
      joint.values.push_back(evaluate(sampler, list, out_symbol));
    }
    columns.push_back(std::move(joint));
  }
  // Gives up unless some column has at least two values.
  if (std::none_of(columns.begin(), columns.end(), [](const TruthColumn& c) { return present_count(c.values) >= 2; }))
    return std::nullopt;
  const std::optional<std::pair<std::string, uint64_t>> ring = ring_of(ctx, vars);
  // This is the joint column when there is one, else the single formula column; it alone is drawn
  // as a Karnaugh map, and its nonzero cells are the ones counted.
  const TruthColumn& last = columns.back();
  const size_t true_count = nonzero_count(last.values);
  const bool table = n <= TABLE_VARIABLES;
  FigureSketch s;
  s.body = table ? truth_table_grid(vars, columns, ring.has_value(), ring ? ring->second : 0, ctx.heading_label)
                 : karnaugh_grid(vars, last.values, ring.has_value(), ring ? ring->second : 0, ctx.heading_label);
  std::vector<std::string> formula_names;
  for (const FormulaInput& f : formulas) formula_names.push_back(f.name);
  const std::string row_count = std::to_string(rows);
  s.title = "Truth table of " + shorten_label(join(formula_names, " and "), FORMULA_TITLE_CHARS) + " over " +
            shorten_label(join(vars, ", "), FORMULA_TITLE_CHARS);
  s.caption = "Every assignment of true (1) and false (0) to " + join(vars, ", ") + " (" + row_count + " " +
              (table ? "rows" : "cells, ordered as a Karnaugh map") + "), each computed with the variables of " +
              join(formula_names, " and ") + " replaced by those values. ";
  // A lone formula column with no joint column is described as the formula's value; otherwise
  // formula columns are named only in the table layout, because the Karnaugh grid shows just the
  // last column.
  std::vector<std::string> others;
  for (const TruthColumn& c : columns)
    if (c.name != out_symbol) others.push_back(c.name);
  if (others.size() == 1 && last.name != out_symbol) {
    s.caption += "Column " + others[0] + ": the formula's value in that row; " + std::to_string(true_count) + " of " +
                 row_count + " rows make it true.";
  } else {
    if (!others.empty() && table) s.caption += "Columns " + join(others, ", ") + ": each formula's value in that row; ";
    s.caption += "column " + out_symbol + " (" + decapitalize_first(out_label) +
                 "): the answer for that row's values alone; " + std::to_string(true_count) + " of " + row_count +
                 " rows give true.";
  }
  if (ring) {
    std::vector<std::string> bits;
    // The bits are read back from the ringed row most significant first, which matches the order
    // of vars.
    for (size_t i = 0; i < n; ++i) bits.push_back(vars[i] + " = " + (((ring->second >> (n - 1 - i)) & 1) ? "1" : "0"));
    s.caption += " Ringed: " + ring->first + " (" + join(bits, ", ") + ").";
  }
  return s;
}

struct GenotypeInput {
  std::string name;
  std::string text;
  std::vector<std::pair<char, char>> genes;
};

// Accepts trimmed text of even length 2 to 16 made of letter pairs, each pair one letter in either
// case: AaBb gives genes (A, a) and (B, b), while AB fails.
std::optional<GenotypeInput> genotype_of(std::string name, std::string_view raw) {
  const std::string_view text = num::trim_white_space(raw);
  if (text.size() < 2 || text.size() > MAX_GENOTYPE_CHARS || text.size() % 2 != 0) return std::nullopt;
  GenotypeInput g{std::move(name), std::string(text), {}};
  for (size_t i = 0; i < text.size(); i += 2) {
    const char a = text[i], b = text[i + 1];
    if (!ascii_letter(a) || !ascii_letter(b) || ascii_lower(std::string(1, a)) != ascii_lower(std::string(1, b)))
      return std::nullopt;
    g.genes.emplace_back(a, b);
  }
  return g;
}

// The lower-case first letter of each gene, used to require every genotype input to share the same
// genes in the same order: AaBb gives ab.
std::string gene_letters(const GenotypeInput& g) {
  std::string out;
  for (const auto& [a, b] : g.genes) out += ascii_lower(std::string(1, a));
  return out;
}

// Dominant pair, the mixed genotype, recessive pair.
std::vector<std::string> three_genotypes(std::pair<char, char> gene) {
  const auto [a, b] = gene;
  const std::string up = ascii_upper(std::string(1, a)), low = ascii_lower(std::string(1, a));
  // The middle keeps the entered order when the letters differ (aA stays aA) and is upper then
  // lower when they match, so the entered pair is always one of the three.
  const std::string mixed = a == b ? up + low : std::string{a, b};
  return {up + up, mixed, low + low};
}

// Rebuilds the genotype from its gene pairs with one gene replaced, so white space around the
// entered text is dropped.
std::string with_gene(const GenotypeInput& g, size_t gene, std::string_view genotype) {
  std::string out;
  for (size_t i = 0; i < g.genes.size(); ++i) {
    if (i == gene)
      out += genotype;
    else
      out += std::string{g.genes[i].first, g.genes[i].second};
  }
  return out;
}

// The numeric output for q in one evaluation, or nothing if the evaluation gives no outcome.
std::optional<double> quantity_in(Sampler& sampler, const engine::InputList& inputs, const QuantityRef& q) {
  std::optional<engine::Outcome> o = eval_sample(sampler, inputs);
  if (!o) return std::nullopt;
  return numeric_output(answer_outputs(*sampler.pack, sampler.key, *o), q);
}

}  // namespace

// 0 and 1 stay digits and t and f stay single letters; any other value becomes true or false. Case
// follows the value: for bit 0, TRUE gives FALSE and Yes gives False.
std::string truth_replacement(std::string_view value, bool bit) {
  const std::string lower = ascii_lower(value);
  if (lower == "0" || lower == "1") return bit ? "1" : "0";
  std::string out = lower == "f" || lower == "t" ? (bit ? "t" : "f") : (bit ? "true" : "false");
  const bool all_upper = !value.empty() && std::all_of(value.begin(), value.end(), ascii_upper_letter);
  if (all_upper) return ascii_upper(out);
  if (!value.empty() && ascii_upper_letter(value[0])) return capitalize_first(out);
  return out;
}

std::string substitute_variables(std::string_view text, std::span<const Occurrence> occurrences,
                                 std::span<const std::string> variables, uint64_t row, std::string_view true_text,
                                 std::string_view false_text) {
  const size_t n = variables.size();
  std::string out;
  size_t at = 0;
  for (const Occurrence& o : occurrences) {
    // An occurrence that overlaps text already written, or runs past the end, is not replaced; the
    // text it covers is copied as it stands.
    if (o.start < at || o.end > text.size()) continue;
    out += text.substr(at, o.start - at);
    const auto it = std::find(variables.begin(), variables.end(), o.name);
    const size_t i = static_cast<size_t>(it - variables.begin());
    // A name not among the variables reads false, and the < 64 check keeps the shift in range when
    // more than 64 variables are passed. With variables a, b and row 2 (binary 10), a is true and
    // b is false.
    const bool bit = it != variables.end() && n - 1 - i < 64 && ((row >> (n - 1 - i)) & 1) != 0;
    out += bit ? true_text : false_text;
    at = o.end;
  }
  out += text.substr(at);
  return out;
}

std::optional<FigureSketch> truth_table_figure(Sampler& sampler, const FigureContext& ctx) {
  const std::vector<TextInput> texts = text_inputs(ctx);
  if (texts.empty()) return std::nullopt;
  std::string shown;
  // The shown output is the primary one if it has a cell value, else the first output that has
  // one.
  if (value_of(ctx.outputs, ctx.primary_symbol)) {
    shown = ctx.primary_symbol;
  } else {
    const auto it = std::find_if(ctx.outputs.begin(), ctx.outputs.end(),
                                 [&](const AnswerOutput& o) { return value_of(ctx.outputs, o.symbol).has_value(); });
    if (it == ctx.outputs.end()) return std::nullopt;
    shown = it->symbol;
  }
  const std::string shown_label = output_name_text(ctx.outputs, shown);
  // The first text input that reads as assignments decides the figure; if its table fails, the
  // formula reading is not tried.
  for (const TextInput& t : texts)
    if (std::optional<std::vector<Assignment>> a = read_assignments(t.text))
      return assignment_table(sampler, ctx, t, *a, shown, shown_label);
  return formula_table(sampler, ctx, texts);
}

std::vector<FigureSketch> genotype_figure(Sampler& sampler, const FigureContext& ctx) {
  std::vector<FigureSketch> out;
  if (ctx.series.empty()) return out;
  const QuantityRef& q = ctx.series[0];
  std::vector<GenotypeInput> inputs;
  for (const auto& [name, value] : ctx.inputs) {
    const InputDescriptor* d = find_descriptor(ctx.descriptors, name);
    if (d == nullptr || d->type_word != "text") continue;
    const std::optional<std::string> t = input_value_text(value);
    if (!t) continue;
    if (std::optional<GenotypeInput> g = genotype_of(name, *t)) inputs.push_back(std::move(*g));
  }
  // At least two genotype inputs are needed, and all must have the same gene letters in the same
  // order.
  if (inputs.size() < 2) return out;
  const std::string letters = gene_letters(inputs[0]);
  for (const GenotypeInput& g : inputs)
    if (gene_letters(g) != letters) return out;
  // The entered answer fills the bar or cell of the entered genotypes without spending an
  // evaluation.
  const std::optional<double> base = numeric_output(ctx.outputs, q);
  const std::string label = quantity_label(ctx.outputs, q);
  const std::string plain = strip_parenthetical(label);
  const std::string base_text = base_value_text(base);
  const std::string q_name = quantity_ref_name(q);

  // The bars vary each gene of the last genotype input; the check asks for two evaluations per
  // gene, since one of each gene's three genotypes is the entered one.
  const GenotypeInput& g = inputs.back();
  if (samples_left(sampler) >= 2 * g.genes.size()) {
    std::vector<std::string> bars;
    std::vector<size_t> highlighted;
    BarSeries series;
    for (size_t k = 0; k < g.genes.size(); ++k) {
      const std::string own{g.genes[k].first, g.genes[k].second};
      for (const std::string& t : three_genotypes(g.genes[k])) {
        bars.push_back(t);
        if (t == own) {
          highlighted.push_back(bars.size() - 1);
          series.values.push_back(base);
        } else {
          series.values.push_back(quantity_in(sampler, with_text_input(ctx.inputs, g.name, with_gene(g, k, t)), q));
        }
      }
    }
    if (present_count(series.values) >= 2) {
      FigureSketch s;
      s.body = bar_chart_one(bars, series, highlighted, "Genotype of one gene of " + g.name, label, ctx.heading_label);
      s.title = shorten_label(capitalize_first(plain), 50) + " for each genotype of each gene of " + g.name;
      s.caption =
          "Each bar: " + decapitalize_first(plain) + " with one gene of " + g.name +
          " changed to the genotype under it, every other gene and input as you entered them. Highlighted: your " +
          g.name + " = " + g.text + ", which gives " + q_name + " = " + base_text + ".";
      out.push_back(std::move(s));
    }
  }
  // The grid crosses the first gene of the first two inputs; it is checked after the bars, against
  // the samples they left.
  if (samples_left(sampler) < GRID_EVALUATIONS) return out;
  const GenotypeInput& a = inputs[0];
  const GenotypeInput& b = inputs[1];
  const std::vector<std::string> row_types = three_genotypes(a.genes[0]), col_types = three_genotypes(b.genes[0]);
  const std::string a_own{a.genes[0].first, a.genes[0].second}, b_own{b.genes[0].first, b.genes[0].second};
  // Cells start as NaN, so a failed evaluation leaves a blank cell; at least four finite cells are
  // required.
  Matrix cells(3, std::vector<double>(3, std::nan("")));
  size_t finite = 0;
  for (size_t i = 0; i < 3; ++i)
    for (size_t j = 0; j < 3; ++j) {
      std::optional<double> v;
      if (row_types[i] == a_own && col_types[j] == b_own) {
        v = base;
      } else {
        engine::InputList list = with_text_input(ctx.inputs, a.name, with_gene(a, 0, row_types[i]));
        list = with_text_input(list, b.name, with_gene(b, 0, col_types[j]));
        v = quantity_in(sampler, list, q);
      }
      if (v) {
        cells[i][j] = *v;
        ++finite;
      }
    }
  if (finite < 4) return out;
  std::vector<std::string> row_labels, col_labels;
  for (const std::string& t : row_types) row_labels.push_back(a.name + " " + t);
  for (const std::string& t : col_types) col_labels.push_back(b.name + " " + t);
  FigureSketch s;
  s.body = heat_map_figure(cells, row_labels, col_labels, ctx.heading_label);
  s.title = shorten_label(capitalize_first(plain), 40) + " for every genotype of the first gene of " + a.name +
            " and " + b.name;
  s.caption = "Each cell: " + decapitalize_first(plain) + " with the first gene of " + a.name + " (row) and of " +
              b.name + " (column) as labelled, every other gene and input as you entered them (your " + a.name + " = " +
              a.text + ", " + b.name + " = " + b.text + "; " + q_name + " = " + base_text + ").";
  out.push_back(std::move(s));
  return out;
}

}  // namespace ov::figures
