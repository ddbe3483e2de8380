// One frame of the window: replies from the compute threads, the window-wide keys, the three
// panels and the About window.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <string>
#include <utility>
#include <variant>

#include "desktop/data/app_identity.h"
#include "desktop/pages/about_window.h"
#include "desktop/pages/app_state.h"
#include "desktop/pages/overview.h"
#include "desktop/pages/side_panel.h"
#include "desktop/pages/top_bar.h"
#include "desktop/ui/page_widgets.h"
#include "desktop/ui/theme.h"

namespace desktop {
namespace {

constexpr float SIDE_DEFAULT = 330.0f;
constexpr float SIDE_MIN = 250.0f;
constexpr float SIDE_MAX = 560.0f;
constexpr float ABOUT_WIDTH = 420.0f;

// Makes no textures: a state without a window still takes replies in.
class NoTextures final : public TextureStore {
 public:
  uint64_t create(std::string_view, const FigureImage&) override { return 0; }
  void release(uint64_t) override {}
};

TextureStore& texture_store(AppState& app) {
  static NoTextures none;
  return app.textures != nullptr ? *app.textures : none;
}

// Applies a reply to the page shown when it answers the latest request made since the page
// opened; anything else is dropped with all it holds.
void take_reply(AppState& app, ReplyMessage message, uint64_t counter) {
  CapabilityPage* page = open_page(app);
  if (page == nullptr) return;
  const uint64_t request = std::visit([](const auto& m) { return m.request; }, message);
  if (request != counter || request <= app.stale_before) return;
  if (Rerendered* r = std::get_if<Rerendered>(&message)) {
    page->figures = upload_figure_textures(texture_store(app), std::move(r->figures));
    page->figures_dark = r->dark;
    return;
  }
  Computed& c = std::get<Computed>(message);
  page->busy = false;
  page->result = std::move(c.result);
  page->figures = upload_figure_textures(texture_store(app), std::move(c.figures));
  page->figures_dark = c.dark;
}

// Ctrl+K, Esc on the About window, Ctrl+Enter and Enter. A held key repeats, but only its first
// press computes: a held Enter must not start a worker every repeat.
void window_keys(AppState& app) {
  ImGuiIO& io = ImGui::GetIO();
  if (io.KeyCtrl && take_key_press(KEY_K)) app.focus_search = true;

  const bool focused = ImGui::GetActiveID() != 0;  // as the last frame left it
  // Esc closes the About window unless the focused field holds text typed since it took the
  // focus: that field takes Esc first and takes the typing back (an input brings its old text
  // back and gives the focus up, the search field empties), and the next Esc closes About. A
  // field holding nothing typed, as the search field that Ctrl+K focused, leaves Esc to About.
  // The window is then not drawn, and the toolkit gives the focus back to the window that had
  // it before.
  const int escape = ImGui::GetKeyIndex(ImGuiKey_Escape);
  if (app.about_open && key_pressed(escape, true) && !focused_field_holds_typed_text()) {
    take_key_press(escape);
    app.about_open = false;
  }
  if (io.KeyCtrl) {
    bool fresh = false, fresh_pad = false;
    const bool main = take_key_press(ImGui::GetKeyIndex(ImGuiKey_Enter), &fresh);
    const bool pad = take_key_press(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter), &fresh_pad);
    if ((main && fresh) || (pad && fresh_pad)) start_compute(app, open_page(app), app.repaint);
    if (main || pad) return;
  }
  if (!focused && open_page(app) != nullptr && enter_pressed(false)) start_compute(app, open_page(app), app.repaint);
}

constexpr ImGuiWindowFlags PANEL_FLAGS = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoMove |
                                         ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
                                         ImGuiWindowFlags_NoBringToFrontOnFocus;

// Opens one panel window with its fill, outline and inner margin; the caller ends it.
void begin_panel(const char* id, Rgb fill, const Rgb* outline, ImVec2 margin, ImGuiWindowFlags extra) {
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, outline != nullptr ? 1.0f : 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, margin);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, u32(fill));
  ImGui::PushStyleColor(ImGuiCol_Border, u32(outline != nullptr ? *outline : fill));
  ImGui::Begin(id, nullptr, PANEL_FLAGS | extra);
  ImGui::PopStyleColor(2);
  ImGui::PopStyleVar(3);
}

void about(AppState& app, const Palette& p) {
  bool open = app.about_open;
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(vp->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSizeConstraints(ImVec2(ABOUT_WIDTH, 0.0f), ImVec2(ABOUT_WIDTH, FLT_MAX));
  const std::string title = "About " + window_title();
  if (ImGui::Begin(title.c_str(), &open,
                   ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                       ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_AlwaysAutoResize))
    about_window(app.fonts, p.muted, p.accent);
  ImGui::End();
  app.about_open = open;
}

}  // namespace

void AppState::update() {
  const uint64_t counter = request_counter;
  while (std::optional<ReplyMessage> message = reply_receiver.try_receive())
    take_reply(*this, std::move(*message), counter);

  const Palette p = palette(dark);
  window_keys(*this);

  const ImGuiViewport* vp = ImGui::GetMainViewport();
  const float top_height = top_bar_height() + 2 * 9.0f;
  ImGui::SetNextWindowPos(vp->WorkPos);
  ImGui::SetNextWindowSize(ImVec2(vp->WorkSize.x, top_height));
  begin_panel("##top", p.panel, &p.border, ImVec2(14.0f, 9.0f),
              ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
  const TopBarRequests bar = top_bar(ask_text, dark, fonts, p.accent);
  ImGui::End();
  apply_top_bar(*this, bar);

  // The side panel keeps the width the user dragged its edge to, within its range.
  const float below = std::max(0.0f, vp->WorkSize.y - top_height);
  const float widest = std::max(SIDE_MIN, std::min(SIDE_MAX, vp->WorkSize.x));
  ImGui::SetNextWindowPos(ImVec2(vp->WorkPos.x, vp->WorkPos.y + top_height));
  ImGui::SetNextWindowSize(ImVec2(SIDE_DEFAULT, below), ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowSizeConstraints(ImVec2(SIDE_MIN, below), ImVec2(widest, below));
  begin_panel("##side", p.panel, &p.border, ImVec2(12.0f, 12.0f), ImGuiWindowFlags_NoScrollbar);
  std::optional<CapabilityRef> shown;
  if (const CapabilityPage* page = open_page(*this)) shown = CapabilityRef{MODEL_ID, page->key};
  SearchPanelState search{.query = search_query,
                          .chosen_hit = chosen_hit,
                          .focus = std::exchange(focus_search, false),
                          .reveal = current_capability,
                          .shown = shown,
                          .dark = dark};
  const SearchPanelRequests asked = search_box(search, p, fonts);
  const float side_width = ImGui::GetWindowWidth();
  ImGui::End();
  apply_search_panel(*this, asked);

  ImGui::SetNextWindowPos(ImVec2(vp->WorkPos.x + side_width, vp->WorkPos.y + top_height));
  ImGui::SetNextWindowSize(ImVec2(std::max(0.0f, vp->WorkSize.x - side_width), below));
  begin_panel("##central", p.background, nullptr, ImVec2(20.0f, 14.0f),
              ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
  central_panel_body(*this, p);
  ImGui::End();

  if (about_open) about(*this, p);
}

}  // namespace desktop
