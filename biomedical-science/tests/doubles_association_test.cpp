// The worked example of each measure of association and of each diagnostic test on counts
// answered on doubles, against the same body on runtime values: the same bits and work, and at
// every budget the same step and refusal (the operations themselves are held against the
// runtime's in arith_ops_test). Then the intervals on counts and Cohen's kappa over the edges of
// their checks, each run against its run with the doubles off. Counts are ints: anything else
// (a bool, a float such as 20.0, a big int) goes the values way in both runs.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "bms/procedures/arith.h"
#include "bms/procedures/diagnostic_tests/cohens_kappa.h"
#include "bms/procedures/diagnostic_tests/wilson.h"
#include "bms/procedures/measures_of_association/incidence_rate_ratio.h"
#include "bms/procedures/measures_of_association/mantel_haenszel.h"
#include "bms/procedures/measures_of_association/nnt.h"
#include "bms/procedures/measures_of_association/odds_ratio.h"
#include "bms/procedures/measures_of_association/relative_risk.h"
#include "bms/procedures/measures_of_association/smr_exact.h"
#include "doubles_check.h"
#include "ov/py/context.h"
#include "ov/py/iter.h"
#include "ov/py/ops.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;

TEST(AssociationOnDoubles, WorkedExamplesAnswerOnDoubles) {
  const PyValue strata = LIST({FLOATS({10, 20, 5, 30}), FLOATS({8, 12, 6, 20})});
  const std::vector<WorkedExample> examples = {
      {"incidence rate ratio", compute_of<&bmed_incidence_rate_ratio_ci>, {I(30), F(1000), I(15), F(1200), F(0.95)}},
      {"Mantel-Haenszel", compute_of<&bmed_mantel_haenszel_odds_ratio>, {strata, F(0.95)}},
      {"number needed to treat", compute_of<&bmed_nnt_ci>, {I(15), I(100), I(30), I(100), F(0.95)}},
      {"odds ratio", compute_of<&bmed_odds_ratio_ci>, {I(20), I(80), I(10), I(90), F(0.95)}},
      {"relative risk", compute_of<&bmed_relative_risk_ci>, {I(20), I(80), I(10), I(90), F(0.95)}},
      {"exact SMR", compute_of<&bmed_smr_exact_ci>, {I(25), F(18.4), F(0.95)}, true},
      {"sensitivity and specificity",
       compute_of<&bmed_dx_sensitivity_specificity_ci>,
       {I(45), I(5), I(90), I(10), F(0.95)}},
      {"Cohen's kappa", compute_of<&bmed_cohens_kappa>, {LIST({FLOATS({40, 10}), FLOATS({5, 45})})}},
  };
  expect_worked_examples(examples);
}

using Procedure = PyResult (*)(const PyValue&, const PyValue&, const PyValue&, const PyValue&, const PyValue&);

struct Case {
  std::string what;
  std::array<PyValue, 5> args;
};

void expect_cases(Procedure f, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const std::array<PyValue, 5>& a = c.args;
    expect_same_paths([&] { return f(a[0], a[1], a[2], a[3], a[4]); }, c.what);
  }
}

// A count past which 4 n n no longer fits in 53 bits.
constexpr int64_t MAX = int64_t{1} << 24;
const double BELOW_HALF = std::nextafter(0.5, 0.0);
const double LAST_BELOW_ONE = std::nextafter(1.0, 0.0);  // 0.5 + level / 2.0 rounds to 1.0
const double NEXT_BELOW = std::nextafter(LAST_BELOW_ONE, 0.0);

PyValue big_int() { return *ov::py::py_mul(I(INT64_MAX), I(4)); }

// The level cases every procedure shares: the edges of 0.5 <= level < 1, the level whose
// quantile's argument rounds to 1.0, the non-finite levels and an int.
std::vector<Case> level_cases(const std::array<PyValue, 4>& counts) {
  std::vector<Case> out;
  const std::vector<std::pair<std::string, PyValue>> levels = {{"0.95", F(0.95)},
                                                               {"0.5", F(0.5)},
                                                               {"below 0.5", F(BELOW_HALF)},
                                                               {"0.85 (centre edge)", F(0.85)},
                                                               {"0.99", F(0.99)},
                                                               {"1 - 2^-52", F(NEXT_BELOW)},
                                                               {"1 - 2^-53", F(LAST_BELOW_ONE)},
                                                               {"1.0", F(1.0)},
                                                               {"nan", F(NaN)},
                                                               {"inf", F(INF)},
                                                               {"-inf", F(-INF)},
                                                               {"int 1", I(1)},
                                                               {"True", B(true)}};
  for (const auto& [name, level] : levels)
    out.push_back({"level " + name, {counts[0], counts[1], counts[2], counts[3], level}});
  return out;
}

