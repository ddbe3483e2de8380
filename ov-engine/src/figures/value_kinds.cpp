// Complex roots, matrix cells and letter shifts: the kinds that read one value shape of the
// answer; only the complex roots spend evaluations, on their trace.
#include "ov/figures/value_kinds.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ov/figures/bar_chart.h"
#include "ov/figures/grids.h"
#include "ov/figures/kinds.h"
#include "ov/figures/labels.h"
#include "ov/figures/svg.h"
#include "ov/figures/sweep.h"

namespace ov::figures {
namespace {

// At most this many complex outputs are plotted, one for each entry of ROOT_CURVES, which k % 4
// indexes.
constexpr size_t MAX_ROOTS = 4;
// The upper bound on the number of points in the trace.
constexpr uint64_t MAX_TRACE_POINTS = 31;
constexpr std::string_view ROOT_CURVES[] = {"ovp-c", "ovp-c2", "ovp-c3", "ovp-c4"};
constexpr size_t MATRIX_TITLE_CHARS = 60;
constexpr size_t MIN_SHIFT_LETTERS = 2;
constexpr size_t MAX_SHIFT_LETTERS = 400;
// Only the first this many letters get a bar.
constexpr size_t SHIFT_BARS = 40;

// An object with both re and im members counts as complex here, before it is checked that they
// parse.
bool is_complex_object(const json::Value& v) { return v.is_object() && v.find("re") && v.find("im"); }

bool ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string ascii_letters(std::string_view text) {
  std::string out;
  for (char c : text)
    if (ascii_letter(c)) out.push_back(c);
  return out;
}

std::string join(const std::vector<std::string>& items, std::string_view sep) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out += sep;
    out += items[i];
  }
  return out;
}

struct Root {
  std::string symbol;
  double re = 0;
  double im = 0;
};

struct TracePoint {
  double x = 0;
  std::vector<std::optional<std::pair<double, double>>> values;  // one per root
};

// An empty or non-finite range is widened by a tenth of its low end (1 at zero).
void widen(double& lo, double& hi) {
  // A positive finite span is kept as it is; lo = hi = 5 becomes 4.5 to 5.5.
  if (hi > lo && std::isfinite(hi - lo)) return;
  const double pad = lo == 0 ? 1 : 0.1 * std::fabs(lo);
  lo -= pad;
  hi += pad;
}

}  // namespace

// The first descriptor with the symbol, or null when none has it.
const InputDescriptor* find_descriptor(std::span<const InputDescriptor> descriptors, std::string_view symbol) {
  for (const InputDescriptor& d : descriptors)
    if (d.symbol == symbol) return &d;
  return nullptr;
}

