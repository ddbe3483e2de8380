// Sweep points and the sweep figure: coarse-to-fine passes (or an outward search for a wide
// integer), one zoom into the part of the range that answers, and the chart with its caption.
#include "ov/figures/sweep.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <string_view>
#include <variant>

#include "ov/figures/labels.h"
#include "ov/figures/line_chart.h"
#include "ov/text/unicode.h"

namespace ov::figures {
namespace {

constexpr size_t MAX_PRESET_POINTS = 64;
constexpr size_t OUTWARD_STEPS = 400;
constexpr size_t OUTWARD_SOLUTIONS = 15;  // the search stops once more than this many solved
constexpr size_t ZOOM_MAX_POINTS = 25;
constexpr size_t TITLE_QUANTITY_CHARS = 60;
constexpr size_t TITLE_INPUT_CHARS = 50;
constexpr size_t SHORT_Y_LABEL_CHARS = 35;
constexpr size_t SHADE_TEXTS = 4;

double tolerance(double v) { return std::max(std::fabs(v), 1e-300) * 1e-12; }

bool adds_unit(const std::string& unit) { return !unit.empty() && unit != "1"; }

constexpr double NO_VALUE = std::numeric_limits<double>::quiet_NaN();

// One evaluated point: its responders' values lie in the sweep's value list from `values` on
// (none for a point without an answer), its short text in the sweep's text list. A value is a
// finite number or NaN for none.
struct SweepSample {
  static constexpr size_t NO_VALUES = std::numeric_limits<size_t>::max();
  static constexpr uint32_t NO_TEXT = std::numeric_limits<uint32_t>::max();
  double x = 0;
  size_t values = NO_VALUES;
  uint32_t text = NO_TEXT;
  bool any_value = false;
  bool solved() const { return text != NO_TEXT || any_value; }
};

class Sweep {
 public:
  Sweep(Sampler& sampler, const FigureContext& ctx, const PlanInput& p)
      : sampler_(sampler), ctx_(ctx), p_(p), rows_(outputs_are_rows(*sampler.pack, sampler.key)), varied_(ctx.inputs) {
    for (size_t i = 0; i < varied_.size(); ++i)
      if (varied_[i].first == p_.name) varied_at_.push_back(i);
    // A number with its unit is solved without being written out and read back each time.
    if (!p_.text_form && p_.form != PlanForm::Entry && !p_.integer)
      prepared_ = engine::VariedSolve::prepare(*sampler.pack, sampler.key, varied_, p_.name,
                                               p_.unit_text.empty() ? std::string() : " " + p_.unit_text, p_.value);
  }

  // Room for n more samples, so that the lists grow once and not once per doubling.
  void reserve(size_t n) {
    samples_.reserve(samples_.size() + n);
    values_.reserve(values_.size() + n * p_.responders.size());
    seen_.reserve(seen_.size() + n);
  }

  template <class Outputs>
  void add(const Outputs& outputs, double x) {
    SweepSample s;
    s.x = x;
    s.values = values_.size();
    for (const QuantityRef& r : p_.responders) {
      const double v = numeric_output_or_nan(outputs, r);
      s.any_value = s.any_value || !std::isnan(v);
      values_.push_back(v);
    }
    if (const std::optional<std::string_view> t = output_short_view(outputs, p_.response_text)) {
      auto it = std::find(texts_.begin(), texts_.end(), *t);
      if (it == texts_.end()) it = texts_.emplace(texts_.end(), *t);
      s.text = static_cast<uint32_t>(it - texts_.begin());
    }
    push(s);
  }

  void add_base() { add(std::span<const AnswerOutput>(ctx_.outputs), p_.value); }

  // Evaluates at x; a sample unless the work limit stopped it (then x joins the slow list).
  void take(double x) {
    if (prepared_) {
      // The request as text only for the evaluation tap.
      const bool tapped = evaluation_tap_set();
      if (tapped) vary_inputs_in_place(x, varied_, p_);
      record(eval_varied_into(sampler_, *prepared_, x, tapped ? &varied_ : nullptr, answer_), x);
      return;
    }
    vary_inputs_in_place(x, varied_, p_);
    evaluate(x);
  }

