// The Mantel-Haenszel pooled odds ratio: values against Python's float arithmetic, the
// independence from the order of the strata, and the row-by-row refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bms/procedures/measures_of_association/mantel_haenszel.h"
#include "bms/procedures/measures_of_association/odds_ratio.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;
using Items = std::vector<std::pair<std::string, double>>;
using Rows = std::vector<std::vector<double>>;

const double LEVEL_95_PERCENT = 95 * 0.01;

// A matrix input as the engine hands it over: a list of rows, each a list of floats.
PyValue matrix(const Rows& rows) {
  std::vector<PyValue> out;
  for (const auto& r : rows) out.push_back(PyValue::new_float_list(r));
  return PyValue::new_list(std::move(out));
}

TEST(AssociationMantelHaenszel, ValuesAgainstTheFloatArithmetic) {
  const Rows two = {{10, 20, 5, 30}, {8, 12, 6, 20}};
  const Items two_at_95 = {{"OR_MH", 2.60775862069}, {"lower", 1.08405343824}, {"upper", 6.27312712078}};
  struct Case {
    Rows tables;
    double level;
    Items expected;
  };
  const std::vector<Case> cases = {
      {two, 0.95, two_at_95},
      {two, LEVEL_95_PERCENT, two_at_95},
      {{{8, 12, 6, 20}, {10, 20, 5, 30}}, 0.95, two_at_95},
      // A stratum with R = S = 0 adds nothing.
      {{{10, 20, 5, 30}, {5, 0, 0, 0}, {8, 12, 6, 20}}, 0.95, two_at_95},
      {{{11, 20, 5, 30}, {8, 12, 6, 20}},
       0.96,
       {{"OR_MH", 2.75235243798}, {"lower", 1.10507990949}, {"upper", 6.85510964214}}},
      {{{25, 75, 10, 90}, {40, 60, 20, 80}, {5, 45, 2, 48}},
       0.9,
       {{"OR_MH", 2.78403755869}, {"lower", 1.86900853213}, {"upper", 4.14704641253}}},
      {{{10, 20, 5, 30}, {0, 3, 4, 0}},
       0.95,
       {{"OR_MH", 1.41891891892}, {"lower", 0.516065858807}, {"upper", 3.90130613004}}},
  };
  for (size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(float_items(bmed_mantel_haenszel_odds_ratio(matrix(cases[i].tables), F(cases[i].level))),
              cases[i].expected)
        << i;
}

TEST(AssociationMantelHaenszel, OneStratumIsTheWoolfInterval) {
  const Items pooled = float_items(bmed_mantel_haenszel_odds_ratio(matrix({{20, 80, 10, 90}}), F(0.95)));
  const Items woolf = float_items(bmed_odds_ratio_ci(I(20), I(80), I(10), I(90), F(0.95)));
  ASSERT_EQ(pooled.size(), 3u);
  ASSERT_EQ(woolf.size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(pooled[i].second, woolf[i].second) << woolf[i].first;
  // Cells given as ints reach the same values.
  const PyValue ints = LIST({LIST({I(20), I(80), I(10), I(90)})});
  EXPECT_EQ(float_items(bmed_mantel_haenszel_odds_ratio(ints, F(0.95))), pooled);
}

TEST(AssociationMantelHaenszel, RefusalsInOrder) {
  const std::string shape = "refused: give one row [a, b, c, d] per stratum";
  const std::string cells = "refused: cell counts are whole numbers >= 0";
  const std::string empty = "refused: a stratum is empty";
  const std::string degenerate = "refused: the pooled odds ratio is zero or infinite";
  struct Case {
    Rows tables;
    double level;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {{}, 2.0, shape},
      {{{10, 20, 5, 30}, {8, 12, 6}}, 0.95, shape},
      {{{10, 20, 5, 30, 1}}, 0.95, shape},
      {{{-1, 20, 5, 30}}, 0.95, cells},
      {{{10, 2.5, 5, 30}}, 0.95, cells},
      {{{10, 20, NAN, 30}}, 0.95, cells},
      // Cells and the row sum alternate row by row.
      {{{10, 20, 5, 30}, {8, -12, 6, 20}, {0, 0, 0, 0}}, 0.95, cells},
      {{{0, 0, 0, 0}, {8, 1.5, 6, 20}}, 0.95, empty},
      {{{10, 20, 5, 30}}, NAN, "refused: the confidence level must be a finite number"},
      {{{10, 20, 5, 30}}, 1.0, "refused: the confidence level must be a fraction such as 0.95 (or 95%)"},
      {{{10, 20, 5, 30}}, std::nextafter(1.0, 0.0), "refused: p must be in the range 0.0 < p < 1.0"},
      {{{0, 2, 3, 4}, {5, 6, 7, 0}}, 0.95, degenerate},
      {{{1, 0, 3, 4}, {5, 6, 0, 8}}, 0.95, degenerate},
      {{{5, 0, 0, 0}}, 0.95, degenerate},
  };
  for (size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(describe(bmed_mantel_haenszel_odds_ratio(matrix(cases[i].tables), F(cases[i].level))), cases[i].expected)
        << i;
}

TEST(AssociationMantelHaenszel, AnInfiniteCellIsNotARefusal) {
  // It passes 0 <= x and fails in int(): an overflow, which the wrapper answers as a failure.
  const PyResult r = bmed_mantel_haenszel_odds_ratio(matrix({{10, INFINITY, 5, 30}}), F(0.95));
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().kind, ov::py::PyErrKind::Overflow);
}

}  // namespace
}  // namespace bms
