// What the window's frame loop does after each frame: draw the next one at once, or sleep until
// an event or a timeout. It knows the window system only through the facts the window hands it.
#pragma once

#include <optional>
#include <vector>

#include "desktop/ui/frame_pacing.h"

namespace desktop {

// What the window saw in drawing a frame, up to its draw lists.
struct FrameFacts {
  bool handed_over = false;     // input reached the toolkit in it
  bool next_frame_due = false;  // the input queue needs the next frame (events wait, or the focus lands)
  std::vector<float> layout;    // its layout_fingerprint()
  bool field_noted = false;     // the focused field's rectangle is known (CursorBlink::field_rect)
};

// What the window knows when the frames due have been drawn.
struct RestFacts {
  bool busy = false;          // a computation runs: the page's spinner turns
  bool blinking = false;      // a text field holds the focus
  double until_switch = 0.0;  // seconds to the cursor's next switch, while blinking
};

// What the window system's poll or wait came back with.
struct WakeFacts {
  bool woken = false;         // a repaint request or a stop request came meanwhile
  bool input_queued = false;  // events wait in the input queue
  double slept = 0.0;         // seconds spent in the wait
};

// After a frame: the next one at once, or a sleep until an event or the timeout (none: until an
// event).
struct NextStep {
  bool draw_at_once = false;
  std::optional<double> timeout;
};

// The loop's state between frames. The window calls after_frame once its draw lists are made,
// next when it has shown the frame, then after_wake once the window system returns.
class FrameLoop {
 public:
  // Frames drawn after each event: a click's effect (a new page, the other theme) is laid out on
  // the frame after the one that saw it.
  static constexpr int FRAMES_AFTER_EVENT = 2;
  // While a computation runs, the page's spinner turns at this rate.
  static constexpr double BUSY_FRAME_SECONDS = 1.0 / 30.0;
  // A blink's wake comes this long after the switch, so the frame finds the cursor switched.
  static constexpr double PAST_SWITCH_SECONDS = 0.002;

  // On a software rasteriser the back buffer keeps the last frame, so a frame that only blinks
  // the cursor may be drawn over the focused field alone.
  explicit FrameLoop(bool keeps_back_buffer) : keeps_back_buffer_(keeps_back_buffer) {}

  // Takes the frame's facts in; true when it is to be drawn only over the focused field (a wake
  // for the cursor's blink alone, nothing else moved).
  bool after_frame(FrameFacts facts);
  // What follows the frame just shown. Counts a frame drawn at once among those due after the
  // last event.
  NextStep next(const RestFacts& rest);
  // After the poll or the wait that `next` asked for.
  void after_wake(const WakeFacts& wake);

  // Whether the next frame is drawn at once, and two of the reasons: the input queue needs it,
  // and the frames still due after the last event. The window's own tests read them to hold
  // the facts the window hands the loop.
  bool due() const { return input_pending_ || settling_ || frames_to_draw_ > 0; }
  bool input_pending() const { return input_pending_; }
  int frames_to_draw() const { return frames_to_draw_; }

 private:
  // Input handed over, a wake by a reply or by the window system: the frames after it are due
  // again, and the layout may move again.
  void after_event();

  bool keeps_back_buffer_;
  int frames_to_draw_ = FRAMES_AFTER_EVENT;  // after the last one drawn
  bool input_pending_ = false;               // the input queue needs the next frame
  LayoutSettling layout_;
  bool settling_ = false;    // the layout still moved in the last frame: another is due
  bool blink_only_ = false;  // woken by the cursor's blink alone
  NextStep step_;            // the last one asked for
  bool rest_busy_ = false;   // a computation ran when the loop last went to sleep
};

}  // namespace desktop
