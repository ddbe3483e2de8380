// The forearm lever: muscle force and joint reaction against Python's float arithmetic, the
// clean zero at a right angle, the refusals in order, and an underflowing lever arm.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bms/procedures/biomechanics/elbow_lever.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;
using Items = std::vector<std::pair<std::string, double>>;

// Wraps every argument as a float, so only the bool case further down passes a non-float.
PyResult lever(double W, double d_load, double W_arm, double d_arm, double d_muscle, double theta) {
  return bmed_elbow_lever_muscle_force(F(W), F(d_load), F(W_arm), F(d_arm), F(d_muscle), F(theta));
}

TEST(BmedElbowLever, Values) {
  struct Case {
    double W, d_load, W_arm, d_arm, d_muscle, theta;
    Items expected;
  };
  // Moments about the elbow give F_muscle = (W*d_load + W_arm*d_arm) / (d_muscle*sin theta). At a
  // right angle this is (30 + 2.8)/0.05 = 656, so R_y = W + W_arm - 656 = -536 and R_x is exactly
  // 0. R_x = F cos theta turns negative past 90 degrees. Near pi, sin theta is about 2.65e-6, so
  // the force reaches 1.86e8 while R_y stays at -428.75.
  const std::vector<Case> cases = {
      {50,
       0.35000000000000003,
       15,
       0.15,
       0.04,
       1.3962634015954636,
       {{"F_muscle", 501.366889619}, {"R_x", 87.0614467248}, {"R_y", -428.75}, {"R", 437.50000915}}},
      {100,
       0.3,
       20,
       0.14,
       0.05,
       1.5707963267948966,
       {{"F_muscle", 656.0}, {"R_x", 0.0}, {"R_y", -536.0}, {"R", 536.0}}},
      {0,
       0.35,
       15,
       0.15,
       0.04,
       1.0,
       {{"F_muscle", 66.8472247}, {"R_x", 36.1177096463}, {"R_y", -41.25}, {"R", 54.8274698495}}},
      {50,
       0.35,
       15,
       0.15,
       0.04,
       2.5,
       {{"F_muscle", 825.01751312}, {"R_x", -660.95751335}, {"R_y", -428.75}, {"R", 787.839702575}}},
      {50,
       0.35,
       15,
       0.15,
       0.04,
       3.14159,
       {{"F_muscle", 186068698.801}, {"R_x", -186068698.8}, {"R_y", -428.75}, {"R", 186068698.801}}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(float_items(lever(c.W, c.d_load, c.W_arm, c.d_arm, c.d_muscle, c.theta)), c.expected) << c.theta;
}

TEST(BmedElbowLever, RefusalsInOrder) {
  const std::string weights = "refused: the weights W and W_arm must be zero or positive";
  const std::string distances = "refused: the distances d_load, d_arm and d_muscle must be a positive number";
  const std::string no_load = "refused: there is no load";
  const std::string angle = "refused: the muscle angle must lie between 0 and 180 degrees";
  struct Case {
    double W, d_load, W_arm, d_arm, d_muscle, theta;
    std::string expected;
  };
  // Weights are checked before distances, distances before the no-load test, and the no-load test
  // before the angle. A -1 weight with d_load 0 names the weights, and a zero load with angle -1
  // names the load. Both 0 and pi are refused, so the angle range is open at both ends, and NaN is
  // refused as an angle.
  const std::vector<Case> cases = {
      {-1, 0.35, 15, 0.15, 0.04, 1.0, weights},
      {50, 0.35, NAN, 0.15, 0.04, 1.0, weights},
      {-1, 0.0, 15, 0.15, 0.04, 1.0, weights},
      {50, 0.0, 15, 0.15, 0.04, 1.0, distances},
      {50, 0.35, 15, -0.15, 0.04, 1.0, distances},
      {50, 0.35, 15, 0.15, INFINITY, 1.0, distances},
      {0, 0.35, 0, 0.15, 0.04, 1.0, no_load},
      {0, 0.35, 0, 0.15, 0.04, -1.0, no_load},
      {50, 0.35, 15, 0.15, 0.04, 0.0, angle},
      {50, 0.35, 15, 0.15, 0.04, 3.141592653589793, angle},
      {50, 0.35, 15, 0.15, 0.04, 3.3161255787892263, angle},  // 190 degrees
      {50, 0.35, 15, 0.15, 0.04, NAN, angle},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(describe(lever(c.W, c.d_load, c.W_arm, c.d_arm, c.d_muscle, c.theta)), c.expected) << i;
  }
  // A bool weight is refused with the weights message.
  EXPECT_EQ(describe(bmed_elbow_lever_muscle_force(B(true), F(0.35), F(15), F(0.15), F(0.04), F(1.0))), weights);
}

TEST(BmedElbowLever, AnUnderflowingLeverArmIsAnErrorNotARefusal) {
  // d_muscle * sin(theta) is 1e-200 * 1e-200, which underflows to 0. The division therefore fails
  // in the arithmetic, after every check has passed.
  EXPECT_EQ(describe(lever(50, 0.35, 15, 0.15, 1e-200, 1e-200)), "error: ZeroDivision");
}

}  // namespace
}  // namespace bms
