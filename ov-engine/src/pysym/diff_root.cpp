// mpmath's diff (from Taylor series for an expression's point evaluator, else Ridders in binary64
// or a central difference at doubled precision), findroot (bisection in binary64), call_fn_f64.
#include "ov/pysym/diff_root.h"

#include <cmath>
#include <string>
#include <vector>

#include "ov/py/context.h"
#include "ov/py/convert.h"
#include "ov/py/iter.h"
#include "ov/py/ops.h"
#include "ov/pympf/mpf.h"
#include "ov/pysym/point_eval.h"
#include "ov/sym/sym_api.h"

namespace ov::pysym {

namespace {

constexpr std::string_view MSG_DIFF_NEEDS_POINT = "diff() needs a point";
constexpr std::string_view MSG_DIFF_HIGHER_ORDER = "mpmath.diff of higher order of a function with no expression";
constexpr std::string_view MSG_FINDROOT_NO_BRACKET = "mpmath.findroot without a bracket";
constexpr std::string_view MSG_FINDROOT_NO_SIGN_CHANGE = "mpmath.findroot: no sign change in the bracket";

constexpr int FINDROOT_MAX_EVALUATIONS = 200;

bool is_sequence(const py::PyValue& v) { return v.is(py::Tag::List) || v.is(py::Tag::Tuple); }

// The coordinates of a point: the items of a list or tuple, or the one number given.
py::Result<std::vector<double>> point_coordinates(const py::PyValue& point) {
  std::vector<double> coords;
  if (!is_sequence(point)) {
    coords.push_back(OV_TRY(py::value_to_float(point)));
    return coords;
  }
  const std::vector<py::PyValue> items = OV_TRY(py::value_iter(point));
  sym::ValueCursor cursor{items};
  std::optional<py::PyErr> error;
  while (std::optional<double> x = sym::next_value_as_f64(cursor, error)) coords.push_back(*x);
  if (error) return std::unexpected(std::move(*error));
  return coords;
}

py::PyResult call_one(const py::PyValue& f, const py::PyValue& x) { return py::py_call(f, std::span(&x, 1)); }

// One central difference with the runtime's own operators at 2p + 40 bits, so that an mpf point
// and an integrand that computes in mpf keep their precision; the quotient is rounded to p bits.
py::PyResult central_difference_mp(const py::PyValue& f, const py::PyValue& point, uint64_t p) {
  py::PyValue x = point;
  if (is_sequence(point)) {
    std::vector<py::PyValue> items = OV_TRY(py::value_iter(point));
    x = std::move(items.at(0));
  }
  py::PyResult q;
  {
    const uint64_t restored =
        OV_TRY(pympf::mp_set_workprec("workprec", py::PyValue::from_int(static_cast<int64_t>(2 * p + 40))));
    pympf::PrecisionRestore restore(restored);
    q = [&]() -> py::PyResult {
      const double step = std::ldexp(1.0, -10 - static_cast<int>(p));
      const py::PyValue h = OV_TRY(pympf::mp_mpf(py::PyValue::from_float(step)));
      const py::PyValue up = OV_TRY(call_one(f, OV_TRY(py::py_add(x, h))));
      const py::PyValue down = OV_TRY(call_one(f, OV_TRY(py::py_sub(x, h))));
      const py::PyValue d = OV_TRY(py::py_sub(up, down));
      const py::PyValue t = OV_TRY(py::py_mul(py::PyValue::from_int(2), h));
      return py::py_truediv(d, t);
    }();
  }
  const py::PyValue quotient = OV_TRY(std::move(q));
  const py::PyValue zero = OV_TRY(pympf::mp_mpf(py::PyValue::from_int(0)));
  return py::py_add(quotient, zero);
}

// The first derivative in the first parameter of a function value that stands for an
// expression: from Taylor series in binary64, or, above 53 bits, by evaluating the symbolic
// derivative at the point as given.
py::PyResult diff_registered(const RegisteredExpression& reg, const py::PyValue& point,
                             const std::vector<double>& coords) {
  const uint64_t p = OV_TRY(pympf::mp_working_prec());
  if (p <= 53) {
    std::vector<uint64_t> orders(coords.size(), 0);
    if (!orders.empty()) orders[0] = 1;
    return py::PyValue::from_float(OV_TRY(derivative_at_point(reg.expr, reg.names, coords, orders)));
  }
  sym::SymExpr derivative = reg.expr;
  if (!reg.names.empty()) {
    const py::PyValue args[] = {sym::expr_into_value(std::move(derivative)), py::PyValue::new_str(*reg.names[0])};
    derivative = OV_TRY(sym::value_as_expr(OV_TRY(sym::sym_call("diff", args))));
  }
  const py::PyValue evaluator = OV_TRY(make_point_evaluator(derivative, reg.names));
  if (is_sequence(point)) {
    const std::vector<py::PyValue> items = OV_TRY(py::value_iter(point));
    return py::py_call(evaluator, items);
  }
  return py::py_call(evaluator, std::span(&point, 1));
}

double sign_of(double v) { return std::isnan(v) ? v : std::copysign(1.0, v); }

}  // namespace

py::Result<double> call_fn_f64(const py::PyValue& f, double x) {
  const py::PyValue result = OV_TRY(call_one(f, py::PyValue::from_float(x)));
  return py::value_to_float(result);
}

py::PyResult mp_diff(std::span<const py::PyValue> args) {
  if (args.size() < 2) return py::type_error(std::string(MSG_DIFF_NEEDS_POINT));
  const py::PyValue& f = args[0];
  const py::PyValue& point = args[1];
  const std::vector<double> coords = OV_TRY(point_coordinates(point));
  if (std::optional<RegisteredExpression> reg = registered_expression(f); reg && reg->names.size() == coords.size())
    return diff_registered(*reg, point, coords);
  if (coords.size() != 1) return py::unsupported(std::string(MSG_DIFF_HIGHER_ORDER));
  // Refuses a precision beyond what the library is handed before 2p + 40 is formed.
  const uint64_t p = OV_TRY(pympf::mp_working_prec());
  if (p <= 53) {
    const double d = OV_TRY(sym::ridders_derivative(f, coords[0]));
    return py::PyValue::from_float(d);
  }
  return central_difference_mp(f, point, p);
}

py::PyResult mp_findroot(const py::PyValue& f, const py::PyValue& bracket) {
  const std::vector<py::PyValue> items = OV_TRY(py::value_iter(bracket));
  if (items.size() != 2) return py::unsupported(std::string(MSG_FINDROOT_NO_BRACKET));
  const double a = OV_TRY(py::value_to_float(items[0]));
  const double b = OV_TRY(py::value_to_float(items[1]));
  const double fa = OV_TRY(call_fn_f64(f, a));
  const double fb = OV_TRY(call_fn_f64(f, b));
  if (fa == 0.0) return py::PyValue::from_float(a);
  if (fb == 0.0) return py::PyValue::from_float(b);
  // A NaN sign compares unequal to everything, so a NaN end value still lets bisection start.
  if (sign_of(fa) == sign_of(fb)) return py::unsupported(std::string(MSG_FINDROOT_NO_SIGN_CHANGE));

  double lo = a, flo = fa, hi = b;
  for (int evaluations = 0; evaluations < FINDROOT_MAX_EVALUATIONS; ++evaluations) {
    const double m = (lo + hi) * 0.5;
    // The bracket is not sorted; once the midpoint rounds onto an end it is as close as binary64 gets.
    if (!(std::fmin(lo, hi) < m && m < std::fmax(lo, hi))) return py::PyValue::from_float(m);
    const double fm = OV_TRY(call_fn_f64(f, m));
    if (fm == 0.0) return py::PyValue::from_float(m);
    if (sign_of(fm) == sign_of(flo)) {
      lo = m;
      flo = fm;
    } else {
      hi = m;
    }
  }
  return py::PyValue::from_float((lo + hi) * 0.5);
}

}  // namespace ov::pysym
