// The Bateman check and the oral steady-state curve. The check refuses a pair whose difference
// is within a relative 1e-06 of the larger constant, since the Bateman terms divide by it.
#include "bms/procedures/pharmacokinetic_models/bateman.h"

#include <array>
#include <cmath>

#include "ov/py/builtins.h"
#include "ov/py/compare.h"
#include "ov/py/ops.h"
#include "ov/pymath/math_module.h"

namespace bms {

namespace {

constexpr std::string_view MSG_EQUAL_RATES = "ka equals k: the Bateman form does not apply (ka = k is not covered)";

}  // namespace

PyResult _bateman_check(const PyValue& ka, const PyValue& k) {
  using namespace ov::py;
  OV_TRY(_positive("the rate constants ka and k", {ka, k}));
  PyValue diff = OV_TRY(py_sub(ka, k));
  PyValue gap = OV_TRY(py_abs(diff));
  const std::array<PyValue, 2> pair{ka, k};
  PyValue larger = OV_TRY(py_min_max(pair, true));
  PyValue tol = OV_TRY(py_mul(PyValue::from_float(1e-06), larger));
  PyValue apart = OV_TRY(py_lt(tol, gap));
  return _require(apart.as_bool(), MSG_EQUAL_RATES);
}

bool bateman_f64(CountedF64& c, double ka, double k) {
  if (!c.lt(0.0, ka) || !c.lt(0.0, k)) return false;
  const double gap = std::fabs(c.sub(ka, k));
  const double tol = c.mul(1e-06, c.max2(ka, k));
  return c.lt(tol, gap);
}

PyValue oral_ss_curve(PyValue q, PyValue k, PyValue rk, PyValue ka, PyValue ra) {
  return PyValue::new_function([q = std::move(q), k = std::move(k), rk = std::move(rk), ka = std::move(ka),
                                ra = std::move(ra)](std::span<const PyValue> args) -> PyResult {
    using namespace ov::py;
    const PyValue t = args.empty() ? PyValue::none() : args[0];
    PyValue neg_k = OV_TRY(py_neg(k));
    PyValue xk = OV_TRY(py_mul(neg_k, t));
    PyValue ek = OV_TRY(ov::pymath::math_exp(xk));
    PyValue term_k = OV_TRY(py_truediv(ek, rk));
    PyValue neg_ka = OV_TRY(py_neg(ka));
    PyValue xka = OV_TRY(py_mul(neg_ka, t));
    PyValue eka = OV_TRY(ov::pymath::math_exp(xka));
    PyValue term_ka = OV_TRY(py_truediv(eka, ra));
    PyValue diff = OV_TRY(py_sub(term_k, term_ka));
    return py_mul(q, diff);
  });
}

}  // namespace bms
