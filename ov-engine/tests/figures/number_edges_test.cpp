// Figures at the ends of the number range: whatever the inputs (the largest doubles, the
// smallest subnormal, their negatives), no figure of any kind writes a position that is not
// finite, with or without a sample budget. A scale wider than the largest double still maps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "every_kind_pack.h"
#include "ov/figures/bar_chart.h"
#include "ov/figures/planner.h"
#include "ov/figures/svg.h"
#include "ov/json/json.h"

namespace ov::figures {
namespace {

using testing::every_kind_pack;
using testing::non_finite_attribute;

TEST(FigureNumberEdges, NoKindWritesANonFinitePosition) {
  // Input sets that reach each figure kind (as the fuzz target's seeds do), every number in
  // them set in turn to each edge.
  const std::vector<std::string> shapes = {
      R"("m": "70 kg", "h": "H m")",
      R"("m": "70 kg", "h": "1.75 m", "n": N)",
      R"("m": "70 kg", "h": "H m", "note": "p = 1, q = 0")",
      R"("m": "70 kg", "h": "H m", "note": "AaBb", "note2": "aaBb")",
      R"("m": "70 kg", "h": "1.75 m", "g": "X-Y V, Y-Z 3, Z-X V", "note": "X, Z")",
      R"("m": "70 kg", "h": "1.75 m", "g": "0-1, 1-2", "X": "0 0; V 0; 0 V")",
      R"("m": "70 kg", "h": "H m", "X": "0 1; V 1; 2 0; 3 V", "w": "1, V", "n": 0)",
      R"("m": "70 kg", "h": "1.75 m", "xs": "V, 4", "w": "1, V")",
      R"("m": "70 kg", "h": "H m", "X": "V 2; 3 V")",
      R"("m": "70 kg", "h": "1.75 m", "n": N, "X": "1 V; -1e308 4")",
  };
  const std::vector<std::string> edges = {"1e308", "1.7e308", "5e-324", "-1e308", "-5e-324"};
  size_t figures = 0;
  for (const std::string& shape : shapes)
    for (const std::string& edge : edges)
      for (const std::string& limits : {std::string(), std::string(R"(, "budget": 40, "ms": 0.01)")}) {
        std::string inputs = shape;
        for (const char* mark : {"H", "N", "V"})
          for (size_t at; (at = inputs.find(mark)) != std::string::npos;) inputs.replace(at, 1, edge);
        const std::string request = R"({"key": "bmed_bmi", "inputs": {)" + inputs + "}" + limits + "}";
        const std::string answer = compute_figures_json(every_kind_pack(), request);
        const auto read = json::read(answer);
        ASSERT_TRUE(read && read->is_array()) << request;
        for (const json::Value& f : read->as_array()) {
          ++figures;
          const std::string svg = f.find("svg")->as_string();
          EXPECT_EQ(non_finite_attribute(svg), "") << request << "\n" << f.find("slug")->as_string();
        }
      }
  EXPECT_GT(figures, 0u);
}

TEST(FigureNumberEdges, AScaleWiderThanTheLargestDoubleStillMaps) {
  const Axis y = Axis::y(-1.5e308, 1.5e308);
  EXPECT_DOUBLE_EQ(y.map(-1.5e308), PLOT_BOTTOM);
  EXPECT_DOUBLE_EQ(y.map(1.5e308), PLOT_TOP);
  EXPECT_DOUBLE_EQ(y.map(0), (PLOT_BOTTOM + PLOT_TOP) / 2);
  // An answer of one huge value beside one of the opposite sign: a bar chart on that scale.
  const std::string body =
      bar_chart_one(std::vector<std::string>{"tr", "det"}, BarSeries{"", {-1.36e308, 3.4e307}}, {}, "", "Value", "");
  EXPECT_NE(body, "");
  EXPECT_EQ(non_finite_attribute(body), "");
}

TEST(FigureNumberEdges, ASketchThatCannotBePlacedIsNotDrawn) {
  std::vector<Figure> figures;
  EXPECT_FALSE(wrap_svg("", "k", figures, FigureSketch{"t", R"(<rect x="nan" y="1.0"/>)", "c"}));
  EXPECT_FALSE(wrap_svg("", "k", figures, FigureSketch{"t", R"(<circle cx="-inf" cy="1.0"/>)", "c"}));
  EXPECT_TRUE(figures.empty());
  // Words of labels and ids are not numbers.
  EXPECT_TRUE(wrap_svg("", "pk-infusion", figures, FigureSketch{"nan", R"(<text x="1.0">inf nan</text>)", "inf"}));
  EXPECT_EQ(figures.size(), 1u);
}

}  // namespace
}  // namespace ov::figures
