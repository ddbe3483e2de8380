// SEIR final size: values against Python's float arithmetic, agreement with the SIR final size
// when e0 + i0 matches, and the refusals in checking order.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bms/procedures/epidemic_models/seir_final_size.h"
#include "bms/procedures/epidemic_models/sir_final_size.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;

// One SEIR final-size call: the four arguments and the exact text describe() must give for the
// result.
struct Case {
  std::vector<PyValue> in;  // R0, s0, e0, i0
  std::string expected;
};

// run reads in[0] to in[3] without checking the size, so every case needs exactly four arguments.
std::string run(const Case& c) { return describe(bmed_epi_seir_final_size(c.in[0], c.in[1], c.in[2], c.in[3])); }

// In these cases attack is s0 minus s_inf, not 1 minus s_inf. For example, 0.98 - 0.0580779744696
// = 0.92192202553. R0 = 800 gives the same ZeroDivision internal error as the SIR final size with
// these fractions.
TEST(EpidemicSeirFinalSize, ValuesAgainstPython) {
  const std::vector<Case> cases = {
      {{F(3.0), F(0.98), F(0.01), F(0.01)}, "{'s_inf': 0.0580779744696, 'attack': 0.92192202553}"},
      {{F(1.8), F(0.6), F(0.002), F(0.0)}, "{'s_inf': 0.493973870731, 'attack': 0.106026129269}"},
      {{F(3.0), F(1.0), F(0.0), F(1e-13)}, "{'s_inf': 0.0595202092926, 'attack': 0.940479790707}"},
      {{F(0.5), F(0.98), F(0.01), F(0.01)}, "{'s_inf': 0.961144610642, 'attack': 0.0188553893578}"},
      {{F(800.0), F(0.98), F(0.01), F(0.01)}, "error: ZeroDivision"},
  };
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(run(cases[i]), cases[i].expected) << i;
}

// Putting the starting 0.01 in either e0 or i0 must give exactly the SIR text for s0 = 0.99, i0 =
// 0.01.
TEST(EpidemicSeirFinalSize, LatentStageLeavesTheSirFinalSize) {
  // Pinning the SIR result to its own expected text first stops two equal but wrong results from
  // passing.
  const std::string sir = describe(bmed_epi_sir_final_size(F(2.5), F(0.99), F(0.01)));
  EXPECT_EQ(sir, "{'s_inf': 0.105894194336, 'attack': 0.884105805664}");
  EXPECT_EQ(describe(bmed_epi_seir_final_size(F(2.5), F(0.99), F(0.0), F(0.01))), sir);
  EXPECT_EQ(describe(bmed_epi_seir_final_size(F(2.5), F(0.99), F(0.01), F(0.0))), sir);
}

// The cases show the checking order: R0, then s0 (finite, then range), e0, i0, then e0 + i0 > 0,
// and last the sum. Each fraction is range-checked alone, so 1.5 for e0 fails before the sum is
// looked at, and an excess of only 2e-12 over 1 is still refused.
TEST(EpidemicSeirFinalSize, RefusalsInOrder) {
  const std::string r0 = "refused: R0 must be a positive number";
  const std::string s0_range = "refused: s0 must be a fraction between 0 and 1";
  const std::string e0_range = "refused: e0 must be a fraction between 0 and 1";
  const std::string i0_range = "refused: i0 must be a fraction between 0 and 1";
  const std::string sum = "refused: s0 + e0 + i0 cannot exceed 1";
  const std::vector<Case> cases = {
      {{F(0.0), F(0.98), F(0.01), F(0.01)}, r0},
      {{F(INFINITY), F(2.0), F(2.0), F(2.0)}, r0},
      {{F(3.0), F(INFINITY), F(0.01), F(0.01)}, "refused: s0 must be a finite number"},
      {{F(3.0), F(0.0), F(0.01), F(0.01)}, s0_range},
      {{F(3.0), F(1.5), F(-1.0), F(-1.0)}, s0_range},
      {{F(3.0), F(0.98), F(NAN), F(0.01)}, "refused: e0 must be a finite number"},
      {{F(3.0), F(0.98), F(-0.01), F(0.01)}, e0_range},
      {{F(3.0), F(0.5), F(1.5), F(0.0)}, e0_range},
      {{F(3.0), F(0.98), F(0.01), F(NAN)}, "refused: i0 must be a finite number"},
      {{F(3.0), F(0.98), F(0.01), F(-0.01)}, i0_range},
      {{F(3.0), F(0.98), F(0.0), F(1.01)}, i0_range},
      {{F(3.0), F(0.98), F(0.0), F(0.0)}, "refused: some exposed or infected must be present at the start"},
      // i0 = 1 passes its own check but not the sum (a documented check of the second form).
      {{F(1.8), F(0.6), F(0.002), F(1.0)}, sum},
      {{F(3.0), F(1.0), F(0.0), F(2e-12)}, sum},
  };
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(run(cases[i]), cases[i].expected) << i;
}

}  // namespace
}  // namespace bms
