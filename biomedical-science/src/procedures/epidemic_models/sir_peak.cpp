// SIR peak prevalence from the first integral of the system, and the peak time by tanh-sinh
// quadrature of a multi-precision integrand. Breakpoints at s0 - k i0 (k = 1000, 100, 10, 1)
// split the interval where the integrand grows steeply towards s0, near which i(s) falls to i0.
#include "bms/procedures/epidemic_models/sir_peak.h"

#include <array>
#include <utility>
#include <vector>

#include "ov/py/builtins.h"
#include "ov/py/compare.h"
#include "ov/py/ops.h"
#include "ov/pymath/math_module.h"
#include "ov/pympf/mpf.h"
#include "ov/pympf/mpmath_module.h"

namespace bms {

namespace {

constexpr std::string_view MSG_SUM = "s0 + i0 cannot exceed 1";
constexpr std::string_view MSG_NO_PEAK = "no epidemic peak: R0 s0 must exceed 1 (prevalence only falls)";
// 25 decimal digits: 86 bits.
constexpr int64_t PEAK_TIME_DIGITS = 25;

PyResult mp1(std::string_view name, const PyValue& x) {
  return ov::pympf::mpmath_call(name, std::span<const PyValue>(&x, 1));
}

}  // namespace

PyValue sir_peak_integrand(PyValue B, PyValue S0, PyValue I0, PyValue G) {
  return PyValue::new_function([B = std::move(B), S0 = std::move(S0), I0 = std::move(I0),
                                G = std::move(G)](std::span<const PyValue> args) -> PyResult {
    using namespace ov::py;
    const PyValue s = args.empty() ? PyValue::none() : args[0];
    PyValue bs = OV_TRY(py_mul(B, s));
    PyValue total = OV_TRY(py_add(S0, I0));
    PyValue rest = OV_TRY(py_sub(total, s));
    PyValue ratio = OV_TRY(py_truediv(s, S0));
    PyValue log = OV_TRY(mp1("log", ratio));
    PyValue lg = OV_TRY(py_mul(log, G));
    PyValue lgb = OV_TRY(py_truediv(lg, B));
    PyValue infected = OV_TRY(py_add(rest, lgb));
    PyValue den = OV_TRY(py_mul(bs, infected));
    return py_truediv(PyValue::from_int(1), den);
  });
}

PyResult _sir_peak_time(const PyValue& beta, const PyValue& gamma, const PyValue& s0, const PyValue& i0) {
  using namespace ov::py;
  const uint64_t saved = OV_TRY(ov::pympf::mp_set_workprec("workdps", PyValue::from_int(PEAK_TIME_DIGITS)));
  const ov::pympf::PrecisionRestore restore(saved);

  PyValue B = OV_TRY(mp1("mpf", beta));
  PyValue G = OV_TRY(mp1("mpf", gamma));
  PyValue S0 = OV_TRY(mp1("mpf", s0));
  PyValue I0 = OV_TRY(mp1("mpf", i0));
  PyValue lo = OV_TRY(py_truediv(G, B));

  std::vector<PyValue> points = {lo};
  for (int64_t k : {1000, 100, 10, 1}) {
    PyValue offset = OV_TRY(py_mul(I0, PyValue::from_int(k)));
    PyValue point = OV_TRY(py_sub(S0, offset));
    PyValue inside = OV_TRY(py_lt(lo, point));
    if (inside.as_bool()) points.push_back(std::move(point));
  }
  points.push_back(S0);

  const std::array<PyValue, 2> quad_args = {sir_peak_integrand(B, S0, I0, G), PyValue::new_list(std::move(points))};
  PyValue r = OV_TRY(ov::pympf::mpmath_call("quad", quad_args));
  return py_float(r);
}

PyResult bmed_epi_sir_peak(const PyValue& beta, const PyValue& gamma, const PyValue& s0, const PyValue& i0) {
  using namespace ov::py;
  OV_TRY(_positive("beta and gamma", {beta, gamma}));
  OV_TRY(_fraction("s0", s0, true, false));
  OV_TRY(_fraction("i0", i0, true, true));
  PyValue sum = OV_TRY(py_add(s0, i0));
  PyValue bound = OV_TRY(py_add(PyValue::from_int(1), PyValue::from_float(1e-12)));
  PyValue within = OV_TRY(py_le(sum, bound));
  OV_TRY(_require(within.as_bool(), MSG_SUM));

  PyValue R0 = OV_TRY(py_truediv(beta, gamma));
  PyValue r0s0 = OV_TRY(py_mul(R0, s0));
  PyValue threshold = OV_TRY(py_add(PyValue::from_float(1.0), PyValue::from_float(1e-06)));
  // threshold < R0 s0, which also refuses a NaN product.
  PyValue grows = OV_TRY(py_lt(threshold, r0s0));
  OV_TRY(_require(grows.as_bool(), MSG_NO_PEAK));

  PyValue total = OV_TRY(py_add(s0, i0));
  PyValue r0s0_again = OV_TRY(py_mul(R0, s0));
  PyValue log = OV_TRY(ov::pymath::math_log(r0s0_again));
  PyValue numer = OV_TRY(py_add(PyValue::from_float(1.0), log));
  PyValue drop = OV_TRY(py_truediv(numer, R0));
  PyValue i_max = OV_TRY(py_sub(total, drop));

  PyValue t_peak = OV_TRY(_sir_peak_time(beta, gamma, s0, i0));
  return _finish(output_dict({{"i_max", std::move(i_max)}, {"t_peak", std::move(t_peak)}}));
}

}  // namespace bms
