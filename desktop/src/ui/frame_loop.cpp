// The frame loop's decisions: the frames due after an event, the settling layout, and the
// sleep's timeout for the spinner and the cursor's blink.
#include "desktop/ui/frame_loop.h"

#include <algorithm>
#include <utility>

namespace desktop {

void FrameLoop::after_event() {
  frames_to_draw_ = FRAMES_AFTER_EVENT;
  layout_.restart();
}

bool FrameLoop::after_frame(FrameFacts facts) {
  input_pending_ = facts.next_frame_due;
  // Restarted before this frame is counted: the frame that took the input is the first of the
  // settling bound.
  if (facts.handed_over) after_event();
  settling_ = layout_.after_frame(std::move(facts.layout));
  // Only the cursor changed: the rest of the last frame stays on screen.
  return std::exchange(blink_only_, false) && keeps_back_buffer_ && !layout_.moved() && !input_pending_ &&
         facts.field_noted;
}

NextStep FrameLoop::next(const RestFacts& rest) {
  // Another frame at once while the input queue needs one, the layout still moves (within its
  // bound from the last event), or for the frames after an event.
  if (due()) {
    if (frames_to_draw_ > 0) --frames_to_draw_;
    step_ = NextStep{.draw_at_once = true, .timeout = std::nullopt};
    return step_;
  }
  // Else sleep until an event, the spinner's next turn or the cursor's next blink. Without
  // either no timeout: an idle window uses no processor time.
  std::optional<double> timeout;
  if (rest.busy) timeout = BUSY_FRAME_SECONDS;
  if (rest.blinking) {
    const double blink = rest.until_switch + PAST_SWITCH_SECONDS;
    timeout = timeout ? std::min(*timeout, blink) : blink;
  }
  step_ = NextStep{.draw_at_once = false, .timeout = timeout};
  rest_busy_ = rest.busy;
  return step_;
}

void FrameLoop::after_wake(const WakeFacts& wake) {
  if (step_.draw_at_once) {
    // A reply that comes while the frames are drawn counts as an event of its own.
    if (wake.woken) after_event();
    return;
  }
  // A wake by the timeout alone draws only the frame it is for.
  const bool timed_out = step_.timeout && !wake.input_queued && !wake.woken && wake.slept >= *step_.timeout;
  after_event();
  if (timed_out) frames_to_draw_ = 0;
  blink_only_ = timed_out && !rest_busy_;
}

}  // namespace desktop
