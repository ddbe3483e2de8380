// The shared grid drawings: heat-map cells, labels and thinning; truth-table and Karnaugh
// layouts with Gray code order and rings; the equal-aspect frame; the small-matrix reader.
#include "ov/figures/grids.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ov::figures {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Counts overlapping matches, because each new search starts one character past the last hit
// rather than past its end; for example, "aaa" holds "aa" twice.
size_t occurrences(const std::string& text, std::string_view part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

bool has(const std::string& body, std::string_view part) { return body.find(part) != std::string::npos; }

// Cells sit on a 70-unit pitch (x 237 and 307, y 52 and 122). A shaded cell is 69 wide, while an
// empty one fills the whole 70. The expected opacities fit 0.12 plus 0.78 times |v| divided by the
// largest |v| (2), so 0 gives 0.12, 1 gives 0.51 and -2 gives 0.90. Negative values take the
// ovp-hn class, and zero and positive values take ovp-hp.
TEST(HeatMap, ShadesASmallGridBySizeAndSign) {
  const std::vector<std::string> rows{"r1", "r2"}, cols{"c1", "c2"};
  const std::string body = heat_map_figure({{1, -2}, {0, NaN}}, rows, cols, "M = [1, -2]");
  for (std::string_view part : {
           "<text class=\"ovp-mt\" x=\"96\" y=\"20\">M = [1, -2]</text>",
           "<rect class=\"ovp-hp\" x=\"237.0\" y=\"52.0\" width=\"69.0\" height=\"69.0\" fill-opacity=\"0.51\"/>"
           "<text class=\"ovp-ht\" x=\"272.0\" y=\"91.9\" text-anchor=\"middle\" font-size=\"14\">1</text>",
           "<rect class=\"ovp-hn\" x=\"307.0\" y=\"52.0\" width=\"69.0\" height=\"69.0\" fill-opacity=\"0.90\"/>",
           "<rect class=\"ovp-hp\" x=\"237.0\" y=\"122.0\" width=\"69.0\" height=\"69.0\" fill-opacity=\"0.12\"/>",
           // no number: a full-size empty cell and no text
           "<rect class=\"ovp-f\" x=\"307.0\" y=\"122.0\" width=\"70.0\" height=\"70.0\"/>",
           "<text class=\"ovp-lt\" x=\"232.0\" y=\"91.0\" text-anchor=\"end\" font-size=\"12\">r1</text>",
           "<text class=\"ovp-lt\" x=\"342.0\" y=\"207.0\" text-anchor=\"middle\" font-size=\"12\">c2</text>",
       })
    EXPECT_TRUE(has(body, part)) << part << "\n" << body;
  // Only the three cells that hold a number (1, -2 and 0) get value text; the NaN cell gets none.
  EXPECT_EQ(occurrences(body, "class=\"ovp-ht\""), 3u);
}

TEST(HeatMap, WritesNumbersOnlyIntoSmallGridsAndThinsItsLabels) {
  auto grid = [](size_t r, size_t k, double v) { return Matrix(r, std::vector<double>(k, v)); };
  // A 12 by 12 grid writes a number in each of its 144 cells, but one more column drops every
  // number.
  EXPECT_EQ(occurrences(heat_map_figure(grid(12, 12, 1), {}, {}, ""), "ovp-ht"), 144u);
  EXPECT_EQ(occurrences(heat_map_figure(grid(12, 13, 1), {}, {}, ""), "ovp-ht"), 0u);
  // all zeros: the faintest shade everywhere
  EXPECT_EQ(occurrences(heat_map_figure(grid(3, 3, 0), {}, {}, ""), "class=\"ovp-hp\""), 9u);
  // With every value zero, the largest magnitude is zero, yet all nine cells still come out at the
  // 0.12 floor.
  EXPECT_EQ(occurrences(heat_map_figure(grid(3, 3, 0), {}, {}, ""), "fill-opacity=\"0.12\""), 9u);
  // 40 rows: every third row label
  std::vector<std::string> labels;
  for (int i = 1; i <= 40; ++i) labels.push_back(std::to_string(i));
  // Labels 1, 4, 7 and so on up to 40 are kept, which makes ceil(40 / 3) = 14 row labels, each
  // anchored at its end.
  EXPECT_EQ(occurrences(heat_map_figure(grid(40, 1, 1), labels, {}, ""), "text-anchor=\"end\""), 14u);
  // a long column label keeps its end; the label count may differ from the columns
  const std::vector<std::string> long_labels{"abcdefghijklmnopqrst", "x", "y"};
  // The 20-character label is drawn as two dots and its last six characters. Only the three given
  // labels are drawn, even though the grid has five columns.
  const std::string body = heat_map_figure(grid(1, 5, 1), {}, long_labels, "");
  EXPECT_TRUE(has(body, ">..opqrst</text>")) << body;
  EXPECT_EQ(occurrences(body, "text-anchor=\"middle\" font-size=\"12\""), 3u);
  // a row longer than the first draws its extra cell, a shorter one draws what it has
  const std::string ragged = heat_map_figure({{1, 2}, {3}, {4, 5, 6}}, {}, {}, "");
  // The rows have 2, 1 and 3 entries, giving 2 + 1 + 3 = 6 cells; a missing entry is not drawn as
  // an empty cell.
  EXPECT_EQ(occurrences(ragged, "<rect "), 6u);
}

// The low n bits of v are written as given, so 6 (binary 110) with two bits gives "10", and zero
// bits give an empty string.
TEST(GrayBits, WritesTheLowBitsMostSignificantFirst) {
  EXPECT_EQ(gray_bits(0, 0), "");
  EXPECT_EQ(gray_bits(5, 3), "101");
  EXPECT_EQ(gray_bits(2, 2), "10");
  EXPECT_EQ(gray_bits(6, 2), "10");
}

// The columns are 72 wide and the rows 24 high. A zero value gets an ovp-b4 box inset by 3 on each
// side (263 = 260 + 3, width 66 = 72 - 6). The nullopt value is written as "-" with no box. The
// ring around row 1 overhangs the table by 2 on every side (width 148 = 144 + 4). The exact string
// comparison also fixes the drawing order: header, divider lines, then rows.
TEST(TruthTableGrid, LaysOutOneVariableWithARing) {
  const std::vector<std::string> vars{"p"};
  const std::vector<TruthColumn> cols{{"out", {0.0, std::nullopt}}};
  const std::string body = truth_table_grid(vars, cols, true, 1, "");
  const std::string expected =
      "<text class=\"ovp-bt\" x=\"224.0\" y=\"165.3\" text-anchor=\"middle\" font-size=\"14\">p</text>"
      "<text class=\"ovp-bt\" x=\"296.0\" y=\"165.3\" text-anchor=\"middle\" font-size=\"14\">out</text>"
      "<line class=\"ovp-g\" x1=\"260.0\" y1=\"148.0\" x2=\"260.0\" y2=\"220.0\"/>"
      "<line class=\"ovp-g\" x1=\"188.0\" y1=\"172.0\" x2=\"332.0\" y2=\"172.0\"/>"
      "<text class=\"ovp-t\" x=\"224.0\" y=\"189.3\" text-anchor=\"middle\" font-size=\"14\">0</text>"
      "<rect class=\"ovp-b4\" x=\"263.0\" y=\"173.0\" width=\"66.0\" height=\"22.0\"/>"
      "<text class=\"ovp-bt\" x=\"296.0\" y=\"189.3\" text-anchor=\"middle\" font-size=\"14\">0</text>"
      "<text class=\"ovp-t\" x=\"224.0\" y=\"213.3\" text-anchor=\"middle\" font-size=\"14\">1</text>"
      "<text class=\"ovp-t\" x=\"296.0\" y=\"213.3\" text-anchor=\"middle\" font-size=\"14\">-</text>"
      "<rect class=\"ovp-k\" x=\"186.0\" y=\"196.0\" width=\"148.0\" height=\"24.0\"/>";
  EXPECT_EQ(body, expected);
}

// Rows r = 0, 3, 6, 9, 12 and 15 hold 0.0 and get ovp-b4 boxes (6 of them), and the other 10 rows
// get ovp-b. The expected font size, 0.72 * 300 / 17, fits 16 rows plus a header sharing 300
// units. It must be written with more than eight characters, i.e. unrounded.
TEST(TruthTableGrid, ScalesSixteenRowsAndCutsLongNames) {
  const std::vector<std::string> vars{"a", "b", "c", "d"};
  std::vector<std::optional<double>> values;
  for (int r = 0; r < 16; ++r) values.push_back(r % 3 == 0 ? 0.0 : 2.5);
  const std::vector<TruthColumn> cols{{"value", values}};
  const std::string body = truth_table_grid(vars, cols, false, 0, "");
  const std::string fs = shortest_number(0.72 * (300.0 / 17));
  EXPECT_GT(fs.size(), 8u);
  EXPECT_TRUE(has(body, "<text class=\"ovp-bt\" x=\"116.0\" y=\"") && has(body, "font-size=\"" + fs + "\">a</text>"));
  EXPECT_EQ(occurrences(body, "class=\"ovp-b\""), 10u);
  EXPECT_EQ(occurrences(body, "class=\"ovp-b4\""), 6u);
  EXPECT_EQ(occurrences(body, "ovp-k"), 0u);
  // eight table columns (w = 55) cut a name to 8 characters, two columns (w = 72) to 10
  const std::vector<TruthColumn> many{{"c1", {}}, {"c2", {}}, {"c3", {}}, {"a_long_column_name", {}}};
  // Four variables plus four value columns make eight columns. The name is cut to 8 characters:
  // "a_lon" plus three dots.
  EXPECT_TRUE(has(truth_table_grid(vars, many, false, 0, ""), ">a_lon...</text>"));
  const std::vector<TruthColumn> one{{"a_long_column_name", {}}};
  // With one variable and one value column, the width of 72 allows 10 characters: "a_long_" plus
  // three dots.
  EXPECT_TRUE(has(truth_table_grid(std::vector<std::string>{"p"}, one, false, 0, ""), ">a_long_...</text>"));
}

TEST(KarnaughGrid, OrdersFiveVariablesByGrayCode) {
  const std::vector<std::string> vars{"a", "b", "c", "d", "e"};
  std::vector<std::optional<double>> values(32);
  for (size_t k = 0; k < 32; ++k) values[k] = static_cast<double>(k);
  // c, d and e run along the columns and a and b down the rows. values[k] = k, so each cell shows
  // its own row number of the truth table, and the ring is asked for at row 26.
  const std::string body = karnaugh_grid(vars, values, true, 26, "");
  EXPECT_TRUE(has(body,
                  "<text class=\"ovp-l\" x=\"310.0\" y=\"48\" text-anchor=\"middle\">c d e</text>"
                  "<text class=\"ovp-l\" x=\"80.0\" y=\"68.0\" text-anchor=\"end\">a b</text>"));
  // Gathers, in document order, the text content after each occurrence of the marker, joining the
  // pieces with spaces.
  auto texts_after = [&](std::string_view marker) {
    std::string out;
    for (size_t at = body.find(marker); at != std::string::npos; at = body.find(marker, at + 1)) {
      const size_t from = body.find('>', at) + 1;
      out += body.substr(from, body.find('<', from) - from) + " ";
    }
    return out;
  };
  // The three column variables are listed in reflected Gray order, so neighbouring headers differ
  // in one bit.
  EXPECT_EQ(texts_after("y=\"68.0\" text-anchor=\"middle\""), "000 001 011 010 110 111 101 100 ");
  const std::string rows = texts_after("<text class=\"ovp-lt\" x=\"114.0\"");
  EXPECT_EQ(rows, "00 01 11 10 ");
  // map row 2 (code 11) and column 3 (code 010) hold row number 11010 = 26, which is ringed
  EXPECT_TRUE(has(body, "<rect class=\"ovp-b\" x=\"262.5\" y=\"169.0\" width=\"45.5\" height=\"45.5\"/>"));
  EXPECT_TRUE(has(body, "<rect class=\"ovp-k\" x=\"260.5\" y=\"167.0\" width=\"49.5\" height=\"49.5\"/>"));
  const size_t cell = body.find("<rect class=\"ovp-b\" x=\"262.5\" y=\"169.0\"");
  // Reads the first two characters of the text that follows the ringed cell's box.
  EXPECT_EQ(body.substr(body.find('>', body.find("<text", cell)) + 1, 2), "26");
  // cell 0 holds zero
  EXPECT_TRUE(has(body, "<rect class=\"ovp-b4\" x=\"120.0\" y=\"74.0\" width=\"45.5\" height=\"45.5\"/>"));
}

TEST(KarnaughGrid, DrawsSixVariablesAsEightByEightWithEmptyCells) {
  const std::vector<std::string> vars{"a", "b", "c", "d", "e", "f"};
  std::vector<std::optional<double>> values(40, 1.0);  // shorter than the 64 cells
  values[3] = std::nullopt;
  const std::string body = karnaugh_grid(vars, values, false, 0, "");
  EXPECT_TRUE(has(body,
                  "<rect class=\"ovp-b\" x=\"190.0\" y=\"74.0\" width=\"28.0\" height=\"28.0\"/>"
                  "<text class=\"ovp-bt\" x=\"204.0\" y=\"93.2\" text-anchor=\"middle\" font-size=\"12\">1</text>"));
  // The 64 cells split into 39 ovp-b cells for the 40 given values minus the null at index 3. The
  // 25 ovp-f cells are the 24 cells past the list plus that null.
  EXPECT_EQ(occurrences(body, "class=\"ovp-b\""), 39u);
  EXPECT_EQ(occurrences(body, "class=\"ovp-f\""), 25u);
  EXPECT_EQ(occurrences(body, "ovp-k"), 0u);
}

// The expected positions fit a plot area 408 wide and 234 high, centred at (300, 161). The lists
// may differ in length.
TEST(EqualAspectFrame, CentresTheDataWithOneScaleOnBothAxes) {
  {
    const std::vector<double> x{5, 5}, y{5};
    const auto [xa, ya] = equal_aspect_frame(x, y);
    // All x equal 5, so the zero span is widened to 5 ± 0.5.
    EXPECT_DOUBLE_EQ(xa.lo, 4.5);
    EXPECT_DOUBLE_EQ(xa.hi, 5.5);
    EXPECT_DOUBLE_EQ(ya.lo, 4.5);
    EXPECT_NEAR(xa.map(5), 300, 1e-9);
    EXPECT_NEAR(ya.map(5), 161, 1e-9);
  }
  {
    const std::vector<double> zero{0};
    const auto [xa, ya] = equal_aspect_frame(zero, zero);
    // A single zero gives a half-height of only 0.58e-300. The x half-width is that value times
    // 408 / 234, so one unit spans the same length on both axes.
    EXPECT_DOUBLE_EQ(ya.hi, 0.58e-300);
    EXPECT_DOUBLE_EQ(xa.hi, 0.58e-300 * 408 / 234);
    EXPECT_NEAR(xa.map(0), 300, 1e-9);
    EXPECT_NEAR(ya.map(0), 161, 1e-9);
  }
  {
    // The NaN is skipped, so x runs from 0 to 10.
    const std::vector<double> x{0, 10, NaN}, y{0, 0};
    const auto [xa, ya] = equal_aspect_frame(x, y);
    // y spans the padded x width of 10 * 1.16 = 11.6, centred on 0.
    EXPECT_DOUBLE_EQ(ya.lo, -5.8);
    EXPECT_DOUBLE_EQ(ya.hi, 5.8);
    EXPECT_NEAR(ya.map(0), 161, 1e-9);
    EXPECT_NEAR(xa.map(0), 199, 0.5);
    EXPECT_NEAR(xa.map(10), 401, 0.5);
    // Since the height is the narrower side, 11.6 units fill 234, and 10 units take 234 / 1.16 ≈
    // 201.7. Centred on 300, that puts 0 near 199 and 10 near 401.
    EXPECT_NEAR(xa.map(10) - xa.map(0), 234 / 1.16, 1e-9);
  }
}

TEST(MatrixOfJson, ReadsOnlySmallRectangularNumberGrids) {
  // The lambda dereferences the parse result, so every text passed to it must be valid JSON.
  auto read = [](std::string_view text) { return matrix_of_json(*json::read(text)); };
  const std::optional<Matrix> m = read("[[1, 2], [3, 4], [5, 6]]");
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(*m, (Matrix{{1, 2}, {3, 4}, {5, 6}}));
  // Builds 41 rows of [1] and a single row of 41 ones, each one step past the largest size
  // accepted here.
  std::string rows41 = "[", row41 = "[[";
  for (int i = 0; i < 41; ++i) {
    rows41 += i ? ",[1]" : "[1]";
    row41 += i ? ",1" : "1";
  }
  // The rejected inputs are: too many rows or columns, an empty row, a ragged row, a string entry,
  // an empty or flat array, an entry too large for a double, and an object.
  for (const std::string& bad :
       {rows41 + "]", row41 + "]]", std::string("[[]]"), std::string("[[1, 2], [3]]"), std::string("[[1, \"2\"]]"),
        std::string("[]"), std::string("[1, 2]"), std::string("[[1e999]]"), std::string("{\"a\": [[1]]}")})
    EXPECT_FALSE(read(bad).has_value()) << bad;
}

}  // namespace
}  // namespace ov::figures
