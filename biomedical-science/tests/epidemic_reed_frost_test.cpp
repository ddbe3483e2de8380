// Reed-Frost chain binomial: the whole final-size distribution against Python's float
// arithmetic, the extreme groups, the bounds on n and m and the probability refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bms/procedures/epidemic_models/reed_frost.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;

// One call of the Reed-Frost final-size procedure: the three arguments in order and the exact text
// describe() must give for the result.
struct Case {
  // The arguments are PyValues built with I, F or B, so a case can pass a float or a bool where a
  // whole number is expected.
  std::vector<PyValue> in;  // n, m, p
  std::string expected;
};

// run reads in[0], in[1] and in[2] without checking the size, so every case must list exactly
// three arguments.
std::string run(const Case& c) { return describe(bmed_epi_reed_frost_final_size(c.in[0], c.in[1], c.in[2])); }

// distribution holds n + 1 probabilities, with index 0 equal to P_no_spread, and mean_final is the
// sum of k times P(k). For n = 4: 0.2097152 + 2(0.163577856) + 3(0.1351614464) + 4(0.0819454976) =
// 1.2701372416.
TEST(EpidemicReedFrost, DistributionsAgainstPython) {
  const std::vector<Case> cases = {
      {{I(4), I(1), F(0.2)},
       "{'mean_final': 1.2701372416, 'P_no_spread': 0.4096, 'distribution': [0.4096, 0.2097152, 0.163577856, "
       "0.1351614464, 0.0819454976]}"},
      {{I(10), I(2), F(0.05)},
       "{'mean_final': 1.5351093926, 'P_no_spread': 0.358485922409, 'distribution': [0.358485922409, "
       "0.244085487499, 0.159570440671, 0.10291044883, 0.0640931869702, 0.0374640511926, 0.0198552532867, "
       "0.00911594235476, 0.00338709781558, 0.000902915019467, 0.000129253952282]}"},
      {{I(1), I(1), F(0.5)}, "{'mean_final': 0.5, 'P_no_spread': 0.5, 'distribution': [0.5, 0.5]}"},
      {{I(2), I(30), F(0.1)},
       "{'mean_final': 1.92333651304, 'P_no_spread': 0.00179701029991, 'distribution': [0.00179701029991, "
       "0.0730694663555, 0.925133523345]}"},
      // The largest chain: (q^m)^n far below 1e-200 and every other path near-certain.
      {{I(30), I(30), F(0.5)},
       "{'mean_final': 30.0, 'P_no_spread': 1.18305218617e-271, 'distribution': [1.18305218617e-271, "
       "7.09831311039e-270, 8.23404320805e-268, 2.45923423871e-265, 2.12477838274e-262, 5.6570099672e-259, "
       "4.82731517257e-255, 1.35584111645e-250, 1.27731079904e-245, 4.0924810925e-240, 4.50584132681e-234, "
       "1.71807893642e-227, 2.2819460292e-220, 1.06019173197e-212, 1.72788638119e-204, 9.89495399788e-196, "
       "1.99211736639e-186, 1.40923653104e-176, 3.49707211426e-166, 3.03558272589e-155, 9.17856088654e-144, "
       "9.61136611524e-132, 3.4585556081e-119, 4.23259504018e-106, 1.73741398594e-92, 2.3473850939e-78, "
       "1.0165079456e-63, 1.35642809037e-48, 5.2361220363e-33, 5.20417042793e-17, 1.0]}"},
      // 1.0 - p rounds to 1.0: hit is 0 and no transition is entered.
      {{I(4), I(1), F(1e-17)}, "{'mean_final': 0.0, 'P_no_spread': 1.0, 'distribution': [1.0, 0.0, 0.0, 0.0, 0.0]}"},
      // Called directly, a bool counts as the int it stands for.
      {{B(true), I(1), F(0.5)}, "{'mean_final': 0.5, 'P_no_spread': 0.5, 'distribution': [0.5, 0.5]}"},
  };
  // Streaming i into the failure message names the case that failed.
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(run(cases[i]), cases[i].expected) << i;
}

// The order of the cases shows that n is checked before m, and m before p. {0, 0, 2.0} is refused
// on n although all three are bad. A float 4.0 or 1.0 is refused as not a whole number even though
// it is integral.
TEST(EpidemicReedFrost, RefusalsInOrder) {
  // Refusal texts are compared whole, so any change to the procedure's wording must be copied
  // here.
  const std::string n_range = "refused: n (initial susceptibles) is a whole number from 1 to 30";
  const std::string m_range = "refused: m (initial infectives) is a whole number from 1 to 30";
  const std::string p_range = "refused: p must be a fraction between 0 and 1";
  // p is checked for being finite before its range, and both 0 and 1 are refused, so p must lie
  // strictly between them.
  const std::vector<Case> cases = {
      {{I(0), I(1), F(0.2)}, n_range},
      {{I(31), I(1), F(0.2)}, n_range},
      {{I(-1), I(1), F(0.2)}, n_range},
      {{F(4.0), I(1), F(0.2)}, n_range},
      {{I(0), I(0), F(2.0)}, n_range},
      {{I(4), I(0), F(0.2)}, m_range},
      {{I(4), I(31), F(0.2)}, m_range},
      {{I(4), F(1.0), F(0.2)}, m_range},
      {{I(4), I(1), F(NAN)}, "refused: p must be a finite number"},
      {{I(4), I(1), F(0.0)}, p_range},
      {{I(4), I(1), F(1.0)}, p_range},
      {{I(4), I(1), F(1.2)}, p_range},
  };
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(run(cases[i]), cases[i].expected) << i;
}

}  // namespace
}  // namespace bms
