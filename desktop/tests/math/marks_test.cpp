// Accents, delimiters drawn to the height of their body, and matrices and cases blocks.
#include <cmath>

#include "math_fixture.h"

namespace desktop::math_test {
namespace {

// All expected values are fractions of this formula size; at 21, 0.1 s is 2.1 units, and EPS
// absorbs float rounding in those products.
constexpr float S = 21.0f;
constexpr float EPS = 1e-3f;

class Marks : public MathTest {};

// The horizontal middle and the half-width of the first stroke of an accent.
std::pair<float, float> span_of(const MathItem::Stroke& stroke) {
  // Seeding both bounds from the first point means the stroke must have at least one point, or
  // front() is undefined; for x values 2, 5 and 8 this gives a middle of 5 and a half-width of 3.
  float lo = stroke.points.front().x, hi = lo;
  for (ImVec2 p : stroke.points) {
    lo = std::fmin(lo, p.x);
    hi = std::fmax(hi, p.x);
  }
  return {(lo + hi) / 2, (hi - lo) / 2};
}

TEST_F(Marks, AccentLeansOverAnItalicLetterOnly) {
  const float p_width = run_width("p", "math-it", S);
  const MathBox letter = lay(R"j(["a", "hat", ["i", "p"]])j");
  const MathBox row = lay(R"j(["a", "hat", ["g", [["i", "p"]]]])j");
  const auto [letter_mid, letter_half] = span_of(shapes_of<MathItem::Stroke>(letter).at(0));
  const auto [row_mid, row_half] = span_of(shapes_of<MathItem::Stroke>(row).at(0));
  // Only the bare italic letter gets the 0.08 s lean to the right; the same letter inside a group
  // is centred plainly, while the half-width matches because the body width is the same.
  EXPECT_NEAR(letter_mid, 0.5f * p_width + 0.08f * S, EPS);
  EXPECT_NEAR(row_mid, 0.5f * p_width, EPS);
  EXPECT_FLOAT_EQ(letter_half, row_half);
  // The hat's peak is 0.16 s above its feet, which sit 0.1 s above the body.
  const std::vector<ImVec2> hat = shapes_of<MathItem::Stroke>(letter).at(0).points;
  ASSERT_EQ(hat.size(), 3u);
  // f is the height of the accent's feet: the ascent of "p" (0.54 s) plus a 0.1 s gap, 13.44 at
  // size 21, which puts the peak at 16.8.
  const float f = 0.54f * S + 0.1f * S;
  EXPECT_NEAR(hat[0].y, -f, EPS);
  EXPECT_NEAR(hat[1].y, -f - 0.16f * S, EPS);
  // The box's ascent is 0.22 s beyond the feet, while its descent is still that of "p"; the accent
  // leaves the width alone.
  EXPECT_NEAR(letter.ascent, f + 0.22f * S, EPS);
  EXPECT_NEAR(letter.descent, 0.22f * S, EPS);
  EXPECT_FLOAT_EQ(letter.width, p_width);
  // An accented letter is no longer a single letter, so scripts attached to it do not lean over
  // it.
  EXPECT_FALSE(letter.single_letter);
}

TEST_F(Marks, AccentsSitOverTheDotlessIAndJ) {
  struct Case {
    const char* tree;
    const char* letter;  // the run the accent sits over
  };
  // An "i" or "j" alone, italic or upright or as the only element of a group, is swapped for its
  // dotless form; another letter, a multi-letter run or a group of several elements keeps its
  // glyph.
  const Case cases[] = {
      {R"j(["a", "dot", ["i", "i"]])j", "\u0131"},
      {R"j(["a", "hat", ["i", "j"]])j", "\u0237"},
      {R"j(["a", "vec", ["r", "i"]])j", "\u0131"},
      {R"j(["a", "dot", ["g", [["i", "i"]]]])j", "\u0131"},
      {R"j(["a", "dot", ["i", "x"]])j", "x"},
      {R"j(["a", "dot", ["i", "ij"]])j", "ij"},  // a word keeps its dots
      {R"j(["a", "bar", ["g", [["i", "i"], ["i", "j"]]]])j", "i"},
  };
  for (const Case& c : cases) {
    const std::vector<PlacedRun> runs = runs_of(lay(c.tree));
    ASSERT_FALSE(runs.empty()) << c.tree;
    // Only the first run is checked, since that is the body the accent is placed over.
    EXPECT_EQ(runs.front().text, c.letter) << c.tree;
  }
  // The dotless letters are the faces' own glyphs, not the fallback's, and the dotted i of
  // the SEIR equation keeps the italic lean of a single letter.
  for (const ImWchar c : {ImWchar(0x131), ImWchar(0x237)}) EXPECT_NE(fonts().math_it->FindGlyphNoFallback(c), nullptr);
  const float i_width = run_width("\u0131", "math-it", S);
  const auto dots = shapes_of<MathItem::Dot>(lay(R"j(["a", "dot", ["i", "i"]])j"));
  ASSERT_EQ(dots.size(), 1u);
  // The dot is centred over the dotless i with the same 0.08 s italic lean as any single letter.
  EXPECT_NEAR(dots[0].centre.x, 0.5f * i_width + 0.08f * S, EPS);
}

TEST_F(Marks, AccentHalfWidthIsClamped) {
  struct Case {
    const char* kind;
    const char* text;
    const char* family;
  };
  const Case cases[] = {
      {"i", "i", "math-it"},  // narrow: 0.18 s
      {"r", "ab", "math"},
      {"r", "abcdefghijklmnopqrstuvwxyz", "math"},  // wide: 2 s
  };
  for (const Case& c : cases) {
    const MathBox box = lay(R"j(["a", "bar", [")j" + std::string(c.kind) + R"j(", ")j" + c.text + R"j("]])j");
    const MathItem::Rule bar = shapes_of<MathItem::Rule>(box).at(0);
    const float body = run_width(c.text, c.family, S);
    // Half-width is 0.45 of the body width clamped to [0.18 s, 2 s], that is [3.78, 42] at size
    // 21.
    const float expected = std::fmin(std::fmax(0.45f * body, 0.18f * S), 2 * S);
    EXPECT_NEAR((bar.max.x - bar.min.x) / 2, expected, EPS) << c.text;
    // The bar's thickness is 0.05 s, never under 1 unit; at size 21 that is 1.05.
    EXPECT_NEAR(bar.max.y - bar.min.y, std::fmax(0.05f * S, 1.0f), EPS);
  }
  // These two checks prove the narrow and wide cases really hit each clamp; without them the clamp
  // cases could pass on the plain 0.45 rule.
  EXPECT_LT(0.45f * run_width("i", "math-it", S), 0.18f * S);  // the clamps were reached
  EXPECT_GT(0.45f * run_width("abcdefghijklmnopqrstuvwxyz", "math", S), 2 * S);
}

TEST_F(Marks, AccentShapesByName) {
  const float x_width = run_width("x", "math-it", S);
  // g is the accent's horizontal centre (half of the x width plus the 0.08 s lean), f the height
  // of its feet and t the stroke thickness, 1.05 at size 21.
  const float g = 0.5f * x_width + 0.08f * S;
  const float f = 0.54f * S + 0.1f * S;
  const float t = std::fmax(0.05f * S, 1.0f);
  {
    const MathBox box = lay(R"j(["a", "dot", ["i", "x"]])j");
    const auto dots = shapes_of<MathItem::Dot>(box);
    ASSERT_EQ(dots.size(), 1u);
    EXPECT_NEAR(dots[0].centre.x, g, EPS);
    // A single dot is centred 0.06 s above the feet, with a radius of 0.055 s.
    EXPECT_NEAR(dots[0].centre.y, -f - 0.06f * S, EPS);
    EXPECT_NEAR(dots[0].radius, 0.055f * S, EPS);
  }
  {
    const auto dots = shapes_of<MathItem::Dot>(lay(R"j(["a", "ddot", ["i", "x"]])j"));
    ASSERT_EQ(dots.size(), 2u);
    // The two dots sit 0.12 s either side of the shared centre.
    EXPECT_NEAR(dots[0].centre.x, g - 0.12f * S, EPS);
    EXPECT_NEAR(dots[1].centre.x, g + 0.12f * S, EPS);
  }
  {
    const auto rings = shapes_of<MathItem::Ring>(lay(R"j(["a", "ring", ["i", "x"]])j"));
    ASSERT_EQ(rings.size(), 1u);
    EXPECT_NEAR(rings[0].centre.y, -f - 0.09f * S, EPS);
    EXPECT_NEAR(rings[0].radius, 0.08f * S, EPS);
    // The ring is drawn with 0.8 of the accent thickness.
    EXPECT_NEAR(rings[0].width, 0.8f * t, EPS);
  }
  {
    const auto strokes = shapes_of<MathItem::Stroke>(lay(R"j(["a", "vec", ["i", "x"]])j"));
    ASSERT_EQ(strokes.size(), 2u);  // shaft, then head
    EXPECT_EQ(strokes[0].points.size(), 2u);
    EXPECT_EQ(strokes[1].points.size(), 3u);
    // The head's middle point meets the shaft's far end, so the arrow tip is at the end of the
    // line.
    EXPECT_NEAR(strokes[1].points[1].x, strokes[0].points[1].x, EPS);  // the head at the shaft's end
    EXPECT_NEAR(strokes[0].points[0].y, -f - 0.08f * S, EPS);
  }
  // "tilde" and any other name: one wave of 13 points whose first half rises.
  for (const char* name : {"tilde", "wiggle", ""}) {
    const auto strokes = shapes_of<MathItem::Stroke>(lay(R"j(["a", ")j" + std::string(name) + R"j(", ["i", "x"]])j"));
    ASSERT_EQ(strokes.size(), 1u) << name;
    const std::vector<ImVec2>& wave = strokes[0].points;
    ASSERT_EQ(wave.size(), 13u);
    EXPECT_NEAR(wave[3].y, -f - 0.08f * S - 0.06f * S, EPS);
    EXPECT_NEAR(wave[9].y, -f - 0.08f * S + 0.06f * S, EPS);
    EXPECT_NEAR(wave[0].y, wave[12].y, EPS);
    EXPECT_NEAR(strokes[0].width, t, EPS);
  }
}

TEST_F(Marks, ShortBodiesKeepTheFontsDelimiters) {
  const MathBox box = lay(R"j(["d", "(", ")", ["i", "x"]])j");
  const std::vector<PlacedRun> runs = runs_of(box);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].text, "(");
  EXPECT_EQ(runs[2].text, ")");
  // Short bodies keep the font's delimiter glyphs, with 0.04 s of padding on each side of the
  // body.
  EXPECT_NEAR(runs[1].x, runs[0].width + 0.04f * S, EPS);
  EXPECT_NEAR(runs[2].x, runs[1].x + runs[1].width + 0.04f * S, EPS);
  EXPECT_NEAR(box.width, runs[2].x + runs[2].width, EPS);
  EXPECT_TRUE(shapes_of<MathItem::Stroke>(box).empty());
  // An empty side is a thin empty box.
  const MathBox open_only = lay(R"j(["d", "", ")", ["i", "x"]])j");
  // The empty opening side is a 0.05 s empty box followed by the usual 0.04 s pad, so the body
  // starts at 0.09 s, 1.89 at size 21.
  EXPECT_NEAR(runs_of(open_only).at(0).x, 0.05f * S + 0.04f * S, EPS);
}

