// Terminal half-life: the least-squares line ln C = ln C0 - k t through every sample, which
// must decline; t_half = ln 2 / k.
#include "bms/procedures/pharmacokinetic_data_analysis/terminal_half_life.h"

#include <optional>
#include <utility>

#include "bms/procedures/float_fast.h"
#include "bms/procedures/profiles_fast.h"
#include "bms/procedures/reused_outputs.h"
#include "ov/py/builtins.h"
#include "ov/py/compare.h"
#include "ov/py/ops.h"
#include "ov/py/subscript.h"
#include "ov/pymath/math_module.h"

namespace bms {

namespace {

constexpr std::string_view MSG_LENGTHS = "give at least three times and as many concentrations";
constexpr std::string_view MSG_NO_DECLINE =
    "the concentrations do not decline (the fitted slope of ln C is not negative)";

// The procedure on two lists of finite floats: the same checks, the same line and the same
// operations, tallied and counted at once. Nothing when a check fails (the general path words
// the refusal), the exponential overflows or the budget does not hold the steps.
std::optional<PyValue> half_life_f64(const PyValue& t, const PyValue& C) {
  if (!ov::py::detail::compare_guard_open()) return std::nullopt;
  FiniteFloats ts, cs;
  if (!ts.read(t) || !cs.read(C) || ts.size() != cs.size()) return std::nullopt;
  CountedF64 c;
  if (!c.le(3.0, static_cast<double>(ts.size()))) return std::nullopt;
  const std::optional<LogLine> line = loglinear_fit_f64(ts.items(), cs.items(), c);
  if (!line || !c.lt(line->slope, 0.0)) return std::nullopt;
  const double k = -line->slope;
  const double t_half = c.div(LN2, k);
  const double c0 = c.fn(ov::pymath::MathFn::Exp, line->intercept);
  if (!c.finish()) return std::nullopt;
  thread_local ReusedFloatOutputs<3> outputs({"k", "t_half", "C0"});
  return outputs({k, t_half, c0});
}

}  // namespace

PyResult bmed_pk_terminal_half_life_fit(const PyValue& t, const PyValue& C) {
  using namespace ov::py;
  if (std::optional<PyValue> fast = half_life_f64(t, C)) return std::move(*fast);
  PyValue nt = OV_TRY(py_len(t));
  PyValue nc = OV_TRY(py_len(C));
  bool sized = value_eq(nt, nc);
  if (sized) sized = OV_TRY(py_le(PyValue::from_int(3), nt)).as_bool();
  OV_TRY(_require(sized, MSG_LENGTHS));

  PyValue fit = OV_TRY(_loglinear_fit(t, C, "the concentrations"));
  PyValue slope = OV_TRY(py_getitem(fit, PyValue::from_int(0)));
  PyValue intercept = OV_TRY(py_getitem(fit, PyValue::from_int(1)));
  PyValue declines = OV_TRY(py_lt(slope, PyValue::from_int(0)));
  OV_TRY(_require(declines, PyValue::new_str(MSG_NO_DECLINE)));

  PyValue k = OV_TRY(py_neg(slope));
  PyValue ln2 = OV_TRY(ln2_get());
  PyValue t_half = OV_TRY(py_truediv(ln2, k));
  PyValue c0 = OV_TRY(ov::pymath::math_exp(intercept));
  return _finish(output_dict({{"k", std::move(k)}, {"t_half", std::move(t_half)}, {"C0", std::move(c0)}}));
}

}  // namespace bms
