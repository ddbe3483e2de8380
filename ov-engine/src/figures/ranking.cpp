// Collecting the candidate scalars (numbers, integers, whole numbers inside texts, vector and
// matrix entries), probing each with a few groups of trial values, and ordering them.
#include "ov/figures/ranking.h"

#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include "ov/figures/labels.h"
#include "ov/figures/readers.h"

namespace ov::figures {
namespace {

// Caps on candidates: the list is cut to ten, and text-number and vector entries may fill at most
// eight of those places behind the scalars.
constexpr size_t MAX_CANDIDATES = 10;
constexpr size_t MAX_ENTRY_CANDIDATES = 8;
// Only texts of at most 400 bytes are searched, and only for the first two numbers of at most six
// digits.
constexpr size_t MAX_TEXT_NUMBERS = 2;
constexpr size_t MAX_TEXT_DIGITS = 6;
constexpr size_t MAX_TEXT_BYTES = 400;
// Vectors longer than 64 values are skipped and only their first six entries become candidates;
// matrices over 400 cells, judged by the first row's width, are skipped and only their first four
// cells are used.
constexpr size_t MAX_VECTOR_LENGTH = 64;
constexpr size_t VECTOR_ENTRIES = 6;
constexpr size_t MAX_MATRIX_CELLS = 400;
constexpr size_t MATRIX_ENTRIES = 4;
constexpr size_t GRAPH_EDGES = 200;
// At most 12 whole outputs are plotted and at most 4 outputs are watched for text changes.
constexpr size_t MAX_PLOTTED = 12;
constexpr size_t MAX_WATCHED = 4;
// Once 14 trials have been spent on one candidate, only an IntegerRun group may still start, and
// that run evaluates at most 8 values.
constexpr size_t PROBE_VALUES = 14;
constexpr size_t RUN_VALUES = 8;
constexpr double MAX_INTEGER_VALUE = 1e15;
// The smallest key counted as a reaction; a key at or below it, or a NaN key, sends probing on to
// the next group.
constexpr double REACTION = 1e-9;

// When a group is the first to react, Wide sets the candidate's signed_ flag, Scale sets positive
// and IntegerRun sets wide_integer; Plain sets none of them.
enum class GroupKind { Plain, Wide, Scale, IntegerRun };

struct ProbeGroup {
  std::vector<double> values;
  GroupKind kind = GroupKind::Plain;
  // Copied into PlanInput::spread when this group is the first to react.
  std::optional<double> spread;
};

// Returns the first descriptor with this symbol; an input without one is never a candidate.
const InputDescriptor* descriptor_of(const FigureContext& ctx, const std::string& name) {
  for (const InputDescriptor& d : ctx.descriptors)
    if (d.symbol == name) return &d;
  return nullptr;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

struct Candidates {
  // Scalars come from number and integer inputs, entries from text numbers and vector entries, and
  // matrices from matrix cells; rank_inputs falls back to matrices only when the other two give
  // nothing.
  std::vector<PlanInput> scalars, entries, matrices;
};

void collect_text_numbers(Candidates& c, const std::string& name, const std::string& text) {
  // Texts that read as assignments or as a formula are skipped entirely.
  if (text.size() > MAX_TEXT_BYTES) return;
  if (read_assignments(text) || read_formula(text)) return;
  size_t found = 0;
  for (size_t i = 0; i < text.size() && found < MAX_TEXT_NUMBERS;) {
    if (!is_digit(text[i])) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < text.size() && is_digit(text[j])) ++j;
    // Digits that are part of a decimal are skipped. In "v2.5 x 12" the "2" is followed by ".5"
    // and the "5" follows ".", so only "12" becomes an entry, with min 0 and TextForm marking its
    // bytes [i, j).
    const bool after_point = i > 0 && text[i - 1] == '.';
    const bool before_fraction = j + 1 < text.size() && text[j] == '.' && is_digit(text[j + 1]);
    if (j - i <= MAX_TEXT_DIGITS && !after_point && !before_fraction) {
      const std::string digits = text.substr(i, j - i);
      PlanInput p;
      p.form = PlanForm::Whole;
      p.min = 0;
      p.name = name;
      p.label = "the number " + digits + " in " + name + " (" + shorten_label(text, 24) + ")";
      p.text_form = TextForm{text, i, j};
      p.value = std::stod(digits);
      p.integer = true;
      c.entries.push_back(std::move(p));
      ++found;
    }
    // Jumping past the whole run means that "1234567" is skipped rather than split into shorter
    // numbers.
    i = j;
  }
}

Candidates collect(const FigureContext& ctx) {
  Candidates c;
  for (const auto& [name, value] : ctx.inputs) {
    const InputDescriptor* d = descriptor_of(ctx, name);
    if (d == nullptr) continue;
    const std::string default_label = d->meaning.empty() ? d->symbol : d->meaning;
    const std::string& type = d->type_word;
    // Number and integer inputs must read as number text. An integer is dropped if it has a unit,
    // a fraction or a magnitude above 1e15; a number keeps its unit, and its axis unit falls back
    // to the descriptor's unit.
    if (type == "number" || type == "integer") {
      std::optional<std::string> text = input_value_text(value);
      std::optional<NumberText> read = text ? read_number_text(*text) : std::nullopt;
      if (!read) continue;
      PlanInput p;
      p.form = PlanForm::Whole;
      p.min = d->min;
      p.max = d->max;
      p.name = name;
      p.label = default_label;
      p.value = read->value;
      if (type == "integer") {
        if (!read->unit.empty() || read->value - std::trunc(read->value) != 0 ||
            std::fabs(read->value) > MAX_INTEGER_VALUE)
          continue;
        p.integer = true;
      } else {
        p.unit_text = read->unit;
        p.axis_unit = read->unit.empty() ? d->unit : read->unit;
      }
      c.scalars.push_back(std::move(p));
    } else if (type == "text") {
      if (std::optional<std::string> text = input_value_text(value)) collect_text_numbers(c, name, *text);
    } else if ((type == "vector" || type == "matrix") && d->spec) {
      engine::CoerceResult arg = engine::coerce_input(*d->spec, value);
      if (!arg) continue;
      if (const auto* v = std::get_if<engine::InputArg::Vector>(&arg->value); v && type == "vector") {
        if (v->values.empty() || v->values.size() > MAX_VECTOR_LENGTH) continue;
        for (size_t k = 0; k < v->values.size() && k < VECTOR_ENTRIES; ++k) {
          PlanInput p;
          p.form = PlanForm::Entry;
          p.entry_index = k;
          p.name = name;
          p.label = default_label + ", entry " + std::to_string(k + 1);
          p.axis_unit = d->unit;
          // Each entry carries a full copy of the values so the input can be rebuilt with entry k
          // changed.
          p.numbers = v->values;
          p.value = v->values[k];
          c.entries.push_back(std::move(p));
        }
      } else if (const auto* m = std::get_if<engine::InputArg::Matrix>(&arg->value); m && type == "matrix") {
        // The division keeps rows times first-row width at or below 400 without overflow; for
        // example, 20 columns allow up to 20 rows.
        if (m->rows.empty() || m->rows[0].empty()) continue;
        const size_t cols = m->rows[0].size();
        if (m->rows.size() > MAX_MATRIX_CELLS / cols) continue;
        std::vector<double> numbers;
        for (const std::vector<double>& row : m->rows) numbers.insert(numbers.end(), row.begin(), row.end());
        for (size_t k = 0; k < numbers.size() && k < MATRIX_ENTRIES; ++k) {
          PlanInput p;
          p.form = PlanForm::Entry;
          p.entry_index = k;
          p.matrix_columns = cols;
          p.name = name;
          // Cells are flattened row by row, so with 3 columns k = 3 is labelled row 2 column 1.
          p.label = default_label + ", row " + std::to_string(k / cols + 1) + " column " + std::to_string(k % cols + 1);
          p.axis_unit = d->unit;
          p.numbers = numbers;
          p.value = numbers[k];
          c.matrices.push_back(std::move(p));
        }
      }
    }
  }
  return c;
}

// Node names from the first 200 edges of each edges input, in order of appearance and without
// duplicates.
std::vector<std::string> graph_names(const FigureContext& ctx) {
  std::vector<std::string> names;
  for (const auto& [name, value] : ctx.inputs) {
    const InputDescriptor* d = descriptor_of(ctx, name);
    if (d == nullptr || d->type_word != "edges" || !d->spec) continue;
    engine::CoerceResult arg = engine::coerce_input(*d->spec, value);
    if (!arg) continue;
    const auto* edges = std::get_if<engine::InputArg::Edges>(&arg->value);
    if (!edges) continue;
    for (size_t i = 0; i < edges->edges.size() && i < GRAPH_EDGES; ++i)
      for (const std::string* n : {&edges->edges[i].from, &edges->edges[i].to})
        if (std::find(names.begin(), names.end(), *n) == names.end()) names.push_back(*n);
  }
  return names;
}

std::vector<ProbeGroup> probe_groups(const PlanInput& p) {
  std::vector<ProbeGroup> groups;
  const double v = p.value;
  const bool plain_whole = p.form == PlanForm::Whole && !p.text_form;
  // Integers are probed at v ± k for a step of 40% of |v|, at least 1, and then at steps of 1, 2,
  // 3, 4 and 6. For example, v = 20 gives 12 and 28 first. A plain integer with |v| >= 10 also
  // gets a run that moves outward, v-1, v+1, up to v-40, v+40.
  if (p.integer) {
    const double d = std::max(static_cast<double>(round_to_i64(0.4 * std::fabs(v))), 1.0);
    for (double k : {d, 1.0, 2.0, 3.0, 4.0, 6.0}) groups.push_back({{v - k, v + k}, GroupKind::Plain, std::nullopt});
    if (std::fabs(v) >= 10 && plain_whole) {
      ProbeGroup run{{}, GroupKind::IntegerRun, std::nullopt};
      for (int k = 1; k <= 40; ++k) {
        run.values.push_back(v - k);
        run.values.push_back(v + k);
      }
      groups.push_back(std::move(run));
    }
    return groups;
  }
  // Non-integers are probed at ±40%, ±10% and ±1% of v; zero has no relative step and gets ±0.5
  // and ±0.05.
  if (v != 0) {
    for (auto [low, high] : {std::pair{0.6, 1.4}, std::pair{0.9, 1.1}, std::pair{0.99, 1.01}})
      groups.push_back({{low * v, high * v}, GroupKind::Plain, std::nullopt});
  } else {
    groups.push_back({{-0.5, 0.5}, GroupKind::Plain, std::nullopt});
    groups.push_back({{-0.05, 0.05}, GroupKind::Plain, std::nullopt});
  }
  // Small plain values on the half-step grid, such as 2.5, also get ±0.5 and ±1, and these groups
  // record that spread.
  if (std::fabs(v) <= 50 && 2 * v - std::trunc(2 * v) == 0 && plain_whole) {
    groups.push_back({{v - 0.5, v + 0.5}, GroupKind::Plain, 0.5});
    groups.push_back({{v - 1, v + 1}, GroupKind::Plain, 1.0});
  }
  // The Wide group crosses zero: v = 4 probes -4 and 12, and v = 0 probes -3 and 3.
  const double w = v == 0 ? 3 : 2 * std::fabs(v);
  groups.push_back({{v - w, v + w}, GroupKind::Wide, std::nullopt});
  // Positive values that do not come from a text or a matrix get tenfold and threefold steps each
  // way, so 6 gives 0.6, 60, 2 and 18.
  if (v > 0 && !p.text_form && !p.matrix_columns)
    groups.push_back({{v / 10, 10 * v, v / 3, 3 * v}, GroupKind::Scale, std::nullopt});
  return groups;
}

// plotted and base_values line up by index, as do watched and base_texts.
struct Watch {
  std::vector<QuantityRef> plotted;
  std::vector<std::optional<double>> base_values;
  std::vector<std::string> watched;
  std::vector<std::optional<std::string>> base_texts;
};

Watch watch_of(const FigureContext& ctx) {
  Watch w;
  // A series of entries, whose first item is not whole, is plotted as given; otherwise the finite
  // numeric outputs are plotted whole.
  if (!ctx.series.empty() && !ctx.series[0].is_whole()) {
    w.plotted = ctx.series;
  } else {
    for (const AnswerOutput& o : ctx.outputs)
      if (finite_number(o.value) && w.plotted.size() < MAX_PLOTTED) w.plotted.push_back(QuantityRef::whole(o.symbol));
  }
  for (const QuantityRef& q : w.plotted) w.base_values.push_back(numeric_output(ctx.outputs, q));
  // The text output is watched first; short-text outputs not ending in "_exact" then fill the list
  // to four without repeats.
  if (ctx.text_output) w.watched.push_back(*ctx.text_output);
  for (const AnswerOutput& o : ctx.outputs) {
    if (w.watched.size() >= MAX_WATCHED) break;
    if (!short_value_text(o.value) || o.symbol.ends_with("_exact")) continue;
    if (std::find(w.watched.begin(), w.watched.end(), o.symbol) != w.watched.end()) continue;
    w.watched.push_back(o.symbol);
  }
  for (const std::string& s : w.watched) {
    const AnswerOutput* o = find_output(ctx.outputs, s);
    w.base_texts.push_back(o ? short_value_text(o->value) : std::nullopt);
  }
  return w;
}

void set_presets(PlanInput& p, uint64_t left) {
  // A plain integer of at least 16, with two or fewer samples left, gets rounded fractions of
  // itself that are at or above min (0 if unset), below the value and not repeated; 32 gives 16,
  // 8, 24, 4, 12, 2, 28 and 1. A nonzero non-integer with fewer than 6 samples left gets 0.7v and
  // 1.3v.
  if (p.form == PlanForm::Whole && p.integer && p.value >= 16 && !p.text_form && left <= 2) {
    const double lo = p.min.value_or(0);
    std::vector<double> kept;
    for (double f : {0.5, 0.25, 0.75, 0.125, 0.375, 0.0625, 0.875, 0.03125}) {
      const double c = static_cast<double>(round_to_i64(f * p.value));
      if (lo <= c && c < p.value && std::find(kept.begin(), kept.end(), c) == kept.end()) kept.push_back(c);
    }
    p.preset_values = std::move(kept);
    p.positive = true;
  } else if (!p.integer && p.value != 0 && left < 6) {
    p.preset_values = std::vector<double>{0.7 * p.value, 1.3 * p.value};
  }
}

}  // namespace

std::vector<PlanInput> rank_inputs(Sampler& sampler, const FigureContext& ctx) {
  Candidates c = collect(ctx);
  // Scalars keep the front places; entries fill the rest, and matrix cells are used only when
  // nothing else was found.
  std::vector<PlanInput> candidates = std::move(c.scalars);
  if (candidates.size() < MAX_CANDIDATES) {
    const size_t take = std::min({MAX_CANDIDATES - candidates.size(), MAX_ENTRY_CANDIDATES, c.entries.size()});
    for (size_t i = 0; i < take; ++i) candidates.push_back(std::move(c.entries[i]));
  }
  if (candidates.empty()) candidates = std::move(c.matrices);
  if (candidates.size() > MAX_CANDIDATES) candidates.resize(MAX_CANDIDATES);

  const std::vector<std::string> names = graph_names(ctx);
  // When an edges input exists, only candidates that value_not_listed accepts against the graph's
  // node names are kept.
  if (!names.empty())
    std::erase_if(candidates, [&](const PlanInput& p) { return !value_not_listed(names, ctx.descriptors, p); });
  // Reserves about ten samples per candidate: with 35 samples left at most 3 stay, and at least
  // one always does.
  const size_t keep = std::max<size_t>(samples_left(sampler) / 10, 1);
  if (candidates.size() > keep) candidates.resize(keep);
  if (candidates.empty()) return {};

  // Below ten samples nothing is probed: the first candidate responds through the series and the
  // text output, with presets for the samples left.
  if (samples_left(sampler) < 10) {
    PlanInput p = std::move(candidates[0]);
    p.responders = ctx.series;
    p.response_text = ctx.text_output;
    set_presets(p, samples_left(sampler));
    return {std::move(p)};
  }

  const Watch w = watch_of(ctx);
  const bool rows = outputs_are_rows(*sampler.pack, sampler.key);
  std::vector<std::pair<double, PlanInput>> ranked;
  for (PlanInput& p : candidates) {
    // Once two or fewer samples remain, the remaining candidates get no rank and are left out of
    // the result.
    if (samples_left(sampler) <= 2) continue;
    engine::InputList varied = ctx.inputs;
    // Integer trials outside sweep_range or equal to the base value are skipped without costing an
    // evaluation.
    const auto [lo, hi] = sweep_range(p);
    size_t evaluated = 0;
    for (const ProbeGroup& g : probe_groups(p)) {
      if (samples_left(sampler) < 3) break;
      if (evaluated >= PROBE_VALUES && g.kind != GroupKind::IntegerRun) break;
      // Effects reset for each group; groups are tried in order until one reacts.
      std::vector<double> effect(w.plotted.size(), 0.0);
      bool text_changed = false;
      std::optional<std::string> changed_text;
      size_t run_evaluated = 0;
      for (double x : g.values) {
        if (g.kind == GroupKind::IntegerRun) {
          // Run values outside min or max are passed over and are not counted toward the limit of
          // eight.
          if ((p.min && x < *p.min) || (p.max && x > *p.max)) continue;
          if (run_evaluated >= RUN_VALUES || samples_left(sampler) < 3) break;
          ++run_evaluated;
        } else if (p.integer && (x < lo || x > hi || x == p.value)) {
          continue;
        }
        // The count includes trials whose evaluation gives no outcome.
        ++evaluated;
        vary_inputs_in_place(x, varied, p);
        std::optional<engine::Outcome> o = eval_sample(sampler, varied);
        if (!o) continue;
        auto compare = [&](const auto& outs) {
          for (size_t j = 0; j < w.plotted.size(); ++j) {
            const std::optional<double> y = numeric_output(outs, w.plotted[j]);
            const std::optional<double>& y0 = w.base_values[j];
            if (!y || !y0) continue;
            // The change is relative to both magnitudes, so it lies in [0, 1]: 10 to 15 gives 5/25
            // = 0.2 and a sign flip gives 1. The tiny term keeps a change from 0 to 0 at 0.
            const double e = std::fabs(*y - *y0) / (std::fabs(*y0) + std::fabs(*y) + 1e-300);
            if (!std::isnan(e) && e > effect[j]) effect[j] = e;
          }
          for (size_t t = 0; t < w.watched.size(); ++t) {
            // A watched output missing from the sample reads as no text, so it counts as changed
            // when the base had text.
            std::optional<std::string_view> now;
            for (const auto& out : outs)
              if (out.symbol == w.watched[t]) {
                now = short_value_view(out.value);
                break;
              }
            if (now != w.base_texts[t]) {
              text_changed = true;
              if (!changed_text) changed_text = w.watched[t];
            }
          }
        };
        if (rows)
          compare(o->values);
        else
          compare(answer_outputs(*sampler.pack, sampler.key, *o));
      }
      // A text change adds 1, so it outranks any numeric change.
      double key = 0;
      for (double e : effect) key = std::max(key, e);
      if (text_changed) key += 1;
      if (!(key > REACTION)) continue;
      // The first reacting group sets the flags and spread, and the break after recording stops
      // further groups.
      p.signed_ = g.kind == GroupKind::Wide;
      p.positive = g.kind == GroupKind::Scale;
      p.wide_integer = g.kind == GroupKind::IntegerRun;
      p.spread = g.spread;
      // The candidate responds through the whole series when the series is a list of entries or
      // its whole quantity reacted. Otherwise it responds through the plotted quantity with the
      // largest effect, and ties go to the earlier one.
      const bool series_entry = !ctx.series.empty() && !ctx.series[0].is_whole();
      bool series_reacts = false;
      if (!ctx.series.empty() && ctx.series[0].is_whole())
        for (size_t j = 0; j < w.plotted.size(); ++j)
          if (w.plotted[j] == ctx.series[0] && effect[j] > REACTION) series_reacts = true;
      if (series_entry || series_reacts) {
        p.responders = ctx.series;
      } else {
        std::optional<size_t> best;
        for (size_t j = 0; j < effect.size(); ++j)
          if (effect[j] > REACTION && (!best || effect[j] > effect[*best])) best = j;
        if (best) p.responders = {w.plotted[*best]};
      }
      // The first watched output that changed becomes the response text, with the context's text
      // output as the fallback.
      p.response_text = changed_text ? changed_text : ctx.text_output;
      ranked.emplace_back(key, std::move(p));
      break;
    }
  }
  // A stable insertion sort, largest key first; a NaN key compares as equal to every key.
  for (size_t i = 1; i < ranked.size(); ++i)
    for (size_t j = i; j > 0 && ranked[j].first > ranked[j - 1].first; --j) std::swap(ranked[j], ranked[j - 1]);
  std::vector<PlanInput> out;
  out.reserve(ranked.size());
  for (auto& [key, p] : ranked) out.push_back(std::move(p));
  return out;
}

}  // namespace ov::figures
