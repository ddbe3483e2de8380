// SEIR peak: the checks, then the Taylor-series integrator in time scaled by 1/gamma (so its
// parameters are R0 = beta/gamma and k = sigma/gamma), and the peak time back in seconds.
#include "bms/procedures/epidemic_models/seir_peak.h"

#include <utility>
#include <vector>

#include "bms/procedures/epidemic_models/seir_start.h"
#include "bms/procedures/epidemic_models/seir_taylor.h"
#include "ov/py/compare.h"
#include "ov/py/iter.h"
#include "ov/py/ops.h"

namespace bms {

namespace {

constexpr std::string_view MSG_NOBODY_INFECTED = "an epidemic needs e0 + i0 > 0";
constexpr std::string_view MSG_NO_PEAK = "no epidemic peak: R0 s0 must exceed 1";
constexpr std::string_view MSG_NO_RISE = "the infectious fraction never rises above its initial value";
constexpr int64_t TAYLOR_ORDER = 26;

}  // namespace

PyResult bmed_epi_seir_peak(const PyValue& beta, const PyValue& sigma, const PyValue& gamma, const PyValue& s0,
                            const PyValue& e0, const PyValue& i0) {
  using namespace ov::py;
  OV_TRY(_positive("beta, sigma and gamma", {beta, sigma, gamma}));
  OV_TRY(seir_start_check(s0, e0, i0, MSG_NOBODY_INFECTED));

  PyValue R0 = OV_TRY(py_truediv(beta, gamma));
  PyValue threshold = OV_TRY(py_add(PyValue::from_float(1.0), PyValue::from_float(1e-06)));
  PyValue r0s0 = OV_TRY(py_mul(R0, s0));
  PyValue grows = OV_TRY(py_lt(threshold, r0s0));
  OV_TRY(_require(grows.as_bool(), MSG_NO_PEAK));

  PyValue k = OV_TRY(py_truediv(sigma, gamma));
  PyValue peak = OV_TRY(_seir_taylor_peak(R0, k, s0, e0, i0, PyValue::from_int(TAYLOR_ORDER)));
  const std::vector<PyValue> parts = OV_TRY(value_iter(peak));
  if (parts.size() != 4) return value_error("unpack");
  const PyValue& tau = parts[0];
  const PyValue& s = parts[1];
  const PyValue& e = parts[2];
  const PyValue& i = parts[3];

  // A maximum within a relative 1e-9 of i0 is the start itself, not a rise.
  PyValue factor = OV_TRY(py_add(PyValue::from_int(1), PyValue::from_float(1e-09)));
  PyValue floor = OV_TRY(py_mul(i0, factor));
  PyValue rises = OV_TRY(py_lt(floor, i));
  OV_TRY(_require(rises.as_bool(), MSG_NO_RISE));

  PyValue t_peak = OV_TRY(py_truediv(tau, gamma));
  return _finish(
      output_dict({{"t_peak", std::move(t_peak)}, {"i_max", i}, {"s_at_peak", s}, {"e_at_peak", e}}));
}

}  // namespace bms
