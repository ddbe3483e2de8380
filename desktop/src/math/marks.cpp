// The formula marks that are drawn rather than typed: accents, delimiters stretched to any
// height, and matrices of cells between such delimiters.
#include "desktop/math/layout.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>

#include "desktop/math/node_access.h"

namespace desktop {
namespace {

// A box with only a width, used where a delimiter is left out; its height and items stay at their
// defaults.
MathBox empty_box(float width) {
  MathBox box;
  box.width = width;
  return box;
}

// Appends one polyline of the given points and line width to the box's items; points are in the
// box's own coordinates, with y growing downward from the baseline.
void add_stroke(MathBox& box, std::vector<ImVec2> points, float width) {
  box.items.push_back({MathItem::Stroke{std::move(points), width}});
}

// The brace's horizontal position as a fraction of its width, for a point at relative distance
// tau from the middle (0) to the ends (1): a straight stem that curls out at both ends and comes
// to a point at the middle, each bend a smoothstep over 18 % of the half-height.
float brace_position(float tau) {
  // Smoothstep maps 0..1 onto 0..1 with zero slope at both ends, so each bend joins the straight
  // stem without a corner. Example: tau 0.91 gives u 0.5, smooth 0.5, position 0.45 + 0.185 =
  // 0.635.
  auto smooth = [](float u) { return u * u * (3 - 2 * u); };
  if (tau > 0.82f) return 0.45f + 0.37f * smooth((tau - 0.82f) / 0.18f);
  if (tau < 0.18f) return 0.45f - 0.37f * smooth((0.18f - tau) / 0.18f);
  return 0.45f;
}

// An accent replaces the dot of an i or a j: the body is set with the dotless letter (U+0131,
// U+0237) when it is that one letter, as a text node or as a row of just that node.
std::optional<MathNode> dotless_body(const MathNode& body) {
  // Only a node whose array begins with text has a kind; for anything else the caller sets the
  // body unchanged.
  const std::optional<std::string_view> kind = math_detail::kind_of(body);
  if (!kind) return std::nullopt;
  // A group is rebuilt around its one replaced element, so an accent over a single-element group
  // also gets the dotless letter; a group of two or more elements keeps its dots.
  if (*kind == "g") {
    const MathNode* row = math_detail::arg(body, 1);
    if (row == nullptr || !row->is_array() || row->as_array().size() != 1) return std::nullopt;
    std::optional<MathNode> letter = dotless_body(row->as_array().front());
    if (!letter) return std::nullopt;
    std::vector<MathNode> nodes;
    nodes.push_back(std::move(*letter));
    return group_node(std::move(nodes));
  }
  // Only a one-character kind from this list is replaced; longer kinds and other letters return
  // nothing.
  if (kind->size() != 1 || std::string_view("ikrnop").find(kind->front()) == std::string_view::npos)
    return std::nullopt;
  const std::string_view text = math_detail::text_arg(body, 1);
  // Any text other than exactly "i" or "j" keeps the body as it is, so "ij" or "I" stay dotted.
  const char* dotless = text == "i" ? "\u0131" : text == "j" ? "\u0237" : nullptr;
  if (dotless == nullptr) return std::nullopt;
  // The new node keeps only the kind and the letter; any further elements of the original array
  // are left out.
  MathNode::Array node;
  node.push_back(MathNode::from_string(std::string(*kind)));
  node.push_back(MathNode::from_string(dotless));
  return MathNode::from_array(std::move(node));
}

}  // namespace

MathBox layout_accent(const MathContext& ctx, std::string_view name, const MathNode& body, MathStyle style) {
  const float s = style.size;
  // The dotless node is used only for this layout; the caller's node is not changed.
  const std::optional<MathNode> undotted = dotless_body(body);
  MathBox b = layout_node(ctx, undotted ? *undotted : body, style);
  // w is half the accent's span: 45 % of the body's width, kept between 0.18 and 2 em. Example: at
  // s 16 over a body 10 wide, w = max(4.5, 2.88) = 4.5, a mark 9 wide; a body 80 wide would give
  // 36, capped at 32.
  const float w = std::fmin(std::fmax(0.45f * b.width, 0.18f * s), 2 * s);
  // f is the accent's base height above the baseline (negative y is up), a tenth of an em over the
  // body's top.
  const float f = b.ascent + 0.1f * s;
  // The stroke thickness follows the size but never falls below one pixel.
  const float t = std::fmax(0.05f * s, 1.0f);
  // Over an italic letter the accent follows the letter's slant.
  const float g = 0.5f * b.width + (b.single_letter ? 0.08f * s : 0.0f);

  if (name == "hat") {
    // A caret: two strokes meeting 0.16 em above the base.
    add_stroke(b, {ImVec2(g - w, -f), ImVec2(g, -f - 0.16f * s), ImVec2(g + w, -f)}, t);
  } else if (name == "bar") {
    // A filled rule t thick whose lower edge sits on the base.
    b.items.push_back({MathItem::Rule{ImVec2(g - w, -f - t), ImVec2(g + w, -f)}});
  } else if (name == "vec") {
    // The shaft runs 0.08 em above the base; the head is a stroke reaching 0.12 em back from the
    // tip and 0.08 em to either side.
    const float y = -f - 0.08f * s;
    add_stroke(b, {ImVec2(g - w, y), ImVec2(g + w, y)}, t);
    add_stroke(
        b, {ImVec2(g + w - 0.12f * s, y - 0.08f * s), ImVec2(g + w, y), ImVec2(g + w - 0.12f * s, y + 0.08f * s)}, t);
  } else if (name == "dot") {
    b.items.push_back({MathItem::Dot{ImVec2(g, -f - 0.06f * s), 0.055f * s}});
  } else if (name == "ddot") {
    b.items.push_back({MathItem::Dot{ImVec2(g - 0.12f * s, -f - 0.06f * s), 0.055f * s}});
    b.items.push_back({MathItem::Dot{ImVec2(g + 0.12f * s, -f - 0.06f * s), 0.055f * s}});
  } else if (name == "ring") {
    b.items.push_back({MathItem::Ring{ImVec2(g, -f - 0.09f * s), 0.08f * s, 0.8f * t}});
  } else {
    // "tilde" and every name not drawn otherwise: one period of a wave, rising first.
    std::vector<ImVec2> wave;
    wave.reserve(13);
    for (int k = 0; k <= 12; ++k) {
      const float phase = 2 * std::numbers::pi_v<float> * static_cast<float>(k) / 12;
      wave.emplace_back(g - w + 2 * w * static_cast<float>(k) / 12, -f - 0.08f * s - 0.06f * s * std::sin(phase));
    }
    add_stroke(b, std::move(wave), t);
  }
  // The ascent grows to cover the tallest mark, so content set above keeps clear of it: the hat
  // reaches 0.16 em above the base and the ring's top 0.17 em.
  b.ascent = std::fmax(b.ascent, f + 0.22f * s);
  // The accented box no longer counts as a single letter, so a further accent over it is centred
  // without the italic shift.
  b.single_letter = false;
  return b;
}

MathBox layout_delimited(const FontSet& fonts, ImU32 colour, std::string_view open, std::string_view close,
                         MathBox&& body, float size) {
  const float s = size;
  // Stretched strokes are used only for a body taller than 1.15 em; below that the delimiters are
  // ordinary glyphs. Example: at s 16 the limit is 18.4, so a body 12 up and 5 down stays typed,
  // and one 14 up and 6 down is drawn.
  const bool tall = body.ascent + body.descent > 1.15f * s;
  // a and d keep a stretched delimiter at least as tall as an ordinary line; each end then reaches
  // 0.08 em past it.
  const float a = std::fmax(body.ascent, 0.74f * s);
  const float d = std::fmax(body.descent, 0.22f * s);
  auto delimiter = [&](std::string_view text) {
    // An empty side still takes a sliver of width.
    if (text.empty()) return empty_box(0.05f * s);
    if (tall) return stretch_delimiter(fonts, colour, text, a + 0.08f * s, d + 0.08f * s, s);
    return layout_text_run(fonts, text, "math", s, colour);
  };
  const float gap = (tall ? 0.1f : 0.04f) * s;

  MathBox out;
  MathBox left = delimiter(open);
  // The widths are read before the boxes are moved into place_box.
  const float left_width = left.width, body_width = body.width;
  // All three parts share the baseline (y 0); out.width is the running x where the next part
  // starts, with the gap after the opening and before the closing delimiter.
  place_box(out, std::move(left), 0, 0);
  out.width = left_width + gap;
  place_box(out, std::move(body), out.width, 0);
  out.width += body_width + gap;
  MathBox right = delimiter(close);
  const float right_width = right.width;
  place_box(out, std::move(right), out.width, 0);
  out.width += right_width;
  return out;
}

std::vector<ImVec2> paren_curve(float top, float bottom, float width, bool right_hand) {
  std::vector<ImVec2> points;
  points.reserve(17);
  for (int k = 0; k <= 16; ++k) {
    // The bulge rises from 0 at the ends to 0.45 w at k 8. A left parenthesis therefore runs from
    // x 0.7 w at the ends to 0.25 w at the middle, and a right one from 0.3 w to 0.75 w.
    const float bulge = 0.45f * width * std::sin(std::numbers::pi_v<float> * static_cast<float>(k) / 16);
    const float x = right_hand ? 0.3f * width + bulge : 0.7f * width - bulge;
    // Seventeen points are spaced evenly in y from top to bottom.
    points.emplace_back(x, top + (static_cast<float>(k) / 16) * (bottom - top));
  }
  return points;
}

MathBox stretch_delimiter(const FontSet& fonts, ImU32 colour, std::string_view delimiter, float ascent, float descent,
                          float size) {
  // Every drawn delimiter is 0.45 em wide, with a stroke of 7.5 % of an em but at least 1.3
  // pixels.
  const float w = 0.45f * size;
  const float t = std::fmax(0.075f * size, 1.3f);
  // y grows downward, so top is -ascent; middle lies half way between top and bottom, above the
  // baseline when ascent exceeds descent.
  const float top = -ascent, bottom = descent, middle = (descent - ascent) / 2;
  MathBox box;
  box.width = w;
  box.ascent = ascent;
  box.descent = descent;
  auto at = [&](float fx, float y) { return ImVec2(fx * w, y); };
  const std::string_view d = delimiter;
  if (d == "(" || d == ")") {
    add_stroke(box, paren_curve(top, bottom, w, d == ")"), t);
  } else if (d == "[") {
    add_stroke(box, {at(0.8f, top), at(0.35f, top), at(0.35f, bottom), at(0.8f, bottom)}, t);
  } else if (d == "]") {
    add_stroke(box, {at(0.2f, top), at(0.65f, top), at(0.65f, bottom), at(0.2f, bottom)}, t);
  } else if (d == "⌈") {
    add_stroke(box, {at(0.8f, top), at(0.35f, top), at(0.35f, bottom)}, t);
  } else if (d == "⌊") {
    add_stroke(box, {at(0.35f, top), at(0.35f, bottom), at(0.8f, bottom)}, t);
  } else if (d == "⌉") {
    add_stroke(box, {at(0.2f, top), at(0.65f, top), at(0.65f, bottom)}, t);
  } else if (d == "⌋") {
    add_stroke(box, {at(0.65f, top), at(0.65f, bottom), at(0.2f, bottom)}, t);
  } else if (d == "|") {
    add_stroke(box, {at(0.5f, top), at(0.5f, bottom)}, t);
  } else if (d == "‖") {
    add_stroke(box, {at(0.35f, top), at(0.35f, bottom)}, t);
    add_stroke(box, {at(0.65f, top), at(0.65f, bottom)}, t);
  } else if (d == "⟨") {
    add_stroke(box, {at(0.8f, top), at(0.25f, middle), at(0.8f, bottom)}, t);
  } else if (d == "⟩") {
    add_stroke(box, {at(0.2f, top), at(0.75f, middle), at(0.2f, bottom)}, t);
  } else if (d == "{" || d == "}") {
    const float height = ascent + descent;
    std::vector<ImVec2> points;
    points.reserve(49);
    for (int k = 0; k <= 48; ++k) {
      const float y = top + (static_cast<float>(k) / 48) * height;
      // tau is the distance from the middle as a fraction of the half-height, clamped to 1.
      // Example: with height 40, a point 18 below the middle gives tau 0.9, on the curl of the
      // end.
      const float tau = std::fmin(std::fabs(y - middle) / (height / 2), 1.0f);
      const float f = brace_position(tau);
      // The right brace mirrors the left across the box's width.
      points.emplace_back((d == "{" ? f : 1 - f) * w, y);
    }
    add_stroke(box, std::move(points), t);
  } else {
    // Any other delimiter is set as an ordinary glyph at this size, with the glyph's own height
    // rather than the requested ascent and descent.
    return layout_text_run(fonts, delimiter, "math", size, colour);
  }
  return box;
}

MathBox layout_matrix(const MathContext& ctx, const MathNode& rows, std::string_view open, std::string_view close,
                      float size, float base_size, std::string_view alignment) {
  const float s = size;
  const MathStyle cell_style{s, base_size, false};
  enum class Align { Left, RightLeft, Centre };
  // Any alignment text other than "l" or "rl" centres the cells.
  const Align align = alignment == "l" ? Align::Left : alignment == "rl" ? Align::RightLeft : Align::Centre;

  std::vector<std::vector<MathBox>> cells;
  for (const MathNode& row : rows.as_array()) {
    std::vector<MathBox>& laid = cells.emplace_back();
    for (const MathNode& cell : row.as_array()) laid.push_back(layout_node(ctx, cell, cell_style));
  }
  // n is the column count, the length of the longest row; shorter rows leave their last columns
  // empty.
  size_t n = 0;
  for (const auto& row : cells) n = std::max(n, row.size());
  std::vector<float> column(n, 0.0f);
  for (const auto& row : cells) {
    // Each column is as wide as its widest cell.
    for (size_t k = 0; k < row.size(); ++k) column[k] = std::fmax(column[k], row[k].width);
  }

  std::vector<float> row_ascent, row_descent;
  float h = 0;
  for (size_t r = 0; r < cells.size(); ++r) {
    // Each row is at least 0.7 em up and 0.2 em down, so rows of small cells keep an even pitch;
    // rows are 0.28 em apart.
    float a = 0.7f * s, d = 0.2f * s;
    for (const MathBox& cell : cells[r]) {
      a = std::fmax(a, cell.ascent);
      d = std::fmax(d, cell.descent);
    }
    row_ascent.push_back(a);
    row_descent.push_back(d);
    h += a + d + (r > 0 ? 0.28f * s : 0.0f);
  }
  // Example: at s 10, two rows of minimum height give h = 9 + 2.8 + 9 = 20.8 and y0 = 3 + 10.4 =
  // 13.4, so the block's middle sits 3 above the baseline.
  const float y0 = 0.3f * s + h / 2;  // the block is centred on the axis

  std::vector<float> x(n, 0.0f);
  float inner_width = 0;
  for (size_t k = 0; k < n; ++k) {
    x[k] = inner_width;
    float gap = 0;
    if (k + 1 < n) {
      // The gap is one em for "l" and 0.8 em when centred. For "rl" it is one em after each even
      // column and none after an odd one; even columns are set flush right and odd ones flush
      // left.
      gap = align == Align::Left ? s : align == Align::RightLeft ? (k % 2 == 0 ? s : 0.0f) : 0.8f * s;
    }
    inner_width += column[k] + gap;
  }

  MathBox inner;
  float top = 0;
  for (size_t r = 0; r < cells.size(); ++r) {
    // y is row r's baseline: its top, measured down from the block's top, plus its ascent, shifted
    // up by y0. In the example above, the rows' baselines are -6.4 and 5.4.
    const float y = top - y0 + row_ascent[r];
    for (size_t k = 0; k < cells[r].size(); ++k) {
      MathBox& cell = cells[r][k];
      // Centred cells split the spare width. "l" leaves it all on the right; "rl" puts it left of
      // even columns' cells and right of odd ones'.
      float delta = (column[k] - cell.width) / 2;
      if (align == Align::Left) delta = 0;
      if (align == Align::RightLeft) delta = k % 2 == 0 ? column[k] - cell.width : 0.0f;
      place_box(inner, std::move(cell), x[k] + delta, y);
    }
    top += row_ascent[r] + row_descent[r] + 0.28f * s;
  }
  inner.width = inner_width;
  // The block reaches at least y0 up and h - y0 down, even when its cells reach less.
  inner.ascent = std::fmax(inner.ascent, y0);
  inner.descent = std::fmax(inner.descent, h - y0);
  if (open.empty() && close.empty()) return inner;

  // The delimiters reach 0.06 em past the block at the top and at the bottom.
  const float a = inner.ascent + 0.06f * s, d = inner.descent + 0.06f * s;
  MathBox out;
  // A missing opening delimiter leaves a zero-width box, so the 0.18 em margin still applies on
  // that side; a missing closing delimiter is not added at all.
  MathBox left = open.empty() ? empty_box(0) : stretch_delimiter(ctx.fonts, ctx.colour, open, a, d, s);
  const float left_width = left.width, block_width = inner.width;
  place_box(out, std::move(left), 0, 0);
  out.width = left_width + 0.18f * s;
  place_box(out, std::move(inner), out.width, 0);
  out.width += block_width + 0.18f * s;
  if (!close.empty()) {
    MathBox right = stretch_delimiter(ctx.fonts, ctx.colour, close, a, d, s);
    const float right_width = right.width;
    place_box(out, std::move(right), out.width, 0);
    out.width += right_width;
  }
  return out;
}

}  // namespace desktop
