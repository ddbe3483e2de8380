// Starting a compute worker for the open page.
#include "desktop/compute/start_compute.h"

#include <memory>

#include "desktop/compute/compute_threads.h"

namespace desktop {
namespace {

constexpr std::string_view MSG_NOT_STARTED = "This computation could not be started. Try again.";

}  // namespace

ComputeResult not_started_result() {
  ComputeResult result;
  result.outcome = "INTERNAL_ERROR";
  result.message = std::string(MSG_NOT_STARTED);
  return result;
}

void start_compute(ComputeSession& session, ComputePage* page, const RepaintHandle& ctx) {
  if (!page || !page->model) return;
  uint64_t request = ++session.request_counter;
  page->busy = true;

  auto job = std::make_shared<ComputeJob>(
      ComputeJob{session.reply_sender, page->form, page->model, ctx, request, session.dark});
  ThreadStarter start = session.start_thread != nullptr ? session.start_thread : &spawn_detached;
  bool started = start([job] { compute_worker(std::move(*job)); });
  if (!started) {
    // Without a reply the page would stay busy, and Compute disabled, until another compute.
    session.reply_sender.send(Computed{not_started_result(), {}, request, session.dark});
    ctx.request_repaint();
  }
}

}  // namespace desktop
