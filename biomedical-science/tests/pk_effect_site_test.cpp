// The effect-site concentration after an IV bolus: values, the peak where the effect-site curve
// meets the plasma curve, and the order of the refusals.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "bms/procedures/pharmacokinetic_models/effect_site.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;

// The index's worked example: D = 10 mg, V = 20 L, k = 0.3 1/h, ke0 = 2 1/h.
constexpr double D = 9.999999999999999e-06, V = 0.02, K = 8.333333333333333e-05, KE0 = 0.0005555555555555556;

TEST(PkEffectSite, Values) {
  struct Case {
    const char* name;
    double D, V, k, ke0, t;
    Outputs expected;
  };
  const Case cases[] = {
      {"index worked example",
       D,
       V,
       K,
       KE0,
       1800.0,
       {{"Ce", 0.000289899138384}, {"t_peak", 4017.43055623}, {"Ce_peak", 0.000357745635584}}},
      {"second question",
       9.999999999999999e-05,
       0.05,
       2.777777777777778e-05,
       0.0001388888888888889,
       14400.0,
       {{"Ce", 0.001337461907}, {"t_peak", 14484.9412119}, {"Ce_peak", 0.00133748060995}}},
      // Nothing has reached the effect site yet; the peak does not depend on t.
      {"t = 0", D, V, K, KE0, 0.0, {{"Ce", 0.0}, {"t_peak", 4017.43055623}, {"Ce_peak", 0.000357745635584}}},
      // ke0 < k: logarithm and difference are both negative, the peak time positive.
      {"ke0 = k/3",
       D,
       V,
       K,
       2.7777777777777776e-05,
       1800.0,
       {{"Ce", 2.26303620189e-05}, {"t_peak", 19775.021196}, {"Ce_peak", 9.62250448649e-05}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(float_items(bmed_pk_effect_site_concentration(F(c.D), F(c.V), F(c.k), F(c.ke0), F(c.t))), c.expected);
  }
}

TEST(PkEffectSite, RefusalsInOrder) {
  const std::string dose = "the dose D and the volume V must be a positive number";
  const std::string rates = "the rate constants ka and k must be a positive number";
  const std::string equal = "ka equals k: the Bateman form does not apply (ka = k is not covered)";
  const std::string time = "the time t must be zero or positive";
  struct Case {
    PyValue D, V, k, ke0, t;
    std::string message;
  };
  const Case cases[] = {
      // The volume is looked at before the rate constants.
      {F(D), F(0.0), F(K), F(K), F(-1.0), dose},
      {F(-D), F(V), F(K), F(KE0), F(1.0), dose},
      {F(D), F(V), F(K), F(0.0), F(-1.0), rates},
      {F(D), F(V), F(INF), F(KE0), F(1.0), rates},
      {F(D), F(V), F(K), F(K), F(-1.0), equal},
      {F(D), F(V), F(K), F(KE0), F(-1.0), time},
      {F(D), F(V), F(K), F(KE0), F(NaN), time},
      // ke0 / k underflows to zero and the logarithm refuses it.
      {F(1.0), F(1.0), F(1e200), F(1e-200), F(1.0), "math domain error"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(refusal_text(bmed_pk_effect_site_concentration(c.D, c.V, c.k, c.ke0, c.t)), c.message) << "case " << i;
  }
}

}  // namespace
}  // namespace bms
