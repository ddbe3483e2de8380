// Mantel-Haenszel pooling: each stratum becomes (R, S, P, Q) = (ad/n, bc/n, (a+d)/n, (b+c)/n), and
// every sum over the strata is exactly rounded (fsum), so the order of the strata cannot change
// the outputs.
#include "bms/procedures/measures_of_association/mantel_haenszel.h"

#include <array>
#include <cmath>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "bms/procedures/float_fast.h"
#include "bms/procedures/measures_of_association/log_limits.h"
#include "bms/procedures/reused_outputs.h"
#include "ov/py/builtins.h"
#include "ov/py/compare.h"
#include "ov/py/fsum.h"
#include "ov/py/iter.h"
#include "ov/py/methods.h"
#include "ov/py/normal_quantile.h"
#include "ov/py/ops.h"
#include "ov/pymath/math_module.h"

namespace bms {

namespace {

using ov::py::Result;

constexpr std::string_view MSG_SHAPE = "give one row [a, b, c, d] per stratum";
constexpr std::string_view MSG_CELLS = "cell counts are whole numbers >= 0";
constexpr std::string_view MSG_EMPTY_STRATUM = "a stratum is empty";
constexpr std::string_view MSG_DEGENERATE = "the pooled odds ratio is zero or infinite";

// 0 <= x and float(x) == int(x), short-circuited as written: a NaN fails the first test, and an
// infinity reaches int() and its Overflow.
Result<bool> whole_count(const PyValue& x) {
  using namespace ov::py;
  PyValue nonnegative = OV_TRY(py_le(PyValue::from_int(0), x));
  if (!value_is_true(nonnegative)) return false;
  PyValue as_float = OV_TRY(py_float(x));
  PyValue as_int = OV_TRY(py_int(x));
  return value_eq(as_float, as_int);
}

// The pair (x / n, y / n), unpacked.
Result<std::pair<PyValue, PyValue>> over_n(const PyValue& x, const PyValue& y, const PyValue& n) {
  using namespace ov::py;
  PyValue first = OV_TRY(py_truediv(x, n));
  PyValue second = OV_TRY(py_truediv(y, n));
  std::vector<PyValue> pair = OV_TRY(value_iter(PyValue::new_tuple({std::move(first), std::move(second)})));
  return std::pair<PyValue, PyValue>{std::move(pair[0]), std::move(pair[1])};
}

// The four members (R, S, P, Q) of one stratum tuple.
struct Stratum {
  PyValue R, S, P, Q;
};

// fsum over the strata of term(stratum), the terms listed in stratum order.
PyResult fsum_over(const std::vector<Stratum>& strata, const std::function<PyResult(const Stratum&)>& term) {
  std::vector<PyValue> items;
  items.reserve(strata.size());
  for (const Stratum& s : strata) items.push_back(OV_TRY(term(s)));
  return ov::py::math_fsum(PyValue::new_list(std::move(items)));
}

// sum / ((2 * x) * y), each variance term's shape.
PyResult over_twice(const PyValue& sum, const PyValue& x, const PyValue& y) {
  using namespace ov::py;
  PyValue twice = OV_TRY(py_mul(PyValue::from_int(2), x));
  PyValue denominator = OV_TRY(py_mul(twice, y));
  return py_truediv(sum, denominator);
}

// A cell the binary64 form takes besides a whole finite float: an int below 2^26, so that the
// sums and products of a stratum stay exact integers in binary64 as they do on ints.
constexpr int64_t CELL_INT_LIMIT = int64_t{1} << 26;

// The four cells of each stratum as doubles, with the steps of their checks tallied in `c`:
// nothing when a row is not a list of four whole counts >= 0 (a bool among them) or a stratum is
// empty.
std::optional<std::vector<std::array<double, 4>>> strata_cells(const PyValue& tables, CountedF64& c) {
  using ov::py::Tag;
  const ov::py::ListBox& box = tables.list();
  ov::py::ReadBorrow borrow(box.cell);
  if (box.items.empty()) return std::nullopt;
  ++c.steps;  // 1 <= len(tables)
  std::vector<std::array<double, 4>> out;
  out.reserve(box.items.size());
  for (const PyValue& row : box.items) {
    if (!row.is(Tag::List)) return std::nullopt;
    const ov::py::ListBox& cells = row.list();
    ov::py::ReadBorrow row_borrow(cells.cell);
    if (cells.items.size() != 4) return std::nullopt;
    std::array<double, 4> v{};
    uint64_t leading_ints = 0;  // sum() adds these as ints, one step each, before its first float
    bool floats_seen = false, occupied = false;
    for (size_t j = 0; j < 4; ++j) {
      const PyValue& x = cells.items[j];
      if (x.is(Tag::Float)) {
        v[j] = x.as_float();
        if (!std::isfinite(v[j]) || !(0.0 <= v[j]) || v[j] != std::floor(v[j])) return std::nullopt;
        floats_seen = true;
      } else if (x.is(Tag::Int) && x.as_int() >= 0 && x.as_int() < CELL_INT_LIMIT) {
        v[j] = static_cast<double>(x.as_int());
        if (!floats_seen) ++leading_ints;
      } else {
        return std::nullopt;
      }
      occupied = occupied || v[j] > 0.0;
    }
    // The sum of counts >= 0 is positive exactly when one of them is.
    if (!occupied) return std::nullopt;
    c.steps += 4 + leading_ints + 1;  // 0 <= x for each cell, sum(row), 0 < sum(row)
    out.push_back(v);
  }
  return out;
}

// The procedure for a list of rows of whole counts and a float level: the same checks, stratum
// terms, exact sums, variance and limits, tallied and counted at once. Nothing when a check fails
// (the general path words the refusal), an operation the runtime would fail (a zero divisor, an
// exponential that overflows) clears `c.ok` or the budget does not hold the steps.
std::optional<PyValue> mantel_haenszel_f64(const PyValue& tables, const PyValue& level) {
  const std::optional<std::array<double, 1>> lv = float_args(level);
  if (!lv || !tables.is(ov::py::Tag::List) || !ov::py::detail::compare_guard_open()) return std::nullopt;
  CountedF64 c;
  const std::optional<std::vector<std::array<double, 4>>> strata = strata_cells(tables, c);
  if (!strata) return std::nullopt;

  // _z_level
  const double lev = (*lv)[0];
  if (!std::isfinite(lev) || !c.le(0.5, lev) || !c.lt(lev, 1.0)) return std::nullopt;
  const double p = c.add(0.5, c.div(lev, 2.0));
  if (!(p > 0.0 && p < 1.0)) return std::nullopt;
  const double z = ov::py::normal_quantile(p, 0.0, 1.0);

  ov::py::ExactSum sum_r, sum_s, sum_pr, sum_psqr, sum_qs;
  for (const auto& [a, b, cc, d] : *strata) {
    const double n = c.add(c.add(c.add(a, b), cc), d);
    const double R = c.div(c.mul(a, d), n);
    const double S = c.div(c.mul(b, cc), n);
    const double P = c.div(c.add(a, d), n);
    const double Q = c.div(c.add(b, cc), n);
    sum_r.add(R);
    sum_s.add(S);
    sum_pr.add(c.mul(P, R));
    sum_psqr.add(c.add(c.mul(P, S), c.mul(Q, R)));
    sum_qs.add(c.mul(Q, S));
  }
  const double sr = sum_r.rounded(), ss = sum_s.rounded();
  if (!c.lt(0.0, sr) || !c.lt(0.0, ss)) return std::nullopt;
  const auto over_twice = [&c](double sum, double x, double y) { return c.div(sum, c.mul(c.mul(2.0, x), y)); };
  const double term1 = over_twice(sum_pr.rounded(), sr, sr);
  const double term2 = over_twice(sum_psqr.rounded(), sr, ss);
  const double partial = c.add(term1, term2);
  const double term3 = over_twice(sum_qs.rounded(), ss, ss);
  const double var = c.add(partial, term3);
  const double pooled = c.div(sr, ss);
  const double se = c.fn(ov::pymath::MathFn::Sqrt, var);
  const double lower = c.mul(pooled, c.fn(ov::pymath::MathFn::Exp, c.mul(-z, se)));
  const double upper = c.mul(pooled, c.fn(ov::pymath::MathFn::Exp, c.mul(z, se)));
  if (!c.finish()) return std::nullopt;
  thread_local ReusedFloatOutputs<3> outputs({"OR_MH", "lower", "upper"});
  return outputs({pooled, lower, upper});
}

}  // namespace

PyResult bmed_mantel_haenszel_odds_ratio(const PyValue& tables, const PyValue& level) {
  using namespace ov::py;
  if (std::optional<PyValue> fast = mantel_haenszel_f64(tables, level)) return std::move(*fast);
  const PyValue four = PyValue::from_int(4);

  std::vector<PyValue> lengths;
  {
    PyIter rows = OV_TRY(py_iter(tables));
    while (std::optional<PyValue> row = py_next(rows)) lengths.push_back(OV_TRY(py_len(*row)));
  }
  PyValue count = OV_TRY(py_len(tables));
  PyValue has_rows = OV_TRY(py_le(PyValue::from_int(1), count));
  bool shaped = value_is_true(has_rows);
  for (size_t i = 0; shaped && i < lengths.size(); ++i) shaped = value_eq(lengths[i], four);
  OV_TRY(_require(shaped, MSG_SHAPE));

  {
    PyIter rows = OV_TRY(py_iter(tables));
    while (std::optional<PyValue> row = py_next(rows)) {
      PyIter cells = OV_TRY(py_iter(*row));
      while (std::optional<PyValue> x = py_next(cells)) {
        const bool whole = OV_TRY(whole_count(*x));
        OV_TRY(_require(whole, MSG_CELLS));
      }
      PyValue total = OV_TRY(py_sum(*row));
      PyValue occupied = OV_TRY(py_lt(PyValue::from_int(0), total));
      OV_TRY(_require(occupied, PyValue::new_str(MSG_EMPTY_STRATUM)));
    }
  }

  PyValue z = OV_TRY(_z_level(level));

  // The stratum tuples, kept in a runtime list as the pooling reads them.
  PyValue strata_list = PyValue::new_list({});
  {
    PyIter rows = OV_TRY(py_iter(tables));
    while (std::optional<PyValue> row = py_next(rows)) {
      const std::vector<PyValue> cells = OV_TRY(value_iter(*row));
      if (cells.size() != 4) return ov::py::value_error("unpack");
      const PyValue &a = cells[0], &b = cells[1], &c = cells[2], &d = cells[3];
      PyValue ab = OV_TRY(py_add(a, b));
      PyValue abc = OV_TRY(py_add(ab, c));
      PyValue n = OV_TRY(py_add(abc, d));
      PyValue ad = OV_TRY(py_mul(a, d));
      PyValue bc = OV_TRY(py_mul(b, c));
      auto [R, S] = OV_TRY(over_n(ad, bc, n));
      PyValue a_plus_d = OV_TRY(py_add(a, d));
      PyValue b_plus_c = OV_TRY(py_add(b, c));
      auto [P, Q] = OV_TRY(over_n(a_plus_d, b_plus_c, n));
      const PyValue entry = PyValue::new_tuple({std::move(R), std::move(S), std::move(P), std::move(Q)});
      OV_TRY(call_method(strata_list, "append", std::span<const PyValue>(&entry, 1)));
    }
  }
  std::vector<Stratum> strata;
  for (const PyValue& entry : OV_TRY(value_iter(strata_list))) {
    std::vector<PyValue> m = OV_TRY(value_iter(entry));
    strata.push_back({std::move(m[0]), std::move(m[1]), std::move(m[2]), std::move(m[3])});
  }

  PyValue sum_r = OV_TRY(fsum_over(strata, [](const Stratum& s) -> PyResult { return s.R; }));
  PyValue sum_s = OV_TRY(fsum_over(strata, [](const Stratum& s) -> PyResult { return s.S; }));
  PyValue finite = OV_TRY(py_lt(PyValue::from_int(0), sum_r));
  if (value_is_true(finite)) finite = OV_TRY(py_lt(PyValue::from_int(0), sum_s));
  OV_TRY(_require(finite, PyValue::new_str(MSG_DEGENERATE)));

  PyValue sum_pr = OV_TRY(fsum_over(strata, [](const Stratum& s) { return ov::py::py_mul(s.P, s.R); }));
  PyValue term1 = OV_TRY(over_twice(sum_pr, sum_r, sum_r));
  PyValue sum_psqr = OV_TRY(fsum_over(strata, [](const Stratum& s) -> PyResult {
    PyValue ps = OV_TRY(ov::py::py_mul(s.P, s.S));
    PyValue qr = OV_TRY(ov::py::py_mul(s.Q, s.R));
    return ov::py::py_add(ps, qr);
  }));
  PyValue term2 = OV_TRY(over_twice(sum_psqr, sum_r, sum_s));
  PyValue partial = OV_TRY(py_add(term1, term2));
  PyValue sum_qs = OV_TRY(fsum_over(strata, [](const Stratum& s) { return ov::py::py_mul(s.Q, s.S); }));
  PyValue term3 = OV_TRY(over_twice(sum_qs, sum_s, sum_s));
  PyValue var = OV_TRY(py_add(partial, term3));

  PyValue pooled = OV_TRY(py_truediv(sum_r, sum_s));
  PyValue se = OV_TRY(ov::pymath::math_sqrt(var));
  auto [lower, upper] = OV_TRY(log_scale_limits(pooled, z, se));
  return _finish(output_dict({{"OR_MH", std::move(pooled)}, {"lower", std::move(lower)}, {"upper", std::move(upper)}}));
}

}  // namespace bms
