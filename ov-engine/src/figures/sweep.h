// The sweep: the points at which one input is evaluated, and the figure that draws the answer's
// numbers against that input with the user's point marked.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "ov/figures/records.h"
#include "ov/figures/sampler.h"

namespace ov::figures {

// The values at which the scalar is evaluated (n at least 2): presets, a run of spreads, a
// stride through whole numbers, a geometric or a linear grid; always with the user's value.
std::vector<double> sweep_points(const PlanInput& p, size_t n);

// "symbol", or "symbol[i]" with i counted from 1 for an entry.
std::string quantity_ref_name(const QuantityRef& ref);

// The answer against one varied input, from at most about n evaluations of the sampler.
std::optional<FigureSketch> sweep_figure(Sampler& sampler, const FigureContext& context, const PlanInput& p, size_t n);

}  // namespace ov::figures
