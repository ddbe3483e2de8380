// The final-size relation and its solver. The relation is strictly decreasing below 1/R0 and
// positive at the lower end, so the bracket always holds the one root the epidemic ends at.
#include "bms/procedures/epidemic_models/final_size.h"

#include <array>
#include <optional>
#include <utility>

#include "bms/procedures/float_fast.h"
#include "ov/py/compare.h"
#include "ov/py/ops.h"
#include "ov/pymath/math_module.h"

namespace bms {

PyValue final_size_relation(PyValue s0, PyValue R0, PyValue i) {
  return PyValue::new_function(
      [s0 = std::move(s0), R0 = std::move(R0), i = std::move(i)](std::span<const PyValue> args) -> PyResult {
        using namespace ov::py;
        const PyValue x = args.empty() ? PyValue::none() : args[0];
        PyValue ratio = OV_TRY(py_truediv(s0, x));
        PyValue log = OV_TRY(ov::pymath::math_log(ratio));
        PyValue total = OV_TRY(py_add(s0, i));
        PyValue left = OV_TRY(py_sub(total, x));
        PyValue spread = OV_TRY(py_mul(R0, left));
        return py_sub(log, spread);
      });
}

namespace {

// _final_size below on binary64 numbers, for float s0, R0 and i: the relation is ln(s0 / x)
// - R0 ((s0 + i) - x), five steps a call.
std::optional<double> final_size_f64(double R0, double s0, double i) {
  CountedF64 c;
  const auto relation = [&](double x, CountedF64& k) {
    const double log = k.log(k.div(s0, x));
    return k.sub(log, k.mul(R0, k.sub(k.add(s0, i), x)));
  };
  const double half_s0 = c.mul(0.5, s0);
  const double lo = c.mul(half_s0, c.exp(c.mul(-R0, c.add(s0, i))));
  const double hi = c.min2(s0, c.div(1.0, R0));
  if (!c.ok) return std::nullopt;
  const std::optional<double> root = bisect_f64(relation, lo, hi, BISECT_DEFAULT_STEPS, c);
  if (!root || !c.finish()) return std::nullopt;
  return root;
}

}  // namespace

PyResult _final_size(const PyValue& R0, const PyValue& s0, const PyValue& i) {
  using namespace ov::py;
  if (R0.is(Tag::Float) && s0.is(Tag::Float) && i.is(Tag::Float)) {
    if (std::optional<double> root = final_size_f64(R0.as_float(), s0.as_float(), i.as_float()))
      return PyValue::from_float(*root);
  }
  const PyValue f = final_size_relation(s0, R0, i);

  PyValue half_s0 = OV_TRY(py_mul(PyValue::from_float(0.5), s0));
  PyValue neg_r0 = OV_TRY(py_neg(R0));
  PyValue total = OV_TRY(py_add(s0, i));
  PyValue exponent = OV_TRY(py_mul(neg_r0, total));
  PyValue decay = OV_TRY(ov::pymath::math_exp(exponent));
  PyValue lo = OV_TRY(py_mul(half_s0, decay));

  PyValue inverse = OV_TRY(py_truediv(PyValue::from_float(1.0), R0));
  // On a tie min keeps s0, the first of the two.
  const std::array<PyValue, 2> ends = {s0, std::move(inverse)};
  PyValue hi = OV_TRY(py_min_max(ends, false));

  return _bisect(f, lo, hi, PyValue::from_int(BISECT_DEFAULT_STEPS));
}

}  // namespace bms
