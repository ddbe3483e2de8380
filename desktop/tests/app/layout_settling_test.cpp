// How many frames the window draws after a reply before the layout stands still, and that it
// then does: pages whose answer brings a scroll bar, an answered question, Reset.
#include <gtest/gtest.h>
#include <imgui.h>

#include <cstdint>
#include <string>
#include <vector>

#include "desktop/ui/frame_pacing.h"
#include "frame_fixture.h"

namespace desktop::frame_test {
namespace {

// A fingerprint of everything the last frame drew.
uint64_t drawn() {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](const void* data, size_t n) {
    for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<const unsigned char*>(data)[i]) * 1099511628211ull;
  };
  const ImDrawData* d = ImGui::GetDrawData();
  for (int n = 0; n < d->CmdListsCount; ++n) {
    const ImDrawList* list = d->CmdLists[n];
    mix(list->VtxBuffer.Data, sizeof(ImDrawVert) * static_cast<size_t>(list->VtxBuffer.Size));
    mix(list->IdxBuffer.Data, sizeof(ImDrawIdx) * static_cast<size_t>(list->IdxBuffer.Size));
    for (const ImDrawCmd& cmd : list->CmdBuffer) mix(&cmd.ClipRect, sizeof cmd.ClipRect);
  }
  return h;
}

TEST_F(FrameTest, AfterAReplyTheLayoutSettlesWithinTheBoundAndThenStandsStill) {
  struct Case {
    const char* what;
    LaunchOptions options;
  };
  const Case cases[] = {
      {"the SEIR peak page", {.open = "biomedical_science/bmed_epi_seir_peak"}},
      {"the Mantel-Haenszel page", {.open = "biomedical_science/bmed_mantel_haenszel_odds_ratio"}},
      {"the NCA page", {.open = "biomedical_science/bmed_pk_nca_iv_bolus"}},
      {"a question", {.ask = "Body mass index: m = 70 kg, h = 1.75 m"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto app = start(c.options);
    ASSERT_TRUE(wait_until_idle(*app));  // its last frame took the reply in
    const int frames = settle(*app);
    EXPECT_LT(frames, LayoutSettling::MOST_FRAMES);  // settled, not cut off by the bound
    const uint64_t settled = drawn();
    // What a mouse move draws later shows nothing new.
    for (int i = 0; i < 3; ++i) {
      frame(*app);
      EXPECT_EQ(drawn(), settled) << "frame " << i << " after " << frames << " settling frames";
    }
  }
}

TEST_F(FrameTest, ResetOnAnUnsolvedAnswerSettlesToo) {
  SeenWidgets seen;
  auto app = start(LaunchOptions{.open = "biomedical_science/bmed_epi_seir_peak"});
  ASSERT_TRUE(wait_until_idle(*app));
  settle(*app);
  for (InputRow& row : open_page(*app)->form.rows) row.value_text = "x";
  press(*app, KEY_ENTER, true);
  ASSERT_TRUE(wait_until_idle(*app));
  ASSERT_TRUE(open_page(*app)->result.has_value());
  EXPECT_FALSE(open_page(*app)->result->solved);
  settle(*app);
  click(*app, seen.centre("Reset"));
  ASSERT_TRUE(wait_until_idle(*app));
  EXPECT_TRUE(open_page(*app)->result->solved);
  const int frames = settle(*app);
  EXPECT_LT(frames, LayoutSettling::MOST_FRAMES);
  const uint64_t settled = drawn();
  frame(*app);
  EXPECT_EQ(drawn(), settled);
}

TEST(LayoutSettling, DrawsUntilTwoFramesAgreeAndNoLongerThanItsBound) {
  LayoutSettling s;
  s.restart();
  EXPECT_TRUE(s.after_frame({1, 2}));  // new
  EXPECT_TRUE(s.after_frame({1, 3}));  // moved
  EXPECT_FALSE(s.after_frame({1, 3}));
  EXPECT_FALSE(s.moved());

  // A layout that never settles stops after the bound, and a new event may try again.
  s.restart();
  int frames = 1;
  for (float x = 0; s.after_frame({x}); x += 1) ++frames;
  EXPECT_EQ(frames, LayoutSettling::MOST_FRAMES);
  s.restart();
  EXPECT_TRUE(s.after_frame({-1}));
}

}  // namespace
}  // namespace desktop::frame_test
