// Asking questions and pressing Compute with the compute workers held for the test's thread.
#include "asked_page.h"

#include <gtest/gtest.h>

#include <functional>
#include <variant>

#include "desktop/compute/reply_channel.h"
#include "desktop/compute/start_compute.h"
#include "desktop/data/app_identity.h"
#include "desktop/pages/open_page.h"
#include "desktop/pages/top_bar.h"
#include "ov/engine/compute.h"

namespace desktop::page_test {
namespace {

// A thread starter is a plain function: the bodies it is handed wait here.
std::vector<std::function<void()>> g_held;

bool hold(std::function<void()> body) {
  g_held.push_back(std::move(body));
  return true;
}

}  // namespace

std::optional<double> RanCompute::si_of(std::string_view symbol) const {
  for (const auto& [name, value] : si)
    if (name == symbol) return value;
  return std::nullopt;
}

AskedPage::AskedPage() {
  g_held.clear();
  auto [sender, receiver] = make_reply_channel();
  app.reply_sender = sender;
  app.reply_receiver = std::move(receiver);
  app.start_thread = &hold;
}

// Bodies left unrun would otherwise wait for the next test, with this one's reply sender.
AskedPage::~AskedPage() { g_held.clear(); }

CapabilityPage* AskedPage::ask(std::string_view question) {
  app.ask_text = std::string(question);
  ask_from_box(app);
  return open_page(app);
}

CapabilityPage* AskedPage::open(std::string_view key) {
  open_capability(app, MODEL_ID, key, false);
  return open_page(app);
}

void AskedPage::press_compute() { start_compute(app, open_page(app), app.repaint); }

size_t AskedPage::held() const { return g_held.size(); }

std::optional<RanCompute> AskedPage::run_held() {
  if (g_held.empty()) {
    ADD_FAILURE() << "no compute was started";
    return std::nullopt;
  }
  std::optional<RanCompute> ran;
  for (std::function<void()>& body : std::exchange(g_held, {})) {
    body();
    // The engine keeps the last solved answer of the thread that computed it: this one.
    const std::optional<ov::engine::LastSolved>& solved = ov::engine::last_solved();
    ran = RanCompute{{}, solved ? solved->outcome.si : std::vector<std::pair<std::string, double>>{}};
  }
  // Only the reply to the latest request is shown: an earlier one belongs to a page replaced since.
  bool replied = false;
  while (std::optional<ReplyMessage> message = app.reply_receiver.try_receive()) {
    auto* computed = std::get_if<Computed>(&*message);
    if (computed == nullptr || computed->request != app.request_counter) continue;
    ran->result = std::move(computed->result);
    replied = true;
  }
  if (!replied) ADD_FAILURE() << "no reply to request " << app.request_counter;
  return ran;
}

}  // namespace desktop::page_test