TEST_F(Marks, TallBodiesGetDrawnDelimiters) {
  const MathBox frac = lay(R"j(["f", ["i", "a"], ["i", "b"]])j");
  // Drawn delimiters only appear above 1.15 s of total body height; this assertion keeps the test
  // meaningful if the fraction gets shorter.
  ASSERT_GT(frac.ascent + frac.descent, 1.15f * S);
  const MathBox box = lay(R"j(["d", "(", ")", ["f", ["i", "a"], ["i", "b"]]])j");
  const std::vector<MathItem::Stroke> strokes = shapes_of<MathItem::Stroke>(box);
  ASSERT_EQ(strokes.size(), 2u);
  // The strokes reach the body's ascent, at least 0.74 s, plus 0.08 s, and its descent, at least
  // 0.22 s, plus 0.08 s.
  const float top = -(std::fmax(frac.ascent, 0.74f * S) + 0.08f * S);
  const float bottom = std::fmax(frac.descent, 0.22f * S) + 0.08f * S;
  for (const MathItem::Stroke& s : strokes) {
    EXPECT_NEAR(s.points.front().y, top, EPS);
    EXPECT_NEAR(s.points.back().y, bottom, EPS);
  }
  const float w = 0.45f * S;
  // A drawn delimiter is 0.45 s wide (9.45) and is followed by a 0.1 s gap; the fraction's bar
  // then starts half of its own 0.12 s padding further in.
  EXPECT_NEAR(shapes_of<MathItem::Rule>(box).at(0).min.x, w + 0.1f * S + 0.12f * S / 2, EPS);
  EXPECT_NEAR(box.width, w + 0.1f * S + frac.width + 0.1f * S + w, EPS);
  EXPECT_NEAR(box.ascent, -top, EPS);
  EXPECT_NEAR(box.descent, bottom, EPS);
  // Angle signs written as "<" and ">" are not drawn ones.
  const MathBox angles = lay(R"j(["d", "<", ">", ["f", ["i", "a"], ["i", "b"]]])j");
  EXPECT_TRUE(shapes_of<MathItem::Stroke>(angles).empty());
  EXPECT_EQ(runs_of(angles).front().text, "<");
}