  // The same with x's text already written: it goes over the varied input's entries, found
  // once beforehand, as vary_inputs_in_place writes it.
  void take(double x, std::string_view text) {
    for (size_t i : varied_at_) {
      engine::InputValue& value = varied_[i].second;
      if (!std::holds_alternative<engine::InputValue::Str>(value.value)) value = engine::InputValue::str(std::string());
      std::get<engine::InputValue::Str>(value.value).text.assign(text);
    }
    evaluate(x);
  }

  void evaluate(double x) { record(eval_sample_into(sampler_, varied_, answer_), x); }

  // The sample at x from the answer just solved, if any.
  void record(bool answered, double x) {
    std::optional<engine::Outcome>& o = answer_;
    if (answered) {
      if (rows_)
        add(std::span<const engine::OutputValue>(o->values), x);
      else
        add(std::span<const AnswerOutput>(answer_outputs(*sampler_.pack, sampler_.key, *o)), x);
      o.reset();
    } else if (sampler_.limit_hit) {
      slow_.push_back(x);
    } else {
      SweepSample failed;
      failed.x = x;
      push(failed);
    }
  }

  // Whether a sample lies at exactly x (a NaN lies nowhere): the last seen value not above x,
  // found without branching on the comparisons, is x.
  bool has_sample_at(double x) const {
    size_t n = seen_.size();
    if (n == 0) return false;
    const double* at = seen_.data();
    while (n > 1) {
      const size_t half = n / 2;
      at = at[half] <= x ? at + half : at;
      n -= half;
    }
    return *at == x;
  }

  void pass(const std::vector<double>& points) {
    const double tol = tolerance(p_.value);
    // The points' texts, written in one go before any is solved: between solves, the number
    // conversion's code and tables would be cold every time. A prepared request needs none.
    std::string texts;
    std::vector<size_t> ends;
    if (!prepared_) {
      texts.reserve(points.size() * (p_.unit_text.size() + 26));  // a number's repr is at most 24 characters
      ends.resize(points.size());
      std::string one;
      for (size_t i = 0; i < points.size(); ++i) {
        write_varied_text(one, points[i], p_);
        texts += one;
        ends[i] = texts.size();
      }
    }
    for (size_t index : bisection_order(points.size())) {
      const double x = points[index];
      if (has_sample_at(x) || std::find(slow_.begin(), slow_.end(), x) != slow_.end()) continue;
      if (std::fabs(x - p_.value) <= tol) {
        if (!has_sample_at(p_.value)) add_base();
        continue;
      }
      if (!sampler_.admits()) continue;
      if (prepared_) {
        take(x);
        continue;
      }
      const size_t start = index == 0 ? 0 : ends[index - 1];
      take(x, std::string_view(texts).substr(start, ends[index] - start));
    }
    sort();
  }

  void outward(size_t n) {
    add_base();
    const size_t max_evaluated = 4 * std::max<size_t>(n, 24);
    size_t evaluated = 0;
    for (size_t k = 1; k <= OUTWARD_STEPS; ++k) {
      for (double x : {p_.value - static_cast<double>(k), p_.value + static_cast<double>(k)}) {
        if (evaluated >= max_evaluated || solved_count() > OUTWARD_SOLUTIONS || !sampler_.admits()) {
          sort();
          return;
        }
        if ((p_.min && x < *p_.min) || (p_.max && x > *p_.max)) continue;
        take(x);
        ++evaluated;
      }
    }
    sort();
  }

