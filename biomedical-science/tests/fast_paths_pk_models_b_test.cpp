// The binary64 fast paths of three epidemic formulas, each held against its general path on the same
// arguments: the same bits, the same work and, at every budget, the same stopping step and refusal.
// The rows cover each range check just inside and just outside, every kind of failing input, the
// zero divisors and the overflowing exponentials and powers the formulas can reach.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bms/procedures/epidemic_models/r_from_growth_rate.h"
#include "bms/procedures/epidemic_models/seir_growth_rate.h"
#include "bms/procedures/epidemic_models/sis_prevalence.h"
#include "bms/procedures/reused_outputs.h"
#include "fast_path_check.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;
using Args = std::vector<PyValue>;

constexpr double TINY = 5e-324;  // the least subnormal

Args floats(std::initializer_list<double> xs) {
  Args out;
  for (double x : xs) out.push_back(F(x));
  return out;
}

double above(double x) { return std::nextafter(x, INF); }
double below(double x) { return std::nextafter(x, -INF); }

// Every row through `f` with the fast paths on and off.
void expect_rows(std::string_view name, ComputeFn f, const std::vector<Args>& rows) {
  for (const Args& a : rows) {
    std::string what(name);
    for (const PyValue& v : a) what += " " + ov::py::value_repr(v);
    expect_same_paths([&] { return f(a); }, what);
  }
}

TEST(FastPathsEpidemicModels, RFromGrowthRate) {
  // With mean 2 and sd 1, theta is 0.5: r = -2 makes 1 + r theta zero.
  expect_rows("R from r", compute_of<&bmed_epi_r_from_growth_rate>,
              {
                  floats({1.1574074074074074e-06, 432000.0, 172800.0}),
                  floats({0.0, 2.0, 1.0}),
                  floats({-0.0, 2.0, 1.0}),
                  floats({above(-2.0), 2.0, 1.0}),
                  floats({-2.0, 2.0, 1.0}),
                  floats({-3.0, 2.0, 1.0}),
                  floats({NaN, 2.0, 1.0}),
                  floats({INF, 2.0, 1.0}),
                  floats({-INF, 2.0, 1.0}),
                  // (mean / sd) ** 2 and sd ** 2 overflow; then exp overflows and underflows.
                  floats({0.1, 1e200, 1.0}),
                  floats({0.1, 1e200, 1e200}),
                  floats({1.0, 1e5, 1.0}),
                  floats({-1.0, 1e5, 1.0}),
                  floats({0.1, 0.0, 1.0}),
                  floats({0.1, 2.0, -1.0}),
                  floats({0.1, INF, 1.0}),
                  floats({0.1, 2.0, NaN}),
                  {I(0), F(2.0), F(1.0)},
              });
}

TEST(FastPathsEpidemicModels, SisPrevalence) {
  expect_rows("sis", compute_of<&bmed_epi_sis_prevalence>,
              {
                  floats({4.6296296296296296e-06, 1.1574074074074074e-06, 0.01, 864000.0}),
                  // beta == gamma takes the limit form, and i* ties at zero.
                  floats({0.5, 0.5, 0.1, 10.0}),
                  floats({0.1, 0.3, 0.5, 20.0}),
                  floats({0.5, 0.25, 1.0, 3.0}),
                  floats({0.5, 0.25, above(1.0), 3.0}),
                  floats({0.5, 0.25, TINY, 3.0}),
                  floats({0.5, 0.25, 0.0, 3.0}),
                  floats({0.5, 0.25, NaN, 3.0}),
                  floats({0.5, 0.25, 0.1, 0.0}),
                  floats({0.5, 0.25, 0.1, -1.0}),
                  floats({0.5, 0.25, 0.1, INF}),
                  // (beta - gamma) t past 710 overflows exp; far below it underflows.
                  floats({1.0, 0.5, 0.1, 2000.0}),
                  floats({0.5, 1.0, 0.1, 1e5}),
                  // gamma / beta overflows: i* is max(0, -inf).
                  floats({1e-300, 1e300, 0.1, 1.0}),
                  floats({0.0, 0.25, 0.1, 1.0}),
                  floats({0.5, -INF, 0.1, 1.0}),
                  floats({NaN, 0.25, 0.1, 1.0}),
                  {F(0.5), F(0.25), F(0.1), I(3)},
              });
}

TEST(FastPathsEpidemicModels, SeirGrowthRate) {
  // R0 = 1 puts p at zero, on the growing side; below 1 the difference form runs.
  expect_rows("seir growth", compute_of<&bmed_epi_seir_growth_rate>,
              {
                  floats({2.5, 2.3148148148148148e-06, 1.1574074074074074e-06}),
                  floats({1.0, 0.2, 0.1}),
                  floats({below(1.0), 0.2, 0.1}),
                  floats({0.5, 0.2, 0.1}),
                  floats({1e-300, 1.0, above(1.0)}),
                  // s * s and 4 sigma gamma overflow: inf / inf, and inf - inf under the root.
                  floats({2.0, 1e200, 1e200}),
                  floats({0.5, 1e200, 1e200}),
                  floats({0.0, 0.2, 0.1}),
                  floats({-INF, 0.2, 0.1}),
                  floats({2.0, NaN, 0.1}),
                  floats({2.0, 0.2, INF}),
                  {I(2), F(0.2), F(0.1)},
              });
}

TEST(ReusedFloatOutputs, AnswersAFreshDictWhileTheLastIsHeld) {
  ReusedFloatOutputs<2> outputs({"a", "b"});
  const PyValue first = outputs({0.1 + 0.2, 2.0});
  EXPECT_EQ(ov::py::value_repr(first), ov::py::value_repr(finished_floats({{"a", 0.1 + 0.2}, {"b", 2.0}})));
  const PyValue second = outputs({3.0, 4.0});
  EXPECT_FALSE(first.same_payload(second));
  EXPECT_EQ(ov::py::value_repr(first), "{'a': 0.3, 'b': 2.0}");
  EXPECT_EQ(ov::py::value_repr(second), "{'a': 3.0, 'b': 4.0}");
}

TEST(ReusedFloatOutputs, RefillsWhatItsLastHolderChanged) {
  ReusedFloatOutputs<2> outputs({"a", "b"});
  struct Change {
    const char* what;
    void (*apply)(ov::py::DictBox&);
  };
  const Change changes[] = {
      {"a key rebound", [](ov::py::DictBox& d) { d.entries[0].key = S("z"); }},
      {"a value rebound to a text", [](ov::py::DictBox& d) { d.entries[1].value = S("x"); }},
      {"an entry added", [](ov::py::DictBox& d) { d.entries.push_back({S("c"), F(1.0)}); }},
      {"an entry removed", [](ov::py::DictBox& d) { d.entries.pop_back(); }},
  };
  for (const Change& change : changes) {
    {
      const PyValue held = outputs({1.0, 2.0});
      change.apply(held.dict());
    }
    EXPECT_EQ(ov::py::value_repr(outputs({5.0, 6.0})), "{'a': 5.0, 'b': 6.0}") << change.what;
  }
}

}  // namespace
}  // namespace bms
