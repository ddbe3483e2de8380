// The SEIR Taylor-series integrator: peaks (time and fractions, unrounded) against the same
// algorithm in Python (the series summed left to right, uncompensated), the give-up paths, and the series
// evaluation it steps with.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "bms/procedures/epidemic_models/seir_taylor.h"
#include "ov/py/context.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;

struct Case {
  std::vector<PyValue> in;  // R0, k, s0, e0, i0
  std::string expected;
};

TEST(EpidemicSeirTaylor, PeaksAgainstPython) {
  const std::vector<Case> cases = {
      {{F(5.0), F(2.0), F(0.99), F(0.008), F(0.002)},
       "(3.6773396971025, 0.12217582098241675, 0.15312514098786945, 0.30625028197573895)"},
      {{F(2.0), F(3.3333333333333335), F(0.95), F(0.01), F(0.005)},
       "(6.120694051943756, 0.47521087305959614, 0.033100952087372106, 0.11033650695790705)"},
      // g starts negative (e0 = 0): the maximum after the initial decline.
      {{F(5.0), F(2.0), F(0.99), F(0.0), F(0.01)},
       "(3.406659930732553, 0.1221758313016435, 0.15312514317893422, 0.3062502863578684)"},
      // k e0 == i0: g starts at exactly 0, so rising starts false.
      {{F(5.0), F(2.0), F(0.99), F(0.004), F(0.008)},
       "(3.3922487187573127, 0.12193656219220762, 0.15374087822499719, 0.3074817564499942)"},
      {{F(3.0), F(1.0), F(0.5), F(0.45), F(0.01)},
       "(1.6505472682839475, 0.21288196954708505, 0.23124731191257722, 0.23124731191257733)"},
      // i falls until R0 s <= 1.
      {{F(1.1), F(2.0), F(0.95), F(0.0), F(0.05)}, "refused: no epidemic peak: the infectious fraction never rises"},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(describe(_seir_taylor_peak(c.in[0], c.in[1], c.in[2], c.in[3], c.in[4], I(26))), c.expected) << i;
  }
}

TEST(EpidemicSeirTaylor, PeakInsideTheFirstStep) {
  // e0 large against i0: the maximum comes before the first step of at most 2.0 ends.
  const PyResult r = _seir_taylor_peak(F(3.0), F(1.0), F(0.5), F(0.45), F(0.01), I(26));
  ASSERT_TRUE(r.has_value()) << describe(r);
  const double tau = r->tuple().items[0].as_float();
  EXPECT_GT(tau, 0.0);
  EXPECT_LT(tau, 2.0);
}

TEST(EpidemicSeirTaylor, WorkLimitPassesThrough) {
  ov::py::PyContext& context = ov::py::py_context();
  context.work_limit = context.work_count + 5000;
  const PyResult r = _seir_taylor_peak(F(5.0), F(2.0), F(0.99), F(0.008), F(0.002), I(26));
  context.work_limit = UINT64_MAX;
  context.work_limit_hit = false;
  EXPECT_EQ(describe(r), "error: Unsupported('work limit')");
}

TEST(EpidemicSeirTaylor, SeriesEvaluation) {
  const PyValue fn = series_eval_fn();
  const auto eval = [&](const PyValue& a, const PyValue& x) {
    const std::array<PyValue, 2> args = {a, x};
    return describe(ov::py::py_call(fn, args));
  };
  EXPECT_EQ(eval(LIST({}), F(0.5)), "0");
  EXPECT_EQ(eval(FLOATS({3.0}), F(0.5)), "3.0");
  EXPECT_EQ(eval(FLOATS({1.0, 2.0, 3.0}), F(0.5)), "2.75");
  // The terms are added left to right without compensation, so the 1.0 is lost as in plain
  // binary64 addition (a compensated sum would give 1.0).
  EXPECT_EQ(eval(FLOATS({1e16, 1.0, -1e16}), F(1.0)), "0.0");
  EXPECT_EQ(describe(series_eval(FLOATS({1.0, -1.0}), F(2.0))), "-1.0");
  EXPECT_EQ(describe(ov::py::py_call(fn, {})), "error: Type('object has no len()')");
}

}  // namespace
}  // namespace bms
