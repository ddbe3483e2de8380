// How queued window events are split into frames: typing flows, keys the toolkit reads, mouse
// buttons and wheel turns act one a frame, characters wait until the focus has landed.
#include "desktop/app/input_queue.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace desktop {
namespace {

// A short name per event: "a+" / "a-" / "a*" a key's press, release and repeat (Enter, Bksp,
// Del, Ctrl, Shift, Tab, Esc, Up, Down, Left, Right, Home, End, the keypad's 0 by name), "'a'" a character,
// "b+" / "b-" the left button, "m" a move, "w" a wheel turn, "F+" / "F-" the window's focus
// gained and lost.
std::string name_of(const InputEvent& e) {
  // Only key events fall through the switch; every other kind returns its short name at once.
  switch (e.kind) {
    // The code point is narrowed to one char, which is enough for the ASCII characters these tests
    // type.
    case InputEvent::Kind::Character: return "'" + std::string(1, static_cast<char>(e.character)) + "'";
    // Only a press reads "b+", and every other action reads "b-"; which button was used is not
    // shown.
    case InputEvent::Kind::Button: return e.action == GLFW_PRESS ? "b+" : "b-";
    case InputEvent::Kind::Move: return "m";
    case InputEvent::Kind::Scroll: return "w";
    // A focus event keeps "gained" in its action, so any nonzero action means the focus was
    // gained.
    case InputEvent::Kind::Focus: return e.action != 0 ? "F+" : "F-";
    case InputEvent::Kind::Key: break;
  }
  // GLFW numbers letter keys by their uppercase ASCII codes, so GLFW_KEY_A (65) plus 'a' - 'A'
  // prints as 'a'.
  const bool letter = e.code >= GLFW_KEY_A && e.code <= GLFW_KEY_Z;
  // Keys named in this chain print by name; any other key prints as the char of its code, which
  // reads right for digits and punctuation because GLFW numbers them by ASCII ('0', '.').
  std::string key = e.code == GLFW_KEY_ENTER          ? "Enter"
                    : e.code == GLFW_KEY_BACKSPACE    ? "Bksp"
                    : e.code == GLFW_KEY_LEFT_CONTROL ? "Ctrl"
                    : e.code == GLFW_KEY_LEFT_SHIFT   ? "Shift"
                    : e.code == GLFW_KEY_TAB          ? "Tab"
                    : e.code == GLFW_KEY_ESCAPE       ? "Esc"
                    : e.code == GLFW_KEY_DOWN         ? "Down"
                    : e.code == GLFW_KEY_LEFT         ? "Left"
                    : e.code == GLFW_KEY_RIGHT        ? "Right"
                    : e.code == GLFW_KEY_UP           ? "Up"
                    : e.code == GLFW_KEY_DELETE       ? "Del"
                    : e.code == GLFW_KEY_HOME         ? "Home"
                    : e.code == GLFW_KEY_END          ? "End"
                    : e.code == GLFW_KEY_KP_0         ? "KP0"
                                              : std::string(1, static_cast<char>(letter ? e.code + 'a' - 'A' : e.code));
  // A release gets "-", a repeat "*", and anything else, a press included, gets "+": a repeated
  // Backspace reads "Bksp*".
  return key + (e.action == GLFW_RELEASE ? "-" : e.action == GLFW_REPEAT ? "*" : "+");
}

// Every frame's share, in order, until the queue is empty.
std::vector<std::string> frames_of(const std::vector<InputEvent>& events) {
  // Each call gets a new queue, so no held key or pending landing frame carries over from one case
  // to the next.
  InputQueue queue;
  // Every event is queued before the first feed, as if the whole burst reached the window within
  // one frame.
  for (const InputEvent& e : events) queue.push(e);
  std::vector<std::string> frames;
  // The guard stops after 100 frames, so a queue that never drains ends with a list that fails the
  // comparison instead of hanging the test.
  for (int guard = 0; guard < 100 && !queue.empty(); ++guard) {
    std::string frame;
    // Names are joined by single spaces; a frame that hands nothing over stays "", which is how
    // the landing frames appear in the expected lists.
    queue.feed([&](const InputEvent& e) { frame += (frame.empty() ? "" : " ") + name_of(e); });
    // Empty frames are kept too, since how many frames a burst takes is part of what is checked.
    frames.push_back(frame);
  }
  return frames;
}

// A letter typed: press, character, release, as the window system reports it.
void typed(std::vector<InputEvent>& out, char c, int mods = 0) {
  // Lowercase letters become GLFW's uppercase key codes, and any other char is already its key
  // code; 'Y' stays key Y, so name_of prints its key as "y" and its character as 'Y'.
  const int key = c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
  // The modifiers go on the press and the release, while the character itself carries none.
  out.push_back(InputEvent::key(key, GLFW_PRESS, mods));
  out.push_back(InputEvent::typed(static_cast<unsigned char>(c)));
  out.push_back(InputEvent::key(key, GLFW_RELEASE, mods));
}

// The move comes first so that the press lands where the click is meant to be.
void clicked(std::vector<InputEvent>& out) {
  out.push_back(InputEvent::move(10, 20));
  out.push_back(InputEvent::button(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS));
  out.push_back(InputEvent::button(GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE));
}

// Keys that bring no character, such as editing keys or Tab, are only pressed and released.
void tapped(std::vector<InputEvent>& out, int key, int mods = 0) {
  out.push_back(InputEvent::key(key, GLFW_PRESS, mods));
  out.push_back(InputEvent::key(key, GLFW_RELEASE, mods));
}

// Each clause of the rule, by the frames a burst is cut into.
TEST(InputQueue, AFrameTakesEventsInOrderUntilOneTheToolkitWouldReorderOrLose) {
  // The expected frames are short names as name_of and frames_of write them, one string per frame.
  struct Case {
    const char* what;
    std::vector<InputEvent> events;
    std::vector<std::string> frames;
  };
  // The builder is called on an empty vector, so each case can be built inline from the helpers
  // above.
  auto events = [](auto build) {
    std::vector<InputEvent> out;
    build(out);
    return out;
  };
  const Case cases[] = {
      {"typing flows; a click is seen pressed, then released, then the focus lands",
       events([](auto& e) {
         // All twelve events of the typed number flow into the first frame.
         for (char c : std::string("0.12")) typed(e, c);
         // The move and the press share a frame, and the release goes with the next key press;
         // then comes an empty frame for the focus to land in before the character.
         clicked(e);
         typed(e, 'x');
         // The wheel turn goes alone, and the click after it starts a new frame.
         e.push_back(InputEvent::scroll(0, -1));
         clicked(e);
       }),
       {"0+ '0' 0- .+ '.' .- 1+ '1' 1- 2+ '2' 2-", "m b+", "b- x+", "", "'x' x-", "w", "m b+", "b-"}},
      {"a key the toolkit reads changes once a frame, and its press is followed by the landing",
       events([](auto& e) {
         // Each change of Backspace takes a frame of its own; the press is followed by an empty
         // landing frame, but the release is not.
         tapped(e, GLFW_KEY_BACKSPACE);
         tapped(e, GLFW_KEY_BACKSPACE);
         typed(e, 'a');
         tapped(e, GLFW_KEY_ENTER);
       }),
       {"Bksp+", "Bksp-", "Bksp+", "Bksp- a+", "'a' a-", "Enter+", "Enter-"}},
      {"characters typed before an editing key go with it, those after wait",
       events([](auto& e) {
         typed(e, 'a');
         tapped(e, GLFW_KEY_LEFT);
         typed(e, 'b');
       }),
       {"a+ 'a' a-", "Left+", "Left- b+", "'b' b-"}},
      {"two keys rolled over act one a frame",
       events([](auto& e) {
         // Left's press, then an empty landing frame, then Backspace's press, then each release
         // alone: no two changes of keys the toolkit reads share a frame.
         e.push_back(InputEvent::key(GLFW_KEY_LEFT, GLFW_PRESS));
         e.push_back(InputEvent::key(GLFW_KEY_BACKSPACE, GLFW_PRESS));
         e.push_back(InputEvent::key(GLFW_KEY_LEFT, GLFW_RELEASE));
         e.push_back(InputEvent::key(GLFW_KEY_BACKSPACE, GLFW_RELEASE));
       }),
       {"Left+", "", "Bksp+", "Left-", "Bksp-"}},
      {"Tab between typing",
       events([](auto& e) {
         typed(e, '8');
         tapped(e, GLFW_KEY_TAB);
         tapped(e, GLFW_KEY_TAB);
         typed(e, '1');
       }),
       {"8+ '8' 8-", "Tab+", "Tab-", "Tab+", "Tab- 1+", "'1' 1-"}},
      {"a typing key rolled over Tab: its character waits for the focus to land",
       events([](auto& e) {
         // A typing key's press may share Tab's frame, but its character waits out the landing
         // frame and comes alone, before either release.
         e.push_back(InputEvent::key(GLFW_KEY_TAB, GLFW_PRESS));
         e.push_back(InputEvent::key('1', GLFW_PRESS));
         e.push_back(InputEvent::typed('1'));
         e.push_back(InputEvent::key(GLFW_KEY_TAB, GLFW_RELEASE));
         e.push_back(InputEvent::key('1', GLFW_RELEASE));
       }),
       {"Tab+ 1+", "", "'1'", "Tab- 1-"}},
      {"Enter, Esc and Down",
       events([](auto& e) {
         typed(e, 'q');
         tapped(e, GLFW_KEY_ENTER);
         tapped(e, GLFW_KEY_ESCAPE);
         tapped(e, GLFW_KEY_DOWN);
         typed(e, 'r');
       }),
       {"q+ 'q' q-", "Enter+", "Enter-", "Esc+", "Esc-", "Down+", "Down- r+", "'r' r-"}},
      {"a click in the frame the focus lands in waits",
       events([](auto& e) {
         tapped(e, GLFW_KEY_TAB);
         clicked(e);
         typed(e, 'c');
       }),
       {"Tab+", "Tab-", "m b+", "b- c+", "", "'c' c-"}},
      {"a modifier changes alone, so the keys of a frame go with the modifiers it ends with",
       events([](auto& e) {
         typed(e, 'x');
         // The Ctrl press goes alone and is followed by a landing frame, so the A pressed with
         // Ctrl comes in a frame whose modifiers already include it.
         e.push_back(InputEvent::key(GLFW_KEY_LEFT_CONTROL, GLFW_PRESS));
         tapped(e, 'A', GLFW_MOD_CONTROL);
         e.push_back(InputEvent::key(GLFW_KEY_LEFT_CONTROL, GLFW_RELEASE, GLFW_MOD_CONTROL));
         e.push_back(InputEvent::key(GLFW_KEY_LEFT_SHIFT, GLFW_PRESS));
         typed(e, 'Y', GLFW_MOD_SHIFT);
         e.push_back(InputEvent::key(GLFW_KEY_LEFT_SHIFT, GLFW_RELEASE, GLFW_MOD_SHIFT));
         typed(e, 'z');
       }),
       {"x+ 'x' x-", "Ctrl+", "", "a+", "a-", "Ctrl-", "Shift+ y+", "", "'Y' y-", "Shift- z+", "'z' z-"}},
      {"a held typing key flows; the repeats of a held editing key act not once its release waits",
       events([](auto& e) {
         // The typing key's repeat and both characters flow together; Backspace's two repeats are
         // dropped because its release is already waiting behind them.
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
       {"7+ '7' 7* '7' 7-", "Bksp+", "Bksp-"}},
      {"a repeat or a release of a key not held is dropped, and so are repeats after the release",
       events([](auto& e) {
         // None of these first three events has a held key behind it, so all are dropped; so are
         // Left's repeat and second release after its first release.
         e.push_back(InputEvent::key(GLFW_KEY_BACKSPACE, GLFW_REPEAT));
         e.push_back(InputEvent::key(GLFW_KEY_BACKSPACE, GLFW_RELEASE));
         e.push_back(InputEvent::key('7', GLFW_REPEAT));
         tapped(e, GLFW_KEY_LEFT);
         e.push_back(InputEvent::key(GLFW_KEY_LEFT, GLFW_REPEAT));
         e.push_back(InputEvent::key(GLFW_KEY_LEFT, GLFW_RELEASE));
         typed(e, 'a');
       }),
       {"Left+", "Left- a+", "'a' a-"}},

      {"Shift let go while Left is held: the first repeat without it acts, so the selection ends before the character",
       events([](auto& e) {
         // The two repeats made with Shift act as one "Left*", Shift's release goes alone, and the
         // two repeats without it act as one more before the release.
         e.push_back(InputEvent::key(GLFW_KEY_LEFT_SHIFT, GLFW_PRESS));
         e.push_back(InputEvent::key(GLFW_KEY_LEFT, GLFW_PRESS, GLFW_MOD_SHIFT));
         e.push_back(InputEvent::key(GLFW_KEY_LEFT, GLFW_REPEAT, GLFW_MOD_SHIFT));
         e.push_back(InputEvent::key(GLFW_KEY_LEFT, GLFW_REPEAT, GLFW_MOD_SHIFT));
         e.push_back(InputEvent::key(GLFW_KEY_LEFT_SHIFT, GLFW_RELEASE, GLFW_MOD_SHIFT));
         e.push_back(InputEvent::key(GLFW_KEY_LEFT, GLFW_REPEAT));
         e.push_back(InputEvent::key(GLFW_KEY_LEFT, GLFW_REPEAT));
         e.push_back(InputEvent::key(GLFW_KEY_LEFT, GLFW_RELEASE));
         typed(e, 'x');
       }),
       {"Shift+", "", "Left+", "", "Left*", "Shift-", "Left*", "Left- x+", "'x' x-"}},
      {"the repeats of a typing key that bring no character wait behind its release, as any key's",
       events([](auto& e) {
         // A typing key that brings no character sees its repeats dropped behind its waiting
         // release, while its press and release share one frame.
         e.push_back(InputEvent::key(GLFW_KEY_KP_0, GLFW_PRESS));
         e.push_back(InputEvent::key(GLFW_KEY_KP_0, GLFW_REPEAT));
         e.push_back(InputEvent::key(GLFW_KEY_KP_0, GLFW_REPEAT));
         e.push_back(InputEvent::key(GLFW_KEY_KP_0, GLFW_RELEASE));
       }),
       {"KP0+ KP0-"}},
      {"a focus change goes alone, after the keys before it and past the frame the focus lands in; "
       "then no key is held, and the releases that follow a loss are dropped",
       events([](auto& e) {
         // The loss waits until after Backspace's press and its landing frame; the Backspace
         // release that follows the loss is dropped.
         typed(e, 'a');
         e.push_back(InputEvent::key(GLFW_KEY_BACKSPACE, GLFW_PRESS));
         e.push_back(InputEvent::focus(false));
         e.push_back(InputEvent::key(GLFW_KEY_BACKSPACE, GLFW_RELEASE));
         e.push_back(InputEvent::focus(true));
         typed(e, 'b');
       }),
       {"a+ 'a' a-", "Bksp+", "", "F-", "F+", "b+ 'b' b-"}},
      {"focus changes no window system sends: a loss with nothing held, two losses, a gain alone; and keys after a "
       "loss",
       events([](auto& e) {
         // Repeated or unpaired focus events still go one a frame; Shift's release at the end,
         // with nothing held, is dropped but still uses up the last feed, which comes out empty.
         e.push_back(InputEvent::focus(false));
         e.push_back(InputEvent::focus(false));
         typed(e, 'c');
         e.push_back(InputEvent::focus(true));
         e.push_back(InputEvent::focus(true));
         e.push_back(InputEvent::key(GLFW_KEY_LEFT_SHIFT, GLFW_RELEASE, GLFW_MOD_SHIFT));
       }),
       {"F-", "F-", "c+ 'c' c-", "F+", "F+", ""}},
      {"the wheel turns where the pointer was, and a click after it waits",
       events([](auto& e) {
         // The move and the first turn share a frame, and the second turn goes alone so that both
         // apply where the pointer was.
         e.push_back(InputEvent::move(1, 2));
         e.push_back(InputEvent::scroll(0, 1));
         e.push_back(InputEvent::scroll(0, -1));
         clicked(e);
       }),
       {"m w", "w", "m b+", "b-"}},
  };
  // A mismatch prints the case's description next to the differing frame lists.
  for (const Case& c : cases) EXPECT_EQ(frames_of(c.events), c.frames) << c.what;
}

// Repeats that come while frames are slow: what waits of a held key when a frame starts acts
// as its newest repeat (told apart here by their scancodes), and nothing once its release
// waits; a held editing key acts every frame, a held Tab lands the focus after each repeat.
TEST(InputQueue, AFrameTakesTheNewestWaitingRepeatOfAHeldKeyAndNoneOnceItsReleaseWaits) {
  InputQueue queue;
  std::vector<std::string> frames;
  // Repeats carry their scancode in their name, so each frame shows which of the waiting repeats
  // it handed over.
  auto frame = [&] {
    std::string frame;
    queue.feed([&](const InputEvent& e) {
      frame += (frame.empty() ? "" : " ") + name_of(e) + (e.action == GLFW_REPEAT ? std::to_string(e.scancode) : "");
    });
    frames.push_back(frame);
  };
  auto push = [&](std::vector<InputEvent> events) {
    for (const InputEvent& e : events) queue.push(e);
  };
  // The fourth argument, here the repeat's number, is read back as its scancode.
  auto repeat = [](int key, int n) { return InputEvent::key(key, GLFW_REPEAT, 0, n); };
  std::vector<InputEvent> a, one;
  typed(a, 'a');
  typed(one, '1');

  // The press takes one frame, and the frame after it is the landing one.
  push({InputEvent::key(GLFW_KEY_BACKSPACE, GLFW_PRESS)});
  frame();
  // All three repeats are queued during the landing frame, so the following frame hands over only
  // the newest, "Bksp*3".
  push({repeat(GLFW_KEY_BACKSPACE, 1), repeat(GLFW_KEY_BACKSPACE, 2), repeat(GLFW_KEY_BACKSPACE, 3)});
  frame();
  frame();
  // The move flows alongside the repeats, only repeat 5 acts, and the press of 'a' goes with it
  // while its character waits a frame.
  push({repeat(GLFW_KEY_BACKSPACE, 4), InputEvent::move(5, 5), repeat(GLFW_KEY_BACKSPACE, 5)});
  push(a);
  frame();
  frame();
  // With the release already waiting, repeats 6 and 7 are dropped and only "Bksp-" is handed over.
  push({repeat(GLFW_KEY_BACKSPACE, 6), repeat(GLFW_KEY_BACKSPACE, 7),
        InputEvent::key(GLFW_KEY_BACKSPACE, GLFW_RELEASE)});
  frame();

  // Tab behaves the same way: its press, an empty landing frame, and then only repeat 9.
  push({InputEvent::key(GLFW_KEY_TAB, GLFW_PRESS), repeat(GLFW_KEY_TAB, 8), repeat(GLFW_KEY_TAB, 9)});
  frame();
  frame();
  frame();
  // '1' arrives during the landing frame that follows Tab's repeat, so that frame takes its press
  // and its character waits for the next.
  push(one);
  frame();
  frame();
  // The release comes alone, and nothing is left in the queue afterwards.
  push({InputEvent::key(GLFW_KEY_TAB, GLFW_RELEASE)});
  frame();
  const std::vector<std::string> expected = {"Bksp+", "", "Bksp*3", "m Bksp*5 a+", "'a' a-", "Bksp-",
                                             "Tab+",  "", "Tab*9",  "1+",          "'1' 1-", "Tab-"};
  EXPECT_EQ(frames, expected);
  EXPECT_TRUE(queue.empty());
}

// A key held while frames come slower than its repeats, so that one repeat waits at each frame:
// the keys that edit a field where its cursor is act at every frame, with any modifiers; any
// other key's repeat, which may move the focus, is followed by the frame in which it lands.
TEST(InputQueue, AtSlowFramesAHeldEditingKeyActsEveryFrameAndAnyOtherLandsAfterEachRepeat) {
  // The lands flag marks keys after whose repeats the next frame is kept for the focus to land in.
  struct Case {
    int key;
    int mods;
    bool lands;
  };
  const Case cases[] = {
      {GLFW_KEY_BACKSPACE, 0, false},
      {GLFW_KEY_DELETE, GLFW_MOD_CONTROL, false},
      {GLFW_KEY_LEFT, GLFW_MOD_SHIFT, false},
      {GLFW_KEY_RIGHT, GLFW_MOD_CONTROL, false},
      {GLFW_KEY_HOME, 0, false},
      {GLFW_KEY_END, GLFW_MOD_SHIFT, false},
      {GLFW_KEY_TAB, 0, true},
      {GLFW_KEY_DOWN, 0, true},
      {GLFW_KEY_UP, GLFW_MOD_SHIFT, true},
      {GLFW_KEY_ENTER, GLFW_MOD_CONTROL, true},
  };
  for (const Case& c : cases) {
    InputQueue queue;
    std::vector<std::string> frames;
    // Each frame queues one event just before it feeds, so exactly one repeat is waiting at each
    // frame.
    auto frame = [&](int action) {
      queue.push(InputEvent::key(c.key, action, c.mods));
      std::string frame;
      queue.feed([&](const InputEvent& e) { frame += (frame.empty() ? "" : " ") + name_of(e); });
      frames.push_back(frame);
    };
    frame(GLFW_PRESS);
    // One press and five repeats make six frames to compare.
    for (int i = 0; i < 5; ++i) frame(GLFW_REPEAT);
    const std::string key = name_of(InputEvent::key(c.key, GLFW_PRESS));
    // The repeat's name replaces the press's trailing "+" with "*": "Bksp+" becomes "Bksp*".
    const std::string press = key, repeat = key.substr(0, key.size() - 1) + "*";
    // The press lands the focus in the next frame, so the first repeat waits for the second.
    const std::vector<std::string> expected = c.lands
                                                  ? std::vector<std::string>{press, "", repeat, "", repeat, ""}
                                                  : std::vector<std::string>{press, "", repeat, repeat, repeat, repeat};
    // The key's name is printed so a failure shows which case broke.
    EXPECT_EQ(frames, expected) << key;
  }
}

// clear() leaves the queue as new: nothing waits, no key is held and no frame is the landing one.
TEST(InputQueue, ClearForgetsTheEventsTheHeldKeysAndTheLanding) {
  InputQueue queue;
  // Feeding the Shift+Left press leaves Left held and the next frame marked as the landing one.
  queue.push(InputEvent::key(GLFW_KEY_LEFT, GLFW_PRESS, GLFW_MOD_SHIFT));
  queue.feed([](const InputEvent&) {});
  // The character waits behind the landing frame when clear() drops it.
  queue.push(InputEvent::typed('a'));
  queue.clear();
  EXPECT_TRUE(queue.empty());
  // After the clear Left counts as not held, so this repeat must be dropped.
  queue.push(InputEvent::key(GLFW_KEY_LEFT, GLFW_REPEAT, GLFW_MOD_SHIFT));
  queue.push(InputEvent::typed('b'));
  std::string frame;
  // 'b' is handed over in this very feed, which shows that no landing frame was left pending.
  const FedShare share = queue.feed([&](const InputEvent& e) { frame += name_of(e); });
  EXPECT_EQ(frame, "'b'") << "a repeat of a key held before the clear acts, or the landing frame holds the typing";
  EXPECT_FALSE(share.next_frame_due);
}

// The loop draws the frame in which the focus lands even when nothing is queued for it, and
// learns which keys the window system repeated.
TEST(InputQueue, AShareSaysWhetherTheNextFrameIsDueAndWhichKeysRepeated) {
  // Each feed hands nothing to its consumer; only the returned share is checked.
  InputQueue queue;
  auto feed = [&] { return queue.feed([](const InputEvent&) {}); };
  // An empty queue hands nothing over and asks for no extra frame.
  FedShare share = feed();
  EXPECT_FALSE(share.handed_over);
  EXPECT_FALSE(share.next_frame_due);

  // A Tab press is handed over and marks the next frame as due for the focus to land in.
  queue.push(InputEvent::key(GLFW_KEY_TAB, GLFW_PRESS));
  share = feed();
  EXPECT_TRUE(share.handed_over);
  EXPECT_TRUE(share.next_frame_due) << "the focus lands in the next frame";
  // The landing frame itself hands nothing over and asks for no further frame.
  share = feed();
  EXPECT_FALSE(share.handed_over);
  EXPECT_FALSE(share.next_frame_due);

  // Each key is pressed and then repeated once: two typing keys around Backspace.
  for (const int key : {int{'7'}, GLFW_KEY_BACKSPACE, int{'8'}}) {
    queue.push(InputEvent::key(key, GLFW_PRESS));
    queue.push(InputEvent::key(key, GLFW_REPEAT));
  }
  std::vector<std::vector<int>> repeated;
  while (!queue.empty()) repeated.push_back(feed().repeated);
  // The first share reports '7' as repeated, the landing frame reports none, and the third reports
  // Backspace's repeat together with '8'.
  const std::vector<std::vector<int>> expected = {{'7'}, {}, {GLFW_KEY_BACKSPACE, '8'}};
  EXPECT_EQ(repeated, expected);
}

TEST(InputQueue, EveryEventArrivesOnceAndInOrderHoweverManyCome) {
  std::vector<InputEvent> events;
  // 2000 typed letters, with a click before every hundredth, make 20 clicks.
  for (int i = 0; i < 2000; ++i) {
    typed(events, static_cast<char>('a' + i % 26));
    if (i % 100 == 0) clicked(events);
  }
  InputQueue queue;
  for (const InputEvent& e : events) queue.push(e);
  std::vector<std::string> seen;
  int frames = 0;
  // The cap of 1000 frames keeps a queue that never drains from hanging the loop.
  while (!queue.empty() && frames < 1000) {
    queue.feed([&](const InputEvent& e) { seen.push_back(name_of(e)); });
    ++frames;
  }
  // Every event reaches the consumer exactly once, in the order it was pushed, across however many
  // frames are needed.
  ASSERT_EQ(seen.size(), events.size());
  for (size_t i = 0; i < events.size(); ++i) ASSERT_EQ(seen[i], name_of(events[i])) << i;
  // Typing flows; each click takes its press, its release and the frame the focus lands in.
  EXPECT_LE(frames, 4 * 20 + 1);
}

TEST(InputQueue, ABurstOfCharactersIsHandedOverInBoundedShares) {
  std::vector<InputEvent> events;
  // 5000 characters with no key presses around them, as a paste delivers them.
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
    // Only the pasted '7's are counted; every other event is named, so the events after the paste
    // can be checked in order.
    queue.feed([&](const InputEvent& e) {
      if (e.kind == InputEvent::Kind::Character && e.character == '7')
        ++characters;
      else
        frame += (frame.empty() ? "" : " ") + name_of(e);
    });
    // Frames that hand over no '7' are left out of the count of shares.
    if (characters > 0) shares.push_back(characters);
    // Empty frames add nothing here, so the landing frame after Tab does not show in "after".
    if (!frame.empty()) after += (after.empty() ? "" : " | ") + frame;
  }
  int total = 0;
  for (int n : shares) {
    // No frame may hand over more than MOST_CHARACTERS characters.
    EXPECT_LE(n, InputQueue::MOST_CHARACTERS);
    total += n;
  }
  EXPECT_EQ(total, 5000);
  // The number of shares is the ceiling of 5000 divided by MOST_CHARACTERS, so every share but the
  // last must be full.
  EXPECT_EQ(shares.size(), (5000 + InputQueue::MOST_CHARACTERS - 1) / InputQueue::MOST_CHARACTERS);
  // Tab waits until the whole paste has been handed over, and the '1' typed after it waits out the
  // landing frame.
  EXPECT_EQ(after, "Tab+ | Tab- 1+ | '1' 1-");
}

}  // namespace
}  // namespace desktop
