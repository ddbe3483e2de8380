// The input form: title and hint, the target chooser of a relation, the grid of input rows
// with their value editors and unit fields, and the button line.
#include "desktop/pages/input_form.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "desktop/ui/frame_pacing.h"
#include "desktop/ui/page_widgets.h"
#include "ov/text/fill.h"
#include "ov/text/unicode.h"

namespace desktop {
namespace {

// Heading of the form card, drawn in the heading font at card title size by input_form.
constexpr std::string_view TITLE = "Compute";
constexpr std::string_view HINT_RELATION =
    "Choose the quantity to find, fill in the others (any unit of the right kind), then press Compute.";
constexpr std::string_view HINT_PROCEDURE = "Fill in the inputs (prefilled with a worked example), then press Compute.";
constexpr std::string_view FIND = "Find";
constexpr std::string_view OPTIONAL_SUFFIX = " (optional)";
// The closed text of a required drop-down whose row has no value yet.
constexpr std::string_view CHOOSE = "— choose —";
// Serves twice: as the closed text of an optional drop-down with no value, and as the first entry
// of its list, whose value is the empty text.
constexpr std::string_view DEFAULT_CHOICE = "— default —";
constexpr std::string_view HINT_VECTOR = "e.g. 1, 2, 3";
constexpr std::string_view HINT_MATRIX = "e.g. [[1, 2], [3, 4]]";
constexpr std::string_view HINT_OPTIONAL = "leave empty for the default";
// The "{}" is filled by ov::text::fill with the row's default unit, in the tooltip of the unit
// field.
constexpr std::string_view UNIT_TIP = "Unit (any unit of the same kind, e.g. {})";
constexpr std::string_view COMPUTE = "Compute";
constexpr std::string_view COMPUTE_TIP = "Enter";
constexpr std::string_view RESET = "Reset";
constexpr std::string_view RESET_TIP = "Back to the worked example";
constexpr std::string_view OFFLINE = "Runs on this computer, offline.";

// form_columns divides the available width by this: a 700-point form gives floor(2.12), so 2 rows
// per line.
constexpr float COLUMN_WIDTH = 330.0f;
// Width kept free to the right of a value editor when its row has a unit field; the field itself
// is 12 points narrower, leaving room for the gap between them.
constexpr float UNIT_RESERVE = 96.0f;
constexpr float UNIT_FIELD_WIDTH = UNIT_RESERVE - 12.0f;
// Floor for editor and chooser widths, so a very narrow column still gives a usable, positive
// width.
constexpr float NARROWEST_EDITOR = 60.0f;
constexpr float WIDEST_CHOOSER = 460.0f;
constexpr ImU32 COMPUTE_FILL = IM_COL32(0xe0, 0x30, 0x6f, 0xff);
constexpr ImU32 WHITE = IM_COL32(0xff, 0xff, 0xff, 0xff);

// Builds "{symbol} — {label}", the text of the Find chooser when closed and of each of its
// entries.
std::string dash_pair(std::string_view symbol, std::string_view label) {
  std::string out(symbol);
  out += " — ";
  out += label;
  return out;
}

// A single-line text field on `text`; Enter leaving it asks for a compute.
void text_field(const char* id, std::string_view hint, std::string& text, float width, bool& compute) {
  // Copied into a std::string because text_input takes a C string, and a string_view need not end
  // in a NUL.
  const std::string hint_text(hint);
  text_input(id, hint_text.c_str(), text, width);
  note_text_field();
  // Compute is asked for only when the field loses focus in the same frame as Enter, so clicking
  // elsewhere or tabbing away does not compute.
  if (ImGui::IsItemDeactivated() && enter_pressed()) compute = true;
}

// A button drawn in its own fill and label font, at least `min` in size.
bool filled_button(std::string_view text, const ImFont* font, float size, ImU32 fill_colour, ImU32 text_colour,
                   ImVec2 min, bool enabled) {
  // Laid out by hand with ImGui internals: the box is the text size plus frame padding on each
  // side, but never smaller than `min`.
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  const ImGuiStyle& style = ImGui::GetStyle();
  const ImVec2 text_size = font->CalcTextSizeA(size, FLT_MAX, 0.0f, text.data(), text.data() + text.size());
  const ImVec2 box(std::max(min.x, text_size.x + 2 * style.FramePadding.x),
                   std::max(min.y, text_size.y + 2 * style.FramePadding.y));
  const ImVec2 pos = window->DC.CursorPos;
  const ImRect bb(pos, ImVec2(pos.x + box.x, pos.y + box.y));
  // The ID is hashed from the label text within the current ID scope.
  const ImGuiID id = window->GetID(text.data(), text.data() + text.size());
  // Space is reserved before ItemAdd, so the layout cursor advances even when the button is
  // clipped.
  ImGui::ItemSize(box, style.FramePadding.y);
  // ItemAdd and ButtonBehavior run inside the disabled scope, so a disabled button still takes its
  // place but never reports a press.
  ImGui::BeginDisabled(!enabled);
  const bool shown = ImGui::ItemAdd(bb, id);
  bool hovered = false, held = false;
  const bool pressed = shown && ImGui::ButtonBehavior(bb, id, &hovered, &held);
  ImGui::EndDisabled();
  // A clipped button draws nothing and reports no press.
  if (!shown) return false;
  ImVec4 f = ImGui::ColorConvertU32ToFloat4(fill_colour);
  // Disabled halves the fill's alpha, held darkens each channel to 85%, and hovered brightens it
  // by 10% capped at 1; red 0xe0 (0.878) becomes 0.966 on hover.
  if (!enabled) {
    f.w *= 0.5f;
  } else if (held) {
    f = ImVec4(f.x * 0.85f, f.y * 0.85f, f.z * 0.85f, f.w);
  } else if (hovered) {
    f = ImVec4(std::min(1.0f, f.x * 1.1f), std::min(1.0f, f.y * 1.1f), std::min(1.0f, f.z * 1.1f), f.w);
  }
  ImDrawList* painter = window->DrawList;
  painter->AddRectFilled(bb.Min, bb.Max, ImGui::ColorConvertFloat4ToU32(f), style.FrameRounding);
  ImVec4 t = ImGui::ColorConvertU32ToFloat4(text_colour);
  // The label fades to 60% alpha when disabled, separately from the fill.
  if (!enabled) t.w *= 0.6f;
  // Centres the label by splitting the box's slack evenly on both sides.
  painter->AddText(font, size, ImVec2(pos.x + (box.x - text_size.x) / 2, pos.y + (box.y - text_size.y) / 2),
                   ImGui::ColorConvertFloat4ToU32(t), text.data(), text.data() + text.size());
  return pressed;
}

// A turning arc as tall as one interactive row. It asks for the next frame itself.
void spinner(ImU32 colour, const RepaintHandle& repaint) {
  // The arc sits in a square one frame tall; Dummy reserves it, and the radius leaves 3 points of
  // margin inside.
  const float h = ImGui::GetFrameHeight();
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  ImGui::Dummy(ImVec2(h, h));
  const float r = h / 2 - 3;
  const ImVec2 c(pos.x + h / 2, pos.y + h / 2);
  // The angle advances 6 radians per second, wrapped into [0, 2π); each frame draws three quarters
  // of a turn from it.
  const float start = static_cast<float>(std::fmod(ImGui::GetTime() * 6.0, 2 * IM_PI));
  ImDrawList* painter = ImGui::GetWindowDrawList();
  painter->PathArcTo(c, r, start, start + IM_PI * 1.5f, 24);
  painter->PathStroke(colour, 0, 2.5f);
  // Asks for another frame each time it is drawn, so the arc keeps turning; once the spinner is no
  // longer drawn, these requests stop.
  repaint.request_repaint();
}

// Keeps the next item on this line when it fits in what is left of it.
void same_line_if_fits(float next_width) {
  // Measures from where the previous item's line ended, plus item spacing; when the next item
  // would pass the work rect's right edge, it wraps to a new line.
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  const float right = window->WorkRect.Max.x;
  if (window->DC.CursorPosPrevLine.x + spacing + next_width <= right) ImGui::SameLine();
}

}  // namespace

// No target gives empty text, and a target matching a row gives its dash pair; a target naming no
// row shows as the bare symbol.
std::string target_text(std::span<const InputRow> rows, const std::optional<std::string>& target) {
  if (!target) return "";
  for (const InputRow& row : rows) {
    if (row.symbol == *target) return dash_pair(row.symbol, row.label);
  }
  return *target;
}

// One entry per row, in row order; an entry is selected only when the target is set and equals
// that row's symbol.
std::vector<ChoiceEntry> target_options(std::span<const InputRow> rows, const std::optional<std::string>& target) {
  std::vector<ChoiceEntry> out;
  for (const InputRow& row : rows) {
    out.push_back({dash_pair(row.symbol, row.label), target == row.symbol, row.symbol});
  }
  return out;
}

void target_chooser(CapabilityForm& form, const FontSet& fonts) {
  label(fonts.heading, BODY_SIZE, ImGui::GetColorU32(ImGuiCol_Text), FIND, false);
  ImGui::SameLine();
  // Available width less 8, capped at 460 points, then floored at 60.
  const float width = std::min(ImGui::GetContentRegionAvail().x - 8, WIDEST_CHOOSER);
  ImGui::SetNextItemWidth(std::max(width, NARROWEST_EDITOR));
  const std::string shown = target_text(form.rows, form.target);
  if (ImGui::BeginCombo("##find", shown.c_str())) {
    for (const ChoiceEntry& entry : target_options(form.rows, form.target)) {
      // input_form builds its shown rows after this call, so a new target disappears from the grid
      // in the same frame.
      if (ImGui::Selectable(entry.text.c_str(), entry.selected)) form.target = entry.value;
    }
    ImGui::EndCombo();
  }
  note_widget("find");
}

// For choices {a, b} on an optional row with empty value_text, this gives [— default — (selected,
// value ""), a, b].
std::vector<ChoiceEntry> choice_list(std::span<const std::string> choices, bool required, std::string_view value_text) {
  std::vector<ChoiceEntry> out;
  if (!required) out.push_back({std::string(DEFAULT_CHOICE), value_text.empty(), ""});
  for (const std::string& choice : choices) out.push_back({choice, choice == value_text, choice});
  return out;
}

std::optional<std::vector<std::string>> drop_down_choices(const InputRow& row) {
  // Boolean rows offer the texts "true" and "false", choice rows their own list; every other input
  // type gets a text field.
  if (row.input_type == "boolean") return std::vector<std::string>{"true", "false"};
  if (row.input_type == "choice") return row.choices;
  return std::nullopt;
}

std::string drop_down_text(const InputRow& row) {
  // A chosen value shows as it is; otherwise the placeholder depends on whether the row is
  // required.
  if (!row.value_text.empty()) return row.value_text;
  return std::string(row.required ? CHOOSE : DEFAULT_CHOICE);
}

std::string_view editor_hint(const InputRow& row) {
  if (row.input_type == "vector") return HINT_VECTOR;
  if (row.input_type == "matrix") return HINT_MATRIX;
  // Vector and matrix hints win even for optional rows; a required scalar row gets an empty hint.
  return row.required ? std::string_view() : HINT_OPTIONAL;
}

// A default unit of "1" counts as dimensionless, so those rows get no unit field, the same as rows
// with no unit.
bool has_unit_field(const InputRow& row) { return !row.default_unit.empty() && row.default_unit != "1"; }

int form_columns(float available) {
  // 1200 points gives 3.6, capped to 3; 200 points gives 0, raised to 1.
  const float n = std::floor(available / COLUMN_WIDTH);
  if (!(n >= 1)) return 1;  // also for a width that is not a number
  return n >= 3 ? 3 : static_cast<int>(n);
}

void input_label(const InputRow& row, const FormLook& look) {
  std::string meaning = row.label;
  if (!row.required) meaning += OPTIONAL_SUFFIX;
  const TextRun runs[] = {
      {look.fonts.monospace, MONOSPACE_SIZE, u32(look.palette.accent), row.symbol},
      {look.fonts.small, SMALL_SIZE, u32(look.palette.muted), " "},
      {look.fonts.small, SMALL_SIZE, u32(look.palette.muted), meaning},
  };
  rich_text(runs, ImGui::GetContentRegionAvail().x, "label");
}

void input_editor(InputRow& row, const std::optional<std::string>& focus, bool& compute) {
  const bool unit = has_unit_field(row);
  // Available width less the unit reserve when there is a unit field, less 8, and never below 60.
  const float width = std::max(ImGui::GetContentRegionAvail().x - (unit ? UNIT_RESERVE : 0.0f) - 8, NARROWEST_EDITOR);
  if (std::optional<std::vector<std::string>> choices = drop_down_choices(row)) {
    ImGui::SetNextItemWidth(width);
    const std::string shown = drop_down_text(row);
    if (ImGui::BeginCombo("##value", shown.c_str())) {
      for (const ChoiceEntry& entry : choice_list(*choices, row.required, row.value_text)) {
        // Picking the default entry sets value_text to empty, which is how an optional row goes
        // back to its default.
        if (ImGui::Selectable(entry.text.c_str(), entry.selected)) row.value_text = entry.value;
        note_widget("choice:", entry.text);
      }
      ImGui::EndCombo();
    }
  } else {
    // SetKeyboardFocusHere acts on the next widget; only text-field rows can take the focus, so a
    // focus naming a drop-down row has no effect.
    if (focus && *focus == row.symbol) ImGui::SetKeyboardFocusHere();
    text_field("##value", editor_hint(row), row.value_text, width, compute);
  }
  note_widget("value:", row.symbol);
  if (!unit) return;
  ImGui::SameLine();
  // The unit field shares the compute flag, so Enter there computes too.
  text_field("##unit", "", row.unit_text, UNIT_FIELD_WIDTH, compute);
  if (ImGui::IsItemHovered()) hover_text(ov::text::fill(UNIT_TIP, row.default_unit));
  note_widget("unit:", row.symbol);
}

void input_rows(std::span<const size_t> indices, int columns, std::vector<InputRow>& rows, const FormLook& look,
                const std::optional<std::string>& focus, bool& compute) {
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  const float available = ImGui::GetContentRegionAvail().x;
  // Equal cells after the gaps between columns, at least 1 point: 700 available, 2 columns and
  // spacing 8 give 346.
  const float cell =
      std::max((available - spacing * static_cast<float>(columns - 1)) / static_cast<float>(columns), 1.0f);
  const ImVec2 line = ImGui::GetCursorScreenPos();
  float bottom = line.y;
  for (size_t c = 0; c < indices.size(); ++c) {
    const size_t i = indices[c];
    // Each cell starts at the line's top, so cells of different heights still line up side by
    // side.
    ImGui::SetCursorScreenPos(ImVec2(line.x + static_cast<float>(c) * (cell + spacing), line.y));
    ImGui::BeginGroup();
    {
      Region region(cell);
      // The ID is the row's index in the full list, so "##value" and "##unit" stay distinct per
      // row and unchanged when other rows are hidden.
      ImGui::PushID(static_cast<int>(i));
      input_label(rows[i], look);
      input_editor(rows[i], focus, compute);
      ImGui::PopID();
    }
    ImGui::EndGroup();
    // Tracks the tallest cell, so the next line starts below all of them.
    bottom = std::max(bottom, ImGui::GetItemRectMax().y);
  }
  // Back to the left edge, under the tallest cell plus vertical spacing.
  ImGui::SetCursorScreenPos(ImVec2(line.x, bottom + ImGui::GetStyle().ItemSpacing.y));
}

void form_buttons(bool busy, FormRequests& requests, const FormLook& look) {
  // Disabled while busy, so no second compute can be asked for from this button until the page
  // stops being busy.
  if (filled_button(COMPUTE, look.fonts.heading, 14.0f, COMPUTE_FILL, WHITE, ImVec2(110, 30), !busy)) {
    requests.compute = true;
  }
  hover_text(COMPUTE_TIP);
  note_widget("Compute");

  const ImGuiStyle& style = ImGui::GetStyle();
  // Wide enough for its text and padding, and at least 80 points.
  const float reset_width =
      std::max(80.0f, ImGui::CalcTextSize(RESET.data(), RESET.data() + RESET.size()).x + 2 * style.FramePadding.x);
  same_line_if_fits(reset_width);
  const std::string reset(RESET);
  if (ImGui::Button(reset.c_str(), ImVec2(reset_width, 30))) requests.reset = true;
  hover_text(RESET_TIP);
  note_widget("Reset");

  if (busy) {
    same_line_if_fits(ImGui::GetFrameHeight());
    spinner(u32(look.palette.muted), look.repaint);
  }
  const float note_width =
      look.fonts.small->CalcTextSizeA(SMALL_SIZE, FLT_MAX, 0.0f, OFFLINE.data(), OFFLINE.data() + OFFLINE.size()).x;
  same_line_if_fits(note_width);
  // Centred on the buttons' line.
  const float offset = std::max(0.0f, (30.0f - SMALL_SIZE) / 2);
  // Lowers the small note by half the difference between the 30-point buttons and the text size.
  ImGui::SetCursorPosY(ImGui::GetCursorPosY() + offset);
  label(look.fonts.small, SMALL_SIZE, u32(look.palette.muted), OFFLINE);
}

void input_form(CapabilityPage& page, const FormLook& look, const std::optional<std::string>& focus,
                FormRequests& requests) {
  CapabilityForm& form = page.form;
  label(look.fonts.heading, CARD_TITLE_SIZE, u32(look.palette.text), TITLE);
  // A choosable target means a relation solved for any one quantity; otherwise the form is a fixed
  // procedure.
  label(look.fonts.small, SMALL_SIZE, u32(look.palette.muted), form.target_choosable ? HINT_RELATION : HINT_PROCEDURE);
  gap(6);
  if (form.target_choosable) {
    target_chooser(form, look.fonts);
    gap(4);
  }

  // The row chosen as the target is the unknown, so it gets no editor; with no target, every row
  // is shown.
  std::vector<size_t> shown;
  for (size_t i = 0; i < form.rows.size(); ++i) {
    if (!form.target || form.rows[i].symbol != *form.target) shown.push_back(i);
  }
  const int columns = form_columns(ImGui::GetContentRegionAvail().x);
  // Groups of `columns` rows per line; the last group may be shorter but keeps the same cell
  // width, so 5 rows in 3 columns give lines of 3 and 2.
  for (size_t start = 0; start < shown.size(); start += static_cast<size_t>(columns)) {
    const size_t n = std::min(static_cast<size_t>(columns), shown.size() - start);
    input_rows(std::span(shown).subspan(start, n), columns, form.rows, look, focus, requests.compute);
    gap(4);
  }
  gap(6);
  form_buttons(page.busy, requests, look);
}

void section_label(const FontSet& fonts, Rgb colour, std::string_view text) {
  // The text is upper-cased before drawing.
  label(fonts.heading, LABEL_HEADING_SIZE, u32(colour), ov::text::to_upper(text), false);
}

}  // namespace desktop
