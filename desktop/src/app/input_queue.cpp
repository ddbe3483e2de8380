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

// A key whose press may move the keyboard focus, open or change a page, or change a field's
// text other than by inserting (Ctrl+A, Ctrl+V): Tab, the Enters, Esc, Up and Down (the hit
// list), and every key held with Ctrl or Super.
bool focus_key(const InputEvent& e) {
  if ((e.mods & (GLFW_MOD_CONTROL | GLFW_MOD_SUPER)) != 0 && !modifier_key(e.code)) return true;
  const int k = e.code;
  return k == GLFW_KEY_TAB || k == GLFW_KEY_ENTER || k == GLFW_KEY_KP_ENTER || k == GLFW_KEY_ESCAPE ||
         k == GLFW_KEY_UP || k == GLFW_KEY_DOWN;
}

}  // namespace

bool InputQueue::feed(const std::function<void(const InputEvent&)>& take) {
  const bool landing = std::exchange(landing_, false);
  bool key_pressed = false;  // a key the toolkit reads, pressed in this frame
  bool fed = false;          // anything but pointer moves, wheel turns and modifiers
  int characters = 0;
  while (!events_.empty()) {
    const InputEvent e = events_.front();
    switch (e.kind) {
      case InputEvent::Kind::Move:
      case InputEvent::Kind::Scroll: break;
      case InputEvent::Kind::Button:
        // A click's release may come in the frame its press moved the focus in.
        if (fed || (landing && e.action == GLFW_PRESS)) return true;
        events_.pop_front();
        take(e);
        landing_ = true;
        return !events_.empty();
      case InputEvent::Kind::Character:
        if (landing || key_pressed || characters == MOST_CHARACTERS) return true;
        ++characters;
        break;
      case InputEvent::Kind::Key:
        // The toolkit reads the modifiers once a frame, for every key and character in it: Ctrl
        // held with a character drops it.
        if (modifier_key(e.code) && fed) return true;
        if (e.action == GLFW_RELEASE && key_pressed) return true;
        if (e.action == GLFW_PRESS && !typing_key(e) && !modifier_key(e.code)) {
          if (landing) return true;
          if (focus_key(e)) {
            if (fed) return true;
            events_.pop_front();
            take(e);
            landing_ = true;
            return !events_.empty();
          }
          key_pressed = true;
        }
        break;
    }
    if (e.kind == InputEvent::Kind::Character || (e.kind == InputEvent::Kind::Key && !modifier_key(e.code))) fed = true;
    events_.pop_front();
    take(e);
  }
  return false;
}

void InputQueue::clear() {
  events_.clear();
  landing_ = false;
}

}  // namespace desktop
