// Kaplan-Meier estimate with the exponential Greenwood interval S^exp(+-z sqrt(V)/|ln S|). The
// estimate is a binary64 product here, and the interval needs 0 < S < 1, so an estimate still at
// 1 or already at 0 by t is refused rather than answered with a degenerate interval.
#include "bms/procedures/survival_analysis/km_confidence_interval.h"

#include "bms/procedures/survival_analysis/survival_data.h"
#include "ov/py/builtins.h"
#include "ov/py/compare.h"
#include "ov/py/ops.h"
#include "ov/pymath/math_module.h"

namespace bms {

namespace {

constexpr std::string_view MSG_REACHES_ZERO =
    "the survival estimate reaches 0 by t: the log(-log) interval is undefined";
constexpr std::string_view MSG_NO_EVENT = "no event at or before t: S(t) = 1 and the interval is undefined";

}  // namespace

// Walks the Kaplan-Meier rows up to t, multiplying S by (n - d)/n and adding the Greenwood term
// d/(n(n - d)) to V at each, then raises S to exp(+-z sqrt(V)/|ln S|).
PyResult bmed_km_confidence_interval(const PyValue& times, const PyValue& events, const PyValue& t,
                                     const PyValue& level) {
  using namespace ov::py;
  using ov::pymath::math_exp;
  using ov::pymath::math_log;
  using ov::pymath::math_sqrt;
  PyValue checked = OV_TRY(_times_events_check(times, events, "times"));
  const auto [ts, es] = OV_TRY(unpack_checked(checked));
  OV_TRY(_nonnegative("the time t", {t}));
  PyValue z = OV_TRY(_z_level(level));

  PyValue s = PyValue::from_float(1.0);
  PyValue v = PyValue::from_float(0.0);
  // Records whether any row at or before t entered the product; with none, S stays 1, ln S is 0
  // and w would divide by zero.
  bool used = false;
  PyValue table = OV_TRY(_km_table(ts, es));
  const std::vector<KmRow> rows = OV_TRY(km_rows(table));
  for (const KmRow& r : rows) {
    // Rows ascend, so the first row after t ends the walk; a row at t itself is still taken, since
    // t < u is false.
    PyValue after = OV_TRY(py_lt(t, r.u));
    if (after.as_bool()) break;
    PyValue some_survive = OV_TRY(py_lt(r.d, r.n));
    // Refused before n - d is used as a divisor in the Greenwood term, where d == n would also
    // drive S to 0.
    OV_TRY(_require(some_survive.as_bool(), MSG_REACHES_ZERO));
    PyValue survivors = OV_TRY(py_sub(r.n, r.d));
    PyValue factor = OV_TRY(py_truediv(survivors, r.n));
    s = OV_TRY(py_mul(s, factor));
    PyValue survivors_again = OV_TRY(py_sub(r.n, r.d));
    PyValue denom = OV_TRY(py_mul(r.n, survivors_again));
    PyValue term = OV_TRY(py_truediv(r.d, denom));
    v = OV_TRY(py_add(v, term));
    used = true;
  }
  OV_TRY(_require(used, MSG_NO_EVENT));

  PyValue log_s = OV_TRY(math_log(s));
  PyValue root_v = OV_TRY(math_sqrt(v));
  PyValue abs_log = OV_TRY(py_abs(log_s));
  PyValue w = OV_TRY(py_truediv(root_v, abs_log));
  PyValue zw = OV_TRY(py_mul(z, w));
  PyValue up_exp = OV_TRY(math_exp(zw));
  // With 0 < S < 1 a larger power gives a smaller value, so exp(+zw) yields the lower limit: S =
  // 0.5 raised to 2 gives 0.25, raised to 0.5 gives about 0.707.
  PyValue lower = OV_TRY(py_pow_shift(s, up_exp));
  PyValue neg_z = OV_TRY(py_neg(z));
  PyValue neg_zw = OV_TRY(py_mul(neg_z, w));
  PyValue down_exp = OV_TRY(math_exp(neg_zw));
  PyValue upper = OV_TRY(py_pow_shift(s, down_exp));
  return _finish(output_dict({{"S_t", std::move(s)}, {"lower", std::move(lower)}, {"upper", std::move(upper)}}));
}

}  // namespace bms
