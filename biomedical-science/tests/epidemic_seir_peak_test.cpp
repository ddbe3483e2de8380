// SEIR peak: values against the same integration in Python, the rescaling of time, and the
// refusals in checking order, including the integrator's own and the rise above i0.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bms/procedures/epidemic_models/seir_peak.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;

struct Case {
  std::vector<PyValue> in;  // beta, sigma, gamma, s0, e0, i0
  std::string expected;
};

std::string run(const Case& c) {
  return describe(bmed_epi_seir_peak(c.in[0], c.in[1], c.in[2], c.in[3], c.in[4], c.in[5]));
}

constexpr double BETA = 5.787037037037037e-06, SIGMA = 2.3148148148148148e-06, GAMMA = 1.1574074074074074e-06;

TEST(EpidemicSeirPeak, ValuesAgainstPython) {
  const std::vector<Case> cases = {
      {{F(BETA), F(SIGMA), F(GAMMA), F(0.99), F(0.008), F(0.002)},
       "{'t_peak': 3177221.4983, 'i_max': 0.306250281976, 's_at_peak': 0.122175820982, 'e_at_peak': 0.153125140988}"},
      {{F(3.472222222222222e-06), F(5.787037037037037e-06), F(1.736111111111111e-06), F(0.95), F(0.01), F(0.005)},
       "{'t_peak': 3525519.77392, 'i_max': 0.110336506958, 's_at_peak': 0.47521087306, 'e_at_peak': 0.0331009520874}"},
      // The same rates per day and per unit time: the fractions stay, the time scales.
      {{F(0.5), F(0.2), F(0.1), F(0.99), F(0.008), F(0.002)},
       "{'t_peak': 36.773396971, 'i_max': 0.306250281976, 's_at_peak': 0.122175820982, 'e_at_peak': 0.153125140988}"},
      {{F(5.0), F(2.0), F(1.0), F(0.99), F(0.008), F(0.002)},
       "{'t_peak': 3.6773396971, 'i_max': 0.306250281976, 's_at_peak': 0.122175820982, 'e_at_peak': 0.153125140988}"},
      {{F(BETA), F(SIGMA), F(GAMMA), F(0.99), F(0.0), F(0.01)},
       "{'t_peak': 2943354.18015, 'i_max': 0.306250286358, 's_at_peak': 0.122175831302, 'e_at_peak': 0.153125143179}"},
      {{F(BETA), F(SIGMA), F(GAMMA), F(0.99), F(0.01), F(0.0)},
       "{'t_peak': 3257080.59599, 'i_max': 0.306250281879, 's_at_peak': 0.122175820754, 'e_at_peak': 0.153125140939}"},
      {{F(BETA), F(SIGMA), F(GAMMA), F(1.0), F(0.0), F(5e-13)},
       "{'t_peak': 14998007.1753, 'i_max': 0.305012318577, 's_at_peak': 0.122416816646, 'e_at_peak': 0.152506159289}"},
      // Just above R0 s0 = 1 + 1e-6, with everyone infected still latent.
      {{F(2.0), F(0.2), F(1.0), F(0.5000005000000001), F(0.1), F(0.0)},
       "{'t_peak': 3.86836508789, 'i_max': 0.0162557778095, 's_at_peak': 0.451977652016, 'e_at_peak': "
       "0.0812788890474}"},
  };
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(run(cases[i]), cases[i].expected) << i;
}

