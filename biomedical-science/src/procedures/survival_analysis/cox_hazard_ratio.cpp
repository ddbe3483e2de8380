// Cox hazard ratio: the partial likelihood is maximised on the covariate centred on its mean
// (which leaves beta unchanged but keeps the weights exp(beta x) near 1), the standard error is
// 1/sqrt of the observed information at the maximum, and the limits are exp(beta -+ z se).
#include "bms/procedures/survival_analysis/cox_hazard_ratio.h"

#include "bms/procedures/survival_analysis/cox_partial_likelihood.h"
#include "bms/procedures/survival_analysis/survival_data.h"
#include "ov/py/builtins.h"
#include "ov/py/compare.h"
#include "ov/py/fsum.h"
#include "ov/py/iter.h"
#include "ov/py/ops.h"
#include "ov/pymath/math_module.h"

namespace bms {

namespace {

// Refusal texts for the three input checks made after the times and events are validated.
constexpr std::string_view MSG_COVARIATE_LENGTH = "give one covariate value per subject";
constexpr std::string_view MSG_TWO_EVENTS = "at least two events are needed";
constexpr std::string_view MSG_CONSTANT_COVARIATE = "the covariate does not vary";

}  // namespace

PyResult bmed_cox_hazard_ratio(const PyValue& times, const PyValue& events, const PyValue& x, const PyValue& level) {
  using namespace ov::py;
  using ov::pymath::math_exp;
  using ov::pymath::math_sqrt;
  // The times and events are validated first. The covariate's length is then compared against the
  // checked times.
  PyValue checked = OV_TRY(_times_events_check(times, events, "times"));
  const auto [ts, es] = OV_TRY(unpack_checked(checked));
  PyValue nx = OV_TRY(py_len(x));
  PyValue nt = OV_TRY(py_len(ts));
  OV_TRY(_require(value_eq(nx, nt), MSG_COVARIATE_LENGTH));
  const std::vector<PyValue> xs = OV_TRY(value_iter(x));
  // Every covariate value must be finite, checked one at a time.
  for (const PyValue& v : xs) OV_TRY(_finite("every covariate value", {v}));
  // The event indicators are summed to count the events; fewer than two are refused.
  PyValue n_events = OV_TRY(py_sum(es));
  PyValue enough = OV_TRY(py_le(PyValue::from_int(2), n_events));
  OV_TRY(_require(enough.as_bool(), MSG_TWO_EVENTS));
  // The covariate is refused unless its set holds at least two distinct values. Otherwise the
  // likelihood could not tell subjects apart.
  PyValue distinct = OV_TRY(py_set(x));
  PyValue n_distinct = OV_TRY(py_len(distinct));
  PyValue varies = OV_TRY(py_le(PyValue::from_int(2), n_distinct));
  OV_TRY(_require(varies.as_bool(), MSG_CONSTANT_COVARIATE));
  PyValue z = OV_TRY(_z_level(level));

  // The mean is an exact fsum divided by the subject count nx.
  PyValue total = OV_TRY(math_fsum(x));
  PyValue mean = OV_TRY(py_truediv(total, nx));
  std::vector<PyValue> centred;
  centred.reserve(xs.size());
  for (const PyValue& v : xs) centred.push_back(OV_TRY(py_sub(v, mean)));
  PyValue fit = OV_TRY(_cox_maximise(ts, es, PyValue::new_list(std::move(centred))));
  // The fit returns a pair: the estimate beta and the observed information at it.
  const PyValue beta = fit.tuple().items[0];
  const PyValue info = fit.tuple().items[1];

  // Example: info=4 gives se=0.5. With z=1.96 and beta=0, the limits are exp(-0.98)≈0.375 and
  // exp(0.98)≈2.664, and HR=1.
  PyValue root = OV_TRY(math_sqrt(info));
  PyValue se = OV_TRY(py_truediv(PyValue::from_float(1.0), root));
  PyValue hr = OV_TRY(math_exp(beta));
  PyValue zse_low = OV_TRY(py_mul(z, se));
  PyValue low_arg = OV_TRY(py_sub(beta, zse_low));
  PyValue hr_lower = OV_TRY(math_exp(low_arg));
  PyValue zse_high = OV_TRY(py_mul(z, se));
  PyValue high_arg = OV_TRY(py_add(beta, zse_high));
  PyValue hr_upper = OV_TRY(math_exp(high_arg));
  return _finish(output_dict({{"beta", beta},
                              {"HR", std::move(hr)},
                              {"se", std::move(se)},
                              {"HR_lower", std::move(hr_lower)},
                              {"HR_upper", std::move(hr_upper)}}));
}

}  // namespace bms
