// Wrapped text: lines that break at spaces and between the items of a list, and a paragraph
// drawn from them. The toolkit's own word wrap also breaks after other punctuation, which
// splits a number such as 5.76825 after its point.
#pragma once

#include <imgui.h>

#include <cstddef>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

namespace desktop {

// One line of a wrapped text: its bytes [begin, end), without the spaces it broke at, and its
// width.
struct WrappedLine {
  size_t begin = 0;
  size_t end = 0;
  float width = 0;
  friend bool operator==(const WrappedLine&, const WrappedLine&) = default;
};

// The width of one character (a code point; invalid UTF-8 reads as U+FFFD).
using CharAdvance = std::function<float(unsigned int)>;

// Where a run of characters without spaces may break in one paragraph (a text without line
// feeds): after a semicolon, and after a comma that ends an item of a list. A list written
// without spaces ("[5.86e-82,6.1e-73]", as a list's text is copied) breaks after each of its
// commas; outside brackets a comma between two digits belongs to a number ("1,234,567.89",
// "0,5") and never breaks.
class ItemBreaks {
 public:
  explicit ItemBreaks(std::string_view text) : text_(text) {}
  // The end of the piece that starts at byte `from`: the next space, or just after the first
  // comma or semicolon before it where the text may break. Calls go left to right, each `from`
  // at or past the end last returned; the brackets in the bytes passed over still count. The
  // wrapper cuts a piece too wide for a line itself, and the rest of it keeps this end.
  size_t piece_end(size_t from);

 private:
  std::string_view text_;
  size_t scanned_ = 0;  // the brackets before this byte are counted in depth_
  int depth_ = 0;
};

// Where a text breaks besides line feeds and spaces.
enum class BreakRule {
  ITEMS,        // also where ItemBreaks allows: prose, values and lists
  SPACES_ONLY,  // an equation's plain text, whose commas separate a function's arguments
};

// A stretch of a text measured with advances of its own, as a run of one font and size. A
// whole span (a link) never breaks inside and is never cut: it overflows a line it is wider
// than.
struct WrapSpan {
  size_t end = 0;  // the byte after it; the spans of a text follow each other from byte 0
  CharAdvance advance;
  bool whole = false;
};

// The part of a wrapped line that lies in one span, and where it starts on its line.
struct WrappedPiece {
  size_t line = 0;
  size_t span = 0;
  size_t begin = 0;
  size_t end = 0;
  float x = 0;
  float width = 0;
  friend bool operator==(const WrappedPiece&, const WrappedPiece&) = default;
};

// The lines of a wrapped text and their pieces, line by line and left to right. An empty line
// has no piece.
struct WrappedText {
  std::vector<WrappedLine> lines;
  std::vector<WrappedPiece> pieces;
};

// Breaks `text` into lines no wider than `width`: at a line feed, and else only at spaces
// (U+0020) and, by `rule`, where ItemBreaks allows, a line taking as many words as fit. Words
// run on across spans: only a space or an item's end breaks them. A word wider than a whole
// line is cut, as the last resort, after the last character that fits (each line holds at
// least one). The spaces a line breaks at belong to no line; a paragraph's leading spaces stay
// on its first line. An empty text, and every empty paragraph, is one empty line. A width that
// is not a positive number breaks at line feeds only. Bytes past the last span are zero wide.
WrappedText wrap_spans(std::string_view text, std::span<const WrapSpan> spans, float width,
                       BreakRule rule = BreakRule::ITEMS);

// The lines of `text` as one span of `advance`.
std::vector<WrappedLine> wrap_text(std::string_view text, float width, const CharAdvance& advance);

// The same with the advances of `font` at `size` points, as the toolkit measures text.
std::vector<WrappedLine> wrap_text(std::string_view text, float width, const ImFont& font, float size);

// How many bytes of `text` fit in `width`: whole characters, at least one of a text that is not
// empty.
size_t fitting_prefix(std::string_view text, float width, const CharAdvance& advance);

// The advance function of `font` at `size` points.
CharAdvance font_advance(const ImFont& font, float size);

// One paragraph at the cursor as one item: `text` in `font` at `size` points, wrapped at
// `wrap_width` (a width that is not positive wraps only at line feeds), slanted when `italic`.
// Only the lines inside the clip rectangle are drawn, so a text of any length costs its
// wrapping and a screenful of drawing.
void paragraph(const ImFont* font, float size, ImU32 colour, std::string_view text, float wrap_width,
               bool italic = false);

}  // namespace desktop
