// The steady-state Hodgkin-Huxley current and the argument binding of its closure.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "bms/procedures/neuron_models/hh_current.h"
#include "ov/py/value.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;

// Na, K and leak, in the positional order of _hh_iv's parameters; potentials here are in mV.
const PyValue G = TUPLE({F(120.0), F(36.0), F(0.3)});
const PyValue E = TUPLE({F(50.0), F(-77.0), F(-54.387)});

// mpow defaults to the int 3, the exponent on m_inf in the sodium term.
PyResult iv(double v, const PyValue& mpow = I(3)) {
  return _hh_iv(F(v), F(120.0), F(36.0), F(0.3), F(50.0), F(-77.0), F(-54.387), mpow);
}

// Collects the arguments in a vector so they reach py_call as one contiguous sequence.
PyResult call(const PyValue& fn, std::initializer_list<PyValue> args) {
  std::vector<PyValue> a(args);
  return ov::py::py_call(fn, a);
}

TEST(NeuronHhCurrent, Values) {
  EXPECT_NEAR(float_of(iv(-65.0)), -0.004223709182495039, 1e-16);
  EXPECT_NEAR(float_of(iv(50.0)), 4120.797645697009, 4120.8 * 1e-15);
  EXPECT_NEAR(float_of(iv(-20.0)), 958.2451429603121, 958.3 * 1e-15);
  // m_inf ** 0 is exactly 1.0: the sodium term loses its activation gate.
  EXPECT_NEAR(float_of(iv(-65.0, I(0))), -8225.25056494947, 8225.3 * 1e-15);
}

// Each call zeroes two conductances, leaving one term g(V - E) evaluated at V = E, which must be
// exactly 0.0.
TEST(NeuronHhCurrent, EachTermVanishesAtItsReversalPotential) {
  EXPECT_EQ(float_of(_hh_iv(F(50.0), F(120.0), F(0.0), F(0.0), F(50.0), F(-77.0), F(-54.387), I(3))), 0.0);
  EXPECT_EQ(float_of(_hh_iv(F(-77.0), F(0.0), F(36.0), F(0.0), F(50.0), F(-77.0), F(-54.387), I(3))), 0.0);
  EXPECT_EQ(float_of(_hh_iv(F(-54.387), F(0.0), F(0.0), F(0.3), F(50.0), F(-77.0), F(-54.387), I(3))), 0.0);
}

TEST(NeuronHhCurrent, ClosureCallsTheCurrentWithItsCaptures) {
  const PyValue fn = make_hh_iv_fn(G, E, I(3));
  EXPECT_EQ(float_of(call(fn, {F(-65.0)})), float_of(iv(-65.0)));
  // Arguments after the first are ignored.
  EXPECT_EQ(float_of(call(fn, {F(-20.0), F(1.0), S("x")})), float_of(iv(-20.0)));
  // The keyword carries mpow.
  EXPECT_EQ(float_of(call(make_hh_iv_fn(G, E, I(0)), {F(-65.0)})), float_of(iv(-65.0, I(0))));
}

// The closure passes v, then the conductances, then the reversals positionally, with mpow as a
// keyword. Four conductances push the seventh capture into mpow's slot, which clashes with the
// keyword. Five plus three plus v is nine, too many positional arguments. The missing-argument
// message names the first parameter left unfilled.
TEST(NeuronHhCurrent, ClosureBindingErrors) {
  struct Case {
    const char* name;
    PyValue conductances, reversals;
    std::string message;
  };
  const Case cases[] = {
      {"four conductances fill mpow by position", TUPLE({F(1.0), F(2.0), F(3.0), F(4.0)}), E,
       "_hh_iv() got an unexpected keyword argument"},
      {"two reversal potentials leave el unbound", G, TUPLE({F(50.0), F(-77.0)}), "_hh_iv() missing argument el"},
      {"nothing captured", TUPLE({}), TUPLE({}), "_hh_iv() missing argument gna"},
      {"nine positional values", TUPLE({F(1.0), F(2.0), F(3.0), F(4.0), F(5.0)}), E,
       "_hh_iv() takes fewer positional arguments"},
      {"a capture that cannot be iterated", F(1.0), E, "object is not iterable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PyResult r = call(make_hh_iv_fn(c.conductances, c.reversals, I(3)), {F(-65.0)});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, PyErrKind::Type);
    EXPECT_EQ(r.error().message, c.message);
  }
  // Without an argument the potential is None, and the first arithmetic on it fails.
  PyResult none = call(make_hh_iv_fn(G, E, I(3)), {});
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().kind, PyErrKind::Type);
}

}  // namespace
}  // namespace bms