TEST_F(Marks, StretchedDelimiterShapes) {
  const float a = 30, e = 10, w = 0.45f * S;
  // y grows downward, so with ascent 30 and descent 10 the delimiter spans from -30 to 10 and its
  // middle is at -10.
  const float top = -a, bottom = e, middle = (e - a) / 2;
  struct Case {
    const char* text;
    std::vector<size_t> strokes;  // points per stroke
    ImVec2 first;                 // first point, x in units of the width
    ImVec2 last;
  };
  const Case cases[] = {
      {"(", {17}, {0.7f, top}, {0.7f, bottom}},   {")", {17}, {0.3f, top}, {0.3f, bottom}},
      {"[", {4}, {0.8f, top}, {0.8f, bottom}},    {"]", {4}, {0.2f, top}, {0.2f, bottom}},
      {"⌈", {3}, {0.8f, top}, {0.35f, bottom}},   {"⌊", {3}, {0.35f, top}, {0.8f, bottom}},
      {"⌉", {3}, {0.2f, top}, {0.65f, bottom}},   {"⌋", {3}, {0.65f, top}, {0.2f, bottom}},
      {"|", {2}, {0.5f, top}, {0.5f, bottom}},    {"‖", {2, 2}, {0.35f, top}, {0.35f, bottom}},
      {"⟨", {3}, {0.8f, top}, {0.8f, bottom}},    {"⟩", {3}, {0.2f, top}, {0.2f, bottom}},
      {"{", {49}, {0.82f, top}, {0.82f, bottom}}, {"}", {49}, {0.18f, top}, {0.18f, bottom}},
  };
  for (const Case& c : cases) {
    const MathBox box = stretch_delimiter(fonts(), INK, c.text, a, e, S);
    EXPECT_FLOAT_EQ(box.width, w) << c.text;
    EXPECT_FLOAT_EQ(box.ascent, a);
    EXPECT_FLOAT_EQ(box.descent, e);
    const std::vector<MathItem::Stroke> strokes = shapes_of<MathItem::Stroke>(box);
    ASSERT_EQ(strokes.size(), c.strokes.size()) << c.text;
    for (size_t i = 0; i < strokes.size(); ++i) {
      EXPECT_EQ(strokes[i].points.size(), c.strokes[i]) << c.text;
      // Stroke width is 0.075 s floored at 1.3, giving 1.575 at size 21.
      EXPECT_FLOAT_EQ(strokes[i].width, std::fmax(0.075f * S, 1.3f));
    }
    EXPECT_NEAR(strokes[0].points.front().x, c.first.x * w, EPS) << c.text;
    EXPECT_NEAR(strokes[0].points.front().y, c.first.y, EPS) << c.text;
    EXPECT_NEAR(strokes[0].points.back().x, c.last.x * w, EPS) << c.text;
    EXPECT_NEAR(strokes[0].points.back().y, c.last.y, EPS) << c.text;
  }
  // The angle and the brace come to their point at the middle.
  EXPECT_NEAR(shapes_of<MathItem::Stroke>(stretch_delimiter(fonts(), INK, "⟨", a, e, S))[0].points[1].y, middle, EPS);
  const std::vector<ImVec2> brace =
      shapes_of<MathItem::Stroke>(stretch_delimiter(fonts(), INK, "{", a, e, S))[0].points;
  // Point 24 of the 49 is the brace's tip at the middle height, at 0.08 of the width; point 12
  // lies on the upper stem at 0.45.
  EXPECT_NEAR(brace[24].x, 0.08f * w, EPS);
  EXPECT_NEAR(brace[24].y, middle, EPS);
  EXPECT_NEAR(brace[12].x, 0.45f * w, EPS);  // the straight stem between the bends
  // Any other text is its run at the size, with its own extents.
  const MathBox other = stretch_delimiter(fonts(), INK, "<", a, e, S);
  EXPECT_EQ(runs_of(other).at(0).text, "<");
  EXPECT_NEAR(other.ascent, 0.54f * S, EPS);
  // The stroke never gets thinner than 1.3.
  EXPECT_FLOAT_EQ(shapes_of<MathItem::Stroke>(stretch_delimiter(fonts(), INK, "|", 5, 5, 10))[0].width, 1.3f);
}

