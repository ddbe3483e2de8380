// The window's input queue, the rule that splits it into frames, and the window system's key
// repeats in place of the toolkit's.
#include "desktop/app/input_queue.h"

#include <GLFW/glfw3.h>

#include <utility>

namespace desktop {
namespace {

// A key that may bring characters, changed while no shortcut modifier is held: letters, digits,
// punctuation, space and the keypad's digits and signs (not its Enter). Keys the window system
// cannot name are such keys too: the toolkit has no place for them.
bool typing_key(const InputEvent& e) {
  if (e.kind != InputEvent::Kind::Key || (e.mods & (GLFW_MOD_CONTROL | GLFW_MOD_ALT | GLFW_MOD_SUPER)) != 0)
    return false;
  const int k = e.code;
  return k == GLFW_KEY_UNKNOWN || (k >= GLFW_KEY_SPACE && k <= GLFW_KEY_GRAVE_ACCENT) || k == GLFW_KEY_WORLD_1 ||
         k == GLFW_KEY_WORLD_2 || (k >= GLFW_KEY_KP_0 && k <= GLFW_KEY_KP_EQUAL && k != GLFW_KEY_KP_ENTER);
}

bool action(const InputEvent& e) {
  switch (e.kind) {
    case InputEvent::Kind::Key: return !typing_key(e);
    case InputEvent::Kind::Button:
    case InputEvent::Kind::Scroll:
    case InputEvent::Kind::Focus: return true;
    case InputEvent::Kind::Character:
    case InputEvent::Kind::Move: return false;
  }
  return false;
}

bool release(const InputEvent& e) {
  return (e.kind == InputEvent::Kind::Key || e.kind == InputEvent::Kind::Button) && e.action == GLFW_RELEASE;
}

// A key event of a key the toolkit has a place for, which the queue follows as held or not.
bool followed(const InputEvent& e) {
  return e.kind == InputEvent::Kind::Key && e.code >= 0 && e.code < IM_ARRAYSIZE(ImGuiIO::KeysDown);
}

// The keys that edit a text field where its cursor is, or move the cursor, with any modifiers
// (Shift selects, Ctrl goes by words). No widget of the window reads them outside a field.
bool moves_no_focus(int key) {
  switch (key) {
    case GLFW_KEY_BACKSPACE:
    case GLFW_KEY_DELETE:
    case GLFW_KEY_LEFT:
    case GLFW_KEY_RIGHT:
    case GLFW_KEY_HOME:
    case GLFW_KEY_END: return true;
    default: return false;
  }
}

// Whether the frame after `e` is the one in which the focus it moved lands.
bool lands(const InputEvent& e) {
  if (e.kind == InputEvent::Kind::Button) return true;
  return e.kind == InputEvent::Kind::Key &&
         (e.action == GLFW_PRESS || (e.action == GLFW_REPEAT && !moves_no_focus(e.code)));
}

// The toolkit repeats a key held longer than its delay; held keys are kept just pressed, so the
// delay is never reached but in a frame of a window-system repeat. Short enough that a frame's
// time still tells in single precision beside it.
constexpr float TOOLKIT_REPEAT_DELAY = 10.0f;

}  // namespace

bool InputQueue::stale(const InputEvent& e) const {
  if (!followed(e) || e.action == GLFW_PRESS) return false;
  const auto key = static_cast<size_t>(e.code);
  if (!held_[key]) return true;
  if (e.action != GLFW_REPEAT || e.mods != mods_[key]) return false;
  for (size_t i = 1; i < events_.size(); ++i) {
    const InputEvent& next = events_[i];
    if (next.kind != InputEvent::Kind::Move) return next.kind == InputEvent::Kind::Key && next.code == e.code;
  }
  return false;
}

void InputQueue::follow(const InputEvent& e) {
  if (e.kind == InputEvent::Kind::Focus && e.action == 0) {
    held_.reset();
    return;
  }
  if (!followed(e)) return;
  const auto key = static_cast<size_t>(e.code);
  held_[key] = e.action != GLFW_RELEASE;
  mods_[key] = e.mods;
}

FedShare InputQueue::feed(const std::function<void(const InputEvent&)>& take) {
  FedShare share;
  const bool landing = std::exchange(landing_, false);
  bool acted = false;      // an action is in this share
  bool typed = false;      // a character is
  bool not_moves = false;  // anything but pointer moves is
  int characters = 0;
  while (!events_.empty()) {
    const InputEvent e = events_.front();
    if (stale(e)) {
      events_.pop_front();
      continue;
    }
    if (e.kind == InputEvent::Kind::Move) {
      if (not_moves) break;
    } else if (e.kind == InputEvent::Kind::Focus) {
      if (share.handed_over || landing) break;
    } else if (e.kind == InputEvent::Kind::Character) {
      if (acted || landing || characters == MOST_CHARACTERS) break;
      ++characters;
      typed = true;
    } else if (action(e)) {
      if (acted || typed || (landing && !release(e))) break;
      acted = true;
      landing_ = lands(e);
    }
    not_moves = not_moves || e.kind != InputEvent::Kind::Move;
    if (e.kind == InputEvent::Kind::Key && e.action == GLFW_REPEAT) share.repeated.push_back(e.code);
    follow(e);
    events_.pop_front();
    take(e);
    share.handed_over = true;
    if (e.kind == InputEvent::Kind::Focus) break;
  }
  share.next_frame_due = !events_.empty() || landing_;
  return share;
}

void InputQueue::clear() {
  events_.clear();
  landing_ = false;
  held_.reset();
}

void hold_toolkit_repeat(ImGuiIO& io) {
  io.KeyRepeatDelay = TOOLKIT_REPEAT_DELAY;
  io.KeyRepeatRate = TOOLKIT_REPEAT_DELAY;
}

void steer_key_repeats(ImGuiIO& io, const std::vector<int>& repeated) {
  // A key pressed in this frame has no duration yet and reads as a first press; one held since
  // an earlier frame starts its duration again, to reach the frame's time and no more.
  for (int key = 0; key < IM_ARRAYSIZE(io.KeysDown); ++key)
    if (io.KeysDown[key] && io.KeysDownDuration[key] >= 0.0f) io.KeysDownDuration[key] = 0.0f;
  // Half a frame short of the delay: the frame's time carries the key past it, and the toolkit
  // counts exactly one repeat, which no frame time can make two (the rate is as long).
  for (int key : repeated)
    if (key >= 0 && key < IM_ARRAYSIZE(io.KeysDown) && io.KeysDown[key] && io.KeysDownDuration[key] >= 0.0f)
      io.KeysDownDuration[key] = io.KeyRepeatDelay - io.DeltaTime / 2;
}

}  // namespace desktop