TEST(EpidemicSeirPeak, RefusalsInOrder) {
  const std::string rates = "refused: beta, sigma and gamma must be a positive number";
  const std::string s0_range = "refused: s0 must be a fraction between 0 and 1";
  const std::string sum = "refused: s0 + e0 + i0 cannot exceed 1";
  const std::string no_peak = "refused: no epidemic peak: R0 s0 must exceed 1";
  const std::string never = "refused: no epidemic peak: the infectious fraction never rises";
  const double D = 86400.0;
  const std::vector<Case> cases = {
      {{F(0.0), F(SIGMA), F(GAMMA), F(0.99), F(0.008), F(0.002)}, rates},
      {{F(BETA), F(SIGMA), F(INFINITY), F(0.99), F(0.008), F(0.002)}, rates},
      {{F(BETA), F(-1.0), F(GAMMA), F(2.0), F(2.0), F(2.0)}, rates},
      {{F(BETA), F(SIGMA), F(GAMMA), F(NAN), F(0.008), F(0.002)}, "refused: s0 must be a finite number"},
      {{F(BETA), F(SIGMA), F(GAMMA), F(0.0), F(0.008), F(0.002)}, s0_range},
      {{F(BETA), F(SIGMA), F(GAMMA), F(1.5), F(0.008), F(0.002)}, s0_range},
      {{F(BETA), F(SIGMA), F(GAMMA), F(0.99), F(INFINITY), F(0.002)}, "refused: e0 must be a finite number"},
      {{F(BETA), F(SIGMA), F(GAMMA), F(0.99), F(-0.008), F(0.002)}, "refused: e0 must be a fraction between 0 and 1"},
      {{F(BETA), F(SIGMA), F(GAMMA), F(0.99), F(0.008), F(NAN)}, "refused: i0 must be a finite number"},
      {{F(BETA), F(SIGMA), F(GAMMA), F(0.99), F(0.008), F(1.002)}, "refused: i0 must be a fraction between 0 and 1"},
      {{F(BETA), F(SIGMA), F(GAMMA), F(0.99), F(0.0), F(0.0)}, "refused: an epidemic needs e0 + i0 > 0"},
      {{F(BETA), F(SIGMA), F(GAMMA), F(1.0), F(0.0), F(2e-12)}, sum},
      {{F(BETA), F(SIGMA), F(GAMMA), F(1.0), F(0.01), F(0.0)}, sum},
      // The fifth documented question, and R0 s0 exactly at 1 + 1e-6.
      {{F(0.1 / D), F(0.2 / D), F(0.2 / D), F(0.99), F(0.008), F(0.002)}, no_peak},
      {{F(2.0), F(0.2), F(1.0), F(0.5000005), F(0.0), F(0.1)}, no_peak},
      {{F(2.0), F(0.2), F(1.0), F(0.5000005000000001), F(0.0), F(0.1)}, never},
      {{F(0.11 / D), F(0.2 / D), F(0.1 / D), F(0.95), F(0.0), F(0.05)}, never},
      // i falls first and its later maximum stays below i0.
      {{F(BETA), F(SIGMA), F(GAMMA), F(0.6), F(0.0), F(0.4)},
       "refused: the infectious fraction never rises above its initial value"},
  };
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(run(cases[i]), cases[i].expected) << i;
}

// Where the integrator's steps stall or run out before the peak, the refusal says so and names
// the rates; it does not claim that the infection never rises.
TEST(EpidemicSeirPeak, TooStiffToFollowIsNotNeverRises) {
  const double D = 86400.0;
  const std::string cannot_follow =
      "refused: the integration could not follow this epidemic to its peak (the rates beta, sigma and gamma differ "
      "by too many orders of magnitude)";
  const std::vector<Case> cases = {
      // beta 500 per day: s falls to a subnormal, the tail bound makes the step zero.
      {{F(500.0 / D), F(0.2 / D), F(0.1 / D), F(0.99), F(0.008), F(0.002)}, cannot_follow},
      // sigma 5 per second against gamma near 1e-6 per second: 200000 steps cover a few minutes.
      {{F(BETA), F(5.0), F(GAMMA), F(0.99), F(0.008), F(0.002)}, cannot_follow},
      // A subnormal start fraction makes the very first step zero; 1e-300 still starts.
      {{F(BETA), F(SIGMA), F(GAMMA), F(0.99), F(5e-324), F(0.002)},
       "refused: the integration could not follow this epidemic to its peak (e0 and i0 must each be 0 or at least "
       "1e-300)"},
      {{F(BETA), F(SIGMA), F(GAMMA), F(0.99), F(0.008), F(1e-300)},
       "{'t_peak': 3375681.28354, 'i_max': 0.30501851927, 's_at_peak': 0.1224156078, 'e_at_peak': 0.152509259635}"},
  };
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(run(cases[i]), cases[i].expected) << i;
}

}  // namespace
}  // namespace bms
