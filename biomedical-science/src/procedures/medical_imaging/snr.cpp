// Averaging for signal-to-noise: SNR grows with sqrt(N). The count for a target is the ceiling
// of the squared ratio after a relative nudge of 1e-12 downwards, so that a square that rounding
// lifted just above a whole number (0.3 -> 2.1 gives 49.000000000000014) still asks for 49.
#include "bms/procedures/medical_imaging/snr.h"

#include <cmath>
#include <optional>
#include <utility>

#include "bms/procedures/float_fast.h"
#include "bms/procedures/medical_imaging/imaging_fast.h"
#include "bms/procedures/reused_outputs.h"
#include "ov/py/builtins.h"
#include "ov/py/compare.h"
#include "ov/py/ops.h"
#include "ov/pymath/math_module.h"

namespace bms {

namespace {

constexpr std::string_view MSG_ONE_OF = "give the number of averages N or a target SNR (one of them)";
constexpr std::string_view MSG_N_RANGE = "N must be a whole number from 1 to 10 million";
constexpr std::string_view MSG_TOO_MANY = "the target needs more than 10 million averages";
constexpr int64_t MAX_AVERAGES = 10000000;

bool integer_kind(const PyValue& v) {
  using ov::py::Tag;
  return v.is(Tag::Bool) || v.is(Tag::Int) || v.is(Tag::BigInt);
}

// int kind and 1 <= N <= 10 ** 7, each comparison made only when the one before it holds.
ov::py::Result<bool> count_in_range(const PyValue& N) {
  using namespace ov::py;
  if (!integer_kind(N)) return false;
  PyValue low = OV_TRY(py_le(PyValue::from_int(1), N));
  if (!low.as_bool()) return false;
  PyValue bound = OV_TRY(py_pow_shift(PyValue::from_int(10), PyValue::from_int(7)));
  PyValue high = OV_TRY(py_le(N, bound));
  return high.as_bool();
}

// The smallest count whose sqrt reaches SNR_target / SNR1, at least 1 and at most 10 million.
PyResult count_for_target(const PyValue& SNR1, const PyValue& SNR_target) {
  using namespace ov::py;
  OV_TRY(_positive("the target SNR", {SNR_target}));
  PyValue r = OV_TRY(py_truediv(SNR_target, SNR1));
  PyResult r2 = py_pow_shift(r, PyValue::from_int(2));
  // A ratio whose square leaves the float range needs too many averages; it is refused like
  // any other count above the limit rather than ending in an overflow.
  if (!r2 && r2.error().kind == PyErrKind::Overflow) return _require(false, MSG_TOO_MANY);
  if (!r2) return r2;
  PyValue nudge = OV_TRY(py_sub(PyValue::from_int(1), PyValue::from_float(1e-12)));
  PyValue x = OV_TRY(py_mul(*r2, nudge));
  PyValue too_many = OV_TRY(py_lt(PyValue::from_int(MAX_AVERAGES), x));
  OV_TRY(_require(!too_many.as_bool(), MSG_TOO_MANY));
  PyValue up = OV_TRY(ov::pymath::math_ceil(x));
  const PyValue both[] = {PyValue::from_int(1), up};
  return py_min_max(both, true);
}

// SNR1 a float that passes its positivity test (one step) and either N an int from 1 to 10
// million (three steps: 1 <= N, 10 ** 7, N <= 10 ** 7) or the target a float whose count stays
// within the limit (seven steps: its positivity test, the ratio, its square, 1 - 1e-12, the
// product, the test against the limit, max(1, ceil)); then SNR1 * sqrt(n), one more. A count of at
// most 10 million is exact as a double, so sqrt and float() of it read the very same number.
// The comparisons of ints take their inline route only while the comparison guard is open.
std::optional<PyValue> snr_fast(const PyValue& SNR1, const PyValue& N, const PyValue& SNR_target) {
  using ov::py::Tag;
  if (!t_fast_paths || !ov::py::detail::compare_guard_open() || !SNR1.is(Tag::Float)) return std::nullopt;
  const double s1 = SNR1.as_float();
  if (!(std::isfinite(s1) && 0 < s1)) return std::nullopt;
  CountedF64 k;
  k.steps = 1;
  double n = 0;
  if (N.is(Tag::Int) && SNR_target.is_none()) {
    const int64_t count = N.as_int();
    if (count < 1 || count > MAX_AVERAGES) return std::nullopt;
    k.steps += 3;
    n = static_cast<double>(count);
  } else if (N.is_none() && SNR_target.is(Tag::Float)) {
    const double target = SNR_target.as_float();
    if (!(std::isfinite(target) && 0 < target)) return std::nullopt;
    k.steps += 1;
    const double r2 = k.pow(k.div(target, s1), 2);
    const double x = k.mul(r2, k.sub(1.0, 1e-12));
    if (k.lt(static_cast<double>(MAX_AVERAGES), x)) return std::nullopt;
    // 0 <= x <= 10 million: its ceiling is a whole number the double holds exactly.
    const double up = std::ceil(x);
    n = k.lt(1.0, up) ? up : 1.0;
  } else {
    return std::nullopt;
  }
  const double root = k.sqrt(n);
  const double snr = k.mul(s1, root);
  if (!k.finish()) return std::nullopt;
  thread_local ReusedFloatOutputs<3> outputs({"SNR", "gain", "N"});
  return outputs({snr, root, n});
}

}  // namespace

PyResult bmed_snr_averaging(const PyValue& SNR1, const PyValue& N, const PyValue& SNR_target) {
  using namespace ov::py;
  if (std::optional<PyValue> fast = snr_fast(SNR1, N, SNR_target)) return std::move(*fast);
  OV_TRY(_positive("the single-acquisition SNR", {SNR1}));
  const bool no_n = N.is_none(), no_target = SNR_target.is_none();
  OV_TRY(_require(!value_eq(PyValue::from_bool(no_n), PyValue::from_bool(no_target)), MSG_ONE_OF));

  PyValue n;
  if (!no_n) {
    bool ok = OV_TRY(count_in_range(N));
    OV_TRY(_require(ok, MSG_N_RANGE));
    n = N;
  } else {
    n = OV_TRY(count_for_target(SNR1, SNR_target));
  }

  PyValue root = OV_TRY(ov::pymath::math_sqrt(n));
  PyValue snr = OV_TRY(py_mul(SNR1, root));
  PyValue gain = OV_TRY(ov::pymath::math_sqrt(n));
  PyValue count = OV_TRY(py_float(n));
  return _finish(output_dict({{"SNR", std::move(snr)}, {"gain", std::move(gain)}, {"N", std::move(count)}}));
}

}  // namespace bms
