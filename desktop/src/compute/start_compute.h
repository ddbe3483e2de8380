// Starting a compute of the open capability page from the main thread: a new request number,
// the page marked busy, and a worker thread with a copy of the form.
#pragma once

#include <cstdint>
#include <functional>

#include "desktop/compute/reply_channel.h"

namespace desktop {

using ThreadStarter = bool (*)(std::function<void()> body);

// What starting a compute reads and changes of the application state.
struct ComputeSession {
  uint64_t request_counter = 0;  // raised only here
  ReplySender reply_sender;
  bool dark = false;
  ThreadStarter start_thread = nullptr;  // how a worker starts; none: on a detached thread
};

// What it reads and changes of the shown capability page.
struct ComputePage {
  bool busy = false;
  CapabilityForm form;
  const ModelEntry* model = nullptr;
};

// Does nothing without a page (another view is shown). Otherwise raises the counter, marks the
// page busy and starts compute_worker with a job numbered by the new counter, the page's form
// and the theme of the moment. When no thread can be started, the reply that clears the busy
// page is sent at once: the failure, numbered like the job.
void start_compute(ComputeSession& session, ComputePage* page, const RepaintHandle& ctx);

// The result shown when no worker thread could be started.
ComputeResult not_started_result();

}  // namespace desktop
