// The answer-reading and few-evaluation figure kinds of the planner's sequence.
#include "ov/figures/kinds.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <string_view>

#include "ov/figures/bar_chart.h"
#include "ov/figures/labels.h"
#include "ov/figures/line_chart.h"
#include "ov/figures/svg.h"
#include "ov/figures/sweep.h"
#include "ov/num/number_text.h"
#include "ov/text/unicode.h"

namespace ov::figures {
namespace {

// Caps the choice figure: a boolean or choice input with more than 12 choices is passed over.
constexpr size_t MAX_CHOICES = 12;
// An object output with more than 30 members is not drawn as named bars.
constexpr size_t MAX_NAMED_ENTRIES = 30;
// Only the first 12 outputs of the largest same-unit group become bars; the rest are dropped.
constexpr size_t MAX_ANSWER_BARS = 12;
// Array outputs longer than 400 entries are never list candidates in the series figure.
constexpr size_t MAX_LIST = 400;
// Lists of up to 40 entries are drawn as bars, longer ones as a line chart; curves of up to 40
// points also get a stem from the zero line to each marker.
constexpr size_t MAX_BARS_ENTRIES = 40;
// At most 200 circles are drawn per curve, though the path itself runs through every point.
constexpr size_t MAX_SERIES_MARKERS = 200;
// The list caption quotes the first 8 values and adds an ellipsis when there are 9 or more.
constexpr size_t MAX_CAPTION_VALUES = 8;
// The map grid side is the square root of the sample budget, at most 11, and a side below 5 gives
// no map.
constexpr size_t MAX_MAP_SIDE = 11;
constexpr size_t MIN_MAP_SIDE = 5;
// Equals the PALETTE size, so every category index found in the map can index PALETTE.
constexpr size_t MAX_MAP_CATEGORIES = 4;
constexpr size_t MIN_MAP_CELLS = 8;
// CURVES and DOTS have three entries each, matching the cap of three plotted lists, so the index i
// of a curve stays in range.
constexpr std::string_view PALETTE[] = {"ovp-b", "ovp-b2", "ovp-b3", "ovp-b4"};
constexpr std::string_view CURVES[] = {"ovp-c", "ovp-c2", "ovp-c3"};
constexpr std::string_view DOTS[] = {"ovp-d", "ovp-d2", "ovp-d3"};

// A unit of "1" counts as dimensionless and adds no "(unit)" suffix to a label.
bool adds_unit(const std::string& unit) { return !unit.empty() && unit != "1"; }
// Infinity gives inf - inf = NaN, and NaN gives NaN, so neither counts as whole; such a list is
// treated as fractional.
bool is_whole(double x) { return x - std::trunc(x) == 0; }

std::string join(const std::vector<std::string>& items, std::string_view sep) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out += sep;
    out += items[i];
  }
  return out;
}

// Used only for the entered value; choice names are lowercased but not trimmed before the
// comparison.
std::string trim_lower(std::string_view s) { return text::to_lower(num::trim_white_space(s)); }

// A padded linear range: a degenerate one widened, then 6 % on each side.
std::pair<double, double> padded(double lo, double hi) {
  // Example: lo = hi = 5 gives pad 0.5, so 4.5..5.5, and the 6 % margin of 0.06 yields 4.44..5.56;
  // lo = hi = 0 widens to -1..1 and then -1.12..1.12.
  if (!(lo < hi) || !std::isfinite(hi - lo)) {
    const double pad = lo == 0 ? 1 : std::fabs(lo) * 0.1;
    lo -= pad;
    hi += pad;
  }
  const double m = 0.06 * (hi - lo);
  return {lo - m, hi + m};
}

}  // namespace

