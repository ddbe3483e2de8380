// The self-test: every capability's worked example computed with its figures, every example
// question asked and every glyph tree typeset without a window, reported as PASS or FAIL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/compute/figure_raster.h"
#include "desktop/data/catalog_records.h"
#include "desktop/data/index_records.h"
#include "desktop/search/search_hits.h"

namespace desktop {

// The counts of one model, made by the worker that took it.
struct SelftestRow {
  uint64_t model = 0;  // position in the run's model list; the sort key
  std::vector<std::string> not_answered;
  std::vector<std::string> crashed;
  std::vector<std::string> figures_not_drawn;
  double slowest_ms = 0;
  std::string slowest;
  uint64_t capabilities = 0;
  uint64_t solved = 0;
  uint64_t figures = 0;       // returned for solved capabilities, drawn or not
  uint64_t with_figures = 0;  // solved capabilities that returned at least one figure
  uint64_t explained = 0;
  double ms = 0;
};

// One model of a run: its entry (id and definition accessor) and its index (worked examples,
// example questions, glyph trees). The built-in run has one, made from the program's data.
struct SelftestModel {
  const ModelEntry* entry = nullptr;
  const ModelIndex* index = nullptr;
};

// How a capability's figures are drawn once it has solved (compute_figures in the program).
using SelftestFigures = std::vector<RenderedFigure> (*)(const ov::engine::Pack& (*accessor)(),
                                                        std::string_view request_text, bool dark, float scale);

// Everything a run works on, so a test can run it on a model of its own.
struct SelftestSetup {
  std::string title;  // first word of the title line
  std::span<const SelftestModel> models;
  const Catalog* catalog = nullptr;  // lists each model's capabilities, topic by topic
  const QuestionEngine* questions = nullptr;
  SelftestFigures figures = nullptr;
  // Builds what the ask pass reads (the question index) while the workers compute; optional.
  void (*prepare_questions)() = nullptr;
  bool verbose = false;  // progress on `err`, failures reported by the default hook
  unsigned workers = 1;
};

// Runs the self-test of `setup`, writing the report to `out` and, when verbose, progress to
// `err`. Returns 0 for PASS, 1 for FAIL. A failure of the self-test itself (a worker thread that
// will not start, a failure outside a capability's guard) throws ov::py::InternalFailure.
int run_selftest(const SelftestSetup& setup, std::ostream& out, std::ostream& err);

// The program's self-test: the built-in models, the catalog, the engine's question reader,
// ORVANE_SELFTEST_VERBOSE and the processors of the machine; the report on standard output.
int run_selftest();
// The same, reporting to the given streams.
int run_selftest(std::ostream& out, std::ostream& err);

// Whether ORVANE_SELFTEST_VERBOSE is set, to any value, the empty one included.
bool selftest_verbose_from_env();

// The processors available to the process, when they can be read.
std::optional<size_t> available_processors();

// Workers for that many processors: at most 8, and 2 when the count is unknown (or 0).
unsigned selftest_worker_count(std::optional<size_t> processors);

// The internal-failure reporter of a quiet run: writes nothing, keeps nothing.
void silent_panic_hook(std::string_view what);

}  // namespace desktop
