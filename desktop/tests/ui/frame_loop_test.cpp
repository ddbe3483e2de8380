// The frame loop's choices, frame by frame without a window: the frames due after input and
// after a reply, the frame in which the focus lands, the settling layout's bound, and the sleep
// with its timeout for the spinner and the cursor's blink.
#include "desktop/ui/frame_loop.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

#include "desktop/ui/frame_pacing.h"

namespace desktop {
namespace {

const std::vector<float> STILL = {1, 2, 3};  // a layout that does not move

// The loop with a window's part played by hand: frames are drawn with the facts given, and the
// window system comes back with nothing unless told.
struct Window {
  explicit Window(bool keeps_back_buffer = false) : loop(keeps_back_buffer) {}

  // Draws one frame; whether it was drawn over the focused field alone.
  bool frame(FrameFacts facts = {}) {
    if (facts.layout.empty()) facts.layout = STILL;
    return loop.after_frame(std::move(facts));
  }
  // After a frame: how many the loop draws at once before it sleeps, each one with `each`
  // (a layout that moves on each frame when `moving`), or -1 past any bound it should keep.
  int frames_after(const RestFacts& rest = {}, FrameFacts each = {}, bool moving = false) {
    for (int drawn = 0; drawn <= 100; ++drawn) {
      if (!loop.next(rest).draw_at_once) return drawn;
      loop.after_wake({});
      FrameFacts facts = each;
      if (moving) facts.layout = {++moved};
      frame(std::move(facts));
    }
    return -1;
  }
  // Draws frames until the loop sleeps; the sleep's timeout.
  std::optional<double> rest(const RestFacts& facts = {}) {
    for (int drawn = 0; drawn < 100; ++drawn) {
      const NextStep step = loop.next(facts);
      if (!step.draw_at_once) return step.timeout;
      loop.after_wake({});
      frame();
    }
    ADD_FAILURE() << "the loop never sleeps";
    return std::nullopt;
  }
  // At rest, the window system wakes the loop for an event.
  void wake_by_event() {
    ASSERT_FALSE(loop.next({}).draw_at_once);
    loop.after_wake({.woken = true});
  }

