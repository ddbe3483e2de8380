// The viscoelastic step responses: standard linear solid relaxation and creep, Kelvin-Voigt
// creep; their values at the worked examples and at both ends of time, and their refusals.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "bms/procedures/biomechanics/viscoelastic.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;

using ov::py::PyErrKind;
using ov::py::Tag;

// Wraps each double with F and passes them in the order bmed_sls_stress_relaxation takes them:
// initial strain, E_inf, E1, eta, then the time.
PyResult relax(double eps0, double e_inf, double e1, double eta, double t) {
  return bmed_sls_stress_relaxation(F(eps0), F(e_inf), F(e1), F(eta), F(t));
}
// Same order as relax, with the applied stress sigma in place of the strain.
PyResult sls_creep(double sigma, double e_inf, double e1, double eta, double t) {
  return bmed_sls_creep(F(sigma), F(e_inf), F(e1), F(eta), F(t));
}
// The Kelvin-Voigt model has a single modulus E, so it takes four values rather than five.
PyResult kv_creep(double sigma, double e, double eta, double t) {
  return bmed_kelvin_voigt_creep(F(sigma), F(e), F(eta), F(t));
}

// run is a lambda so that each procedure call happens inside the SCOPED_TRACE of its own case;
// expected lists the output keys with their floats in output order.
struct ValueCase {
  const char* name;
  std::function<PyResult()> run;
  Outputs expected;
};

// Worked numbers for the first relaxation case: stress_inf = eps0 E_inf = 0.05 * 5e4 = 2500, and
// with tau = eta/E1 = 2 s the decaying part is 0.05 * 1e5 * exp(-0.5) = 3032.65, giving 5532.65.
// For SLS creep, tau_c = eta (E_inf + E1)/(E_inf E1) = 2e5 * 1.5e5 / 5e9 = 6 s and strain_inf =
// sigma/E_inf = 1e4/5e4 = 0.2. Kelvin-Voigt: 1e4/1e5 * (1 - exp(-0.2 * 3)) = 0.0451.
TEST(BiomechanicsViscoelastic, Values) {
  const ValueCase cases[] = {
      {"relaxation, first example",
       [] { return relax(0.05, 5e4, 1e5, 2e5, 1.0); },
       {{"stress", 5532.65329856}, {"stress_inf", 2500.0}}},
      {"relaxation, second example",
       [] { return relax(0.01, 2e8, 8e8, 2e9, 5.0); },
       {{"stress", 3082682.26589}, {"stress_inf", 2000000.0}}},
      {"relaxation at t = 0: eps0 (E_inf + E1)",
       [] { return relax(0.05, 5e4, 1e5, 2e5, 0.0); },
       {{"stress", 7500.0}, {"stress_inf", 2500.0}}},
      {"relaxation once exp underflows",
       [] { return relax(0.05, 5e4, 1e5, 2e5, 1e6); },
       {{"stress", 2500.0}, {"stress_inf", 2500.0}}},
      {"SLS creep, first example (tau_c = 6 s)",
       [] { return sls_creep(1e4, 5e4, 1e5, 2e5, 2.0); },
       {{"strain", 0.104462491923}, {"strain_inf", 0.2}}},
      {"SLS creep, second example (tau_c = 12.5 s)",
       [] { return sls_creep(1e6, 2e8, 8e8, 2e9, 1.0); },
       {{"strain", 0.00130753461445}, {"strain_inf", 0.005}}},
      {"SLS creep at t = 0: sigma/(E_inf + E1)",
       [] { return sls_creep(1e4, 5e4, 1e5, 2e5, 0.0); },
       {{"strain", 0.0666666666667}, {"strain_inf", 0.2}}},
      {"SLS creep once exp underflows",
       [] { return sls_creep(1e4, 5e4, 1e5, 2e5, 1e6); },
       {{"strain", 0.2}, {"strain_inf", 0.2}}},
      {"Kelvin-Voigt, first example", [] { return kv_creep(1e4, 1e5, 5e5, 3.0); }, {{"strain", 0.0451188363906}}},
      {"Kelvin-Voigt, second example", [] { return kv_creep(2e6, 1e9, 5e9, 10.0); }, {{"strain", 0.00172932943353}}},
      {"Kelvin-Voigt at t = 0", [] { return kv_creep(1e4, 1e5, 5e5, 0.0); }, {{"strain", 0.0}}},
      {"Kelvin-Voigt once exp underflows: sigma/E", [] { return kv_creep(1e4, 1e5, 5e5, 1e6); }, {{"strain", 0.1}}},
      // 1 - exp(-2e-13) would lose four digits here (1.99951e-14); expm1 keeps them.
      {"Kelvin-Voigt at a tiny time", [] { return kv_creep(1e4, 1e5, 5e5, 1e-12); }, {{"strain", 2e-14}}},
  };
  // Each case runs under its name, so a failing comparison reports which case it came from.
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(float_items(c.run()), c.expected);
  }
}

