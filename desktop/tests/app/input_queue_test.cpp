// How queued window events are split into frames: typing flows, keys the toolkit reads and
// mouse buttons get frames of their own, characters wait until the focus has moved.
#include "desktop/app/input_queue.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace desktop {
namespace {

// A short name per event: "a+" / "a-" / "a*" a key's press, release and repeat (Enter, Bksp,
// Ctrl, Shift, Tab, Esc, Down, Left by name),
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
  std::string key = e.code == GLFW_KEY_ENTER          ? "Enter"
                    : e.code == GLFW_KEY_BACKSPACE    ? "Bksp"
                    : e.code == GLFW_KEY_LEFT_CONTROL ? "Ctrl"
                    : e.code == GLFW_KEY_LEFT_SHIFT   ? "Shift"
                    : e.code == GLFW_KEY_TAB          ? "Tab"
                    : e.code == GLFW_KEY_ESCAPE       ? "Esc"
                    : e.code == GLFW_KEY_DOWN         ? "Down"
                    : e.code == GLFW_KEY_LEFT         ? "Left"
                                              : std::string(1, static_cast<char>(letter ? e.code + 'a' - 'A' : e.code));
  return key + (e.action == GLFW_RELEASE ? "-" : e.action == GLFW_REPEAT ? "*" : "+");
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
      "x+",          // the focus lands
      "'x' x- w m",  // after the click has moved the focus; the page scrolls before the next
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
  const std::vector<std::string> expected = {"Bksp+", "Bksp- Bksp+", "Bksp- a+ 'a' a-", "Enter+", "Enter-"};
  EXPECT_EQ(frames_of(events), expected);
}

TEST(InputQueue, CharactersWaitOutTheFrameAfterAShortcut) {
  std::vector<InputEvent> events;
  events.push_back(InputEvent::key(GLFW_KEY_LEFT_CONTROL, GLFW_PRESS));
  tapped(events, GLFW_KEY_K, GLFW_MOD_CONTROL);
  events.push_back(InputEvent::key(GLFW_KEY_LEFT_CONTROL, GLFW_RELEASE, GLFW_MOD_CONTROL));
  typed(events, 'x');
  const std::vector<std::string> expected = {"Ctrl+ k+", "k-", "Ctrl- x+ 'x' x-"};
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
  EXPECT_LE(frames, 4 * 20 + 1);  // typing flows; each click takes its two frames and one to land
}

// A key that moves the focus or changes the page is alone in its frame, and the frame after it
// takes no character, key press or click: the focus lands first.
TEST(InputQueue, KeysThatMoveTheFocusAreAloneAndTheFocusLandsBeforeTheNextInput) {
  struct Case {
    const char* what;
    std::vector<InputEvent> events;
    std::vector<std::string> frames;
  };
  auto events = [](auto build) {
    std::vector<InputEvent> out;
    build(out);
    return out;
  };
  const Case cases[] = {
      {"Tab between typing",
       events([](auto& e) {
         typed(e, '8');
         tapped(e, GLFW_KEY_TAB);
         tapped(e, GLFW_KEY_TAB);
         typed(e, '1');
       }),
       {"8+ '8' 8-", "Tab+", "Tab-", "Tab+", "Tab- 1+", "'1' 1-"}},
      {"Shift+Tab",
       events([](auto& e) {
         typed(e, 'a');
         e.push_back(InputEvent::key(GLFW_KEY_LEFT_SHIFT, GLFW_PRESS));
         tapped(e, GLFW_KEY_TAB, GLFW_MOD_SHIFT);
         e.push_back(InputEvent::key(GLFW_KEY_LEFT_SHIFT, GLFW_RELEASE, GLFW_MOD_SHIFT));
         typed(e, 'b');
       }),
       {"a+ 'a' a-", "Shift+ Tab+", "Tab-", "Shift- b+ 'b' b-"}},
      {"Enter, Esc and Down",
       events([](auto& e) {
         typed(e, 'q');
         tapped(e, GLFW_KEY_ENTER);
         tapped(e, GLFW_KEY_ESCAPE);
         tapped(e, GLFW_KEY_DOWN);
         typed(e, 'r');
       }),
       {"q+ 'q' q-", "Enter+", "Enter-", "Esc+", "Esc-", "Down+", "Down- r+", "'r' r-"}},
      {"keys held over each other",
       events([](auto& e) {
         e.push_back(InputEvent::key(GLFW_KEY_TAB, GLFW_PRESS));
         e.push_back(InputEvent::key('1', GLFW_PRESS));
         e.push_back(InputEvent::typed('1'));
         e.push_back(InputEvent::key(GLFW_KEY_TAB, GLFW_RELEASE));
         e.push_back(InputEvent::key('1', GLFW_RELEASE));
       }),
       {"Tab+", "1+", "'1' Tab- 1-"}},
      {"a click in the frame the focus lands in waits",
       events([](auto& e) {
         tapped(e, GLFW_KEY_TAB);
         clicked(e);
         typed(e, 'c');
       }),
       {"Tab+", "Tab- m", "b+", "b-", "c+", "'c' c-"}},
      {"an editing key acts before the characters after it",
       events([](auto& e) {
         typed(e, 'a');
         tapped(e, GLFW_KEY_LEFT);
         typed(e, 'b');
       }),
       {"a+ 'a' a- Left+", "Left- b+ 'b' b-"}},
      {"held keys repeat as they come",
       events([](auto& e) {
         e.push_back(InputEvent::key('7', GLFW_PRESS));
         e.push_back(InputEvent::typed('7'));
         e.push_back(InputEvent::key('7', GLFW_REPEAT));
         e.push_back(InputEvent::typed('7'));
         e.push_back(InputEvent::key('7', GLFW_RELEASE));
         e.push_back(InputEvent::key(GLFW_KEY_BACKSPACE, GLFW_PRESS));
         e.push_back(InputEvent::key(GLFW_KEY_BACKSPACE, GLFW_REPEAT));
         e.push_back(InputEvent::key(GLFW_KEY_BACKSPACE, GLFW_REPEAT));
         e.push_back(InputEvent::key(GLFW_KEY_BACKSPACE, GLFW_RELEASE));
       }),
       {"7+ '7' 7* '7' 7- Bksp+ Bksp* Bksp*", "Bksp-"}},
  };
  for (const Case& c : cases) EXPECT_EQ(frames_of(c.events), c.frames) << c.what;
}