std::string computed_title(std::string_view phrase) {
  // The phrase is cut to 70 characters first. "the mean speed" becomes "The mean speed, as
  // computed", while "Mean speed" becomes "The computed mean speed".
  const std::string s = shorten_label(phrase, 70);
  const std::string lower = text::to_lower(s);
  if (lower.size() >= 4 && lower.starts_with("the ")) return capitalize_first(s) + ", as computed";
  return "The computed " + decapitalize_first(s);
}

// Bar chart of the first series quantity over every choice of one choice-like input. Inputs are
// tried in entry order, and the first one that yields two distinct values wins. The entered choice
// reuses the outputs already computed, so n - 1 samples must remain.
std::optional<FigureSketch> choice_figure(Sampler& sampler, const FigureContext& ctx) {
  if (ctx.series.empty()) return std::nullopt;
  const QuantityRef& q = ctx.series[0];
  for (const auto& [name, value] : ctx.inputs) {
    const InputDescriptor* d = nullptr;
    for (const InputDescriptor& desc : ctx.descriptors)
      if (desc.symbol == name) {
        d = &desc;
        break;
      }
    // An input with no matching descriptor, or of any other type, is skipped.
    if (d == nullptr || (d->type_word != "boolean" && d->type_word != "choice")) continue;
    const size_t n = d->choices.size();
    if (n < 2 || n > MAX_CHOICES || samples_left(sampler) < n - 1) continue;
    const std::string current = trim_lower(input_value_text(value).value_or(""));
    std::vector<std::optional<double>> values;
    std::vector<size_t> highlighted;
    for (size_t i = 0; i < n; ++i) {
      const std::string& c = d->choices[i];
      // The match ignores case; the matching choice is both reused and highlighted.
      if (text::to_lower(c) == current) {
        values.push_back(numeric_output(ctx.outputs, q));
        highlighted = {i};
      } else {
        std::optional<engine::Outcome> o = eval_sample(sampler, with_text_input(ctx.inputs, name, c));
        // A failed evaluation leaves an empty slot, so the bar lists stay aligned with the
        // choices.
        values.push_back(o ? numeric_output(answer_outputs(*sampler.pack, sampler.key, *o), q) : std::nullopt);
      }
    }
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    size_t present = 0;
    for (const std::optional<double>& v : values)
      if (v) {
        ++present;
        lo = std::min(lo, *v);
        hi = std::max(hi, *v);
      }
    // Needs two values and a spread above 1e-12 of the larger magnitude, so a flat result, such as
    // every value 3 or every value 0, draws no chart and the next input is tried.
    if (present < 2 || !(hi - lo > 1e-12 * std::max(std::fabs(hi), std::fabs(lo)))) continue;

    const std::string y_label = quantity_label(ctx.outputs, q);
    const std::string x_label = capitalize_first(shorten_label(d->meaning, 50));
    FigureSketch s;
    s.body = bar_chart_one(d->choices, BarSeries{"", values}, highlighted, x_label, y_label, ctx.heading_label);
    s.title = shorten_label(strip_parenthetical(y_label), 60) + " for each choice of " +
              decapitalize_first(shorten_label(d->meaning, 50));
    s.caption = capitalize_first(strip_parenthetical(y_label)) + " for every choice of " + name +
                ", every other input as you entered it (highlighted: your choice). " +
                join(answer_lines(d->choices, values), "; ") + ".";
    return s;
  }
  return std::nullopt;
}

