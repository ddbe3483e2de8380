// SIS prevalence: the logistic solution in both branches against Python's float arithmetic, the
// endemic level, the overflow of exp as an internal error, and the refusals in checking order.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bms/procedures/epidemic_models/sis_prevalence.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;

struct Case {
  std::vector<PyValue> in;  // beta, gamma, i0, t
  std::string expected;
};

std::string run(const Case& c) { return describe(bmed_epi_sis_prevalence(c.in[0], c.in[1], c.in[2], c.in[3])); }

TEST(EpidemicSisPrevalence, ValuesAgainstPython) {
  const std::vector<Case> cases = {
      // The worked example (0.4 and 0.1 per day, 10 days) and the second template (beta < gamma).
      {{F(4.6296296296296296e-06), F(1.1574074074074074e-06), F(0.01), F(864000.0)},
       "{'i': 0.160111247542, 'i_star': 0.75}"},
      {{F(1.1574074074074074e-06), F(2.3148148148148148e-06), F(0.3), F(432000.0)},
       "{'i': 0.162748262473, 'i_star': 0.0}"},
      // beta == gamma takes the limit form: i0 / (1 + beta i0 t) = 1/3.
      {{F(1e-05), F(1e-05), F(0.5), F(100000.0)}, "{'i': 0.333333333333, 'i_star': 0.0}"},
      {{F(4.6296296296296296e-06), F(1.1574074074074074e-06), F(0.01), F(0.0)}, "{'i': 0.01, 'i_star': 0.75}"},
      {{F(1.1574074074074074e-06), F(2.3148148148148148e-06), F(0.3), F(0.0)}, "{'i': 0.3, 'i_star': 0.0}"},
      {{F(4.6296296296296296e-06), F(1.1574074074074074e-06), F(1.0), F(864000.0)},
       "{'i': 0.759452731263, 'i_star': 0.75}"},
      // Long after the start i has reached the endemic level; a fast decline underflows to 0.0.
      {{F(4.6296296296296296e-06), F(1.1574074074074074e-06), F(0.01), F(17280000.0)}, "{'i': 0.75, 'i_star': 0.75}"},
      {{F(0.1), F(1.0), F(0.5), F(10000.0)}, "{'i': 0.0, 'i_star': 0.0}"},
      {{F(1.0), F(0.5), F(0.01), F(1419.0)}, "{'i': 0.5, 'i_star': 0.5}"},
      {{I(2), I(1), F(0.01), F(3.0)}, "{'i': 0.145367162345, 'i_star': 0.5}"},
      // (beta - gamma) t beyond ~710 overflows exp: not a refusal.
      {{F(1.0), F(0.5), F(0.01), F(1421.0)}, "error: Overflow"},
      {{F(1.0), F(0.5), F(0.01), F(3000.0)}, "error: Overflow"},
  };
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(run(cases[i]), cases[i].expected) << i;
}

TEST(EpidemicSisPrevalence, RefusalsInOrder) {
  const std::string rates = "refused: beta and gamma must be a positive number";
  const std::string i0_finite = "refused: i0 must be a finite number";
  const std::string i0_range = "refused: i0 must be a fraction between 0 and 1";
  const std::string time = "refused: the time t must be zero or positive";
  const std::vector<Case> cases = {
      {{F(0.0), F(1.1574074074074074e-06), F(0.01), F(1.0)}, rates},
      {{F(4.6296296296296296e-06), F(-1.0), F(0.01), F(1.0)}, rates},
      {{F(INFINITY), F(1.0), F(0.01), F(1.0)}, rates},
      {{F(1.0), F(NAN), F(0.01), F(1.0)}, rates},
      {{B(true), F(1.0), F(0.01), F(1.0)}, rates},
      {{F(1.0), S("1"), F(0.01), F(1.0)}, rates},
      {{F(0.0), F(1.0), F(0.0), F(-1.0)}, rates},
      {{F(1.0), F(1.0), F(INFINITY), F(1.0)}, i0_finite},
      {{F(1.0), F(1.0), F(NAN), F(-1.0)}, i0_finite},
      {{F(1.0), F(1.0), F(0.0), F(1.0)}, i0_range},
      {{F(1.0), F(1.0), F(1.0000000000000002), F(1.0)}, i0_range},
      {{F(1.0), F(1.0), F(-0.5), F(-1.0)}, i0_range},
      {{F(1.0), F(1.0), F(0.5), F(-1.0)}, time},
      {{F(1.0), F(1.0), F(0.5), F(INFINITY)}, time},
      {{F(1.0), F(1.0), F(0.5), F(NAN)}, time},
  };
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(run(cases[i]), cases[i].expected) << i;
}

}  // namespace
}  // namespace bms
