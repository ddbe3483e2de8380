// What the window's frame tests share: a windowless toolkit context per test with the
// application's fonts, the window layer's key table, and frames fed with synthetic keys,
// characters and clicks.
#pragma once

#include <gtest/gtest.h>
#include <imgui.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "desktop/app/cli.h"
#include "desktop/app/input_queue.h"
#include "desktop/compute/figure_textures.h"
#include "desktop/pages/app_state.h"
#include "desktop/ui/page_widgets.h"

namespace desktop::frame_test {

// Texture calls, counted instead of made.
class CountingStore final : public TextureStore {
 public:
  uint64_t create(std::string_view, const FigureImage&) override { return ++created; }
  void release(uint64_t) override { ++released; }
  uint64_t created = 0;
  uint64_t released = 0;
};

// Key indices of the window layer (GLFW's key codes).
inline constexpr int KEY_ENTER = 257;
inline constexpr int KEY_ESCAPE = 256;
inline constexpr int KEY_DOWN = 264;
inline constexpr int KEY_UP = 265;
inline constexpr int KEY_K = 75;
inline constexpr int KEY_V = 86;

class FrameTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  // A new toolkit context in place of the test's, set up as the first one was (a context keeps
  // the state of its widgets).
  void fresh_context();
  // The application as the window creates it, on this test's context.
  std::unique_ptr<AppState> start(LaunchOptions options = {});

  // One frame of 1/60 s with the input as it stands.
  void frame(AppState& app);
  // A key pressed for one frame (with Ctrl when asked), then released for one.
  void press(AppState& app, int key, bool ctrl = false);
  // Characters typed in one frame.
  void type(AppState& app, std::string_view text);
  // A left click at a point of the window, over three frames (move, press, release).
  void click(AppState& app, ImVec2 at);
  // Text put on the toolkit's clipboard, then Ctrl+V.
  void paste(AppState& app, const std::string& text);
  // Frames until the open page is no longer busy (false when it stays busy for a minute).
  bool wait_until_idle(AppState& app);

  // Window events handed to the toolkit through the window's input queue, a frame's share at a
  // time as the window hands them over, until the queue needs no further frame; then `after`
  // frames more. Returns the frames drawn. The queue lives as long as the toolkit context, as
  // the window's does, so the keys it holds carry from one call to the next.
  int feed(AppState& app, const std::vector<InputEvent>& events, int after = 2);
  // One event into the queue, and one frame with the queue's next share.
  void push(const InputEvent& event) { queue_.push(event); }
  FedShare fed_frame(AppState& app);
  // Frames drawn as the window draws them after an event: at least two, then on while the
  // layout still moves. Returns how many; fails the test past the window's bound.
  int settle(AppState& app);

  // Where the ask box and the search field are at the window's size.
  inline static const ImVec2 ASK_BOX{400.0f, 22.0f};
  inline static const ImVec2 SEARCH_FIELD{100.0f, 68.0f};
  inline static const ImVec2 PRODUCT_WORD{40.0f, 22.0f};
  inline static const ImVec2 THEME_SWITCH{1205.0f, 22.0f};
  inline static const ImVec2 ABOUT_BUTTON{1280.0f, 22.0f};
  inline static const ImVec2 TOP_BAR_GAP{1135.0f, 22.0f};  // between the Ask button and the theme switch

  CountingStore store_;

 private:
  InputQueue queue_;
  std::vector<int> repeated_;  // keys the window system repeated in the next frame's input
  static ImFontAtlas* atlas_;
  static FontSet fonts_;
  ImGuiContext* context_ = nullptr;
};

// The rectangles of the widgets the frames noted, by name, for as long as it lives.
class SeenWidgets final : public PageObserver {
 public:
  SeenWidgets() { set_page_observer(this); }
  ~SeenWidgets() override { set_page_observer(nullptr); }
  SeenWidgets(const SeenWidgets&) = delete;
  SeenWidgets& operator=(const SeenWidgets&) = delete;
  void widget(std::string_view name, ImGuiID, ImVec2 min, ImVec2 max) override;
  void text(std::string_view) override {}
  // The centre of the widget last noted under `name`; the test fails when there was none.
  ImVec2 centre(std::string_view name) const;

 private:
  std::vector<std::pair<std::string, ImVec4>> seen_;
};

// The open page's key, or "" when another view is shown.
std::string page_key(AppState& app);

}  // namespace desktop::frame_test
