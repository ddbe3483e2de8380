// The page tests' windowless context, input feeding and reply handling.
#include "page_driver.h"

#include <imgui_internal.h>

#include <chrono>
#include <thread>

#include "desktop/compute/compute_threads.h"
#include "desktop/data/capability_form.h"
#include "desktop/data/catalog_records.h"
#include "desktop/pages/capability_page.h"
#include "desktop/ui/page_widgets.h"
#include "desktop/ui/theme.h"

namespace desktop::page_test {
namespace {

// One atlas for every test's context: building it is the slow part of a context.
struct SharedFonts {
  SharedFonts() : atlas(std::make_unique<ImFontAtlas>()) {
    set = add_fonts(*atlas);
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    // Fetching the texture data makes the atlas build its fonts here, once, so each context
    // created over the atlas skips that work.
    atlas->GetTexDataAsRGBA32(&pixels, &w, &h);
  }
  std::unique_ptr<ImFontAtlas> atlas;
  FontSet set;
};

SharedFonts& shared_fonts() {
  // Built on first use and kept for the whole process, shared by every test's context.
  static SharedFonts fonts;
  return fonts;
}

}  // namespace

void PageTest::SetUp() {
  SharedFonts& fonts = shared_fonts();
  context_ = ImGui::CreateContext(fonts.atlas.get());
  ImGuiIO& io = ImGui::GetIO();
  // No ini or log file is written, so a test leaves no files behind and never starts from saved
  // window state.
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  io.FontDefault = fonts.set.body;
  io.DisplaySize = ImVec2(WINDOW_WIDTH, WINDOW_HEIGHT);
  io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;  // long texts make many vertices
  // Keys are their own indices.
  for (int k = 0; k < ImGuiKey_COUNT; ++k) io.KeyMap[k] = k;
  apply_theme(true);

  // Each test gets a fresh reply channel, so replies sent in one test never reach the next.
  auto [sender, receiver] = make_reply_channel();
  app.reply_sender = sender;
  app.reply_receiver = std::move(receiver);
  app.fonts = fonts.set;
  app.textures = &textures;
  // Registers this fixture to receive the widget() and text() reports that the page code makes.
  set_page_observer(this);
}

void PageTest::TearDown() {
  // Waits for the compute threads before the observer and the context are removed.
  wait_for_detached_threads();
  set_page_observer(nullptr);
  app.view = HomeView{};  // textures go before the store
  ImGui::DestroyContext(context_);
  context_ = nullptr;
}

// Opens the page from the first built-in model and the biomedical_science catalog. A key with no
// form fails the test but still opens a page with an empty form, and the name falls back to the
// key.
CapabilityPage& PageTest::open(std::string_view key) {
  auto page = std::make_unique<CapabilityPage>();
  std::optional<CapabilityForm> form = build_form(key);
  EXPECT_TRUE(form.has_value()) << key;
  if (form) page->form = std::move(*form);
  page->key = std::string(key);
  page->model = &builtin_models()[0];
  page->cap_data = model_index(0).find_cap(key);
  page->name = page->cap_data != nullptr ? page->cap_data->name : std::string(key);
  if (auto hit = catalog_capability("biomedical_science", key)) page->topic = *hit->topic;
  page->figures_dark = app.dark;
  // The reference is taken before the move; moving the unique_ptr leaves the page object where it
  // is, so the reference stays valid until app.view changes.
  CapabilityPage& ref = *page;
  app.view = std::move(page);
  return ref;
}

CapabilityPage& PageTest::page() {
  CapabilityPage* p = open_page(app);
  EXPECT_NE(p, nullptr);
  return *p;
}

void PageTest::widget(std::string_view name, ImGuiID id, ImVec2 min, ImVec2 max) {
  seen_[std::string(name)] = SeenWidget{id, min, max};
}

void PageTest::text(std::string_view text) {
  // Text is recorded only inside frame(). Each piece ends with a newline, giving one line per
  // piece drawn.
  if (collecting_) {
    next_text_ += text;
    next_text_ += '\n';
  }
}

void PageTest::frame(const std::function<void()>& body) {
  ImGuiIO& io = ImGui::GetIO();
  io.DeltaTime = 1.0f / 60;
  // Widgets are cleared before the frame, and text_ is replaced only after Render, so both
  // describe the frame just drawn.
  seen_.clear();
  ImGui::NewFrame();
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImVec2(WINDOW_WIDTH, WINDOW_HEIGHT));
  ImGui::Begin("central", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
  collecting_ = true;
  next_text_.clear();
  if (body) {
    body();
  } else {
    // Without a body, the frame draws the open capability page.
    capability_page(app, palette(app.dark), column_width);
  }
  ImGui::End();
  ImGui::Render();
  collecting_ = false;
  text_ = std::move(next_text_);
}

SeenWidget PageTest::seen(std::string_view name) {
  auto it = seen_.find(name);
  if (it == seen_.end()) {
    // An unknown name fails the test and returns a default widget, whose centre is still used by
    // the caller.
    ADD_FAILURE() << "no widget " << name;
    return {};
  }
  return it->second;
}

void PageTest::hover(std::string_view name) {
  ImGui::GetIO().MousePos = seen(name).centre();
  frames(2);
}

void PageTest::click(std::string_view name) {
  ImGuiIO& io = ImGui::GetIO();
  frame();  // where it is now: a list that just opened moves on its second frame
  io.MousePos = seen(name).centre();
  frame();
  io.MouseDown[0] = true;
  frame();
  io.MouseDown[0] = false;
  frame();
}

// Ctrl is held together with the key for held_frames frames; then both are released and one more
// frame runs so the release is seen.
void PageTest::press(ImGuiKey key, bool ctrl, int held_frames) {
  ImGuiIO& io = ImGui::GetIO();
  io.KeyCtrl = ctrl;
  io.KeysDown[key] = true;
  frames(held_frames);
  io.KeysDown[key] = false;
  io.KeyCtrl = false;
  frame();
}

void PageTest::type(std::string_view utf8) {
  const std::string text(utf8);
  // Characters go through the input queue, so only a focused text field receives them.
  ImGui::GetIO().AddInputCharactersUTF8(text.c_str());
  frame();
}

void PageTest::replace(std::string_view field, std::string_view utf8) {
  // Selects all, types over the selection, then tabs away so that the field gives up its edit.
  click(field);
  press(ImGuiKey_A, true);
  type(utf8);
  press(ImGuiKey_Tab);
}

ImGuiID PageTest::active_id() const { return GImGui->ActiveId; }

void PageTest::apply_reply() {
  using namespace std::chrono_literals;
  // Polls up to 6000 times with a 10 ms sleep, about a minute. Replies of another kind, replies to
  // older requests and replies with no page open are dropped, and only the first reply that
  // matches is applied.
  for (int i = 0; i < 6000; ++i) {
    while (std::optional<ReplyMessage> message = app.reply_receiver.try_receive()) {
      auto* computed = std::get_if<Computed>(&*message);
      CapabilityPage* p = open_page(app);
      if (computed == nullptr || p == nullptr || computed->request != app.request_counter) continue;
      p->busy = false;
      p->result = std::move(computed->result);
      // The figures in the reply are uploaded as textures here, on the test's thread.
      p->figures = upload_figure_textures(textures, std::move(computed->figures));
      p->figures_dark = computed->dark;
      return;
    }
    std::this_thread::sleep_for(10ms);
  }
  ADD_FAILURE() << "no reply to request " << app.request_counter;
}

}  // namespace desktop::page_test
