// The planner's set-up (base answer, context, ranking) and its fixed sequence of figure kinds,
// and the JSON figure entry.
#include "ov/figures/planner.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "ov/engine/compute.h"
#include "ov/figures/graph_kinds.h"
#include "ov/figures/kinds.h"
#include "ov/figures/labels.h"
#include "ov/figures/ranking.h"
#include "ov/figures/svg.h"
#include "ov/figures/sweep.h"
#include "ov/figures/text_prefix.h"
#include "ov/figures/truth_kinds.h"
#include "ov/figures/value_kinds.h"
#include "ov/fingerprint/fingerprint.h"
#include "ov/text/unicode.h"

namespace ov::figures {
namespace {

// Captions show at most 8 inputs with values cut to 28 characters; headings are cut to 64.
constexpr size_t SUFFIX_INPUTS = 8;
constexpr size_t SUFFIX_VALUE_CHARS = 28;
constexpr size_t HEADING_CHARS = 64;
// Series limits: a list output of at most 6 entries, or up to 3 same-unit numbers within a factor
// of 30 of the first.
constexpr size_t MAX_SERIES_LIST = 400;
constexpr size_t MAX_SERIES_ENTRIES = 6;
constexpr size_t SERIES_LENGTH = 3;
constexpr double SERIES_RATIO = 30;
// The first sweep takes up to 41 points, later ones up to 29; a request's inputs are cut to 64.
constexpr size_t FIRST_SWEEP_POINTS = 41;
constexpr size_t LATER_SWEEP_POINTS = 29;
constexpr size_t MAX_FIGURE_INPUTS = 64;

size_t chars(const std::string& s) { return text::char_count(s); }

std::string primary_of(const engine::Pack& pack, std::string_view key, const engine::Outcome& base) {
  // The procedure's primary symbol wins, else the outcome's solved-for symbol, else empty text.
  if (const engine::Procedure* p = engine::find_procedure(pack.procedures, key)) return p->primary;
  return base.solved_for.value_or("");
}

std::vector<QuantityRef> series_of(const std::vector<AnswerOutput>& outputs, const std::string& primary) {
  const AnswerOutput* first = nullptr;
  // The first finite numeric output, preferring the primary symbol wherever it appears.
  for (const AnswerOutput& o : outputs)
    if (o.symbol == primary && finite_number(o.value)) {
      first = &o;
      break;
    }
  if (!first)
    for (const AnswerOutput& o : outputs)
      if (finite_number(o.value)) {
        first = &o;
        break;
      }
  std::vector<QuantityRef> series;
  if (first) {
    series.push_back(QuantityRef::whole(first->symbol));
    // A dimensionless first quantity stands alone.
    if (first->unit.empty() || first->unit == "1") return series;
    const double a = std::fabs(*finite_number(first->value));
    for (const AnswerOutput& o : outputs) {
      if (series.size() >= SERIES_LENGTH) break;
      std::optional<double> x = finite_number(o.value);
      if (!x || o.symbol == first->symbol || o.unit != first->unit) continue;
      const double b = std::fabs(*x);
      // Further numbers need the same unit and a magnitude within a factor of 30, both nonzero:
      // beside 10 m, 200 m is kept and 500 m is not.
      if (!(a > 0 && b > 0) || std::max(a / b, b / a) > SERIES_RATIO) continue;
      series.push_back(QuantityRef::whole(o.symbol));
    }
    return series;
  }
  // With no numeric output, the first list of 1 to 6 finite numbers, primary first, gives its
  // first four entries as quantities; with none the series is empty.
  std::vector<const AnswerOutput*> ordered;
  for (const AnswerOutput& o : outputs)
    if (o.symbol == primary) ordered.push_back(&o);
  for (const AnswerOutput& o : outputs)
    if (o.symbol != primary) ordered.push_back(&o);
  for (const AnswerOutput* o : ordered) {
    const size_t n = o->value.as_array().size();
    if (!o->value.is_array() || n < 1 || n > MAX_SERIES_LIST || n > MAX_SERIES_ENTRIES) continue;
    if (!numbers_of_list(o->value)) continue;
    for (size_t i = 0; i < std::min<size_t>(n, 4); ++i) series.push_back(QuantityRef::at(o->symbol, i));
    return series;
  }
  return series;
}

std::optional<std::string> text_output_of(const std::vector<AnswerOutput>& outputs) {
  // Takes the first short text or yes/no output whose symbol neither ends in _exact nor contains
  // form.
  for (const AnswerOutput& o : outputs)
    if (short_value_text(o.value) && !o.symbol.ends_with("_exact") && o.symbol.find("form") == std::string::npos)
      return o.symbol;
  return std::nullopt;
}

// "label;  other label"; a side without text drops the separator.
std::string pair_heading(const std::string& a, const std::string& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return a + ";  " + b;
}

std::string heading_of(const std::vector<AnswerOutput>& outputs, const std::string& primary,
                       const std::vector<QuantityRef>& series) {
  if (outputs.empty()) return std::string();
  const AnswerOutput* x = nullptr;
  // The headline is the primary if it has a label, else the first series quantity when whole, else
  // the first output.
  for (const AnswerOutput& o : outputs)
    if (o.symbol == primary && output_value_label(o)) {
      x = &o;
      break;
    }
  if (!x && !series.empty() && series[0].is_whole()) x = find_output(outputs, series[0].symbol);
  if (!x) x = &outputs[0];
  const std::string label = output_value_label(*x).value_or("");
  std::string text = label;
  bool done = false;
  // A non-number headline is paired with the first other plain number; when both labels reach 61
  // characters the number goes first, so the 64-character cut falls on the other label.
  if (!finite_number(x->value)) {
    for (const AnswerOutput& o : outputs) {
      if (o.symbol == x->symbol || !finite_number(o.value)) continue;
      if (std::optional<std::string> l2 = output_value_label(o)) {
        text = chars(*l2) + chars(label) >= 61 ? pair_heading(*l2, label) : pair_heading(label, *l2);
        done = true;
      }
      // Only the first other number is tried, whether or not it gave a label.
      break;
    }
  }
  // A short headline gets the first other labelled output beside it if the two together stay
  // within 55 characters.
  if (!done && chars(label) <= 34) {
    for (const AnswerOutput& o : outputs) {
      if (o.symbol == x->symbol) continue;
      if (std::optional<std::string> l2 = output_value_label(o)) {
        if (chars(label) + chars(*l2) <= 55) text = pair_heading(label, *l2);
        break;
      }
    }
  }
  return shorten_label(text, HEADING_CHARS);
}

std::vector<InputDescriptor> descriptors_of(const engine::Pack& pack, std::string_view key) {
  std::vector<InputDescriptor> out;
  // A procedure's input specs come first; a Boolean input gets the two choices true and false.
  if (const engine::Procedure* proc = engine::find_procedure(pack.procedures, key)) {
    for (const engine::InputSpec& s : proc->inputs) {
      InputDescriptor d;
      d.spec = &s;
      if (s.min) d.min = s.min->value;
      if (s.max) d.max = s.max->value;
      d.symbol = s.symbol;
      d.meaning = s.meaning;
      d.type_word = std::string(engine::input_type_name(s.type));
      d.unit = engine::kind_unit(pack, s.kind);
      d.choices = s.type == engine::InputType::Boolean ? std::vector<std::string>{"true", "false"} : s.choices;
      d.required = s.required;
      d.kind = s.kind;
      out.push_back(std::move(d));
    }
    return out;
  }
  // Else the first relation with this key gives its symbols as number inputs, with minimum 0 for
  // positive and nonnegative signs; an unknown key gives none.
  for (const engine::Relation& r : pack.relations) {
    if (r.key != key) continue;
    for (const engine::RelationSymbol& q : r.symbols) {
      InputDescriptor d;
      d.symbol = q.name;
      d.meaning = q.desc;
      d.type_word = "number";
      d.unit = engine::kind_unit(pack, q.kind);
      if (q.sign == "positive" || q.sign == "nonnegative") d.min = 0;
      d.kind = q.kind;
      out.push_back(std::move(d));
    }
    break;
  }
  return out;
}

size_t sweep_points_for(uint64_t left, bool first) {
  // The first sweep takes 40% of the samples left, at least min(left, 9), at most 41: left 200
  // gives 41, left 50 gives 20, left 5 gives 5.
  if (first)
    return static_cast<size_t>(
        std::min<uint64_t>(std::max<uint64_t>(left * 4 / 10, std::min<uint64_t>(left, 9)), FIRST_SWEEP_POINTS));
  // Later sweeps take 60%, at least min(left, 9), uncapped here; the caller caps at 29. Left 30
  // gives 18.
  return static_cast<size_t>(std::max<uint64_t>(std::min<uint64_t>(left, 9), left * 6 / 10));
}

// A JSON number whose text is an unsigned decimal integer of 64 bits.
std::optional<uint64_t> budget_of(const json::Value* v) {
  if (!v || !v->is_number()) return std::nullopt;
  std::string_view t = v->number_text();
  if (!t.empty() && t[0] == '+') t.remove_prefix(1);
  // Only digits, optionally after one '+', are accepted: "1e3", "10.0" and "-1" give nothing, and
  // from_chars rejects values past 2^64 - 1.
  if (t.empty() || !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  uint64_t out = 0;
  auto r = std::from_chars(t.data(), t.data() + t.size(), out);
  if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return std::nullopt;
  return out;
}

std::optional<double> ms_of(const json::Value* v) {
  if (!v || !v->is_number()) return std::nullopt;
  std::optional<double> x = v->as_f64();
  // Zero, negatives, NaN and infinities give no time limit.
  if (!x || !std::isfinite(*x) || !(*x > 0)) return std::nullopt;
  return x;
}

std::string figures_json_text(const std::vector<Figure>& figures) {
  std::string out = "[";
  for (size_t i = 0; i < figures.size(); ++i) {
    const Figure& f = figures[i];
    if (i) out.push_back(',');
    out += "{\"slug\":";
    json::append_string(out, f.slug);
    out += ",\"title\":";
    json::append_string(out, f.title);
    out += ",\"svg\":";
    json::append_string(out, f.svg);
    out += ",\"caption\":";
    json::append_string(out, f.caption);
    out.push_back('}');
  }
  out.push_back(']');
  return out;
}

}  // namespace

std::string slug_base(std::string_view key) {
  std::string s(key);
  // Underscores become hyphens: ohms_law gives ohms-law.
  std::replace(s.begin(), s.end(), '_', '-');
  return s;
}

std::string caption_suffix(const engine::InputList& inputs) {
  if (inputs.empty()) return std::string();
  std::string items;
  for (size_t i = 0; i < inputs.size() && i < SUFFIX_INPUTS; ++i) {
    if (i) items += ", ";
    // Inputs without a text form show as (list), as in " Your inputs: R = 10, V = (list)."
    items += inputs[i].first + " = " +
             shorten_label(input_value_text(inputs[i].second).value_or("(list)"), SUFFIX_VALUE_CHARS);
  }
  return " Your inputs: " + items + ".";
}

FigureContext build_context(const engine::Pack& pack, std::string_view key, const engine::InputList& inputs,
                            const engine::Outcome& base) {
  FigureContext ctx;
  // series_of needs the primary and outputs, and heading_of needs the series, so this order is
  // required.
  ctx.primary_symbol = primary_of(pack, key, base);
  ctx.outputs = answer_outputs(pack, key, base);
  ctx.series = series_of(ctx.outputs, ctx.primary_symbol);
  ctx.heading_label = heading_of(ctx.outputs, ctx.primary_symbol, ctx.series);
  ctx.descriptors = descriptors_of(pack, key);
  ctx.text_output = text_output_of(ctx.outputs);
  ctx.inputs = inputs;
  return ctx;
}

std::vector<Figure> render_figures(const engine::Pack& pack, std::string_view key, const engine::InputList& inputs,
                                   const std::optional<std::string>& target, std::optional<uint64_t> budget,
                                   std::optional<double> ms, std::optional<BaseAnswer> base, Clock clock) {
  Sampler sampler = make_sampler(pack, std::string(key), target, budget, ms, std::move(clock));
  std::optional<engine::Outcome> answer;
  // A solved cached answer is reused with its recorded work as the cost, never below
  // MIN_EVALUATION_COST; otherwise the base answer is evaluated through the sampler.
  if (base && base->outcome.outcome == engine::SOLVED) {
    sampler.cost = std::max(base->operations, MIN_EVALUATION_COST);
    answer = std::move(base->outcome);
  } else {
    answer = eval_sample(sampler, inputs);
  }
  std::vector<Figure> figures;
  // No base answer or no outputs means no figures.
  if (!answer) return figures;
  const FigureContext ctx = build_context(pack, key, inputs, *answer);
  if (ctx.outputs.empty()) return figures;

  const std::vector<PlanInput> ranked = rank_inputs(sampler, ctx);
  const std::string suffix = caption_suffix(inputs);
  const std::string slug = slug_base(key);
  // A kind's sketch counts as drawn only once it is appended (it may write a position that is not
  // finite, which wrap_svg drops).
  auto hand_over = [&](std::optional<FigureSketch> sketch) {
    return wrap_svg(suffix, slug, figures, std::move(sketch));
  };

  size_t swept = 0;
  // swept records whether the top-ranked input's sweep was drawn, so the later sweep picks the
  // next input.
  if (sampler.admits() && !ranked.empty()) {
    swept = hand_over(sweep_figure(sampler, ctx, ranked[0], sweep_points_for(samples_left(sampler), true))) ? 1 : 0;
  }
  if (!ctx.series.empty()) hand_over(choice_figure(sampler, ctx));
  hand_over(truth_table_figure(sampler, ctx));
  for (FigureSketch& s : genotype_figure(sampler, ctx)) hand_over(std::move(s));
  // The candidates, all computed in this order: the first two present ones are kept.
  {
    size_t kept = 0;
    for (std::optional<FigureSketch> s :
         {network_figure(ctx), plane_figure(ctx), complex_roots_figure(sampler, ctx, ranked), series_figure(ctx),
          matrix_cells_figure(ctx), named_values_figure(ctx, 2), letter_shift_figure(ctx)}) {
      if (kept < 2 && hand_over(std::move(s))) ++kept;
    }
  }
  // The map needs the top input to carry response_text and both top inputs whole and not in text
  // form.
  if (ranked.size() >= 2 && ranked[0].response_text && ranked[0].form == PlanForm::Whole && !ranked[0].text_form &&
      ranked[1].form == PlanForm::Whole && !ranked[1].text_form)
    hand_over(two_input_map(sampler, ctx, ranked[0], ranked[1]));

  // A later sweep runs only below three figures and with more than four points; if it draws
  // nothing, the following input is tried unless three figures exist.
  if (ranked.size() > swept) {
    if (figures.size() >= 3) return figures;
    size_t points = sweep_points_for(samples_left(sampler), false);
    if (points > 4) {
      const bool drew = hand_over(sweep_figure(sampler, ctx, ranked[swept], std::min(points, LATER_SWEEP_POINTS)));
      if (!drew && ranked.size() > swept + 1) {
        if (figures.size() > 2) return figures;
        points = sweep_points_for(samples_left(sampler), false);
        if (points > 4) hand_over(sweep_figure(sampler, ctx, ranked[swept + 1], std::min(points, LATER_SWEEP_POINTS)));
      }
    }
  }
  // Fallbacks run only below two figures, each while figures are still missing; single-entry named
  // values and answers come last.
  if (figures.size() >= 2) return figures;
  if (!ctx.series.empty() && ctx.series[0].is_whole()) hand_over(text_prefix_figure(sampler, ctx));
  if (figures.size() < 2) hand_over(answers_figure(ctx, 2));
  if (figures.empty()) hand_over(named_values_figure(ctx, 1));
  if (figures.empty()) hand_over(answers_figure(ctx, 1));
  return figures;
}

void drop_figures(std::vector<Figure>& figures) {
  // shrink_to_fit also asks to release the storage, not only the elements.
  figures.clear();
  figures.shrink_to_fit();
}

FigureLimits figure_limits(const json::Value& request) {
  return {budget_of(engine::member(request, "budget")), ms_of(engine::member(request, "ms"))};
}

std::string compute_figures_json(const engine::Pack& pack, std::string_view request_text, Clock clock) {
  // An oversized or unreadable request gives an empty JSON array.
  if (request_text.size() > engine::MAX_REQUEST_BYTES) return "[]";
  std::expected<json::Value, std::string> request = json::read(request_text, {.max_depth = engine::MAX_REQUEST_DEPTH});
  if (!request) return "[]";
  engine::InputList inputs = engine::request_inputs(*request);
  if (inputs.size() > MAX_FIGURE_INPUTS) inputs.resize(MAX_FIGURE_INPUTS);
  const auto [budget, ms] = figure_limits(*request);
  std::optional<BaseAnswer> cached;
  // The last solved answer is reused only when its fingerprint equals this request's.
  if (const std::optional<engine::LastSolved>& last = engine::last_solved();
      last && last->fingerprint == request_fingerprint(*request))
    cached = BaseAnswer{last->outcome, last->work};
  const json::Value* key_member = engine::member(*request, "key");
  // A missing or non-string key reads as empty; target is taken only as a string.
  const std::string key = key_member && key_member->is_string() ? key_member->as_string() : std::string();
  const json::Value* target_member = engine::member(*request, "target");
  std::optional<std::string> target;
  if (target_member && target_member->is_string()) target = target_member->as_string();
  std::vector<Figure> figures =
      render_figures(pack, key, inputs, target, budget, ms, std::move(cached), std::move(clock));
  std::string out = figures_json_text(figures);
  drop_figures(figures);
  return out;
}

}  // namespace ov::figures
