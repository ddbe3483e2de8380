// The window's own wiring, on a real window under a virtual X server: the facts that draw_frame
// and wait_for_events hand the frame loop, and the window system's callbacks as the session
// installs them, which queue every event, focus changes among them, in the order they came.
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <string>

#include "desktop/app/window.h"
#include "desktop/pages/app_state.h"
#include "desktop/ui/frame_loop.h"

namespace desktop {
namespace {

// The callbacks the session installed, read by setting them back.
struct Installed {
  GLFWkeyfun key = nullptr;
  GLFWcharfun character = nullptr;
  GLFWcursorposfun move = nullptr;
  GLFWwindowfocusfun focus = nullptr;
};

Installed installed(GLFWwindow* window) {
  Installed i;
  i.key = glfwSetKeyCallback(window, nullptr);
  glfwSetKeyCallback(window, i.key);
  i.character = glfwSetCharCallback(window, nullptr);
  glfwSetCharCallback(window, i.character);
  i.move = glfwSetCursorPosCallback(window, nullptr);
  glfwSetCursorPosCallback(window, i.move);
  i.focus = glfwSetWindowFocusCallback(window, nullptr);
  glfwSetWindowFocusCallback(window, i.focus);
  return i;
}

class WindowSessionTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::expected<WindowHandle, std::string> opened = open_window(LaunchOptions{});
    ASSERT_TRUE(opened.has_value()) << opened.error();
    session_ = new WindowHandle(std::move(*opened));
  }
  static void TearDownTestSuite() {
    delete session_;
    session_ = nullptr;
  }
  void SetUp() override {
    ASSERT_NE(session_, nullptr);
    window_ = glfwGetCurrentContext();
    ASSERT_NE(window_, nullptr);
    calls_ = installed(window_);
    ASSERT_NE(calls_.key, nullptr);
    ASSERT_NE(calls_.character, nullptr);
    ASSERT_NE(calls_.move, nullptr);
    ASSERT_NE(calls_.focus, nullptr);
  }

  WindowSession& session() { return **session_; }
  const FrameLoop& loop() { return session_frame_loop(session()); }
  AppState& app() { return *session_app(session()); }

  // Frames as the window's own loop draws them, up to the frame after which it would sleep.
  void rest() {
    for (int i = 0; i < 200; ++i) {
      ASSERT_TRUE(draw_frame(session()));
      if (!loop().due()) return;
      wait_for_events(session());
    }
    FAIL() << "the window never came to rest";
  }

  // As the window system reports them, through the callbacks the session installed.
  void key(int key, int action, int mods = 0) { calls_.key(window_, key, 0, action, mods); }
  void typed(char c) {
    const int code = c - 'a' + GLFW_KEY_A;
    key(code, GLFW_PRESS);
    calls_.character(window_, static_cast<unsigned char>(c));
    key(code, GLFW_RELEASE);
  }
  void ctrl_k() {
    key(GLFW_KEY_LEFT_CONTROL, GLFW_PRESS);
    key(GLFW_KEY_K, GLFW_PRESS, GLFW_MOD_CONTROL);
    key(GLFW_KEY_K, GLFW_RELEASE, GLFW_MOD_CONTROL);
    key(GLFW_KEY_LEFT_CONTROL, GLFW_RELEASE, GLFW_MOD_CONTROL);
  }

  static inline WindowHandle* session_ = nullptr;
  GLFWwindow* window_ = nullptr;
  Installed calls_;
};

// A frame that handed input over makes the frames after it due, and one whose key moves the
// focus makes the next frame due for the focus to land in.
TEST_F(WindowSessionTest, AFrameThatHandedInputOverTellsTheLoop) {
  rest();
  calls_.move(window_, 1135, 22);  // over the top bar, between the controls: nothing reacts
  ASSERT_TRUE(draw_frame(session()));
  EXPECT_EQ(loop().frames_to_draw(), FrameLoop::FRAMES_AFTER_EVENT);
  EXPECT_FALSE(loop().input_pending());
  rest();

  key(GLFW_KEY_TAB, GLFW_PRESS);
  ASSERT_TRUE(draw_frame(session()));
  EXPECT_TRUE(loop().input_pending()) << "the focus lands in the next frame";
  key(GLFW_KEY_TAB, GLFW_RELEASE);
  rest();
}

// A repaint request that comes while frames are drawn at once is an event of its own; a wake by
// the cursor's blink alone draws the frame it is for and no more.
TEST_F(WindowSessionTest, TheWakeTellsTheLoopWhatWokeIt) {
  rest();
  calls_.move(window_, 1135, 23);
  ASSERT_TRUE(draw_frame(session()));
  app().repaint.request_repaint();
  wait_for_events(session());  // drawing at once: the frame just drawn counts, the wake renews
  EXPECT_EQ(loop().frames_to_draw(), FrameLoop::FRAMES_AFTER_EVENT);
  rest();

  ctrl_k();  // the search field's cursor blinks
  rest();
  wait_for_events(session());  // asleep until the cursor switches
  ASSERT_TRUE(draw_frame(session()));
  EXPECT_FALSE(loop().due()) << "a blink's wake drew more than its frame";
  key(GLFW_KEY_ESCAPE, GLFW_PRESS);
  key(GLFW_KEY_ESCAPE, GLFW_RELEASE);
  rest();
}

// The window system reports a key and then, within one poll, the loss of the focus and the
// releases of the keys held: the key acts as it does alone, and typing goes on in the field once
// the focus is back.
TEST_F(WindowSessionTest, KeysBeforeAFocusLossActAndTypingGoesOnOnceItIsBack) {
  ctrl_k();
  for (char c : std::string("abc")) typed(c);
  rest();
  ASSERT_EQ(app().search_query, "abc");
  key(GLFW_KEY_BACKSPACE, GLFW_PRESS);
  calls_.focus(window_, GLFW_FALSE);
  key(GLFW_KEY_BACKSPACE, GLFW_RELEASE);
  rest();
  EXPECT_EQ(app().search_query, "ab");
  calls_.focus(window_, GLFW_TRUE);
  typed('x');
  rest();
  EXPECT_EQ(app().search_query, "abx");
}

}  // namespace
}  // namespace desktop
