// Prefix lengths, prefix labels, the eligible-text scan, and the line or grid of answers over
// prefixes. Prefixes count Unicode characters, never bytes.
#include "ov/figures/text_prefix.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ov/figures/grids.h"
#include "ov/figures/labels.h"
#include "ov/figures/line_chart.h"
#include "ov/figures/svg.h"
#include "ov/figures/sweep.h"
#include "ov/figures/value_kinds.h"
#include "ov/text/unicode.h"

namespace ov::figures {
namespace {

constexpr size_t MIN_TEXT_CHARS = 3;
constexpr size_t MAX_TEXT_CHARS = 400;
constexpr size_t SCANNED_TEXTS = 2;
constexpr uint64_t MAX_LINE_POINTS = 40;
constexpr uint64_t MAX_GRID_SIDE = 10;
constexpr size_t PREFIX_LABEL_CHARS = 6;
constexpr size_t TITLE_LABEL_CHARS = 50;

// Only ASCII letters, the space, and alphabetic code points from U+00AA on qualify, so a text
// holding a digit or punctuation mark is never offered for prefixes.
bool eligible_char(char32_t c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == ' ') return true;
  return c >= 0xAA && text::is_alphabetic(c);
}

// Re-encodes the first n code points as UTF-8; an n past the end yields the whole text and n = 0
// the empty string.
std::string prefix(std::span<const char32_t> chars, size_t n) {
  std::string out;
  for (size_t i = 0; i < n && i < chars.size(); ++i) text::append_utf8(out, chars[i]);
  return out;
}

// Empty when the sampler gives no outcome or when that outcome has no number for q.
std::optional<double> quantity_in(Sampler& sampler, const engine::InputList& inputs, const QuantityRef& q) {
  std::optional<engine::Outcome> o = eval_sample(sampler, inputs);
  if (!o) return std::nullopt;
  return numeric_output(answer_outputs(*sampler.pack, sampler.key, *o), q);
}

}  // namespace

// Each call uses up one of scan.remaining, even when it finds nothing, and resumes at
// scan.position. Inputs it rejects are stepped past for good, so a later call never looks at them
// again. A hit needs a descriptor whose type word is "text", valid UTF-8, between MIN_TEXT_CHARS
// and MAX_TEXT_CHARS code points, and only eligible characters.
std::optional<TextInputFound> next_text_input(TextInputScan& scan) {
  if (scan.remaining == 0 || scan.context == nullptr) return std::nullopt;
  --scan.remaining;
  const FigureContext& ctx = *scan.context;
  while (scan.position < ctx.inputs.size()) {
    const auto& [name, value] = ctx.inputs[scan.position++];
    const InputDescriptor* d = find_descriptor(ctx.descriptors, name);
    if (d == nullptr) continue;
    std::optional<std::string> t = input_value_text(value);
    if (!t || d->type_word != "text") continue;
    if (!text::is_valid_utf8(*t)) continue;
    const std::vector<char32_t> chars = text::code_points(*t);
    if (chars.size() < MIN_TEXT_CHARS || chars.size() > MAX_TEXT_CHARS) continue;
    if (!std::all_of(chars.begin(), chars.end(), eligible_char)) continue;
    return TextInputFound{name, std::move(*t)};
  }
  return std::nullopt;
}

// Up to k prefix lengths spread from 1 to a, ascending and always ending at a. For example, a = 10
// and k = 4 give 1, 4, 7, 10. With k ≥ a every length 1..a is listed, so a = 0 gives none. With k
// ≤ 1 only the full length a is listed.
std::vector<size_t> spread_positions(size_t a, size_t k) {
  std::vector<size_t> out;
  if (k >= a) {
    for (size_t i = 1; i <= a; ++i) out.push_back(i);
    return out;
  }
  if (k <= 1) return {a};
  for (size_t i = 0; i < k; ++i) {
    const size_t length = i * (a - 1) / (k - 1) + 1;
    if (out.empty() || out.back() != length) out.push_back(length);
  }
  return out;
}

std::vector<std::string> prefix_labels(std::span<const size_t> lengths, std::span<const char32_t> characters) {
  std::vector<std::string> out;
  out.reserve(lengths.size());
  for (size_t l : lengths) out.push_back(shorten_tail(prefix(characters, l), PREFIX_LABEL_CHARS));
  return out;
}

