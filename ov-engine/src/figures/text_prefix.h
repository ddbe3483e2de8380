// The text prefix figure: the answer over growing prefixes of one text input, or over a grid
// of prefixes of two, with the scan that finds the eligible texts and the prefix lengths and
// labels it uses.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "ov/figures/records.h"
#include "ov/figures/sampler.h"

namespace ov::figures {

// A walk over the request's inputs that yields at most `remaining` eligible texts: an input
// declared "text" whose value is 3 to 400 letters and spaces.
struct TextInputScan {
  const FigureContext* context = nullptr;
  size_t position = 0;
  size_t remaining = 0;
};

struct TextInputFound {
  std::string name;
  std::string text;
};

std::optional<TextInputFound> next_text_input(TextInputScan& scan);

// About k prefix lengths from 1 to a, evenly spread, ending at a.
std::vector<size_t> spread_positions(size_t a, size_t k);

// Each prefix of the characters, shortened to its last letters.
std::vector<std::string> prefix_labels(std::span<const size_t> lengths, std::span<const char32_t> characters);

std::optional<FigureSketch> text_prefix_figure(Sampler& sampler, const FigureContext& context);

}  // namespace ov::figures
