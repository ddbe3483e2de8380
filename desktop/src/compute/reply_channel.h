// The jobs that compute and re-render threads run, the replies they send to the main thread,
// the channel that carries them, and the handle through which a thread asks for a repaint.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "desktop/compute/compute.h"
#include "desktop/compute/figure_raster.h"
#include "desktop/data/capability_form.h"
#include "desktop/data/index_records.h"

namespace desktop {

// A compute's answer with its figures, for the page that asked under `request`.
struct Computed {
  ComputeResult result;
  std::vector<RenderedFigure> figures;  // empty unless solved
  uint64_t request = 0;
  bool dark = false;  // the theme the figures were drawn for
};

// A page's figures drawn again for another theme.
struct Rerendered {
  std::vector<RenderedFigure> figures;
  uint64_t request = 0;
  bool dark = false;
};

using ReplyMessage = std::variant<Computed, Rerendered>;

namespace detail {
struct ReplyQueue {
  std::mutex mutex;
  std::deque<ReplyMessage> messages;
  bool receiver_alive = true;
};
}  // namespace detail

// One producer's end; copies share the channel. Sending never blocks.
class ReplySender {
 public:
  ReplySender() = default;
  // False, dropping the message, once the receiving end is gone (or for a sender of no channel).
  bool send(ReplyMessage message) const;

 private:
  friend std::pair<ReplySender, class ReplyReceiver> make_reply_channel();
  explicit ReplySender(std::shared_ptr<detail::ReplyQueue> queue) : queue_(std::move(queue)) {}
  std::shared_ptr<detail::ReplyQueue> queue_;
};

// The main thread's end. Dropping it makes every later send fail.
class ReplyReceiver {
 public:
  ReplyReceiver() = default;
  ReplyReceiver(ReplyReceiver&&) noexcept = default;
  ReplyReceiver& operator=(ReplyReceiver&& other) noexcept;
  ReplyReceiver(const ReplyReceiver&) = delete;
  ReplyReceiver& operator=(const ReplyReceiver&) = delete;
  ~ReplyReceiver();

  // The oldest message waiting, without waiting for one.
  std::optional<ReplyMessage> try_receive();

 private:
  friend std::pair<ReplySender, ReplyReceiver> make_reply_channel();
  explicit ReplyReceiver(std::shared_ptr<detail::ReplyQueue> queue) : queue_(std::move(queue)) {}
  void close();
  std::shared_ptr<detail::ReplyQueue> queue_;
};

// An unbounded channel with many senders and one receiver.
std::pair<ReplySender, ReplyReceiver> make_reply_channel();

// A handle any thread may hold to ask the window for another frame soon. The window
// disconnects it before it closes, after which requests do nothing.
class RepaintHandle {
 public:
  RepaintHandle() = default;
  explicit RepaintHandle(std::function<void()> request);
  void request_repaint() const;
  void disconnect() const;

 private:
  struct Shared {
    std::mutex mutex;
    std::function<void()> request;
  };
  std::shared_ptr<Shared> shared_;
};

// One Compute press, moved into its worker: plain records only, no runtime value.
struct ComputeJob {
  ReplySender reply;
  CapabilityForm form;
  const ModelEntry* model = nullptr;
  RepaintHandle ctx;
  uint64_t request = 0;
  bool dark = false;
};

// The open page's figures to draw again for the theme just chosen.
struct RerenderJob {
  ReplySender reply;
  std::vector<RenderedFigure> figures;  // each with its svg and its current image
  RepaintHandle ctx;
  uint64_t request = 0;  // the request counter at the switch, not raised
  bool dark = false;
};

}  // namespace desktop
