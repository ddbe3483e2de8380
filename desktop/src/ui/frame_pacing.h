// When the window draws another frame without new input: while the layout is still moving
// (a reply's answer brings a scroll bar, which narrows the column, which rewraps the text), and
// when the focused text field's cursor blinks. Works on the current toolkit context.
#pragma once

#include <imgui.h>

#include <vector>

namespace desktop {

// What a frame's layout came to: each shown window's position, size, content size, scroll
// offset and range and whether it shows a scroll bar. Two equal fingerprints in a row mean the
// layout has settled.
std::vector<float> layout_fingerprint();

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
