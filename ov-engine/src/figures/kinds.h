// The figure kinds that read the answer alone or evaluate it on a few choices or a grid: the
// choice figure, named values, the answers side by side, the series figure and the two-input
// map. Each returns a sketch or nothing when it does not apply.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "ov/figures/records.h"
#include "ov/figures/sampler.h"

namespace ov::figures {

// The first answer quantity for every choice of a choice or yes/no input.
std::optional<FigureSketch> choice_figure(Sampler& sampler, const FigureContext& context);

// The first output that maps names to numbers (at least `min_entries` of them), as bars.
std::optional<FigureSketch> named_values_figure(const FigureContext& context, size_t min_entries);

// The largest group of numeric outputs of one unit (at least `min_group` members), as bars.
std::optional<FigureSketch> answers_figure(const FigureContext& context, size_t min_group);

// List outputs against an increasing list, or every entry as bars or a line.
std::optional<FigureSketch> series_figure(const FigureContext& context);

// A text answer over a grid of two inputs around the user's values.
std::optional<FigureSketch> two_input_map(Sampler& sampler, const FigureContext& context, const PlanInput& x_input,
                                          const PlanInput& y_input);

// "{Phrase}, as computed" for a phrase that begins with "the ", else "The computed {phrase}".
std::string computed_title(std::string_view phrase);

}  // namespace ov::figures