// The toolkit applies the modifiers held at a frame's end to all of its keys and characters.
TEST(InputQueue, AModifierChangesOnlyBeforeTheKeysOfItsFrame) {
  std::vector<InputEvent> events;
  typed(events, 'x');
  events.push_back(InputEvent::key(GLFW_KEY_LEFT_CONTROL, GLFW_PRESS));
  tapped(events, 'A', GLFW_MOD_CONTROL);
  events.push_back(InputEvent::key(GLFW_KEY_LEFT_CONTROL, GLFW_RELEASE, GLFW_MOD_CONTROL));
  events.push_back(InputEvent::key(GLFW_KEY_LEFT_SHIFT, GLFW_PRESS));
  typed(events, 'Y', GLFW_MOD_SHIFT);
  events.push_back(InputEvent::key(GLFW_KEY_LEFT_SHIFT, GLFW_RELEASE, GLFW_MOD_SHIFT));
  typed(events, 'z');
  const std::vector<std::string> expected = {"x+ 'x' x-", "Ctrl+ a+", "a-", "Ctrl- Shift+ y+ 'Y' y-",
                                             "Shift- z+ 'z' z-"};
  EXPECT_EQ(frames_of(events), expected);
}

TEST(InputQueue, ABurstOfCharactersIsHandedOverInBoundedShares) {
  std::vector<InputEvent> events;
  for (int i = 0; i < 5000; ++i) events.push_back(InputEvent::typed('7'));
  tapped(events, GLFW_KEY_TAB);
  typed(events, '1');
  InputQueue queue;
  for (const InputEvent& e : events) queue.push(e);
  std::vector<int> shares;
  std::string after;
  while (!queue.empty()) {
    int characters = 0;
    std::string frame;
    queue.feed([&](const InputEvent& e) {
      if (e.kind == InputEvent::Kind::Character && e.character == '7')
        ++characters;
      else
        frame += (frame.empty() ? "" : " ") + name_of(e);
    });
    if (characters > 0) shares.push_back(characters);
    if (!frame.empty()) after += (after.empty() ? "" : " | ") + frame;
  }
  int total = 0;
  for (int n : shares) {
    EXPECT_LE(n, InputQueue::MOST_CHARACTERS);
    total += n;
  }
  EXPECT_EQ(total, 5000);
  EXPECT_EQ(shares.size(), (5000 + InputQueue::MOST_CHARACTERS - 1) / InputQueue::MOST_CHARACTERS);
  EXPECT_EQ(after, "Tab+ | Tab- 1+ | '1' 1-");
}

}  // namespace
}  // namespace desktop
