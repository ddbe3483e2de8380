// The frame tests' windowless context and input helpers.
#include "frame_fixture.h"

#include <GLFW/glfw3.h>

#include <cfloat>
#include <chrono>
#include <thread>
#include <utility>

#include "desktop/app/create_app.h"
#include "desktop/compute/compute_threads.h"
#include "desktop/ui/fonts.h"
#include "desktop/ui/frame_pacing.h"

namespace desktop::frame_test {

// One atlas for the whole suite, built once; each test's context is created on it and borrows it.
ImFontAtlas* FrameTest::atlas_ = nullptr;
FontSet FrameTest::fonts_;

void FrameTest::SetUpTestSuite() {
  atlas_ = new ImFontAtlas();
  fonts_ = add_fonts(*atlas_);
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  // Asking for the texture pixels forces the atlas to build without any GPU upload.
  atlas_->GetTexDataAsRGBA32(&pixels, &w, &h);  // builds the atlas, in memory only
  ASSERT_TRUE(atlas_->IsBuilt());
}

// Runs after every test's TearDown has destroyed its context, so no context still points at the
// atlas when it is deleted.
void FrameTest::TearDownTestSuite() {
  delete atlas_;
  atlas_ = nullptr;
}

void FrameTest::SetUp() { fresh_context(); }

// The old context is destroyed and the queued events and repeated keys are dropped, so no held key
// carries into the new context.
void FrameTest::fresh_context() {
  if (context_ != nullptr) ImGui::DestroyContext(context_);
  context_ = ImGui::CreateContext(atlas_);
  queue_.clear();
  repeated_.clear();
  ImGuiIO& io = ImGui::GetIO();
  // A null ini or log filename means the context reads and writes no settings or log files.
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  io.FontDefault = fonts_.body;
  io.DisplaySize = ImVec2(1320, 860);
  io.DeltaTime = 1.0f / 60.0f;
  io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;  // as the window's OpenGL renderer
  // The key map sends the toolkit's keys to GLFW key codes. These are the same numbers as the
  // KEY_* constants, so press() can index KeysDown directly.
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
  // The toolkit reads a position of -FLT_MAX as "no mouse", so nothing is hovered until a click
  // moves it.
  io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
  hold_toolkit_repeat(io);
}

void FrameTest::TearDown() {
  // The threads that the app detached are waited for before the context goes, so none is left
  // running after the test that started it.
  wait_for_detached_threads();
  ImGui::DestroyContext(context_);
  context_ = nullptr;
}

std::unique_ptr<AppState> FrameTest::start(LaunchOptions options) {
  // The app gets the suite's fonts, a default repaint handle and the counting store, so its
  // texture uploads and releases are counted rather than made.
  return create_app(std::move(options), WindowServices{fonts_, RepaintHandle(), &store_});
}

void FrameTest::frame(AppState& app) {
  // Keys that fed_frame noted as repeated are handed over once; std::exchange empties the list, so
  // a later plain frame sees no repeats.
  steer_key_repeats(ImGui::GetIO(), std::exchange(repeated_, {}));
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

// The pointer moves in a frame of its own before the press, so the press lands on the widget
// already hovered at that point.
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
  // There is a one-minute deadline with a 5 ms sleep between frames. No open page counts as idle.
  const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (std::chrono::steady_clock::now() < until) {
    frame(app);
    const CapabilityPage* page = open_page(app);
    if (page == nullptr || !page->busy) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

namespace {

// One event as the window system's backend hands it to the toolkit.
void hand_over(const InputEvent& e) {
  ImGuiIO& io = ImGui::GetIO();
  switch (e.kind) {
    case InputEvent::Kind::Key:
      // A repeat event leaves the key state as it was. An out-of-range code changes no key, but
      // the modifiers are still recomputed from their left and right keys.
      if (e.code >= 0 && e.code < IM_ARRAYSIZE(io.KeysDown) && e.action != GLFW_REPEAT)
        io.KeysDown[e.code] = e.action == GLFW_PRESS;
      io.KeyCtrl = io.KeysDown[GLFW_KEY_LEFT_CONTROL] || io.KeysDown[GLFW_KEY_RIGHT_CONTROL];
      io.KeyShift = io.KeysDown[GLFW_KEY_LEFT_SHIFT] || io.KeysDown[GLFW_KEY_RIGHT_SHIFT];
      io.KeyAlt = io.KeysDown[GLFW_KEY_LEFT_ALT] || io.KeysDown[GLFW_KEY_RIGHT_ALT];
      break;
    case InputEvent::Kind::Character: io.AddInputCharacter(e.character); break;
    case InputEvent::Kind::Button:
      if (e.code >= 0 && e.code < IM_ARRAYSIZE(io.MouseDown)) io.MouseDown[e.code] = e.action == GLFW_PRESS;
      break;
    case InputEvent::Kind::Move: io.MousePos = ImVec2(static_cast<float>(e.x), static_cast<float>(e.y)); break;
    case InputEvent::Kind::Scroll:
      io.MouseWheelH += static_cast<float>(e.x);
      io.MouseWheel += static_cast<float>(e.y);
      break;
    case InputEvent::Kind::Focus: io.AddFocusEvent(e.action != 0); break;
  }
}

}  // namespace

FedShare FrameTest::fed_frame(AppState& app) {
  // The queue hands this frame's share of events to hand_over. Its repeated keys are kept for
  // frame() to steer.
  FedShare share = queue_.feed(hand_over);
  repeated_ = share.repeated;
  frame(app);
  return share;
}

int FrameTest::feed(AppState& app, const std::vector<InputEvent>& events, int after) {
  for (const InputEvent& e : events) queue_.push(e);
  int frames = 0;
  // When the queue holds events, at least one frame is drawn, and frames go on while the queue
  // says another is due. For example, two shares with after = 2 return 4.
  for (bool due = !queue_.empty(); due; ++frames) due = fed_frame(app).next_frame_due;
  for (int i = 0; i < after; ++i) frame(app);
  return frames + after;
}

int FrameTest::settle(AppState& app) {
  LayoutSettling settling;
  int frames = 0;
  do {
    frame(app);
    ++frames;
  } while (settling.after_frame(layout_fingerprint()) && frames <= LayoutSettling::MOST_FRAMES + 2);
  EXPECT_LE(frames, LayoutSettling::MOST_FRAMES) << "the layout never settled";
  return frames;
}

void SeenWidgets::widget(std::string_view name, ImGuiID, ImVec2 min, ImVec2 max) {
  // A name seen again replaces its rectangle, so centre() gives the rectangle noted last.
  for (auto& [seen, rect] : seen_) {
    if (seen == name) {
      rect = ImVec4(min.x, min.y, max.x, max.y);
      return;
    }
  }
  seen_.emplace_back(std::string(name), ImVec4(min.x, min.y, max.x, max.y));
}

ImVec2 SeenWidgets::centre(std::string_view name) const {
  for (const auto& [seen, rect] : seen_)
    if (seen == name) return ImVec2((rect.x + rect.z) / 2, (rect.y + rect.w) / 2);
  // Records the failure and returns (-1, -1), off the window, so the test goes on.
  ADD_FAILURE() << "no widget " << name;
  return ImVec2(-1, -1);
}

std::string page_key(AppState& app) {
  const CapabilityPage* page = open_page(app);
  return page != nullptr ? page->key : std::string();
}

}  // namespace desktop::frame_test