  void zoom() {
    const size_t r = samples_.size();
    size_t first = r, last = 0, solved = 0;
    for (size_t i = 0; i < r; ++i)
      if (samples_[i].solved()) {
        ++solved;
        first = std::min(first, i);
        last = i;
      }
    const uint64_t left = samples_left(sampler_);
    if (!(solved > 0 && 2 * solved < r && left >= 8)) return;
    const size_t a = first > 0 ? first - 1 : 0;
    const size_t b = std::min(last + 1, r - 1);
    const uint64_t q = std::min<uint64_t>(std::max<uint64_t>(std::min<uint64_t>(left, 8), left / 2), ZOOM_MAX_POINTS);
    const double xa = samples_[a].x, xb = samples_[b].x;
    std::vector<double> points;
    for (uint64_t i = 1; i < q; ++i) points.push_back(xa + static_cast<double>(i) * (xb - xa) / static_cast<double>(q));
    pass(points);
  }

  size_t solved_count() const {
    return static_cast<size_t>(
        std::count_if(samples_.begin(), samples_.end(), [](const SweepSample& s) { return s.solved(); }));
  }

  void sort() {
    std::stable_sort(samples_.begin(), samples_.end(),
                     [](const SweepSample& a, const SweepSample& b) { return a.x < b.x; });
  }

  std::optional<FigureSketch> draw() const;

 private:
  void push(const SweepSample& s) {
    samples_.push_back(s);
    if (!std::isnan(s.x)) seen_.insert(std::upper_bound(seen_.begin(), seen_.end(), s.x), s.x);
  }

  // Responder j's value at a sample, or NaN for none.
  double value_of(const SweepSample& s, size_t j) const {
    return s.values == SweepSample::NO_VALUES || j >= p_.responders.size() ? NO_VALUE : values_[s.values + j];
  }
  std::optional<std::string> text_of(const SweepSample& s) const {
    return s.text == SweepSample::NO_TEXT ? std::nullopt : std::optional<std::string>(texts_[s.text]);
  }

