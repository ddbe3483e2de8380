// The figures of a solved answer: the engine's figure entry run on the compute's request text
// (on the thread that computed it, so the solved answer is reused), then each figure drawn.
#pragma once

#include <string_view>
#include <vector>

#include "desktop/compute/figure_raster.h"
#include "ov/engine/pack.h"

namespace desktop {

// At most four figures in the planner's order, each drawn at `scale` for the theme; a figure
// that cannot be drawn comes without an image. Nothing for a request that is not JSON.
std::vector<RenderedFigure> compute_figures(const ov::engine::Pack& (*accessor)(), std::string_view request_text,
                                            bool dark, float scale);

// The figure answer, a JSON array of {"slug", "title", "svg", "caption"}, read and drawn; a
// member that is missing or not a string is empty. Nothing when it is not one JSON array.
std::vector<RenderedFigure> draw_figure_answer(std::string_view answer_text, bool dark, float scale);

}  // namespace desktop
