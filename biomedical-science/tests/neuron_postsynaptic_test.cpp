// The postsynaptic potential of an exponentially decaying synaptic current: values, the
// equal-time-constant refusal and the order of the others.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "bms/procedures/neuron_models/psp.h"
#include "ov/py/value.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;

// Arguments follow bmed_postsynaptic_potential's order: tau_m, tau_s, R, I0, t.
PyResult run(double tau_m, double tau_s, double r, double i0, double t) {
  return bmed_postsynaptic_potential(F(tau_m), F(tau_s), F(r), F(i0), F(t));
}

// t_peak is ln(tau_m / tau_s) · tau_m tau_s / (tau_m - tau_s): for 0.02 and 0.005 that is ln 4 ·
// 0.0001 / 0.015 = 0.0092420, unchanged when the two constants swap, and the same in every case
// with these constants whatever t is. At t = 0 and at t = 1e6 V_t is exactly 0. Constants 1e-5
// apart relative to the larger are still computed.
TEST(NeuronPostsynaptic, Values) {
  struct Case {
    const char* name;
    double tau_m, tau_s, r, i0, t;
    double v_t, t_peak, v_peak;
  };
  const Case cases[] = {
      {"index worked example", 0.02, 0.005, 1e8, 5e-11, 0.01, 0.00078532562746, 0.00924196240747, 0.000787450656184},
      {"second template, inward current", 0.01, 0.002, 2e8, -3e-11, 0.003, -0.0007765320908, 0.00402359478109,
       -0.000802488365972},
      {"t = 0 gives no change", 0.02, 0.005, 1e8, 5e-11, 0.0, 0.0, 0.00924196240747, 0.000787450656184},
      {"tau_s above tau_m", 0.005, 0.02, 1e8, 5e-11, 0.01, 0.00314130250984, 0.00924196240747, 0.00314980262474},
      {"time constants 1e-5 apart are distinct", 0.02, 0.020000200000000003, 1e8, 5e-11, 0.01, 0.00151633044009,
       0.0200000999996, 0.00183940640282},
      {"long after the event", 0.02, 0.005, 1e8, 5e-11, 1e6, 0.0, 0.00924196240747, 0.000787450656184},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The outputs must come in the order V_t, t_peak, V_peak.
    EXPECT_EQ(float_items(run(c.tau_m, c.tau_s, c.r, c.i0, c.t)),
              (Outputs{{"V_t", c.v_t}, {"t_peak", c.t_peak}, {"V_peak", c.v_peak}}));
  }
}

// The order is positivity, finiteness of I0, non-zero I0 (negative zero included), time, and only
// then the equal-constant test, so equal constants with a negative t report the time. Equality is
// judged relatively: 0.02000002 differs from 0.02 by 2e-8, one millionth of the larger, and is
// refused, while the Values case at 1e-5 passes.
TEST(NeuronPostsynaptic, RefusalsInOrder) {
  const std::string positive = "tau_m, tau_s and R_m must be a positive number";
  const std::string finite = "I0 must be a finite number";
  const std::string zero = "the synaptic current amplitude I0 must not be zero";
  const std::string time = "the time t must be zero or positive";
  const std::string equal = "tau_s equals tau_m: the difference-of-exponentials form does not apply";
  struct Case {
    double tau_m, tau_s, r, i0, t;
    std::string message;
  };
  const Case cases[] = {
      {0.02, 0.02, 0.0, 0.0, -1.0, positive},
      {0.02, INF, 1e8, 5e-11, 0.01, positive},
      {NaN, 0.005, 1e8, 5e-11, 0.01, positive},
      {0.02, 0.02, 1e8, NaN, -1.0, finite},
      {0.02, 0.02, 1e8, 0.0, -1.0, zero},
      {0.02, 0.02, 1e8, -0.0, 0.01, zero},
      {0.02, 0.02, 1e8, 5e-11, -0.001, time},
      {0.02, 0.02, 1e8, 5e-11, 0.01, equal},
      {0.02, 0.020000002000000003, 1e8, 5e-11, 0.01, equal},
      // A difference of (about) exactly 1e-6 of the larger constant is still refused.
      {0.02, 0.02000002, 1e8, 5e-11, 0.01, equal},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(refusal_text(run(c.tau_m, c.tau_s, c.r, c.i0, c.t)), c.message) << "case " << i;
  }
}

// The curve built from these three numbers is exactly 0 at t = 0, and called without t it fails
// with a Type error instead of a refusal.
TEST(NeuronPostsynaptic, CurveClosure) {
  const PyValue curve = make_psp_curve_fn(F(2.0), F(0.005), F(0.02));
  const PyValue t = F(0.0);
  EXPECT_EQ(float_of(ov::py::py_call(curve, std::span<const PyValue>(&t, 1))), 0.0);
  PyResult none = ov::py::py_call(curve, {});
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().kind, PyErrKind::Type);
}

}  // namespace
}  // namespace bms
