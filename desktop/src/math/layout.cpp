// Formula layout of runs, rows with their operator spacing, fractions, radicals, scripts with
// primes, and large operators with their limits. Extents are combined with std::fmax and
// std::fmin, which let the other operand win over a NaN, so one bad extent never spreads.
#include "desktop/math/layout.h"

#include <cfloat>
#include <cmath>
#include <optional>

#include <unicode/uchar.h>

#include "desktop/math/node_access.h"
#include "ov/text/unicode.h"

namespace desktop {
namespace {

using math_detail::arg;
using math_detail::kind_of;
using math_detail::text_arg;

// Linear search of a code point in a short set of code points; an empty set holds nothing.
bool holds(std::u32string_view set, char32_t cp) { return set.find(cp) != std::u32string_view::npos; }

// Extents by letter class, so that a row of runs from different faces shares one baseline
// height and depth whatever the fonts report.
constexpr std::u32string_view TALL = U"bdfhklt()[]{}|/∑∏∫√‖⌊⌋⌈⌉ℓ∂";
// The brackets, bars, slash and integral sign are in both sets, so a run that holds one of them
// gets the tall ascent and the deep descent together; comma and semicolon only make a run deep.
constexpr std::u32string_view DEEP = U"gjpqyβγζημξρφχψ()[]{}|/,;∫⌊⌋";

// The letter classes of one run: tall when any digit, capital or TALL member occurs, deep when any
// DEEP member occurs, and the number of decoded code points.
struct LetterClasses {
  bool tall = false;
  bool deep = false;
  size_t characters = 0;
};

// Decodes the run one code point at a time until decode_utf8 gives nothing. A flag once set stays
// set, so later code points skip that lookup. For "Ag", the capital makes it tall and the g makes
// it deep.
LetterClasses letter_classes(std::string_view text) {
  LetterClasses c;
  size_t pos = 0;
  while (auto d = ov::text::decode_utf8(text, pos)) {
    pos = d->next;
    ++c.characters;
    const char32_t cp = d->cp;
    if (!c.tall) {
      // u_isupper catches capitals outside ASCII, such as a Greek capital, which the TALL set does
      // not list.
      c.tall = (cp >= '0' && cp <= '9') || holds(TALL, cp) || u_isupper(static_cast<UChar32>(cp));
    }
    if (!c.deep) c.deep = holds(DEEP, cp);
  }
  return c;
}

// "ln", "sin", "kg": two or more letters and nothing else.
bool is_function_name(std::string_view text) {
  // Counts decoded code points; any code point that is neither an ASCII letter nor an alphabetic
  // one from U+00AA up rejects the whole run. "ln" gives 2 and true, "x" gives 1 and false, "x2"
  // fails at the digit, and empty text gives 0 and false.
  size_t count = 0;
  size_t pos = 0;
  while (auto d = ov::text::decode_utf8(text, pos)) {
    pos = d->next;
    ++count;
    const char32_t cp = d->cp;
    const bool ascii_letter = (cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z');
    if (!ascii_letter && !(cp >= 0xAA && ov::text::is_alphabetic(cp))) return false;
  }
  return count >= 2;
}

// True only when the first code point's decoding ends exactly at the text's end: "α" is two bytes
// with next == 2, so true. Empty text decodes nothing and gives false.
bool is_one_character(std::string_view text) {
  auto d = ov::text::decode_utf8(text, 0);
  return d && d->next == text.size();
}

// The kinds after which (or before which) a function name keeps its distance.
bool in_spacing_class(std::string_view c) {
  // "close" is not a node kind but the class layout_row records for a closing bracket; the rest
  // are node kinds.
  return c == "close" || c == "^_" || c == "^" || c == "_" || c == "a" || c == "d" || c == "f" || c == "g" ||
         c == "i" || c == "k" || c == "n" || c == "q";
}

// Operators that lose their space when nothing stands before them to operate on.
constexpr std::u32string_view BINARY_OPERATORS = U"+−·×÷±∓∩∪∖∧∨⊕⊗⊙∘∗∙⊔";

// A one-character operator from BINARY_OPERATORS gets 0.22 em on each side, or none when unary;
// anything else, relations and multi-character operators alike, gets 0.28 em. At size 20, "+"
// between operands gets 4.4 points each side and "=" gets 5.6.
float operator_coefficient(std::string_view op, bool unary) {
  auto d = ov::text::decode_utf8(op, 0);
  if (d && d->next == op.size() && holds(BINARY_OPERATORS, d->cp)) return unary ? 0.0f : 0.22f;
  return 0.28f;
}

// A display fraction keeps its size for numerator and denominator; an inline one shrinks them as
// scripts. The children are never display, so a fraction nested inside a display fraction shrinks.
MathStyle fraction_child_style(MathStyle style) {
  MathStyle child = style.display ? style : script_style(style);
  child.display = false;
  return child;
}

bool is_prime(std::string_view text) { return text == "′" || text == "″" || text == "‴"; }

// ["r", prime]: the prime's text, else none.
std::optional<std::string_view> prime_of(const MathNode& node) {
  if (kind_of(node) != "r") return std::nullopt;
  const MathNode* t = arg(node, 1);
  if (t == nullptr || !t->is_string() || !is_prime(t->as_string())) return std::nullopt;
  return std::string_view(t->as_string());
}

// Integral signs are drawn taller than other large operators and take their limits at the side
// even in display style.
bool is_integral(std::string_view op) { return op == "∫" || op == "∬" || op == "∭" || op == "∮" || op == "∯"; }

// Draws the radical sign as one stroke: a short rise, a fall to below the radicand, a climb to
// above it and the overbar. At size 20 with a radicand of ascent 14 and descent 4: a = 17.2, d =
// 4.8, w = 12.4, t = 1.2.
MathBox layout_radical(const MathContext& ctx, const MathNode& radicand, const MathNode* index, MathStyle style) {
  const float s = style.size;
  MathBox b = layout_node(ctx, radicand, style);
  const float a = b.ascent + 0.16f * s;
  const float d = b.descent + 0.04f * s;
  const float w = 0.62f * s;
  const float t = std::fmax(0.06f * s, 1.0f);
  const float b_width = b.width;

  MathBox out;
  float off = 0;
  if (index != nullptr) {
    // The index is two script levels down. `off` moves the sign right by how far the index is
    // wider than 0.35 of the sign, so an index 8 wide at size 20 gives off = 8 − 4.34 = 3.66.
    MathBox i = layout_node(ctx, *index, script_style(script_style(style)));
    off = std::fmax(i.width - 0.35f * w, 0.0f);
    // Puts the index's bottom 0.1 em plus 0.15 of the sign's height above the baseline.
    const float dy = -(0.1f * s + 0.15f * a + i.descent);
    place_box(out, std::move(i), 0, dy);
  }
  out.items.push_back(
      {MathItem::Stroke{{ImVec2(off, -0.3f * a), ImVec2(off + 0.18f * w, -0.4f * a), ImVec2(off + 0.48f * w, d),
                         ImVec2(off + w, -a), ImVec2(off + w + b_width + 0.1f * s, -a)},
                        t}});
  place_box(out, std::move(b), off + w + 0.05f * s, 0);
  // The box ends 0.06 em past the overbar, which ends 0.1 em past the radicand.
  out.width = off + w + b_width + 0.16f * s;
  // The ascent covers the overbar's stroke thickness as well as its height.
  out.ascent = std::fmax(out.ascent, a + t);
  out.descent = std::fmax(out.descent, d);
  return out;
}

}  // namespace

// At size 20 and base 20 a script is 14.2, a second level 10.08, and a third would be 7.16 but
// stays at 10. Scripts are never display.
MathStyle script_style(MathStyle style) {
  return {std::fmax(0.71f * style.size, 0.5f * style.base_size), style.base_size, false};
}

// Items are shifted in place and then moved, leaving `child` emptied. A negative dy raises the
// child, so its ascent adds to the raise: a child of ascent 10 placed at dy = −5 makes dest's
// ascent at least 15. Because fmax only grows the extents, dest's starting zeros stay a floor.
void place_box(MathBox& dest, MathBox&& child, float dx, float dy) {
  const ImVec2 d(dx, dy);
  auto shift = [&](ImVec2& p) {
    p.x += d.x;
    p.y += d.y;
  };
  dest.items.reserve(dest.items.size() + child.items.size());
  for (MathItem& item : child.items) {
    std::visit(
        [&](auto& shape) {
          using T = std::decay_t<decltype(shape)>;
          if constexpr (std::is_same_v<T, MathItem::Text>) {
            shift(shape.top_left);
          } else if constexpr (std::is_same_v<T, MathItem::Rule>) {
            shift(shape.min);
            shift(shape.max);
          } else if constexpr (std::is_same_v<T, MathItem::Stroke>) {
            for (ImVec2& p : shape.points) shift(p);
          } else {
            shift(shape.centre);
          }
        },
        item.shape);
    dest.items.push_back(std::move(item));
  }
  dest.ascent = std::fmax(dest.ascent, child.ascent - dy);
  dest.descent = std::fmax(dest.descent, child.descent + dy);
}

// Builds ["g", nodes], the form layout_node reads as a row.
MathNode group_node(std::vector<MathNode> nodes) {
  MathNode::Array g;
  g.reserve(2);
  g.push_back(MathNode::from_string("g"));
  g.push_back(MathNode::from_array(std::move(nodes)));
  return MathNode::from_array(std::move(g));
}

MathBox layout_text_run(const FontSet& fonts, std::string_view text, std::string_view family, float size,
                        ImU32 colour) {
  // "prose" maps to the proportional face; every other family name is passed to family_font as it
  // stands.
  const ImFont* font = family_font(fonts, family == "prose" ? "proportional" : family);
  auto galley = std::make_shared<Galley>();
  galley->font = font;
  galley->size = size;
  galley->text = std::string(text);
  galley->colour = colour;
  // The baseline guess used when there is no usable font or the text is empty; width then stays 0.
  float baseline = 0.93f * size;
  if (font != nullptr && font->FontSize > 0) {
    galley->width = font->CalcTextSizeA(size, FLT_MAX, 0.0f, text.data(), text.data() + text.size()).x;
    // The atlas puts each glyph's baseline at the font's ascent below the run's top.
    if (!text.empty()) baseline = font->Ascent * (size / font->FontSize);
  }
  const LetterClasses classes = letter_classes(text);
  MathBox box;
  box.width = galley->width;
  // At size 20, "x" gets ascent 10.8 and descent 0.4, and "Ag" gets 14.8 and 4.4, whatever the
  // font itself reports.
  box.ascent = (classes.tall ? 0.74f : 0.54f) * size;
  box.descent = (classes.deep ? 0.22f : 0.02f) * size;
  // The run's top sits `baseline` above the origin, so the glyphs' baseline lands on the box's
  // baseline.
  box.items.push_back({MathItem::Text{std::move(galley), ImVec2(0, -baseline)}});
  return box;
}

MathBox layout_row(const MathContext& ctx, std::span<const MathNode> elements, MathStyle style) {
  const float s = style.size;
  MathBox row;
  // Elements without a kind are skipped and leave `previous` unchanged.
  std::optional<std::string_view> previous;  // the class of the last element placed
  for (size_t i = 0; i < elements.size(); ++i) {
    const MathNode& element = elements[i];
    const std::optional<std::string_view> kind = kind_of(element);
    if (!kind) continue;
    const std::string_view text = text_arg(element, 1);

    if (*kind == "o") {
      // An operator is unary at the row's start or after an opening bracket, another operator,
      // punctuation or a space: "−x" gets no space, "a − b" gets 0.22 em each side.
      const bool unary = !previous || *previous == "open" || *previous == "o" || *previous == "p" || *previous == "s";
      float space = operator_coefficient(text, unary) * s;
      // Below 0.99 of the base size and outside display, as in scripts and inline fractions,
      // operator spacing drops to 60 %: a binary "+" in a script of size 14.2 gets 0.22 × 14.2 ×
      // 0.6 ≈ 1.87 points.
      if (!(s >= 0.99f * style.base_size || style.display)) space *= 0.6f;
      row.width += space;
      MathBox op = layout_text_run(ctx.fonts, text, "math", s, ctx.colour);
      const float w = op.width;
      place_box(row, std::move(op), row.width, 0);
      row.width += w + space;
      previous = "o";
      continue;
    }

    const bool function_name = *kind == "r" && is_function_name(text);
    // A function name gets 0.2 em before it when it follows a closing bracket or a node whose kind
    // is in the spacing class.
    if (function_name && previous && in_spacing_class(*previous)) row.width += 0.2f * s;
    MathBox box = layout_node(ctx, element, style);
    const float w = box.width;
    place_box(row, std::move(box), row.width, 0);
    row.width += w;
    // Every "p" node is followed by 0.17 em.
    if (*kind == "p") row.width += 0.17f * s;
    // Only the next element's kind counts: in "sin x" with x an "i" node the space is added, but
    // before "(", an "r" node, it is not.
    if (function_name && i + 1 < elements.size()) {
      const std::optional<std::string_view> next = kind_of(elements[i + 1]);
      if (next && in_spacing_class(*next)) row.width += 0.2f * s;
    }
    // Brackets are recorded as the pseudo-classes "open" and "close", which the unary test and the
    // function spacing read.
    if (*kind == "r" && (text == "(" || text == "[" || text == "{")) {
      previous = "open";
    } else if (*kind == "r" && (text == ")" || text == "]" || text == "}")) {
      previous = "close";
    } else {
      previous = *kind;
    }
  }
  return row;
}

// At size 20 in display: bar thickness t = 1.1, gap g = 3.2, side pad p = 2.4, and the bar's
// centre a = 6 above the baseline. The width is the wider child plus 2p, and the bar overhangs the
// wider child by p/2 on each side.
MathBox layout_fraction(const MathContext& ctx, const MathNode& numerator, const MathNode& denominator, bool bar,
                        MathStyle style) {
  const float s = style.size;
  const MathStyle child = fraction_child_style(style);
  MathBox n = layout_node(ctx, numerator, child);
  MathBox d = layout_node(ctx, denominator, child);
  const float t = std::fmax(0.055f * s, 1.0f);
  const float g = (style.display ? 0.16f : 0.10f) * s;
  const float p = 0.12f * s;
  const float a = 0.3f * s;
  const float w = std::fmax(n.width, d.width) + 2 * p;

  MathBox out;
  out.width = w;
  // The numerator's bottom sits g above the bar's top and the denominator's top g below its
  // bottom; a numerator with descent 4 gets n_dy = −(6 + 0.55 + 3.2 + 4) = −13.75.
  const float n_dx = (w - n.width) / 2, n_dy = -(a + t / 2 + g + n.descent);
  const float d_dx = (w - d.width) / 2, d_dy = -a + t / 2 + g + d.ascent;
  place_box(out, std::move(n), n_dx, n_dy);
  place_box(out, std::move(d), d_dx, d_dy);
  if (bar) out.items.push_back({MathItem::Rule{ImVec2(p / 2, -a - t / 2), ImVec2(w - p / 2, -a + t / 2)}});
  return out;
}

MathBox layout_scripts(const MathContext& ctx, const MathNode& base, const MathNode* subscript,
                       const MathNode* superscript, MathStyle style) {
  if (kind_of(base) == "L") {
    // Only the operator text of the base is read; the scripts become its limits.
    return layout_large_op(ctx, text_arg(base, 1), subscript, superscript, style);
  }
  const float s = style.size;
  MathBox b = layout_node(ctx, base, style);
  bool single = b.single_letter;

  // A prime written as a superscript sits close to its base; what follows it in the same
  // superscript still goes up as a script.
  std::optional<std::string_view> prime;
  std::span<const MathNode> rest;  // the superscript's elements after a leading prime
  bool rest_is_superscript = false;
  // A prime counts either as the whole superscript or as the first element of a "g" superscript,
  // whose remaining elements become `rest`.
  if (superscript != nullptr) {
    if ((prime = prime_of(*superscript))) {
      superscript = nullptr;
    } else if (kind_of(*superscript) == "g") {
      const MathNode* row = arg(*superscript, 1);
      if (row != nullptr && row->is_array() && !row->as_array().empty() &&
          (prime = prime_of(row->as_array().front()))) {
        rest = std::span<const MathNode>(row->as_array()).subspan(1);
        superscript = nullptr;
        rest_is_superscript = !rest.empty();
      }
    }
  }
  if (prime) {
    // The prime is set at 0.92 of the size, raised 0.06 em and kerned 0.17 em after a single
    // letter or 0.04 em otherwise. With nothing else to place, the base returns widened by it.
    MathBox p = layout_text_run(ctx.fonts, *prime, "math", 0.92f * s, ctx.colour);
    const float k = single ? 0.17f : 0.04f;
    const float pw = p.width;
    place_box(b, std::move(p), b.width + k * s, -0.06f * s);
    b.width += k * s + pw;
    if (!rest_is_superscript && subscript == nullptr) {
      b.single_letter = false;
      return b;
    }
    // After a prime the scripts no longer lean over a single letter.
    single = false;
  }

  const MathStyle script = script_style(style);
  std::optional<MathBox> sb, sp;
  if (subscript != nullptr) sb = layout_node(ctx, *subscript, script);
  if (superscript != nullptr) {
    sp = layout_node(ctx, *superscript, script);
  } else if (rest_is_superscript) {
    sp = layout_row(ctx, rest, script);
  }

  // The superscript rises at least 0.42 em, at least to the base's ascent less 0.3 em, and enough
  // to keep its descent 0.25 em clear of the baseline. At size 20 with a base of ascent 14.8 and a
  // script of descent 0.3: max(8.4, 8.8, 5.3) = 8.8.
  const float u = sp ? std::fmax(std::fmax(0.42f * s, b.ascent - 0.3f * s), sp->descent + 0.25f * s) : 0;
  float d = 0;
  if (sb) {
    // With both scripts the drop is at least 0.25 em, and it grows until 0.12 em separates the
    // superscript's bottom from the subscript's top. With u = 8.8 and sb ascent 10.5, d = 5.6
    // leaves a gap of 3.6 ≥ 2.4, so it stays.
    d = std::fmax(std::fmax(0.18f * s, b.descent + 0.06f * s), sb->ascent - 0.55f * s);
    if (sp) {
      d = std::fmax(d, 0.25f * s);
      const float gap = (u - sp->descent) - (sb->ascent - d);
      if (gap < 0.12f * s) d += 0.12f * s - gap;
    }
  }
  // Only the superscript leans further right after a single italic letter; the subscript always
  // sits 0.02 em after the base.
  const float k = single ? 0.06f : 0.02f;
  const float base_width = b.width;
  float reach = 0;
  if (sp) reach = std::fmax(reach, k * s + sp->width);
  if (sb) reach = std::fmax(reach, 0.02f * s + sb->width);
  if (sp) place_box(b, std::move(*sp), base_width + k * s, -u);
  if (sb) place_box(b, std::move(*sb), base_width + 0.02f * s, d);
  // The box ends 0.04 em past the farther-reaching script.
  b.width = base_width + reach + 0.04f * s;
  b.single_letter = false;
  return b;
}

MathBox layout_large_op(const MathContext& ctx, std::string_view op, const MathNode* lower, const MathNode* upper,
                        MathStyle style) {
  const float s = style.size;
  const MathStyle limit_style = script_style(style);
  std::optional<MathBox> l, u;
  if (lower != nullptr) l = layout_node(ctx, *lower, limit_style);
  if (upper != nullptr) u = layout_node(ctx, *upper, limit_style);

  MathBox o;
  bool stacked = true;
  bool integral = false;
  // char_count counts code points, so any multi-code-point operator is set as a plain run at the
  // current size.
  if (ov::text::char_count(op) > 1) {
    o = layout_text_run(ctx.fonts, op, "math", s, ctx.colour);  // "max", "lim": always stacked
  } else {
    integral = is_integral(op);
    const float m = style.display ? (integral ? 1.75f : 1.45f) : (integral ? 1.25f : 1.1f);
    MathBox g = layout_text_run(ctx.fonts, op, "math", m * s, ctx.colour);
    // The operator's extents come from fixed fractions of its scaled size, not from the glyph. For
    // a display sum at size 20: m = 1.45, e1 = 22.33, e2 = 7.25, f = 1.54, giving ascent 20.79 and
    // descent 8.79.
    const float e1 = (integral ? 0.93f : 0.77f) * m * s;
    const float e2 = (integral ? 0.26f : 0.25f) * m * s;
    // Centred on the axis, whatever the glyph's own extents.
    const float f = -0.3f * s + (e1 - e2) / 2;
    o.width = g.width;
    place_box(o, std::move(g), 0, f);
    o.ascent = e1 - f;
    o.descent = e2 + f;
    // Limits go above and below only for a non-integral operator in display; integrals and inline
    // operators take them at the side.
    stacked = style.display && !integral;
  }

  // Copied before `o` is moved into `out`.
  const float o_width = o.width, o_ascent = o.ascent, o_descent = o.descent;
  MathBox out;
  if (stacked) {
    // Operator and limits are centred in a column as wide as the widest of them, with 0.12 em
    // between each limit and the operator.
    float w = o_width;
    if (l) w = std::fmax(w, l->width);
    if (u) w = std::fmax(w, u->width);
    place_box(out, std::move(o), (w - o_width) / 2, 0);
    if (u) {
      const float dx = (w - u->width) / 2, dy = -(o_ascent + 0.12f * s + u->descent);
      place_box(out, std::move(*u), dx, dy);
    }
    if (l) {
      const float dx = (w - l->width) / 2, dy = o_descent + 0.12f * s + l->ascent;
      place_box(out, std::move(*l), dx, dy);
    }
    out.width = w + 0.1f * s;
    return out;
  }
  place_box(out, std::move(o), 0, 0);
  // At the side, the limits add the wider limit's width.
  float r = 0;
  if (u) r = std::fmax(u->width, 0.0f);
  if (l) r = std::fmax(r, l->width);
  if (u) {
    // An integral tucks its lower limit 0.18 em back under the slant; other operators push the
    // upper limit 0.04 em out.
    const float x = integral ? 0.0f : 0.04f * s;
    const float dy = -(o_ascent - 0.35f * s + std::fmin(u->descent, 0.1f * s));
    place_box(out, std::move(*u), o_width + x, dy);
  }
  if (l) {
    const float x2 = integral ? 0.18f * s : 0.0f;
    // The lower limit's baseline sits 0.1 em above the operator's bottom plus half the limit's
    // ascent.
    const float dy = o_descent - 0.1f * s + 0.5f * l->ascent;
    place_box(out, std::move(*l), o_width - x2, dy);
  }
  out.width = o_width + r + 0.12f * s;
  return out;
}

// Missing arguments come back as null, and a kind of any length other than one gives an empty box
// except "^_".
MathBox layout_node(const MathContext& ctx, const MathNode& node, MathStyle style) {
  const std::optional<std::string_view> kind = kind_of(node);
  if (!kind || kind->empty()) return {};
  const float s = style.size;
  const MathNode* a1 = arg(node, 1);
  const MathNode* a2 = arg(node, 2);
  const MathNode* a3 = arg(node, 3);
  const std::string_view k = *kind;

  // "^_" takes base, subscript and superscript in that order and needs all three.
  if (k == "^_") return a1 && a2 && a3 ? layout_scripts(ctx, *a1, a2, a3, style) : MathBox{};
  if (k.size() != 1) return {};
  switch (k[0]) {
    case 'g':
      if (a1 == nullptr || !a1->is_array()) return {};
      return layout_row(ctx, a1->as_array(), style);
    case 'i': {
      const std::string_view text = text_arg(node, 1);
      MathBox box = layout_text_run(ctx.fonts, text, "math-it", s, ctx.colour);
      // Only an italic run of exactly one code point lets scripts lean over it.
      box.single_letter = is_one_character(text);
      return box;
    }
    case 'k': return layout_text_run(ctx.fonts, text_arg(node, 1), "math-bf", s, ctx.colour);
    case 'n':
    case 'o':
    case 'p':
    case 'r': return layout_text_run(ctx.fonts, text_arg(node, 1), "math", s, ctx.colour);
    // Prose runs are set at 0.94 of the size in the prose colour.
    case 't': return layout_text_run(ctx.fonts, text_arg(node, 1), "prose", 0.94f * s, ctx.prose_colour);
    case 's': {
      // A space as wide as its number of ems; without a finite number, none.
      const double em = a1 != nullptr && a1->is_number() ? a1->as_f64().value_or(0.0) : 0.0;
      MathBox box;
      // ["s", 1] at size 20 gives a space 20 points wide.
      box.width = std::isfinite(em) ? static_cast<float>(em) * s : 0.0f;
      return box;
    }
    case '^': return a1 && a2 ? layout_scripts(ctx, *a1, nullptr, a2, style) : MathBox{};
    case '_': return a1 && a2 ? layout_scripts(ctx, *a1, a2, nullptr, style) : MathBox{};
    case 'f': {
      if (!a1 || !a2) return {};
      // Only a literal integer zero turns the bar off: 0.0 keeps it.
      const bool bar = !(a3 != nullptr && a3->is_number() && a3->as_i64() == 0);
      return layout_fraction(ctx, *a1, *a2, bar, style);
    }
    case 'q': return a1 ? layout_radical(ctx, *a1, a2, style) : MathBox{};
    case 'L': {
      // A JSON null limit counts as no limit.
      const MathNode* lower = a2 != nullptr && !a2->is_null() ? a2 : nullptr;
      const MathNode* upper = a3 != nullptr && !a3->is_null() ? a3 : nullptr;
      return layout_large_op(ctx, text_arg(node, 1), lower, upper, style);
    }
    case 'a': return a2 ? layout_accent(ctx, text_arg(node, 1), *a2, style) : MathBox{};
    case 'd': {
      if (!a3) return {};
      MathBox body = layout_node(ctx, *a3, style);
      // The body, argument 3, is laid out at the same style before the open and close texts of
      // arguments 1 and 2 are set around it.
      return layout_delimited(ctx.fonts, ctx.colour, text_arg(node, 1), text_arg(node, 2), std::move(body), s);
    }
    case 'm': {
      if (!a1) return {};
      const MathNode* align = arg(node, 4);
      // A missing or non-string alignment centres the columns; the matrix gets the size and base
      // size rather than the style.
      const std::string_view alignment =
          align != nullptr && align->is_string() ? std::string_view(align->as_string()) : "c";
      return layout_matrix(ctx, *a1, text_arg(node, 2), text_arg(node, 3), s, style.base_size, alignment);
    }
    default: return {};
  }
}

}  // namespace desktop
