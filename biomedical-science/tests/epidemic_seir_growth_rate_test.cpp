// SEIR growth rate: both forms of the larger root against Python's float arithmetic, the exact
// zero at R0 = 1, the symmetry in sigma and gamma, and the one refusal.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bms/procedures/epidemic_models/seir_growth_rate.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;

struct Case {
  std::vector<PyValue> in;  // R0, sigma, gamma
  std::string expected;
};

TEST(EpidemicSeirGrowthRate, ValuesAndRefusals) {
  const std::string refused = "refused: R0, sigma and gamma must be a positive number";
  const std::vector<Case> cases = {
      // The worked example (0.2 and 0.1 per day) and the second template, in the difference form.
      {{F(2.5), F(2.3148148148148148e-06), F(1.1574074074074074e-06)}, "{'r': 9.15842416062e-07}"},
      {{F(0.8), F(5.787037037037037e-06), F(2.8935185185185184e-06)}, "{'r': -4.04667098167e-07}"},
      {{F(2.5), F(1.1574074074074074e-06), F(2.3148148148148148e-06)}, "{'r': 9.15842416062e-07}"},
      {{F(0.8), F(2.8935185185185184e-06), F(5.787037037037037e-06)}, "{'r': -4.04667098167e-07}"},
      {{F(1.0), F(2.3148148148148148e-06), F(1.1574074074074074e-06)}, "{'r': 0.0}"},
      // Next to R0 = 1 on either side, each form keeps the tiny rate.
      {{F(1.0000000000000002), F(1.0), F(1.0)}, "{'r': 1.11022302463e-16}"},
      {{F(0.9999999999999999), F(1.0), F(1.0)}, "{'r': -1.11022302463e-16}"},
      // R0 near 0: r tends to -min(sigma, gamma).
      {{F(1e-300), F(2.3148148148148148e-06), F(1.1574074074074074e-06)}, "{'r': -1.15740740741e-06}"},
      {{I(3), I(1), I(1)}, "{'r': 0.732050807569}"},
      {{F(0.0), F(1.0), F(1.0)}, refused},
      {{F(2.5), F(0.0), F(1.0)}, refused},
      {{F(2.5), F(1.0), F(-1.0)}, refused},
      {{F(INFINITY), F(1.0), F(1.0)}, refused},
      {{F(2.5), F(1.0), F(NAN)}, refused},
      {{F(2.5), B(true), F(1.0)}, refused},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(describe(bmed_epi_seir_growth_rate(c.in[0], c.in[1], c.in[2])), c.expected) << i;
  }
}

}  // namespace
}  // namespace bms
