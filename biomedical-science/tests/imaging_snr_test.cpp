// Averaging for signal-to-noise: the gain for a given N, the count for a target (rounding near
// whole squares, the 10 million limit), and the refusals in the order they are checked.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bms/procedures/framework.h"
#include "bms/procedures/medical_imaging/snr.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;
using Items = std::vector<std::pair<std::string, double>>;

TEST(BmedSnrAveraging, GivenNumberOfAverages) {
  struct Case {
    double snr1;
    PyValue N;
    double snr, gain, n;
  };
  const std::vector<Case> cases = {
      {10, I(16), 40.0, 4.0, 16.0},
      {10, I(1), 10.0, 1.0, 1.0},
      {10, I(10000000), 31622.7766017, 3162.27766017, 10000000.0},
      // bool is an integer kind, as in Python.
      {1, B(true), 1.0, 1.0, 1.0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(float_items(bmed_snr_averaging(F(c.snr1), c.N, NONE())),
              (Items{{"SNR", c.snr}, {"gain", c.gain}, {"N", c.n}}))
        << c.snr1 << " " << describe(c.N);
}

TEST(BmedSnrAveraging, CountForATarget) {
  struct Case {
    double snr1, target, snr, gain, n;
  };
  const std::vector<Case> cases = {
      {5, 20, 20.0, 4.0, 16.0},
      // 7.000000000000001 ** 2 = 49.000000000000014: the nudge keeps the count at 49.
      {0.3, 2.1, 2.1, 7.0, 49.0},
      {3, 9.000001, 9.48683298051, 3.16227766017, 10.0},
      {10, 5, 10.0, 1.0, 1.0},
      {7, 7, 7.0, 1.0, 1.0},
      {2, 1e-300, 2.0, 1.0, 1.0},
      {1, 3162, 3162.0, 3162.0, 9998244.0},
      {1, 3162.2776, 3162.27766017, 3162.27766017, 10000000.0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(float_items(bmed_snr_averaging(F(c.snr1), NONE(), F(c.target))),
              (Items{{"SNR", c.snr}, {"gain", c.gain}, {"N", c.n}}))
        << c.snr1 << " " << c.target;
}

TEST(BmedSnrAveraging, RefusalsInOrder) {
  const std::string snr1 = "refused: the single-acquisition SNR must be a positive number";
  const std::string one_of = "refused: give the number of averages N or a target SNR (one of them)";
  const std::string n_range = "refused: N must be a whole number from 1 to 10 million";
  const std::string target = "refused: the target SNR must be a positive number";
  const std::string too_many = "refused: the target needs more than 10 million averages";
  const PyValue huge = *py_pow_shift(I(10), I(30));
  struct Case {
    PyValue snr1, N, target;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {F(0), NONE(), NONE(), snr1},
      {F(-10), I(16), F(50), snr1},
      {F(NAN), I(16), NONE(), snr1},
      {B(true), I(16), NONE(), snr1},
      {F(10), NONE(), NONE(), one_of},
      {F(10), I(16), F(50), one_of},
      // A zero is a given value, not an absent one.
      {F(10), I(0), F(0), one_of},
      {F(10), I(0), NONE(), n_range},
      {F(10), I(-3), NONE(), n_range},
      {F(10), I(10000001), NONE(), n_range},
      {F(10), huge, NONE(), n_range},
      {F(10), F(16.0), NONE(), n_range},
      {F(10), S("16"), NONE(), n_range},
      {F(10), NONE(), F(0), target},
      {F(10), NONE(), F(INFINITY), target},
      {F(1), NONE(), F(3163), too_many},
      // A squared ratio beyond the float range is refused, not an overflow.
      {F(1), NONE(), F(1e200), too_many},
      // An infinite ratio squares to infinity without an error.
      {F(1e-300), NONE(), F(1e300), too_many},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(describe(bmed_snr_averaging(c.snr1, c.N, c.target)), c.expected) << i;
  }
}

}  // namespace
}  // namespace bms