// Cases of four counts that must each be a whole number of at least least[i], the rest fixed at
// `base`: each count in turn at the edges, non-ints, big and past the doubles' bound.
std::vector<Case> cell_cases(const std::array<int64_t, 4>& base, const std::array<int64_t, 4>& least,
                             const std::array<const char*, 4>& names) {
  std::vector<Case> out;
  for (size_t i = 0; i < 4; ++i) {
    const std::vector<std::pair<std::string, PyValue>> values = {{"least", I(least[i])},
                                                                 {"below least", I(least[i] - 1)},
                                                                 {"-1", I(-1)},
                                                                 {"the bound", I(MAX)},
                                                                 {"past the bound", I(MAX + 1)},
                                                                 {"INT64_MAX", I(INT64_MAX)},
                                                                 {"a big int", big_int()},
                                                                 {"a float", F(static_cast<double>(base[i]))},
                                                                 {"True", B(true)},
                                                                 {"None", NONE()}};
    for (const auto& [name, v] : values) {
      std::array<PyValue, 5> args = {I(base[0]), I(base[1]), I(base[2]), I(base[3]), F(0.95)};
      args[i] = v;
      out.push_back({std::string(names[i]) + " " + name, args});
    }
  }
  return out;
}

template <class... T>
std::vector<Case> joined(std::vector<Case> a, const T&... rest) {
  (a.insert(a.end(), rest.begin(), rest.end()), ...);
  return a;
}

// The whole outputs and work of each table of small counts, fast and general.
void expect_same_over(Procedure f, const std::vector<int64_t>& counts, double level) {
  for (int64_t a : counts)
    for (int64_t b : counts)
      for (int64_t c : counts)
        for (int64_t d : counts) {
          const auto call = [&] { return f(I(a), I(b), I(c), I(d), F(level)); };
          const Counted general = run([&] {
            DoubleArithOff off;
            return call();
          });
          EXPECT_EQ(run(call), general) << a << " " << b << " " << c << " " << d;
        }
}

TEST(AssociationOnDoubles, SweepsOfSmallCounts) {
  const std::vector<int64_t> counts = {0, 1, 2, 3, 8, 40, 97, 1000};
  for (double level : {0.9, 0.95}) expect_same_over(bmed_dx_sensitivity_specificity_ci, counts, level);
}

TEST(AssociationOnDoubles, SensitivitySpecificity) {
  std::vector<Case> cases = joined(level_cases({I(45), I(5), I(90), I(10)}),
                                   cell_cases({45, 5, 90, 10}, {0, 0, 0, 0}, {"TP", "FN", "TN", "FP"}));
  const std::vector<Case> more = {
      {"the worked example", {I(45), I(5), I(90), I(10), F(0.95)}},
      {"no diseased subject", {I(0), I(0), I(90), I(10), F(0.95)}},
      {"no healthy subject", {I(45), I(5), I(0), I(0), F(0.95)}},
      {"perfect test", {I(1), I(0), I(0), I(1), F(0.95)}},
      {"useless test", {I(0), I(7), I(0), I(3), F(0.99)}},
      {"groups at twice the bound", {I(MAX), I(MAX), I(MAX), I(MAX), F(0.95)}},
      {"one subject against the bound", {I(1), I(0), I(MAX), I(MAX - 1), F(0.5)}},
  };
  cases.insert(cases.end(), more.begin(), more.end());
  expect_cases(bmed_dx_sensitivity_specificity_ci, cases);
}

}  // namespace
}  // namespace bms

namespace bms {
namespace {

using namespace bms::testing;

TEST(AssociationOnDoubles, CohensKappa) {
  using Table = std::vector<std::vector<double>>;
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  Table eight(8, std::vector<double>(8, 3.0));
  for (size_t i = 0; i < 8; ++i) eight[i][i] = 40.0 + static_cast<double>(i);
  const std::vector<Table> tables = {
      {{40, 10}, {5, 45}},
      {{12, 3, 1}, {2, 9, 4}, {0, 5, 14}},
      eight,
      Table(9, std::vector<double>(9, 1.0)),  // too many categories
      {{5, 0}, {0, 0}},                       // chance agreement 1
      {{0, 0}, {0, 0}},                       // empty
      {{1e300, 1e300}, {1e300, 1e300}},       // n * n beyond the range
      {{4, 1, 0}, {2, 3}},                    // a short row
      {{4, -1}, {2, 3}},
      {{4, 1.5}, {2, 3}},
      {{4, nan}, {2, 3}},
      {{4, inf}, {2, 3}},
      {{4, -0.0}, {2, 3}},
      {{7}},
  };
  for (size_t t = 0; t < tables.size(); ++t) {
    std::vector<PyValue> rows;
    for (const std::vector<double>& r : tables[t]) rows.push_back(PyValue::new_float_list(r));
    const PyValue counts = PyValue::new_list(std::move(rows));
    expect_same_paths([&] { return bmed_cohens_kappa(counts); }, "table " + std::to_string(t));
  }
  // An int cell, and a row given as a tuple, go the general way in both.
  const PyValue with_int = LIST({LIST({F(40.0), I(10)}), LIST({F(5.0), F(45.0)})});
  expect_same_paths([&] { return bmed_cohens_kappa(with_int); }, "an int cell");
  const PyValue with_tuple = LIST({TUPLE({F(40.0), F(10.0)}), LIST({F(5.0), F(45.0)})});
  expect_same_paths([&] { return bmed_cohens_kappa(with_tuple); }, "a tuple row");
}

}  // namespace
}  // namespace bms
