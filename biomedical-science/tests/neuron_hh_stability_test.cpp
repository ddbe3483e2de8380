// The stability test of a Hodgkin-Huxley steady state and its right-hand side closure.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "bms/procedures/neuron_models/hh_stability.h"
#include "ov/py/value.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;
using ov::py::Tag;

// Varies only the potential and the last argument passed to _hh_stable; the five arguments between
// them stay fixed, so each case differs from the others in just those two numbers.
PyResult stable(double v, double el) {
  return _hh_stable(F(v), F(1200.0), F(360.0), F(3.0), F(0.05), F(-0.077), F(el));
}

// Collects the arguments into a vector so py_call receives them as one sequence; an empty list
// makes a call with no arguments, which the missing-argument check below relies on.
PyResult call(const PyValue& fn, std::initializer_list<PyValue> args) {
  std::vector<PyValue> a(args);
  return ov::py::py_call(fn, a);
}

// The first three states share the leak value -0.054387 and all come out stable, the depolarised
// -20 included; only the zero of the leak at -0.02 is classified unstable.
TEST(NeuronHhStability, ClassifiesStates) {
  struct Case {
    const char* name;
    double v, el;
    bool stable;
  };
  const Case cases[] = {
      {"the worked example's resting state", -64.9963793312, -0.054387, true},
      {"any potential is linearised as given", -65.0, -0.054387, true},
      {"a depolarised state", -20.0, -0.054387, true},
      {"the zero of a depolarised leak", -59.45466066448432, -0.02, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PyResult r = stable(c.v, c.el);
    // Stops the case before as_bool is read if the call failed or returned something other than a
    // bool, printing what came back.
    ASSERT_TRUE(r && r->is(Tag::Bool)) << describe(r);
    EXPECT_EQ(r->as_bool(), c.stable);
  }
}

TEST(NeuronHhStability, RightHandSide) {
  // The closure captures two three-element tuples; each case calls it with a four-element state y
  // and checks the four derivatives it returns.
  const PyValue rhs = make_hh_rhs_fn(TUPLE({F(120.0), F(36.0), F(0.3)}), TUPLE({F(50.0), F(-77.0), F(-54.387)}));
  struct Case {
    PyValue y;
    std::array<double, 4> dy;
  };
  const Case cases[] = {
      {LIST({F(-65.0), F(0.05), F(0.6), F(0.32)}),
       {-0.31094832000000006, 0.012385538355398518, -0.0004555239065400646, -0.00042558393288580354}},
      // A tuple of four works like a list.
      {TUPLE({F(-20.0), F(0.5), F(0.1), F(0.5)}),
       {-33.5661, 0.9923476455018682, -0.07511729647196692, 0.14483766382443228}},
  };
  for (const Case& c : cases) {
    PyResult r = call(rhs, {c.y});
    ASSERT_TRUE(r && r->is(Tag::List)) << describe(r);
    const auto& items = r->list().items;
    ASSERT_EQ(items.size(), 4u);
    for (size_t k = 0; k < 4; ++k) {
      ASSERT_TRUE(items[k].is(Tag::Float));
      // The tolerance is relative to each expected value: for -33.5661 it allows about 3.4e-13,
      // and a zero expected value would demand an exact match.
      EXPECT_NEAR(items[k].as_float(), c.dy[k], std::abs(c.dy[k]) * 1e-14) << k;
    }
  }
  // A state of three or of five elements is refused with the text "unpack", so only exactly four
  // are accepted.
  for (const PyValue& bad : {LIST({F(-65.0), F(0.05), F(0.6)}), LIST({F(-65.0), F(0.05), F(0.6), F(0.3), F(0.1)})})
    EXPECT_EQ(refusal_text(call(rhs, {bad})), "unpack");
  // Calling with no argument is not a refusal but a Type error, as iterating over a missing y
  // fails.
  PyResult none = call(rhs, {});
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().kind, PyErrKind::Type);
  EXPECT_EQ(none.error().message, "object is not iterable");
}

}  // namespace
}  // namespace bms
