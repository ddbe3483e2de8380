// The window's input events in the order they came, handed to the toolkit a frame's share at a
// time so that a burst of them leaves the same state as the same events typed slowly.
#pragma once

#include <imgui.h>

#include <array>
#include <bitset>
#include <deque>
#include <functional>
#include <vector>

namespace desktop {

// One event as the window system reported it, in GLFW's numbering of keys, buttons, actions
// (0 release, 1 press, 2 repeat) and modifier bits; a change of the window's focus has action 1
// when the window gained it and 0 when it lost it.
struct InputEvent {
  enum class Kind { Key, Character, Button, Move, Scroll, Focus };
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
  static InputEvent focus(bool gained) { return {Kind::Focus, 0, 0, gained ? 1 : 0, 0, 0, 0, 0}; }
};

// What one frame's share was.
struct FedShare {
  bool handed_over = false;     // some event reached the toolkit in it
  bool next_frame_due = false;  // events wait, or the next frame is the one the focus lands in
  std::vector<int> repeated;    // keys the window system repeated in it, in order
};

// Dear ImGui 1.86 reads its input once a frame: it samples each key and button as the frame's
// events leave it, applies the modifiers the frame ends with to all of its keys and characters,
// gives a text field the frame's characters before that field looks at its keys, lets a field
// act on one key a frame, and moves the focus a frame after the key or click that asked for
// it. The queue hands the toolkit only shares in which none of that can reorder or lose an
// event, in the manner of the trickling queue of later versions of the toolkit.
//
// A typing key is one that may bring characters (letters, digits, punctuation, space, the
// keypad's digits and signs, a key the window system cannot name) pressed, repeated or
// released without Ctrl, Alt or Super; its characters do its work and no widget reads it. Every
// other key change, every mouse button change and every wheel turn is an action. A frame takes
// events in order and ends before:
//  - an action after an action or after a character: each key or button the toolkit reads
//    changes at most once a frame, a field sees one key a frame, and the modifiers of a frame
//    are those its one key went with;
//  - a character after an action, which the field would apply before the key;
//  - a pointer move after anything but pointer moves, since the window hands the toolkit the
//    last position of the frame: a button or a wheel acts where the pointer was when it came;
//  - in the frame after an action that was a press, a repeat of a key that may move the focus,
//    or a button's release, any character and any action but a release: in that frame the focus
//    lands where the press or the click sent it;
//  - a character past MOST_CHARACTERS in the frame, so a paste-sized burst costs bounded
//    frames.
// Typing keys flow freely, so plain typing goes in one frame.
//
// A window-system repeat says only that its key is still held, so it acts only while nothing
// newer about that key waits: a frame drops a repeat when the next event but pointer moves is
// another of that key (its repeat or its release), unless the repeat goes with other modifiers
// than the key's last event handed over. The repeats of a held key that wait together with the
// same modifiers act as one, the newest, and none once its release waits, so a held key stops
// acting when it is released however slowly frames come; the first repeat after its modifiers
// changed is news and acts (Shift let go while Left is held ends the selection before what is
// typed next, as when typed slowly). A typing key's repeat that brings a character is followed
// by it, so it is never dropped; one that brings none (a keypad digit with Num Lock off) is read
// by no widget, and its repeats go as any key's. Presses are never dropped: a burst of presses
// acts press by press. The keys that edit a text field where its cursor is, BackSpace, Delete,
// Left, Right, Home and End, with any modifiers, move no focus (without a field the window reads
// them not at all), so their repeats have no landing frame and a held one acts every frame;
// every other key's repeat may move the focus or the chosen hit, as its press may. A repeat or a
// release of a key the toolkit does not hold, by the events handed over, is dropped.
//
// A change of the window's focus goes in a frame of its own, not the one in which a focus inside
// the window lands: the toolkit applies it as the frame starts, before the frame's other events,
// and a loss releases every key the toolkit holds. So the keys pressed before a loss act first,
// as they would one at a time, and then no key is held, by the toolkit or by the queue: the
// releases the window system sends after a loss for the keys held then are dropped as releases
// of keys not held.
class InputQueue {
 public:
  static constexpr int MOST_CHARACTERS = 256;

  void push(const InputEvent& event) { events_.push_back(event); }
  // Hands the next frame's share to `take`, oldest first.
  FedShare feed(const std::function<void(const InputEvent&)>& take);
  bool empty() const { return events_.empty(); }
  void clear();

 private:
  // Whether `e`, the oldest event, is dropped unseen: a repeat that newer news of its key
  // overtakes, or a repeat or release of a key not held.
  bool stale(const InputEvent& e) const;
  // Takes `e` as handed over: the keys held, and the modifiers each went with last.
  void follow(const InputEvent& e);

  std::deque<InputEvent> events_;
  bool landing_ = false;  // the next frame is the one in which the focus lands
  // The keys held down by the events handed over, indexed as the toolkit's; a key outside its
  // range (one the window system cannot name) is never followed, and only ever brings
  // characters.
  std::bitset<IM_ARRAYSIZE(ImGuiIO::KeysDown)> held_;
  std::array<int, IM_ARRAYSIZE(ImGuiIO::KeysDown)> mods_{};  // of each held key's last press or repeat
};

// The toolkit's own key repeat runs on frame time, so a key held across slow frames would
// repeat another number of times than across fast ones; and its GLFW backend drops the window
// system's repeats. Instead each repeat the queue hands over acts exactly once, as a repeat
// (a widget can still tell it from a first press). `hold_toolkit_repeat` switches the toolkit's
// own off, once per context; `steer_key_repeats` runs every frame after the backend's frame
// start and before ImGui::NewFrame, with the keys repeated in the frame's share.
void hold_toolkit_repeat(ImGuiIO& io);
void steer_key_repeats(ImGuiIO& io, const std::vector<int>& repeated);

}  // namespace desktop