  FrameLoop loop;
  float moved = 0;  // the last moving layout
};

// The frame that takes an event in, and the frames after it.
constexpr int AFTER_EVENT = 1 + FrameLoop::FRAMES_AFTER_EVENT;

TEST(FrameLoop, InputFedInAnyFrameRenewsTheFramesAfterIt) {
  // A key may reach the toolkit in any frame drawn after a click: its effect needs as many
  // frames after it as the click's did, counted from the frame that fed it.
  for (int fed_in = 0; fed_in <= FrameLoop::FRAMES_AFTER_EVENT; ++fed_in) {
    SCOPED_TRACE(fed_in);
    Window w;
    w.rest();
    w.wake_by_event();
    for (int i = 0; i < fed_in; ++i) {
      w.frame();
      ASSERT_TRUE(w.loop.next({}).draw_at_once);
      w.loop.after_wake({});  // a key came in the poll; no wake is asked for input
    }
    w.frame({.handed_over = true});
    EXPECT_EQ(w.frames_after(), FrameLoop::FRAMES_AFTER_EVENT);
  }
}

TEST(FrameLoop, ABurstTrickledOverFramesIsDrawnToItsEndWithoutASleep) {
  Window w;
  w.rest();
  w.wake_by_event();
  for (int share = 0; share < 40; ++share) {
    w.frame({.handed_over = true, .next_frame_due = true});
    ASSERT_TRUE(w.loop.next({}).draw_at_once) << "share " << share;
    w.loop.after_wake({});
  }
  w.frame({.handed_over = true});
  EXPECT_EQ(w.frames_after(), FrameLoop::FRAMES_AFTER_EVENT);
}

TEST(FrameLoop, TheFrameInWhichTheFocusLandsIsDrawnWhateverElseIsDue) {
  // Woken by the blink alone, so no frame after an event is due; the input queue still needs
  // the next frame, and that one draws the whole window.
  Window w(true);
  const std::optional<double> timeout = w.rest({.blinking = true, .until_switch = 0.2});
  ASSERT_TRUE(timeout);
  w.loop.after_wake({.slept = *timeout});
  EXPECT_FALSE(w.frame({.next_frame_due = true, .field_noted = true}));
  ASSERT_TRUE(w.loop.next({}).draw_at_once);
  w.loop.after_wake({});
  EXPECT_FALSE(w.frame({.field_noted = true}));
}

TEST(FrameLoop, AReplyThatWakesWhileFramesAreDrawnRenewsThem) {
  for (int woken_after = 1; woken_after < AFTER_EVENT; ++woken_after) {
    SCOPED_TRACE(woken_after);
    Window w;
    w.rest();
    w.wake_by_event();
    for (int i = 1; i < woken_after; ++i) {
      w.frame();
      ASSERT_TRUE(w.loop.next({}).draw_at_once);
      w.loop.after_wake({});
    }
    w.frame();
    ASSERT_TRUE(w.loop.next({}).draw_at_once);
    w.loop.after_wake({.woken = true});
    w.frame();
    EXPECT_EQ(1 + w.frames_after(), AFTER_EVENT);
  }
}

TEST(FrameLoop, AMovingLayoutIsDrawnUpToItsBoundFromTheLastEvent) {
  // A layout that never repeats: frames come at once to the bound, the first one counted.
  Window w;
  w.rest();
  w.wake_by_event();
  w.frame({.layout = {-1}});
  EXPECT_EQ(1 + w.frames_after({}, {}, true), LayoutSettling::MOST_FRAMES);

  // Input halfway through a second run restarts the bound from the frame that fed it.
  w.wake_by_event();
  w.frame({.layout = {-2}});
  for (int i = 0; i < LayoutSettling::MOST_FRAMES / 2; ++i) {
    ASSERT_TRUE(w.loop.next({}).draw_at_once);
    w.loop.after_wake({});
    w.frame({.layout = {-3.0f - static_cast<float>(i)}});
  }
  ASSERT_TRUE(w.loop.next({}).draw_at_once);
  w.loop.after_wake({});
  w.frame({.handed_over = true, .layout = {-100}});
  EXPECT_EQ(1 + w.frames_after({}, {}, true), LayoutSettling::MOST_FRAMES);
}

TEST(FrameLoop, AtRestItSleepsUntilTheNextTimerItNeeds) {
  struct Case {
    const char* what;
    RestFacts rest;
    std::optional<double> at_least, below;  // none: no timeout
  };
  constexpr double SPIN = FrameLoop::BUSY_FRAME_SECONDS;
  const Case cases[] = {
      {"nothing blinks or spins", {}, std::nullopt, std::nullopt},
      {"a computation runs", {.busy = true}, SPIN, SPIN + 1e-9},
      {"a field is focused", {.blinking = true, .until_switch = 0.3}, 0.3 + 1e-9, 0.31},
      {"its switch is close", {.blinking = true, .until_switch = 1e-4}, 1e-4 + 1e-9, 0.01},
      {"both, the blink later", {.busy = true, .blinking = true, .until_switch = 0.3}, SPIN, SPIN + 1e-9},
      {"both, the blink sooner", {.busy = true, .blinking = true, .until_switch = 0.01}, 0.01 + 1e-9, SPIN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Window w;
    const std::optional<double> timeout = w.rest(c.rest);
    ASSERT_EQ(timeout.has_value(), c.at_least.has_value());
    if (!timeout) continue;
    EXPECT_GE(*timeout, *c.at_least);
    EXPECT_LT(*timeout, *c.below);
  }
}

TEST(FrameLoop, AWakeByTheTimeoutAloneDrawsOnlyTheFrameItIsFor) {
  struct Case {
    const char* what;
    bool busy;
    WakeFacts wake;  // slept < 0: the whole timeout
    std::vector<float> layout;
    bool keeps_back_buffer;
    int frames;             // drawn before the next sleep
    bool over_field_alone;  // the first of them
  };
  const Case cases[] = {
      {"the blink, software renderer", false, {.slept = -1}, STILL, true, 1, true},
      {"the blink, hardware renderer", false, {.slept = -1}, STILL, false, 1, false},
      {"the spinner's turn", true, {.slept = -1}, STILL, true, 1, false},
      {"the blink, and a reply", false, {.woken = true, .slept = -1}, STILL, true, AFTER_EVENT, false},
      {"the blink, and input", false, {.input_queued = true, .slept = -1}, STILL, true, AFTER_EVENT, false},
      {"woken early", false, {.slept = 0.1}, STILL, true, AFTER_EVENT, false},
      {"the blink, and the layout moved", false, {.slept = -1}, {9}, true, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Window w(c.keeps_back_buffer);
    const RestFacts rest{.busy = c.busy, .blinking = true, .until_switch = 0.4};
    const std::optional<double> timeout = w.rest(rest);
    ASSERT_TRUE(timeout);
    WakeFacts wake = c.wake;
    if (wake.slept < 0) wake.slept = *timeout;
    w.loop.after_wake(wake);
    EXPECT_EQ(w.frame({.layout = c.layout, .field_noted = true}), c.over_field_alone);
    EXPECT_EQ(1 + w.frames_after(rest, {.field_noted = true}), c.frames);
  }
}

TEST(FrameLoop, AFieldWhoseRectangleIsUnknownIsNeverDrawnAlone) {
  Window w(true);
  const std::optional<double> timeout = w.rest({.blinking = true, .until_switch = 0.1});
  ASSERT_TRUE(timeout);
  w.loop.after_wake({.slept = *timeout});
  EXPECT_FALSE(w.frame({.field_noted = false}));
}

}  // namespace
}  // namespace desktop
