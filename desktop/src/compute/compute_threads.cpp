// The thread bodies of computing, re-rendering and warming up, and starting them.
#include "desktop/compute/compute_threads.h"

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <thread>

#include "bms/lib/bundled_model.h"
#include "desktop/compute/engine_calls.h"
#include "desktop/compute/figure_request.h"

namespace desktop {
namespace {

constexpr std::string_view MSG_STOPPED = "This computation stopped unexpectedly. Try other inputs.";

// Builds the whole line before one fwrite so that a report from one thread does not interleave
// with another's. It flushes at once because the window's process ends with _Exit, which discards
// unflushed stdio buffers.
void report_to_stderr(std::string_view what) {
  std::string line = "ORVANE internal failure: ";
  line += what;
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

// This is atomic so the reporter can be swapped while detached threads are reporting. It starts as
// the standard-error reporter.
std::atomic<InternalFailureReporter> g_reporter{&report_to_stderr};

// Detached threads started and not yet finished.
std::atomic<int> g_running{0};

// Takes ownership of the heap function that spawn_detached allocated. It catches everything,
// because an exception leaving a thread body would terminate the process. The count drops last, so
// wait_for_detached_threads returns only after the body's captures are gone.
void* run_body(void* arg) {
  std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(arg));
  try {
    (*body)();
  } catch (const std::exception& e) {
    report_internal_failure(e.what());
  } catch (...) {
    report_internal_failure("unknown failure");
  }
  body.reset();  // what the body captured goes before the thread counts as finished
  g_running.fetch_sub(1);
  return nullptr;
}

// Returns a view into a thread_local string, so the text outlives the caught exception. The view
// stays valid until this thread's next call. An exception not derived from std::exception yields
// "unknown failure".
std::string_view failure_text(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    thread_local std::string text;
    text = e.what();
    return text;
  } catch (...) {
  }
  return "unknown failure";
}

}  // namespace

void report_internal_failure(std::string_view what) { g_reporter.load()(what); }

// A null reporter restores the standard-error default.
InternalFailureReporter set_internal_failure_reporter(InternalFailureReporter reporter) {
  return g_reporter.exchange(reporter ? reporter : &report_to_stderr);
}

// The count rises before pthread_create, so a thread that finishes at once cannot bring it below
// zero or slip past a waiter. If creation fails, the count is undone and the owned function is
// deleted unrun, since run_body never took it.
bool spawn_detached(std::function<void()> body) {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  bool ok = pthread_attr_setstacksize(&attr, WORKER_STACK_BYTES) == 0 &&
            pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED) == 0;
  if (ok) {
    auto* owned = new std::function<void()>(std::move(body));
    pthread_t thread;
    g_running.fetch_add(1);
    ok = pthread_create(&thread, &attr, &run_body, owned) == 0;
    if (!ok) {
      g_running.fetch_sub(1);
      delete owned;
    }
  }
  pthread_attr_destroy(&attr);
  return ok;
}

// Polls every millisecond.
void wait_for_detached_threads() {
  while (g_running.load() != 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

ComputeResult internal_failure_result() {
  ComputeResult result;
  result.outcome = "INTERNAL_ERROR";
  result.message = std::string(MSG_STOPPED);
  return result;
}

// The inner try still produces a reply when computing or drawing fails. The outer one catches a
// reply that cannot be built or sent. The figure entry reuses this thread's last solved answer, so
// compute must run before compute_figures on the same thread.
void compute_worker(ComputeJob job) noexcept {
  try {
    Computed reply;
    try {
      ComputeOutput out = compute(*job.model, job.form);
      if (out.result.solved)
        reply.figures = compute_figures(job.model->accessor, out.request, job.dark, WINDOW_FIGURE_SCALE);
      reply.result = std::move(out.result);
    } catch (...) {
      report_internal_failure(failure_text(std::current_exception()));
      reply.result = internal_failure_result();
      // No figures go out with the failure result.
      reply.figures.clear();
    }
    reply.request = job.request;
    reply.dark = job.dark;
    job.reply.send(std::move(reply));
    job.ctx.request_repaint();
  } catch (...) {
    // Nothing is left to tell: the reply itself could not be made or sent.
    report_internal_failure(failure_text(std::current_exception()));
  }
}

// Each image is cleared before drawing, so a failed draw leaves null rather than the other theme's
// image.
void rerender_figures(RerenderJob job) noexcept {
  try {
    for (RenderedFigure& figure : job.figures) {
      figure.image.reset();
      if (std::optional<FigureImage> image = render_figure(figure.svg, job.dark, WINDOW_FIGURE_SCALE))
        figure.image = std::make_shared<const FigureImage>(*std::move(image));
    }
    job.reply.send(Rerendered{std::move(job.figures), job.request, job.dark});
    job.ctx.request_repaint();
  } catch (...) {
    report_internal_failure(failure_text(std::current_exception()));
  }
}

void warm_up() noexcept {
  try {
    bms::bundled_model();
    // The search builds the model's question index and keeps it for the first real search.
    search_capabilities_text("energy", 1);
  } catch (...) {
    report_internal_failure(failure_text(std::current_exception()));
  }
}

}  // namespace desktop
