// The binary64 fast paths of the hepatic, infusion, steady-state and Michaelis-Menten time
// formulas, each held against its general path on the same arguments: the same bits, the same
// work and, at every budget, the same stopping step and refusal.
// The rows cover each range check just inside and just outside, every kind of failing input, the
// zero divisors and the overflowing exponentials and powers the formulas can reach.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bms/procedures/pharmacokinetic_models/hepatic.h"
#include "bms/procedures/pharmacokinetic_models/infusions.h"
#include "bms/procedures/pharmacokinetic_models/michaelis_menten.h"
#include "bms/procedures/pharmacokinetic_models/short_infusion.h"
#include "bms/procedures/pharmacokinetic_models/steady_state_iv.h"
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

TEST(FastPathsPkModels, HepaticClearance) {
  // Both models share the checks: Q and CL_int positive, 0 < fu <= 1.
  const std::vector<Args> rows = {
      floats({2.4999999999999998e-05, 0.1, 0.0001388888888888889}),
      floats({1.5, 1.0, 0.8}),
      floats({1.5, above(1.0), 0.8}),
      floats({1.5, TINY, 0.8}),
      floats({1.5, 0.0, 0.8}),
      floats({1.5, -0.1, 0.8}),
      floats({1.5, NaN, 0.8}),
      floats({1.5, INF, 0.8}),
      floats({0.0, 0.5, 0.8}),
      floats({-1.5, 0.5, 0.8}),
      floats({NaN, 0.5, 0.8}),
      floats({INF, 0.5, 0.8}),
      floats({-INF, 0.5, 0.8}),
      floats({1.5, 0.5, 0.0}),
      floats({1.5, 0.5, INF}),
      // The products overflow; the exponent -fu CL_int / Q reaches -inf.
      floats({1e300, 1.0, 1e300}),
      floats({1e-300, 1.0, 1e300}),
      floats({TINY, 0.5, TINY}),
      {I(2), F(0.5), F(0.8)},
      {F(1.5), F(0.5), I(int64_t{1} << 62)},
  };
  expect_rows("well stirred", compute_of<&bmed_pk_hepatic_clearance_well_stirred>, rows);
  expect_rows("parallel tube", compute_of<&bmed_pk_hepatic_clearance_parallel_tube>, rows);
}

TEST(FastPathsPkModels, InfusionConcentration) {
  expect_rows("infusion", compute_of<&bmed_pk_infusion_concentration>,
              {
                  floats({1.3888888888888889e-08, 1.3888888888888887e-06, 0.04, 21600.0}),
                  floats({1.0, 2.0, 3.0, 0.0}),
                  floats({1.0, 2.0, 3.0, -0.0}),
                  floats({1.0, 2.0, 3.0, -TINY}),
                  floats({1.0, 2.0, 3.0, NaN}),
                  floats({1.0, 2.0, 3.0, INF}),
                  floats({0.0, 2.0, 3.0, 1.0}),
                  floats({1.0, NaN, 3.0, 1.0}),
                  floats({1.0, 2.0, -INF, 1.0}),
                  // CL / V overflows to inf: -inf t, and NaN at t = 0; R0 / CL overflows.
                  floats({1.0, 1e300, 1e-300, 1.0}),
                  floats({1.0, 1e300, 1e-300, 0.0}),
                  floats({1e300, 1e-300, 1.0, 1.0}),
                  {F(1.0), F(2.0), F(3.0), I(3600)},
              });
}

TEST(FastPathsPkModels, IntermittentInfusion) {
  expect_rows("intermittent", compute_of<&bmed_pk_intermittent_infusion_steady_state>,
              {
                  floats({2.7777777777777776e-07, 3600.0, 28800.0, 1.6666666666666667e-06, 0.03}),
                  floats({1.0, 8.0, 8.0, 0.5, 2.0}),
                  floats({1.0, below(8.0), 8.0, 0.5, 2.0}),
                  floats({1.0, 9.0, 8.0, 0.5, 2.0}),
                  // k underflows to zero: 1 - e^(-k tau) is zero and the division fails.
                  floats({1.0, 1.0, 8.0, TINY, 1e300}),
                  // k overflows: both exponents are -inf.
                  floats({1.0, 1.0, 8.0, 1e300, 1e-10}),
                  floats({0.0, 1.0, 8.0, 0.5, 2.0}),
                  floats({1.0, NaN, 8.0, 0.5, 2.0}),
                  floats({1.0, 1.0, INF, 0.5, 2.0}),
                  floats({1.0, 1.0, 8.0, -0.5, 2.0}),
                  floats({1.0, 1.0, 8.0, 0.5, -INF}),
                  {F(1.0), I(1), F(8.0), F(0.5), F(2.0)},
              });
}

TEST(FastPathsPkModels, LoadingMaintenance) {
  expect_rows("loading", compute_of<&bmed_pk_loading_maintenance>,
              {
                  floats({0.015, 0.05, 1.111111111111111e-06}),
                  floats({1e300, 1e300, 1e-300}),
                  floats({TINY, 0.5, 0.5}),
                  floats({0.0, 0.05, 1.0}),
                  floats({0.015, NaN, 1.0}),
                  floats({0.015, 0.05, -INF}),
                  {F(0.015), I(5), F(1.0)},
              });
}

