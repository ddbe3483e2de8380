// What the page tests share: a windowless toolkit context with the application's fonts and
// theme, an AppState showing a capability page, synthetic mouse, keys and characters fed frame
// by frame, where the page put its widgets, the text it drew, and replies applied as the
// frame update applies them.
#pragma once

#include <gtest/gtest.h>
#include <imgui.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/compute/figure_textures.h"
#include "desktop/pages/app_state.h"
#include "desktop/ui/page_widgets.h"

namespace desktop::page_test {

// Texture calls, recorded instead of made.
class RecordingStore : public TextureStore {
 public:
  uint64_t create(std::string_view, const FigureImage&) override { return ++last_id; }
  void release(uint64_t id) override { released.push_back(id); }
  uint64_t last_id = 100;
  std::vector<uint64_t> released;
};

struct SeenWidget {
  ImGuiID id = 0;
  ImVec2 min, max;
  ImVec2 centre() const { return ImVec2((min.x + max.x) / 2, (min.y + max.y) / 2); }
};

class PageTest : public ::testing::Test, public PageObserver {
 protected:
  static constexpr float WINDOW_WIDTH = 1100;
  static constexpr float WINDOW_HEIGHT = 5000;  // tall enough that nothing is scrolled away

  void SetUp() override;
  void TearDown() override;

  // Shows the page of `key` as opening it does, without computing.
  CapabilityPage& open(std::string_view key);
  CapabilityPage& page();

  // One frame of the central column at `column_width`, or of `body` when given.
  void frame(const std::function<void()>& body = {});
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  float column_width = 1000;

  // The widget the last frame noted under `name`; the test fails when there was none.
  SeenWidget seen(std::string_view name);
  bool has_widget(std::string_view name) const { return seen_.contains(std::string(name)); }
  // The texts the last frame drew, one a line.
  const std::string& text() const { return text_; }

  void click(std::string_view name);
  void hover(std::string_view name);
  // A key held for `held_frames` frames, then released for one.
  void press(ImGuiKey key, bool ctrl = false, int held_frames = 1);
  void type(std::string_view utf8);
  // Clicks the field, selects all of it and types `utf8` over it, then leaves it.
  void replace(std::string_view field, std::string_view utf8);

  // Waits for the reply to the current request and applies it as the frame update does.
  void apply_reply();

  ImGuiID active_id() const;

  AppState app;
  RecordingStore textures;

 private:
  void widget(std::string_view name, ImGuiID id, ImVec2 min, ImVec2 max) override;
  void text(std::string_view text) override;
  ImGuiContext* context_ = nullptr;
  std::map<std::string, SeenWidget, std::less<>> seen_;
  std::string text_;
  std::string next_text_;
  bool collecting_ = false;
};

}  // namespace desktop::page_test