std::optional<FigureSketch> complex_roots_figure(Sampler& sampler, const FigureContext& ctx,
                                                 std::span<const PlanInput> ranked) {
  // Starts at the first complex output and keeps up to four complex outputs from there; a symbol
  // whose value does not parse gives no root, so there can be fewer roots than symbols.
  size_t first = ctx.outputs.size();
  for (size_t i = 0; i < ctx.outputs.size(); ++i)
    if (is_complex_object(ctx.outputs[i].value)) {
      first = i;
      break;
    }
  if (first == ctx.outputs.size()) return std::nullopt;
  std::vector<std::string> symbols;
  for (size_t i = first; i < ctx.outputs.size() && symbols.size() < MAX_ROOTS; ++i)
    if (is_complex_object(ctx.outputs[i].value)) symbols.push_back(ctx.outputs[i].symbol);
  std::vector<Root> roots;
  for (const std::string& s : symbols)
    if (auto c = complex_of_json(find_output(ctx.outputs, s)->value)) roots.push_back({s, c->first, c->second});
  // A dashed unit circle is drawn when any output's meaning mentions radius or an output is named
  // radius.
  bool unit_circle = false;
  for (const AnswerOutput& o : ctx.outputs)
    if (o.meaning.find("radius") != std::string::npos || o.symbol == "radius") unit_circle = true;

  std::vector<TracePoint> trace;
  if (!ranked.empty()) {
    const PlanInput& p = ranked[0];
    const uint64_t n = samples_left(sampler);
    // The point count is the larger of min(n, 9) and 30% of the samples left, at least 2 and at
    // most 31: 50 left gives 15, 5 left gives 5, 200 left gives 31.
    const uint64_t points =
        std::min(std::max(std::max(std::min<uint64_t>(n, 9), n * 3 / 10), uint64_t{2}), MAX_TRACE_POINTS);
    const std::vector<double> xs = sweep_points(p, static_cast<size_t>(points));
    // Points are evaluated in bisection order, so a budget that runs out still leaves samples
    // spread over the range; the stable sort afterwards restores order by x.
    for (size_t index : bisection_order(xs.size())) {
      if (!sampler.admits()) break;
      std::optional<engine::Outcome> o = eval_sample(sampler, vary_inputs(xs[index], ctx.inputs, p));
      if (!o) continue;
      const std::vector<AnswerOutput> outs = answer_outputs(*sampler.pack, sampler.key, *o);
      TracePoint t{xs[index], {}};
      // Values are stored in root order, so index k in each point matches roots[k]; a missing or
      // unparsable output is kept as an empty slot.
      for (const Root& r : roots) {
        const AnswerOutput* a = find_output(outs, r.symbol);
        t.values.push_back(a ? complex_of_json(a->value) : std::nullopt);
      }
      trace.push_back(std::move(t));
    }
    std::stable_sort(trace.begin(), trace.end(), [](const TracePoint& a, const TracePoint& b) { return a.x < b.x; });
  }

  // The origin always lies in the view, and with the unit circle so do plus and minus 1 on both
  // axes; NaN values are left out of the bounds.
  std::vector<double> res{0}, ims{0};
  if (unit_circle) {
    res.insert(res.end(), {-1, 1});
    ims.insert(ims.end(), {-1, 1});
  }
  for (const Root& r : roots) {
    res.push_back(r.re);
    ims.push_back(r.im);
  }
  for (const TracePoint& t : trace)
    for (const auto& v : t.values)
      if (v) {
        res.push_back(v->first);
        ims.push_back(v->second);
      }
  double x1 = res[0], x2 = res[0], y1 = ims[0], y2 = ims[0];
  for (double v : res)
    if (!std::isnan(v)) x1 = std::min(x1, v), x2 = std::max(x2, v);
  for (double v : ims)
    if (!std::isnan(v)) y1 = std::min(y1, v), y2 = std::max(y2, v);
  const double cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
  // h is 0.58 times the larger span, which leaves about 8% margin on each side, and the floor
  // stops a zero span. The x half-width is scaled by 408/234, the plot area's width over height,
  // so both axes share one scale: h = 1 gives x within 1.74 of the centre and y within 1.
  const double h = 0.58 * std::max({x2 - x1, y2 - y1, 1e-300});
  double xlo = cx - h * 408 / 234, xhi = cx + h * 408 / 234, ylo = cy - h, yhi = cy + h;
  widen(xlo, xhi);
  widen(ylo, yhi);
  const Axis xa = Axis::x(xlo, xhi), ya = Axis::y(ylo, yhi);

  FigureSketch s;
  draw_axes(s.body, xa, ya, "Real part", "Imaginary part", ctx.heading_label);
  s.body +=
      "<clipPath id=\"CLIPID\"><rect x=\"96\" y=\"44\" width=\"408\" height=\"234\"/></clipPath><g "
      "clip-path=\"url(#CLIPID)\">";
  if (unit_circle) {
    // The radius is taken from the x axis alone, which matches the y scale because of the aspect
    // scaling above.
    s.body += "<circle class=\"ovp-c4\" stroke-dasharray=\"5 4\" cx=\"" + fixed1(xa.map(0)) + "\" cy=\"" +
              fixed1(ya.map(0)) + "\" r=\"" + fixed1(xa.map(1) - xa.map(0)) + "\"/>";
  }
  for (size_t k = 0; k < roots.size(); ++k) {
    std::vector<PlotPoint> path;
    bool any = false;
    // A missing value adds an empty point rather than being dropped; a root with no values at all
    // draws no line.
    for (const TracePoint& t : trace) {
      if (t.values[k]) {
        path.push_back(PlotPoint::at(t.values[k]->first, t.values[k]->second));
        any = true;
      } else {
        path.push_back(PlotPoint{});
      }
    }
    if (!any) continue;
    s.body += "<path class=\"" + std::string(ROOT_CURVES[k % 4]) + "\" d=\"" + path_data(path, xa, ya) + "\"/>";
  }
  s.body += "</g>";
  std::vector<std::string> texts;
  for (size_t k = 0; k < roots.size(); ++k) {
    const double px = xa.map(roots[k].re), py = ya.map(roots[k].im);
    texts.push_back(roots[k].symbol + " = " + complex_text(roots[k].re, roots[k].im));
    // Markers and labels are drawn after the clipped group; each label moves 16 lower per root, so
    // labels of roots at one place are stacked.
    s.body += "<circle class=\"ovp-m\" cx=\"" + fixed1(px) + "\" cy=\"" + fixed1(py) +
              "\" r=\"6\"/><text class=\"ovp-mt\" x=\"" + fixed1(px + 9) + "\" y=\"" +
              fixed1(py - 8 + 16 * static_cast<double>(k)) + "\">" + xml_escape(texts.back()) + "</text>";
  }
  s.title = ranked.empty() ? "The roots in the complex plane"
                           : "The roots in the complex plane as " + varied_item_label(ranked[0]) + " varies";
  s.caption = "Your inputs give " + join(texts, ", ") + ".";
  if (!ranked.empty()) {
    const auto [lo, hi] = sweep_range(ranked[0]);
    s.caption += " The lines trace each root as " + varied_item_label(ranked[0]) + " runs from " + figure_number(lo) +
                 " to " + figure_number(hi) + " (the other inputs as entered).";
  }
  if (unit_circle) s.caption += " Dashed: the unit circle.";
  return s;
}

