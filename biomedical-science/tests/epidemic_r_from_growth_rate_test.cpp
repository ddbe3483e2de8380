// Reproduction number from a growth rate: values against Python's float arithmetic, the exact
// 1 at r = 0, the decline limit 1 + r theta = 0, the overflow of exp as an internal error, and
// the refusals in checking order.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bms/procedures/epidemic_models/r_from_growth_rate.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;

struct Case {
  std::vector<PyValue> in;  // r, Tg_mean, Tg_sd
  std::string expected;
};

TEST(EpidemicRFromGrowthRate, ValuesAndRefusals) {
  const std::string interval =
      "refused: the mean and standard deviation of the generation interval must be a positive number";
  const std::string too_fast =
      "refused: the decline is too fast for this generation interval (1 + r sd^2/mean must be positive)";
  const std::vector<Case> cases = {
      // The worked example (0.1 per day, 5 and 2 days) and the second template (a decline).
      {{F(1.1574074074074074e-06), F(432000.0), F(172800.0)}, "{'R': 1.61770181142}"},
      {{F(-5.787037037037037e-07), F(561600.0), F(345600.0)}, "{'R': 0.706940248754}"},
      {{F(0.0), F(432000.0), F(172800.0)}, "{'R': 1.0}"},
      {{F(0.0), F(1.0), F(3.0)}, "{'R': 1.0}"},
      // Just short of the limit -1.25 per day for these 5 and 2 days.
      {{F(-1.4466435185185185e-05), F(432000.0), F(172800.0)}, "{'R': 2.4792048835e-26}"},
      {{F(-0.0001), F(8640000.0), F(86400.0)}, "{'R': 0.0}"},
      // k = 10000 and r theta = 0.1: exp overflows, an internal error.
      {{F(0.00011574074074074075), F(8640000.0), F(86400.0)}, "error: Overflow"},
      {{F(INFINITY), F(0.0), F(0.0)}, "refused: the growth rate r must be a finite number"},
      {{F(NAN), F(1.0), F(1.0)}, "refused: the growth rate r must be a finite number"},
      {{B(false), F(1.0), F(1.0)}, "refused: the growth rate r must be a finite number"},
      {{F(1.0), F(0.0), F(2.0)}, interval},
      {{F(1.0), F(2.0), F(0.0)}, interval},
      {{F(1.0), F(-2.0), F(INFINITY)}, interval},
      // -1.25 per day makes 1 + r theta exactly 0.
      {{F(-1.4467592592592593e-05), F(432000.0), F(172800.0)}, too_fast},
      {{F(-1.0), F(1.0), F(1.0)}, too_fast},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(describe(bmed_epi_r_from_growth_rate(c.in[0], c.in[1], c.in[2])), c.expected) << i;
  }
}

}  // namespace
}  // namespace bms
