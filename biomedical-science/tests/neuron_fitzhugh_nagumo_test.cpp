// The FitzHugh-Nagumo fixed point: values and stability, the bracket's growth for large
// currents, and the order of the refusals.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "bms/procedures/neuron_models/fitzhugh_nagumo.h"
#include "ov/py/value.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;
using ov::py::Tag;

// Same field order as the dict keys that expect_outputs walks.
struct Expected {
  double v_star, w_star, trace, determinant;
  bool stable;
};

// The result must be a dict of exactly five entries in the fixed key order v_star, w_star, trace,
// determinant, stable. The four floats are compared for exact equality, so any change in the
// arithmetic can break these literals.
void expect_outputs(const PyResult& r, const Expected& e) {
  ASSERT_TRUE(r && r->is(Tag::Dict)) << describe(r);
  const auto& entries = r->dict().entries;
  ASSERT_EQ(entries.size(), 5u);
  const char* keys[] = {"v_star", "w_star", "trace", "determinant", "stable"};
  const double floats[] = {e.v_star, e.w_star, e.trace, e.determinant};
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(entries[k].key.str(), keys[k]);
    ASSERT_TRUE(entries[k].value.is(Tag::Float)) << keys[k];
    EXPECT_EQ(entries[k].value.as_float(), floats[k]) << keys[k];
  }
  EXPECT_EQ(entries[4].key.str(), keys[4]);
  ASSERT_TRUE(entries[4].value.is(Tag::Bool));
  EXPECT_EQ(entries[4].value.as_bool(), e.stable);
}

TEST(NeuronFitzhughNagumo, Values) {
  struct Case {
    const char* name;
    double a, b, eps, I;
    Expected out;
  };
  // Trace = 1 - v*^2 - eps b. For the worked example that is 1 - 1.43858 - 0.064 = -0.50258. A
  // trace of 0 (eps = 2, b = 0.5: 1 - 2 * 0.5) is reported as not stable. With b = 1e-300 the
  // fixed point sits at v = -a, w = 0, and the trace is 1 - 0.49 = 0.51.
  const Case cases[] = {
      {"index worked example",
       0.7,
       0.8,
       0.08,
       0.0,
       {-1.19940803524, -0.624260044055, -0.502579635008, 0.108069096641, true}},
      {"second template fires",
       0.7,
       0.8,
       0.08,
       0.5,
       {-0.804847747008, -0.13105968376, 0.288220104136, 0.0574579133353, false}},
      {"a = I = 0: the first midpoint is the root", 0.0, 0.5, 0.1, 0.0, {0.0, 0.0, 0.95, 0.05, false}},
      {"a trace of exactly 0 is not stable", 0.0, 0.5, 2.0, 0.0, {0.0, 0.0, 0.0, 1.0, false}},
      {"b just below 1",
       0.7,
       0.999,
       0.08,
       0.0,
       {-1.2802248919, -0.580805697601, -0.718895773849, 0.131066943846, true}},
      {"a large current", 0.7, 0.8, 0.08, 100.0, {6.63729293936, 9.1716161742, -43.1176575629, 2.83543408403, true}},
      {"a large negative current",
       0.7,
       0.8,
       0.08,
       -1e6,
       {-144.223265694, -179.404082117, -20799.4143673, 1331.23842351, true}},
      {"a tiny b", 0.7, 1e-300, 0.08, 0.0, {-0.7, 0.0, 0.51, 0.08, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_outputs(bmed_fitzhugh_nagumo_fixed_point(F(c.a), F(c.b), F(c.eps), F(c.I)), c.out);
  }
  // The worked example's I is the int 0.
  expect_outputs(bmed_fitzhugh_nagumo_fixed_point(F(0.7), F(0.8), F(0.08), I(0)), cases[0].out);
}

// Checks run in the order finiteness, then 0 < b < 1 (both ends excluded), then eps > 0. The first
// case breaks all three but gets only the finiteness message. {0.7, 2.0, 0.0} shows that b is
// checked before eps.
TEST(NeuronFitzhughNagumo, RefusalsInOrder) {
  const std::string finite = "a, b, eps and I must be a finite number";
  const std::string b_range = "this calculation needs 0 < b < 1 (then the fixed point is unique)";
  const std::string eps = "eps must be a positive number";
  struct Case {
    double a, b, eps, I;
    std::string message;
  };
  const Case cases[] = {
      {NaN, 1.5, 0.0, 0.0, finite},   {0.7, 0.8, 0.08, INF, finite},   {0.7, 1.0, 0.08, 0.0, b_range},
      {0.7, 0.0, 0.08, 0.0, b_range}, {0.7, -0.5, 0.08, 0.0, b_range}, {0.7, 1.5, 0.08, 0.0, b_range},
      {0.7, 2.0, 0.0, 0.0, b_range},  {0.7, 0.8, 0.0, 0.0, eps},       {0.7, 0.8, -0.08, 0.0, eps},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(refusal_text(bmed_fitzhugh_nagumo_fixed_point(F(c.a), F(c.b), F(c.eps), F(c.I))), c.message) << i;
  }
}

// 1e308 is finite, so it passes the input checks and fails only later, with an Overflow error
// rather than a refusal.
TEST(NeuronFitzhughNagumo, BracketGrowthEndsInOverflowForHugeCurrents) {
  // The bracket doubles until the cube overflows before it can outweigh I.
  PyResult r = bmed_fitzhugh_nagumo_fixed_point(F(0.7), F(0.8), F(0.08), F(1e308));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, PyErrKind::Overflow);
}

// The closure captures a, b and I. Called with v = 0 it must return -0.8749999999999999 exactly.
// Called with no argument it fails with a Type error.
TEST(NeuronFitzhughNagumo, NullclineClosure) {
  const PyValue f = make_fhn_nullcline_fn(F(0.7), F(0.8), F(0.0));
  const PyValue v = F(0.0);
  EXPECT_EQ(float_of(ov::py::py_call(f, std::span<const PyValue>(&v, 1))), -0.8749999999999999);
  PyResult none = ov::py::py_call(f, {});
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().kind, PyErrKind::Type);
}

}  // namespace
}  // namespace bms
