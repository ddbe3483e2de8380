// The value-shape figure kinds reached through the figure entry: each request of the kinds test
// model gets its kind's figure among the planner's figures, and malformed values give fewer
// figures, never a failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kinds_test_pack.h"
#include "ov/figures/planner.h"

namespace ov::figures {
namespace {

using testing::kinds_test_pack;

// Runs the figure entry with the kinds test pack and a clock fixed at the default TimePoint, then
// collects each figure's "title". If the answer does not parse, the expectation fails and the list
// comes back empty. Each figure is assumed to carry a title.
std::vector<std::string> titles(std::string_view request) {
  auto answer = json::read(compute_figures_json(kinds_test_pack(), request, [] { return TimePoint{}; }));
  EXPECT_TRUE(answer && answer->is_array()) << request;
  std::vector<std::string> out;
  if (!answer) return out;
  for (const json::Value& f : answer->as_array()) out.push_back(f.find("title")->as_string());
  return out;
}

// Wraps each title in brackets for the failure message.
std::string all_titles(const std::vector<std::string>& t) {
  std::string out;
  for (const std::string& s : t) out += "[" + s + "] ";
  return out;
}

// Each title only has to appear among the figures, since other figures may come with it. The
// k_genes request appears twice because that one request is expected to give both of its titles.
TEST(KindsThroughThePlanner, EachRequestGetsItsKind) {
  struct Case {
    std::string_view request;
    std::string_view title;
  };
  const Case cases[] = {
      {R"({"key":"k_roots","inputs":{"c":"2"},"budget":60})", "The roots in the complex plane as c varies"},
      {R"({"key":"k_matrix","inputs":{"s":"1"},"budget":60})", "The rotation matrix, as computed (2 x 2)"},
      {R"({"key":"k_shift","inputs":{"word":"Hello","k":3},"budget":60})", "How far each letter of word moves"},
      {R"({"key":"k_logic","inputs":{"values":"p = 1, q = 0"},"budget":60})",
       "Truth table: holds for every value of p, q"},
      {R"({"key":"k_formula","inputs":{"f":"p and not q","g":"q or r"},"budget":60})",
       "Truth table of f and g over p, q, r"},
      {R"({"key":"k_genes","inputs":{"p1":"AaBb","p2":"aaBb"},"budget":60})",
       "Share of dominant alleles for each genotype of each gene of p2"},
      {R"({"key":"k_genes","inputs":{"p1":"AaBb","p2":"aaBb"},"budget":60})",
       "Share of dominant alleles for every genotype of the first gene of p1 and p2"},
      {R"({"key":"k_graph","inputs":{"g":"X-Y 2, Y-Z 3, Z-X 4"},"budget":60})", "The network of g (3 nodes, 3 edges)"},
      {R"({"key":"k_points","inputs":{"X":"0 1; 1 1; 2 0; 3 3","w":"1, -1","b":"0"},"budget":60})",
       "The points of X in the plane"},
      {R"({"key":"k_vectors","inputs":{"u":"3, 4","v":"1, 0"},"budget":60})", "The vectors in the plane"},
      {R"({"key":"k_prefix","inputs":{"word":"banana"},"budget":60})", "Word score for growing prefixes of word"},
      {R"({"key":"k_pair","inputs":{"a":"abcd","b":"xyz"},"budget":60})", "Pair score for the prefixes of a and b"},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> t = titles(c.request);
    EXPECT_NE(std::find(t.begin(), t.end(), c.title), t.end()) << c.request << "\n" << all_titles(t);
  }
}

// Matches on a prefix, because these titles carry counts and names that vary.
bool has_title_starting(const std::vector<std::string>& t, std::string_view start) {
  return std::any_of(t.begin(), t.end(), [&](const std::string& s) { return s.starts_with(start); });
}

TEST(KindsThroughThePlanner, BadValuesGiveFewerFiguresAndNoFailure) {
  std::string rows, long_edges;
  // Builds 10000 point rows of "i%7 i%5" and 10000 "a-b" edges.
  for (int i = 0; i < 10000; ++i) rows += (i ? "; " : "") + std::to_string(i % 7) + " " + std::to_string(i % 5);
  for (int i = 0; i < 10000; ++i) long_edges += i ? ", a-b" : "a-b";
  const std::string big_points =
      R"({"key":"k_points","inputs":{"X":")" + rows + R"(","w":"1, -1","b":"0"},"budget":40})";
  // At the bound, the request still solves but draws no point figure, and at most four figures
  // come back.
  const std::vector<std::string> at_bound = titles(big_points);
  EXPECT_FALSE(has_title_starting(at_bound, "The points of"));
  EXPECT_LE(at_bound.size(), 4u);
  // one row past the coercion bound: the request does not solve, so there are no figures
  EXPECT_TRUE(
      titles(R"({"key":"k_points","inputs":{"X":")" + rows + R"(; 1 1","w":"1, -1","b":"0"},"budget":40})").empty());
  // a graph of more edges than the figure draws, and start nodes the graph does not have
  EXPECT_FALSE(has_title_starting(titles(R"({"key":"k_graph","inputs":{"g":")" + long_edges + R"("},"budget":40})"),
                                  "The network"));
  // Start nodes the graph lacks do not stop the network figure from being drawn.
  const std::vector<std::string> unknown =
      titles(R"({"key":"k_graph","inputs":{"g":"X-Y","start":"Q, R"},"budget":40})");
  EXPECT_TRUE(has_title_starting(unknown, "The network of g"));
  // formulas the capability cannot read, and texts of any script
  EXPECT_FALSE(has_title_starting(titles(R"({"key":"k_formula","inputs":{"f":"p and (","g":"q or"},"budget":60})"),
                                  "Truth table"));
  // Each word is tried against both kinds, and every run must return a parsable answer with at
  // most four figures.
  for (std::string_view word : {"日本語 🙂", "\u202eabc\u0000", "ǅemal Ωmega", "a"}) {
    for (std::string_view key : {"k_shift", "k_prefix"}) {
      const std::string request =
          R"({"key":")" + std::string(key) + R"(","inputs":{"word":")" + std::string(word) + R"(","k":3},"budget":40})";
      // The budget is 40 here, so the count of four figures is an upper limit and not an exact
      // one.
      EXPECT_LE(titles(request).size(), 4u) << request;
    }
  }
}

}  // namespace
}  // namespace ov::figures