// Positivity of all the model inputs is tested before the time, so a zero eta with a negative t
// gives the positivity message; infinities, NaN and a bool fail the positivity test, and t must be
// finite as well as non-negative.
TEST(BiomechanicsViscoelastic, RefusalsInOrder) {
  const std::string relax_positive = "eps0, E_inf, E1 and eta must be a positive number";
  const std::string creep_positive = "sigma, E_inf, E1 and eta must be a positive number";
  const std::string kv_positive = "sigma, E and eta must be a positive number";
  const std::string time = "the time t must be zero or positive";
  struct Case {
    const char* name;
    std::function<PyResult()> run;
    std::string message;
  };
  const Case cases[] = {
      {"relaxation, eps0 = 0", [] { return relax(0.0, 5e4, 1e5, 2e5, 1.0); }, relax_positive},
      {"relaxation, compressive eps0", [] { return relax(-0.01, 5e4, 1e5, 2e5, 1.0); }, relax_positive},
      {"relaxation, infinite E1", [] { return relax(0.05, 5e4, INF, 2e5, 1.0); }, relax_positive},
      {"relaxation, eta = 0 and t < 0", [] { return relax(0.05, 5e4, 1e5, 0.0, -1.0); }, relax_positive},
      {"relaxation, t < 0", [] { return relax(0.05, 5e4, 1e5, 2e5, -1.0); }, time},
      {"relaxation, t NaN", [] { return relax(0.05, 5e4, 1e5, 2e5, NaN); }, time},
      {"SLS creep, sigma = 0", [] { return sls_creep(0.0, 5e4, 1e5, 2e5, 2.0); }, creep_positive},
      {"SLS creep, E_inf NaN", [] { return sls_creep(1e4, NaN, 1e5, 2e5, 2.0); }, creep_positive},
      {"SLS creep, eta = 0 and t < 0", [] { return sls_creep(1e4, 5e4, 1e5, 0.0, -1.0); }, creep_positive},
      {"SLS creep, infinite t", [] { return sls_creep(1e4, 5e4, 1e5, 2e5, INF); }, time},
      {"Kelvin-Voigt, E = 0", [] { return kv_creep(1e4, 0.0, 5e5, 3.0); }, kv_positive},
      {"Kelvin-Voigt, negative sigma", [] { return kv_creep(-1e4, 1e5, 5e5, 3.0); }, kv_positive},
      {"Kelvin-Voigt, eta = 0 and t < 0", [] { return kv_creep(1e4, 1e5, 0.0, -1.0); }, kv_positive},
      {"Kelvin-Voigt, t < 0", [] { return kv_creep(1e4, 1e5, 5e5, -1.0); }, time},
      {"Kelvin-Voigt, a bool stress",
       [] { return bmed_kelvin_voigt_creep(PyValue::from_bool(true), F(1e5), F(5e5), F(3.0)); }, kv_positive},
  };
  for (const Case& c : cases) EXPECT_EQ(refusal_text(c.run()), c.message) << c.name;
}

// Moduli at the bottom of binary64 make the creep time's divisor zero: the runtime's
// ZeroDivision, an internal failure and not a refusal.
TEST(BiomechanicsViscoelastic, SlsCreepUnderflowingModuliFailWithoutRefusing) {
  // sigma is positive and passes every refusal; the product of the two moduli, 1e-200 * 1e-200,
  // lies below the smallest binary64 and becomes zero.
  PyResult r = sls_creep(1e-300, 1e-200, 1e-200, 1.0, 1.0);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, PyErrKind::ZeroDivision);
}

// Products beyond binary64 give infinities that come back as they are.
TEST(BiomechanicsViscoelastic, OverflowingProductsAreReturnedUnrefused) {
  // At t = 0 the stress is eps0 (E_inf + E1) = 1e10 * 2e300, beyond binary64, and stress_inf =
  // 1e10 * 1e300 overflows as well.
  EXPECT_EQ(float_items(relax(1e10, 1e300, 1e300, 1.0, 0.0)), (Outputs{{"stress", INF}, {"stress_inf", INF}}));
}

}  // namespace
}  // namespace bms
