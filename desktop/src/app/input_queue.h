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

// The toolkit samples the keys and the mouse buttons once a frame, gives the characters of a
// frame to whichever field holds the focus when it draws, before that field looks at the keys,
// and moves the focus one frame after the key or click that asked for it. So a press and its
// release in one frame would never be seen, characters typed after Backspace would be inserted
// before it acts, and characters typed after Tab or a click would land in the field left. A
// frame's share therefore ends:
//  - at the first release after a press of a key the toolkit reads (anything but the plain
//    typing keys, which only bring their characters, and the modifiers), and before a character
//    that follows such a press;
//  - around a press of a key that may move the focus or change the page (Tab, Enter, Esc, the
//    arrows up and down, any Ctrl shortcut) and around each mouse button: each is alone in its
//    frame, and the frame after it takes no character, key press or button press (a click's
//    release excepted), so the focus has landed before the next of them reaches the toolkit;
//  - before a modifier key's press or release that follows a key or a character, since the
//    toolkit applies the modifiers of the frame's end to all of them;
//  - after MOST_CHARACTERS characters, so a paste-sized burst of typing costs bounded frames.
// Pointer moves and wheel turns are handed over as they come.
class InputQueue {
 public:
  static constexpr int MOST_CHARACTERS = 256;

  void push(const InputEvent& event) { events_.push_back(event); }
  // Hands the next frame's share to `take`, oldest first; true when events are left over.
  bool feed(const std::function<void(const InputEvent&)>& take);
  bool empty() const { return events_.empty(); }
  void clear();

 private:
  std::deque<InputEvent> events_;
  bool landing_ = false;  // the next frame is the one in which the focus moves
};

}  // namespace desktop
