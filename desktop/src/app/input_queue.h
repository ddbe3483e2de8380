// The window's input events in the order they came, handed to the toolkit a frame's share at a
// time so that every key, character and click takes effect in that order.
#pragma once

#include <deque>
#include <functional>

namespace desktop {

// One event as the window system reported it, in GLFW's numbering of keys, buttons, actions
// (0 release, 1 press, 2 repeat) and modifier bits.
struct InputEvent {
  enum class Kind { Key, Character, Button, Move, Scroll };
  Kind kind = Kind::Key;
  int code = 0;  // the key or the mouse button
  int scancode = 0;
  int action = 0;
  int mods = 0;
  unsigned int character = 0;
  double x = 0, y = 0;  // the pointer, for a move; the wheel's turn, for a scroll

  static InputEvent key(int key, int action, int mods = 0, int scancode = 0) {
    return {Kind::Key, key, scancode, action, mods, 0, 0, 0};
  }
  static InputEvent typed(unsigned int c) { return {Kind::Character, 0, 0, 0, 0, c, 0, 0}; }
  static InputEvent button(int button, int action, int mods = 0) {
    return {Kind::Button, button, 0, action, mods, 0, 0, 0};
  }
  static InputEvent move(double x, double y) { return {Kind::Move, 0, 0, 0, 0, 0, x, y}; }
  static InputEvent scroll(double x, double y) { return {Kind::Scroll, 0, 0, 0, 0, 0, x, y}; }
};

// The toolkit samples the keys and the mouse buttons once a frame and gives the characters of a
// frame to whichever field holds the focus when it draws. So a press and its release in one
// frame would never be seen, and characters typed before a click would land in the clicked
// field. A frame's share therefore ends:
//  - at the first release after a press of a key the toolkit reads as a key (anything but the
//    plain typing keys, which only bring their characters, and the modifiers);
//  - before a mouse button that follows anything else, and after every mouse button, so a
//    click is alone in its frame and the focus it moves has moved before the next character;
//  - before a character that follows a Ctrl shortcut (the shortcut may move the focus, which
//    takes a frame), in this frame and the next.
// Pointer moves and wheel turns are handed over as they come.
class InputQueue {
 public:
  void push(const InputEvent& event) { events_.push_back(event); }
  // Hands the next frame's share to `take`, oldest first; true when events are left over.
  bool feed(const std::function<void(const InputEvent&)>& take);
  bool empty() const { return events_.empty(); }
  void clear();

 private:
  std::deque<InputEvent> events_;
  bool hold_characters_ = false;
};

}  // namespace desktop
