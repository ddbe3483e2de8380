// When the window draws another frame without new input: while the layout is still moving
// (a reply's answer brings a scroll bar, which narrows the column, which rewraps the text), and
// when the focused text field's cursor blinks. Works on the current toolkit context.
#pragma once

#include <imgui.h>

#include <vector>

namespace desktop {

// What a frame's layout came to: each shown window's position, size, the content size it was
// given (the last frame's content) and the content this frame laid out, scroll offset and range
// and the scroll bars it shows. Two equal fingerprints in a row mean the layout has settled.
std::vector<float> layout_fingerprint();

// Whether the layout still moves, frame by frame. The toolkit decides a window's scroll bars
// from the content of the frame before, so a reply that lengthens a page brings its scroll bar
// a frame later, and the narrower column it leaves rewraps the text a frame after that: each
// change shows only in the next frame's layout, and the layout has settled only when a frame
// repeats the one before it.
class LayoutSettling {
 public:
  // A layout that never settles stops being redrawn after this many frames from an event.
  static constexpr int MOST_FRAMES = 16;

  // Something happened (input, a reply, a wake): up to MOST_FRAMES frames may follow.
  void restart() { frames_ = 0; }
  // After each frame, its fingerprint: true when another frame is needed because this one
  // differs from the one before, within the bound.
  bool after_frame(std::vector<float> fingerprint);
  // Whether the last frame differed from the one before it.
  bool moved() const { return moved_; }

 private:
  std::vector<float> last_;
  int frames_ = 0;  // since the last restart
  bool moved_ = true;
};

// Called right after each text field: notes the field's rectangle while it holds the focus, so
// a frame that only blinks its cursor can be drawn there alone.
void note_text_field();

// The text cursor blinks 0.5 s on and 0.5 s off while a text field holds the keyboard focus,
// starting on whenever the field takes the focus or its text or cursor changes. The toolkit
// blinks on its own rhythm; this steers its cursor clock from outside, frame by frame.
class CursorBlink {
 public:
  static constexpr double HALF_PERIOD = 0.5;

  // After the toolkit's new frame, before any widget: sets the cursor shown or hidden for `now`
  // (seconds on the toolkit's clock).
  void before_widgets(double now);
  // After the frame: notes a change that restarts the blink on.
  void after_frame(double now);
  // Whether a field held the focus in the last frame.
  bool blinking() const { return field_ != 0; }
  // Seconds from `now` to the next switch between on and off; only while blinking.
  double until_switch(double now) const;
  // Whether the cursor is shown at `now`.
  bool shown(double now) const;
  // The focused field's rectangle in the last frame (empty when it was not noted).
  ImVec4 field_rect() const { return rect_; }

 private:
  ImGuiID field_ = 0;
  ImVec4 rect_;
  double since_ = 0;   // when the cursor last came on after a change
  float steered_ = 0;  // the clock value set for this frame
};

}  // namespace desktop
