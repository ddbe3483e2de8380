// The answer card (headline, value boxes with Copy, title, assumptions, timing), the
// explanation card and the figure cards of a capability page.
#include "desktop/pages/result_panel.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "desktop/ui/page_widgets.h"
#include "ov/text/fill.h"
#include "ov/text/unicode.h"

namespace desktop {
namespace {

constexpr std::string_view COMPUTED_IN = "Computed in {} on this computer.";
constexpr std::string_view ASSUMES = "Assumes: {}";
constexpr std::string_view COPY = "Copy";
constexpr std::string_view COPY_TIP = "Copy every digit";
constexpr std::string_view EXPLANATION_TITLE = "What this means";
constexpr std::string_view NOT_DRAWN = "This figure could not be drawn.";
constexpr std::string_view CUT_MARK = " …";

constexpr float NAME_SIZE = 17.0f;
constexpr float VALUE_SIZE = 19.0f;
constexpr float UNIT_SIZE = 16.0f;
constexpr float FIGURE_TITLE_SIZE = 15.0f;
constexpr float COPY_RESERVE = 60.0f;  // the value line wraps this much short of the box
constexpr float TWO_FIGURES_WIDTH = 900.0f;
constexpr float FIGURE_SHOWN_SCALE = 0.8f;  // drawn at scale 2, shown at 1.6 times its size

// Writes `value` with exactly `digits` decimals; NaN gets its own text, and a failed conversion
// gives "inf" instead of a partial buffer.
std::string fixed(double value, int digits) {
  if (std::isnan(value)) return "NaN";
  char buffer[400];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, digits);
  if (ec != std::errc()) return "inf";
  return std::string(buffer, end);
}

}  // namespace

std::string_view headline(std::string_view outcome) {
  if (outcome == "SOLVED") return "Answer";
  if (outcome == "NO_SOLUTION") return "No admissible answer";
  if (outcome == "UNRECOGNIZED_FORMAT") return "Not understood";
  if (outcome == "AMBIGUOUS") return "More than one reading";
  if (outcome == "OUT_OF_SCOPE") return "Outside this model";
  if (outcome == "MISSING_INPUT") return "A value is missing";
  if (outcome == "INVALID_INPUT") return "An input cannot be used";
  return "Not computed";
}

std::string elapsed_text(double e) {
  std::string time;
  if (e < 1) {
    time = fixed(e, 2);
  } else if (e < 100) {
    time = fixed(e, 1);
  } else {
    time = fixed(e, 0);
  }
  return ov::text::fill(COMPUTED_IN, time + " ms");
}

// Cuts at the byte offset of the SHOWN_VALUE_CHARS-th character, not the byte count. A text no
// longer than that comes back whole, with no CUT_MARK.
std::string shown_value(std::string_view text) {
  const size_t cut = ov::text::byte_offset(text, SHOWN_VALUE_CHARS);
  if (cut >= text.size()) return std::string(text);
  std::string out(text.substr(0, cut));
  out += CUT_MARK;
  return out;
}

// Built from copy_text, not the possibly cut display text, so the clipboard gets every digit. For
// example, "12.5" with unit "J" gives "12.5 J", and an empty unit adds no space.
std::string copy_text(const ResultRow& row) {
  std::string out = row.copy_text;
  if (!row.unit.empty()) {
    out += ' ';
    out += row.unit;
  }
  return out;
}

void copy_button(const ResultRow& row) {
  const std::string copy(COPY);
  if (ImGui::SmallButton(copy.c_str())) {
    const std::string text = copy_text(row);
    ImGui::SetClipboardText(text.c_str());
  }
  hover_text(COPY_TIP);
  note_widget("copy:", row.name);
}

// The value line wraps COPY_RESERVE points short of the box, so the first line leaves room for the
// Copy button. The button is then placed over that space, and the cursor is put back below the
// value so the next item follows the text rather than the button.
void value_with_copy(const ResultRow& row, const Palette& palette, const FontSet& fonts) {
  const float available = ImGui::GetContentRegionAvail().x;
  const std::string value = shown_value(row.text);
  const std::string unit = row.unit.empty() ? std::string() : " " + row.unit;
  const ImFont* proportional = fonts.body;
  const TextRun runs[] = {
      {fonts.monospace, NAME_SIZE, u32(palette.accent), row.name},
      {fonts.monospace, NAME_SIZE, u32(palette.muted), " = "},
      {fonts.heading, VALUE_SIZE, u32(palette.text), value},
      {proportional, UNIT_SIZE, u32(palette.text), unit},
  };
  const ImVec2 line_start = ImGui::GetCursorScreenPos();
  rich_text(runs, available - COPY_RESERVE, "value");
  hover_text(row.copy_text);
  const ImVec2 after = ImGui::GetCursorScreenPos();

  // The button at the right end of the value's first line.
  const ImGuiStyle& style = ImGui::GetStyle();
  // Matches the width of a SmallButton: text width plus horizontal frame padding on both sides.
  const float button_width = ImGui::CalcTextSize(COPY.data(), COPY.data() + COPY.size()).x + 2 * style.FramePadding.x;
  // Clamped at 0 so that in a box narrower than the button it starts at the line's left edge, not
  // before it.
  ImGui::SetCursorScreenPos(ImVec2(line_start.x + std::max(0.0f, available - button_width), line_start.y));
  copy_button(row);
  ImGui::SetCursorScreenPos(after);
}