TEST_F(Marks, ParenCurveBulgesOutward) {
  const std::vector<ImVec2> left = paren_curve(-10, 30, 9, false);
  const std::vector<ImVec2> right = paren_curve(-10, 30, 9, true);
  ASSERT_EQ(left.size(), 17u);
  ASSERT_EQ(right.size(), 17u);
  // The midpoint of the 17 points lies halfway between the first two arguments (y 10), and the
  // flag mirrors the curve across the width of 9: each left x plus the matching right x is 9.
  EXPECT_NEAR(left[8].x, 0.25f * 9, EPS);
  EXPECT_NEAR(right[8].x, 0.75f * 9, EPS);
  EXPECT_NEAR(left[8].y, 10, EPS);
  for (size_t k = 0; k < 17; ++k) EXPECT_NEAR(left[k].x + right[k].x, 9, EPS) << k;
}

TEST_F(Marks, MatrixOfOneEmptyCellIsCentredOnTheAxis) {
  const MathBox box = lay(R"j(["m", [[["g", []]]], "", "", "c"])j");
  // A single empty cell still gives a 0.9 s tall block; centring it on the axis 0.3 s above the
  // baseline makes the ascent 0.75 s and the descent 0.15 s.
  EXPECT_NEAR(box.ascent + box.descent, 0.9f * S, EPS);
  EXPECT_NEAR((box.descent - box.ascent) / 2, -0.3f * S, EPS);
  EXPECT_FLOAT_EQ(box.width, 0);
  // No rows at all: the empty block on the axis.
  const MathBox none = lay(R"j(["m", [], "", ""])j");
  // With no rows the block collapses to the axis point: ascent 0.3 s, descent 0.
  EXPECT_NEAR(none.ascent, 0.3f * S, EPS);
  EXPECT_NEAR(none.descent, 0, EPS);
}