// Bars for the members of the first object output that is not a complex number with "re" and "im"
// members. The object must have m to 30 members, at least m of them finite numbers; members that
// are not finite numbers are dropped.
std::optional<FigureSketch> named_values_figure(const FigureContext& ctx, size_t m) {
  for (const AnswerOutput& o : ctx.outputs) {
    if (!o.value.is_object()) continue;
    if (o.value.find("re") && o.value.find("im")) continue;
    const json::Value::Object& members = o.value.as_object();
    if (members.size() < m || members.size() > MAX_NAMED_ENTRIES) continue;
    std::vector<std::pair<std::string, double>> named;
    for (const json::Value::Member& e : members)
      if (std::optional<double> x = finite_number(e.second)) named.emplace_back(e.first, *x);
    if (named.size() < m) continue;

    std::vector<std::string> labels;
    BarSeries series{o.symbol, {}};
    std::vector<std::string> items;
    for (const auto& [name, x] : named) {
      // Bar labels are cut to 10 characters, but the caption keeps the full member names.
      labels.push_back(shorten_label(name, 10));
      series.values.push_back(x);
      items.push_back(name + " " + figure_number(x));
    }
    const std::string y_label = quantity_label(ctx.outputs, QuantityRef::whole(o.symbol));
    FigureSketch s;
    s.body = bar_chart_one(labels, series, {}, "", y_label, ctx.heading_label);
    s.title = computed_title(strip_parenthetical(y_label));
    s.caption = capitalize_first(strip_parenthetical(y_label)) + " for your inputs: " + join(items, ", ") + ".";
    return s;
  }
  return std::nullopt;
}

// Groups the finite numeric outputs by unit and draws the largest group. Because the comparison is
// strict, a tie keeps the group of the earliest output. Example: units m, s, m give the two m
// outputs.
std::optional<FigureSketch> answers_figure(const FigureContext& ctx, size_t m) {
  std::vector<const AnswerOutput*> numeric;
  for (const AnswerOutput& o : ctx.outputs)
    if (finite_number(o.value)) numeric.push_back(&o);
  if (numeric.empty()) return std::nullopt;
  std::vector<const AnswerOutput*> best;
  for (const AnswerOutput* o : numeric) {
    std::vector<const AnswerOutput*> group;
    for (const AnswerOutput* other : numeric)
      if (other->unit == o->unit) group.push_back(other);
    if (group.size() > best.size()) best = std::move(group);
  }
  // g counts the group before the cut to 12, so the single-answer wording is used only for a true
  // single.
  const size_t g = best.size();
  if (g < m) return std::nullopt;
  if (best.size() > MAX_ANSWER_BARS) best.resize(MAX_ANSWER_BARS);
  std::vector<std::string> labels;
  BarSeries series;
  std::vector<std::string> items;
  for (const AnswerOutput* o : best) {
    const double x = *finite_number(o->value);
    labels.push_back(shorten_label(o->symbol, 12));
    series.values.push_back(x);
    // An output with no meaning repeats its symbol inside the parentheses.
    items.push_back(o->symbol + " (" + (o->meaning.empty() ? o->symbol : o->meaning) + ") = " + figure_number(x));
  }
  const std::string& unit = best[0]->unit;
  const std::string y_label = adds_unit(unit) ? "Value (" + unit + ")" : "Value";
  FigureSketch s;
  s.body = bar_chart_one(labels, series, {}, "", y_label, ctx.heading_label);
  std::string lead;
  if (g == 1) {
    s.title = computed_title(strip_parenthetical(quantity_label(ctx.outputs, QuantityRef::whole(best[0]->symbol))));
    lead = "The answer";
  } else {
    s.title = "The computed values side by side";
    lead = "Every answer of one unit";
  }
  s.caption = lead + " for your inputs: " + join(items, "; ") + ".";
  return s;
}