std::optional<FigureSketch> matrix_cells_figure(const FigureContext& ctx) {
  for (const AnswerOutput& o : ctx.outputs) {
    // Outputs whose symbol contains edge are skipped; the first other output that reads as a
    // matrix with more than one cell is drawn, with rows and columns numbered from 1.
    if (o.symbol.find("edge") != std::string::npos) continue;
    std::optional<Matrix> m = matrix_of_json(o.value);
    if (!m || m->size() * (*m)[0].size() <= 1) continue;
    const size_t rows = m->size(), cols = (*m)[0].size();
    std::vector<std::string> row_labels, column_labels;
    for (size_t i = 1; i <= rows; ++i) row_labels.push_back(std::to_string(i));
    for (size_t j = 1; j <= cols; ++j) column_labels.push_back(std::to_string(j));
    FigureSketch s;
    s.body = heat_map_figure(*m, row_labels, column_labels, ctx.heading_label);
    s.title = computed_title(shorten_label(o.meaning.empty() ? o.symbol : o.meaning, MATRIX_TITLE_CHARS)) + " (" +
              std::to_string(rows) + " x " + std::to_string(cols) + ")";
    s.caption = "Each cell is one entry of " + o.symbol + " for your inputs (row by row; shade by size and sign).";
    return s;
  }
  return std::nullopt;
}

std::optional<FigureSketch> letter_shift_figure(const FigureContext& ctx) {
  for (const auto& [name, value] : ctx.inputs) {
    const InputDescriptor* d = find_descriptor(ctx.descriptors, name);
    if (d == nullptr || d->type_word != "text") continue;
    const std::optional<std::string> text = input_value_text(value);
    // Text inputs are tried in order, but one whose value does not read as text ends the search
    // with no figure rather than moving on.
    if (!text) return std::nullopt;
    const std::string in = ascii_letters(*text);
    // Only letters count, and there must be 2 to 400 of them.
    if (in.size() < MIN_SHIFT_LETTERS || in.size() > MAX_SHIFT_LETTERS) continue;
    const AnswerOutput* target = nullptr;
    std::string out;
    // The target is the first string output with as many letters as the input; positions pair up
    // letter by letter, and other characters are ignored.
    for (const AnswerOutput& o : ctx.outputs) {
      if (!o.value.is_string()) continue;
      out = ascii_letters(o.value.as_string());
      if (out.size() == in.size()) {
        target = &o;
        break;
      }
    }
    if (target == nullptr) continue;
    std::vector<std::string> labels;
    BarSeries shifts;
    for (size_t i = 0; i < in.size() && i < SHIFT_BARS; ++i) {
      // A positive remainder: a letter earlier in the alphabet wraps round past Z.
      const int diff = ascii_upper(out[i]) - ascii_upper(in[i]);
      shifts.values.push_back(static_cast<double>(((diff % 26) + 26) % 26));
      // Each label is the input letter followed by the output letter.
      labels.push_back(std::string{in[i], out[i]});
    }
    FigureSketch s;
    s.body = bar_chart_one(labels, shifts, {}, "Letter (in, out)", "Shift in the alphabet", ctx.heading_label);
    s.title = "How far each letter of " + name + " moves";
    s.caption = "For each letter of " + name + " and the same position of " + target->symbol +
                ": how many places along the alphabet (A to Z, wrapping round) it moved" +
                (in.size() > SHIFT_BARS ? " (first 40 letters)" : "") + ".";
    return s;
  }
  return std::nullopt;
}

}  // namespace ov::figures
