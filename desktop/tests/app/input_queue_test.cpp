// How queued window events are split into frames: typing flows, keys the toolkit reads and
// mouse buttons get frames of their own, characters wait out a shortcut.
#include "desktop/app/input_queue.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace desktop {
namespace {

// A short name per event: "a+" / "a-" a key's press and release (Enter, Bksp, Ctrl by name),
// "'a'" a character, "b+" / "b-" the left button, "m" a move, "w" a wheel turn.
std::string name_of(const InputEvent& e) {
  switch (e.kind) {
    case InputEvent::Kind::Character: return "'" + std::string(1, static_cast<char>(e.character)) + "'";
    case InputEvent::Kind::Button: return e.action == GLFW_PRESS ? "b+" : "b-";
    case InputEvent::Kind::Move: return "m";
    case InputEvent::Kind::Scroll: return "w";
    case InputEvent::Kind::Key: break;
  }
  const bool letter = e.code >= GLFW_KEY_A && e.code <= GLFW_KEY_Z;
  std::string key = e.code == GLFW_KEY_ENTER       ? "Enter"
                    : e.code == GLFW_KEY_BACKSPACE ? "Bksp"
                    : e.code == GLFW_KEY_LEFT_CONTROL
                        ? "Ctrl"
                        : std::string(1, static_cast<char>(letter ? e.code + 'a' - 'A' : e.code));
  return key + (e.action == GLFW_RELEASE ? "-" : "+");
}

// Every frame's share, in order, until the queue is empty.
std::vector<std::string> frames_of(const std::vector<InputEvent>& events) {
  InputQueue queue;
  for (const InputEvent& e : events) queue.push(e);
  std::vector<std::string> frames;
  for (int guard = 0; guard < 100 && !queue.empty(); ++guard) {
    std::string frame;
    queue.feed([&](const InputEvent& e) { frame += (frame.empty() ? "" : " ") + name_of(e); });
    frames.push_back(frame);
  }
  return frames;
}

// A letter typed: press, character, release, as the window system reports it.
void typed(std::vector<InputEvent>& out, char c, int mods = 0) {
  const int key = c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
  out.push_back(InputEvent::key(key, GLFW_PRESS, mods));
  out.push_back(InputEvent::typed(static_cast<unsigned char>(c)));
  out.push_back(InputEvent::key(key, GLFW_RELEASE, mods));
}

void clicked(std::vector<InputEvent>& out) {
  out.push_back(InputEvent::move(10, 20));
  out.push_back(InputEvent::button(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS));
  out.push_back(InputEvent::button(GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE));
}

void tapped(std::vector<InputEvent>& out, int key, int mods = 0) {
  out.push_back(InputEvent::key(key, GLFW_PRESS, mods));
  out.push_back(InputEvent::key(key, GLFW_RELEASE, mods));
}

TEST(InputQueue, CharactersTypedBeforeAClickReachTheToolkitBeforeIt) {
  std::vector<InputEvent> events;
  for (char c : std::string("0.12")) typed(events, c);
  clicked(events);
  typed(events, 'x');
  events.push_back(InputEvent::scroll(0, -1));
  clicked(events);
  const std::vector<std::string> expected = {
      "0+ '0' 0- .+ '.' .- 1+ '1' 1- 2+ '2' 2- m",  // typing flows in one frame
      "b+",                                         // the click alone
      "b-",
      "x+ 'x' x- w m",  // after the click has moved the focus; the page scrolls before the next
      "b+",
      "b-",
  };
  EXPECT_EQ(frames_of(events), expected);
}

TEST(InputQueue, KeysTheToolkitReadsAreSeenPressedForAFrame) {
  std::vector<InputEvent> events;
  tapped(events, GLFW_KEY_BACKSPACE);
  tapped(events, GLFW_KEY_BACKSPACE);
  typed(events, 'a');
  tapped(events, GLFW_KEY_ENTER);
  const std::vector<std::string> expected = {"Bksp+", "Bksp- Bksp+", "Bksp- a+ 'a' a- Enter+", "Enter-"};
  EXPECT_EQ(frames_of(events), expected);
}

TEST(InputQueue, CharactersWaitOutTheFrameAfterAShortcut) {
  std::vector<InputEvent> events;
  events.push_back(InputEvent::key(GLFW_KEY_LEFT_CONTROL, GLFW_PRESS));
  tapped(events, GLFW_KEY_K, GLFW_MOD_CONTROL);
  events.push_back(InputEvent::key(GLFW_KEY_LEFT_CONTROL, GLFW_RELEASE, GLFW_MOD_CONTROL));
  typed(events, 'x');
  const std::vector<std::string> expected = {"Ctrl+ k+", "k- Ctrl- x+", "'x' x-"};
  EXPECT_EQ(frames_of(events), expected);
}

TEST(InputQueue, EveryEventArrivesOnceAndInOrderHoweverManyCome) {
  std::vector<InputEvent> events;
  for (int i = 0; i < 2000; ++i) {
    typed(events, static_cast<char>('a' + i % 26));
    if (i % 100 == 0) clicked(events);
  }
  InputQueue queue;
  for (const InputEvent& e : events) queue.push(e);
  std::vector<std::string> seen;
  int frames = 0;
  while (!queue.empty() && frames < 1000) {
    queue.feed([&](const InputEvent& e) { seen.push_back(name_of(e)); });
    ++frames;
  }
  ASSERT_EQ(seen.size(), events.size());
  for (size_t i = 0; i < events.size(); ++i) ASSERT_EQ(seen[i], name_of(events[i])) << i;
  EXPECT_LE(frames, 3 * 20 + 1);  // typing flows; each click takes its two frames
}

}  // namespace
}  // namespace desktop
