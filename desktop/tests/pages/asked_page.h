// A typed question asked as the ask box asks it, on an application state whose compute workers
// are held instead of started: a test runs them on its own thread and reads there the values in
// SI that the engine solved with.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "desktop/compute/compute.h"
#include "desktop/pages/app_state.h"

namespace desktop::page_test {

// A held compute, run: the result the page is sent, and the inputs in SI of the engine's answer
// (none unless it was solved).
struct RanCompute {
  ComputeResult result;
  std::vector<std::pair<std::string, double>> si;
  std::optional<double> si_of(std::string_view symbol) const;
};

// One at a time: the computes held are the process's.
class AskedPage {
 public:
  AskedPage();
  ~AskedPage();
  AskedPage(const AskedPage&) = delete;
  AskedPage& operator=(const AskedPage&) = delete;

  // Types `question` in the ask box and asks it (ask_from_box); the page it opened, or null.
  CapabilityPage* ask(std::string_view question);
  // The page of `key` as the catalog opens it, not computed; null when it does not open.
  CapabilityPage* open(std::string_view key);
  // A compute of the open page, started as its Compute button starts one.
  void press_compute();

  // The computes started and not yet run.
  size_t held() const;
  // Runs the held computes on this thread, in the order they were started; the last one, as its
  // reply reached the page. Fails the test when none was held.
  std::optional<RanCompute> run_held();

  AppState app;
};

}  // namespace desktop::page_test
