// The frame tests' windowless context and input helpers.
#include "frame_fixture.h"

#include <cfloat>
#include <chrono>
#include <thread>

#include "desktop/app/create_app.h"
#include "desktop/compute/compute_threads.h"
#include "desktop/ui/fonts.h"

namespace desktop::frame_test {

ImFontAtlas* FrameTest::atlas_ = nullptr;
FontSet FrameTest::fonts_;

void FrameTest::SetUpTestSuite() {
  atlas_ = new ImFontAtlas();
  fonts_ = add_fonts(*atlas_);
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  atlas_->GetTexDataAsRGBA32(&pixels, &w, &h);  // builds the atlas, in memory only
  ASSERT_TRUE(atlas_->IsBuilt());
}

void FrameTest::TearDownTestSuite() {
  delete atlas_;
  atlas_ = nullptr;
}

void FrameTest::SetUp() {
  context_ = ImGui::CreateContext(atlas_);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  io.FontDefault = fonts_.body;
  io.DisplaySize = ImVec2(1320, 860);
  io.DeltaTime = 1.0f / 60.0f;
  io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;  // as the window's OpenGL renderer
  io.KeyMap[ImGuiKey_Enter] = KEY_ENTER;
  io.KeyMap[ImGuiKey_KeyPadEnter] = 335;
  io.KeyMap[ImGuiKey_Escape] = KEY_ESCAPE;
  io.KeyMap[ImGuiKey_DownArrow] = KEY_DOWN;
  io.KeyMap[ImGuiKey_UpArrow] = KEY_UP;
  io.KeyMap[ImGuiKey_LeftArrow] = 263;
  io.KeyMap[ImGuiKey_RightArrow] = 262;
  io.KeyMap[ImGuiKey_Backspace] = 259;
  io.KeyMap[ImGuiKey_Delete] = 261;
  io.KeyMap[ImGuiKey_Home] = 268;
  io.KeyMap[ImGuiKey_End] = 269;
  io.KeyMap[ImGuiKey_Tab] = 258;
  io.KeyMap[ImGuiKey_A] = 65;
  io.KeyMap[ImGuiKey_C] = 67;
  io.KeyMap[ImGuiKey_V] = KEY_V;
  io.KeyMap[ImGuiKey_X] = 88;
  io.KeyMap[ImGuiKey_Y] = 89;
  io.KeyMap[ImGuiKey_Z] = 90;
  io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
}

void FrameTest::TearDown() {
  wait_for_detached_threads();
  ImGui::DestroyContext(context_);
  context_ = nullptr;
}

std::unique_ptr<AppState> FrameTest::start(LaunchOptions options) {
  return create_app(std::move(options), WindowServices{fonts_, RepaintHandle(), &store_});
}

void FrameTest::frame(AppState& app) {
  ImGui::NewFrame();
  app.update();
  ImGui::Render();
}

void FrameTest::press(AppState& app, int key, bool ctrl) {
  ImGuiIO& io = ImGui::GetIO();
  io.KeyCtrl = ctrl;
  io.KeysDown[key] = true;
  frame(app);
  io.KeysDown[key] = false;
  frame(app);
  io.KeyCtrl = false;
}

void FrameTest::type(AppState& app, std::string_view text) {
  ImGui::GetIO().AddInputCharactersUTF8(std::string(text).c_str());
  frame(app);
}

void FrameTest::click(AppState& app, ImVec2 at) {
  ImGuiIO& io = ImGui::GetIO();
  io.MousePos = at;
  frame(app);
  io.MouseDown[0] = true;
  frame(app);
  io.MouseDown[0] = false;
  frame(app);
}

void FrameTest::paste(AppState& app, const std::string& text) {
  ImGui::SetClipboardText(text.c_str());
  press(app, KEY_V, true);
}

bool FrameTest::wait_until_idle(AppState& app) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (std::chrono::steady_clock::now() < until) {
    frame(app);
    const CapabilityPage* page = open_page(app);
    if (page == nullptr || !page->busy) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

std::string page_key(AppState& app) {
  const CapabilityPage* page = open_page(app);
  return page != nullptr ? page->key : std::string();
}

}  // namespace desktop::frame_test
