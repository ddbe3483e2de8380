// The formula widgets of a capability's header: the equation block, fitted to the column or
// shown as its plain text, and one condition row.
#include "desktop/math/formula.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "desktop/math/node_access.h"
#include "desktop/ui/text_wrap.h"

namespace desktop {
namespace {

using math_detail::kind_of;

constexpr float NARROWEST_COLUMN = 80.0f;
constexpr float SMALLEST_EQUATION_SCALE = 0.7f;
constexpr float SMALLEST_CONDITION_SIZE = 11.625f;  // 75 % of the condition size

ImU32 u32(Rgb c) { return IM_COL32(c.r, c.g, c.b, 255); }

float finite_or_zero(float x) { return std::isfinite(x) && x > 0 ? x : 0.0f; }

// A laid-out box that shows something: finite extents and a width above zero, what
// typeset_formula also asks of a tree. A tree that passes the check but sets to less, such as
// ["g", []] or a space of 1e300 em, is no usable tree for a card.
bool shows_something(const MathBox& box) {
  return std::isfinite(box.width) && std::isfinite(box.ascent) && std::isfinite(box.descent) && box.width > 0;
}

// Reserves exactly `width` by (ascent + descent + 2 * pad) in the window's flow and, when that
// is on screen, paints the box with its baseline pad + ascent below the top, clipped to the
// reserved rectangle grown by 2.
void show_box(const MathBox& box, float width, float pad, ImU32 colour) {
  const ImVec2 size(finite_or_zero(width), finite_or_zero(box.ascent + box.descent + 2 * pad));
  const ImVec2 top_left = ImGui::GetCursorScreenPos();
  ImGui::Dummy(size);
  if (!ImGui::IsItemVisible()) return;
  ImDrawList* painter = ImGui::GetWindowDrawList();
  painter->PushClipRect(ImVec2(top_left.x - 2, top_left.y - 2),
                        ImVec2(top_left.x + size.x + 2, top_left.y + size.y + 2), true);
  paint_formula(*painter, box.items, colour, top_left.x, top_left.y + pad + box.ascent);
  painter->PopClipRect();
}

// The plain runs as one wrapped label: normal text at 20 points centred on its line,
// superscripts at 13.2 against the line's top, subscripts against its bottom. It breaks at
// spaces only: the commas of an equation separate a function's arguments.
void fallback_text(const FontSet& fonts, std::span<const EqPiece> eq, ImU32 colour) {
  const ImFont* font = fonts.body;
  auto style_of = [](const EqPiece& run) -> std::uint8_t { return run.style == 1 || run.style == 2 ? run.style : 0; };
  auto size_of = [](std::uint8_t style) { return style == 0 ? FALLBACK_TEXT_SIZE : FALLBACK_SCRIPT_SIZE; };
  std::string joined;
  std::vector<WrapSpan> spans;
  std::vector<std::uint8_t> styles;
  for (const EqPiece& run : eq) {
    if (run.text.empty()) continue;
    joined += run.text;
    styles.push_back(style_of(run));
    spans.push_back(WrapSpan{joined.size(), font_advance(*font, size_of(styles.back()))});
  }
  const float wrap = std::fmax(ImGui::GetContentRegionAvail().x, 1.0f);
  const WrappedText wrapped = wrap_spans(joined, spans, wrap, BreakRule::SPACES_ONLY);

  std::vector<float> heights(wrapped.lines.size(), 0.0f);
  for (const WrappedPiece& p : wrapped.pieces) heights[p.line] = std::fmax(heights[p.line], size_of(styles[p.span]));
  float width = 0, height = 0;
  for (size_t i = 0; i < heights.size(); ++i) {
    if (heights[i] == 0) heights[i] = FALLBACK_TEXT_SIZE;
    width = std::fmax(width, wrapped.lines[i].width);
    height += heights[i];
  }
  const ImVec2 top_left = ImGui::GetCursorScreenPos();
  ImGui::Dummy(ImVec2(width, height));
  if (!ImGui::IsItemVisible()) return;
  ImDrawList* painter = ImGui::GetWindowDrawList();
  std::vector<float> tops(heights.size(), top_left.y);
  for (size_t i = 1; i < tops.size(); ++i) tops[i] = tops[i - 1] + heights[i - 1];
  for (const WrappedPiece& p : wrapped.pieces) {
    const float size = size_of(styles[p.span]);
    const float top = tops[p.line], h = heights[p.line];
    const float y = styles[p.span] == 1 ? top : styles[p.span] == 2 ? top + h - size : top + (h - size) / 2;
    painter->AddText(font, size, ImVec2(top_left.x + p.x, y), colour, joined.data() + p.begin, joined.data() + p.end);
  }
}

// A stretch of the equation that a line break never splits: a run of a row's elements
// between quad spaces, or a whole tree that is not a row.
using Segment = std::span<const MathNode>;

std::vector<Segment> segments_of(const MathNode& tree) {
  const MathNode* row = math_detail::arg(tree, 1);
  if (kind_of(tree) != "g" || row == nullptr || !row->is_array()) return {Segment(&tree, 1)};
  std::vector<Segment> segments;
  const MathNode::Array& elements = row->as_array();
  size_t start = 0;
  for (size_t i = 0; i < elements.size(); ++i) {
    const MathNode& e = elements[i];
    const MathNode* em = math_detail::arg(e, 1);
    const bool quad = kind_of(e) == "s" && em != nullptr && em->as_f64().value_or(0) >= 0.99;
    if (!quad || i == start) continue;  // a leading quad stays in its segment
    segments.emplace_back(elements.data() + start, i - start);
    start = i + 1;
  }
  if (start < elements.size()) segments.emplace_back(elements.data() + start, elements.size() - start);
  return segments;
}

// The segments of one line, a quad apart: what the row of [segment, ["s", 1], segment, ...]
// gives, each segment laid out as its own row.
MathBox layout_line(const MathContext& ctx, std::span<const Segment> segments, MathStyle style) {
  MathBox line;
  for (size_t i = 0; i < segments.size(); ++i) {
    if (i > 0) line.width += style.size;
    MathBox part = layout_row(ctx, segments[i], style);
    const float w = part.width;
    place_box(line, std::move(part), line.width, 0);
    line.width += w;
  }
  return line;
}

}  // namespace

std::vector<MathBox> equation_lines(const MathContext& ctx, const MathNode& tree, float available) {
  const float avail = std::fmax(available, NARROWEST_COLUMN);
  const MathStyle style{EQUATION_SIZE, EQUATION_SIZE, true};
  std::vector<MathBox> out;
  MathBox whole = layout_node(ctx, tree, style);
  if (whole.width <= avail) {
    out.push_back(std::move(whole));
    return out;
  }
  // Greedy filling: a segment joins the line when it fits after a quad.
  std::vector<std::vector<Segment>> lines;
  float line_width = 0;
  for (const Segment& segment : segments_of(tree)) {
    const float w = layout_row(ctx, segment, style).width;
    if (!lines.empty() && EQUATION_SIZE + line_width + w <= avail) {
      lines.back().push_back(segment);
      line_width += EQUATION_SIZE + w;
    } else {
      lines.push_back({segment});
      line_width = w;
    }
  }
  for (const auto& line : lines) {
    MathBox box = layout_line(ctx, line, style);
    if (box.width > avail) {
      const float size = EQUATION_SIZE * std::fmax(avail / box.width, SMALLEST_EQUATION_SCALE);
      box = layout_line(ctx, line, MathStyle{size, size, true});
    }
    out.push_back(std::move(box));
  }
  return out;
}

MathBox condition_box(const MathContext& ctx, const MathNode& tree, float available) {
  const float avail = std::fmax(available, NARROWEST_COLUMN);
  MathBox box = layout_node(ctx, tree, MathStyle{CONDITION_SIZE, CONDITION_SIZE, false});
  if (box.width > avail) {
    const float size = std::fmax(CONDITION_SIZE * avail / box.width, SMALLEST_CONDITION_SIZE);
    box = layout_node(ctx, tree, MathStyle{size, size, false});
  }
  return box;
}

void equation_block(const FontSet& fonts, const CapData& cap, const Palette& palette) {
  const ImU32 colour = u32(palette.text);
  const float available = ImGui::GetContentRegionAvail().x;
  // The card spans the column whatever the equation's width.
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  window->DC.CursorMaxPos.x = std::fmax(window->DC.CursorMaxPos.x, window->DC.CursorPos.x + available);

  if (!cap.math || check_formula(*cap.math)) {
    fallback_text(fonts, cap.eq, colour);
    return;
  }
  const float avail = std::fmax(available, NARROWEST_COLUMN);
  const MathContext ctx{fonts, colour, colour};
  const std::vector<MathBox> lines = equation_lines(ctx, *cap.math, available);
  if (lines.empty() || !std::all_of(lines.begin(), lines.end(), shows_something)) {
    fallback_text(fonts, cap.eq, colour);
    return;
  }
  for (const MathBox& line : lines) {
    show_box(line, std::fmin(line.width, avail), 2, colour);
  }
}

void condition_row(const FontSet& fonts, Rgb bullet, Rgb formula, const MathNode* checked_tree,
                   const ov::json::Value& condition) {
  ImGui::TextColored(ImGui::ColorConvertU32ToFloat4(u32(bullet)), "•");
  ImGui::SameLine();
  if (checked_tree != nullptr) {
    const float available = ImGui::GetContentRegionAvail().x;
    const ImU32 colour = u32(formula);
    const MathContext ctx{fonts, colour, colour};
    const MathBox box = condition_box(ctx, *checked_tree, available);
    if (shows_something(box)) {
      show_box(box, std::fmin(box.width, std::fmax(available, NARROWEST_COLUMN)), 1, colour);
      return;
    }
  }
  const std::string text = condition.is_string() ? condition.as_string() : math_detail::compact_json(condition);
  paragraph(ImGui::GetFont(), ImGui::GetFontSize(), ImGui::GetColorU32(ImGuiCol_Text), text,
            std::fmax(ImGui::GetContentRegionAvail().x, 1.0f));
}

}  // namespace desktop
