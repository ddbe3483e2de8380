// Stewart-Hamilton cardiac output: CO = m / AUC with the area by linear trapezoids; the curve is
// taken as the user gives it (no extrapolation, no removal of recirculation).
#include "bms/procedures/biomechanics/indicator_dilution.h"

#include <array>
#include <cmath>
#include <optional>
#include <span>
#include <vector>

#include "bms/procedures/float_fast.h"
#include "bms/procedures/reused_outputs.h"
#include "ov/py/compare.h"
#include "ov/py/fsum.h"
#include "ov/py/ops.h"

namespace bms {

namespace {

constexpr std::string_view CURVE_LABEL = "the indicator curve";
constexpr std::string_view MSG_NO_AREA = "the indicator curve has no area";
// mg*s/L to kg*s/m^3: 1 mg/L is 0.001 kg/m^3.
constexpr double MG_PER_L_TO_KG_PER_M3 = 0.001;

// Curves up to this many samples keep their trapezoids on the stack.
constexpr size_t STACK_SAMPLES = 64;

// The output on binary64 numbers for a float mass and two lists of finite floats of one length
// of at least 2 that pass every check: the mass's sign, 2 <= n, the n - 1 comparisons of the
// times and the n of the concentrations, four operations per trapezoid, the area's sign, the
// conversion and the quotient: 6n steps. Nothing where a check fails, a division would fail
// or the budget does not hold the steps.
std::optional<PyValue> cardiac_output_f64(const PyValue& m, const PyValue& t, const PyValue& C) {
  using ov::py::Tag;
  const auto mass = float_args(m);
  if (!mass || !t.is(Tag::List) || !C.is(Tag::List) || !ov::py::detail::compare_guard_open()) return std::nullopt;
  const double mv = (*mass)[0];
  if (!std::isfinite(mv) || !(0 < mv)) return std::nullopt;
  ov::py::ReadBorrow rt(t.list().cell), rc(C.list().cell);
  const std::vector<PyValue>& ts = t.list().items;
  const std::vector<PyValue>& cs = C.list().items;
  const size_t n = ts.size();
  if (cs.size() != n || n < 2) return std::nullopt;
  const auto finite_float = [](const PyValue& v) { return v.is(Tag::Float) && std::isfinite(v.as_float()); };
  for (size_t i = 0; i < n; ++i) {
    if (!finite_float(ts[i]) || !finite_float(cs[i]) || !(0 <= cs[i].as_float())) return std::nullopt;
    if (i > 0 && !(ts[i - 1].as_float() < ts[i].as_float())) return std::nullopt;
  }
  std::array<double, STACK_SAMPLES> stack;
  std::vector<double> heap;
  std::span<double> terms(stack.data(), n - 1);
  if (n - 1 > STACK_SAMPLES) {
    heap.resize(n - 1);
    terms = heap;
  }
  for (size_t i = 0; i + 1 < n; ++i) {
    const double dt = ts[i + 1].as_float() - ts[i].as_float();
    const double sc = cs[i].as_float() + cs[i + 1].as_float();
    terms[i] = dt * sc / 2.0;
  }
  const double auc = ov::py::math_fsum_f64(terms);
  if (!(0 < auc)) return std::nullopt;
  const double area_si = auc * MG_PER_L_TO_KG_PER_M3;
  if (area_si == 0.0 || !take_work_steps(6 * static_cast<uint64_t>(n))) return std::nullopt;
  thread_local ReusedFloatOutputs<2> outputs({"AUC", "CO"});
  return outputs({auc, mv / area_si});
}

}  // namespace

PyResult bmed_indicator_dilution_cardiac_output(const PyValue& m, const PyValue& t, const PyValue& C) {
  using namespace ov::py;
  if (std::optional<PyValue> fast = cardiac_output_f64(m, t, C)) return std::move(*fast);
  OV_TRY(_positive("the indicator mass m", {m}));
  PyValue auc = OV_TRY(_conc_time_check(t, C, CURVE_LABEL));
  // Also refuses an area that is not a number (an infinite sample can make one).
  PyValue has_area = OV_TRY(py_lt(PyValue::from_int(0), auc));
  OV_TRY(_require(has_area.as_bool(), MSG_NO_AREA));
  PyValue area_si = OV_TRY(py_mul(auc, PyValue::from_float(MG_PER_L_TO_KG_PER_M3)));
  PyValue co = OV_TRY(py_truediv(m, area_si));
  return _finish(output_dict({{"AUC", std::move(auc)}, {"CO", std::move(co)}}));
}

}  // namespace bms
