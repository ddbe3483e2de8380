// The neuron models' constants R and F and the function g(u) = u / (1 - e^(-u)).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

#include "bms/procedures/neuron_models/neuron_constants.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;
using ov::py::Tag;

// Reads R and F as floats on the main thread, then again on a second thread, where each read must
// give the same values.
TEST(NeuronConstants, GasAndFaradayConstantsArePerThreadFloats) {
  EXPECT_EQ(float_of(gas_constant_get()), 8.31446261815324);
  EXPECT_EQ(float_of(faraday_get()), 96485.33212331001);
  // A second read is an independent value equal to the first.
  PyResult again = gas_constant_get();
  EXPECT_EQ(float_of(again), float_of(gas_constant_get()));

  // The lambda writes these locals by reference, so the join must come before the checks below;
  // without it they could read 0.0 or race with the writes.
  double r_other = 0.0, f_other = 0.0;
  std::thread other([&] {
    r_other = gas_constant_get()->as_float();
    f_other = faraday_get()->as_float();
  });
  other.join();
  EXPECT_EQ(r_other, 8.31446261815324);
  EXPECT_EQ(f_other, 96485.33212331001);
}

TEST(NeuronConstants, GhkGValues) {
  struct Case {
    const char* name;
    PyValue u;
    double g;
  };
  // g(u) - g(-u) = u for every u, which is why g(-1) = 1.5819767068693265 - 1. Near 0, g is about
  // 1 + u/2, so u = 1e-08 gives 1.000000005.
  const Case cases[] = {
      {"0.0 is the removable singularity", F(0.0), 1.0},
      {"-0.0 too", F(-0.0), 1.0},
      {"the int 0 gives the float 1.0", I(0), 1.0},
      {"tiny u loses nothing", F(1e-300), 1.0},
      {"small positive u: 1 + u/2", F(1e-08), 1.000000005},
      {"small negative u: 1 + u/2", F(-1e-08), 0.9999999949999999},
      {"u = 1", F(1.0), 1.5819767068693265},
      {"u = -1 is g(1) - 1", F(-1.0), 0.5819767068693265},
      {"an int u other than 0", I(2), 2.3130352854993315},
      {"large u gives u itself", F(40.0), 40.0},
      {"strongly negative u", F(-30.0), 2.8072868906523147e-12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PyResult r = _ghk_g(c.u);
    ASSERT_TRUE(r && r->is(Tag::Float)) << describe(r);
    // The tolerance is |g| * 4e-16, about two units in the last place. It is never zero here
    // because no case expects g = 0.
    EXPECT_NEAR(r->as_float(), c.g, std::abs(c.g) * 4e-16);
  }
  // At u = 40, e^(-40) is about 4e-18, below half an ulp of 1.0. So 1 - e^(-u) rounds to exactly
  // 1.0 and g returns u unchanged.
  EXPECT_EQ(float_of(_ghk_g(F(40.0))), 40.0);
  EXPECT_EQ(float_of(_ghk_g(I(0))), 1.0);
  EXPECT_TRUE(std::isnan(float_of(_ghk_g(F(NaN)))));
}

TEST(NeuronConstants, GhkGPassesRuntimeErrorsThrough) {
  // e^710 exceeds the largest double (about e^709.78), so -710 must come back as an Overflow error
  // rather than as inf.
  PyResult overflow = _ghk_g(F(-710.0));
  ASSERT_FALSE(overflow);
  EXPECT_EQ(overflow.error().kind, PyErrKind::Overflow);
  PyResult not_a_number = _ghk_g(S("1"));
  ASSERT_FALSE(not_a_number);
  EXPECT_EQ(not_a_number.error().kind, PyErrKind::Type);
}

}  // namespace
}  // namespace bms
