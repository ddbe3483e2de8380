// Formula layout: run extents, row spacing, scripts and primes, fractions, radicals and large
// operators, each measured against the fractions of the text size they are defined by.
#include <cmath>

#include "math_fixture.h"

namespace desktop::math_test {
namespace {

constexpr float S = 21.0f;
constexpr float EPS = 1e-3f;

class Layout : public MathTest {};

TEST_F(Layout, RunExtentsComeFromLetterClasses) {
  struct Case {
    const char* text;
    float ascent, descent;  // in units of the size
  };
  const Case cases[] = {
      {"ace", 0.54f, 0.02f}, {"b", 0.74f, 0.02f}, {"p", 0.54f, 0.22f}, {"A", 0.74f, 0.02f},
      {"7", 0.74f, 0.02f},   {"Δ", 0.74f, 0.02f}, {"∑", 0.74f, 0.02f}, {"", 0.54f, 0.02f},
      {"β", 0.54f, 0.22f},   {"(", 0.74f, 0.22f}, {"Ж", 0.74f, 0.02f}, {"μx", 0.54f, 0.22f},
      {"ℓ", 0.74f, 0.02f},   {"∫", 0.74f, 0.22f}, {",", 0.54f, 0.22f}, {"δ", 0.54f, 0.02f},
  };
  for (const Case& c : cases) {
    const MathBox box = layout_text_run(fonts(), c.text, "math", S, INK);
    EXPECT_NEAR(box.ascent, c.ascent * S, EPS) << c.text;
    EXPECT_NEAR(box.descent, c.descent * S, EPS) << c.text;
    EXPECT_FALSE(box.single_letter);
  }
}

TEST_F(Layout, RunSitsOnTheBaselineInItsFamily) {
  const MathBox it = layout_text_run(fonts(), "x", "math-it", S, INK);
  ASSERT_EQ(it.items.size(), 1u);
  const PlacedRun r = runs_of(it)[0];
  EXPECT_FLOAT_EQ(r.top, -baseline_of(fonts(), "math-it", S));
  EXPECT_FLOAT_EQ(r.x, 0);
  EXPECT_GT(it.width, 0.3f * S);
  EXPECT_EQ(r.colour, INK);
  EXPECT_EQ(r.size, S);
  // Each family is its own font of the set; "prose" is the proportional body font.
  const std::pair<const char*, const ImFont*> families[] = {
      {"math", fonts().math}, {"math-it", fonts().math_it}, {"math-bf", fonts().math_bf}, {"prose", fonts().body}};
  for (const auto& [family, font] : families) {
    const MathBox run = layout_text_run(fonts(), "x", family, S, INK);
    EXPECT_EQ(shapes_of<MathItem::Text>(run).at(0).galley->font, font) << family;
  }
  // Without any glyph the baseline is put at 0.93 of the size.
  EXPECT_FLOAT_EQ(runs_of(layout_text_run(fonts(), "", "math", S, INK))[0].top, -0.93f * S);
  EXPECT_FLOAT_EQ(layout_text_run(fonts(), "", "math", S, INK).width, 0);
}

TEST_F(Layout, RunKindsChooseFamilyColourAndSize) {
  struct Case {
    const char* tree;
    const char* family;
    float size;
    ImU32 colour;
    bool single;
  };
  const Case cases[] = {
      {R"j(["i", "x"])j", "math-it", S, INK, true},
      {R"j(["i", "α"])j", "math-it", S, INK, true},
      {R"j(["i", "TR"])j", "math-it", S, INK, false},
      {R"j(["k", "v"])j", "math-bf", S, INK, false},
      {R"j(["n", "12"])j", "math", S, INK, false},
      {R"j(["r", "ln"])j", "math", S, INK, false},
      {R"j(["p", ","])j", "math", S, INK, false},
      {R"j(["o", "+"])j", "math", S, INK, false},
      {R"j(["t", "for all x"])j", "prose", 0.94f * S, PROSE, false},
  };
  for (const Case& c : cases) {
    const MathBox box = lay(c.tree);
    const std::vector<PlacedRun> runs = runs_of(box);
    ASSERT_EQ(runs.size(), 1u) << c.tree;
    EXPECT_FLOAT_EQ(runs[0].size, c.size) << c.tree;
    EXPECT_EQ(runs[0].colour, c.colour) << c.tree;
    EXPECT_EQ(shapes_of<MathItem::Text>(box).at(0).galley->font,
              family_font(fonts(), std::string_view(c.family) == "prose" ? "proportional" : c.family))
        << c.tree;
    EXPECT_FLOAT_EQ(box.width, run_width(runs[0].text, c.family, c.size)) << c.tree;
    EXPECT_EQ(box.single_letter, c.single) << c.tree;
  }
}

// Gaps between consecutive runs of a row, in units of the row's size: before the first run,
// between each pair, and after the last one up to the row's width.
std::vector<float> gaps(const MathBox& row, float size) {
  std::vector<float> out;
  float end = 0;
  for (const PlacedRun& r : runs_of(row)) {
    out.push_back((r.x - end) / size);
    end = r.x + r.width;
  }
  out.push_back((row.width - end) / size);
  return out;
}

TEST_F(Layout, RowSpacesOperatorsPunctuationAndFunctionNames) {
  const MathStyle script = script_style(DISPLAY);
  const MathStyle condition{15.5f, 15.5f, false};
  struct Case {
    const char* row;
    MathStyle style;
    std::vector<float> gaps;
  };
  const Case cases[] = {
      // A binary operator loses its space where nothing stands before it.
      {R"j([["o", "−"], ["i", "x"]])j", DISPLAY, {0, 0, 0}},
      {R"j([["i", "a"], ["o", "−"], ["i", "b"]])j", DISPLAY, {0, 0.22f, 0.22f, 0}},
      {R"j([["i", "a"], ["o", "+"], ["o", "−"], ["i", "b"]])j", DISPLAY, {0, 0.22f, 0.22f, 0, 0}},
      {R"j([["r", "("], ["o", "±"], ["i", "x"]])j", DISPLAY, {0, 0, 0, 0}},
      {R"j([["p", ","], ["o", "−"], ["i", "x"]])j", DISPLAY, {0, 0.17f, 0, 0}},
      {R"j([["s", 0.5], ["o", "×"], ["i", "x"]])j", DISPLAY, {0.5f, 0, 0}},
      // Relations and the hyphen-minus keep their space, at the start of a row too.
      {R"j([["i", "a"], ["o", "="], ["i", "b"]])j", DISPLAY, {0, 0.28f, 0.28f, 0}},
      {R"j([["o", "="], ["i", "b"]])j", DISPLAY, {0.28f, 0.28f, 0}},
      {R"j([["o", "-"], ["i", "b"]])j", DISPLAY, {0.28f, 0.28f, 0}},
      {R"j([["i", "a"], ["o", "≤"], ["i", "b"]])j", DISPLAY, {0, 0.28f, 0.28f, 0}},
      {R"j([["i", "a"], ["o", "+−"], ["i", "b"]])j", DISPLAY, {0, 0.28f, 0.28f, 0}},
      // Inside a script operators get 0.6 of their space, at the text size in full.
      {R"j([["i", "a"], ["o", "−"], ["i", "b"]])j", script, {0, 0.6f * 0.22f, 0.6f * 0.22f, 0}},
      {R"j([["i", "a"], ["o", "="], ["i", "b"]])j", script, {0, 0.6f * 0.28f, 0.6f * 0.28f, 0}},
      {R"j([["i", "a"], ["o", "−"], ["i", "b"]])j", condition, {0, 0.22f, 0.22f, 0}},
      // Punctuation is followed by 0.17 whatever the size.
      {R"j([["n", "1"], ["p", ","], ["n", "2"]])j", DISPLAY, {0, 0, 0.17f, 0}},
      {R"j([["n", "1"], ["p", ","], ["n", "2"]])j", script, {0, 0, 0.17f, 0}},
      // Function names keep 0.2 from identifiers, numbers, groups and closing brackets.
      {R"j([["r", "ln"], ["i", "x"]])j", DISPLAY, {0, 0.2f, 0}},
      {R"j([["r", "ln"], ["r", "("]])j", DISPLAY, {0, 0, 0}},
      {R"j([["r", ")"], ["r", "ln"]])j", DISPLAY, {0, 0.2f, 0}},
      {R"j([["i", "a"], ["r", "sin"], ["i", "x"]])j", DISPLAY, {0, 0.2f, 0.2f, 0}},
      {R"j([["n", "3"], ["r", "kg"]])j", DISPLAY, {0, 0.2f, 0}},
      {R"j([["r", "exp"], ["g", [["i", "x"]]]])j", DISPLAY, {0, 0.2f, 0}},
      {R"j([["r", "ln"], ["r", "exp"]])j", DISPLAY, {0, 0, 0}},
      // Not names: a digit inside, a single letter, or a letter below U+00AA.
      {R"j([["i", "a"], ["r", "d2"], ["i", "x"]])j", DISPLAY, {0, 0, 0, 0}},
      {R"j([["i", "a"], ["r", "d"], ["i", "x"]])j", DISPLAY, {0, 0, 0, 0}},
      {R"j([["i", "a"], ["r", "ÄΩ"], ["i", "x"]])j", DISPLAY, {0, 0.2f, 0.2f, 0}},
  };
  for (const Case& c : cases) {
    const MathNode row = node(c.row);
    const MathBox box = layout_row(ctx(), row.as_array(), c.style);
    const std::vector<float> got = gaps(box, c.style.size);
    ASSERT_EQ(got.size(), c.gaps.size()) << c.row;
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.gaps[i], 1e-4f) << c.row << " gap " << i;
    EXPECT_FALSE(box.single_letter);
  }
}

TEST_F(Layout, RowSkipsWhatIsNotANodeWithoutChangingTheSpacing) {
  // The skipped elements leave "a" as the previous class, so the minus stays binary.
  const MathNode row = node(R"j([["i", "a"], 5, [], [1, 2], ["o", "−"], ["i", "b"]])j");
  EXPECT_EQ(gaps(layout_row(ctx(), row.as_array(), DISPLAY), S),
            gaps(lay(R"j(["g", [["i", "a"], ["o", "−"], ["i", "b"]]])j"), S));
}

TEST_F(Layout, SpacesAreEmptyBoxesOfTheirWidth) {
  const char* cases[][2] = {{R"j(["s", 1.0])j", "1"},
                            {R"j(["s", 0.17])j", "0.17"},
                            {R"j(["s", -0.5])j", "-0.5"},
                            {R"j(["s", "x"])j", "0"},
                            {R"j(["s", 1e999])j", "0"}};
  for (const auto& [tree, em] : cases) {
    const MathBox box = lay(tree);
    EXPECT_FLOAT_EQ(box.width, std::stof(em) * S) << tree;
    EXPECT_TRUE(box.items.empty());
    EXPECT_EQ(box.ascent, 0);
    EXPECT_EQ(box.descent, 0);
  }
}

TEST_F(Layout, UnknownKindsGiveEmptyBoxes) {
  for (const char* tree : {R"j(["x", "a"])j", R"j(["gg", []])j", R"j(["", 1])j", R"j(["^^", ["i", "x"]])j"}) {
    const MathBox box = lay(tree);
    EXPECT_TRUE(box.items.empty()) << tree;
    EXPECT_EQ(box.width, 0) << tree;
  }
}

TEST_F(Layout, PlaceBoxShiftsItemsAndGrowsExtentsOnly) {
  MathBox dest;
  dest.width = 7;
  dest.ascent = 3;
  dest.descent = 1;
  MathBox child = lay(R"j(["f", ["i", "a"], ["i", "b"]])j");
  const float child_ascent = child.ascent, child_descent = child.descent;
  const MathItem::Rule bar = shapes_of<MathItem::Rule>(child).at(0);
  place_box(dest, std::move(child), 10, -2);
  EXPECT_EQ(dest.width, 7);
  EXPECT_FLOAT_EQ(dest.ascent, child_ascent + 2);
  EXPECT_FLOAT_EQ(dest.descent, std::fmax(1.0f, child_descent - 2));
  const MathItem::Rule moved = shapes_of<MathItem::Rule>(dest).at(0);
  EXPECT_FLOAT_EQ(moved.min.x, bar.min.x + 10);
  EXPECT_FLOAT_EQ(moved.max.y, bar.max.y - 2);
  // A NaN extent never spreads: the other operand wins.
  MathBox nan_box;
  nan_box.ascent = std::nanf("");
  nan_box.descent = std::nanf("");
  place_box(dest, std::move(nan_box), 0, 0);
  EXPECT_FLOAT_EQ(dest.ascent, child_ascent + 2);
}

TEST_F(Layout, SuperscriptLeansRightOverASingleLetter) {
  struct Case {
    const char* base;
    float k;      // the superscript's distance from the base
    float shift;  // its baseline above the base's: 0.42 s, or the base's ascent less 0.3 s
  };
  for (const Case& c : {Case{"x", 0.06f, 0.42f}, Case{"α", 0.06f, 0.42f}, Case{"TR", 0.02f, 0.44f}}) {
    const MathBox box = lay(R"j(["^", ["i", ")j" + std::string(c.base) + R"j("], ["n", "2"]])j");
    const float base_width = run_width(c.base, "math-it", S);
    const PlacedRun two = run_named(box, "2");
    EXPECT_NEAR(two.x, base_width + c.k * S, EPS) << c.base;
    const float script = 0.71f * S;
    EXPECT_NEAR(two.top + baseline_of(fonts(), "math", script), -c.shift * S, EPS) << c.base;
    EXPECT_NEAR(box.width, base_width + c.k * S + two.width + 0.04f * S, EPS) << c.base;
    EXPECT_NEAR(box.ascent, c.shift * S + 0.74f * script, EPS) << c.base;
    EXPECT_FALSE(box.single_letter);
  }
}

TEST_F(Layout, ScriptShiftsFollowTheBaseAndKeepTheScriptsApart) {
  const float script = 0.71f * S;
  const float sub_base = baseline_of(fonts(), "math", script);
  // A subscript alone drops 0.18 s.
  MathBox sub = lay(R"j(["_", ["i", "x"], ["n", "1"]])j");
  EXPECT_NEAR(run_named(sub, "1").top + sub_base, 0.18f * S, EPS);
  EXPECT_NEAR(run_named(sub, "1").x, run_width("x", "math-it", S) + 0.02f * S, EPS);
  // Under a tall base it drops with the base's descent; over it the script rises with its ascent.
  const MathBox frac = lay(R"j(["f", ["i", "a"], ["i", "b"]])j", TEXT);
  MathBox tall = lay(R"j(["^_", ["f", ["i", "a"], ["i", "b"]], ["n", "1"], ["n", "2"]])j", TEXT);
  EXPECT_NEAR(run_named(tall, "2").top + sub_base, -(frac.ascent - 0.3f * S), EPS);
  EXPECT_NEAR(run_named(tall, "1").top + sub_base, std::fmax(frac.descent + 0.06f * S, 0.25f * S), EPS);

  // Both scripts: a deep superscript over a tall subscript are pushed 0.12 s apart.
  MathBox both = lay(R"j(["^_", ["i", "x"], ["n", "1"], ["i", "p"]])j");
  const float it_base = baseline_of(fonts(), "math-it", script);
  const float u = -(run_named(both, "p").top + it_base);
  const float d = run_named(both, "1").top + sub_base;
  EXPECT_NEAR(u, 0.42f * S, EPS);
  EXPECT_NEAR((u - 0.22f * script) - (0.74f * script - d), 0.12f * S, EPS);
  // Shallow scripts are already far enough apart: the subscript keeps 0.25 s.
  MathBox apart = lay(R"j(["^_", ["i", "x"], ["n", "1"], ["n", "2"]])j");
  EXPECT_NEAR(run_named(apart, "1").top + sub_base, 0.25f * S, EPS);
  const float base_width = run_width("x", "math-it", S);
  EXPECT_NEAR(apart.width,
              base_width +
                  std::fmax(0.06f * S + run_width("2", "math", script), 0.02f * S + run_width("1", "math", script)) +
                  0.04f * S,
              EPS);
}

TEST_F(Layout, ScriptsNeverShrinkBelowHalfTheFormulaSize) {
  MathStyle s = DISPLAY;
  const float sizes[] = {0.71f * S, 0.71f * 0.71f * S, 0.5f * S, 0.5f * S};
  for (float expected : sizes) {
    s = script_style(s);
    EXPECT_FLOAT_EQ(s.size, expected);
    EXPECT_FLOAT_EQ(s.base_size, S);
    EXPECT_FALSE(s.display);
  }
  const MathBox deep = lay(R"j(["^", ["i", "x"], ["^", ["i", "y"], ["^", ["i", "z"], ["i", "w"]]]])j");
  EXPECT_FLOAT_EQ(run_named(deep, "w").size, 0.5f * S);
}

TEST_F(Layout, PrimesSitCloseToTheirBase) {
  const float f_width = run_width("f", "math-it", S);
  const float prime_size = 0.92f * S;
  const float prime_width = run_width("′", "math", prime_size);
  const MathBox alone = lay(R"j(["^", ["i", "f"], ["r", "′"]])j");
  const PlacedRun prime = run_named(alone, "′");
  EXPECT_NEAR(prime.x, f_width + 0.17f * S, EPS);
  EXPECT_FLOAT_EQ(prime.size, prime_size);
  EXPECT_NEAR(prime.top + baseline_of(fonts(), "math", prime_size), -0.06f * S, EPS);
  EXPECT_NEAR(alone.width, f_width + 0.17f * S + prime_width, EPS);  // no trailing space
  EXPECT_FALSE(alone.single_letter);
  EXPECT_EQ(runs_of(lay(R"j(["^", ["i", "f"], ["r", "″"]])j")).at(1).text, "″");

  // The rest of the superscript goes up as over a base that is no single letter.
  const MathBox squared = lay(R"j(["^", ["i", "f"], ["g", [["r", "′"], ["n", "2"]]]])j");
  const float base_width = f_width + 0.17f * S + prime_width;
  EXPECT_NEAR(run_named(squared, "2").x, base_width + 0.02f * S, EPS);
  EXPECT_NEAR(run_named(squared, "′").x, f_width + 0.17f * S, EPS);
  // A group holding only the prime is the prime alone.
  EXPECT_FLOAT_EQ(lay(R"j(["^", ["i", "f"], ["g", [["r", "′"]]]])j").width, alone.width);
  // Over a base that is not one letter the prime keeps 0.04 s.
  EXPECT_NEAR(run_named(lay(R"j(["^", ["i", "TR"], ["r", "′"]])j"), "′").x, run_width("TR", "math-it", S) + 0.04f * S,
              EPS);
  // A prime under a subscript keeps its place and the subscript follows the widened base.
  const MathBox both = lay(R"j(["^_", ["i", "f"], ["n", "1"], ["r", "′"]])j");
  EXPECT_NEAR(run_named(both, "1").x, base_width + 0.02f * S, EPS);
  // A prime that is not the first element is an ordinary superscript.
  const MathBox late = lay(R"j(["^", ["i", "f"], ["g", [["n", "2"], ["r", "′"]]]])j");
  EXPECT_NEAR(run_named(late, "2").x, f_width + 0.06f * S, EPS);
}

TEST_F(Layout, FractionBarAndGapsAroundTheAxis) {
  struct Case {
    MathStyle style;
    float child_size;
    float gap;
  };
  for (const Case& c : {Case{DISPLAY, S, 0.16f}, Case{TEXT, 0.71f * S, 0.10f}}) {
    const MathBox box = lay(R"j(["f", ["i", "a"], ["i", "bb"]])j", c.style);
    const float t = std::fmax(0.055f * S, 1.0f);
    const float p = 0.12f * S;
    const float base = baseline_of(fonts(), "math-it", c.child_size);
    const PlacedRun num = run_named(box, "a");
    const PlacedRun den = run_named(box, "bb");
    EXPECT_FLOAT_EQ(num.size, c.child_size);
    const float w = std::fmax(num.width, den.width) + 2 * p;
    EXPECT_NEAR(box.width, w, EPS);
    EXPECT_NEAR(num.x, (w - num.width) / 2, EPS);
    EXPECT_NEAR(den.x, (w - den.width) / 2, EPS);
    const std::vector<MathItem::Rule> bars = shapes_of<MathItem::Rule>(box);
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_NEAR(bars[0].min.x, p / 2, EPS);
    EXPECT_NEAR(bars[0].max.x, w - p / 2, EPS);
    EXPECT_NEAR(bars[0].min.y, -0.3f * S - t / 2, EPS);
    EXPECT_NEAR(bars[0].max.y, -0.3f * S + t / 2, EPS);
    // Numerator's depth and denominator's height stop `gap` short of the bar.
    const float num_bottom = num.top + base + 0.02f * c.child_size;
    const float den_top = den.top + base - 0.74f * c.child_size;
    EXPECT_NEAR(bars[0].min.y - num_bottom, c.gap * S, EPS);
    EXPECT_NEAR(den_top - bars[0].max.y, c.gap * S, EPS);
    EXPECT_NEAR(box.ascent, 0.3f * S + t / 2 + c.gap * S + 0.02f * c.child_size + 0.54f * c.child_size, EPS);
    EXPECT_NEAR(box.descent, -0.3f * S + t / 2 + c.gap * S + 0.74f * c.child_size + 0.02f * c.child_size, EPS);
  }
  // Only the integer 0 as a third argument takes the bar away.
  const std::pair<const char*, size_t> bars[] = {
      {R"j(["f", ["n", "1"], ["n", "2"], 0])j", 0},   {R"j(["f", ["n", "1"], ["n", "2"], -0])j", 0},
      {R"j(["f", ["n", "1"], ["n", "2"], 0.0])j", 1}, {R"j(["f", ["n", "1"], ["n", "2"]])j", 1},
      {R"j(["f", ["n", "1"], ["n", "2"], 1])j", 1},   {R"j(["f", ["n", "1"], ["n", "2"], "0"])j", 1}};
  for (const auto& [tree, count] : bars) EXPECT_EQ(shapes_of<MathItem::Rule>(lay(tree)).size(), count) << tree;
  // The bar is never thinner than one point.
  const MathBox small = lay(R"j(["f", ["n", "1"], ["n", "2"]])j", MathStyle{10, 10, true});
  const MathItem::Rule thin = shapes_of<MathItem::Rule>(small).at(0);
  EXPECT_FLOAT_EQ(thin.max.y - thin.min.y, 1.0f);
}

TEST_F(Layout, RadicalSignCoversItsRadicand) {
  const MathBox box = lay(R"j(["q", ["i", "x"]])j");
  const float x_width = run_width("x", "math-it", S);
  const float a = 0.54f * S + 0.16f * S, d = 0.02f * S + 0.04f * S, w = 0.62f * S;
  const std::vector<MathItem::Stroke> strokes = shapes_of<MathItem::Stroke>(box);
  ASSERT_EQ(strokes.size(), 1u);
  const std::vector<ImVec2> expected = {
      {0, -0.3f * a}, {0.18f * w, -0.4f * a}, {0.48f * w, d}, {w, -a}, {w + x_width + 0.1f * S, -a}};
  ASSERT_EQ(strokes[0].points.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_NEAR(strokes[0].points[i].x, expected[i].x, EPS) << i;
    EXPECT_NEAR(strokes[0].points[i].y, expected[i].y, EPS) << i;
  }
  EXPECT_NEAR(strokes[0].width, std::fmax(0.06f * S, 1.0f), EPS);
  EXPECT_NEAR(run_named(box, "x").x, w + 0.05f * S, EPS);
  EXPECT_NEAR(box.width, w + x_width + 0.16f * S, EPS);
  EXPECT_NEAR(box.ascent, a + std::fmax(0.06f * S, 1.0f), EPS);
  EXPECT_NEAR(box.descent, d, EPS);
}

TEST_F(Layout, RadicalIndexMovesTheSignOnlyWhenWide) {
  const float index_size = 0.71f * 0.71f * S;  // script of script
  const float w = 0.62f * S;
  const float a = 0.54f * S + 0.16f * S;
  for (const char* index : {"i", "3", "10"}) {
    const MathBox box = lay(R"j(["q", ["i", "x"], ["n", ")j" + std::string(index) + R"j("]])j");
    const PlacedRun i = run_named(box, index);
    EXPECT_FLOAT_EQ(i.size, index_size);
    const float off = std::fmax(i.width - 0.35f * w, 0.0f);
    EXPECT_NEAR(shapes_of<MathItem::Stroke>(box).at(0).points[0].x, off, EPS) << index;
    EXPECT_NEAR(run_named(box, "x").x, off + w + 0.05f * S, EPS) << index;
    EXPECT_NEAR(i.top + baseline_of(fonts(), "math", index_size), -(0.1f * S + 0.15f * a + 0.02f * index_size), EPS);
  }
  // "i" in the upright face is narrower than 0.35 of the sign: the sign stays at 0.
  EXPECT_LT(run_width("i", "math", index_size), 0.35f * w);
}

TEST_F(Layout, LimitsWrittenAsScriptsAreTheOperatorsLimits) {
  const char* pairs[][2] = {
      {R"j(["_", ["L", "∑", null, null], ["i", "i"]])j", R"j(["L", "∑", ["i", "i"], null])j"},
      {R"j(["^_", ["L", "∑", ["n", "9"], null], ["i", "i"], ["i", "n"]])j", R"j(["L", "∑", ["i", "i"], ["i", "n"]])j"},
      {R"j(["^", ["L", "∫", null, null], ["n", "1"]])j", R"j(["L", "∫", null, ["n", "1"]])j"},
  };
  for (const auto& [scripts, limits] : pairs) {
    for (MathStyle style : {DISPLAY, TEXT}) {
      const MathBox a = lay(scripts, style), b = lay(limits, style);
      EXPECT_FLOAT_EQ(a.width, b.width) << scripts;
      EXPECT_FLOAT_EQ(a.ascent, b.ascent) << scripts;
      EXPECT_FLOAT_EQ(a.descent, b.descent) << scripts;
      const std::vector<PlacedRun> ra = runs_of(a), rb = runs_of(b);
      ASSERT_EQ(ra.size(), rb.size()) << scripts;
      for (size_t i = 0; i < ra.size(); ++i) {
        EXPECT_EQ(ra[i].text, rb[i].text);
        EXPECT_FLOAT_EQ(ra[i].x, rb[i].x);
        EXPECT_FLOAT_EQ(ra[i].top, rb[i].top);
      }
    }
  }
}

TEST_F(Layout, LargeOperatorsStackOrSideTheirLimits) {
  const float ls = 0.71f * S;  // limit size
  const float lower_base = baseline_of(fonts(), "math-it", ls);
  struct Case {
    const char* op;
    MathStyle style;
    float scale;
    bool stacked;
    float lower_pull;  // how far left of the operator's right edge a side limit starts
  };
  const Case cases[] = {
      {"∑", DISPLAY, 1.45f, true, 0},   {"∫", DISPLAY, 1.75f, false, 0.18f}, {"∑", TEXT, 1.1f, false, 0},
      {"∫", TEXT, 1.25f, false, 0.18f}, {"∏", DISPLAY, 1.45f, true, 0},      {"max", TEXT, 1, true, 0},
  };
  for (const Case& c : cases) {
    const std::string tree = R"j(["L", ")j" + std::string(c.op) + R"j(", ["i", "i"], ["i", "n"]])j";
    const MathBox box = lay(tree, c.style);
    const PlacedRun op = run_named(box, c.op);
    const PlacedRun lower = run_named(box, "i");
    const PlacedRun upper = run_named(box, "n");
    EXPECT_FLOAT_EQ(op.size, c.scale * S) << c.op;
    EXPECT_FLOAT_EQ(lower.size, ls);
    if (c.stacked) {
      const float w = std::fmax(op.width, std::fmax(lower.width, upper.width));
      EXPECT_NEAR(op.x, (w - op.width) / 2, EPS) << c.op;
      EXPECT_NEAR(lower.x, (w - lower.width) / 2, EPS) << c.op;
      EXPECT_NEAR(upper.x, (w - upper.width) / 2, EPS) << c.op;
      EXPECT_NEAR(box.width, w + 0.1f * S, EPS) << c.op;
      EXPECT_GT(lower.top, op.top);
      EXPECT_LT(upper.top, op.top);
    } else {
      EXPECT_NEAR(op.x, 0, EPS);
      EXPECT_NEAR(lower.x, op.width - c.lower_pull * S, EPS) << c.op;
      const bool integral = std::string_view(c.op) == "∫";
      EXPECT_NEAR(upper.x, op.width + (integral ? 0 : 0.04f * S), EPS) << c.op;
      EXPECT_NEAR(box.width, op.width + std::fmax(upper.width, lower.width) + 0.12f * S, EPS) << c.op;
    }
    if (std::string_view(c.op) == "max") continue;
    // The big glyph is centred on the axis, 0.3 s above the baseline, through its nominal box.
    const bool integral = std::string_view(c.op) == "∫";
    const float m = c.scale * S;
    const float e1 = (integral ? 0.93f : 0.77f) * m, e2 = (integral ? 0.26f : 0.25f) * m;
    const float f = -0.3f * S + (e1 - e2) / 2;
    EXPECT_NEAR(op.top + baseline_of(fonts(), "math", m), f, EPS) << c.op;
    if (c.stacked) {
      // Lower limit: its height below the operator's nominal depth, 0.12 s apart.
      EXPECT_NEAR(lower.top + lower_base, e2 + f + 0.12f * S + 0.54f * ls, EPS) << c.op;
    } else {
      EXPECT_NEAR(lower.top + lower_base, e2 + f - 0.1f * S + 0.5f * 0.54f * ls, EPS) << c.op;
    }
  }
  // Without limits the operator box is its nominal one.
  const MathBox sum = lay(R"j(["L", "∑", null, null])j");
  const float m = 1.45f * S;
  const float f = -0.3f * S + (0.77f * m - 0.25f * m) / 2;
  EXPECT_NEAR(sum.ascent, 0.77f * m - f, EPS);
  EXPECT_NEAR(sum.descent, 0.25f * m + f, EPS);
  EXPECT_NEAR((sum.descent - sum.ascent) / 2, -0.3f * S, EPS);
}

}  // namespace
}  // namespace desktop::math_test
