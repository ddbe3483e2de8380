// Respiratory mechanics by least squares: the normal equations of P on (Q, V, 1) built from exact
// sums, solved by Gaussian elimination with partial pivoting. Every step is a runtime operation
// on runtime lists, so the work budget bounds a runaway fit like any other procedure code.
#include "bms/procedures/biomechanics/respiratory_mechanics.h"

#include <array>
#include <cmath>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "bms/procedures/float_fast.h"
#include "ov/py/builtins.h"
#include "ov/py/compare.h"
#include "ov/py/fsum.h"
#include "ov/py/iter.h"
#include "ov/py/ops.h"
#include "ov/py/subscript.h"

namespace bms {

namespace {

using ov::py::Result;

constexpr std::string_view MSG_SAMPLES = "give at least four samples of P, Q and V";
constexpr std::string_view MSG_SINGULAR = "the equations are singular (the data do not determine the parameters)";
constexpr std::string_view MSG_ELASTANCE = "the fitted elastance is not positive";
constexpr std::string_view MSG_FLOAT_ARITY = "float() takes one argument";
constexpr double PIVOT_TOLERANCE = 1e-12;

using bms::at;

// v[i][j].
PyResult at(const PyValue& v, int64_t i, int64_t j) {
  PyValue row = OV_TRY(at(v, i));
  return at(row, j);
}

// len(v) as a machine integer; lists never hold more than a 64-bit count.
Result<int64_t> length(const PyValue& v) {
  PyValue n = OV_TRY(ov::py::py_len(v));
  return n.as_int();
}

}  // namespace

PyResult range_list(int64_t start, int64_t stop, int64_t step) {
  // Unsigned arithmetic: the distance between two int64 values always fits, and the items are
  // formed modulo 2^64, which gives the exact value for every item inside the range.
  const uint64_t ustart = static_cast<uint64_t>(start), ustop = static_cast<uint64_t>(stop);
  const uint64_t ustep = static_cast<uint64_t>(step);
  uint64_t count = 0;
  if (step > 0 && start < stop) count = (ustop - ustart - 1) / ustep + 1;
  if (step < 0 && start > stop) count = (ustart - ustop - 1) / (uint64_t{0} - ustep) + 1;
  if (count > ov::py::LIST_RESULT_MAX_ITEMS) return ov::py::unsupported(std::string(ov::py::MSG_LIST_RESULT_TOO_LONG));
  std::vector<PyValue> items;
  items.reserve(count);
  for (uint64_t i = 0; i < count; ++i) items.push_back(int_value(static_cast<int64_t>(ustart + i * ustep)));
  return PyValue::new_list(std::move(items));
}

PyValue float_fn() {
  return PyValue::new_function([](std::span<const PyValue> args) -> PyResult {
    if (args.empty()) return ov::py::type_error(std::string(MSG_FLOAT_ARITY));
    return ov::py::py_float(args[0]);
  });
}

PyValue pivot_key_fn(const PyValue& M, const PyValue& k) {
  return PyValue::new_function([M, k](std::span<const PyValue> args) -> PyResult {
    const PyValue r = args.empty() ? PyValue::none() : args[0];
    PyValue row = OV_TRY(ov::py::py_getitem(M, r));
    PyValue item = OV_TRY(ov::py::py_getitem(row, k));
    return ov::py::py_abs(item);
  });
}

PyResult _lstsq_solve(const PyValue& A, const PyValue& b) {
  using namespace ov::py;
  const int64_t n = OV_TRY(length(A));
  const std::vector<PyValue> rows = OV_TRY(value_iter(A));

  // The working copy: each row of A as floats, with b[i] appended as the augmented column.
  std::vector<PyValue> work;
  work.reserve(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    MapState state;
    state.items = OV_TRY(value_iter(rows[i]));
    state.fn = float_fn();
    std::vector<PyValue> floats;
    floats.reserve(state.items.size());
    while (std::optional<PyValue> v = py_map_next(state)) floats.push_back(std::move(*v));
    if (state.error) return std::unexpected(std::move(*state.error));
    PyValue bi = OV_TRY(at(b, static_cast<int64_t>(i)));
    PyValue bf = OV_TRY(py_float(bi));
    work.push_back(OV_TRY(py_add(PyValue::new_list(std::move(floats)), PyValue::new_list({std::move(bf)}))));
  }
  const PyValue M = PyValue::new_list(std::move(work));

  // The singularity threshold is relative to the largest entry of A, the same for every column.
  std::vector<PyValue> magnitudes;
  for (const PyValue& row : rows) {
    std::vector<PyValue> items = OV_TRY(value_iter(row));
    for (const PyValue& v : items) magnitudes.push_back(OV_TRY(py_abs(v)));
  }
  PyValue scale = PyValue::from_float(1.0);
  if (!magnitudes.empty()) {
    const PyValue all = PyValue::new_list(std::move(magnitudes));
    scale = OV_TRY(py_min_max(std::span<const PyValue>(&all, 1), true));
  }
  if (!value_is_true(scale)) scale = PyValue::from_float(1.0);

  for (int64_t k = 0; k < n; ++k) {
    const PyValue col = int_value(k);
    PyValue candidates = OV_TRY(range_list(k, n, 1));
    // On equal keys the earliest row stays the pivot.
    PyValue p = OV_TRY(py_min_max_key(candidates, pivot_key_fn(M, col)));
    // The same threshold for every column, but formed afresh each time: one counted step each.
    PyValue threshold = OV_TRY(py_mul(PyValue::from_float(PIVOT_TOLERANCE), scale));
    PyValue pivot_row = OV_TRY(py_getitem(M, p));
    PyValue pivot = OV_TRY(py_getitem(pivot_row, col));
    PyValue pivot_abs = OV_TRY(py_abs(pivot));
    PyValue big_enough = OV_TRY(py_lt(threshold, pivot_abs));
    OV_TRY(_require(big_enough.as_bool(), MSG_SINGULAR));

    PyValue row_p = OV_TRY(py_getitem(M, p));
    PyValue row_k = OV_TRY(at(M, k));
    OV_TRY_VOID(set_item(M, col, std::move(row_p)));
    OV_TRY_VOID(set_item(M, p, std::move(row_k)));

    const PyValue zero = int_value(0);
    for (int64_t r = k + 1; r < n; ++r) {
      PyValue mrk = OV_TRY(at(M, r, k));
      PyValue mkk = OV_TRY(at(M, k, k));
      PyValue f = OV_TRY(py_truediv(mrk, mkk));
      if (value_eq(f, zero)) continue;
      for (int64_t c = k; c <= n; ++c) {
        PyValue mrc = OV_TRY(at(M, r, c));
        PyValue mkc = OV_TRY(at(M, k, c));
        PyValue step = OV_TRY(py_mul(f, mkc));
        PyValue updated = OV_TRY(py_sub(mrc, step));
        PyValue row_r = OV_TRY(at(M, r));
        OV_TRY_VOID(set_item(row_r, int_value(c), std::move(updated)));
      }
    }
  }

  PyValue x = OV_TRY(py_mul(PyValue::new_list({PyValue::from_float(0.0)}), int_value(n)));
  PyValue forward = OV_TRY(range_list(0, n, 1));
  PyValue backward = OV_TRY(py_reversed(forward));
  const std::vector<PyValue> order = OV_TRY(value_iter(backward));
  for (const PyValue& iv : order) {
    const int64_t i = iv.as_int();
    std::vector<PyValue> products;
    for (int64_t j = i + 1; j < n; ++j) {
      PyValue mij = OV_TRY(at(M, i, j));
      PyValue xj = OV_TRY(at(x, j));
      products.push_back(OV_TRY(py_mul(mij, xj)));
    }
    PyValue s = OV_TRY(py_sum(PyValue::new_list(std::move(products))));
    PyValue rhs = OV_TRY(at(M, i, n));
    PyValue num = OV_TRY(py_sub(rhs, s));
    PyValue mii = OV_TRY(at(M, i, i));
    PyValue xi = OV_TRY(py_truediv(num, mii));
    OV_TRY_VOID(set_item(x, iv, std::move(xi)));
  }
  return x;
}

namespace {

// math.fsum of a[s] * b[s] over the first m samples, each product formed in sample order.
PyResult fsum_of_products(const PyValue& a, const PyValue& b, int64_t m) {
  using namespace ov::py;
  std::vector<PyValue> products;
  products.reserve(static_cast<size_t>(m));
  for (int64_t s = 0; s < m; ++s) {
    PyValue u = OV_TRY(at(a, s));
    PyValue v = OV_TRY(at(b, s));
    products.push_back(OV_TRY(py_mul(u, v)));
  }
  return math_fsum_values(products);
}

}  // namespace

PyResult _regression_rows(const PyValue& cols, const PyValue& y) {
  using namespace ov::py;
  const int64_t p = OV_TRY(length(cols));
  const int64_t m = OV_TRY(length(y));
  std::vector<PyValue> a_rows;
  a_rows.reserve(static_cast<size_t>(p));
  for (int64_t i = 0; i < p; ++i) {
    PyValue ci = OV_TRY(at(cols, i));
    std::vector<PyValue> row;
    row.reserve(static_cast<size_t>(p));
    for (int64_t j = 0; j < p; ++j) {
      PyValue cj = OV_TRY(at(cols, j));
      row.push_back(OV_TRY(fsum_of_products(ci, cj, m)));
    }
    a_rows.push_back(PyValue::new_list(std::move(row)));
  }
  std::vector<PyValue> rhs;
  rhs.reserve(static_cast<size_t>(p));
  for (int64_t i = 0; i < p; ++i) {
    PyValue ci = OV_TRY(at(cols, i));
    rhs.push_back(OV_TRY(fsum_of_products(ci, y, m)));
  }
  return _lstsq_solve(PyValue::new_list(std::move(a_rows)), PyValue::new_list(std::move(rhs)));
}

namespace {

// The fit below on machine numbers, for three lists of finite floats of one length of at least
// 4: the normal equations, the elimination and the back substitution with the same operations in
// the same order, and the same steps counted (the list joins and repetitions, the pivot search's
// comparisons). Nothing when a refusal is due (the general path words it) or the budget does
// not hold the steps.
std::optional<PyResult> fit_f64(const PyValue& P_, const PyValue& Q_, const PyValue& V_) {
  const std::optional<std::vector<double>> P = finite_floats(P_), Q = finite_floats(Q_), V = finite_floats(V_);
  if (!P || !Q || !V) return std::nullopt;
  const size_t m = P->size();
  if (Q->size() != m || V->size() != m || m < 4 || 3 * m > ov::py::LIST_RESULT_MAX_ITEMS) return std::nullopt;
  constexpr size_t N = 3;
  CountedF64 c;
  c.steps += 4;  // 4 <= n, P + Q, (P + Q) + V, [1.0] * n

  const std::vector<double> ones(m, 1.0);
  const std::array<const std::vector<double>*, N> cols = {&*Q, &*V, &ones};
  std::vector<double> products(m);
  const auto normal_sum = [&](const std::vector<double>& a, const std::vector<double>& b) {
    for (size_t s = 0; s < m; ++s) products[s] = c.mul(a[s], b[s]);
    return ov::py::math_fsum_f64(products);
  };
  std::array<std::array<double, N + 1>, N> M;  // the working copy, b appended to each row
  for (size_t i = 0; i < N; ++i)
    for (size_t j = 0; j < N; ++j) M[i][j] = normal_sum(*cols[i], *cols[j]);
  for (size_t i = 0; i < N; ++i) M[i][N] = normal_sum(*cols[i], *P);
  c.steps += N;  // each row joined with its b item

  double scale = std::fabs(M[0][0]);
  for (size_t i = 0; i < N; ++i)
    for (size_t j = 0; j < N; ++j)
      if (i + j > 0 && c.lt(scale, std::fabs(M[i][j]))) scale = std::fabs(M[i][j]);
  if (scale == 0.0) scale = 1.0;

  for (size_t k = 0; k < N; ++k) {
    size_t p = k;
    double best = std::fabs(M[k][k]);
    for (size_t r = k + 1; r < N; ++r) {
      if (c.lt(best, std::fabs(M[r][k]))) {
        p = r;
        best = std::fabs(M[r][k]);
      }
    }
    if (!c.lt(c.mul(1e-12, scale), std::fabs(M[p][k]))) return std::nullopt;
    std::swap(M[k], M[p]);
    for (size_t r = k + 1; r < N; ++r) {
      const double f = c.div(M[r][k], M[k][k]);
      if (f == 0) continue;
      for (size_t col = k; col <= N; ++col) M[r][col] = c.sub(M[r][col], c.mul(f, M[k][col]));
    }
  }

  std::array<double, N> x = {0.0, 0.0, 0.0};
  c.steps += 1;  // [0.0] * n
  for (size_t i = N; i-- > 0;) {
    ov::py::CompensatedSum sum;
    for (size_t j = i + 1; j < N; ++j) sum.add(c.mul(M[i][j], x[j]));
    const double s = sum.result();
    x[i] = c.div(c.sub(M[i][N], s), M[i][i]);
  }
  const double R = x[0], E = x[1], P0 = x[2];
  if (!c.lt(0, E)) return std::nullopt;
  const double compliance = c.div(1.0, E);
  if (!c.finish()) return std::nullopt;
  return _finish(output_dict({{"R", PyValue::from_float(R)},
                              {"C", PyValue::from_float(compliance)},
                              {"P0", PyValue::from_float(P0)}}));
}

}  // namespace

PyResult bmed_respiratory_mechanics_fit(const PyValue& P, const PyValue& Q, const PyValue& V) {
  using namespace ov::py;
  if (detail::compare_guard_open()) {
    if (std::optional<PyResult> fast = fit_f64(P, Q, V)) return std::move(*fast);
  }
  PyValue n = OV_TRY(py_len(P));
  PyValue nq = OV_TRY(py_len(Q));
  bool sized = value_eq(nq, n);
  if (sized) {
    PyValue nv = OV_TRY(py_len(V));
    sized = value_eq(nv, n);
  }
  if (sized) {
    PyValue enough = OV_TRY(py_le(int_value(4), n));
    sized = enough.as_bool();
  }
  OV_TRY(_require(sized, MSG_SAMPLES));

  PyValue pq = OV_TRY(py_add(P, Q));
  PyValue samples = OV_TRY(py_add(pq, V));
  const std::vector<PyValue> all = OV_TRY(value_iter(samples));
  for (const PyValue& s : all) OV_TRY(_finite("every sample", {s}));

  PyValue ones = OV_TRY(py_mul(PyValue::new_list({PyValue::from_float(1.0)}), n));
  PyValue cols = PyValue::new_list({Q, V, std::move(ones)});
  PyValue coeffs = OV_TRY(_regression_rows(cols, P));
  const std::vector<PyValue> rep = OV_TRY(value_iter(coeffs));
  if (rep.size() != 3) ov::py::internal_failure("the three-column fit did not return three coefficients");
  const PyValue& R = rep[0];
  const PyValue& E = rep[1];
  const PyValue& P0 = rep[2];

  // Also refuses an elastance that is not a number.
  PyValue positive = OV_TRY(py_lt(int_value(0), E));
  OV_TRY(_require(positive.as_bool(), MSG_ELASTANCE));
  PyValue compliance = OV_TRY(py_truediv(PyValue::from_float(1.0), E));
  return _finish(output_dict({{"R", R}, {"C", std::move(compliance)}, {"P0", P0}}));
}

}  // namespace bms