// Gathers the numeric array outputs of 2 to 400 entries. If a strictly increasing one can serve as
// abscissa, up to three same-length fractional lists are plotted against it as curves. Otherwise
// the first list and up to two similar ones are drawn as bars or as a line over entry numbers.
std::optional<FigureSketch> series_figure(const FigureContext& ctx) {
  std::vector<ListCandidate> candidates;
  size_t first_at = ctx.outputs.size();
  for (size_t i = 0; i < ctx.outputs.size(); ++i) {
    const json::Value& v = ctx.outputs[i].value;
    if (!v.is_array() || v.as_array().size() < 2 || v.as_array().size() > MAX_LIST) continue;
    if (std::optional<std::vector<double>> xs = numbers_of_list(v)) {
      candidates.push_back({&ctx.outputs[i], std::move(*xs)});
      first_at = i;
      break;
    }
  }
  if (candidates.empty()) return std::nullopt;
  // The search restarts after the first hit so that candidates keep output order, with the first
  // list at index 0.
  for (size_t i = first_at + 1; i < ctx.outputs.size(); ++i) {
    const json::Value& v = ctx.outputs[i].value;
    if (!v.is_array() || v.as_array().size() < 2 || v.as_array().size() > MAX_LIST) continue;
    if (std::optional<std::vector<double>> xs = numbers_of_list(v))
      candidates.push_back({&ctx.outputs[i], std::move(*xs)});
  }

  // The abscissa: a strictly increasing list of at least 4 with fractional lists beside it.
  const ListCandidate* x_list = nullptr;
  std::vector<const ListCandidate*> ys;
  for (const ListCandidate& x : candidates) {
    // NaN fails the > comparison, so a list containing NaN is never increasing.
    if (x.numbers.size() < 4) continue;
    bool increasing = true;
    for (size_t k = 1; k < x.numbers.size(); ++k)
      if (!(x.numbers[k] > x.numbers[k - 1])) increasing = false;
    if (!increasing) continue;
    for (const ListCandidate& y : candidates) {
      // ys belongs to the current x only: it is still empty when an x fails, and the loop stops as
      // soon as it is filled.
      if (ys.size() == 3) break;
      if (y.output->symbol == x.output->symbol || y.numbers.size() != x.numbers.size()) continue;
      // A list of whole numbers only, such as counts or indices, is not plotted as a curve.
      if (std::all_of(y.numbers.begin(), y.numbers.end(), is_whole)) continue;
      ys.push_back(&y);
    }
    if (!ys.empty()) {
      x_list = &x;
      break;
    }
  }

  FigureSketch s;
  if (x_list) {
    // The vertical range starts at 0, so the zero line from which stems are drawn always lies
    // inside the plot.
    double xlo = std::numeric_limits<double>::infinity(), xhi = -xlo, ylo = 0, yhi = 0;
    for (double v : x_list->numbers)
      if (!std::isnan(v)) {
        xlo = std::min(xlo, v);
        xhi = std::max(xhi, v);
      }
    for (const ListCandidate* y : ys)
      for (double v : y->numbers) {
        ylo = std::min(ylo, v);
        yhi = std::max(yhi, v);
      }
    const auto [hx0, hx1] = padded(xlo, xhi);
    const auto [vy0, vy1] = padded(ylo, yhi);
    const Axis xa = Axis::x(hx0, hx1), ya = Axis::y(vy0, vy1);
    const std::string h_label = quantity_label(ctx.outputs, QuantityRef::whole(x_list->output->symbol));
    const std::string v_label =
        ys.size() == 1 ? quantity_label(ctx.outputs, QuantityRef::whole(ys[0]->output->symbol)) : "Value";
    draw_axes(s.body, xa, ya, h_label, v_label, ctx.heading_label);
    // Pixel height of y = 0, the foot of every stem.
    const double zero = ya.map(0);
    std::vector<std::string> symbols;
    std::vector<LegendEntry> legend;
    for (size_t i = 0; i < ys.size(); ++i) {
      std::vector<PlotPoint> points;
      for (size_t k = 0; k < x_list->numbers.size(); ++k)
        points.push_back(PlotPoint::at(x_list->numbers[k], ys[i]->numbers[k]));
      s.body += "<path class=\"";
      s.body += CURVES[i];
      s.body += "\" d=\"" + path_data(points, xa, ya) + "\"/>";
      for (size_t k = 0; k < points.size() && k < MAX_SERIES_MARKERS; ++k) {
        const std::string px = fixed1(xa.map(points[k].x)), py = fixed1(ya.map(points[k].y));
        if (points.size() <= MAX_BARS_ENTRIES)
          s.body += "<line class=\"ovp-g\" x1=\"" + px + "\" y1=\"" + fixed1(zero) + "\" x2=\"" + px + "\" y2=\"" + py +
                    "\"/>";
        s.body += "<circle class=\"";
        s.body += DOTS[i];
        s.body += "\" cx=\"" + px + "\" cy=\"" + py + "\" r=\"3.5\"/>";
      }
      symbols.push_back(ys[i]->output->symbol);
      legend.push_back({ys[i]->output->symbol, PALETTE[i]});
    }
    if (ys.size() >= 2) draw_legend(s.body, legend);
    s.title = shorten_label(strip_parenthetical(v_label), 50) + " against " +
              decapitalize_first(shorten_label(strip_parenthetical(h_label), 50));
    s.caption = "The computed " + join(symbols, " and ") + " plotted against " + x_list->output->symbol + " (" +
                std::to_string(x_list->numbers.size()) + " points, from your inputs).";
    return s;
  }

  // Every entry of the first list (and of up to two lists like it).
  const ListCandidate& first = candidates[0];
  std::vector<const ListCandidate*> lists;
  for (size_t i : series_like(candidates, first, 3)) lists.push_back(&candidates[i]);
  // series_like may omit the first list or put it elsewhere, so it is placed first; the caption
  // then names it first.
  if (lists.empty() || lists[0] != &first) lists.insert(lists.begin(), &first);
  if (lists.size() > 3) lists.resize(3);
  const size_t n = first.numbers.size();
  std::vector<std::string> labels;
  // The first array of n strings found supplies the entry labels; without one the entries are
  // numbered 1 to n.
  for (const AnswerOutput& o : ctx.outputs) {
    const json::Value::Array& items = o.value.as_array();
    if (!o.value.is_array() || items.size() != n) continue;
    if (!std::all_of(items.begin(), items.end(), [](const json::Value& v) { return v.is_string(); })) continue;
    for (const json::Value& v : items) labels.push_back(shorten_label(v.as_string(), 10));
    break;
  }
  if (labels.empty())
    for (size_t k = 0; k < n; ++k) labels.push_back(std::to_string(k + 1));
  // With several lists the label is a plain "Value" carrying the first list's unit.
  const std::string v_label =
      lists.size() == 1 ? quantity_label(ctx.outputs, QuantityRef::whole(first.output->symbol))
                        : "Value" + (adds_unit(first.output->unit) ? " (" + first.output->unit + ")" : std::string());
  std::vector<std::string> symbols;
  for (const ListCandidate* l : lists) symbols.push_back(l->output->symbol);
  if (n <= MAX_BARS_ENTRIES) {
    std::vector<BarSeries> bars;
    for (const ListCandidate* l : lists) {
      BarSeries b{l->output->symbol, {}};
      for (double v : l->numbers) b.values.push_back(v);
      bars.push_back(std::move(b));
    }
    s.body = bar_chart(labels, bars, {}, "Entry", v_label, ctx.heading_label);
  } else {
    std::vector<LineSeries> lines;
    for (const ListCandidate* l : lists) {
      LineSeries ls{l->output->symbol, {}};
      // The line chart puts entry k at x = k + 1 to match the 1..n labels and the x_lo and x_hi
      // range.
      for (size_t k = 0; k < l->numbers.size(); ++k)
        ls.points.push_back(PlotPoint::at(static_cast<double>(k + 1), l->numbers[k]));
      lines.push_back(std::move(ls));
    }
    LineChartArgs args;
    args.series = lines;
    args.x_label = "Entry";
    args.x_lo = 1;
    args.x_hi = static_cast<double>(n);
    args.y_label = v_label;
    args.heading = ctx.heading_label;
    args.pad = true;
    s.body = line_chart(args);
  }
  s.title = lists.size() == 1 ? computed_title(strip_parenthetical(v_label)) : "The computed " + join(symbols, ", ");
  std::vector<std::string> shown;
  for (size_t k = 0; k < n && k < MAX_CAPTION_VALUES; ++k) shown.push_back(figure_number(first.numbers[k]));
  s.caption = "Every entry of " + join(symbols, ", ") + " as computed for your inputs (" + std::to_string(n) +
              " entries" + (lists.size() > 1 ? ", " + first.output->symbol + " first" : std::string()) + ": " +
              join(shown, ", ") + (n >= 9 ? ", ..." : "") + ").";
  return s;
}

