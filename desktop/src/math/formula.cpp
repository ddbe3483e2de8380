// Painting a laid-out formula through the toolkit's draw list, and the windowless check that a
// tree typesets.
#include "desktop/math/formula.h"

#include <charconv>
#include <cmath>

namespace desktop {
namespace {

// The shortest decimal that reads back to the same value, never with an exponent.
std::string number_text(float x) {
  // Non-finite values get fixed spellings. Only finite ones reach to_chars, whose fixed format
  // writes no exponent, so 1e-3f gives "0.001".
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x > 0 ? "inf" : "-inf";
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed);
  return std::string(buf, r.ptr);
}

ImVec2 at(ImVec2 origin, ImVec2 p) { return ImVec2(origin.x + p.x, origin.y + p.y); }

}  // namespace

std::expected<FormulaExtent, std::string> typeset_formula(const FontSet& fonts, const MathNode& node, float size) {
  // The check runs first, so layout only ever receives trees that passed it and are within the
  // depth limit.
  if (std::optional<std::string> error = check_formula(node)) return std::unexpected(*error);
  const ImU32 white = IM_COL32(255, 255, 255, 255);
  const MathContext ctx{fonts, white, white};
  const MathBox box = layout_node(ctx, node, MathStyle{size, size, true});
  // A width of zero or less counts as empty: a box 0 wide reads "empty or not finite: 0 x ..."
  // followed by its ascent and descent.
  if (!std::isfinite(box.width) || !std::isfinite(box.ascent) || !std::isfinite(box.descent) || box.width <= 0) {
    return std::unexpected("empty or not finite: " + number_text(box.width) + " x " + number_text(box.ascent) + "+" +
                           number_text(box.descent));
  }
  return FormulaExtent{box.width, box.ascent, box.descent};
}

void paint_formula(ImDrawList& painter, std::span<const MathItem> items, ImU32 colour, float x, float y) {
  const ImVec2 origin(x, y);
  // Items are drawn in sequence, so a later item paints over an earlier one where they overlap.
  for (const MathItem& item : items) {
    std::visit(
        [&](const auto& shape) {
          using T = std::decay_t<decltype(shape)>;
          if constexpr (std::is_same_v<T, MathItem::Text>) {
            const Galley& g = *shape.galley;
            if (g.text.empty()) return;
            // A galley colour of 0 stands for none set at layout, and the text then takes
            // `colour`.
            painter.AddText(g.font, g.size, at(origin, shape.top_left), g.colour != 0 ? g.colour : colour,
                            g.text.data(), g.text.data() + g.text.size());
          } else if constexpr (std::is_same_v<T, MathItem::Rule>) {
            painter.AddRectFilled(at(origin, shape.min), at(origin, shape.max), colour, 0.0f);
          } else if constexpr (std::is_same_v<T, MathItem::Stroke>) {
            // A polyline needs at least two points and a positive width; anything less draws
            // nothing.
            if (shape.width <= 0 || shape.points.size() < 2) return;
            // Item coordinates are relative to the formula, so they are shifted by the origin into
            // a local copy before drawing.
            std::vector<ImVec2> points;
            points.reserve(shape.points.size());
            for (ImVec2 p : shape.points) points.push_back(at(origin, p));
            painter.AddPolyline(points.data(), static_cast<int>(points.size()), colour, ImDrawFlags_None, shape.width);
          } else if constexpr (std::is_same_v<T, MathItem::Dot>) {
            painter.AddCircleFilled(at(origin, shape.centre), shape.radius, colour);
          } else {
            // The remaining alternative is a ring: an outline of the given stroke width, with 0
            // segments leaving the toolkit to choose the count.
            painter.AddCircle(at(origin, shape.centre), shape.radius, colour, 0, shape.width);
          }
        },
        item.shape);
  }
}

}  // namespace desktop
