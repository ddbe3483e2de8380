// Cohen's kappa from a square agreement table: values against Python's arithmetic, the table
// shapes accepted, and the refusals in the order they are checked.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bms/procedures/diagnostic_tests/cohens_kappa.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;

// A k x k table whose cell (i, j) is i * k + j, as floats.
PyValue counting_table(int k) {
  std::vector<PyValue> rows;
  for (int i = 0; i < k; ++i) {
    std::vector<double> row;
    // With k = 8 the diagonal cells are 0, 9, ..., 63 and sum to 252 out of a total of 2016, which
    // gives the p_observed of 0.125 expected below. With k = 9 the same table exceeds the
    // 8-category limit.
    for (int j = 0; j < k; ++j) row.push_back(i * k + j);
    rows.push_back(PyValue::new_float_list(row));
  }
  return PyValue::new_list(std::move(rows));
}

TEST(DiagnosticKappa, AgreementValues) {
  struct Case {
    const char* name;
    PyValue counts;
    std::string expected;
  };
  // Each expected text is the repr of the rounded output dict. In the worked example, n = 100 and
  // p_observed = (40 + 45) / 100 = 0.85. Row sums 50, 50 and column sums 45, 55 give chance
  // agreement (50*45 + 50*55) / 100² = 0.5, so kappa = (0.85 - 0.5) / (1 - 0.5) = 0.7. In the
  // one-off-diagonal-cell table, chance agreement is 0, so kappa is 0 / 1 = 0.
  const std::vector<Case> cases = {
      {"worked example", LIST({FLOATS({40, 10}), FLOATS({5, 45})}), "{'kappa': 0.7, 'p_observed': 0.85}"},
      {"one cell raised", LIST({FLOATS({41, 10}), FLOATS({5, 45})}),
       "{'kappa': 0.703232125367, 'p_observed': 0.851485148515}"},
      {"three categories", LIST({FLOATS({20, 5, 1}), FLOATS({4, 30, 6}), FLOATS({0, 3, 31})}),
       "{'kappa': 0.710542352224, 'p_observed': 0.81}"},
      {"eight categories", counting_table(8), "{'kappa': -0.00608365019011, 'p_observed': 0.125}"},
      {"all off the diagonal in one cell", LIST({FLOATS({0, 3}), FLOATS({0, 0})}), "{'kappa': 0.0, 'p_observed': 0.0}"},
      {"perfect agreement", LIST({FLOATS({1, 0}), FLOATS({0, 1})}), "{'kappa': 1.0, 'p_observed': 1.0}"},
      {"complete disagreement", LIST({FLOATS({0, 5}), FLOATS({5, 0})}), "{'kappa': -1.0, 'p_observed': 0.0}"},
      {"chance level", LIST({FLOATS({1, 1}), FLOATS({1, 1})}), "{'kappa': 0.0, 'p_observed': 0.5}"},
      {"whole floats and ints mixed", LIST({LIST({F(5.0), I(2)}), LIST({I(1), F(0.0)})}),
       "{'kappa': -0.2, 'p_observed': 0.625}"},
  };
  // The case name is streamed into the failure message, so a mismatch reports which row failed.
  for (const Case& c : cases) EXPECT_EQ(describe(bmed_cohens_kappa(c.counts)), c.expected) << c.name;
}

TEST(DiagnosticKappa, RefusalsInOrder) {
  const std::string shape = "give a square k x k table of counts (2 to 8 categories)";
  const std::string whole = "counts are whole numbers >= 0";
  struct Case {
    const char* name;
    PyValue counts;
    std::string message;
  };
  // The first refusal met wins. The 1x1 table holds -1 yet gets the shape message, so shape is
  // checked before the cells. A cell of -0.0 passes the whole-number check and leaves a zero
  // total. In [[3,0],[0,0]] the row and column sums are both 3, 0, so chance agreement is 9/9 = 1
  // and kappa's denominator would be zero.
  const std::vector<Case> cases = {
      {"1x1", LIST({FLOATS({-1})}), shape},
      {"9x9", counting_table(9), shape},
      {"2x3", LIST({FLOATS({1, 2, 3}), FLOATS({4, 5, 6})}), shape},
      {"ragged", LIST({FLOATS({1, 2}), FLOATS({4})}), shape},
      {"no rows", LIST({}), shape},
      {"a fraction", LIST({FLOATS({1, 2.5}), FLOATS({-1, 4})}), whole},
      {"a negative cell", LIST({FLOATS({1, 2}), FLOATS({-1, 4})}), whole},
      {"NaN", LIST({FLOATS({1, NAN}), FLOATS({1, 4})}), whole},
      {"empty table", LIST({FLOATS({0, 0}), FLOATS({0, -0.0})}), "the table is empty"},
      {"one diagonal cell", LIST({FLOATS({3, 0}), FLOATS({0, 0})}), "chance agreement is 1: kappa is undefined"},
  };
  for (const Case& c : cases) EXPECT_EQ(refusal_text(bmed_cohens_kappa(c.counts)), c.message) << c.name;
}

TEST(DiagnosticKappa, InfiniteCellIsNotARefusal) {
  // An infinite count gets no refusal message. The call ends in an Overflow error instead, so this
  // is a compute failure rather than an input refusal.
  PyResult r = bmed_cohens_kappa(LIST({FLOATS({1, INFINITY}), FLOATS({1, 4})}));
  ASSERT_FALSE(r.has_value()) << describe(r);
  EXPECT_EQ(r.error().kind, PyErrKind::Overflow);
}

}  // namespace
}  // namespace bms
