// Greedy line breaking at spaces and between list items, measured with the font atlas's
// advances.
#include "desktop/ui/text_wrap.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace desktop {
namespace {

constexpr float ITALIC_SLANT = 0.2f;  // horizontal shift per point above the baseline

// The code point at `pos` and its length in bytes (at least 1).
unsigned int char_at(std::string_view text, size_t pos, size_t& length) {
  unsigned int c = static_cast<unsigned char>(text[pos]);
  if (c < 0x80) {
    length = 1;
    return c;
  }
  const int n = ImTextCharFromUtf8(&c, text.data() + pos, text.data() + text.size());
  length = n > 0 ? static_cast<size_t>(n) : 1;
  return c;
}

float width_of(std::string_view text, const CharAdvance& advance) {
  float w = 0;
  for (size_t pos = 0, n = 0; pos < text.size(); pos += n) w += advance(char_at(text, pos, n));
  return w;
}

// The bytes of the whole characters at the start of `text` that fit in `width` (at least one),
// and their width in `fitted`.
size_t fit(std::string_view text, float width, const CharAdvance& advance, float& fitted) {
  float x = 0;
  size_t pos = 0, n = 0;
  while (pos < text.size()) {
    const float w = advance(char_at(text, pos, n));
    if (pos > 0 && x + w > width) break;
    x += w;
    pos += n;
  }
  fitted = x;
  return std::min(pos, text.size());
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Lays out one paragraph (no line feed inside) that starts at byte `offset` of the whole text.
void wrap_paragraph(std::string_view para, size_t offset, float width, const CharAdvance& advance,
                    std::vector<WrappedLine>& lines) {
  const float space = advance(' ');
  ItemBreaks breaks(para);
  WrappedLine line{offset, offset, 0};
  bool has_word = false;
  size_t pos = 0;
  while (pos < para.size()) {
    const size_t word_start = std::min(para.find_first_not_of(' ', pos), para.size());
    if (word_start == para.size()) break;
    const size_t word_end = breaks.piece_end(word_start);
    const float gap = space * static_cast<float>(word_start - pos);
    std::string_view word = para.substr(word_start, word_end - word_start);
    float w = width_of(word, advance);
    pos = word_end;
    if (has_word) {
      if (line.width + gap + w <= width) {
        line.width += gap + w;
        line.end = offset + word_end;
        continue;
      }
      lines.push_back(line);
      line = WrappedLine{offset + word_start, offset + word_start, 0};
    }
    // The first word of a line; only the paragraph's first line keeps the spaces before it.
    float lead = line.begin == offset ? gap : 0.0f;
    size_t at = word_start;
    if (lead + w > width) {
      // Cut into pieces that fill whole lines; what is left starts the next line.
      for (;;) {
        float piece = 0;
        const size_t n = fit(word, std::max(width - lead, 0.0f), advance, piece);
        if (n >= word.size()) {
          w = piece;
          break;
        }
        lines.push_back(WrappedLine{line.begin, offset + at + n, lead + piece});
        word.remove_prefix(n);
        at += n;
        line = WrappedLine{offset + at, offset + at, 0};
        lead = 0;
      }
    }
    line.width = lead + w;
    line.end = offset + word_end;
    has_word = true;
  }
  lines.push_back(line);
}

}  // namespace

size_t ItemBreaks::piece_end(size_t from) {
  for (; scanned_ < from && scanned_ < text_.size(); ++scanned_) {
    const char c = text_[scanned_];
    if (c == '[' || c == '{') ++depth_;
    if ((c == ']' || c == '}') && depth_ > 0) --depth_;
  }
  for (size_t i = std::max(from, scanned_); i < text_.size(); ++i) {
    const char c = text_[i];
    if (c == ' ' || c == '\n') return i;
    scanned_ = i + 1;
    if (c == '[' || c == '{') ++depth_;
    if ((c == ']' || c == '}') && depth_ > 0) --depth_;
    if (c == ';') return i + 1;
    if (c == ',' &&
        (depth_ > 0 || i == 0 || i + 1 == text_.size() || !is_digit(text_[i - 1]) || !is_digit(text_[i + 1])))
      return i + 1;
  }
  return text_.size();
}

size_t fitting_prefix(std::string_view text, float width, const CharAdvance& advance) {
  float fitted = 0;
  return fit(text, width, advance, fitted);
}

std::vector<WrappedLine> wrap_text(std::string_view text, float width, const CharAdvance& advance) {
  if (!(width > 0)) width = std::numeric_limits<float>::infinity();
  std::vector<WrappedLine> lines;
  size_t start = 0;
  for (;;) {
    const size_t end = std::min(text.find('\n', start), text.size());
    wrap_paragraph(text.substr(start, end - start), start, width, advance, lines);
    if (end == text.size()) break;
    start = end + 1;
  }
  return lines;
}

CharAdvance font_advance(const ImFont& font, float size) {
  const float scale = font.FontSize > 0 ? size / font.FontSize : 1.0f;
  return [&font, scale](unsigned int c) {
    if (c == '\r') return 0.0f;  // the toolkit skips it
    const float a =
        static_cast<int>(c) < font.IndexAdvanceX.Size ? font.IndexAdvanceX[static_cast<int>(c)] : font.FallbackAdvanceX;
    return a * scale;
  };
}

std::vector<WrappedLine> wrap_text(std::string_view text, float width, const ImFont& font, float size) {
  return wrap_text(text, width, font_advance(font, size));
}

void paragraph(const ImFont* font, float size, ImU32 colour, std::string_view text, float wrap_width, bool italic) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  if (window->SkipItems || font == nullptr) return;
  const ImVec2 pos = window->DC.CursorPos;
  const std::vector<WrappedLine> lines = wrap_text(text, wrap_width, *font, size);
  float width = 0;
  for (const WrappedLine& line : lines) width = std::max(width, line.width);
  const ImVec2 extent(width, size * static_cast<float>(lines.size()));
  const ImRect bb(pos, ImVec2(pos.x + extent.x, pos.y + extent.y));
  ImGui::ItemSize(extent, 0.0f);
  if (!ImGui::ItemAdd(bb, 0) || text.empty()) return;

  ImDrawList* painter = window->DrawList;
  const ImVec4 clip = painter->_ClipRectStack.back();
  const float ascent = font->Ascent * (size / font->FontSize);
  // Lines are one size apart: the first and last on screen follow from the clip rectangle.
  const float top = std::floor((clip.y - pos.y) / size) - 1;
  const size_t first = top > 0 ? static_cast<size_t>(top) : 0;
  for (size_t i = first; i < lines.size(); ++i) {
    const float y = pos.y + size * static_cast<float>(i);
    if (y > clip.w) break;
    const WrappedLine& line = lines[i];
    if (line.end == line.begin) continue;
    const int before = painter->VtxBuffer.Size;
    painter->AddText(font, size, ImVec2(pos.x, y), colour, text.data() + line.begin, text.data() + line.end);
    if (!italic) continue;
    // Each glyph (four vertices) slants about its line's baseline.
    const float baseline = y + ascent;
    for (int v = before; v < painter->VtxBuffer.Size; ++v)
      painter->VtxBuffer[v].pos.x += (baseline - painter->VtxBuffer[v].pos.y) * ITALIC_SLANT;
  }
}

}  // namespace desktop