// Evaluates a grid over two inputs and shades each cell by the short text of the response output,
// with at most four distinct texts. The user's own point is ringed.
std::optional<FigureSketch> two_input_map(Sampler& sampler, const FigureContext& ctx, const PlanInput& px,
                                          const PlanInput& py) {
  const uint64_t left = samples_left(sampler);
  // Budget example: 30 samples left gives max(25, 18) = 25, so side 5; 100 left gives 60, so side
  // 7; 300 left is capped at 121, so side 11; 20 left gives 20, so side 4 and no map.
  const uint64_t b = std::min<uint64_t>(std::max<uint64_t>(std::min<uint64_t>(left, 25), left * 6 / 10), 121);
  const size_t side = static_cast<size_t>(std::sqrt(static_cast<double>(b)));
  if (side < MIN_MAP_SIDE) return std::nullopt;
  const size_t g = std::min(side, MAX_MAP_SIDE);
  const std::vector<double> xs = pick_evenly(sweep_points(px, g - 1), g);
  const std::vector<double> ys = pick_evenly(sweep_points(py, g - 1), g);
  if (xs.empty() || ys.empty()) return std::nullopt;

  struct Cell {
    size_t i, j, category;
  };
  std::vector<Cell> cells;
  std::vector<std::string> categories;
  const bool rows = outputs_are_rows(*sampler.pack, sampler.key);
  // Both varied inputs are overwritten at every cell, so every other input stays as entered.
  engine::InputList varied = ctx.inputs;  // the request at the latest cell
  for (size_t j = 0; j < ys.size(); ++j)
    for (size_t i = 0; i < xs.size(); ++i) {
      vary_inputs_in_place(xs[i], varied, px);
      vary_inputs_in_place(ys[j], varied, py);
      std::optional<engine::Outcome> o = eval_sample(sampler, varied);
      // Cells whose evaluation fails, or that have no short text, are simply left out and show as
      // blank.
      if (!o || !px.response_text) continue;
      std::vector<AnswerOutput> outs;  // only for an answer that has no rows
      if (!rows) outs = answer_outputs(*sampler.pack, sampler.key, *o);
      const std::optional<std::string_view> text =
          rows ? output_short_view(std::span<const engine::OutputValue>(o->values), px.response_text)
               : output_short_view(std::span<const AnswerOutput>(outs), px.response_text);
      if (!text) continue;
      // Categories are numbered in first-seen order, scanning rows of y and, within each, x
      // ascending; a fifth distinct text abandons the whole map.
      auto it = std::find(categories.begin(), categories.end(), *text);
      if (it == categories.end()) {
        if (categories.size() == MAX_MAP_CATEGORIES) return std::nullopt;
        categories.emplace_back(*text);
        it = categories.end() - 1;
      }
      cells.push_back({i, j, static_cast<size_t>(it - categories.begin())});
    }
  // At least 2 categories and 8 filled cells are needed, otherwise the map says too little.
  if (categories.size() < 2 || cells.size() < MIN_MAP_CELLS) return std::nullopt;

  // Pads exactly as padded does, taking the first and last sweep values as the ends.
  auto range_of = [](const std::vector<double>& v) {
    double lo = v.front(), hi = v.back();
    if (!(lo < hi) || !std::isfinite(hi - lo)) {
      const double pad = lo == 0 ? 1 : std::fabs(lo) * 0.1;
      lo -= pad;
      hi += pad;
    }
    const double m = 0.06 * (hi - lo);
    return std::pair{lo - m, hi + m};
  };
  const auto [xlo, xhi] = range_of(xs);
  const auto [ylo, yhi] = range_of(ys);
  // Cell borders lie halfway between neighbouring values, and the end cells extend by half their
  // neighbouring gap. Example: v = {1, 2, 4} gives [0.5, 1.5], [1.5, 3] and [3, 5].
  auto edges = [](const std::vector<double>& v, size_t k) {
    const double lower = k == 0 ? (v.size() > 1 ? v[0] - (v[1] - v[0]) / 2 : v[0]) : (v[k - 1] + v[k]) / 2;
    const double upper =
        k + 1 == v.size() ? (v.size() > 1 ? v[k] + (v[k] - v[k - 1]) / 2 : v[k]) : (v[k] + v[k + 1]) / 2;
    return std::pair{lower, upper};
  };
  FigureSketch s;
  for (const Cell& c : cells) {
    const auto [l, r] = edges(xs, c.i);
    const auto [bo, to] = edges(ys, c.j);
    // Data maps to pixels as 96 + 408 times the fraction across and 278 - 234 times the fraction
    // up, since SVG y grows downward. Each edge is clamped to the plot area, and a cell clamped to
    // nothing is skipped.
    const double left_px = std::max(96 + 408 * (l - xlo) / (xhi - xlo), PLOT_LEFT);
    const double right_px = std::min(96 + 408 * (r - xlo) / (xhi - xlo), PLOT_RIGHT);
    const double top_px = std::max(278 - 234 * (to - ylo) / (yhi - ylo), PLOT_TOP);
    const double bottom_px = std::min(278 - 234 * (bo - ylo) / (yhi - ylo), PLOT_BOTTOM);
    if (right_px <= left_px || bottom_px <= top_px) continue;
    s.body += "<rect class=\"";
    s.body += PALETTE[c.category];
    s.body += "\" x=\"" + fixed1(left_px) + "\" y=\"" + fixed1(top_px) + "\" width=\"" + fixed1(right_px - left_px) +
              "\" height=\"" + fixed1(bottom_px - top_px) + "\"/>";
  }
  draw_axes(s.body, Axis::x(xlo, xhi), Axis::y(ylo, yhi), input_axis_label(px), input_axis_label(py),
            ctx.heading_label);
  // The ring sits at the entered values, not at a grid cell, and is not clamped.
  const std::string cx = fixed1(96 + 408 * (px.value - xlo) / (xhi - xlo));
  const std::string cy = fixed1(278 - 234 * (py.value - ylo) / (yhi - ylo));
  s.body += "<circle class=\"ovp-k\" cx=\"" + cx + "\" cy=\"" + cy + "\" r=\"8\"/><circle class=\"ovp-m\" cx=\"" + cx +
            "\" cy=\"" + cy + "\" r=\"4\"/>";
  std::vector<LegendEntry> legend;
  for (size_t k = 0; k < categories.size(); ++k) legend.push_back({categories[k], PALETTE[k]});
  draw_legend(s.body, legend);

  const std::string name = output_name_text(ctx.outputs, *px.response_text);
  const std::string x_item = varied_item_label(px), y_item = varied_item_label(py);
  s.title = shorten_label(capitalize_first(name), 50) + " over " + x_item + " and " + y_item;
  // The caption gives the count of filled cells next to the full grid size, which explains the
  // blank cells.
  s.caption = capitalize_first(name) + " for " + std::to_string(cells.size()) + " " + std::to_string(xs.size()) +
              " x " + std::to_string(ys.size()) + " combinations of " + x_item + " and " + y_item +
              " around your inputs (the other inputs as entered); the ring marks your inputs, which give " +
              output_short_text(ctx.outputs, px.response_text).value_or("") + ". Blank cells admit no answer.";
  return s;
}

}  // namespace ov::figures
