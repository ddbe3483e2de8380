// The window's input queue and the rule that splits it into frames.
#include "desktop/app/input_queue.h"

#include <GLFW/glfw3.h>

#include <utility>

namespace desktop {
namespace {

bool modifier_key(int key) { return key >= GLFW_KEY_LEFT_SHIFT && key <= GLFW_KEY_RIGHT_SUPER; }

// A key that only brings characters when no shortcut modifier is held: letters, digits,
// punctuation, space and the keypad's digits and signs (not its Enter). Keys the window system
// cannot name are such keys too: the toolkit has no place for them.
bool typing_key(const InputEvent& e) {
  if ((e.mods & (GLFW_MOD_CONTROL | GLFW_MOD_ALT | GLFW_MOD_SUPER)) != 0) return false;
  const int k = e.code;
  return k == GLFW_KEY_UNKNOWN || (k >= GLFW_KEY_SPACE && k <= GLFW_KEY_GRAVE_ACCENT) || k == GLFW_KEY_WORLD_1 ||
         k == GLFW_KEY_WORLD_2 || (k >= GLFW_KEY_KP_0 && k <= GLFW_KEY_KP_EQUAL && k != GLFW_KEY_KP_ENTER);
}

}  // namespace

bool InputQueue::feed(const std::function<void(const InputEvent&)>& take) {
  bool after_shortcut = std::exchange(hold_characters_, false);
  bool key_pressed = false;  // a key the toolkit reads, pressed in this frame
  bool fed = false;          // anything but pointer moves
  while (!events_.empty()) {
    const InputEvent e = events_.front();
    switch (e.kind) {
      case InputEvent::Kind::Move:
      case InputEvent::Kind::Scroll: break;
      case InputEvent::Kind::Button:
        if (fed) return true;
        events_.pop_front();
        take(e);
        return !events_.empty();
      case InputEvent::Kind::Character:
        if (after_shortcut) return true;
        break;
      case InputEvent::Kind::Key:
        if (e.action == GLFW_RELEASE && key_pressed) return true;
        if (e.action == GLFW_PRESS && !typing_key(e) && !modifier_key(e.code)) {
          key_pressed = true;
          if ((e.mods & GLFW_MOD_CONTROL) != 0) after_shortcut = hold_characters_ = true;
        }
        break;
    }
    if (e.kind != InputEvent::Kind::Move && e.kind != InputEvent::Kind::Scroll) fed = true;
    events_.pop_front();
    take(e);
  }
  return false;
}

void InputQueue::clear() {
  events_.clear();
  hold_characters_ = false;
}

}  // namespace desktop
