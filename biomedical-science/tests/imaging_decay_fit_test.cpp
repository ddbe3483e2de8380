// The decay-signal fit: the unrounded slope and intercept it hands back, and its refusals in
// order (its own pairing and decay checks around the log-linear fit's).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bms/procedures/medical_imaging/decay_fit.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;

TEST(DecayFit, SlopeAndInterceptUnrounded) {
  struct Case {
    PyValue t, y;
    double slope, intercept;
  };
  const std::vector<Case> cases = {
      {FLOATS({10, 30, 50, 80, 120}), FLOATS({905, 740, 605, 445, 300}), -0.010055716916985487, 6.907565650135442},
      // Two points: the line through both, ln(420/1200)/1000 and ln 1200.
      {FLOATS({0, 1000}), FLOATS({1200, 420}), -0.0010498221244986778, 7.090076835776092},
      {FLOATS({20, 100}), FLOATS({800, 260}), -0.014049126208154994, 6.9655942518310265},
      // Neither the sign nor the order of t is tested.
      {FLOATS({-5, 3, 1}), FLOATS({10, 2, 4}), -0.18999559665228485, 1.3973436793405325},
  };
  for (const Case& c : cases) {
    PyResult r = _decay_fit(c.t, c.y, S("echo time"));
    ASSERT_TRUE(r.has_value() && r->is(ov::py::Tag::Tuple)) << describe(r);
    ASSERT_EQ(r->tuple().items.size(), 2u);
    EXPECT_EQ(float_of(r->tuple().items[0]), c.slope) << describe(c.t);
    EXPECT_EQ(float_of(r->tuple().items[1]), c.intercept) << describe(c.t);
  }
}

TEST(DecayFit, RefusalsInOrder) {
  const std::string points = "refused: give at least two points and one signal per point";
  const std::string signals = "refused: the signals must be positive (a logarithm is taken)";
  const std::string equal = "refused: the times must not all be equal";
  struct Case {
    PyValue t, y, label;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {FLOATS({10, 20, 30}), FLOATS({900, 800}), S("echo time"), points},
      {FLOATS({10, 20}), FLOATS({900, -1, 5}), S("b"), points},
      {FLOATS({10}), FLOATS({900}), S("b"), points},
      {FLOATS({}), FLOATS({}), S("b"), points},
      {FLOATS({10, 20}), FLOATS({900, 0}), S("echo time"), signals},
      {FLOATS({20, 20}), FLOATS({900, NAN}), S("echo time"), signals},
      {FLOATS({20, 20}), FLOATS({900, 800}), S("b"), equal},
      {FLOATS({10, 20}), FLOATS({100, 100}), S("echo time"), "refused: the signal does not decay with echo time"},
      {FLOATS({10, 20}), FLOATS({300, 400}), S("b"), "refused: the signal does not decay with b"},
      // The label is shown as str() shows it.
      {FLOATS({10, 20}), FLOATS({300, 400}), I(7), "refused: the signal does not decay with 7"},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(describe(_decay_fit(c.t, c.y, c.label)), c.expected) << i;
  }
}

TEST(DecayFit, UnderflowingSpreadIsAnInternalError) {
  // Deviations whose squares underflow leave the fit without a divisor: not a refusal.
  PyResult r = _decay_fit(FLOATS({1e-200, 2e-200}), FLOATS({2, 1}), S("echo time"));
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().kind, PyErrKind::ZeroDivision);
}

}  // namespace
}  // namespace bms
