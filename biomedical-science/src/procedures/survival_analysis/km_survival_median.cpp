// Kaplan-Meier survival and median: the product of (n - d)/n stays an exact Fraction, so an
// estimate of exactly one half is recognised as the median (a binary64 product can end a bit
// above it) and the only rounding is the final conversion of S(t).
#include "bms/procedures/survival_analysis/km_survival_median.h"

#include <gmpxx.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <optional>
#include <vector>

#include "bms/procedures/double_stores.h"
#include "bms/procedures/survival_analysis/survival_data.h"
#include "ov/engine/border.h"
#include "ov/py/builtins.h"
#include "ov/py/compare.h"
#include "ov/py/convert.h"
#include "ov/py/ops.h"

namespace bms {

namespace {

// The exact product of the factors (n - d)/n: a reduced machine fraction while its terms fit in
// 64 bits, a GMP rational from the first product that would not.
class ExactProduct {
 public:
  // s * a/b for b > 0.
  void mul(uint64_t a, uint64_t b) {
    if (big_) {
      mpq_class f(a, b);
      f.canonicalize();
      z_ *= f;
      return;
    }
    const uint64_t g = std::gcd(a, b);
    a /= g;
    b /= g;
    const uint64_t g1 = std::gcd(p_, b), g2 = std::gcd(a, q_);
    uint64_t p, q;
    if (__builtin_mul_overflow(p_ / g1, a / g2, &p) || __builtin_mul_overflow(q_ / g2, b / g1, &q)) {
      big_ = true;
      z_ = mpq_class(mpz_class(p_), mpz_class(q_));
      mpq_class f(a, b);
      z_ *= f;
      return;
    }
    p_ = p;
    q_ = q;
  }
  // s <= 1/2
  bool at_most_half() const {
    if (big_) return mpq_cmp_ui(z_.get_mpq_t(), 1, 2) <= 0;
    return p_ <= q_ / 2;  // 2p <= q for a whole 2p
  }
  // float(s): the quotient of two exact binary64 integers is the correctly rounded value.
  double value() const {
    constexpr uint64_t EXACT = uint64_t{1} << 53;
    if (!big_ && p_ < EXACT && q_ < EXACT) return static_cast<double>(p_) / static_cast<double>(q_);
    const std::optional<double> d = ov::py::rational_to_f64(big_ ? z_ : mpq_class(mpz_class(p_), mpz_class(q_)));
    if (!d) ov::py::internal_failure("a survival estimate lies in [0, 1]");
    return *d;
  }

 private:
  uint64_t p_ = 1, q_ = 1;  // reduced, q_ >= 1
  bool big_ = false;
  mpq_class z_;
};

// The procedure below on machine numbers, for float times, indicators 0 and 1 and a float t that
// pass every check: an algorithm of its own (counts from the sorted times, an exact product), not a
// second copy of the body below, held against it by its differential tests. The rows are those of
// _km_table, their counts read from the sorted times, the product kept exact; S(t) is the estimate
// of the last row not after t (the rows ascend), the median the time of the first row at or below
// 1/2. The steps: the checks (1 + n, then 0 <= t), the table's comparisons and sums, n - d and the
// product for each row, u <= t for each row and s <= 1/2 up to the median's row. Nothing when a
// check fails or the budget does not hold them.
std::optional<PyResult> km_f64(const PyValue& times, const PyValue& events, const PyValue& t_value) {
  std::optional<std::array<double, 1>> targ = float_args(t_value);
  if (!targ) return std::nullopt;
  const double t = (*targ)[0];
  if (!(std::isfinite(t) && 0 <= t)) return std::nullopt;
  std::optional<F64Group> g = f64_group(times, events, ov::py::SET_MAX_ITEMS);
  if (!g) return std::nullopt;
  const std::vector<double> us = f64_event_times({&*g});
  const F64Counts c = f64_counts(us, *g);
  const size_t rows = us.size();

  ExactProduct s;
  double s_t = 1.0;
  std::optional<double> median;
  size_t median_tests = rows;
  const size_t reached = static_cast<size_t>(std::upper_bound(us.begin(), us.end(), t) - us.begin());
  for (size_t k = 0; k < rows; ++k) {
    s.mul(c.at_risk[k] - c.events[k], c.at_risk[k]);
    if (k + 1 == reached) s_t = s.value();
    if (!median && s.at_most_half()) {
      median = us[k];
      median_tests = k + 1;
    }
  }
  const uint64_t steps = g->check_steps() + 1 + c.steps + 3 * rows + median_tests;
  if (!take_work_steps(steps)) return std::nullopt;
  std::vector<ov::py::DictEntry> out;
  out.reserve(2);
  out.push_back({PyValue::new_str("S_t"), PyValue::from_float(round12_float(s_t))});
  out.push_back({PyValue::new_str("median"), median ? PyValue::from_float(round12_float(*median)) : PyValue::none()});
  return PyValue::new_dict(std::move(out));
}

}  // namespace

PyResult bmed_km_survival_median(const PyValue& times, const PyValue& events, const PyValue& t) {
  using namespace ov::py;
  if (std::optional<PyResult> fast = km_f64(times, events, t)) return std::move(*fast);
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