  Sampler& sampler_;
  const FigureContext& ctx_;
  const PlanInput& p_;
  const bool rows_;
  engine::InputList varied_;                     // the request at the latest point
  std::vector<size_t> varied_at_;                // the entries of varied_ that name the varied input
  std::optional<engine::VariedSolve> prepared_;  // the request ready for a new number, if it can be
  std::optional<engine::Outcome> answer_;        // where each point's answer is solved, then dropped
  std::vector<SweepSample> samples_;
  std::vector<double> values_;      // finite numbers, NaN for none
  std::vector<std::string> texts_;  // the distinct short texts, as first met
  std::vector<double> seen_;        // the samples' x, sorted, without NaN
  std::vector<double> slow_;
};

std::optional<FigureSketch> Sweep::draw() const {
  const bool padded = p_.spread.has_value() || p_.integer;
  std::vector<const SweepSample*> solved;
  solved.reserve(samples_.size());
  for (const SweepSample& s : samples_)
    if (s.solved()) solved.push_back(&s);
  if (solved.size() < (padded ? 2u : 3u)) return std::nullopt;

  std::vector<std::string> distinct;
  {
    std::vector<uint32_t> met;
    for (const SweepSample* s : solved)
      if (s->text != SweepSample::NO_TEXT && std::find(met.begin(), met.end(), s->text) == met.end()) {
        met.push_back(s->text);
        distinct.push_back(texts_[s->text]);
      }
  }
  const bool shading = distinct.size() >= 2 && distinct.size() <= 4;

  double vmin = std::numeric_limits<double>::infinity(), vmax = -vmin;
  bool any_value = false;
  for (const SweepSample* s : solved)
    for (size_t j = 0; j < p_.responders.size(); ++j)
      if (const double v = value_of(*s, j); !std::isnan(v)) {
        any_value = true;
        vmin = std::min(vmin, v);
        vmax = std::max(vmax, v);
      }
  if (!any_value && !shading) return std::nullopt;
  const bool vary = any_value && !(vmax - vmin <= 1e-12 * std::max(std::fabs(vmax), std::fabs(vmin)));
  if (!vary && !shading) return std::nullopt;

  double xlo = p_.value, xhi = p_.value;
  for (const SweepSample* s : solved) {
    xlo = std::min(xlo, s->x);
    xhi = std::max(xhi, s->x);
  }
  std::vector<const SweepSample*> inside;
  inside.reserve(samples_.size());
  for (const SweepSample& s : samples_)
    if (s.x >= xlo && s.x <= xhi) inside.push_back(&s);

  std::vector<LineSeries> series;
  if (vary) {
    for (size_t j = 0; j < p_.responders.size(); ++j) {
      LineSeries ls;
      ls.label = quantity_ref_name(p_.responders[j]);
      ls.points.reserve(inside.size());
      size_t present = 0;
      for (const SweepSample* s : inside) {
        const double v = value_of(*s, j);
        const bool has = !std::isnan(v);
        ls.points.push_back(has ? PlotPoint::at(s->x, v) : PlotPoint{false, s->x, 0});
        present += has;
      }
      if (present >= 2) series.push_back(std::move(ls));
    }
  }
  std::vector<ShadePoint> shade;
  if (shading)
    for (const SweepSample* s : inside) shade.push_back({s->x, text_of(*s)});

  const std::vector<AnswerOutput>& outputs = ctx_.outputs;
  const QuantityRef* first = p_.responders.empty() ? nullptr : &p_.responders[0];
  // The first responder's label, name and value texts, each written once.
  std::optional<std::string> first_label;
  auto label_of_first = [&]() -> const std::string& {
    if (!first_label) first_label = quantity_label(outputs, *first);
    return *first_label;
  };
  std::string y_label;
  if (!series.empty() && first) {
    if (p_.responders.size() == 1 || series.size() == 1) {
      y_label = label_of_first();
      if (text::char_count(y_label) >= SHORT_Y_LABEL_CHARS) {
        const AnswerOutput* o = find_output(outputs, first->symbol);
        y_label = quantity_ref_name(*first) + (o && adds_unit(o->unit) ? " (" + o->unit + ")" : std::string());
      }
    } else {
      const AnswerOutput* o = find_output(outputs, first->symbol);
      y_label = first->is_whole() && o && adds_unit(o->unit) ? "Value (" + o->unit + ")" : "Value";
    }
  }

  const std::string item = varied_item_label(p_);
  std::optional<std::pair<double, double>> marker;
  std::string marker_label, first_name, x0_text, y0_text;
  std::optional<double> y0 = first ? numeric_output(outputs, *first) : std::nullopt;
  if (vary && y0) {
    marker = std::pair{p_.value, *y0};
    first_name = quantity_ref_name(*first);
    x0_text = figure_number(p_.value);
    y0_text = figure_number(*y0);
    marker_label = first_name + " = " + y0_text + " at " + item + " = " + x0_text;
  }

  const std::string x_label = input_axis_label(p_);
  LineChartArgs args;
  args.series = series;
  args.shade = shade;
  args.x_label = x_label;
  args.x_lo = xlo;
  args.x_hi = xhi;
  args.y_label = y_label;
  args.marker = marker;
  args.marker_label = marker_label;
  args.heading = ctx_.heading_label;
  args.pad = padded;
  args.log_x = p_.positive;

  std::string q;
  if (first && vary)
    q = label_of_first();
  else if (p_.response_text)
    q = output_name_text(outputs, *p_.response_text);
  const std::string plain_q = strip_parenthetical(q);
  FigureSketch sketch;
  sketch.title = capitalize_first(shorten_label(plain_q, TITLE_QUANTITY_CHARS)) + " as " +
                 decapitalize_first(shorten_label(p_.label, TITLE_INPUT_CHARS)) + " varies";
  sketch.body = line_chart(args);

  const std::string unit_part = adds_unit(p_.axis_unit) ? " " + p_.axis_unit : std::string();
  std::string& c = sketch.caption;
  c = capitalize_first(plain_q) + " as " + item + " runs from " + figure_number(xlo) + " to " + figure_number(xhi) +
      unit_part + ", every other input as you entered it (" + std::to_string(solved.size()) + " solutions).";
  const size_t failed =
      inside.size() - static_cast<size_t>(std::count_if(inside.begin(), inside.end(),
                                                        [](const SweepSample* s) { return s->solved(); }));
  if (failed > 0)
    c += " Values in this range where the inputs admit no answer (" + std::to_string(failed) + " of " +
         std::to_string(inside.size()) + ") are left out.";
  const size_t slow =
      static_cast<size_t>(std::count_if(slow_.begin(), slow_.end(), [&](double x) { return x >= xlo && x <= xhi; }));
  if (slow > 0) {
    c += ' ';
    c += std::to_string(slow);
    c += slow == 1 ? " value that would take too long to compute here is left out."
                   : " values that would take too long to compute here are left out.";
  }
  if (marker)
    c += " Marked: your " + item + " = " + x0_text + unit_part + " gives " + first_name + " = " + y0_text + ".";
  if (shading) {
    std::string texts;
    for (size_t i = 0; i < distinct.size() && i < SHADE_TEXTS; ++i) {
      if (i) texts += ", ";
      texts += distinct[i];
    }
    c += " Shaded by " + decapitalize_first(output_name_text(outputs, *p_.response_text)) + ": " + texts + ".";
  }
  return sketch;
}

}  // namespace

std::vector<double> sweep_points(const PlanInput& p, size_t n) {
  if (n < 2) n = 2;
  const auto [lo, hi] = sweep_range(p);
  std::vector<double> pts;
  if (p.preset_values) {
    for (double v : *p.preset_values)
      if (std::isfinite(v) && pts.size() < MAX_PRESET_POINTS) pts.push_back(v);
  } else if (p.spread) {
    const int64_t h = n / 2 == 0 ? 1 : static_cast<int64_t>(std::min<size_t>(n / 2, 8));
    for (int64_t k = -h; k <= h; ++k) {
      const double v = p.value + static_cast<double>(k) * *p.spread;
      if (lo <= v && v <= hi) pts.push_back(v);
    }
  } else if (p.integer) {
    const double diff = std::max(hi - lo, 0.0);
    // The range of an integer input is at most a few dozen wide unless its bounds say otherwise.
    const double count_d = std::floor(std::min(diff, 1e15)) + 1;
    const uint64_t count = static_cast<uint64_t>(count_d);
    const uint64_t stride = std::max<uint64_t>((count + n - 1) / n, 1);
    const uint64_t m = (count + stride - 1) / stride;
    for (uint64_t k = 0; k < m; ++k) pts.push_back(lo + static_cast<double>(k * stride));
  } else if (p.positive && lo > 0) {
    for (size_t i = 0; i < n; ++i)
      pts.push_back(lo * std::pow(hi / lo, static_cast<double>(i) / static_cast<double>(n - 1)));
  } else {
    for (size_t i = 0; i < n; ++i) pts.push_back(lo + static_cast<double>(i) * (hi - lo) / static_cast<double>(n - 1));
  }
  const double tol = tolerance(p.value);
  if (std::none_of(pts.begin(), pts.end(), [&](double x) { return std::fabs(x - p.value) <= tol; })) {
    pts.push_back(p.value);
    std::stable_sort(pts.begin(), pts.end());
  }
  return pts;
}

std::string quantity_ref_name(const QuantityRef& ref) {
  return ref.entry ? ref.symbol + "[" + std::to_string(*ref.entry + 1) + "]" : ref.symbol;
}

std::optional<FigureSketch> sweep_figure(Sampler& sampler, const FigureContext& context, const PlanInput& p, size_t n) {
  if (p.responders.empty() && !p.response_text) return std::nullopt;
  Sweep sweep(sampler, context, p);
  if (p.wide_integer) {
    sweep.reserve(1 + 4 * std::max<size_t>(n, 24));
    sweep.outward(n);
  } else {
    const std::vector<double> points = sweep_points(p, std::max<size_t>(n, 3));
    sweep.reserve(points.size() + ZOOM_MAX_POINTS);
    sweep.pass(points);
    if (!p.spread && !p.preset_values && !p.integer) sweep.zoom();
  }
  return sweep.draw();
}

}  // namespace ov::figures
