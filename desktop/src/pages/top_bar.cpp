// The top bar and the ask box.
#include "desktop/pages/top_bar.h"

#include <algorithm>
#include <memory>
#include <string>
#include <variant>

#include <imgui.h>

#include "desktop/compute/compute_threads.h"
#include "desktop/pages/open_page.h"
#include "desktop/ui/frame_pacing.h"
#include "desktop/ui/page_widgets.h"
#include "ov/num/number_text.h"

namespace desktop {
namespace {

constexpr float PRODUCT_SIZE = 19.0f;
constexpr float MIN_ROW_HEIGHT = 20.0f;
const ImVec2 ASK_PADDING(8.0f, 5.0f);

constexpr const char* ASK_HINT = "Ask in words, e.g. A 3 kg object moves at 4 m/s. What is its kinetic energy?";

// A question of only white space counts as empty: Ask stays disabled and ask_from_box ignores it.
bool blank(std::string_view text) { return ov::num::trim_white_space(text).empty(); }

// Puts the next item of height `h` in the middle of the row that starts at `top`.
void centre_in_row(float top, float row, float h) { ImGui::SetCursorPosY(top + std::max(0.0f, (row - h) / 2)); }

float button_width(const char* text) {
  // Text after "##" is left out of the width, as buttons hide it.
  return ImGui::CalcTextSize(text, nullptr, true).x + 2 * ImGui::GetStyle().FramePadding.x;
}

void top_bar_right(bool dark, float top, float row, TopBarRequests& requests) {
  const char* theme_text = dark ? "\xE2\x98\x80 Light" : "\xE2\x98\xBE Dark";
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  const float about_w = button_width("About");
  const float theme_w = button_width(theme_text);
  const float right = ImGui::GetWindowContentRegionMax().x;
  const float h = ImGui::GetFrameHeight();

  // Places both buttons so the pair ends at the content's right edge. The max keeps them from
  // moving left over items already drawn in the row.
  ImGui::SameLine(std::max(ImGui::GetCursorPosX(), right - about_w - spacing - theme_w));
  centre_in_row(top, row, h);
  if (ImGui::Button(theme_text)) requests.switch_theme = true;
  hover_text("Switch theme");

  ImGui::SameLine();
  centre_in_row(top, row, h);
  if (ImGui::Button("About")) requests.about = true;
}

void top_bar_left(std::string& ask_text, bool dark, const FontSet& fonts, Rgb accent, float top, float row,
                  TopBarRequests& requests) {
  {
    FontScope font(fonts.heading, PRODUCT_SIZE);
    // With zero padding, no border and clear colours, the button looks like plain accent text. It
    // is centred on the font size alone, and the pops below match the four colours and two
    // variables pushed.
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0.0f);
    ImGui::PushStyleColor(ImGuiCol_Button, IM_COL32(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, IM_COL32(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, IM_COL32(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_Text, u32(accent));
    centre_in_row(top, row, ImGui::GetFontSize());
    if (ImGui::Button("ORVANE##home")) requests.home = true;
    ImGui::PopStyleColor(4);
    ImGui::PopStyleVar(2);
  }
  hover_text("Home");

  ImGui::SameLine(0.0f, 10.0f);
  const float available = ImGui::GetContentRegionAvail().x;
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ASK_PADDING);
  centre_in_row(top, row, ImGui::GetFontSize() + 2 * ASK_PADDING.y);
  // The field leaves room for the buttons: 800 points available give 800 − 190 − 70 = 540, and 300
  // give 160 − 70 = 90.
  text_input("##ask", ASK_HINT, ask_text, std::max(available - 190.0f, 160.0f) - 70.0f);
  note_text_field();
  ImGui::PopStyleVar();
  // A single-line field gives the focus up on Enter.
  const bool confirmed = ImGui::IsItemDeactivated() && enter_pressed();

  ImGui::SameLine();
  centre_in_row(top, row, ImGui::GetFrameHeight());
  ImGui::BeginDisabled(blank(ask_text));
  const bool ask_clicked = ImGui::Button("Ask");
  ImGui::EndDisabled();
  if (ask_clicked || confirmed) requests.ask = true;

  top_bar_right(dark, top, row, requests);
}

}  // namespace

float top_bar_height() {
  // The row is as tall as its tallest item: a framed button, the padded ask field or the product
  // name.
  return std::max({MIN_ROW_HEIGHT, ImGui::GetFrameHeight(), ImGui::GetFontSize() + 2 * ASK_PADDING.y, PRODUCT_SIZE});
}

TopBarRequests top_bar(std::string& ask_text, bool dark, const FontSet& fonts, Rgb accent) {
  TopBarRequests requests;
  top_bar_left(ask_text, dark, fonts, accent, ImGui::GetCursorPosY(), top_bar_height(), requests);
  return requests;
}

// Home clears the page and the last answer, then the other requests run in this order.
void apply_top_bar(AppState& app, const TopBarRequests& requests) {
  if (requests.home) {
    app.view = HomeView{};  // drops a page shown
    app.ask_answer.reset();
  }
  if (requests.ask) ask_from_box(app);
  if (requests.switch_theme) switch_theme(app);
  if (requests.about) app.about_open = true;
}

void ask_from_box(AppState& app) {
  const std::string question(ov::num::trim_white_space(app.ask_text));
  if (question.empty()) return;
  AskResult result = ask(question);
  if (AskNotice* notice = std::get_if<AskNotice>(&result)) {
    app.ask_answer.reset();
    app.ask_notice = std::move(*notice);
    app.scroll_to_top = true;  // the notice heads the column: a page scrolled down would hide it
    return;
  }
  // The model id refers to static text and survives the move below. The key is copied first
  // because moving the answer into the state may empty the hit's string.
  AskAnswer& answer = std::get<AskAnswer>(result);
  const std::string_view model_id = answer.hit.model_id;  // static text
  const std::string key = answer.hit.key;
  app.ask_notice.reset();
  app.ask_answer = std::move(answer);
  open_from_answer(app, model_id, key);
}

void switch_theme(AppState& app) {
  app.dark = !app.dark;
  apply_theme(app.dark);
  CapabilityPage* page = open_page(app);
  // Nothing to redraw with no page, no figures, or figures already drawn for the new theme.
  if (page == nullptr || page->figures.empty() || page->figures_dark == app.dark) return;
  // The job gets its own copy of each figure's fields, and the shared pointer keeps it alive for
  // the detached thread, which needs nothing of the page.
  auto job = std::make_shared<RerenderJob>();
  job->reply = app.reply_sender;
  job->ctx = app.repaint;
  job->request = app.request_counter;
  job->dark = app.dark;
  for (const FigureEntry& f : page->figures)
    job->figures.push_back(RenderedFigure{f.slug, f.title, f.caption, f.svg, f.image});
  // A thread that cannot start leaves the page its figures drawn for the old theme.
  spawn_detached([job] { rerender_figures(std::move(*job)); });
}

}  // namespace desktop
