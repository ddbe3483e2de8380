// The notice card of an unread question and the reading card of a read one.
#include "desktop/pages/ask_panels.h"

#include <imgui.h>

#include "desktop/pages/side_panel.h"
#include "desktop/ui/page_widgets.h"
#include "ov/text/unicode.h"

namespace desktop {
namespace {

constexpr std::string_view NOT_READ = "Not read";
constexpr std::string_view YOUR_QUESTION = "Your question: ";
constexpr std::string_view CLOSEST = "Closest capabilities:";
constexpr std::string_view READ_AS = "Read as:";
constexpr std::string_view YOUR_CHOICE = "(your choice)";
constexpr std::string_view READ_FROM = "Read from the question: {}.";
constexpr std::string_view OR_READ_AS = "Or read as:";
constexpr std::string_view LINK_GAP = "   ";  // between links, about the item spacing

// The model's display name in parentheses tells apart hits from different models.
std::string name_with_model(const SearchHit& hit) { return hit.name + " (" + hit.model_display + ")"; }

// The question as the cards repeat it is cut after a few lines' worth: a pasted text of any
// length would otherwise be wrapped and drawn in full every frame, past the toolkit's vertex
// limit of one draw list.
constexpr size_t MAX_SHOWN_QUESTION = 400;

void your_question(std::string_view ask_text, const Palette& palette, const FontSet& fonts) {
  std::string text(YOUR_QUESTION);
  // White space is trimmed before the length check, so padding does not push real text past the
  // cut.
  const std::string_view q = trim_white_space(ask_text);
  if (q.size() <= MAX_SHOWN_QUESTION) {
    text += q;
  } else {
    // Example: if byte 400 is the second byte of a two-byte character, cut steps back to 399, so
    // that character is left out whole rather than split.
    size_t cut = MAX_SHOWN_QUESTION;
    while (cut > 0 && (static_cast<unsigned char>(q[cut]) & 0xC0) == 0x80) --cut;  // not inside a character
    text += q.substr(0, cut);
    text += "…";
  }
  label(fonts.body, BODY_SIZE, u32(palette.muted), text, true, true);
}

// A heading run and link runs, one wrapping line; the link clicked.
std::optional<size_t> link_line(std::string_view heading, ImU32 heading_colour, std::span<const std::string> names,
                                const FontSet& fonts, ImU32 link_colour, std::string_view id) {
  // Each link run is tagged with its position in names, and that tag is what rich_text reports on
  // a click. The heading and the gap runs carry no tag.
  std::vector<TextRun> runs;
  runs.push_back({fonts.small, SMALL_SIZE, heading_colour, heading});
  for (size_t i = 0; i < names.size(); ++i) {
    runs.push_back({fonts.small, SMALL_SIZE, 0, LINK_GAP});
    runs.push_back({fonts.small, SMALL_SIZE, link_colour, names[i], static_cast<int>(i)});
  }
  const std::optional<int> clicked = rich_text(runs, ImGui::GetContentRegionAvail().x, id);
  if (!clicked) return std::nullopt;
  return static_cast<size_t>(*clicked);
}

ImU32 link_colour() { return ImGui::GetColorU32(ImGuiCol_NavHighlight); }

}  // namespace

std::string_view trim_white_space(std::string_view text) {
  // white_at gives the offset just past a white-space character at pos. It gives 0 when pos holds
  // no such character or no valid UTF-8, and the loops read 0 as no white space.
  auto white_at = [&](size_t pos) {
    const auto d = ov::text::decode_utf8(text, pos);
    return d && ov::text::is_white_space(d->cp) ? d->next : size_t{0};
  };
  size_t start = 0;
  while (start < text.size()) {
    const size_t next = white_at(start);
    if (next == 0) break;
    start = next;
  }
  size_t end = text.size();
  // Trailing characters are removed one whole character at a time. Trimming stops at one that is
  // not white space or does not decode to end exactly at end.
  while (end > start) {
    // Step back to the start of the last character.
    size_t back = end - 1;
    while (back > start && (static_cast<unsigned char>(text[back]) & 0xC0) == 0x80) --back;
    const auto d = ov::text::decode_utf8(text, back);
    if (!d || d->next != end || !ov::text::is_white_space(d->cp)) break;
    end = back;
  }
  // An all-white text gives an empty view; the result is a view into the caller's text.
  return text.substr(start, end - start);
}

std::string read_values_text(std::span<const AnswerValue> values) {
  std::string joined;
  for (size_t i = 0; i < values.size(); ++i) {
    const AnswerValue& v = values[i];
    if (i > 0) joined += ", ";
    joined += v.symbol + " = " + v.value;
    if (!v.unit.empty()) joined += " " + v.unit;
  }
  // The joined values go where READ_FROM has its placeholder. Example: x = 2 with unit m and n = 3
  // give "Read from the question: x = 2 m, n = 3."
  const size_t at = READ_FROM.find("{}");
  std::string out(READ_FROM.substr(0, at));
  out += joined;
  out += READ_FROM.substr(at + 2);
  return out;
}

std::optional<size_t> closest_list(Rgb muted, std::span<const SearchHit> hits, const FontSet& fonts) {
  std::vector<std::string> names;
  for (const SearchHit& hit : hits) names.push_back(name_with_model(hit));
  return link_line(CLOSEST, u32(muted), names, fonts, link_colour(), "closest");
}

std::optional<SearchHit> ask_notice_panel(std::string_view ask_text, const AskNotice& notice, const Palette& palette,
                                          const FontSet& fonts) {
  label(fonts.heading, BODY_SIZE, ImGui::GetColorU32(ImGuiCol_Text), NOT_READ, false);
  your_question(ask_text, palette, fonts);
  label(fonts.body, BODY_SIZE, u32(palette.error), notice.message);
  // No list is drawn when the notice names no closest capability.
  if (notice.closest.empty()) return std::nullopt;
  const std::optional<size_t> clicked = closest_list(palette.muted, notice.closest, fonts);
  if (!clicked) return std::nullopt;
  // The clicked index maps straight back to the hit, since the names were built from
  // notice.closest in the same order.
  return notice.closest[*clicked];
}

void other_reading_links(std::string_view name, const Palette& palette, const FontSet& fonts, bool own_reading) {
  const ImU32 text = ImGui::GetColorU32(ImGuiCol_Text);
  std::vector<TextRun> runs = {
      {fonts.heading, BODY_SIZE, text, READ_AS},
      {fonts.body, BODY_SIZE, text, " "},
      {fonts.heading, BODY_SIZE, u32(palette.accent), name},
  };
  // The "(your choice)" tag appears when this page is not the question's own reading but one
  // chosen from the others.
  if (!own_reading) {
    runs.push_back({fonts.body, BODY_SIZE, text, " "});
    runs.push_back({fonts.small, SMALL_SIZE, u32(palette.muted), YOUR_CHOICE});
  }
  rich_text(runs, ImGui::GetContentRegionAvail().x, "read as");
}

std::optional<size_t> alternative_readings_list(std::span<const SearchHit> others, const Palette& palette,
                                                const FontSet& fonts, const ModelEntry& model) {
  std::vector<std::string> names;
  for (const SearchHit& hit : others) {
    // Hits of the page's own model show just their name.
    names.push_back(hit.model_id == model.model_id ? hit.name : name_with_model(hit));
  }
  return link_line(OR_READ_AS, u32(palette.muted), names, fonts, link_colour(), "or read as");
}

std::optional<SearchHit> ask_reading_panel(const ModelEntry& model, const CapabilityPage& page, const Palette& palette,
                                           const FontSet& fonts, bool own_reading, std::string_view ask_text,
                                           const AskAnswer& answer) {
  other_reading_links(page.name, palette, fonts, own_reading);
  your_question(ask_text, palette, fonts);
  // The error and the values read belong to the question's own reading, so they show only when
  // this page is it.
  if (own_reading && !answer.answered && !answer.message.empty()) {
    label(fonts.body, BODY_SIZE, u32(palette.error), answer.message);
  }
  if (own_reading && !answer.values.empty()) {
    label(fonts.small, SMALL_SIZE, u32(palette.muted), read_values_text(answer.values));
  }
  // other_hits_next walks answer.others with this page as the reference. The hits it gives are
  // collected first, so a clicked index maps back to a hit.
  OtherHits walk{std::nullopt, answer.others, CapabilityRef{page.form.model_id, page.key}};
  std::vector<SearchHit> remaining;
  while (std::optional<SearchHit> hit = other_hits_next(walk)) remaining.push_back(std::move(*hit));
  if (remaining.empty()) return std::nullopt;
  const std::optional<size_t> clicked = alternative_readings_list(remaining, palette, fonts, model);
  if (!clicked) return std::nullopt;
  return remaining[*clicked];
}

}  // namespace desktop
