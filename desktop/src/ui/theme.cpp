// The dark and light looks: palette colours mapped onto the toolkit's style colours.
#include "desktop/ui/theme.h"

#include <imgui.h>

#include <algorithm>
#include <charconv>

namespace desktop {
namespace {

// Straight-alpha colour for the toolkit; alpha as a fraction.
ImVec4 col(Rgb c, float alpha = 1.0f) { return ImVec4(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, alpha); }
ImVec4 gray(int n) { return col(Rgb{std::uint8_t(n), std::uint8_t(n), std::uint8_t(n)}); }

constexpr float BODY_SIZE = 14.5f;
constexpr float MIN_WIDGET_HEIGHT = 26.0f;

}  // namespace

Palette palette(bool dark) {
  if (dark) {
    return Palette{.background = {0x12, 0x11, 0x17},
                   .panel = {0x17, 0x16, 0x1d},
                   .card = {0x1d, 0x1c, 0x25},
                   .border = {0x30, 0x2e, 0x3b},
                   .text = {0xe8, 0xe6, 0xef},
                   .muted = {0xa0, 0x9d, 0xac},
                   .accent = {0xff, 0x5c, 0x93},
                   .good = {0x3d, 0xd6, 0x9b},
                   .error = {0xff, 0x8a, 0x7a},
                   .inset = {0x14, 0x13, 0x1a}};
  }
  return Palette{.background = {0xf5, 0xf4, 0xf8},
                 .panel = {0xee, 0xec, 0xf3},
                 .card = {0xff, 0xff, 0xff},
                 .border = {0xe0, 0xde, 0xe8},
                 .text = {0x1d, 0x1b, 0x26},
                 .muted = {0x6b, 0x68, 0x78},
                 .accent = {0xe0, 0x30, 0x6f},
                 .good = {0x12, 0x8a, 0x5e},
                 .error = {0xb4, 0x3a, 0x2a},
                 .inset = {0xfa, 0xf9, 0xfc}};
}

bool start_dark(const std::optional<std::string>& theme_option) {
  if (theme_option == "dark") return true;
  if (theme_option == "light") return false;
  // The window layer reports no platform theme, so the fallback decides.
  return true;
}

void set_text_styles(ImGuiStyle& style) {
  style.ItemSpacing = ImVec2(8.0f, 7.0f);
  // The toolkit has no minimum widget height; the vertical padding grows until a widget in the
  // body text reaches it.
  style.FramePadding = ImVec2(10.0f, std::max(5.0f, (MIN_WIDGET_HEIGHT - BODY_SIZE) / 2.0f));
}

void apply_theme(bool dark) {
  ImGuiStyle style;  // the toolkit's defaults, so nothing of an earlier theme survives
  if (dark) {
    ImGui::StyleColorsDark(&style);
  } else {
    ImGui::StyleColorsLight(&style);
  }
  const Palette p = palette(dark);
  ImVec4* c = style.Colors;

  c[ImGuiCol_Text] = col(p.text);
  c[ImGuiCol_TextDisabled] = col(p.muted);
  c[ImGuiCol_WindowBg] = col(p.background);
  c[ImGuiCol_ChildBg] = ImVec4(0, 0, 0, 0);
  c[ImGuiCol_PopupBg] = col(p.card);
  c[ImGuiCol_Border] = col(p.border);
  c[ImGuiCol_BorderShadow] = ImVec4(0, 0, 0, 0);

  // Text fields sit on the inset colour in every state; their outline shows the interaction.
  c[ImGuiCol_FrameBg] = col(p.inset);
  c[ImGuiCol_FrameBgHovered] = col(p.inset);
  c[ImGuiCol_FrameBgActive] = col(p.inset);

  c[ImGuiCol_TitleBg] = col(p.card);
  c[ImGuiCol_TitleBgActive] = col(p.card);
  c[ImGuiCol_TitleBgCollapsed] = col(p.card);
  c[ImGuiCol_MenuBarBg] = col(p.panel);

  c[ImGuiCol_Button] = dark ? gray(60) : gray(230);
  c[ImGuiCol_ButtonHovered] = dark ? gray(70) : gray(220);
  c[ImGuiCol_ButtonActive] = dark ? gray(55) : gray(165);

  // Selection in the accent colour: 0.45 of it in the dark theme, 0.25 in the light one.
  const float selection_alpha = dark ? 0.45f : 0.25f;
  c[ImGuiCol_Header] = col(p.accent, selection_alpha);
  c[ImGuiCol_HeaderHovered] = dark ? gray(70) : gray(220);
  c[ImGuiCol_HeaderActive] = dark ? gray(55) : gray(165);
  c[ImGuiCol_TextSelectedBg] = col(p.accent, selection_alpha);
  c[ImGuiCol_NavHighlight] = col(p.accent);
  c[ImGuiCol_CheckMark] = col(p.accent);
  c[ImGuiCol_SliderGrab] = col(p.accent);
  c[ImGuiCol_SliderGrabActive] = col(p.accent);

  c[ImGuiCol_Separator] = col(p.border);
  c[ImGuiCol_SeparatorHovered] = dark ? gray(150) : gray(105);
  c[ImGuiCol_SeparatorActive] = col(p.accent);
  c[ImGuiCol_ResizeGrip] = ImVec4(0, 0, 0, 0);
  c[ImGuiCol_ResizeGripHovered] = dark ? gray(150) : gray(105);
  c[ImGuiCol_ResizeGripActive] = col(p.accent);

  c[ImGuiCol_ScrollbarBg] = ImVec4(0, 0, 0, 0);
  c[ImGuiCol_ScrollbarGrab] = dark ? gray(60) : gray(200);
  c[ImGuiCol_ScrollbarGrabHovered] = dark ? gray(70) : gray(180);
  c[ImGuiCol_ScrollbarGrabActive] = dark ? gray(90) : gray(165);

  c[ImGuiCol_TableHeaderBg] = col(p.panel);
  c[ImGuiCol_TableBorderStrong] = col(p.border);
  c[ImGuiCol_TableBorderLight] = col(p.border);
  c[ImGuiCol_TableRowBg] = ImVec4(0, 0, 0, 0);
  c[ImGuiCol_TableRowBgAlt] = col(p.panel);  // the faint stripes
  c[ImGuiCol_PlotLines] = col(p.accent);
  c[ImGuiCol_PlotHistogram] = col(p.accent);
  c[ImGuiCol_ModalWindowDimBg] = ImVec4(0, 0, 0, dark ? 96 / 255.0f : 25 / 255.0f);

  style.WindowRounding = 10.0f;
  style.WindowBorderSize = 1.0f;
  style.ChildRounding = 10.0f;
  style.PopupRounding = 6.0f;
  style.PopupBorderSize = 1.0f;
  style.FrameRounding = 6.0f;
  style.FrameBorderSize = 1.0f;
  style.GrabRounding = 6.0f;
  style.TabRounding = 6.0f;
  style.ScrollbarRounding = 6.0f;
  set_text_styles(style);

  ImGui::GetStyle() = style;
}

std::string group_thousands(std::uint64_t value) {
  char digits[24];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
  (void)ec;  // 20 digits always fit
  const std::size_t n = static_cast<std::size_t>(end - digits);
  std::string out;
  out.reserve(n + n / 3);
  for (std::size_t i = 0; i < n; ++i) {
    if (i != 0 && (n - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

}  // namespace desktop
