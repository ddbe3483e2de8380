// The short-lived threads of the window: a compute worker per Compute press, a re-render
// thread per theme switch that finds figures drawn for the other theme, and the warm-up thread.
// Each body catches everything at its top: no failure ends the program from a detached thread.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "desktop/compute/reply_channel.h"

namespace desktop {

// Every thread of the window gets this stack: the engine's computations run deep.
inline constexpr size_t WORKER_STACK_BYTES = size_t{64} << 20;

// The scale figures are drawn at for the window.
inline constexpr float WINDOW_FIGURE_SCALE = 2.0f;

// Starts an unnamed, detached thread with a 64 MiB stack running `body`; false when the
// system would not start it (the body is then dropped unrun).
bool spawn_detached(std::function<void()> body);

// Returns once every thread spawn_detached started has finished. The window's process ends with
// _Exit instead; a test calls this before its data and toolkit context go away under a thread
// still running (the warm-up, or a worker after its reply).
void wait_for_detached_threads();

// The result a compute worker answers when the computation broke an internal invariant.
ComputeResult internal_failure_result();

// Computes the job's form and, when solved, its figures for the job's theme; sends one
// Computed reply and asks for a repaint. A failure anywhere becomes the internal-failure
// result without figures.
void compute_worker(ComputeJob job) noexcept;

// Draws the job's figures again for the job's theme, sends one Rerendered reply and asks for a
// repaint. A failure sends nothing: the page keeps the figures it has.
void rerender_figures(RerenderJob job) noexcept;

// Loads the model definition and builds the question index ahead of the user's first action.
void warm_up() noexcept;

// Reports an internal failure on standard error, or through the reporter set in its place
// (the self-test silences it). The reporter is process-wide; set_internal_failure_reporter
// gives back the previous one.
using InternalFailureReporter = void (*)(std::string_view what);
void report_internal_failure(std::string_view what);
InternalFailureReporter set_internal_failure_reporter(InternalFailureReporter reporter);

}  // namespace desktop
