// The FitzHugh-Nagumo fixed point: with 0 < b < 1 the nullcline equation has one real root,
// bracketed by doubling a symmetric interval and then bisected. The doubling needs no count:
// the cubic term dominates, and past about 5.6e102 the cube overflows, which ends the search
// with the runtime's Overflow error.
#include "bms/procedures/neuron_models/fitzhugh_nagumo.h"

#include <optional>
#include <utility>

#include "bms/procedures/float_fast.h"
#include "ov/py/compare.h"
#include "ov/py/ops.h"

namespace bms {

namespace {

using ov::py::py_add;
using ov::py::py_le;
using ov::py::py_mul;
using ov::py::py_sub;
using ov::py::py_truediv;

constexpr std::string_view MSG_B_RANGE = "this calculation needs 0 < b < 1 (then the fixed point is unique)";

struct FhnNullclineFn {
  PyValue a;
  PyValue b;
  PyValue I;

  PyResult operator()(std::span<const PyValue> args) const {
    const PyValue v = args.empty() ? PyValue::none() : args[0];
    PyValue cube = OV_TRY(py_pow_shift(v, int_value(3)));
    PyValue third = OV_TRY(py_truediv(cube, float_value(3.0)));
    PyValue cubic = OV_TRY(py_sub(v, third));
    PyValue shifted = OV_TRY(py_add(v, a));
    PyValue recovery = OV_TRY(py_truediv(shifted, b));
    PyValue diff = OV_TRY(py_sub(cubic, recovery));
    return py_add(diff, I);
  }
};

ov::py::Result<bool> le(const PyValue& x, const PyValue& y) {
  PyValue c = OV_TRY(py_le(x, y));
  return c.as_bool();
}

// The search below from its first bracket on, on binary64 numbers, for float a, b, eps and I
// whose checks passed: the bracket doubling, the bisection and the outputs, each operation the
// one the general path applies. Nothing when a step would fail (the cube overflowing) or the
// budget does not hold the steps.
std::optional<PyResult> fixed_point_f64(double a, double b, double eps, double I) {
  CountedF64 c;
  const auto nullcline = [&](double v, CountedF64& k) {
    const double cubic = k.sub(v, k.div(k.pow(v, 3), 3.0));
    return k.add(k.sub(cubic, k.div(k.add(v, a), b)), I);
  };
  double half_width = 1.0;
  for (;;) {
    const bool lower_bad = c.le(nullcline(-half_width, c), 0);
    if (!c.ok) return std::nullopt;
    if (!lower_bad) {
      const bool upper_bad = c.le(0, nullcline(half_width, c));
      if (!c.ok) return std::nullopt;
      if (!upper_bad) break;
    }
    half_width = c.mul(half_width, 2.0);
  }
  if (!ov::py::detail::compare_guard_open()) return std::nullopt;
  const std::optional<double> root = bisect_f64(nullcline, -half_width, half_width, BISECT_DEFAULT_STEPS, c);
  if (!root) return std::nullopt;
  const double v = *root;
  const double w_star = c.div(c.add(v, a), b);
  const double trace = c.sub(c.sub(1.0, c.mul(v, v)), c.mul(eps, b));
  const double inner = c.add(c.sub(1.0, b), c.mul(c.mul(b, v), v));
  const double determinant = c.mul(eps, inner);
  const bool stable = c.lt(trace, 0);
  if (!c.finish()) return std::nullopt;
  return _finish(output_dict({{"v_star", float_value(v)},
                              {"w_star", float_value(w_star)},
                              {"trace", float_value(trace)},
                              {"determinant", float_value(determinant)},
                              {"stable", PyValue::from_bool(stable)}}));
}

}  // namespace

PyValue make_fhn_nullcline_fn(PyValue a, PyValue b, PyValue I) {
  return PyValue::new_function(FhnNullclineFn{std::move(a), std::move(b), std::move(I)});
}

PyResult bmed_fitzhugh_nagumo_fixed_point(const PyValue& a, const PyValue& b, const PyValue& eps, const PyValue& I) {
  OV_TRY(_finite("a, b, eps and I", {a, b, eps, I}));
  PyValue b_ok = OV_TRY(ov::py::py_lt(int_value(0), b));
  if (b_ok.as_bool()) b_ok = OV_TRY(ov::py::py_lt(b, int_value(1)));
  OV_TRY(_require(b_ok, PyValue::new_str(MSG_B_RANGE)));
  OV_TRY(_positive("eps", {eps}));

  if (a.is(ov::py::Tag::Float) && b.is(ov::py::Tag::Float) && eps.is(ov::py::Tag::Float) && I.is(ov::py::Tag::Float)) {
    if (std::optional<PyResult> fast = fixed_point_f64(a.as_float(), b.as_float(), eps.as_float(), I.as_float()))
      return std::move(*fast);
  }
  const PyValue nullcline = make_fhn_nullcline_fn(a, b, I);
  PyValue half_width = float_value(1.0);
  for (;;) {
    PyValue lower = OV_TRY(ov::py::py_neg(half_width));
    PyValue f_lower = OV_TRY(call1(nullcline, lower));
    bool lower_bad = OV_TRY(le(f_lower, int_value(0)));
    if (!lower_bad) {
      PyValue f_upper = OV_TRY(call1(nullcline, half_width));
      bool upper_bad = OV_TRY(le(int_value(0), f_upper));
      if (!upper_bad) break;
    }
    half_width = OV_TRY(py_mul(half_width, float_value(2.0)));
  }
  PyValue lower = OV_TRY(ov::py::py_neg(half_width));
  PyValue v_star = OV_TRY(_bisect(nullcline, lower, half_width, int_value(BISECT_DEFAULT_STEPS)));

  PyValue shifted = OV_TRY(py_add(v_star, a));
  PyValue w_star = OV_TRY(py_truediv(shifted, b));
  PyValue v_sq = OV_TRY(py_mul(v_star, v_star));
  PyValue j11 = OV_TRY(py_sub(float_value(1.0), v_sq));
  PyValue eps_b = OV_TRY(py_mul(eps, b));
  PyValue trace = OV_TRY(py_sub(j11, eps_b));
  PyValue one_minus_b = OV_TRY(py_sub(float_value(1.0), b));
  PyValue bv = OV_TRY(py_mul(b, v_star));
  PyValue bvv = OV_TRY(py_mul(bv, v_star));
  PyValue inner = OV_TRY(py_add(one_minus_b, bvv));
  PyValue determinant = OV_TRY(py_mul(eps, inner));
  PyValue stable = OV_TRY(ov::py::py_lt(trace, int_value(0)));
  return _finish(output_dict({{"v_star", std::move(v_star)},
                              {"w_star", std::move(w_star)},
                              {"trace", std::move(trace)},
                              {"determinant", std::move(determinant)},
                              {"stable", std::move(stable)}}));
}

}  // namespace bms
