// The forearm lever: the moments about the elbow give the muscle force, the balance of forces
// the joint reaction's components and magnitude.
#include "bms/procedures/biomechanics/elbow_lever.h"

#include <array>
#include <string_view>

#include "bms/procedures/arith.h"

namespace bms {

namespace {

constexpr std::string_view MSG_NO_LOAD = "there is no load";
constexpr std::string_view MSG_ANGLE = "the muscle angle must lie between 0 and 180 degrees";
constexpr double PI = 3.141592653589793;

struct MuscleForce {
  static constexpr std::array KEYS = {std::string_view("F_muscle"), std::string_view("R_x"), std::string_view("R_y"),
                                      std::string_view("R")};

  template <class A>
  static Outputs<A, 4> body(A& a, const PyValue& W_arg, const PyValue& d_load_arg, const PyValue& W_arm_arg,
                            const PyValue& d_arm_arg, const PyValue& d_muscle_arg, const PyValue& theta_arg) {
    auto W = OV_TRY(a.num(W_arg));
    auto d_load = OV_TRY(a.num(d_load_arg));
    auto W_arm = OV_TRY(a.num(W_arm_arg));
    auto d_arm = OV_TRY(a.num(d_arm_arg));
    auto d_muscle = OV_TRY(a.num(d_muscle_arg));
    auto theta = OV_TRY(a.num(theta_arg));
    // Either weight may be zero alone; the load check below requires their sum to be positive.
    OV_TRY(a.nonnegative("the weights W and W_arm", {W, W_arm}));
    OV_TRY(a.positive("the distances d_load, d_arm and d_muscle", {d_load, d_arm, d_muscle}));
    auto load = OV_TRY(a.add(W, W_arm));
    const bool loaded = OV_TRY(a.lt(a.i(0), load));
    OV_TRY(a.require(loaded, MSG_NO_LOAD));
    // Theta is in radians and must lie strictly inside (0, pi). This keeps sin(theta) positive, so
    // the lever arm d_muscle * sin(theta) is never zero when it divides the moment.
    bool in_range = OV_TRY(a.lt(a.i(0), theta));
    if (in_range) in_range = OV_TRY(a.lt(theta, a.f(PI)));
    OV_TRY(a.require(in_range, MSG_ANGLE));

    auto sin_t = OV_TRY(a.fn(MathFn::Sin, theta));
    auto cos_t = OV_TRY(a.fn(MathFn::Cos, theta));
    // The moments about the elbow balance: F * d_muscle * sin(theta) = W * d_load + W_arm * d_arm.
    auto moment_load = OV_TRY(a.mul(W, d_load));
    auto moment_arm = OV_TRY(a.mul(W_arm, d_arm));
    auto moment = OV_TRY(a.add(moment_load, moment_arm));
    auto lever = OV_TRY(a.mul(d_muscle, sin_t));
    auto force = OV_TRY(a.div(moment, lever));
    // The horizontal reaction balances F * cos(theta), and the vertical one is the weights minus F
    // * sin(theta). With W = 10, d_load = 0.3, W_arm = 15, d_arm = 0.15, d_muscle = 0.05 and theta
    // = pi/2, F is 5.25 / 0.05 = 105. Then R_y is 25 - 105 = -80 and R is 80.
    auto r_x = OV_TRY(a.mul(force, cos_t));
    auto weights = OV_TRY(a.add(W, W_arm));
    auto pull = OV_TRY(a.mul(force, sin_t));
    auto r_y = OV_TRY(a.sub(weights, pull));
    // cos(pi/2) is 6e-17, not 0: a reaction component that small against the force is noise.
    auto abs_x = OV_TRY(a.abs(r_x));
    // The threshold scales with the force, so a component no larger than 1e-12 of it is set to
    // exactly zero.
    auto floor = OV_TRY(a.mul(a.f(1e-12), force));
    const bool negligible = OV_TRY(a.le(abs_x, floor));
    if (negligible) r_x = a.f(0.0);
    // R is the hypotenuse of the two components, taken after R_x may have been zeroed.
    auto r = OV_TRY(a.hypot(r_x, r_y));
    return std::array{force, r_x, r_y, r};
  }
};

}  // namespace

PyResult bmed_elbow_lever_muscle_force(const PyValue& W, const PyValue& d_load, const PyValue& W_arm,
                                       const PyValue& d_arm, const PyValue& d_muscle, const PyValue& theta) {
  return compute<MuscleForce>(W, d_load, W_arm, d_arm, d_muscle, theta);
}

}  // namespace bms
