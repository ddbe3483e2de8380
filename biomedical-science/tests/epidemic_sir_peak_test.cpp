// SIR peak: the closed-form peak and the quadrature of the peak time against Python (mpmath at
// 25 digits), the breakpoints' cases, the threshold on R0 s0, the refusals in checking order and
// the working precision put back after every call.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bms/procedures/epidemic_models/sir_peak.h"
#include "ov/py/context.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;

struct Case {
  std::vector<PyValue> in;  // beta, gamma, s0, i0
  std::string expected;
};

std::string run(const Case& c) { return describe(bmed_epi_sir_peak(c.in[0], c.in[1], c.in[2], c.in[3])); }

TEST(EpidemicSirPeak, ValuesAgainstPython) {
  const std::vector<Case> cases = {
      // The worked example: breakpoints s0 - 100 i0, s0 - 10 i0, s0 - i0 (s0 - 1000 i0 lies below 1/R0).
      {{F(3.472222222222222e-06), F(1.1574074074074074e-06), F(0.999), F(0.001)},
       "{'i_max': 0.300796070555, 't_peak': 3313898.58286}"},
      // The second template: only s0 - 10 i0 and s0 - i0 lie above 1/R0 = 0.4.
      {{F(5.787037037037037e-06), F(2.3148148148148148e-06), F(0.9), F(0.01)},
       "{'i_max': 0.185627913513, 't_peak': 1568670.89994}"},
      // All four breakpoints.
      {{F(5.787037037037037e-06), F(1.1574074074074074e-06), F(0.99), F(0.0001)},
       "{'i_max': 0.470222484684, 't_peak': 2350236.43092}"},
      {{F(0.3), F(0.1), F(0.999), F(0.001)}, "{'i_max': 0.300796070555, 't_peak': 38.355307672}"},
      // s0 + i0 = 1 + 5e-13 is inside the tolerance.
      {{F(2.0), F(1.0), F(0.9995), F(0.0005000000005)}, "{'i_max': 0.153676472241, 't_peak': 7.45660683222}"},
      // Just above the threshold R0 s0 = 1 + 1e-6 the peak is almost at the start.
      {{F(2.0), F(1.0), F(0.500001001), F(0.1)}, "{'i_max': 0.100000000001, 't_peak': 1.00099899799e-05}"},
      {{F(2.0), F(1.0), F(0.5000005000000001), F(0.1)}, "{'i_max': 0.1, 't_peak': 4.99999750069e-06}"},
  };
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(run(cases[i]), cases[i].expected) << i;
}

TEST(EpidemicSirPeak, RefusalsInOrder) {
  const std::string rates = "refused: beta and gamma must be a positive number";
  const std::string s0_range = "refused: s0 must be a fraction between 0 and 1";
  const std::string i0_range = "refused: i0 must be a fraction between 0 and 1";
  const std::string sum = "refused: s0 + i0 cannot exceed 1";
  const std::string no_peak = "refused: no epidemic peak: R0 s0 must exceed 1 (prevalence only falls)";
  const std::vector<Case> cases = {
      {{F(0.0), F(1.0), F(0.5), F(0.1)}, rates},
      {{F(1.0), F(-1.0), F(0.5), F(0.1)}, rates},
      {{F(INFINITY), F(1.0), F(0.5), F(0.1)}, rates},
      {{F(1.0), F(NAN), F(0.0), F(0.0)}, rates},
      {{F(2.0), F(1.0), F(NAN), F(0.1)}, "refused: s0 must be a finite number"},
      {{F(2.0), F(1.0), F(0.0), F(0.1)}, s0_range},
      {{F(2.0), F(1.0), F(1.5), F(0.1)}, s0_range},
      {{F(2.0), F(1.0), F(0.0), F(1.0)}, s0_range},
      {{F(2.0), F(1.0), F(0.5), F(INFINITY)}, "refused: i0 must be a finite number"},
      {{F(2.0), F(1.0), F(0.5), F(0.0)}, i0_range},
      {{F(2.0), F(1.0), F(0.5), F(1.0)}, i0_range},
      {{F(2.0), F(1.0), F(1.0), F(0.001)}, sum},
      {{F(2.0), F(1.0), F(0.9995), F(0.000500000002)}, sum},
      // The fifth documented question: beta below gamma.
      {{F(1.1574074074074074e-06), F(2.3148148148148148e-06), F(0.999), F(0.001)}, no_peak},
      // R0 s0 exactly 1 + 1e-6 is not enough.
      {{F(2.0), F(1.0), F(0.5000005), F(0.1)}, no_peak},
      {{F(2.0), F(1.0), F(0.4), F(0.1)}, no_peak},
  };
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(run(cases[i]), cases[i].expected) << i;
}

TEST(EpidemicSirPeak, WorkingPrecisionIsRestored) {
  ov::py::PyContext& context = ov::py::py_context();
  const uint64_t before = context.mp_prec;
  context.mp_prec = 113;
  EXPECT_TRUE(bmed_epi_sir_peak(F(0.3), F(0.1), F(0.999), F(0.001)).has_value());
  EXPECT_EQ(context.mp_prec, 113u);
  // A failure inside the quadrature (the work limit) leaves the same precision behind.
  context.work_limit = context.work_count + 100;
  const PyResult stopped = _sir_peak_time(F(0.3), F(0.1), F(0.999), F(0.001));
  context.work_limit = UINT64_MAX;
  context.work_limit_hit = false;
  EXPECT_EQ(describe(stopped), "error: Unsupported('work limit')");
  EXPECT_EQ(context.mp_prec, 113u);
  context.mp_prec = before;
}

TEST(EpidemicSirPeak, IntegrandAgainstPython) {
  // With float captures (as at 53 bits) the integrand is plain float arithmetic:
  // 1 / ((beta s) ((s0 + i0 - s) + ln(s / s0) gamma / beta)).
  const PyValue f = sir_peak_integrand(F(0.3), F(0.999), F(0.001), F(0.1));
  const PyValue s = F(0.5);
  EXPECT_EQ(describe(ov::py::py_call(f, std::span<const PyValue>(&s, 1))), "24.756969502339892");
}

}  // namespace
}  // namespace bms
