// A key held while frames come slower than the window system repeats it: it acts while it is
// held, and stops when it is released.
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "desktop/app/input_queue.h"
#include "frame_fixture.h"

namespace desktop::frame_test {
namespace {

using HeldKey = FrameTest;

// Time in sixhundredths of a second, so that repeats and frames never come at one instant.
constexpr int TICKS_PER_SECOND = 600;

TEST_F(HeldKey, BackSpaceHeldForASecondStopsDeletingWhenReleasedAtAnyFrameRate) {
  struct Case {
    int frames_per_second;
    // Characters deleted while the key is held, at least: at ten frames a second one a frame
    // but in the frame its press lands in; at sixty, where frames outpace the repeats, the
    // press and every repeat.
    size_t least_deleted;
  };
  const int REPEATS_PER_SECOND = 30;
  for (const Case c : {Case{10, 9}, Case{60, 30}}) {
    SCOPED_TRACE(std::to_string(c.frames_per_second) + " frames a second");
    fresh_context();
    std::unique_ptr<AppState> app = start();
    frame(*app);
    const std::string text(200, '7');
    std::vector<InputEvent> typing = {InputEvent::move(ASK_BOX.x, ASK_BOX.y),
                                      InputEvent::button(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS),
                                      InputEvent::button(GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE)};
    for (char ch : text) typing.push_back(InputEvent::typed(static_cast<unsigned char>(ch)));
    feed(*app, typing);
    ASSERT_EQ(app->ask_text, text);

    // The press at 0, a repeat each thirtieth of a second, the release at one second.
    struct Sent {
      int at;
      InputEvent event;
    };
    std::vector<Sent> sent = {{0, InputEvent::key(GLFW_KEY_BACKSPACE, GLFW_PRESS)}};
    const int period = TICKS_PER_SECOND / REPEATS_PER_SECOND;
    for (int at = period; at < TICKS_PER_SECOND; at += period)
      sent.push_back({at, InputEvent::key(GLFW_KEY_BACKSPACE, GLFW_REPEAT)});
    const size_t key_events = sent.size();
    sent.push_back({TICKS_PER_SECOND, InputEvent::key(GLFW_KEY_BACKSPACE, GLFW_RELEASE)});

    ImGui::GetIO().DeltaTime = 1.0f / static_cast<float>(c.frames_per_second);
    const int frame_ticks = TICKS_PER_SECOND / c.frames_per_second;
    size_t next = 0;
    size_t at_release = 0;  // the text's length when the key was released
    for (int now = frame_ticks / 2; now < 2 * TICKS_PER_SECOND; now += frame_ticks) {
      if (now > TICKS_PER_SECOND && at_release == 0) at_release = app->ask_text.size();
      for (; next < sent.size() && sent[next].at <= now; ++next) push(sent[next].event);
      fed_frame(*app);
    }
    ASSERT_EQ(next, sent.size());
    EXPECT_EQ(app->ask_text.size(), at_release) << "deleted after the release";
    EXPECT_LE(text.size() - at_release, key_events) << "more deleted than the key's press and repeats";
    EXPECT_GE(text.size() - at_release, c.least_deleted);
    EXPECT_EQ(app->ask_text, std::string(app->ask_text.size(), '7'));
    app.reset();  // while the toolkit context lives
  }
}

}  // namespace
}  // namespace desktop::frame_test
