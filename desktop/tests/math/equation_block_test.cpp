// The header widgets: equations broken at their quad spaces into lines and shrunk to fit,
// conditions shrunk but never broken, the plain-text fallback, and painting through the
// toolkit's draw list in a windowless frame.
#include <imgui.h>
#include <imgui_internal.h>

#include <functional>
#include <set>

#include "desktop/math/formula.h"
#include "math_fixture.h"

namespace desktop::math_test {
namespace {

constexpr float S = EQUATION_SIZE;

class EquationLines : public MathTest {
 protected:
  static float w(const char* text) { return run_width(text, "math-it", S); }
  // The sizes of the runs of a line.
  static std::set<float> sizes(const MathBox& line) {
    std::set<float> out;
    for (const PlacedRun& r : runs_of(line)) out.insert(r.size);
    return out;
  }
};

TEST_F(EquationLines, AnEquationThatFitsIsOneLine) {
  const MathNode tree = node(R"j(["g", [["i", "aaaa"], ["s", 1.0], ["i", "bbbb"]]])j");
  const float whole = layout_node(ctx(), tree, {S, S, true}).width;
  const std::vector<MathBox> lines = equation_lines(ctx(), tree, whole);  // exactly as wide
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_FLOAT_EQ(lines[0].width, whole);
  EXPECT_EQ(sizes(lines[0]), std::set<float>{S});
}

TEST_F(EquationLines, SegmentsFillLinesGreedilyAQuadApart) {
  const float a = w("aaaaaaaa"), b = w("bbbbbbbb"), c = w("cccccccccccc");
  struct Case {
    const char* tree;
    float avail;
    std::vector<float> widths;
  };
  const Case cases[] = {
      // A and B fit together, C does not.
      {R"j(["g", [["i", "aaaaaaaa"], ["s", 1.0], ["i", "bbbbbbbb"], ["s", 1.0], ["i", "cccccccccccc"]]])j",
       a + S + b + 1,
       {a + S + b, c}},
      // Any space of 0.99 or more breaks, and is a plain quad again on the line.
      {R"j(["g", [["i", "aaaaaaaa"], ["s", 2.5], ["i", "bbbbbbbb"], ["s", 0.99], ["i", "cccccccccccc"]]])j",
       a + S + b + 1,
       {a + S + b, c}},
      // Each segment on a line of its own.
      {R"j(["g", [["i", "aaaaaaaa"], ["s", 1.0], ["i", "bbbbbbbb"], ["s", 1.0], ["i", "cccccccccccc"]]])j",
       std::fmax(std::fmax(a, b), c) + 1,
       {a, b, c}},
      // A leading quad stays in the first segment.
      {R"j(["g", [["s", 1.0], ["i", "aaaaaaaa"], ["s", 1.0], ["i", "bbbbbbbb"]]])j", S + a + 5, {S + a, b}},
  };
  for (const Case& k : cases) {
    ASSERT_GT(k.avail, 80);
    const std::vector<MathBox> lines = equation_lines(ctx(), node(k.tree), k.avail);
    ASSERT_EQ(lines.size(), k.widths.size()) << k.tree;
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_NEAR(lines[i].width, k.widths[i], 1e-3f) << k.tree << " line " << i;
      EXPECT_EQ(sizes(lines[i]), std::set<float>{S});
    }
  }
}

TEST_F(EquationLines, ALineTooWideShrinksToNoLessThanSeventyPercent) {
  // Thin spaces never break a line: this is one segment, set smaller to fit.
  const MathNode tree = node(R"j(["g", [["i", "aaaa"], ["s", 0.25], ["i", "bbbb"], ["s", 0.17], ["i", "cccc"]]])j");
  const float whole = layout_node(ctx(), tree, {S, S, true}).width;
  const std::vector<MathBox> fitted = equation_lines(ctx(), tree, 0.8f * whole);
  ASSERT_EQ(fitted.size(), 1u);
  EXPECT_NEAR(fitted[0].width, 0.8f * whole, 0.01f);
  EXPECT_NEAR(*sizes(fitted[0]).begin(), 0.8f * S, 1e-3f);

  const std::vector<MathBox> floored = equation_lines(ctx(), tree, 0.5f * whole);
  ASSERT_EQ(floored.size(), 1u);
  EXPECT_EQ(sizes(floored[0]), std::set<float>{0.7f * S});  // 14.7 points, clipped beyond
  EXPECT_GT(floored[0].width, 0.5f * whole);

  // A tree that is not a row is one segment as it is.
  const MathNode frac = node(R"j(["f", ["i", "aaaaaaaaaaaaaaaaaaaa"], ["i", "b"]])j");
  const float frac_width = layout_node(ctx(), frac, {S, S, true}).width;
  const std::vector<MathBox> one = equation_lines(ctx(), frac, 0.9f * frac_width);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_LT(one[0].width, frac_width);
}

TEST_F(EquationLines, AColumnNarrowerThanEightyCountsAsEighty) {
  const MathNode tree =
      node(R"j(["g", [["i", "aa"], ["s", 1.0], ["i", "bb"], ["s", 1.0], ["i", "cc"], ["s", 1.0], ["i", "dd"]]])j");
  const std::vector<MathBox> narrow = equation_lines(ctx(), tree, 10);
  const std::vector<MathBox> eighty = equation_lines(ctx(), tree, 80);
  ASSERT_EQ(narrow.size(), eighty.size());
  for (size_t i = 0; i < narrow.size(); ++i) EXPECT_FLOAT_EQ(narrow[i].width, eighty[i].width);
}

TEST_F(EquationLines, AConditionShrinksToNoLessThanThreeQuartersNeverBreaking) {
  const MathNode tree = node(R"j(["g", [["i", "aaaaaaaa"], ["s", 1.0], ["i", "bbbbbbbb"]]])j");
  const MathBox full = layout_node(ctx(), tree, {CONDITION_SIZE, CONDITION_SIZE, false});
  const MathBox fits = condition_box(ctx(), tree, full.width + 1);
  EXPECT_FLOAT_EQ(fits.width, full.width);
  const MathBox shrunk = condition_box(ctx(), tree, 0.9f * full.width);
  EXPECT_NEAR(*sizes(shrunk).begin(), 0.9f * CONDITION_SIZE, 1e-3f);
  const MathBox floored = condition_box(ctx(), tree, 0.5f * full.width);
  EXPECT_EQ(sizes(floored), std::set<float>{11.625f});
  // Conditions are set in text style: a fraction's parts shrink.
  const MathBox frac = condition_box(ctx(), node(R"j(["f", ["i", "a"], ["i", "b"]])j"), 500);
  EXPECT_EQ(sizes(frac), std::set<float>{0.71f * CONDITION_SIZE});
}

// One frame of a windowless toolkit context, drawing into a window at the origin.
class Widgets : public MathTest {
 protected:
  static void frame(float window_width, const std::function<void()>& body) {
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(1400, 900);
    io.DeltaTime = 1.0f / 60;
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(window_width, 800));
    ImGui::Begin("page", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
    body();
    ImGui::End();
    ImGui::Render();
  }
  static float text_width(float size, std::string_view text) {
    return fonts().body->CalcTextSizeA(size, FLT_MAX, 0, text.data(), text.data() + text.size()).x;
  }
  static CapData bmi(std::optional<MathNode> math) {
    CapData cap;
    cap.eq = {{"BMI = m/h", 0}, {"2", 1}};
    cap.math = std::move(math);
    return cap;
  }
};

TEST_F(Widgets, EquationWithoutAUsableTreeShowsItsPlainText) {
  const Palette palette = desktop::palette(true);
  const ImVec2 expected(text_width(FALLBACK_TEXT_SIZE, "BMI = m/h") + text_width(FALLBACK_SCRIPT_SIZE, "2"),
                        FALLBACK_TEXT_SIZE);
  // No tree, a tree the check refuses, and trees that pass it but set to nothing to show: empty,
  // infinitely wide, or of a width that is not a number.
  const std::optional<MathNode> trees[] = {std::nullopt,
                                           node(R"j(["q"])j"),
                                           node(R"j(["g", []])j"),
                                           node(R"j(["g", [["i", ""]]])j"),
                                           node(R"j(["s", 1e300])j"),
                                           node(R"j(["g", [["i", "x"], ["s", 1e300], ["s", -1e300]]])j")};
  for (const std::optional<MathNode>& math : trees) {
    ImVec2 size;
    frame(600, [&] {
      equation_block(fonts(), bmi(math), palette);
      size = ImGui::GetItemRectSize();
    });
    EXPECT_NEAR(size.x, expected.x, 1e-3f) << (math ? ov::json::write(*math) : "none");
    EXPECT_FLOAT_EQ(size.y, expected.y);
  }
  // In a narrow column the runs wrap between words.
  ImVec2 wrapped;
  frame(90, [&] {
    equation_block(fonts(), bmi(std::nullopt), palette);
    wrapped = ImGui::GetItemRectSize();
  });
  EXPECT_GT(wrapped.y, FALLBACK_TEXT_SIZE);
  EXPECT_LE(wrapped.x, 90);
}

TEST_F(Widgets, EquationLinesReserveTheirBoxAndClipToIt) {
  const Palette palette = desktop::palette(false);
  const MathNode tree =
      node(R"j(["g", [["r", "BMI"], ["o", "="], ["f", ["i", "m"], ["^", ["i", "h"], ["n", "2"]]]]])j");
  const MathBox box = layout_node(MathContext{fonts(), 0, 0}, tree, {S, S, true});
  ImVec2 min, size;
  std::vector<ImVec4> clips;
  frame(600, [&] {
    equation_block(fonts(), bmi(tree), palette);
    min = ImGui::GetItemRectMin();
    size = ImGui::GetItemRectSize();
    for (const ImDrawCmd& cmd : ImGui::GetWindowDrawList()->CmdBuffer) clips.push_back(cmd.ClipRect);
  });
  EXPECT_NEAR(size.x, box.width, 1e-3f);
  EXPECT_NEAR(size.y, box.ascent + box.descent + 4, 1e-3f);
  const ImVec4 expected(min.x - 2, min.y - 2, min.x + size.x + 2, min.y + size.y + 2);
  bool found = false;
  for (const ImVec4& c : clips) {
    found |= c.x == expected.x && c.y == expected.y && c.z == expected.z && c.w == expected.w;
  }
  EXPECT_TRUE(found);
}

TEST_F(Widgets, ConditionRowShowsTheFormulaOrTheConditionsText) {
  const Palette palette = desktop::palette(true);
  const MathNode tree = node(R"j(["g", [["i", "x"], ["o", ">"], ["n", "0"]]])j");
  const MathBox box = layout_node(MathContext{fonts(), 0, 0}, tree, {CONDITION_SIZE, CONDITION_SIZE, false});
  const MathNode empty = node(R"j(["g", []])j");
  const MathNode endless = node(R"j(["g", [["i", "x"], ["s", 1e300]]])j");
  struct Case {
    const MathNode* tree;
    ov::json::Value condition;
    ImVec2 size;
  };
  const Case cases[] = {
      {&tree, ov::json::Value::from_string("x > 0"), ImVec2(box.width, box.ascent + box.descent + 2)},
      {nullptr, ov::json::Value::from_string("x > 0"), ImVec2(text_width(14.5f, "x > 0"), 14.5f)},
      {nullptr, node(R"j({"a": [1, null]})j"), ImVec2(text_width(14.5f, R"j({"a":[1,null]})j"), 14.5f)},
      // A checked tree that sets to nothing to show gives the text too.
      {&empty, ov::json::Value::from_string("x > 0"), ImVec2(text_width(14.5f, "x > 0"), 14.5f)},
      {&endless, ov::json::Value::from_string("x > 0"), ImVec2(text_width(14.5f, "x > 0"), 14.5f)},
  };
  for (const Case& c : cases) {
    ImVec2 size;
    frame(600, [&] {
      condition_row(fonts(), palette.accent, palette.text, c.tree, c.condition);
      size = ImGui::GetItemRectSize();
    });
    EXPECT_NEAR(size.x, c.size.x, 1e-3f);
    EXPECT_NEAR(size.y, c.size.y, 1e-3f);
  }
}

TEST_F(Widgets, PaintingKeepsTheTextsColourAndDrawsMarksInThePaintersColour) {
  const ImU32 paint = IM_COL32(200, 100, 50, 255);
  const MathBox box = lay(R"j(["g", [["a", "ring", ["i", "x"]], ["a", "dot", ["i", "y"]],
                                   ["f", ["i", "a"], ["q", ["i", "b"]]]]])j");
  std::set<ImU32> colours;
  ImVec2 rule_corner;
  frame(600, [&] {
    ImDrawList* list = ImGui::GetWindowDrawList();
    const int before = list->VtxBuffer.Size;
    paint_formula(*list, box.items, paint, 100, 50);
    for (int i = before; i < list->VtxBuffer.Size; ++i) colours.insert(list->VtxBuffer[i].col | IM_COL32_A_MASK);
    // A rule alone: one rectangle at the origin plus its corners.
    const MathItem::Rule rule{ImVec2(1, -2), ImVec2(5, 3)};
    const std::vector<MathItem> items = {{rule}};
    const int start = list->VtxBuffer.Size;
    paint_formula(*list, items, paint, 10, 20);
    rule_corner = list->VtxBuffer[start].pos;
    EXPECT_EQ(list->VtxBuffer.Size - start, 4);
  });
  EXPECT_EQ(colours, (std::set<ImU32>{INK, paint}));
  EXPECT_FLOAT_EQ(rule_corner.x, 11);
  EXPECT_FLOAT_EQ(rule_corner.y, 18);
}

}  // namespace
}  // namespace desktop::math_test
