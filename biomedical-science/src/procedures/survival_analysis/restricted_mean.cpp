// Restricted mean survival time: the Kaplan-Meier step function integrated exactly, one rectangle
// per step, the rectangles summed at once with fsum. An event at tau itself closes the walk, so
// its drop never enters the area.
#include "bms/procedures/survival_analysis/restricted_mean.h"

#include "bms/procedures/survival_analysis/survival_data.h"
#include "ov/py/compare.h"
#include "ov/py/fsum.h"
#include "ov/py/ops.h"

namespace bms {

PyResult bmed_restricted_mean_survival_time(const PyValue& times, const PyValue& events, const PyValue& tau) {
  using namespace ov::py;
  PyValue checked = OV_TRY(_times_events_check(times, events, "times"));
  const auto [ts, es] = OV_TRY(unpack_checked(checked));
  OV_TRY(_positive("tau", {tau}));

  PyValue s = PyValue::from_float(1.0);
  PyValue prev = PyValue::from_float(0.0);
  std::vector<PyValue> areas;
  PyValue table = OV_TRY(_km_table(ts, es));
  const std::vector<KmRow> rows = OV_TRY(km_rows(table));
  for (const KmRow& r : rows) {
    PyValue past = OV_TRY(py_le(tau, r.u));
    if (past.as_bool()) break;
    PyValue width = OV_TRY(py_sub(r.u, prev));
    areas.push_back(OV_TRY(py_mul(s, width)));
    PyValue survivors = OV_TRY(py_sub(r.n, r.d));
    PyValue factor = OV_TRY(py_truediv(survivors, r.n));
    s = OV_TRY(py_mul(s, factor));
    prev = r.u;
  }
  PyValue last_width = OV_TRY(py_sub(tau, prev));
  areas.push_back(OV_TRY(py_mul(s, last_width)));
  PyValue rmst = OV_TRY(math_fsum_values(areas));
  return _finish(output_dict({{"RMST", std::move(rmst)}}));
}

}  // namespace bms
