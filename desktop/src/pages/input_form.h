// The input form card of a capability page: what to find, one value and unit editor per input,
// and the Compute and Reset buttons. It edits the page's form in place and only notes what the
// user asked for; the page acts on it after drawing.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/compute/reply_channel.h"
#include "desktop/data/capability_form.h"
#include "desktop/pages/app_state.h"
#include "desktop/ui/fonts.h"
#include "desktop/ui/theme.h"

namespace desktop {

// What the user asked of the form this frame. The form only ever sets them.
struct FormRequests {
  bool compute = false;
  bool reset = false;
};

// The colours, fonts and repaint handle the form draws with.
struct FormLook {
  const Palette& palette;
  const FontSet& fonts;
  const RepaintHandle& repaint;  // keeps the busy spinner turning
};

// The whole card body. `focus` is the symbol whose text field takes the keyboard focus.
void input_form(CapabilityPage& page, const FormLook& look, const std::optional<std::string>& focus,
                FormRequests& requests);

// One entry of a drop-down: its text, whether it shows as chosen, the value choosing it gives.
struct ChoiceEntry {
  std::string text;
  bool selected = false;
  std::string value;
  friend bool operator==(const ChoiceEntry&, const ChoiceEntry&) = default;
};

// The "Find" line's closed text and its entries, one per row ("{symbol} — {label}").
std::string target_text(std::span<const InputRow> rows, const std::optional<std::string>& target);
std::vector<ChoiceEntry> target_options(std::span<const InputRow> rows, const std::optional<std::string>& target);
void target_chooser(CapabilityForm& form, const FontSet& fonts);

// The entries of a choice or boolean drop-down: "— default —" first for an optional row.
std::vector<ChoiceEntry> choice_list(std::span<const std::string> choices, bool required, std::string_view value_text);

// The text a drop-down shows while closed.
std::string drop_down_text(const InputRow& row);

// The choices a row's drop-down offers, or none when its editor is a text field.
std::optional<std::vector<std::string>> drop_down_choices(const InputRow& row);

// The hint a row's text field shows while empty ("" for none).
std::string_view editor_hint(const InputRow& row);

// Whether a row has a unit field: its kind has a unit and is not dimensionless.
bool has_unit_field(const InputRow& row);

// How many rows share a line of the grid at this available width: 1 to 3.
int form_columns(float available);

// One line of the grid: the rows `indices`, one per column of `columns`.
void input_rows(std::span<const size_t> indices, int columns, std::vector<InputRow>& rows, const FormLook& look,
                const std::optional<std::string>& focus, bool& compute);
void input_label(const InputRow& row, const FormLook& look);
void input_editor(InputRow& row, const std::optional<std::string>& focus, bool& compute);

// The button line: Compute (disabled while busy), Reset, the spinner while busy, the offline note.
void form_buttons(bool busy, FormRequests& requests, const FormLook& look);

// A small upper-case heading in the bold family.
void section_label(const FontSet& fonts, Rgb colour, std::string_view text);

}  // namespace desktop
