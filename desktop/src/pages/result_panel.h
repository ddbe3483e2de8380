// What a capability page shows of a compute's reply: the answer card with its value boxes and
// Copy buttons, the explanation card, and the grid of figure cards.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "desktop/compute/compute.h"
#include "desktop/compute/figure_textures.h"
#include "desktop/ui/fonts.h"
#include "desktop/ui/theme.h"

namespace desktop {

// Values longer than this many characters are shown cut, with " …" after them.
inline constexpr size_t SHOWN_VALUE_CHARS = 1500;

// The answer card's first line for an outcome code.
std::string_view headline(std::string_view outcome);

// "Computed in {} on this computer." with the elapsed time written by its size.
std::string elapsed_text(double elapsed_ms);

// A value's text as its box shows it: cut after SHOWN_VALUE_CHARS characters.
std::string shown_value(std::string_view text);

// What Copy puts on the clipboard: every digit, then the unit after one space.
std::string copy_text(const ResultRow& row);

// The body of the answer card.
void result_panel(const ComputeResult& result, const Palette& palette, const FontSet& fonts);
// The body of one value box, and its value line with the Copy button at its right end.
void result_values(const ResultRow& row, const Palette& palette, const FontSet& fonts);
void value_with_copy(const ResultRow& row, const Palette& palette, const FontSet& fonts);
void copy_button(const ResultRow& row);

// The body of the explanation card.
void explanation_panel(std::string_view explanation, const Palette& palette, const FontSet& fonts);

// How many figure cards share a line at this available width.
int figure_columns(float available);

// One line of the figure grid: each figure in a card of its own column.
void figure_grid(std::span<const FigureEntry> figures, int columns, const Palette& palette, const FontSet& fonts);
void figure_card(const FigureEntry& figure, const Palette& palette, const FontSet& fonts);
void figure_image(const FigureEntry& figure, float width, float height);

}  // namespace desktop
