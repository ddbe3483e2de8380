// Formula layout: a glyph tree becomes a box of positioned text runs, rules, strokes, dots and
// rings. Every length is a fixed fraction of the current text size; nothing is cached.
#pragma once

#include <imgui.h>

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "desktop/data/index_records.h"
#include "desktop/ui/fonts.h"

namespace desktop {

// Coordinates are points; x grows to the right and y downward. A box's origin is the left end
// of its baseline, so negative y lies above the baseline.

// The style a node is laid out in.
struct MathStyle {
  float size = 0;       // the current text size
  float base_size = 0;  // the size the formula started at; scripts never go below half of it
  bool display = false;
};

// Scripts shrink to 0.71 of the size, but not below half the formula's size.
MathStyle script_style(MathStyle style);

// What every layout call needs besides the node. Refers to the fonts, never owns them.
struct MathContext {
  const FontSet& fonts;
  ImU32 colour = 0;        // every formula run
  ImU32 prose_colour = 0;  // prose runs ("t" nodes)
};

// One run of text as the font atlas lays it out, shared between the boxes that hold it.
struct Galley {
  const ImFont* font = nullptr;
  float size = 0;
  std::string text;
  ImU32 colour = 0;
  float width = 0;
};

// One drawing item, relative to its box's origin.
struct MathItem {
  struct Text {
    std::shared_ptr<const Galley> galley;
    ImVec2 top_left;
  };
  struct Rule {
    ImVec2 min, max;
  };
  struct Stroke {
    std::vector<ImVec2> points;  // an open polyline
    float width = 0;
  };
  struct Dot {
    ImVec2 centre;
    float radius = 0;
  };
  struct Ring {
    ImVec2 centre;
    float radius = 0;
    float width = 0;
  };
  std::variant<Text, Rule, Stroke, Dot, Ring> shape;
};

// A laid-out box. Moved into its parent, never shared.
struct MathBox {
  std::vector<MathItem> items;  // in drawing order
  float width = 0;
  float ascent = 0;   // above the baseline
  float descent = 0;  // below the baseline
  // An italic identifier of one character: scripts and accents lean right over it.
  bool single_letter = false;
};

// Moves every item of `child` into `dest`, shifted by (dx, dy), and widens dest's vertical
// extents to cover the child. dest's width is the caller's to set.
void place_box(MathBox& dest, MathBox&& child, float dx, float dy);

// The dispatch on a node's kind. The tree must have passed check_formula: a node that lacks an
// argument its kind needs never gets here. Unknown kinds give an empty box.
MathBox layout_node(const MathContext& ctx, const MathNode& node, MathStyle style);

// A row of nodes with the spacing of operators, punctuation and function names.
MathBox layout_row(const MathContext& ctx, std::span<const MathNode> elements, MathStyle style);

// One line of text in a family ("math", "math-it", "math-bf", or "prose" for the proportional
// face). Its extents come from the letters it holds, not from the font.
MathBox layout_text_run(const FontSet& fonts, std::string_view text, std::string_view family, float size, ImU32 colour);

MathBox layout_fraction(const MathContext& ctx, const MathNode& numerator, const MathNode& denominator, bool bar,
                        MathStyle style);

// Either script may be null, not both. A base that is a large operator takes the scripts as
// its limits.
MathBox layout_scripts(const MathContext& ctx, const MathNode& base, const MathNode* subscript,
                       const MathNode* superscript, MathStyle style);

// Either limit may be null.
MathBox layout_large_op(const MathContext& ctx, std::string_view op, const MathNode* lower, const MathNode* upper,
                        MathStyle style);

// ["g", nodes]: the node of a row.
MathNode group_node(std::vector<MathNode> nodes);

// Accents, delimiters and matrices: the marks drawn rather than typed.

// Names "hat", "bar", "vec", "dot", "ddot", "ring"; any other name draws a wave.
MathBox layout_accent(const MathContext& ctx, std::string_view name, const MathNode& body, MathStyle style);

// The body between an opening and a closing text, drawn to its height when it is tall.
MathBox layout_delimited(const FontSet& fonts, ImU32 colour, std::string_view open, std::string_view close,
                         MathBox&& body, float size);

// A delimiter drawn as strokes to the given extents: ( ) [ ] { } | ⌊ ⌈ ⌋ ⌉ ‖ ⟨ ⟩. Any other
// text is its plain text run.
MathBox stretch_delimiter(const FontSet& fonts, ImU32 colour, std::string_view delimiter, float ascent, float descent,
                          float size);

// The 17 points of a round parenthesis from top to bottom; the right-hand one bulges right.
std::vector<ImVec2> paren_curve(float top, float bottom, float width, bool right_hand);

// Rows of cells centred on the axis, columns aligned by "l", "rl" or centred.
MathBox layout_matrix(const MathContext& ctx, const MathNode& rows, std::string_view open, std::string_view close,
                      float size, float base_size, std::string_view alignment);

}  // namespace desktop
