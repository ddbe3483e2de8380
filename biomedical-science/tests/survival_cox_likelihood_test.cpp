// Efron's partial log-likelihood and its Newton-Raphson maximisation: evaluations against
// Python's float arithmetic (within a few units in the last place, as exp and log are the
// engine's own), tie handling, and the two refusals of the iteration.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bms/procedures/survival_analysis/cox_partial_likelihood.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;

using Vec = std::vector<double>;

PyValue ints(const std::vector<int64_t>& v) {
  std::vector<PyValue> items;
  for (int64_t i : v) items.push_back(I(i));
  return PyValue::new_list(std::move(items));
}

TEST(SurvivalCoxLikelihood, EvaluationMatchesTheEfronSums) {
  struct Case {
    Vec times;
    std::vector<int64_t> events;
    Vec x;
    double beta;
    double loglik, score, information;
  };
  const std::vector<Case> cases = {
      // Untied: one log term per event time.
      {{1, 2, 3, 4, 5},
       {1, 1, 0, 1, 1},
       {0.5, -1, 2, 0, 1.5},
       0.3,
       -4.568049250697611,
       -3.367744144412335,
       2.7607863325293884},
      // Three events at 1: terms with f = 0, 1/3 and 2/3.
      {{1, 1, 1, 2, 3},
       {1, 1, 1, 0, 1},
       {0.5, -1, 2, 0, 1.5},
       -0.7,
       -4.563468490954736,
       1.6674625533980603,
       2.549925154767881},
      {{1, 1, 1, 2, 3},
       {1, 1, 1, 0, 1},
       {0.5, -1, 2, 0, 1.5},
       0.0,
       -4.0943445622221,
       -0.3916666666666666,
       3.075763888888889},
      // The censoring tied with the event at 2 is in the risk set, not the event set.
      {{2, 2, 5}, {1, 0, 0}, {1, -1, 0}, 0.0, -1.0986122886681098, 1.0, 0.6666666666666666},
      // No event time: nothing is added.
      {{2, 3}, {0, 0}, {1, -1}, 0.4, 0.0, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    PyResult r = _cox_loglik(PyValue::new_float_list(c.times), ints(c.events), PyValue::new_float_list(c.x), F(c.beta));
    ASSERT_TRUE(r && r->is(ov::py::Tag::Tuple)) << describe(r);
    const auto& items = r->tuple().items;
    ASSERT_EQ(items.size(), 3u);
    EXPECT_DOUBLE_EQ(items[0].as_float(), c.loglik) << c.beta;
    EXPECT_DOUBLE_EQ(items[1].as_float(), c.score) << c.beta;
    EXPECT_DOUBLE_EQ(items[2].as_float(), c.information) << c.beta;
  }
}

TEST(SurvivalCoxLikelihood, MaximisationReachesTheRoot) {
  // The second model template with its covariate centred: five Newton steps, no halving.
  const Vec times = {2, 3, 3, 5, 8, 9, 12, 15, 4, 7, 11, 14, 18, 21};
  const std::vector<int64_t> events = {1, 0, 1, 1, 0, 1, 1, 0, 1, 1, 1, 0, 1, 0};
  const Vec x = {0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, -0.5, -0.5, -0.5, -0.5, -0.5, -0.5};
  PyResult r = _cox_maximise(PyValue::new_float_list(times), ints(events), PyValue::new_float_list(x));
  ASSERT_TRUE(r && r->is(ov::py::Tag::Tuple)) << describe(r);
  EXPECT_DOUBLE_EQ(r->tuple().items[0].as_float(), 0.6900160528823006);
  EXPECT_DOUBLE_EQ(r->tuple().items[1].as_float(), 1.8379167820299247);
}

TEST(SurvivalCoxLikelihood, FlatAndMonotoneLikelihoodsAreRefused) {
  struct Case {
    Vec times;
    std::vector<int64_t> events;
    Vec x;
    std::string expected;
  };
  const std::vector<Case> cases = {
      // Every risk set holds one covariate value: zero information at the start.
      {{1, 2, 3},
       {0, 1, 1},
       {10.0 / 3, -5.0 / 3, -5.0 / 3},
       "refused: the partial likelihood is flat: the hazard ratio is not estimable"},
      // Each event strikes the subject with the largest covariate at risk.
      {{1, 2, 3, 4},
       {1, 1, 1, 0},
       {1.5, 0.5, -0.5, -1.5},
       "refused: the estimate diverges (monotone likelihood): the hazard ratio is not finite"},
      {{1, 2, 3, 4},
       {1, 1, 1, 0},
       {-1.5, -0.5, 0.5, 1.5},
       "refused: the estimate diverges (monotone likelihood): the hazard ratio is not finite"},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(describe(_cox_maximise(PyValue::new_float_list(c.times), ints(c.events), PyValue::new_float_list(c.x))),
              c.expected)
        << i;
  }
}

}  // namespace
}  // namespace bms
