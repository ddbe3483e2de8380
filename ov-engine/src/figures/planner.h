// The figure planner: up to four figures for one SOLVED request, planned within the sampler's
// budget, and the engine's JSON figure entry around it. These are the entries the compute
// bridge calls.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ov/engine/outcome.h"
#include "ov/engine/pack.h"
#include "ov/engine/solve.h"
#include "ov/figures/records.h"
#include "ov/figures/sampler.h"

namespace ov::figures {

// An answer already computed for exactly this request on this thread, with the runtime
// operations its solve took.
struct BaseAnswer {
  engine::Outcome outcome;
  uint64_t operations = 0;
};

// Plans 0 to 4 figures for the request. `budget` caps the evaluations (0 allows only the base
// one); `ms` is the known time of one evaluation; with both given the figures do not depend
// on the machine's speed. `base` spares the first solve when it is SOLVED. Never fails
// otherwise than with fewer figures; a broken internal invariant throws.
std::vector<Figure> render_figures(const engine::Pack& pack, std::string_view key, const engine::InputList& inputs,
                                   const std::optional<std::string>& target, std::optional<uint64_t> budget,
                                   std::optional<double> ms, std::optional<BaseAnswer> base, Clock clock = {});

// Releases the list the planner returned.
void drop_figures(std::vector<Figure>& figures);

// The figure request text (a compute request with optional "budget" and "ms") in, the figure
// answer out: a compact JSON array of {"slug", "title", "svg", "caption"}. Reuses this
// thread's last solved answer when its fingerprint matches. Any request that does not read
// gives "[]".
std::string compute_figures_json(const engine::Pack& pack, std::string_view request_text, Clock clock = {});

// The "budget" and "ms" of a figure request, each only in the form the figure entry accepts: a
// budget an unsigned 64-bit decimal integer, milliseconds a finite number above 0.
struct FigureLimits {
  std::optional<uint64_t> budget;
  std::optional<double> ms;
};
FigureLimits figure_limits(const json::Value& request);

// The planner's per-call texts: the key with "_" as "-", and " Your inputs: m = 70 kg, ...".
std::string slug_base(std::string_view key);
std::string caption_suffix(const engine::InputList& inputs);

// The figure context of a base answer (outputs, series, text output, heading, descriptors).
FigureContext build_context(const engine::Pack& pack, std::string_view key, const engine::InputList& inputs,
                            const engine::Outcome& base);

}  // namespace ov::figures
