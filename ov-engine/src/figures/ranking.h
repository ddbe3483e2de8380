// The input ranking: the request's scalars that a figure may vary, probed under the sampler and
// ordered by how strongly the answer reacts to them.
#pragma once

#include <vector>

#include "ov/figures/records.h"
#include "ov/figures/sampler.h"

namespace ov::figures {

// At most 10 PlanInputs, strongest first; each carries the spread, flags, responders and
// response text of the probe that first showed a reaction.
std::vector<PlanInput> rank_inputs(Sampler& sampler, const FigureContext& context);

}  // namespace ov::figures