TEST(FastPathsPkModels, MichaelisMentenTime) {
  expect_rows("michaelis-menten time", compute_of<&bmed_pk_michaelis_menten_time>,
              {
                  floats({0.02, 0.01, 5.787037037037037e-09, 0.004, 0.05}),
                  floats({0.02, 0.02, 1.0, 0.004, 0.05}),
                  floats({0.02, below(0.02), 1.0, 0.004, 0.05}),
                  floats({0.01, 0.02, 1.0, 0.004, 0.05}),
                  // C0 / C overflows (log inf is inf); a tiny Vmax takes t to inf.
                  floats({1e300, 1e-300, 1.0, 0.004, 0.05}),
                  floats({0.02, 0.01, TINY, 0.004, 1e300}),
                  floats({0.02, 0.0, 1.0, 0.004, 0.05}),
                  floats({0.02, 0.01, -1.0, 0.004, 0.05}),
                  floats({0.02, 0.01, 1.0, NaN, 0.05}),
                  floats({0.02, 0.01, 1.0, 0.004, INF}),
                  floats({INF, 0.01, 1.0, 0.004, 0.05}),
                  {I(2), F(1.0), F(1.0), F(0.004), F(0.05)},
              });
}

TEST(FastPathsPkModels, MichaelisMentenSteadyState) {
  // R0 at Vmax has no steady state; just below it the spare capacity is one ulp wide.
  expect_rows("michaelis-menten steady state", compute_of<&bmed_pk_michaelis_menten_steady_state>,
              {
                  floats({2.3148148148148148e-06, 5.787037037037037e-06, 0.004}),
                  floats({1.0, 1.0, 0.004}),
                  floats({below(1.0), 1.0, 0.004}),
                  floats({2.0, 1.0, 0.004}),
                  floats({1e-300, 1e300, 1e300}),
                  floats({1.0, 1e300, 1e-320}),
                  floats({0.0, 1.0, 0.004}),
                  floats({1.0, 2.0, -1.0}),
                  floats({1.0, NaN, 0.004}),
                  floats({1.0, INF, 0.004}),
                  {F(1.0), I(2), F(0.004)},
              });
}

TEST(FastPathsPkModels, ShortInfusion) {
  // t at the end of the infusion takes the rising branch; just past it, the decay.
  expect_rows("short infusion", compute_of<&bmed_pk_short_infusion>,
              {
                  floats({5.5555555555555555e-08, 3600.0, 1.6666666666666667e-06, 0.03, 14400.0}),
                  floats({5.5555555555555555e-08, 3600.0, 1.6666666666666667e-06, 0.03, 1800.0}),
                  floats({1.0, 2.0, 0.5, 4.0, 2.0}),
                  floats({1.0, 2.0, 0.5, 4.0, above(2.0)}),
                  floats({1.0, 2.0, 0.5, 4.0, 0.0}),
                  floats({1.0, 2.0, 0.5, 4.0, -TINY}),
                  floats({1.0, 2.0, 0.5, 4.0, NaN}),
                  floats({1.0, 2.0, 0.5, 4.0, INF}),
                  floats({1.0, 2.0, 0.5, 4.0, 1e300}),
                  floats({1.0, 2.0, 1e300, 1e-300, 3.0}),
                  floats({1.0, 0.0, 0.5, 4.0, 1.0}),
                  floats({NaN, 2.0, 0.5, 4.0, 1.0}),
                  floats({1.0, 2.0, -INF, 4.0, 1.0}),
                  floats({1.0, 2.0, 0.5, INF, 1.0}),
                  {F(1.0), F(2.0), F(0.5), F(4.0), I(3)},
              });
}

TEST(FastPathsPkModels, TimeToSteadyStateFraction) {
  expect_rows("time to steady state", compute_of<&bmed_pk_time_to_steady_state_fraction>,
              {
                  floats({1.3888888888888887e-06, 0.04, 0.9}),
                  floats({1.0, 2.0, TINY}),
                  floats({1.0, 2.0, below(1.0)}),
                  floats({1.0, 2.0, 0.0}),
                  floats({1.0, 2.0, 1.0}),
                  floats({1.0, 2.0, NaN}),
                  floats({1.0, 2.0, -INF}),
                  // CL / V underflows to zero: the last division fails.
                  floats({TINY, 1e10, 0.5}),
                  floats({0.0, 2.0, 0.5}),
                  floats({1.0, INF, 0.5}),
                  {F(1.0), F(2.0), I(1)},
              });
}

TEST(FastPathsPkModels, SteadyStateIv) {
  expect_rows("steady state iv", compute_of<&bmed_pk_steady_state_iv>,
              {
                  floats({0.0005, 0.04, 2.777777777777778e-05, 28800.0}),
                  // k tau underflows: the accumulation's divisor is zero.
                  floats({1.0, 2.0, TINY, 0.5}),
                  // V k underflows: the average's divisor is zero, after the others (k tau would not).
                  floats({1.0, 1e-200, 1e-200, 1e300}),
                  floats({1.0, 2.0, 1e300, 1e300}),
                  floats({1e300, 1e-300, 1.0, 1.0}),
                  floats({0.0, 2.0, 0.5, 1.0}),
                  floats({1.0, -2.0, 0.5, 1.0}),
                  floats({1.0, 2.0, NaN, 1.0}),
                  floats({1.0, 2.0, 0.5, INF}),
                  {F(1.0), F(2.0), F(0.5), I(12)},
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