void result_values(const ResultRow& row, const Palette& palette, const FontSet& fonts) {
  value_with_copy(row, palette, fonts);
  if (!row.label.empty()) label(fonts.small, SMALL_SIZE, u32(palette.muted), row.label);
}

// An unsolved result shows only its headline in the error colour and its message. It has no value
// boxes, title, assumptions or timing.
void result_panel(const ComputeResult& result, const Palette& palette, const FontSet& fonts) {
  label(fonts.heading, CARD_TITLE_SIZE, u32(result.solved ? palette.good : palette.error), headline(result.outcome));
  if (!result.solved) {
    label(fonts.body, BODY_SIZE, ImGui::GetColorU32(ImGuiCol_Text), result.message);
    return;
  }
  const float width = ImGui::GetContentRegionAvail().x;
  for (size_t i = 0; i < result.rows.size(); ++i) {
    // Each box gets its own ID scope, so the equal "Copy" labels of different rows are distinct
    // widgets.
    ImGui::PushID(static_cast<int>(i));
    {
      // The inner scope ends the frame before PopID, so the box closes inside its row's ID scope.
      Framed box(FrameStyle{u32(palette.inset), 0, 0, 8.0f, ImVec2(12, 8)}, width);
      result_values(result.rows[i], palette, fonts);
    }
    ImGui::PopID();
    gap(2);
  }
  if (!result.title.empty()) label(fonts.small, SMALL_SIZE, u32(palette.muted), result.title);
  if (!result.assumptions.empty()) {
    std::string joined;
    // Joined with "; ", so ["g = 9.81", "no drag"] shows as "Assumes: g = 9.81; no drag".
    for (size_t i = 0; i < result.assumptions.size(); ++i) {
      if (i > 0) joined += "; ";
      joined += result.assumptions[i];
    }
    label(fonts.small, SMALL_SIZE, u32(palette.muted), ov::text::fill(ASSUMES, joined));
  }
  label(fonts.small, SMALL_SIZE, u32(palette.muted), elapsed_text(result.elapsed_ms));
}

void explanation_panel(std::string_view explanation, const Palette& palette, const FontSet& fonts) {
  label(fonts.heading, CARD_TITLE_SIZE, u32(palette.text), EXPLANATION_TITLE);
  label(fonts.body, BODY_SIZE, ImGui::GetColorU32(ImGuiCol_Text), explanation);
}

// Two figures per line from TWO_FIGURES_WIDTH points up; for example, 900 gives 2 and 899 gives 1.
int figure_columns(float available) { return available >= TWO_FIGURES_WIDTH ? 2 : 1; }

void figure_image(const FigureEntry& figure, float width, float height) {
  if (!figure.texture) return;
  // The texture's id is widened through uintptr_t before it is cast to ImTextureID.
  const auto id = static_cast<std::uintptr_t>(figure.texture->id());
  ImGui::Image(reinterpret_cast<ImTextureID>(id), ImVec2(width, height));
}

void figure_card(const FigureEntry& figure, const Palette& palette, const FontSet& fonts) {
  label(fonts.heading, FIGURE_TITLE_SIZE, u32(palette.text), figure.title);
  // A missing texture or image, or a zero side, shows NOT_DRAWN. The zero check also keeps the h /
  // w division below from dividing by zero.
  if (!figure.texture || !figure.image || figure.image->width == 0 || figure.image->height == 0) {
    label(fonts.body, BODY_SIZE, u32(palette.error), NOT_DRAWN);
  } else {
    const float w = static_cast<float>(figure.image->width);
    const float h = static_cast<float>(figure.image->height);
    // Shown at FIGURE_SHOWN_SCALE of its pixel width, but no wider than the card and at least 1
    // point. The height keeps the aspect ratio: a 1000×500 image in 600 points shows as min(600,
    // 800) = 600 by 300.
    const float shown = std::max(1.0f, std::min(ImGui::GetContentRegionAvail().x, FIGURE_SHOWN_SCALE * w));
    figure_image(figure, shown, shown * h / w);
  }
  if (!figure.caption.empty()) label(fonts.small, SMALL_SIZE, u32(palette.muted), figure.caption);
}

// Every figure in the span is placed on this one line, so the caller passes at most `columns`
// figures.
void figure_grid(std::span<const FigureEntry> figures, int columns, const Palette& palette, const FontSet& fonts) {
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  const float available = ImGui::GetContentRegionAvail().x;
  const float n = static_cast<float>(std::max(columns, 1));
  // Equal cells share the width less the gaps, with at least 40 points each: 1000 points, spacing
  // 8 and 2 columns give (1000 − 8) / 2 = 496.
  const float cell = std::max((available - spacing * (n - 1)) / n, 40.0f);
  const ImVec2 line = ImGui::GetCursorScreenPos();
  float bottom = line.y;
  for (size_t c = 0; c < figures.size(); ++c) {
    ImGui::SetCursorScreenPos(ImVec2(line.x + static_cast<float>(c) * (cell + spacing), line.y));
    ImGui::PushID(static_cast<int>(c));
    {
      Framed card(FrameStyle{u32(palette.card), u32(palette.border), 1.0f, 10.0f, ImVec2(16, 16)}, cell);
      figure_card(figures[c], palette, fonts);
    }
    ImGui::PopID();
    // Tracks the tallest card, so the cursor ends below all of them whatever their heights.
    bottom = std::max(bottom, ImGui::GetItemRectMax().y);
  }
  ImGui::SetCursorScreenPos(ImVec2(line.x, bottom + ImGui::GetStyle().ItemSpacing.y));
}

}  // namespace desktop
