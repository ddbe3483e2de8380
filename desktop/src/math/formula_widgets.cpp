// The formula widgets of a capability's header: the equation block, fitted to the column or
// shown as its plain text, and one condition row.
#include "desktop/math/formula.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <optional>
#include <span>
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

// One piece of an equation's plain text set on a line.
struct FallbackPiece {
  std::string_view text;
  float size = 0;
  std::uint8_t style = 0;  // 0 normal, 1 superscript, 2 subscript
  float x = 0;
};

// The plain runs as one wrapped label: normal text at 20 points centred on its line,
// superscripts at 13.2 against the line's top, subscripts against its bottom.
void fallback_text(const FontSet& fonts, std::span<const EqPiece> eq, ImU32 colour) {
  const ImFont* font = fonts.body;
  const float wrap = std::fmax(ImGui::GetContentRegionAvail().x, 1.0f);
  auto measure = [&](std::string_view t, float size) {
    return font->CalcTextSizeA(size, FLT_MAX, 0.0f, t.data(), t.data() + t.size()).x;
  };
  std::vector<std::vector<FallbackPiece>> lines(1);
  float x = 0;
  auto new_line = [&] {
    lines.emplace_back();
    x = 0;
  };
  for (const EqPiece& run : eq) {
    const std::uint8_t style = run.style == 1 || run.style == 2 ? run.style : 0;
    const float size = style == 0 ? FALLBACK_TEXT_SIZE : FALLBACK_SCRIPT_SIZE;
    std::string_view rest = run.text;
    while (!rest.empty()) {
      if (rest.front() == '\n') {
        new_line();
        rest.remove_prefix(1);
        continue;
      }
      // One word with the spaces after it; lines break only between such tokens.
      const size_t word_end = std::min(rest.find_first_of(" \n"), rest.size());
      const size_t token_end = std::min(rest.find_first_not_of(' ', word_end), rest.size());
      const std::string_view word = rest.substr(0, word_end);
      const float word_width = measure(word, size);
      if (x > 0 && x + word_width > wrap) {
        new_line();
        continue;
      }
      std::string_view piece = rest.substr(0, token_end);
      if (word_width > wrap) {  // wider than the whole line: cut it anywhere
        piece = word.substr(0, fitting_prefix(word, wrap, font_advance(*font, size)));
      }
      lines.back().push_back({piece, size, style, x});
      x += measure(piece, size);
      rest.remove_prefix(piece.size());
      if (piece.size() < token_end) new_line();
    }
  }

  std::vector<float> heights;
  float width = 0, height = 0;
  for (const auto& line : lines) {
    float h = line.empty() ? FALLBACK_TEXT_SIZE : 0.0f;
    for (const FallbackPiece& p : line) {
      h = std::fmax(h, p.size);
      width = std::fmax(width, p.x + measure(p.text, p.size));
    }
    heights.push_back(h);
    height += h;
  }
  const ImVec2 top_left = ImGui::GetCursorScreenPos();
  ImGui::Dummy(ImVec2(width, height));
  if (!ImGui::IsItemVisible()) return;
  ImDrawList* painter = ImGui::GetWindowDrawList();
  float top = top_left.y;
  for (size_t i = 0; i < lines.size(); ++i) {
    const float h = heights[i];
    for (const FallbackPiece& p : lines[i]) {
      const float y = p.style == 1 ? top : p.style == 2 ? top + h - p.size : top + (h - p.size) / 2;
      painter->AddText(font, p.size, ImVec2(top_left.x + p.x, y), colour, p.text.data(), p.text.data() + p.text.size());
    }
    top += h;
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
