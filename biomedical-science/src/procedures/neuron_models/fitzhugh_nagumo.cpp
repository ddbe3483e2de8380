// The FitzHugh-Nagumo fixed point: with 0 < b < 1 the nullcline equation has one real root,
// bracketed by doubling a symmetric interval and then bisected. The doubling needs no count:
// the cubic term dominates, and past about 5.6e102 the cube overflows, which ends the search
// with the runtime's Overflow error.
#include "bms/procedures/neuron_models/fitzhugh_nagumo.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <tuple>
#include <utility>

#include "bms/procedures/arith.h"
#include "bms/procedures/neuron_models/neuron_constants.h"

namespace bms {

namespace {

// Refusal for any b outside the open interval (0, 1); b = 0 and b = 1 are both refused.
constexpr std::string_view MSG_B_RANGE = "this calculation needs 0 < b < 1 (then the fixed point is unique)";

// v - v^3/3 - (v + a)/b + I; inline, as on doubles it is a few operations taken at every halving.
template <class A>
inline typename A::template Result<typename A::Num> nullcline(A& a, const typename A::Num& v,
                                                              const typename A::Num& shift, const typename A::Num& b,
                                                              const typename A::Num& I) {
  // The cube comes from pow, which is where a very wide bracket ends in Overflow. For example, v =
  // 2, shift = 0.7, b = 0.8 and I = 0 give 2 - 2.6667 - 3.375 = -4.0417.
  auto cube = OV_TRY(a.pow(v, 3));
  auto third = OV_TRY(a.div(cube, a.f(3.0)));
  auto cubic = OV_TRY(a.sub(v, third));
  auto shifted = OV_TRY(a.add(v, shift));
  auto recovery = OV_TRY(a.div(shifted, b));
  auto diff = OV_TRY(a.sub(cubic, recovery));
  return a.add(diff, I);
}

struct FhnNullclineFn {
  PyValue a;
  PyValue b;
  PyValue I;

  PyResult operator()(std::span<const PyValue> args) const {
    ValueArith values;
    return nullcline(values, args.empty() ? PyValue::none() : args[0], a, b, I);
  }
};

struct FixedPoint {
  static constexpr std::array KEYS = {std::string_view("v_star"), std::string_view("w_star"), std::string_view("trace"),
                                      std::string_view("determinant"), std::string_view("stable")};

  // The result mixes four numbers with one bool, stable, in the order of KEYS.
  template <class A, class N = typename A::Num>
  static MixedOutputs<A, N, N, N, N, bool> body(A& a, const PyValue& a_arg, const PyValue& b_arg,
                                                const PyValue& eps_arg, const PyValue& I_arg) {
    auto shift = OV_TRY(a.num(a_arg));
    auto b = OV_TRY(a.num(b_arg));
    auto eps = OV_TRY(a.num(eps_arg));
    auto I = OV_TRY(a.num(I_arg));
    // All four inputs must be finite. b is then tested against 0 and, only if that holds, against
    // 1. eps is tested last.
    OV_TRY(a.finite("a, b, eps and I", {shift, b, eps, I}));
    bool b_ok = OV_TRY(a.lt(a.i(0), b));
    if (b_ok) b_ok = OV_TRY(a.lt(b, a.i(1)));
    OV_TRY(a.require(b_ok, MSG_B_RANGE));
    OV_TRY(a.positive("eps", {eps}));

    // f captures the arithmetic and the three parameters by reference. The same f serves the
    // bracketing loop and bisect.
    const auto f = [&](const typename A::Num& v) { return nullcline(a, v, shift, b, I); };
    auto half_width = a.f(1.0);
    // For 0 < b < 1 the slope 1 - v^2 - 1/b is negative everywhere, so f strictly decreases. The
    // loop doubles h until f(-h) > 0 and f(h) < 0. It evaluates f(h) only once f(-h) is positive.
    // For example, shift = 0, I = 0 and b = 0.5 give f(-1) = 1.333 and f(1) = -1.333, which stops
    // the loop at h = 1.
    for (;;) {
      auto lower = OV_TRY(a.neg(half_width));
      auto f_lower = OV_TRY(f(lower));
      const bool lower_bad = OV_TRY(a.le(f_lower, a.i(0)));
      if (!lower_bad) {
        auto f_upper = OV_TRY(f(half_width));
        const bool upper_bad = OV_TRY(a.le(a.i(0), f_upper));
        if (!upper_bad) break;
      }
      half_width = OV_TRY(a.mul(half_width, a.f(2.0)));
    }
    // The lower end is rebuilt from the final half_width, because the one inside the loop is out
    // of scope.
    auto lower = OV_TRY(a.neg(half_width));
    auto v_star = OV_TRY(bisect(a, f, lower, half_width, BISECT_DEFAULT_STEPS));

    // w* lies on the w-nullcline: (v* + a)/b. The Jacobian [[1 - v^2, -1], [eps, -eps b]] gives
    // the trace 1 - v^2 - eps b and the determinant eps (1 - b + b v^2).
    auto shifted = OV_TRY(a.add(v_star, shift));
    auto w_star = OV_TRY(a.div(shifted, b));
    auto v_sq = OV_TRY(a.mul(v_star, v_star));
    auto j11 = OV_TRY(a.sub(a.f(1.0), v_sq));
    auto eps_b = OV_TRY(a.mul(eps, b));
    auto trace = OV_TRY(a.sub(j11, eps_b));
    auto one_minus_b = OV_TRY(a.sub(a.f(1.0), b));
    auto bv = OV_TRY(a.mul(b, v_star));
    auto bvv = OV_TRY(a.mul(bv, v_star));
    auto inner = OV_TRY(a.add(one_minus_b, bvv));
    auto determinant = OV_TRY(a.mul(eps, inner));
    // With 0 < b < 1 and eps > 0 the determinant is always positive, so the sign of the trace
    // alone decides stability.
    const bool stable = OV_TRY(a.lt(trace, a.i(0)));
    return std::tuple{v_star, w_star, trace, determinant, stable};
  }
};

}  // namespace

// The three values are moved into the callable, which keeps them for as long as the function value
// lives.
PyValue make_fhn_nullcline_fn(PyValue a, PyValue b, PyValue I) {
  return PyValue::new_function(FhnNullclineFn{std::move(a), std::move(b), std::move(I)});
}

PyResult bmed_fitzhugh_nagumo_fixed_point(const PyValue& a, const PyValue& b, const PyValue& eps, const PyValue& I) {
  return compute<FixedPoint>(a, b, eps, I);
}

}  // namespace bms