TEST_F(Marks, MatrixColumnsAlignAndSpaceByAlignment) {
  // Two rows, the second shorter; cells of different widths in both columns.
  const char* rows = R"j([[["i", "a"], ["n", "10000"], ["i", "c"]], [["i", "mmm"], ["i", "b"]]])j";
  const float a_w = run_width("a", "math-it", S), m_w = run_width("mmm", "math-it", S);
  const float n_w = run_width("10000", "math", S), b_w = run_width("b", "math-it", S);
  // Each column is as wide as its widest cell; column 2 only has a cell in the first row, which is
  // why the shorter second row still lines up.
  const float c0 = std::fmax(a_w, m_w), c1 = std::fmax(n_w, b_w), c2 = run_width("c", "math-it", S);
  struct Case {
    const char* align;
    float gap0, gap1;
    float a_x, b_x;  // where the narrower cells of columns 0 and 1 start
  };
  // "c" centres every column with 0.8 s gaps, "l" left-aligns with full s gaps, "rl" right-aligns
  // column 0 and left-aligns column 1 with no gap after it, and the unknown "x" behaves like "c".
  const Case cases[] = {
      {"c", 0.8f * S, 0.8f * S, (c0 - a_w) / 2, c0 + 0.8f * S + (c1 - b_w) / 2},
      {"l", S, S, 0, c0 + S},
      {"rl", S, 0, c0 - a_w, c0 + S},
      {"x", 0.8f * S, 0.8f * S, (c0 - a_w) / 2, c0 + 0.8f * S + (c1 - b_w) / 2},
  };
  for (const Case& c : cases) {
    const MathBox box = lay(R"j(["m", )j" + std::string(rows) + R"j(, "", "", ")j" + c.align + R"j("])j");
    EXPECT_NEAR(box.width, c0 + c.gap0 + c1 + c.gap1 + c2, EPS) << c.align;
    EXPECT_NEAR(run_named(box, "a").x, c.a_x, EPS) << c.align;
    EXPECT_NEAR(run_named(box, "b").x, c.b_x, EPS) << c.align;
    EXPECT_NEAR(run_named(box, "c").x, c0 + c.gap0 + c1 + c.gap1, EPS) << c.align;
    // Rows are 0.28 s apart: row 0's depth (0.2 s), the gap, then row 1's height (0.7 s).
    const float base = baseline_of(fonts(), "math-it", S);
    // Row pitch: 0.2 s depth of row 0, a 0.28 s gap and 0.74 s height of row 1, 1.22 s in all,
    // 25.62 at size 21.
    EXPECT_NEAR(run_named(box, "b").top - run_named(box, "a").top, 0.2f * S + 0.28f * S + 0.74f * S, EPS);
    // The block of 2 rows is centred on the axis.
    const float h = (0.74f * S + 0.2f * S) + 0.28f * S + (0.74f * S + 0.2f * S);
    // h is 2.16 s, so the block's top is 0.3 s + 1.08 s above the baseline and row 0's baseline
    // 0.74 s below that, at -0.64 s.
    EXPECT_NEAR(run_named(box, "a").top + base, -(0.3f * S + h / 2) + 0.74f * S, EPS) << c.align;
  }
}

