// Formulas put to use: the validity check of a glyph tree, painting a laid-out box, the
// windowless typesetting check, and the two widgets of a capability's header.
#pragma once

#include <imgui.h>

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "desktop/data/index_records.h"
#include "desktop/math/layout.h"
#include "desktop/ui/fonts.h"
#include "desktop/ui/theme.h"

namespace desktop {

// Trees nested deeper than this are refused, so no input can exhaust the stack of the layout,
// which recurses once per level. The model's own trees nest a dozen levels.
inline constexpr size_t MAX_FORMULA_DEPTH = 100;

// Sizes in points: equations in display style, conditions in text style, and the plain text
// shown when an equation has no usable tree.
inline constexpr float EQUATION_SIZE = 21.0f;
inline constexpr float CONDITION_SIZE = 15.5f;
inline constexpr float FALLBACK_TEXT_SIZE = 20.0f;
inline constexpr float FALLBACK_SCRIPT_SIZE = 13.2f;

// Nothing when the tree is well formed, else the text of its first error (depth first,
// arguments left to right). Every entry below runs it before laying a tree out.
std::optional<std::string> check_formula(const MathNode& node);

struct FormulaExtent {
  float width = 0;
  float ascent = 0;
  float descent = 0;
};

// Lays the tree out in display style at `size` with the atlas's fonts and drops the box: its
// extents, or the check's error, or an error for a box that is empty or not finite. Needs no
// window: the fonts' atlas must only be built.
std::expected<FormulaExtent, std::string> typeset_formula(const FontSet& fonts, const MathNode& node, float size);

// Draws the items at (x, y) + their coordinates. Text keeps the colour it was laid out in;
// rules, strokes, dots and rings take `colour`.
void paint_formula(ImDrawList& painter, std::span<const MathItem> items, ImU32 colour, float x, float y);

// The body of a capability's equation card, in the current window: its equations set at 21
// points and fitted to the available width (broken at its quad spaces into lines, a line still
// too wide shrunk to no less than 70 % and clipped beyond), or its plain equation text when it
// has no tree that passes check_formula and sets to finite lines wider than 0.
void equation_block(const FontSet& fonts, const CapData& cap, const Palette& palette);

// One condition, for a row of the condition list: a bullet, then the condition set at 15.5
// points in text style when `checked_tree` is given (the caller passes a cond_math tree only
// when check_formula accepts it), shrunk to no less than 75 % to fit, never broken; otherwise,
// or when the tree sets to an empty or not finite box, the condition's own text (a JSON
// string's text, any other value as compact JSON).
// The lines equation_block sets for a column `available` points wide (at least 80 counted):
// the whole tree when it fits, else its segments filled greedily into lines, each line shrunk
// when it is still too wide.
std::vector<MathBox> equation_lines(const MathContext& ctx, const MathNode& tree, float available);

// A condition as condition_row sets it for a row `available` points wide.
MathBox condition_box(const MathContext& ctx, const MathNode& tree, float available);

void condition_row(const FontSet& fonts, Rgb bullet, Rgb formula, const MathNode* checked_tree,
                   const ov::json::Value& condition);

}  // namespace desktop
