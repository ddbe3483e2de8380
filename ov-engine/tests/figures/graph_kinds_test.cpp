// The network figure (edges from an input or the answer, circle or given coordinates, filled,
// ringed and valued nodes, its limits) and the plane figure (points with labels, squares,
// stars and a separating line; vectors from the origin).
#include "ov/figures/graph_kinds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <tuple>

#include "kinds_test_pack.h"
#include "ov/figures/grids.h"
#include "ov/figures/planner.h"
#include "ov/figures/svg.h"

namespace ov::figures {
namespace {

using testing::kinds_test_pack;
using Rows = std::vector<std::tuple<std::string, std::string, std::string>>;

// Counts overlapping matches, because each search resumes one character after the previous hit.
size_t occurrences(const std::string& text, std::string_view part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

bool has(const std::string& body, std::string_view part) { return body.find(part) != std::string::npos; }

engine::InputValue text(std::string t) { return engine::InputValue::str(std::move(t)); }
// The text must be valid JSON, because the result of json::read is dereferenced unchecked.
engine::InputValue json_input(std::string_view t) {
  return engine::InputValue{engine::InputValue::Json{*json::read(t)}};
}

// Builds a SOLVED outcome whose answer rows are (symbol, JSON text, unit) triples, by default a
// single plain number r = 1. The figure context is then derived from the kinds test pack, the
// procedure key and the inputs.
FigureContext context(std::string_view key, engine::InputList inputs, Rows rows = {{"r", "1", ""}}) {
  engine::Outcome o = engine::new_outcome(engine::SOLVED, "");
  for (auto& [symbol, value, unit] : rows) o.values.push_back({symbol, *json::read(value), unit});
  return build_context(kinds_test_pack(), key, inputs, o);
}

std::optional<FigureSketch> network(engine::InputList inputs, Rows rows = {{"r", "1", ""}}) {
  return network_figure(context("k_graph", std::move(inputs), std::move(rows)));
}

// "a0-a1 1, a1-a2 1, ..." with n edges along a chain.
std::string chain(size_t n, bool weights = true) {
  // n edges join n + 1 nodes. Without weights, chain(2) is "a0-a1, a1-a2".
  std::string out;
  for (size_t i = 0; i < n; ++i)
    out += (i ? ", a" : "a") + std::to_string(i) + "-a" + std::to_string(i + 1) + (weights ? " 1" : "");
  return out;
}

// Gives the expected centre of node i of n on an ellipse with radii 136.25 and 109 around (300,
// 165). The nodes start at the top (angle −π/2) and move clockwise on screen, because SVG y grows
// downwards. Node 0 is at (300, 56).
std::pair<double, double> on_circle(size_t i, size_t n) {
  const double t = 2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n) - std::numbers::pi / 2;
  return {300 + 136.25 * std::cos(t), 165 + 109 * std::sin(t)};
}

TEST(NetworkFigure, DrawsAGivenWeightedGraphOnACircle) {
  std::optional<FigureSketch> f = network({{"g", text("X-Y 2, Y-Z 3, Z-X 4")}});
  ASSERT_TRUE(f.has_value());
  EXPECT_EQ(f->title, "The network of g (3 nodes, 3 edges)");
  EXPECT_EQ(f->caption, "The 3 edges as given (weights written on them), drawn with the nodes on a circle.");
  // The first-named node, X, sits at the top, with its name's baseline 4.5 below the centre.
  EXPECT_TRUE(has(f->body,
                  "<circle class=\"ovp-d4\" cx=\"300.0\" cy=\"56.0\" r=\"13\"/>"
                  "<text class=\"ovp-bt\" x=\"300.0\" y=\"60.5\" text-anchor=\"middle\">X</text>"));
  // Y is the second of three nodes, a third of a turn from X.
  const auto [yx, yy] = on_circle(1, 3);
  // The weight is written at the edge's midpoint, shifted 4 right and 4 up.
  EXPECT_TRUE(has(f->body, "<line class=\"ovp-k\" x1=\"300.0\" y1=\"56.0\" x2=\"" + fixed1(yx) + "\" y2=\"" +
                               fixed1(yy) + "\"/><text class=\"ovp-vt\" x=\"" + fixed1((300 + yx) / 2 + 4) + "\" y=\"" +
                               fixed1((56 + yy) / 2 - 4) + "\" text-anchor=\"middle\">2</text>"))
      << f->body;
  EXPECT_EQ(occurrences(f->body, "ovp-vt"), 3u);
  // an unweighted graph of 31 edges and 32 nodes: small discs, no weight labels
  std::optional<FigureSketch> big = network({{"g", text(chain(31))}});
  ASSERT_TRUE(big.has_value());
  EXPECT_EQ(big->caption, "The 31 edges as given, drawn with the nodes on a circle.");
  EXPECT_EQ(occurrences(big->body, "ovp-vt"), 0u);
  // Each of the 32 nodes gets radius 9 instead of 13.
  EXPECT_EQ(occurrences(big->body, "r=\"9\""), 32u);
  // 16 nodes still get radius 13 while 17 get radius 9, so the switch lies between those counts.
  EXPECT_EQ(occurrences(network({{"g", text(chain(15))}})->body, "r=\"13\""), 16u);
  EXPECT_EQ(occurrences(network({{"g", text(chain(16))}})->body, "r=\"9\""), 17u);
  EXPECT_FALSE(network({{"g", text(chain(32))}}));  // 33 nodes
  // a self-loop: one node and a line of no length
  std::optional<FigureSketch> loop = network({{"g", text("X-X")}});
  ASSERT_TRUE(loop.has_value());
  EXPECT_TRUE(has(loop->body, "<line class=\"ovp-k\" x1=\"300.0\" y1=\"56.0\" x2=\"300.0\" y2=\"56.0\"/>"));
  // The counts are written as plain numbers, with no singular form.
  EXPECT_EQ(loop->title, "The network of g (1 nodes, 1 edges)");
  // long names are cut to their first letter and escaped
  EXPECT_TRUE(has(network({{"g", text("Alpha-<b>")}})->body, ">A...</text>"));
  EXPECT_TRUE(has(network({{"g", text("Alpha-<b>")}})->body, ">&lt;b&gt;</text>"));
}

TEST(NetworkFigure, FallsBackToTheAnswersEdgeLists) {
  // The number 2 and the text "2" name the same node, so the two pairs share it and three nodes
  // are drawn.
  const Rows answer_edges{{"edges", "[[1, 2], [\"2\", 3]]", ""}};
  // An empty edge list in the input does not count, so the answer's edges are used.
  std::optional<FigureSketch> f = network({{"g", json_input("[]")}}, answer_edges);
  ASSERT_TRUE(f.has_value());
  EXPECT_EQ(f->title, "The computed edges as a graph");
  EXPECT_EQ(f->caption, "The 2 edges as given, drawn with the nodes on a circle.");
  EXPECT_EQ(occurrences(f->body, "<circle "), 3u);
  // an input of 61 edges gives nothing, the answer is not consulted
  EXPECT_FALSE(network({{"g", text(chain(61, false))}}, answer_edges));
  // 70 pairs: the first 60 are drawn
  std::string pairs = "[";
  // Builds the pairs (i mod 5, (i + 1) mod 5), all over the same five nodes.
  for (int i = 0; i < 70; ++i)
    pairs += (i ? ",[" : "[") + std::to_string(i % 5) + "," + std::to_string((i + 1) % 5) + "]";
  // With no inputs at all, an answer named edge_list is also read as edges.
  std::optional<FigureSketch> many = network({}, {{"edge_list", pairs + "]", ""}});
  ASSERT_TRUE(many.has_value());
  EXPECT_EQ(many->title, "The computed edge_list as a graph");
  EXPECT_EQ(occurrences(many->body, "<line "), 60u);
  // one element that is no pair spoils the whole list
  EXPECT_FALSE(network({}, {{"edges", "[[1, 2], [3]]", ""}}));
  EXPECT_FALSE(network({}, {{"edges", "[[1, 2], 3]", ""}}));
  // An answer named links is not taken as an edge list.
  EXPECT_FALSE(network({}, {{"links", "[[1, 2]]", ""}}));
  // a malformed edges input is passed over like a missing one
  EXPECT_FALSE(network({{"g", text("X-Y 2, Y-Z")}}));
}

TEST(NetworkFigure, PlacesNodesAtGivenCoordinates) {
  const engine::InputList inputs{{"g", text("0-1, 1-2")}, {"at", text("0 0; 1 0; 0 1")}};
  std::optional<FigureSketch> f = network(inputs);
  ASSERT_TRUE(f.has_value());
  EXPECT_EQ(f->caption, "The 2 edges as given, drawn at the given coordinates.");
  // Node i takes row i of at, so node 1 sits at (1, 0).
  const std::vector<double> xs{0, 1, 0}, ys{0, 0, 1};
  const auto [xa, ya] = equal_aspect_frame(xs, ys);
  EXPECT_TRUE(has(f->body, "<circle class=\"ovp-d4\" cx=\"" + fixed1(xa.map(1)) + "\" cy=\"" + fixed1(ya.map(0)) +
                               "\" r=\"13\"/><text class=\"ovp-bt\" x=\"" + fixed1(xa.map(1)) + "\" y=\"" +
                               fixed1(ya.map(0) + 4.5) + "\" text-anchor=\"middle\">1</text>"))
      << f->body;
  // The test expects the circle layout for "1.0-0, 0-1" and "0-3", and the given coordinates only
  // for "+1-0".
  for (std::string_view edges : {"1.0-0, 0-1", "0-3", "+1-0"}) {
    std::optional<FigureSketch> g = network({{"g", text(std::string(edges))}, {"at", text("0 0; 1 0; 0 1")}});
    ASSERT_TRUE(g.has_value());
    EXPECT_EQ(g->caption.ends_with("drawn with the nodes on a circle."), edges != "+1-0") << edges;
  }
}

TEST(NetworkFigure, MarksTheNodesThatTheAnswerAndTheInputsName) {
  const engine::InputList triangle{{"g", text("X-Y, Y-Z, Z-X")}};
  // Only best_node's Y is filled, and score's Z is not, so exactly one node uses ovp-d.
  std::optional<FigureSketch> best = network(triangle, {{"best_node", "\"Y\"", ""}, {"score", "\"Z\"", ""}});
  ASSERT_TRUE(best.has_value());
  EXPECT_EQ(best->caption,
            "The 3 edges as given, drawn with the nodes on a circle. Filled: nodes named by the answer (Y).");
  EXPECT_EQ(occurrences(best->body, "class=\"ovp-d\""), 1u);
  // A path naming two of the nodes fills them. A path naming all three fills none and drops the
  // Filled note.
  EXPECT_TRUE(network(triangle, {{"path", "[\"X\", \"Y\"]", ""}})->caption.ends_with("(X, Y)."));
  EXPECT_FALSE(has(network(triangle, {{"path", "[\"X\", \"Y\", \"Z\"]", ""}})->caption, "Filled"));
  // as many numbers as nodes: written under the nodes
  std::optional<FigureSketch> values = network(triangle, {{"degree", "[2.5, 2, 123456]", ""}});
  ASSERT_TRUE(values.has_value());
  EXPECT_TRUE(values->caption.ends_with(" Under each node: its degree."));
  EXPECT_TRUE(has(values->body, "<text class=\"ovp-vt\" x=\"300.0\" y=\"84.0\" text-anchor=\"middle\">2.5</text>"));
  EXPECT_TRUE(has(values->body, ">1.23e+05</text>"));
  // a text input naming nodes rings them; one naming an unknown node rings nothing
  const engine::InputList four{{"g", text("W-X, X-Y, Y-Z")}, {"start", text("X, Z")}};
  std::optional<FigureSketch> ringed = network(four);
  ASSERT_TRUE(ringed.has_value());
  EXPECT_TRUE(ringed->caption.ends_with(" Ringed: nodes named in the inputs (X, Z)."));
  EXPECT_EQ(occurrences(ringed->body, "r=\"18.0\""), 2u);
  // One unknown name, Q, cancels the ring around X as well.
  EXPECT_FALSE(has(network({{"g", text("W-X, X-Y, Y-Z")}, {"start", text("X, Q")}})->caption, "Ringed"));
}

TEST(SplitNames, SplitsAtCommasSemicolonsAndSpaces) {
  // Commas, semicolons and whitespace all separate names, and runs of them produce no empty names.
  EXPECT_EQ(split_names(" a, b;c  d ,, "), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(split_names("\tx\n"), (std::vector<std::string>{"x"}));
  EXPECT_TRUE(split_names(" ,; ").empty());
}

std::optional<FigureSketch> plane(std::string_view key, engine::InputList inputs, Rows rows = {{"r", "1", ""}}) {
  return plane_figure(context(key, std::move(inputs), std::move(rows)));
}

TEST(PlaneFigure, ColoursPointsByTheAnswersLabels) {
  std::string ten;
  // Builds ten rows of the form "i (i mod 3)", starting "0 0; 1 1; 2 2; 3 0".
  for (int i = 0; i < 10; ++i) ten += (i ? "; " : "") + std::to_string(i) + " " + std::to_string(i % 3);
  std::optional<FigureSketch> f =
      plane("k_points", {{"X", text(ten)}}, {{"cluster", "[0, 1, 0, 2, 0, 1, 0, 2, 0, 1]", ""}});
  ASSERT_TRUE(f.has_value());
  EXPECT_EQ(f->title, "The points of X in the plane");
  EXPECT_EQ(f->caption, "The 10 rows of X as points (first column across, second up), coloured by cluster.");
  // Label 0 appears five times, 1 three times and 2 twice. Each label takes its own colour class
  // in order: ovp-d, ovp-d2, ovp-d3.
  EXPECT_EQ(occurrences(f->body, "<circle class=\"ovp-d\""), 5u);
  EXPECT_EQ(occurrences(f->body, "<circle class=\"ovp-d2\""), 3u);
  EXPECT_EQ(occurrences(f->body, "<circle class=\"ovp-d3\""), 2u);
  EXPECT_TRUE(has(f->body, ">cluster 0</text>") && has(f->body, ">cluster 2</text>"));
  // five labels: the fifth takes the first colour again and there is no legend
  std::optional<FigureSketch> five =
      plane("k_points", {{"X", text(ten)}}, {{"cluster", "[0, 1, 2, 3, \"x\", 0, 0, 0, 0, 0]", ""}});
  ASSERT_TRUE(five.has_value());
  EXPECT_EQ(occurrences(five->body, "<circle class=\"ovp-d\""), 7u);
  EXPECT_FALSE(has(five->body, ">cluster 0</text>"));
  // too few or too many rows make no point set
  std::string many;
  // 401 rows are refused as too many, and the two rows below are refused as too few.
  for (int i = 0; i < 401; ++i) many += (i ? "; " : "") + std::to_string(i) + " 1";
  // Two rows are too few, while the three rows in the squares case below suffice.
  EXPECT_FALSE(plane("k_points", {{"X", text("0 0; 1 1")}}));
  EXPECT_FALSE(plane("k_points", {{"X", text(many)}}));
  // an answer matrix of two columns adds squares
  std::optional<FigureSketch> squares =
      plane("k_points", {{"X", text("0 0; 1 1; 2 0")}}, {{"sq", "[[0, 1], [1, 2], [2, 2]]", ""}});
  ASSERT_TRUE(squares.has_value());
  EXPECT_EQ(occurrences(squares->body, "width=\"12\" height=\"12\""), 3u);
  EXPECT_TRUE(squares->caption.ends_with(". Squares: sq (3 points)."));
}

TEST(PlaneFigure, DrawsTheSeparatingLineOfWAndB) {
  const std::string points = "0 0; 1 1; 2 0; 3 3";
  const std::vector<double> xs{0, 1, 2, 3}, ys{0, 1, 0, 3};
  const auto [xa, ya] = equal_aspect_frame(xs, ys);
  // Builds the dashed line the figure should draw between two points given in data coordinates.
  auto line = [&](double x1, double y1, double x2, double y2) {
    return "<line class=\"ovp-c4\" stroke-dasharray=\"6 4\" x1=\"" + fixed1(xa.map(x1)) + "\" y1=\"" +
           fixed1(ya.map(y1)) + "\" x2=\"" + fixed1(xa.map(x2)) + "\" y2=\"" + fixed1(ya.map(y2)) + "\"/>";
  };
  struct Case {
    std::string w, b, line;
  };
  // w = (1, −1) with b 0 gives the diagonal y = x, running between the x-axis limits. (0, 2) with
  // −2 gives the horizontal line y = 1, and (3, 0) with −3 gives the vertical line x = 1. A zero w
  // gives no line, though the caption still names it.
  const Case cases[] = {
      {"1, -1", "0", line(xa.lo, xa.lo, xa.hi, xa.hi)},
      {"0, 2", "-2", line(xa.lo, 1, xa.hi, 1)},
      {"3, 0", "-3", line(1, ya.lo, 1, ya.hi)},
      {"0, 0", "1", ""},
  };
  for (const Case& c : cases) {
    std::optional<FigureSketch> f = plane("k_points", {{"X", text(points)}, {"w", text(c.w)}, {"b", text(c.b)}});
    ASSERT_TRUE(f.has_value());
    EXPECT_TRUE(f->caption.ends_with(". Line: where w.x + b = 0.")) << c.w;
    EXPECT_EQ(occurrences(f->body, "stroke-dasharray"), c.line.empty() ? 0u : 1u) << c.w;
    if (!c.line.empty()) {
      EXPECT_TRUE(has(f->body, c.line)) << c.w << "\n" << f->body;
    }
  }
  // A b that does not read as a number drops both the line and its caption note.
  std::optional<FigureSketch> no_b = plane("k_points", {{"X", text(points)}, {"w", text("1, -1")}, {"b", text("abc")}});
  ASSERT_TRUE(no_b.has_value());
  EXPECT_FALSE(has(no_b->caption, "Line"));
  // a two-entry vector not named w is a star
  std::optional<FigureSketch> star = plane("k_arrows", {{"P", text("1 1; 2 2; 3 1")}, {"a2", text("2, 1")}});
  ASSERT_TRUE(star.has_value());
  EXPECT_EQ(star->caption, "The 3 rows of P as points (first column across, second up). Star: a2 = (2, 1).");
  // The star is drawn as one marker path.
  EXPECT_EQ(occurrences(star->body, "<path class=\"ovp-m\" d=\"M"), 1u);
  // any edges input rules the plane out
  EXPECT_FALSE(plane("k_graph", {{"at", text("0 0; 1 1; 2 0")}, {"g", text("X-Y")}}));
}

TEST(PlaneFigure, DrawsVectorsFromTheOrigin) {
  // z = (0, 0) has no direction, so it is listed as zero and not drawn.
  std::optional<FigureSketch> f =
      plane("k_arrows", {}, {{"p", "[3, 4]", ""}, {"q", "[1, 0]", ""}, {"z", "[0, 0]", ""}});
  ASSERT_TRUE(f.has_value());
  EXPECT_EQ(f->title, "The vectors in the plane");
  EXPECT_EQ(f->caption,
            "Each vector drawn from the origin: p = (3, 4), q = (1, 0) (answers drawn bold). Zero (not drawn): z.");
  // The expected axes are built from the origin and both drawn tips, the points the frame must
  // span.
  const std::vector<double> xs{0, 3, 1}, ys{0, 4, 0};
  const auto [xa, ya] = equal_aspect_frame(xs, ys);
  // Each vector is drawn as a line from the origin to its tip, with a dot of radius 4.5 at the
  // tip. Its name and value are written 7 right of the tip and 7 up.
  EXPECT_TRUE(has(f->body, "<line class=\"ovp-c\" x1=\"" + fixed1(xa.map(0)) + "\" y1=\"" + fixed1(ya.map(0)) +
                               "\" x2=\"" + fixed1(xa.map(3)) + "\" y2=\"" + fixed1(ya.map(4)) +
                               "\"/><circle class=\"ovp-d\" cx=\"" + fixed1(xa.map(3)) + "\" cy=\"" +
                               fixed1(ya.map(4)) + "\" r=\"4.5\"/><text class=\"ovp-bt\" x=\"" + fixed1(xa.map(3) + 7) +
                               "\" y=\"" + fixed1(ya.map(4) - 7) + "\">p (3, 4)</text>"))
      << f->body;
  // The second answer vector, q, takes the second colour.
  EXPECT_TRUE(has(f->body, "<line class=\"ovp-c2\"") && has(f->body, "<circle class=\"ovp-d2\""));
  // one answer vector alone, or input vectors alone, give nothing
  EXPECT_FALSE(plane("k_arrows", {}, {{"p", "[3, 4]", ""}}));
  EXPECT_FALSE(plane("k_arrows", {{"a1", text("1, 2")}, {"a2", text("3, 4")}}));
  // input vectors of another unit than the answer's are left out
  std::optional<FigureSketch> units =
      plane("k_arrows", {{"a1", text("1, 2")}, {"d", text("2, 2")}}, {{"p", "[3, 4]", "m"}});
  ASSERT_TRUE(units.has_value());
  // The answer p has unit m. Of the two input vectors, only d is drawn beside it, and a1 is left
  // out.
  EXPECT_EQ(units->caption, "Each vector drawn from the origin: d = (2, 2), p = (3, 4) (answers drawn bold).");
  // Two lines are drawn, one in ovp-c4 and one in ovp-c2.
  EXPECT_TRUE(has(units->body, "<line class=\"ovp-c4\""));
  EXPECT_TRUE(has(units->body, "<line class=\"ovp-c2\""));
  // six input vectors come first: the answer is not drawn, the figure still applies
  engine::InputList six;
  // Builds six input vectors, where vector i is ai = (i, 1).
  for (int i = 1; i <= 6; ++i) six.emplace_back("a" + std::to_string(i), text(std::to_string(i) + ", 1"));
  std::optional<FigureSketch> crowded = plane("k_arrows", six, {{"p", "[3, 4]", ""}});
  ASSERT_TRUE(crowded.has_value());
  // Only five vectors are listed, a1 to a5. The inputs take the places first, so both a6 and the
  // answer p are left out.
  EXPECT_EQ(crowded->caption,
            "Each vector drawn from the origin: a1 = (1, 1), a2 = (2, 1), a3 = (3, 1), a4 = (4, 1), "
            "a5 = (5, 1) (answers drawn bold).");
}

}  // namespace
}  // namespace ov::figures
