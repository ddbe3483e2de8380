// The figure kinds for answers that hold complex numbers, matrices or shifted letters: the
// complex roots in the plane (traced along the first ranked input), the matrix as cells, and
// the alphabet shift of each letter of a text input. Each returns a sketch or nothing.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "ov/figures/records.h"
#include "ov/figures/sampler.h"

namespace ov::figures {

std::optional<FigureSketch> complex_roots_figure(Sampler& sampler, const FigureContext& context,
                                                 std::span<const PlanInput> ranked);

std::optional<FigureSketch> matrix_cells_figure(const FigureContext& context);

std::optional<FigureSketch> letter_shift_figure(const FigureContext& context);

// The first descriptor of that symbol, or null pointer.
const InputDescriptor* find_descriptor(std::span<const InputDescriptor> descriptors, std::string_view symbol);

}  // namespace ov::figures