// Only the first series counts, and only as a whole quantity. Two eligible texts give a heat map
// over pairs of prefixes, and one gives a line over growing prefixes. Cells or points that the
// sampler cannot answer stay NaN or absent.
std::optional<FigureSketch> text_prefix_figure(Sampler& sampler, const FigureContext& ctx) {
  if (ctx.series.empty() || !ctx.series[0].is_whole()) return std::nullopt;
  const QuantityRef& q = ctx.series[0];
  // The scan is limited to SCANNED_TEXTS calls, so at most two texts are collected, and the loop
  // stops at the first empty result.
  TextInputScan scan{&ctx, 0, SCANNED_TEXTS};
  std::vector<TextInputFound> texts;
  while (std::optional<TextInputFound> t = next_text_input(scan)) texts.push_back(std::move(*t));
  if (texts.empty()) return std::nullopt;
  const std::string y_label = quantity_label(ctx.outputs, q);
  const std::string plain = strip_parenthetical(y_label);
  const std::optional<double> base = numeric_output(ctx.outputs, q);

  FigureSketch s;
  if (texts.size() == 2) {
    const TextInputFound& a = texts[0];
    const TextInputFound& b = texts[1];
    // Each grid side is the square root of the samples left, so the cells fit the budget. For
    // example, 50 samples left give n = 7 and 49 cells. Anything up to 8 left gives n ≤ 2, and no
    // figure is drawn.
    const uint64_t n = static_cast<uint64_t>(std::floor(std::sqrt(static_cast<double>(samples_left(sampler)))));
    if (n <= 2) return std::nullopt;
    const size_t k = static_cast<size_t>(std::min(n, MAX_GRID_SIDE));
    const std::vector<char32_t> ca = text::code_points(a.text), cb = text::code_points(b.text);
    const std::vector<size_t> rows = spread_positions(ca.size(), k), cols = spread_positions(cb.size(), k);
    Matrix grid(rows.size(), std::vector<double>(cols.size(), std::numeric_limits<double>::quiet_NaN()));
    size_t finite = 0;
    for (size_t i = 0; i < rows.size(); ++i)
      for (size_t j = 0; j < cols.size(); ++j) {
        std::optional<double> v;
        // The cell with both full texts is the user's own input, so it takes the known answer and
        // is not solved again.
        if (rows[i] == ca.size() && cols[j] == cb.size()) {
          v = base;
        } else {
          engine::InputList list = with_text_input(ctx.inputs, a.name, prefix(ca, rows[i]));
          v = quantity_in(sampler, with_text_input(list, b.name, prefix(cb, cols[j])), q);
        }
        if (v) {
          grid[i][j] = *v;
          ++finite;
        }
      }
    // Fewer than four answered cells leave too little to shade.
    if (finite < 4) return std::nullopt;
    s.body = heat_map_figure(grid, prefix_labels(rows, ca), prefix_labels(cols, cb), ctx.heading_label);
    s.title = shorten_label(plain, TITLE_LABEL_CHARS) + " for the prefixes of " + a.name + " and " + b.name;
    s.caption = "Each cell: " + decapitalize_first(plain) + " for the first letters of " + a.name +
                " (row, its last letters shown) and of " + b.name +
                " (column); the bottom-right cell is your full input.";
    return s;
  }

  const TextInputFound& t = texts[0];
  const std::vector<char32_t> chars = text::code_points(t.text);
  const size_t m = chars.size();
  // The line gets at most min(samples left, MAX_LINE_POINTS) lengths. This also caps how many
  // evaluations are made, since the full length needs none.
  const std::vector<size_t> lengths =
      spread_positions(m, static_cast<size_t>(std::min(samples_left(sampler), MAX_LINE_POINTS)));
  LineSeries series;
  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  size_t present = 0;
  for (size_t l : lengths) {
    const std::optional<double> v =
        l == m ? base : quantity_in(sampler, with_text_input(ctx.inputs, t.name, prefix(chars, l)), q);
    if (v) {
      series.points.push_back(PlotPoint::at(static_cast<double>(l), *v));
      lo = std::min(lo, *v);
      hi = std::max(hi, *v);
      ++present;
    } else {
      series.points.push_back(PlotPoint{false, static_cast<double>(l), 0});
    }
  }
  // A line is drawn only when it has at least three answered points and values that differ by more
  // than a relative 1e-12. It also needs the user's own value to place the marker.
  if (present <= 2 || !(hi - lo > 1e-12 * std::max(std::fabs(hi), std::fabs(lo))) || !base) return std::nullopt;
  const std::string x_label = "Length of the prefix of " + t.name;
  LineChartArgs args;
  args.series = std::span<const LineSeries>(&series, 1);
  args.x_label = x_label;
  // The x axis runs from prefix length 1 to the full length m, matching the lengths
  // spread_positions returns.
  args.x_lo = 1;
  args.x_hi = static_cast<double>(m);
  args.y_label = y_label;
  args.marker = std::pair{static_cast<double>(m), *base};
  args.marker_label = "your full input";
  args.heading = ctx.heading_label;
  s.body = line_chart(args);
  s.title = shorten_label(plain, TITLE_LABEL_CHARS) + " for growing prefixes of " + t.name;
  s.caption = capitalize_first(plain) + " for the first 1, 2, ... letters of " + t.name +
              "; the last point is your full input (" + quantity_ref_name(q) + " = " + figure_number(*base) + ").";
  return s;
}

}  // namespace ov::figures
