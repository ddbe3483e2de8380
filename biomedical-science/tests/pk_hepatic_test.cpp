// Hepatic clearance by the well-stirred and parallel-tube liver models: outputs against Python's
// float arithmetic rounded to 12 digits, the output order, and the shared refusals in order.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bms/procedures/pharmacokinetic_models/hepatic.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;
using Items = std::vector<std::pair<std::string, double>>;

struct Case {
  double Q, fu, CL_int;
  double ws_cl, ws_e;  // well-stirred
  double pt_cl, pt_e;  // parallel-tube
};

TEST(PkHepatic, BothModelsAgainstPython) {
  const std::vector<Case> cases = {
      // The worked example: fu CL_int / Q = 5/9, so the well-stirred E is 5/14.
      {2.4999999999999998e-05, 0.1, 0.0001388888888888889, 8.92857142857e-06, 0.357142857143, 1.06561644816e-05,
       0.426246579263},
      // Q = 1.5 L/min, fu = 50%, CL_int = 0.6 L/min.
      {2.5e-05, 0.5, 1e-05, 4.16666666667e-06, 0.166666666667, 4.53173117305e-06, 0.181269246922},
      {1.0, 1.0, 1.0, 0.5, 0.5, 0.632120558829, 0.632120558829},
      // The parallel-tube E rounds to 1 from fu CL_int / Q of about 28.3 on.
      {1.0, 1.0, 28.0, 0.965517241379, 0.965517241379, 0.999999999999, 0.999999999999},
      {1.0, 1.0, 29.0, 0.966666666667, 0.966666666667, 1.0, 1.0},
      {3.0, 1.0, 1e6, 2.99999100003, 0.999997000009, 3.0, 1.0},
      // A barely extracted drug: expm1 keeps the small E accurate.
      {2.0, 0.5, 1e-9, 4.99999999875e-10, 2.49999999938e-10, 4.99999999938e-10, 2.49999999969e-10},
      {1e-300, 1.0, 1e300, 1e-300, 1.0, 1e-300, 1.0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(float_items(bmed_pk_hepatic_clearance_well_stirred(F(c.Q), F(c.fu), F(c.CL_int))),
              (Items{{"CL_H", c.ws_cl}, {"E", c.ws_e}}))
        << c.Q << " " << c.fu << " " << c.CL_int;
    EXPECT_EQ(float_items(bmed_pk_hepatic_clearance_parallel_tube(F(c.Q), F(c.fu), F(c.CL_int))),
              (Items{{"CL_H", c.pt_cl}, {"E", c.pt_e}}))
        << c.Q << " " << c.fu << " " << c.CL_int;
  }
}

TEST(PkHepatic, ParallelTubeSaturatesExactly) {
  // Beyond 54 ln 2, -expm1 of the negative exponent is exactly 1: no rounding is involved.
  const PyResult r = bmed_pk_hepatic_clearance_parallel_tube(F(0.7), F(1.0), F(0.7 * 40.0));
  EXPECT_EQ(float_items(r), (Items{{"CL_H", 0.7}, {"E", 1.0}}));
}

TEST(PkHepatic, RefusalsInOrder) {
  const std::string positive = "refused: the blood flow Q and the intrinsic clearance CL_int must be a positive number";
  const std::string finite = "refused: the unbound fraction fu must be a finite number";
  const std::string fraction = "refused: the unbound fraction fu must be a fraction between 0 and 1";
  struct Refusal {
    PyValue Q, fu, CL_int;
    std::string expected;
  };
  const std::vector<Refusal> cases = {
      {F(0.0), F(2.0), F(1.0), positive},  // positivity is checked before fu is looked at
      {F(-1.0), F(0.5), F(1.0), positive},
      {F(1.0), F(0.5), F(0.0), positive},
      {F(1.0), F(0.5), F(-1e-9), positive},
      {F(INFINITY), F(0.5), F(1.0), positive},
      {F(1.0), F(0.5), F(NAN), positive},
      {B(true), F(0.5), F(1.0), positive},
      {F(1.0), F(NAN), F(NAN), positive},
      {F(1.0), F(INFINITY), F(1.0), finite},
      {F(1.0), F(-INFINITY), F(1.0), finite},
      {F(1.0), F(NAN), F(1.0), finite},
      {F(1.0), B(true), F(1.0), finite},
      {F(1.0), F(0.0), F(1.0), fraction},
      {F(1.0), F(-0.0), F(1.0), fraction},
      {F(1.0), F(-0.1), F(1.0), fraction},
      {F(1.0), F(std::nextafter(1.0, 2.0)), F(1.0), fraction},
      {F(1.0), F(2.0), F(1.0), fraction},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Refusal& c = cases[i];
    EXPECT_EQ(describe(bmed_pk_hepatic_clearance_well_stirred(c.Q, c.fu, c.CL_int)), c.expected) << i;
    EXPECT_EQ(describe(bmed_pk_hepatic_clearance_parallel_tube(c.Q, c.fu, c.CL_int)), c.expected) << i;
    EXPECT_EQ(describe(_hepatic_check(c.Q, c.fu, c.CL_int)), c.expected) << i;
  }
  // The closed upper end and the smallest positive fraction pass.
  for (double fu : {1.0, 5e-324}) EXPECT_EQ(describe(_hepatic_check(F(1.0), F(fu), F(1.0))), "None") << fu;
}

}  // namespace
}  // namespace bms
