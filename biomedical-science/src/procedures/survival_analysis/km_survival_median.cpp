// Kaplan-Meier survival and median: the product of (n - d)/n stays an exact Fraction, so an
// estimate of exactly one half is recognised as the median (a binary64 product can end a bit
// above it) and the only rounding is the final conversion of S(t).
#include "bms/procedures/survival_analysis/km_survival_median.h"

#include "ov/engine/border.h"
#include "ov/py/builtins.h"
#include "ov/py/compare.h"
#include "ov/py/ops.h"
#include "bms/procedures/survival_analysis/survival_data.h"

namespace bms {

PyResult bmed_km_survival_median(const PyValue& times, const PyValue& events, const PyValue& t) {
  using namespace ov::py;
  PyValue checked = OV_TRY(_times_events_check(times, events, "times"));
  const auto [ts, es] = OV_TRY(unpack_checked(checked));
  OV_TRY(_nonnegative("the time t", {t}));

  struct CurveRow {
    PyValue u, s;
  };
  PyValue table = OV_TRY(_km_table(ts, es));
  const std::vector<KmRow> rows = OV_TRY(km_rows(table));
  const PyValue one_arg[] = {PyValue::from_int(1)};
  PyValue s = OV_TRY(fraction_new(one_arg));
  std::vector<CurveRow> curve;
  curve.reserve(rows.size());
  for (const KmRow& r : rows) {
    PyValue survivors = OV_TRY(py_sub(r.n, r.d));
    const PyValue ratio_args[] = {std::move(survivors), r.n};
    PyValue factor = OV_TRY(fraction_new(ratio_args));
    s = OV_TRY(py_mul(s, factor));
    curve.push_back(CurveRow{r.u, s});
  }

  // Every row is read: S(t) is the last one not after t, the median the first at or below 1/2,
  // whatever t is.
  PyValue s_t = PyValue::from_int(1);
  PyValue median = PyValue::none();
  PyValue half;  // Fraction(1, 2), made once when first needed
  for (const CurveRow& c : curve) {
    PyValue reached = OV_TRY(py_le(c.u, t));
    if (reached.as_bool()) s_t = c.s;
    if (median.is_none()) {
      if (half.is_none()) half = OV_TRY(half_fraction_init());
      PyValue below = OV_TRY(py_le(c.s, half));
      if (below.as_bool()) median = c.u;
    }
  }
  PyValue s_float = OV_TRY(py_float(s_t));
  return _finish(output_dict({{"S_t", std::move(s_float)}, {"median", std::move(median)}}));
}

}  // namespace bms
