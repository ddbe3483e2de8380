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

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Measures the bytes of a text whose spans each have their own advances.
class Measure {
 public:
  Measure(std::string_view text, std::span<const WrapSpan> spans)
      : text_(text), spans_(spans), any_whole_(std::ranges::any_of(spans, &WrapSpan::whole)) {}

  // The span that holds byte `pos`; the number of spans past the last.
  size_t span_at(size_t pos) const {
    if (spans_.size() == 1) return pos < spans_[0].end ? 0 : 1;  // a label's one span, word after word
    return static_cast<size_t>(
        std::upper_bound(spans_.begin(), spans_.end(), pos, [](size_t p, const WrapSpan& s) { return p < s.end; }) -
        spans_.begin());
  }
  size_t span_begin(size_t span) const { return span == 0 ? 0 : spans_[span - 1].end; }

  // Calls `step(next, width)` for each character from `begin` on, with the byte after it,
  // until the end or until `step` returns false.
  template <class Step>
  void each_char(size_t begin, size_t end, Step&& step) const {
    size_t pos = begin;
    for (size_t s = span_at(begin); pos < end; ++s) {
      const bool measured = s < spans_.size();
      const size_t stop = measured ? std::min(end, spans_[s].end) : end;
      const std::string_view part = text_.substr(0, stop);
      while (pos < stop) {
        size_t n = 0;
        const unsigned int c = char_at(part, pos, n);
        pos = std::min(pos + n, stop);
        if (!step(pos, measured ? spans_[s].advance(c) : 0.0f)) return;
      }
    }
  }

  float width(size_t begin, size_t end) const {
    float w = 0;
    each_char(begin, end, [&](size_t, float a) {
      w += a;
      return true;
    });
    return w;
  }

  // The end of the whole characters from `begin` on (before `end`) that fit in `room`, at least
  // one, and their width in `fitted`.
  size_t fit(size_t begin, size_t end, float room, float& fitted) const {
    float x = 0;
    size_t fitting = begin;
    each_char(begin, end, [&](size_t next, float a) {
      if (fitting > begin && x + a > room) return false;
      x += a;
      fitting = next;
      return true;
    });
    fitted = x;
    return fitting;
  }

  // Whether a whole span holds any of the bytes [begin, end).
  bool holds_whole(size_t begin, size_t end) const {
    if (!any_whole_) return false;
    for (size_t s = span_at(begin); s < spans_.size() && span_begin(s) < end; ++s) {
      if (spans_[s].whole) return true;
    }
    return false;
  }

  // The end of the whole span that byte `pos` lies inside of, after its first byte; else `pos`.
  size_t past_whole(size_t pos) const {
    if (!any_whole_) return pos;
    const size_t s = span_at(pos);
    return s < spans_.size() && spans_[s].whole && span_begin(s) < pos ? spans_[s].end : pos;
  }

  // The parts of `line` (number `index`) in each span, measured when the line crosses spans.
  void pieces_of(const WrappedLine& line, size_t index, std::vector<WrappedPiece>& out) const {
    float x = 0;
    for (size_t s = span_at(line.begin); s < spans_.size() && line.begin < line.end; ++s) {
      const size_t begin = std::max(line.begin, span_begin(s));
      if (begin >= line.end) break;
      const size_t end = std::min(line.end, spans_[s].end);
      const float w = begin == line.begin && end == line.end ? line.width : width(begin, end);
      out.push_back(WrappedPiece{index, s, begin, end, x, w});
      x += w;
    }
  }

 private:
  std::string_view text_;
  std::span<const WrapSpan> spans_;
  bool any_whole_;
};

// Lays out the paragraph [begin, end) of the text (no line feed inside).
void wrap_paragraph(std::string_view text, size_t begin, size_t end, float width, BreakRule rule,
                    const Measure& measure, std::vector<WrappedLine>& lines) {
  const std::string_view para = text.substr(begin, end - begin);
  ItemBreaks breaks(para);
  // The end of the word from `from`: the next break the rule allows that is not inside a whole
  // span.
  auto word_end = [&](size_t from) {
    for (;;) {
      const size_t next =
          rule == BreakRule::ITEMS ? begin + breaks.piece_end(from - begin) : std::min(text.find(' ', from), end);
      const size_t past = std::min(measure.past_whole(next), end);
      if (past == next || past == end || text[past] == ' ') return past;
      from = past;
    }
  };
  WrappedLine line{begin, begin, 0};
  bool has_word = false;
  size_t pos = begin;
  while (pos < end) {
    const size_t word_start = std::min(text.find_first_not_of(' ', pos), end);
    if (word_start == end) break;
    const size_t word_stop = word_end(word_start);
    const float gap = measure.width(pos, word_start);
    float w = measure.width(word_start, word_stop);
    pos = word_stop;
    if (has_word) {
      if (line.width + gap + w <= width) {
        line.width += gap + w;
        line.end = word_stop;
        continue;
      }
      lines.push_back(line);
      line = WrappedLine{word_start, word_start, 0};
    }
    // The first word of a line; only the paragraph's first line keeps the spaces before it.
    float lead = line.begin == begin ? gap : 0.0f;
    if (lead + w > width && !measure.holds_whole(word_start, word_stop)) {
      // Cut into pieces that fill whole lines; what is left starts the next line and still ends
      // at word_stop, the end of the piece or list item it was cut from.
      for (size_t at = word_start;;) {
        float piece = 0;
        const size_t cut = measure.fit(at, word_stop, std::max(width - lead, 0.0f), piece);
        if (cut >= word_stop) {
          w = piece;
          break;
        }
        lines.push_back(WrappedLine{line.begin, cut, lead + piece});
        at = cut;
        line = WrappedLine{at, at, 0};
        lead = 0;
      }
    }
    line.width = lead + w;
    line.end = word_stop;
    has_word = true;
  }
  lines.push_back(line);
}

void wrap_into(std::string_view text, std::span<const WrapSpan> spans, float width, BreakRule rule,
               std::vector<WrappedLine>& lines) {
  if (!(width > 0)) width = std::numeric_limits<float>::infinity();
  const Measure measure(text, spans);
  size_t start = 0;
  for (;;) {
    const size_t end = std::min(text.find('\n', start), text.size());
    wrap_paragraph(text, start, end, width, rule, measure, lines);
    if (end == text.size()) break;
    start = end + 1;
  }
}

}  // namespace

size_t ItemBreaks::piece_end(size_t from) {
  for (; scanned_ < from && scanned_ < text_.size(); ++scanned_) {
    const char c = text_[scanned_];
    if (c == '[' || c == '{') ++depth_;
    if ((c == ']' || c == '}') && depth_ > 0) --depth_;
  }
  for (size_t i = from; i < text_.size(); ++i) {
    const char c = text_[i];
    if (c == ' ') return i;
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
  const WrapSpan span{text.size(), advance};
  float fitted = 0;
  return Measure(text, std::span(&span, 1)).fit(0, text.size(), width, fitted);
}

WrappedText wrap_spans(std::string_view text, std::span<const WrapSpan> spans, float width, BreakRule rule) {
  WrappedText out;
  wrap_into(text, spans, width, rule, out.lines);
  const Measure measure(text, spans);
  for (size_t i = 0; i < out.lines.size(); ++i) measure.pieces_of(out.lines[i], i, out.pieces);
  return out;
}

std::vector<WrappedLine> wrap_text(std::string_view text, float width, const CharAdvance& advance) {
  const WrapSpan span{text.size(), advance};
  std::vector<WrappedLine> lines;
  wrap_into(text, std::span(&span, 1), width, BreakRule::ITEMS, lines);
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
