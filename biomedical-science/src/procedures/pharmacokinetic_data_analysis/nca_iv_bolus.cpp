// IV bolus NCA: linear-trapezoid AUC to the last sample, lambda_z from a log-linear fit of the
// last n_terminal points, AUC to infinity with the observed last concentration, CL and Vz. The
// dose arrives in kg and is taken in mg, so that with h and mg/L CL is in L/h and Vz in L.
#include "bms/procedures/pharmacokinetic_data_analysis/nca_iv_bolus.h"

#include <array>
#include <cmath>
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
#include "ov/py/subscript.h"

namespace bms {

namespace {

constexpr std::string_view MSG_LENGTHS = "give at least four times and as many concentrations";
constexpr std::string_view MSG_FIRST_TIME =
    "the first sample must be at t = 0 (for a bolus, the measured or back-extrapolated C0)";
constexpr std::string_view MSG_TIMES = "the times must increase strictly";
constexpr std::string_view MSG_NEGATIVE = "concentrations cannot be negative";
constexpr std::string_view MSG_N_TERMINAL = "n_terminal (points used for lambda_z) is 3 to n - 1";
constexpr std::string_view MSG_NO_DECLINE = "the terminal concentrations do not decline";

// The procedure for a float dose, two lists of finite floats and an int window: the same checks,
// the line through the last n_terminal points, the trapezoids and the same operations, tallied
// and counted at once. Nothing when a check fails (the general path words the refusal), a
// divisor is zero or the budget does not hold the steps.
std::optional<PyValue> nca_f64(const PyValue& D, const PyValue& t, const PyValue& C, const PyValue& n_terminal) {
  using ov::py::Tag;
  const std::optional<std::array<double, 1>> dose = float_args(D);
  if (!dose || !n_terminal.is(Tag::Int) || !ov::py::detail::compare_guard_open()) return std::nullopt;
  FiniteFloats ts, cs;
  if (!ts.read(t) || !cs.read(C)) return std::nullopt;
  const double d = (*dose)[0];
  CountedF64 c;
  if (!std::isfinite(d) || !c.lt(0.0, d)) return std::nullopt;
  const size_t n = ts.size();
  if (n != cs.size() || !c.le(4.0, static_cast<double>(n))) return std::nullopt;
  const std::span<const double> tv = ts.items(), cv = cs.items();
  if (tv[0] != 0.0) return std::nullopt;
  if (!profile_in_order_f64(tv, cv, c)) return std::nullopt;
  // 3 <= n_terminal, n - 1 and n_terminal <= n - 1: three steps.
  const int64_t window = n_terminal.as_int();
  if (window < 3 || window > static_cast<int64_t>(n) - 1) return std::nullopt;
  c.steps += 3;

  const size_t start = n - static_cast<size_t>(window);
  const std::optional<LogLine> line = loglinear_fit_f64(tv.subspan(start), cv.subspan(start), c);
  if (!line || !c.lt(line->slope, 0.0)) return std::nullopt;
  const double lambda_z = -line->slope;

  ov::py::ExactSum segments;
  for (size_t i = 0; i + 1 < n; ++i) {
    const double dt = c.sub(tv[i + 1], tv[i]);
    const double sum = c.add(cv[i], cv[i + 1]);
    segments.add(c.div(c.mul(dt, sum), 2.0));
  }
  const double auc_last = segments.rounded();
  const double auc_inf = c.add(auc_last, c.div(cv[n - 1], lambda_z));
  const double cl = c.div(c.mul(d, 1000000.0), auc_inf);
  const double t_half = c.div(LN2, lambda_z);
  const double vz = c.div(cl, lambda_z);
  if (!c.finish()) return std::nullopt;
  thread_local ReusedFloatOutputs<6> outputs({"AUC_last", "lambda_z", "t_half", "AUC_inf", "CL", "Vz"});
  return outputs({auc_last, lambda_z, t_half, auc_inf, cl, vz});
}

}  // namespace

PyResult bmed_pk_nca_iv_bolus(const PyValue& D, const PyValue& t, const PyValue& C, const PyValue& n_terminal) {
  using namespace ov::py;
  if (std::optional<PyValue> fast = nca_f64(D, t, C, n_terminal)) return std::move(*fast);
  OV_TRY(_positive("the dose D", {D}));
  PyValue n = OV_TRY(py_len(t));
  PyValue nc = OV_TRY(py_len(C));
  bool sized = value_eq(n, nc);
  if (sized) sized = OV_TRY(py_le(int_value(4), n)).as_bool();
  OV_TRY(_require(sized, MSG_LENGTHS));

  PyValue t0 = OV_TRY(py_getitem(t, int_value(0)));
  OV_TRY(_require(value_eq(t0, int_value(0)), MSG_FIRST_TIME));

  const std::vector<PyValue> ts = OV_TRY(value_iter(t));
  const std::vector<PyValue> cs = OV_TRY(value_iter(C));
  OV_TRY(_require(OV_TRY(times_increase(ts)), MSG_TIMES));

  const PyValue zero = int_value(0);
  bool nonnegative = true;
  for (size_t i = 0; nonnegative && i < cs.size(); ++i) nonnegative = OV_TRY(py_le(zero, cs[i])).as_bool();
  OV_TRY(_require(nonnegative, MSG_NEGATIVE));

  // An int (a bool is one too, and fails the range) with 3 <= n_terminal <= n - 1.
  bool window_ok = n_terminal.is(Tag::Int) || n_terminal.is(Tag::BigInt) || n_terminal.is(Tag::Bool);
  if (window_ok) window_ok = OV_TRY(py_le(int_value(3), n_terminal)).as_bool();
  if (window_ok) {
    PyValue last = OV_TRY(py_sub(n, int_value(1)));
    window_ok = OV_TRY(py_le(n_terminal, last)).as_bool();
  }
  OV_TRY(_require(window_ok, MSG_N_TERMINAL));

  // The range check bounds n_terminal by the list length, so it fits a machine integer.
  const int64_t start = -n_terminal.as_int();
  PyValue t_terminal = OV_TRY(py_slice_from(t, start));
  PyValue c_terminal = OV_TRY(py_slice_from(C, start));
  PyValue fit = OV_TRY(_loglinear_fit(t_terminal, c_terminal, "the terminal concentrations"));
  PyValue slope = OV_TRY(py_getitem(fit, int_value(0)));
  PyValue declines = OV_TRY(py_lt(slope, zero));
  OV_TRY(_require(declines, PyValue::new_str(MSG_NO_DECLINE)));
  PyValue lambda_z = OV_TRY(py_neg(slope));

  const PyValue two = PyValue::from_float(2.0);
  std::vector<PyValue> segments;
  segments.reserve(ts.size());
  for (size_t i = 0; i + 1 < ts.size(); ++i) {
    PyValue dt = OV_TRY(py_sub(ts[i + 1], ts[i]));
    PyValue sum = OV_TRY(py_add(cs[i], cs[i + 1]));
    PyValue num = OV_TRY(py_mul(dt, sum));
    segments.push_back(OV_TRY(py_truediv(num, two)));
  }
  PyValue auc_last = OV_TRY(math_fsum_values(segments));

  PyValue c_last = OV_TRY(py_getitem(C, int_value(-1)));
  PyValue tail = OV_TRY(py_truediv(c_last, lambda_z));
  PyValue auc_inf = OV_TRY(py_add(auc_last, tail));
  PyValue dose_mg = OV_TRY(py_mul(D, PyValue::from_float(1000000.0)));
  PyValue cl = OV_TRY(py_truediv(dose_mg, auc_inf));
  PyValue ln2 = OV_TRY(ln2_get());
  PyValue t_half = OV_TRY(py_truediv(ln2, lambda_z));
  PyValue vz = OV_TRY(py_truediv(cl, lambda_z));
  return _finish(output_dict({{"AUC_last", std::move(auc_last)},
                              {"lambda_z", std::move(lambda_z)},
                              {"t_half", std::move(t_half)},
                              {"AUC_inf", std::move(auc_inf)},
                              {"CL", std::move(cl)},
                              {"Vz", std::move(vz)}}));
}

}  // namespace bms
