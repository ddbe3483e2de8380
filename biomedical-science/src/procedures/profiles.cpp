// The helpers of procedures on measured series: the checked trapezoid area of a sampled
// concentration-time profile, and the least-squares line through the logarithms of values, on
// runtime values and on doubles.
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "bms/procedures/framework.h"
#include "bms/procedures/profiles_fast.h"
#include "ov/py/builtins.h"
#include "ov/py/compare.h"
#include "ov/py/fsum.h"
#include "ov/py/iter.h"
#include "ov/py/ops.h"
#include "ov/pymath/math_module.h"

namespace bms {

namespace {

using ov::py::Result;

Result<bool> truth(PyResult r) {
  if (!r) return std::unexpected(std::move(r).error());
  return ov::py::value_is_true(*r);
}

// Every comparison is made before the answer is used, as all([...]) over a built list.
template <class Cmp>
Result<bool> all_of(const std::vector<PyValue>& items, Cmp cmp) {
  std::vector<bool> results;
  results.reserve(items.size());
  for (const PyValue& v : items) results.push_back(OV_TRY(truth(cmp(v))));
  for (bool b : results)
    if (!b) return false;
  return true;
}

std::string labelled(std::string_view label, std::string_view text) {
  std::string out(label);
  out += ": ";
  out += text;
  return out;
}

}  // namespace

PyResult _conc_time_check(const PyValue& t, const PyValue& conc, std::string_view label) {
  PyValue nt = OV_TRY(ov::py::py_len(t));
  PyValue nc = OV_TRY(ov::py::py_len(conc));
  bool sized = ov::py::value_eq(nt, nc);
  if (sized) sized = OV_TRY(truth(ov::py::py_le(int_value(2), nt)));
  OV_TRY(_require(sized, labelled(label, "give at least two times and as many concentrations")));

  std::vector<PyValue> ts = OV_TRY(ov::py::value_iter(t));
  std::vector<PyValue> cs = OV_TRY(ov::py::value_iter(conc));
  OV_TRY(_require(OV_TRY(times_increase(ts)), labelled(label, "the times must increase strictly")));

  const PyValue zero = int_value(0);
  bool nonnegative = OV_TRY(all_of(cs, [&](const PyValue& c) { return ov::py::py_le(zero, c); }));
  OV_TRY(_require(nonnegative, labelled(label, "concentrations cannot be negative")));

  std::vector<PyValue> terms;
  terms.reserve(ts.size());
  const PyValue two = PyValue::from_float(2.0);
  for (size_t i = 0; i + 1 < ts.size(); ++i) {
    PyValue dt = OV_TRY(ov::py::py_sub(ts[i + 1], ts[i]));
    PyValue sc = OV_TRY(ov::py::py_add(cs[i], cs[i + 1]));
    PyValue prod = OV_TRY(ov::py::py_mul(dt, sc));
    terms.push_back(OV_TRY(ov::py::py_truediv(prod, two)));
  }
  return ov::py::math_fsum(PyValue::new_list(std::move(terms)));
}

PyResult _loglinear_fit(const PyValue& t, const PyValue& y, std::string_view what) {
  PyValue nt = OV_TRY(ov::py::py_len(t));
  PyValue ny = OV_TRY(ov::py::py_len(y));
  OV_TRY(_require(ov::py::value_eq(nt, ny), "give one value per time"));
  bool enough = OV_TRY(truth(ov::py::py_le(int_value(2), nt)));
  OV_TRY(_require(enough, "give at least two points"));

  std::vector<PyValue> ts = OV_TRY(ov::py::value_iter(t));
  std::vector<PyValue> ys = OV_TRY(ov::py::value_iter(y));
  const PyValue zero = int_value(0);
  bool positive = OV_TRY(all_of(ys, [&](const PyValue& v) { return ov::py::py_lt(zero, v); }));
  OV_TRY(_require(positive, std::string(what) + " must be positive (a logarithm is taken)"));
  PyValue distinct = OV_TRY(ov::py::py_set(t));
  PyValue nd = OV_TRY(ov::py::py_len(distinct));
  bool differ = OV_TRY(truth(ov::py::py_le(int_value(2), nd)));
  OV_TRY(_require(differ, "the times must not all be equal"));

  std::vector<PyValue> ly;
  ly.reserve(ys.size());
  for (const PyValue& v : ys) ly.push_back(OV_TRY(ov::pymath::math_log(v)));
  PyValue ly_list = PyValue::new_list(ly);
  PyValue st = OV_TRY(ov::py::math_fsum(t));
  PyValue mt = OV_TRY(ov::py::py_truediv(st, nt));
  PyValue sy = OV_TRY(ov::py::math_fsum(ly_list));
  PyValue my = OV_TRY(ov::py::py_truediv(sy, nt));

  std::vector<PyValue> squares;
  std::vector<PyValue> products;
  squares.reserve(ts.size());
  products.reserve(ts.size());
  const PyValue two = int_value(2);
  for (const PyValue& ti : ts) {
    PyValue d = OV_TRY(ov::py::py_sub(ti, mt));
    squares.push_back(OV_TRY(py_pow_shift(d, two)));
  }
  for (size_t i = 0; i < ts.size() && i < ly.size(); ++i) {
    PyValue dt = OV_TRY(ov::py::py_sub(ts[i], mt));
    PyValue dy = OV_TRY(ov::py::py_sub(ly[i], my));
    products.push_back(OV_TRY(ov::py::py_mul(dt, dy)));
  }
  PyValue sxx = OV_TRY(ov::py::math_fsum(PyValue::new_list(std::move(squares))));
  PyValue sxy = OV_TRY(ov::py::math_fsum(PyValue::new_list(std::move(products))));
  PyValue slope = OV_TRY(ov::py::py_truediv(sxy, sxx));
  PyValue step = OV_TRY(ov::py::py_mul(slope, mt));
  PyValue intercept = OV_TRY(ov::py::py_sub(my, step));
  return PyValue::new_tuple({std::move(slope), std::move(intercept)});
}

namespace {

// len(a) == len(b), then 2 <= len(a): the equality counts no step, the comparison one.
bool at_least_two_pairs(size_t na, size_t nb, CountedF64& c) {
  if (na != nb) return false;
  return c.le(2.0, static_cast<double>(na));
}

// Doubles computed on the way: up to 64 in place, more on the heap.
class Scratch {
 public:
  explicit Scratch(size_t n) {
    if (n > INLINE) {
      heap_.resize(n);
      data_ = heap_.data();
    }
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  double& operator[](size_t i) { return data_[i]; }

 private:
  static constexpr size_t INLINE = 64;
  std::array<double, INLINE> inline_;
  std::vector<double> heap_;
  double* data_ = inline_.data();
};

}  // namespace

bool profile_in_order_f64(std::span<const double> t, std::span<const double> conc, CountedF64& c) {
  bool increasing = true;
  for (size_t i = 0; i + 1 < t.size(); ++i) {
    const bool r = c.lt(t[i], t[i + 1]);
    increasing = increasing && r;
  }
  if (!increasing) return false;
  for (double x : conc)
    if (!c.le(0.0, x)) return false;
  return true;
}

std::optional<double> conc_time_area_f64(std::span<const double> t, std::span<const double> conc, CountedF64& c) {
  const size_t n = t.size();
  if (!at_least_two_pairs(n, conc.size(), c) || !profile_in_order_f64(t, conc, c)) return std::nullopt;
  ov::py::ExactSum area;
  for (size_t i = 0; i + 1 < n; ++i) {
    const double dt = c.sub(t[i + 1], t[i]);
    const double sc = c.add(conc[i], conc[i + 1]);
    area.add(c.div(c.mul(dt, sc), 2.0));
  }
  return area.rounded();
}

std::optional<LogLine> loglinear_fit_f64(std::span<const double> t, std::span<const double> y, CountedF64& c) {
  const size_t n = t.size();
  if (!at_least_two_pairs(n, y.size(), c) || n > ov::py::SET_MAX_ITEMS) return std::nullopt;
  bool positive = true;
  for (double v : y) {
    const bool r = c.lt(0.0, v);
    positive = positive && r;
  }
  if (!positive) return std::nullopt;
  // 2 <= len(set(t)): the finite times hold two distinct values (0.0 and -0.0 are one).
  bool differ = false;
  for (double x : t) differ = differ || x != t[0];
  if (!c.le(2.0, differ ? 2.0 : 1.0)) return std::nullopt;

  Scratch ly(n);
  ov::py::ExactSum sum_t, sum_ly;
  for (size_t i = 0; i < n; ++i) {
    ly[i] = c.fn(ov::pymath::MathFn::Log, y[i]);
    sum_t.add(t[i]);
    sum_ly.add(ly[i]);
  }
  const double count = static_cast<double>(n);
  const double mt = c.div(sum_t.rounded(), count);
  const double my = c.div(sum_ly.rounded(), count);
  ov::py::ExactSum sxx, sxy;
  for (size_t i = 0; i < n; ++i) {
    sxx.add(c.pow(c.sub(t[i], mt), 2));
    sxy.add(c.mul(c.sub(t[i], mt), c.sub(ly[i], my)));
  }
  const double slope = c.div(sxy.rounded(), sxx.rounded());
  const double intercept = c.sub(my, c.mul(slope, mt));
  if (!c.ok) return std::nullopt;
  return LogLine{slope, intercept};
}

}  // namespace bms
