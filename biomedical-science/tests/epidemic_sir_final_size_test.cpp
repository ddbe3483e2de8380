// SIR final size and the shared final-size solver: values against Python's float arithmetic,
// the ends of the bracket, the 400-halving limit, the underflowing lower end as an internal
// error, and the refusals in checking order.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bms/procedures/epidemic_models/final_size.h"
#include "bms/procedures/epidemic_models/sir_final_size.h"
#include "ov/py/value.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;

struct Case {
  std::vector<PyValue> in;  // R0, s0, i0
  std::string expected;
};

std::string run(const Case& c) { return describe(bmed_epi_sir_final_size(c.in[0], c.in[1], c.in[2])); }

TEST(EpidemicSirFinalSize, ValuesAgainstPython) {
  const std::vector<Case> cases = {
      {{F(2.5), F(0.99), F(0.01)}, "{'s_inf': 0.105894194336, 'attack': 0.884105805664}"},
      {{F(1.5), F(0.7), F(0.001)}, "{'s_inf': 0.61878463043, 'attack': 0.0812153695704}"},
      // R0 s0 <= 1: the small root just below s0.
      {{F(0.5), F(0.99), F(0.01)}, "{'s_inf': 0.98029287802, 'attack': 0.00970712198026}"},
      // An i0 that leaves s0 + i0 == s0 makes the relation exactly 0 at s0 (returned at once
      // when s0 is the upper end), or leaves the small root below 1/R0.
      {{F(0.5), F(0.99), F(1e-300)}, "{'s_inf': 0.99, 'attack': 0.0}"},
      {{F(2.5), F(0.99), F(1e-300)}, "{'s_inf': 0.109580010115, 'attack': 0.880419989885}"},
      {{F(2.5), F(1.0), F(1e-13)}, "{'s_inf': 0.107355246391, 'attack': 0.892644753609}"},
      {{F(2.5), F(0.5), F(0.500000000001)}, "{'s_inf': 0.0460502776784, 'attack': 0.453949722322}"},
      // All 400 halvings, then the midpoint of the last bracket.
      {{F(300.0), F(0.99), F(0.01)}, "{'s_inf': 6.45432011292e-124, 'attack': 0.99}"},
      // The lower end underflows to 0 and the relation divides by it.
      {{F(800.0), F(0.99), F(0.01)}, "error: ZeroDivision"},
  };
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(run(cases[i]), cases[i].expected) << i;
}

TEST(EpidemicSirFinalSize, RefusalsInOrder) {
  const std::string r0 = "refused: R0 must be a positive number";
  const std::string s0_range = "refused: s0 must be a fraction between 0 and 1";
  const std::string i0_range = "refused: i0 must be a fraction between 0 and 1";
  const std::string sum = "refused: s0 + i0 cannot exceed 1";
  const std::vector<Case> cases = {
      {{F(0.0), F(0.99), F(0.01)}, r0},
      {{F(-2.5), F(0.0), F(0.0)}, r0},
      {{F(INFINITY), F(0.99), F(0.01)}, r0},
      {{F(NAN), F(0.99), F(0.01)}, r0},
      {{B(true), F(0.99), F(0.01)}, r0},
      {{F(2.5), F(NAN), F(0.01)}, "refused: s0 must be a finite number"},
      {{F(2.5), F(0.0), F(0.01)}, s0_range},
      {{F(2.5), F(1.01), F(0.0)}, s0_range},
      {{F(2.5), F(0.99), F(INFINITY)}, "refused: i0 must be a finite number"},
      {{F(2.5), F(0.99), F(0.0)}, i0_range},
      {{F(2.5), F(0.5), F(1.0)}, i0_range},
      {{F(2.5), F(0.99), F(0.02)}, sum},
      {{F(2.5), F(1.0), F(2e-12)}, sum},
      // R0 s0 above 1 by a few units in the last place with a tiny i0: both ends positive.
      {{F(2.5000000000000013), F(0.4), F(1e-17)}, "refused: no root in the interval"},
  };
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(run(cases[i]), cases[i].expected) << i;
}

TEST(EpidemicFinalSize, RelationAndSolver) {
  // f(x) = ln(s0 / x) - R0 (s0 + i - x): at x = s0 it is -R0 i.
  const PyValue f = final_size_relation(F(0.99), F(2.5), F(0.01));
  const PyValue x = F(0.99);
  EXPECT_EQ(float_of(ov::py::py_call(f, std::span<const PyValue>(&x, 1))), -(2.5 * ((0.99 + 0.01) - 0.99)));
  // The solver's root unrounded, as the SEIR procedure also receives it.
  EXPECT_EQ(describe(_final_size(F(2.5), F(0.99), F(0.01))), "0.1058941943357338");
}

}  // namespace
}  // namespace bms
