// The reply channel and the repaint handle.
#include "desktop/compute/reply_channel.h"

namespace desktop {

bool ReplySender::send(ReplyMessage message) const {
  if (!queue_) return false;
  std::lock_guard lock(queue_->mutex);
  // Checked under the lock close takes, so nothing is queued after close has emptied the queue.
  if (!queue_->receiver_alive) return false;
  queue_->messages.push_back(std::move(message));
  return true;
}

ReplyReceiver& ReplyReceiver::operator=(ReplyReceiver&& other) noexcept {
  if (this != &other) {
    // The channel being replaced is closed first, so its senders start failing.
    close();
    queue_ = std::move(other.queue_);
  }
  return *this;
}

ReplyReceiver::~ReplyReceiver() { close(); }

void ReplyReceiver::close() {
  if (!queue_) return;
  // Dropped messages are destroyed after the lock is released, so their destructors never run
  // while a sender waits on the mutex.
  std::deque<ReplyMessage> dropped;  // freed outside the lock
  {
    std::lock_guard lock(queue_->mutex);
    queue_->receiver_alive = false;
    dropped.swap(queue_->messages);
  }
  queue_.reset();
}

std::optional<ReplyMessage> ReplyReceiver::try_receive() {
  if (!queue_) return std::nullopt;
  std::lock_guard lock(queue_->mutex);
  // Messages come out in the order they were queued.
  if (queue_->messages.empty()) return std::nullopt;
  ReplyMessage message = std::move(queue_->messages.front());
  queue_->messages.pop_front();
  return message;
}

std::pair<ReplySender, ReplyReceiver> make_reply_channel() {
  auto queue = std::make_shared<detail::ReplyQueue>();
  return {ReplySender(queue), ReplyReceiver(queue)};
}

RepaintHandle::RepaintHandle(std::function<void()> request) : shared_(std::make_shared<Shared>()) {
  shared_->request = std::move(request);
}

void RepaintHandle::request_repaint() const {
  if (!shared_) return;
  std::lock_guard lock(shared_->mutex);
  // The callback runs under the lock, so once disconnect returns no request is still running or
  // can start.
  if (shared_->request) shared_->request();
}

void RepaintHandle::disconnect() const {
  if (!shared_) return;
  std::lock_guard lock(shared_->mutex);
  shared_->request = nullptr;
}

}  // namespace desktop