TEST_F(Marks, CasesBlockHasABraceOnTheLeftOnly) {
  const MathBox inner = lay(R"j(["m", [[["i", "a"], ["t", "if x"]], [["i", "b"], ["t", "else"]]], "", "", "l"])j");
  const MathBox box = lay(R"j(["m", [[["i", "a"], ["t", "if x"]], [["i", "b"], ["t", "else"]]], "{", "", "l"])j");
  const std::vector<MathItem::Stroke> strokes = shapes_of<MathItem::Stroke>(box);
  ASSERT_EQ(strokes.size(), 1u);
  EXPECT_EQ(strokes[0].points.size(), 49u);
  // The brace is the 49-point curly stroke and reaches 0.06 s beyond the cells above and below;
  // the cells start after its 0.45 s width plus 0.18 s.
  EXPECT_NEAR(strokes[0].points.front().y, -(inner.ascent + 0.06f * S), EPS);
  EXPECT_NEAR(strokes[0].points.back().y, inner.descent + 0.06f * S, EPS);
  const float w = 0.45f * S;
  EXPECT_NEAR(run_named(box, "a").x, w + 0.18f * S, EPS);
  EXPECT_NEAR(run_named(box, "b").x, w + 0.18f * S, EPS);
  EXPECT_NEAR(box.width, w + 0.18f * S + inner.width + 0.18f * S, EPS);
  // Prose cells keep the prose colour inside the block.
  EXPECT_EQ(run_named(box, "if x").colour, PROSE);
  // Both delimiters: a closing one follows the space after the cells.
  const MathBox both = lay(R"j(["m", [[["i", "a"]]], "(", ")"])j");
  EXPECT_EQ(shapes_of<MathItem::Stroke>(both).size(), 2u);
  // The closing delimiter's first point is at 0.3 of its width, in a box that starts after the
  // cells and a 0.18 s space.
  EXPECT_NEAR(shapes_of<MathItem::Stroke>(both)[1].points[0].x,
              w + 0.18f * S + run_width("a", "math-it", S) + 0.18f * S + 0.3f * w, EPS);
  // Only a closing one: no box at all on the left.
  EXPECT_NEAR(run_named(lay(R"j(["m", [[["i", "a"]]], "", ")"])j"), "a").x, 0.18f * S, EPS);
}

}  // namespace
}  // namespace desktop::math_test
