// AUC from the first to the last sample: linear trapezoids, or the logarithmic trapezoid on
// segments that fall to a positive concentration (linear-up/log-down).
#include "bms/procedures/pharmacokinetic_data_analysis/auc_trapezoid.h"

#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "bms/procedures/float_fast.h"
#include "bms/procedures/profiles_fast.h"
#include "bms/procedures/reused_outputs.h"
#include "ov/py/builtins.h"
#include "ov/py/compare.h"
#include "ov/py/fsum.h"
#include "ov/py/iter.h"
#include "ov/py/ops.h"
#include "ov/pymath/math_module.h"

namespace bms {

namespace {

constexpr std::string_view MSG_LENGTHS = "give at least two times and as many concentrations";
constexpr std::string_view MSG_TIMES = "the times must increase strictly";
constexpr std::string_view MSG_NEGATIVE = "concentrations cannot be negative";
constexpr std::string_view MSG_METHOD = "method is linear or linear_up_log_down";
constexpr std::string_view LOG_DOWN = "linear_up_log_down";

// The procedure on two lists of finite floats and a known method: the same checks, segments and
// operations, tallied and counted at once. Nothing when a check fails (the general path words
// the refusal) or the budget does not hold the steps.
std::optional<PyValue> auc_f64(const PyValue& t, const PyValue& C, const PyValue& method) {
  using ov::py::Tag;
  if (!method.is(Tag::Str) || !ov::py::detail::compare_guard_open()) return std::nullopt;
  const bool use_log_down = method.str() == LOG_DOWN;
  if (!use_log_down && method.str() != "linear") return std::nullopt;
  FiniteFloats ts, cs;
  if (!ts.read(t) || !cs.read(C)) return std::nullopt;
  const size_t n = ts.size();
  CountedF64 c;
  if (n != cs.size() || !c.le(2.0, static_cast<double>(n))) return std::nullopt;
  const std::span<const double> tv = ts.items(), cv = cs.items();
  if (!profile_in_order_f64(tv, cv, c)) return std::nullopt;

  ov::py::ExactSum segments;
  for (size_t i = 0; i + 1 < n; ++i) {
    const double c1 = cv[i], c2 = cv[i + 1];
    const double dt = c.sub(tv[i + 1], tv[i]);
    const bool falls = use_log_down && c.lt(0.0, c2) && c.lt(c2, c1);
    if (falls) {
      const double num = c.mul(dt, c.sub(c1, c2));
      const double log_ratio = c.fn(ov::pymath::MathFn::Log, c.div(c1, c2));
      segments.add(c.div(num, log_ratio));
    } else {
      segments.add(c.div(c.mul(dt, c.add(c1, c2)), 2.0));
    }
  }
  const double auc = segments.rounded();
  if (!c.finish()) return std::nullopt;
  thread_local ReusedFloatOutputs<1> outputs({"AUC"});
  return outputs({auc});
}

}  // namespace

PyResult bmed_pk_auc_trapezoid(const PyValue& t, const PyValue& C, const PyValue& method) {
  using namespace ov::py;
  if (std::optional<PyValue> fast = auc_f64(t, C, method)) return std::move(*fast);
  PyValue nt = OV_TRY(py_len(t));
  PyValue nc = OV_TRY(py_len(C));
  bool sized = value_eq(nt, nc);
  if (sized) sized = OV_TRY(py_le(PyValue::from_int(2), nt)).as_bool();
  OV_TRY(_require(sized, MSG_LENGTHS));

  const std::vector<PyValue> ts = OV_TRY(value_iter(t));
  const std::vector<PyValue> cs = OV_TRY(value_iter(C));
  OV_TRY(_require(OV_TRY(times_increase(ts)), MSG_TIMES));

  const PyValue zero = PyValue::from_int(0);
  bool nonnegative = true;
  for (size_t i = 0; nonnegative && i < cs.size(); ++i) nonnegative = OV_TRY(py_le(zero, cs[i])).as_bool();
  OV_TRY(_require(nonnegative, MSG_NEGATIVE));

  const PyValue log_down = PyValue::new_str(LOG_DOWN);
  const PyValue methods = PyValue::new_tuple({PyValue::new_str("linear"), log_down});
  PyValue known = OV_TRY(py_contains(methods, method));
  OV_TRY(_require(known, PyValue::new_str(MSG_METHOD)));
  const bool use_log_down = value_eq(method, log_down);

  const PyValue two = PyValue::from_float(2.0);
  std::vector<PyValue> segments;
  segments.reserve(ts.size());
  for (size_t i = 0; i + 1 < ts.size(); ++i) {
    const PyValue &c1 = cs[i], &c2 = cs[i + 1];
    PyValue dt = OV_TRY(py_sub(ts[i + 1], ts[i]));
    // 0 < c2 < c1: a fall to a positive concentration.
    bool falls = false;
    if (use_log_down) {
      falls = OV_TRY(py_lt(zero, c2)).as_bool();
      if (falls) falls = OV_TRY(py_lt(c2, c1)).as_bool();
    }
    if (falls) {
      PyValue drop = OV_TRY(py_sub(c1, c2));
      PyValue num = OV_TRY(py_mul(dt, drop));
      PyValue ratio = OV_TRY(py_truediv(c1, c2));
      PyValue log_ratio = OV_TRY(ov::pymath::math_log(ratio));
      segments.push_back(OV_TRY(py_truediv(num, log_ratio)));
    } else {
      PyValue sum = OV_TRY(py_add(c1, c2));
      PyValue num = OV_TRY(py_mul(dt, sum));
      segments.push_back(OV_TRY(py_truediv(num, two)));
    }
  }
  PyValue auc = OV_TRY(math_fsum_values(segments));
  return _finish(output_dict({{"AUC", std::move(auc)}}));
}

}  // namespace bms
