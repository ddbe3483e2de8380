// Nelson-Aalen cumulative hazard: the exact sum of d/n over the event times up to and including t.
// Tied events at one time give the single term d/n, without tie smoothing.
#include "bms/procedures/survival_analysis/nelson_aalen.h"

#include "bms/procedures/survival_analysis/survival_data.h"
#include "ov/py/compare.h"
#include "ov/py/fsum.h"
#include "ov/py/ops.h"

namespace bms {

PyResult bmed_nelson_aalen_hazard(const PyValue& times, const PyValue& events, const PyValue& t) {
  using namespace ov::py;
  PyValue checked = OV_TRY(_times_events_check(times, events, "times"));
  const auto [ts, es] = OV_TRY(unpack_checked(checked));
  OV_TRY(_nonnegative("the time t", {t}));

  PyValue table = OV_TRY(_km_table(ts, es));
  const std::vector<KmRow> rows = OV_TRY(km_rows(table));
  std::vector<PyValue> terms;
  for (const KmRow& r : rows) {
    PyValue within = OV_TRY(py_le(r.u, t));
    if (within.as_bool()) terms.push_back(OV_TRY(py_truediv(r.d, r.n)));
  }
  PyValue h_t = OV_TRY(math_fsum_values(terms));
  return _finish(output_dict({{"H_t", std::move(h_t)}}));
}

}  // namespace bms
