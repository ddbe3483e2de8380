// The Lambert W solver on the logarithm of its argument: roots against the same safeguarded
// Newton iteration in Python's float arithmetic, the lower limit where the bracket's geometric
// mean underflows, huge arguments, and the counted operators of a solve.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bms/procedures/pharmacokinetic_models/lambert_w.h"
#include "ov/py/context.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;

struct Root {
  double L;
  double w;          // the Python iteration's result, bit for bit
  uint64_t counted;  // runtime operators that count a work step
};

const std::vector<Root>& roots() {
  static const std::vector<Root> cases = {
      {1.0, 1.0, 695},                // the start is the exact root, left once and approached again from above
      {0.0, 0.567143290409784, 741},  // the omega constant
      {-0.0, 0.567143290409784, 741},
      {1e-20, 0.567143290409784, 741},
      {-1.0, 0.2784645427610738, 133},  // W(1/e)
      {0.5, 0.7662486081617503, 467},
      {2.0, 1.5571455989976115, 768},
      {5.0, 3.6934413589606505, 742},
      {1.6094379124341003, 1.3267246652422002, 93},  // ln 5
      {100.0, 95.44148664557585, 667},
      {1000013.815510558, 1000000.0000000001, 512},  // ln(1e6) + 1e6
      {1e6, 999986.1845032576, 134},
      {-50.0, 1.9287498479639246e-22, 846},
      {-300.0, 5.14820022241216e-131, 847},
      // Just above the lower limit the ends' product is subnormal and the geometric mean too
      // coarse to reach the root: the solve stops on a bracket end (w + ln w is -371.87 and
      // -372.22 here), far below any concentration that matters.
      {-372.0, 3.1434555694052576e-162, 161},
      {-372.5, 2.2227587494850775e-162, 148},
      {1e160, 1e160, 23},  // L - ln L is L itself; the ends' product would overflow
      {1e300, 1e300, 23},
      {1.7976931348623157e308, 1.7976931348623157e308, 23},
  };
  return cases;
}

TEST(PkLambertW, RootsAgainstPythonIteration) {
  for (const Root& c : roots()) {
    const PyResult r = _lambert_w(F(c.L));
    EXPECT_EQ(float_of(r), c.w) << "L = " << c.L;
  }
}

TEST(PkLambertW, RootsSatisfyTheEquation) {
  for (const Root& c : roots()) {
    // Above 1e15 ln w vanishes against L; below -350 the roots come near the subnormal range.
    if (c.L > 1e15 || c.L < -350.0) continue;
    const double w = float_of(_lambert_w(F(c.L)));
    EXPECT_NEAR(w + std::log(w), c.L, 4e-16 * std::max(1.0, std::fabs(c.L))) << "L = " << c.L;
  }
}

TEST(PkLambertW, CountedOperatorsPerSolve) {
  ov::py::PyContext& context = ov::py::py_context();
  for (const Root& c : roots()) {
    const uint64_t before = context.work_count;
    ASSERT_TRUE(_lambert_w(F(c.L)).has_value()) << c.L;
    EXPECT_EQ(context.work_count - before, c.counted) << "L = " << c.L;
  }
}

TEST(PkLambertW, BelowTheLowerLimitIsAMathDomainError) {
  // A root below about 1.5e-162 leaves both bracket ends so small that their product underflows.
  for (double L : {-373.0, -400.0, -690.0, -700.0, -1e4, -1e300, -HUGE_VAL})
    EXPECT_EQ(describe(_lambert_w(F(L))), "refused: math domain error") << "L = " << L;
}

TEST(PkLambertW, WorkLimitPassesThrough) {
  ov::py::PyContext& context = ov::py::py_context();
  for (uint64_t allowed : {0u, 3u, 100u, 694u}) {
    context.work_limit = context.work_count + allowed;
    const PyResult r = _lambert_w(F(1.0));
    context.work_limit = UINT64_MAX;
    context.work_limit_hit = false;
    EXPECT_EQ(describe(r), "error: Unsupported('work limit')") << allowed;
  }
  context.work_limit = context.work_count + 695;
  const PyResult enough = _lambert_w(F(1.0));
  context.work_limit = UINT64_MAX;
  EXPECT_EQ(float_of(enough), 1.0);
}

}  // namespace
}  // namespace bms
