// The ROC area in its Mann-Whitney form: pairs, half-point ties and the exact sum of U.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bms/procedures/diagnostic_tests/roc_auc.h"
#include "ov/py/context.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;

TEST(DiagnosticRocAuc, AreaAndU) {
  struct Case {
    const char* name;
    PyValue pos, neg;
    std::string expected;
  };
  // U counts each pair where the diseased score is higher as 1 and each tie as 0.5, and AUC = U /
  // (n1 n0). In the worked example, 0.9, 0.8 and 0.7 each beat all 6 healthy scores, 0.55 beats 5,
  // and 0.4 beats 3 and ties 0.4. That gives U = 18 + 5 + 3.5 = 26.5 and AUC = 26.5 / 30.
  const std::vector<Case> cases = {
      {"worked example, 0.4 ties 0.4", FLOATS({0.9, 0.8, 0.7, 0.55, 0.4}), FLOATS({0.6, 0.45, 0.4, 0.3, 0.2, 0.1}),
       "{'AUC': 0.883333333333, 'U': 26.5}"},
      {"ties 3 with 3 and 5 with 5", FLOATS({3, 4, 5, 5}), FLOATS({1, 2, 3, 5}), "{'AUC': 0.78125, 'U': 12.5}"},
      {"repeating the diseased list doubles U", FLOATS({0.9, 0.8, 0.7, 0.55, 0.4, 0.9, 0.8, 0.7, 0.55, 0.4}),
       FLOATS({0.6, 0.45, 0.4, 0.3, 0.2, 0.1}), "{'AUC': 0.883333333333, 'U': 53.0}"},
      {"one pair, diseased higher: U stays a float", FLOATS({2}), FLOATS({1}), "{'AUC': 1.0, 'U': 1.0}"},
      {"one tied pair", FLOATS({1}), FLOATS({1}), "{'AUC': 0.5, 'U': 0.5}"},
      {"0.0 ties -0.0", FLOATS({0.0}), FLOATS({-0.0}), "{'AUC': 0.5, 'U': 0.5}"},
      {"an int ties its float", LIST({I(2), I(5)}), FLOATS({2.0}), "{'AUC': 0.75, 'U': 1.5}"},
      {"every diseased score lower", FLOATS({0.1, 0.2}), FLOATS({0.3, 0.4, 0.5}), "{'AUC': 0.0, 'U': 0.0}"},
  };
  // Results are compared through describe, so U must print as a float such as 1.0 even when it is
  // whole.
  for (const Case& c : cases) EXPECT_EQ(describe(bmed_dx_roc_auc(c.pos, c.neg)), c.expected) << c.name;
}

TEST(DiagnosticRocAuc, LargestListsStayExact) {
  // 200 x 200 pairs where every other pair ties: U = 30000 exactly, AUC 0.75.
  std::vector<double> pos(200), neg(200);
  for (int i = 0; i < 200; ++i) {
    // Even indices score 1.0 and beat all 200 healthy scores (100 * 200 = 20000). Odd indices tie
    // every 0.5 (100 * 200 * 0.5 = 10000). That gives U = 30000 over 40000 pairs.
    pos[i] = (i % 2 == 0) ? 1.0 : 0.5;
    neg[i] = 0.5;
  }
  EXPECT_EQ(describe(bmed_dx_roc_auc(PyValue::new_float_list(pos), PyValue::new_float_list(neg))),
            "{'AUC': 0.75, 'U': 30000.0}");
}

TEST(DiagnosticRocAuc, RefusalsAndTheWorkLimit) {
  // An empty group is refused on either side, and an infinite or NaN score in either list gets the
  // finite-number message.
  EXPECT_EQ(refusal_text(bmed_dx_roc_auc(FLOATS({}), FLOATS({1}))), "give at least one score in each group");
  EXPECT_EQ(refusal_text(bmed_dx_roc_auc(FLOATS({1}), FLOATS({}))), "give at least one score in each group");
  EXPECT_EQ(refusal_text(bmed_dx_roc_auc(FLOATS({1, INFINITY}), FLOATS({1}))), "every score must be a finite number");
  EXPECT_EQ(refusal_text(bmed_dx_roc_auc(FLOATS({1}), FLOATS({NAN}))), "every score must be a finite number");

  // Each pair costs one counted comparison, so a budget smaller than n1 n0 stops the compute with
  // an error that is not a refusal.
  ov::py::PyContext& ctx = ov::py::py_context();
  const uint64_t saved = ctx.work_limit;
  // Allowing ten more counted steps against 16 pairs makes the limit trip partway through the
  // compute.
  ctx.work_limit = ctx.work_count + 10;
  PyResult r = bmed_dx_roc_auc(FLOATS({1, 2, 3, 4}), FLOATS({1, 2, 3, 4}));
  // The limit is restored and the hit flag cleared before any ASSERT can return early, so later
  // tests in this process run with the normal budget.
  ctx.work_limit = saved;
  ctx.work_limit_hit = false;
  ASSERT_FALSE(r.has_value()) << describe(r);
  EXPECT_EQ(r.error().kind, PyErrKind::Unsupported);
  EXPECT_EQ(r.error().message, "work limit");
}

}  // namespace
}  // namespace bms
