// The steady-state cable equation. The hyperbolic ratios are written with exponentials of
// non-positive arguments only (e^(-x/lambda), e^(-(2L - x)/lambda), e^(-2L/lambda)), so a long
// cable cannot overflow and tends smoothly to the semi-infinite answer.
#include "bms/procedures/neuron_models/cable.h"

#include <cmath>
#include <optional>
#include <string_view>
#include <utility>

#include "bms/procedures/float_fast.h"
#include "bms/procedures/reused_outputs.h"
#include "ov/py/builtins.h"
#include "ov/py/compare.h"
#include "ov/py/ops.h"
#include "ov/pymath/math_module.h"

namespace bms {

namespace {

using ov::py::py_add;
using ov::py::py_mul;
using ov::py::py_neg;
using ov::py::py_sub;
using ov::py::py_truediv;

constexpr std::string_view MSG_END = "end is sealed, killed or infinite";
constexpr std::string_view MSG_INFINITE_HAS_L = "an infinite cable has no length L";
constexpr std::string_view MSG_FINITE_NEEDS_L = "a finite cable needs its length L";
constexpr std::string_view MSG_X_ON_CABLE = "x must lie on the cable (x <= L)";
constexpr double PI = 3.141592653589793;

// (a * b) / c
PyResult times_over(const PyValue& a, const PyValue& b, const PyValue& c) {
  PyValue p = OV_TRY(py_mul(a, b));
  return py_truediv(p, c);
}

// The cable on binary64 numbers: float Rm, Ri, d, x and V0 that pass their checks, a known end,
// and no L for an infinite cable, a float L that passes its checks for a finite one. The four
// tests, the eight steps of lambda and R_inf, then two more for an infinite cable (14 in all) or
// sixteen for a finite one (28 in all).
std::optional<PyValue> cable_f64(const PyValue& Rm, const PyValue& Ri, const PyValue& d, const PyValue& x,
                                 const PyValue& V0, const PyValue& end, const PyValue& L) {
  const auto a = float_args(Rm, Ri, d, x, V0);
  // The end is matched by value_eq, which holds texts equal only while the comparison guard is open.
  if (!a || !end.is(ov::py::Tag::Str) || !ov::py::detail::compare_guard_open()) return std::nullopt;
  const std::string_view kind = end.str();
  const bool infinite = kind == "infinite", sealed = kind == "sealed";
  if (!(infinite || sealed || kind == "killed")) return std::nullopt;
  if (infinite ? !L.is_none() : !L.is(ov::py::Tag::Float)) return std::nullopt;
  const auto [rm, ri, dd, xx, v0] = *a;
  if (!(std::isfinite(rm) && std::isfinite(ri) && std::isfinite(dd) && std::isfinite(xx) && std::isfinite(v0) &&
        0 < rm && 0 < ri && 0 < dd && 0 <= xx))
    return std::nullopt;
  CountedF64 c;
  c.steps += 4;
  const double lambda = c.sqrt(c.div(c.mul(rm, dd), c.mul(4.0, ri)));
  const double r_axial = c.div(c.mul(4.0, ri), c.mul(c.mul(PI, dd), dd));
  const double r_inf = c.mul(r_axial, lambda);
  const auto decay_over_f64 = [&](double y) { return c.exp(c.div(-y, lambda)); };
  if (infinite) {
    const double v_x = c.mul(v0, decay_over_f64(xx));
    if (!c.finish()) return std::nullopt;
    thread_local ReusedFloatOutputs<2> outputs({"V_x", "R_in"});
    return outputs({v_x, r_inf});
  }
  const double l = L.as_float();
  if (!(std::isfinite(l) && 0 < l)) return std::nullopt;
  c.steps += 1;
  if (!c.le(xx, l)) return std::nullopt;
  const double ratio = c.div(l, lambda);
  const double e1 = decay_over_f64(xx);
  const double e2 = decay_over_f64(c.sub(c.mul(2.0, l), xx));
  const double q = c.exp(c.mul(-2.0, ratio));
  double v_x, r_in;
  if (sealed) {
    v_x = c.div(c.mul(v0, c.add(e1, e2)), c.add(1.0, q));
    r_in = c.div(c.mul(r_inf, c.add(1.0, q)), c.sub(1.0, q));
  } else {
    v_x = c.div(c.mul(v0, c.sub(e1, e2)), c.sub(1.0, q));
    r_in = c.div(c.mul(r_inf, c.sub(1.0, q)), c.add(1.0, q));
  }
  if (!c.finish()) return std::nullopt;
  thread_local ReusedFloatOutputs<2> outputs({"V_x", "R_in"});
  return outputs({v_x, r_in});
}

}  // namespace

PyResult bmed_cable_steady_state(const PyValue& Rm, const PyValue& Ri, const PyValue& d, const PyValue& x,
                                 const PyValue& V0, const PyValue& end, const PyValue& L) {
  if (std::optional<PyValue> fast = cable_f64(Rm, Ri, d, x, V0, end, L)) return std::move(*fast);
  OV_TRY(_positive("Rm, Ri and d", {Rm, Ri, d}));
  OV_TRY(_nonnegative("the position x", {x}));
  OV_TRY(_finite("V0", {V0}));
  const PyValue sealed = PyValue::new_str("sealed");
  const PyValue infinite = PyValue::new_str("infinite");
  const PyValue ends = PyValue::new_tuple({sealed, PyValue::new_str("killed"), infinite});
  PyValue known = OV_TRY(ov::py::py_contains(ends, end));
  OV_TRY(_require(known, PyValue::new_str(MSG_END)));

  PyValue rm_d = OV_TRY(py_mul(Rm, d));
  PyValue four_ri = OV_TRY(py_mul(float_value(4.0), Ri));
  PyValue lambda_sq = OV_TRY(py_truediv(rm_d, four_ri));
  PyValue lambda = OV_TRY(ov::pymath::math_sqrt(lambda_sq));
  PyValue four_ri_again = OV_TRY(py_mul(float_value(4.0), Ri));
  PyValue pi_d = OV_TRY(py_mul(float_value(PI), d));
  PyValue area = OV_TRY(py_mul(pi_d, d));
  PyValue r_axial = OV_TRY(py_truediv(four_ri_again, area));
  PyValue r_inf = OV_TRY(py_mul(r_axial, lambda));

  if (ov::py::value_eq(end, infinite)) {
    OV_TRY(_require(L.is_none(), MSG_INFINITE_HAS_L));
    PyValue e = OV_TRY(decay_over(x, lambda));
    PyValue v_x = OV_TRY(py_mul(V0, e));
    return _finish(output_dict({{"V_x", std::move(v_x)}, {"R_in", std::move(r_inf)}}));
  }

  OV_TRY(_require(!L.is_none(), MSG_FINITE_NEEDS_L));
  OV_TRY(_positive("the length L", {L}));
  PyValue on_cable = OV_TRY(ov::py::py_le(x, L));
  OV_TRY(_require(on_cable, PyValue::new_str(MSG_X_ON_CABLE)));

  PyValue a = OV_TRY(py_truediv(L, lambda));
  PyValue e1 = OV_TRY(decay_over(x, lambda));
  PyValue two_l = OV_TRY(py_mul(float_value(2.0), L));
  PyValue reflected = OV_TRY(py_sub(two_l, x));
  PyValue e2 = OV_TRY(decay_over(reflected, lambda));
  PyValue minus_two = OV_TRY(py_neg(float_value(2.0)));
  PyValue q_arg = OV_TRY(py_mul(minus_two, a));
  PyValue q = OV_TRY(ov::pymath::math_exp(q_arg));

  // A cable so short that q rounds to 1 divides by zero: ZeroDivision, not a refusal.
  PyValue v_x, r_in;
  if (ov::py::value_eq(end, sealed)) {
    PyValue sum = OV_TRY(py_add(e1, e2));
    PyValue den = OV_TRY(py_add(float_value(1.0), q));
    v_x = OV_TRY(times_over(V0, sum, den));
    PyValue num = OV_TRY(py_add(float_value(1.0), q));
    PyValue den2 = OV_TRY(py_sub(float_value(1.0), q));
    r_in = OV_TRY(times_over(r_inf, num, den2));
  } else {
    PyValue diff = OV_TRY(py_sub(e1, e2));
    PyValue den = OV_TRY(py_sub(float_value(1.0), q));
    v_x = OV_TRY(times_over(V0, diff, den));
    PyValue num = OV_TRY(py_sub(float_value(1.0), q));
    PyValue den2 = OV_TRY(py_add(float_value(1.0), q));
    r_in = OV_TRY(times_over(r_inf, num, den2));
  }
  return _finish(output_dict({{"V_x", std::move(v_x)}, {"R_in", std::move(r_in)}}));
}

}  // namespace bms
