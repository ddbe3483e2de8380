// The standardised mortality ratio with exact Poisson limits: the Poisson sum, the limits found
// by bisection against Python's float arithmetic, the bounds on the observed count, and the
// refusals in order.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bms/procedures/measures_of_association/smr_exact.h"
#include "ov/py/value.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;
using Items = std::vector<std::pair<std::string, double>>;

// Binary64 product one unit in the last place above 0.95, paired below with the literal.
const double LEVEL_95_PERCENT = 95 * 0.01;

TEST(AssociationPoissonSum, CumulativeProbabilities) {
  struct Case {
    int64_t k;
    double lambda, expected;
  };
  // _poisson_sum gives P(X <= k) for mean lambda. For k = 0 and lambda 1 it is e^-1 = 0.3679. For
  // k = 0 and lambda 700 it is e^-700 = 9.86e-305, near the bottom of binary64. The cases reach k
  // = 1000, the largest observed count the SMR admits.
  const std::vector<Case> cases = {
      {0, 1.0, 0.36787944117144233},
      {2, 0.5, 0.9856123220330293},
      {5, 3.0, 0.9160820579686968},
      {25, 16.2, 0.9849358915829539},
      {1000, 900.0, 0.9995093672672651},
      {0, 700.0, 9.85967654375977e-305},
      {1000, 1724.0, 3.845092471247015e-80},
      // The shifted sum rounds to 1 or just below; the result never exceeds 1.0.
      {3, 1e-300, 1.0},
      {10, 1e-05, 0.9999999999999999},
  };
  for (const Case& c : cases)
    EXPECT_EQ(float_of(_poisson_sum(I(c.k), F(c.lambda))), c.expected) << c.k << " " << c.lambda;
  // At lambda 0 the sum is 1.0 without a logarithm of zero, whatever k is.
  for (int64_t k : {0, 7, 1000}) EXPECT_EQ(float_of(_poisson_sum(I(k), F(0.0))), 1.0) << k;
  // An integer zero lambda takes the same path as the float 0.0.
  EXPECT_EQ(float_of(_poisson_sum(I(3), I(0))), 1.0);
}

// At mu = 0 the lower function gives -h and the upper gives 1 - h. This fits P(X >= k; mu) - h and
// P(X <= k; mu) - h, whose signs at the bracket bottom are what a bisection needs.
TEST(AssociationPoissonSum, LimitFunctionsAtTheBracketEnds) {
  const PyValue h = F(0.025);
  EXPECT_EQ(float_of(ov::py::py_call(poisson_lower_fn(I(25), h), std::vector<PyValue>{F(0.0)})), -0.025);
  EXPECT_EQ(float_of(ov::py::py_call(poisson_upper_fn(I(25), h), std::vector<PyValue>{F(0.0)})), 0.975);
  // P(X >= 1000; hi) is exactly 1.0 at the bracket top of the largest admitted count.
  EXPECT_EQ(float_of(ov::py::py_call(poisson_lower_fn(I(1000), h), std::vector<PyValue>{F(1682.7716807822549)})),
            0.975);
}

TEST(AssociationSmr, ValuesAgainstTheFloatArithmetic) {
  struct Case {
    int64_t observed;
    double expected, level;
    Items outputs;
  };
  // SMR = observed / expected: 25/18.4 = 1.3587 and 3/7.5 = 0.4. With no events at level 0.95, the
  // upper limit is ln(1/0.025)/5 = 3.6889/5 = 0.7378. At level 0.96 with E = 0.5 it is ln(50)/0.5
  // = 7.824.
  const std::vector<Case> cases = {
      {25, 18.4, 0.95, {{"SMR", 1.35869565217}, {"lower", 0.879276187382}, {"upper", 2.00570280965}}},
      {25, 18.4, LEVEL_95_PERCENT, {{"SMR", 1.35869565217}, {"lower", 0.879276187382}, {"upper", 2.00570280965}}},
      {26, 18.4, LEVEL_95_PERCENT, {{"SMR", 1.41304347826}, {"lower", 0.923046913891}, {"upper", 2.07043609147}}},
      {3, 7.5, 0.9, {{"SMR", 0.4}, {"lower", 0.109025526289}, {"upper", 1.03382087039}}},
      {3, 10.38, 0.9, {{"SMR", 0.28901734104}, {"lower", 0.0787756692836}, {"upper", 0.746980397681}}},
      // No events: no lower bisection, and the upper limit is ln(1/(alpha/2)) / E.
      {0, 5.0, 0.95, {{"SMR", 0.0}, {"lower", 0.0}, {"upper", 0.737775890823}}},
      {0, 0.5, 0.96, {{"SMR", 0.0}, {"lower", 0.0}, {"upper", 7.82404601086}}},
      {1, 1.0, 0.95, {{"SMR", 1.0}, {"lower", 0.0253178079843}, {"upper", 5.57164339094}}},
      {25, 25.0, 0.5, {{"SMR", 1.0}, {"lower", 0.858841676218}, {"upper", 1.16936180234}}},
      {7, 3.0, 0.99, {{"SMR", 2.33333333333}, {"lower", 0.6791124929}, {"upper", 5.7111977563}}},
      {1000, 900.0, 0.95, {{"SMR", 1.11111111111}, {"lower", 1.04330335379}, {"upper", 1.18216904002}}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(float_items(bmed_smr_exact_ci(I(c.observed), F(c.expected), F(c.level))), c.outputs)
        << c.observed << " " << c.expected << " " << c.level;
  // An integer expected count gives the same outputs as the equal float.
  EXPECT_EQ(float_items(bmed_smr_exact_ci(I(3), I(6), F(0.9))), float_items(bmed_smr_exact_ci(I(3), F(6.0), F(0.9))));
}

TEST(AssociationSmr, RefusalsInOrder) {
  const std::string observed = "refused: observed must be a whole number of at least 0";
  const std::string cap = "refused: observed counts above 1000 are not supported";
  const std::string expected = "refused: the expected count must be a positive number";
  const std::string range = "refused: the confidence level must be a fraction such as 0.95 (or 95%)";
  struct Case {
    PyValue observed, expected, level;
    std::string text;
  };
  // Checks run observed, then the cap of 1000, then expected, then the level. -1 with level 2.0
  // names observed, and 1001 with expected -2.0 names the cap. Expected 0 with level NaN names
  // expected. An integral float or a bool is not a count. A zero, negative, infinite or bool
  // expected count is refused.
  const std::vector<Case> cases = {
      {I(-1), F(0.0), F(2.0), observed},
      {F(25.0), F(18.4), F(0.95), observed},
      {B(false), F(18.4), F(0.95), observed},
      {I(1001), F(-2.0), F(0.95), cap},
      {I(25), F(0.0), F(NAN), expected},
      {I(25), F(-2.0), F(0.95), expected},
      {I(25), F(INFINITY), F(0.95), expected},
      {I(25), B(true), F(0.95), expected},
      {I(25), F(18.4), F(NAN), "refused: the confidence level must be a finite number"},
      {I(25), F(18.4), F(1.0), range},
      {I(25), F(18.4), F(0.25), range},
      {I(25), F(18.4), F(std::nextafter(1.0, 0.0)), "refused: p must be in the range 0.0 < p < 1.0"},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    // The row index is streamed to locate a failing case.
    EXPECT_EQ(describe(bmed_smr_exact_ci(c.observed, c.expected, c.level)), c.text) << i;
  }
}

}  // namespace
}  // namespace bms
