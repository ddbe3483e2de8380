// Respiratory mechanics by least squares: the normal equations of P on (Q, V, 1) built from exact
// sums, solved by Gaussian elimination with partial pivoting. The fit and the solver are one body
// over the arithmetic; every step counts, so the work budget bounds a runaway fit like any other
// procedure code.
#include "bms/procedures/biomechanics/respiratory_mechanics.h"

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bms/procedures/arith.h"

namespace bms {

namespace {

using ov::py::Result;

constexpr std::string_view MSG_SAMPLES = "give at least four samples of P, Q and V";
constexpr std::string_view MSG_SINGULAR = "the equations are singular (the data do not determine the parameters)";
constexpr std::string_view MSG_ELASTANCE = "the fitted elastance is not positive";
constexpr std::string_view MSG_FLOAT_ARITY = "float() takes one argument";
constexpr double PIVOT_TOLERANCE = 1e-12;

// len(v) as a machine integer; lists never hold more than a 64-bit count.
Result<int64_t> length(const PyValue& v) {
  PyValue n = OV_TRY(ov::py::py_len(v));
  return n.as_int();
}

// The elimination with partial pivoting and the back substitution on M, the n rows of A each
// followed by its item of b (n + 1 columns, row by row); `magnitudes` are abs() of A's items, whose
// largest sets the singularity threshold. x receives the n coefficients.
template <class A>
typename A::template Result<void> solve(A& a, typename A::Vec& M, size_t n, const typename A::Vec& magnitudes,
                                        typename A::Vec& x) {
  const size_t w = n + 1;
  // The singularity threshold is relative to the largest entry of A, the same for every column;
  // max() keeps the first of equal entries.
  auto scale = a.f(1.0);
  if (!magnitudes.empty()) {
    size_t best = 0;
    for (size_t i = 1; i < magnitudes.size(); ++i) {
      const bool larger = OV_TRY(a.lt(magnitudes[best], magnitudes[i]));
      if (larger) best = i;
    }
    scale = magnitudes[best];
  }
  if (a.eq(scale, a.i(0))) scale = a.f(1.0);

  for (size_t k = 0; k < n; ++k) {
    // On equal keys the earliest row stays the pivot.
    size_t p = k;
    auto best = OV_TRY(a.abs(M[k * w + k]));
    for (size_t r = k + 1; r < n; ++r) {
      auto key = OV_TRY(a.abs(M[r * w + k]));
      const bool larger = OV_TRY(a.lt(best, key));
      if (larger) {
        p = r;
        best = key;
      }
    }
    // The same threshold for every column, but formed afresh each time: one counted step each.
    auto threshold = OV_TRY(a.mul(a.f(PIVOT_TOLERANCE), scale));
    auto pivot_abs = OV_TRY(a.abs(M[p * w + k]));
    const bool big_enough = OV_TRY(a.lt(threshold, pivot_abs));
    OV_TRY(a.require(big_enough, MSG_SINGULAR));
    for (size_t c = 0; c < w; ++c) std::swap(M[k * w + c], M[p * w + c]);

    for (size_t r = k + 1; r < n; ++r) {
      auto f = OV_TRY(a.div(M[r * w + k], M[k * w + k]));
      if (a.eq(f, a.i(0))) continue;
      for (size_t c = k; c <= n; ++c) {
        auto step = OV_TRY(a.mul(f, M[k * w + c]));
        auto updated = OV_TRY(a.sub(M[r * w + c], step));
        M[r * w + c] = updated;
      }
    }
  }

  OV_TRY(a.count_step());  // [0.0] * n
  x.assign(n, a.f(0.0));
  for (size_t i = n; i-- > 0;) {
    typename A::Vec products;
    products.reserve(n - i);
    for (size_t j = i + 1; j < n; ++j) {
      auto product = OV_TRY(a.mul(M[i * w + j], x[j]));
      products.push_back(product);
    }
    auto s = OV_TRY(a.sum(products));
    auto num = OV_TRY(a.sub(M[i * w + n], s));
    auto xi = OV_TRY(a.div(num, M[i * w + i]));
    x[i] = xi;
  }
  return {};
}

}  // namespace

PyValue float_fn() {
  return PyValue::new_function([](std::span<const PyValue> args) -> PyResult {
    if (args.empty()) return ov::py::type_error(std::string(MSG_FLOAT_ARITY));
    return ov::py::py_float(args[0]);
  });
}

PyResult _lstsq_solve(const PyValue& A, const PyValue& b) {
  using namespace ov::py;
  const int64_t n = OV_TRY(length(A));
  const std::vector<PyValue> rows = OV_TRY(value_iter(A));

  // The working copy: each row of A as floats, with b[i] appended as the augmented column.
  std::vector<PyValue> M;
  M.reserve(rows.size() * (rows.size() + 1));
  for (size_t i = 0; i < rows.size(); ++i) {
    MapState state;
    state.items = OV_TRY(value_iter(rows[i]));
    state.fn = float_fn();
    const size_t before = M.size();
    while (std::optional<PyValue> v = py_map_next(state)) M.push_back(std::move(*v));
    if (state.error) return std::unexpected(std::move(*state.error));
    PyValue bi = OV_TRY(py_getitem(b, int_value(static_cast<int64_t>(i))));
    PyValue bf = OV_TRY(py_float(bi));
    OV_TRY_VOID(work_step());  // the row joined with its item of b
    // The solver reads n + 1 columns of every row.
    if (M.size() - before != rows.size()) return index_error();
    M.push_back(std::move(bf));
  }
  std::vector<PyValue> magnitudes;
  for (const PyValue& row : rows) {
    std::vector<PyValue> items = OV_TRY(value_iter(row));
    for (const PyValue& v : items) magnitudes.push_back(OV_TRY(py_abs(v)));
  }
  ValueArith a;
  std::vector<PyValue> x;
  OV_TRY_VOID(solve(a, M, static_cast<size_t>(n), magnitudes, x));
  return PyValue::new_list(std::move(x));
}

namespace {

// math.fsum of a[s] * b[s] over the samples, each product formed in sample order.
template <class A>
typename A::template Result<typename A::Num> fsum_of_products(A& a, const typename A::Items& x,
                                                              const typename A::Items& y) {
  typename A::Sum products;
  products.reserve(y.size());
  for (size_t s = 0; s < y.size(); ++s) {
    auto product = OV_TRY(a.mul(x[s], y[s]));
    products.add(product);
  }
  return a.fsum(products);
}

struct MechanicsFit {
  static constexpr std::array KEYS = {std::string_view("R"), std::string_view("C"), std::string_view("P0")};
  static constexpr size_t N = 3;

  template <class A>
  static Outputs<A, 3> body(A& a, const PyValue& P_arg, const PyValue& Q_arg, const PyValue& V_arg) {
    auto P = OV_TRY(a.list(P_arg));
    auto Q = OV_TRY(a.list(Q_arg));
    auto V = OV_TRY(a.list(V_arg));
    auto n = OV_TRY(a.len(P));
    auto nq = OV_TRY(a.len(Q));
    bool sized = a.eq(nq, n);
    if (sized) {
      auto nv = OV_TRY(a.len(V));
      sized = a.eq(nv, n);
    }
    if (sized) sized = OV_TRY(a.le(a.i(4), n));
    OV_TRY(a.require(sized, MSG_SAMPLES));

    auto pq = OV_TRY(a.join(P, Q));
    auto samples = OV_TRY(a.join(pq, V));
    auto all = OV_TRY(a.items(samples));
    for (size_t i = 0; i < all.size(); ++i) OV_TRY(a.finite("every sample", {all[i]}));

    auto ones = OV_TRY(a.repeat(a.f(1.0), n));
    auto qs = OV_TRY(a.items(Q));
    auto vs = OV_TRY(a.items(V));
    auto os = OV_TRY(a.items(ones));
    auto ps = OV_TRY(a.items(P));
    const std::array<const decltype(qs)*, N> cols = {&qs, &vs, &os};

    // The normal equations row by row, then their right-hand side, each joined to its row.
    typename A::Vec M;
    M.assign(N * (N + 1), a.f(0.0));
    typename A::Vec magnitudes;
    magnitudes.reserve(N * N);
    for (size_t i = 0; i < N; ++i)
      for (size_t j = 0; j < N; ++j) M[i * (N + 1) + j] = OV_TRY(fsum_of_products(a, *cols[i], *cols[j]));
    for (size_t i = 0; i < N; ++i) M[i * (N + 1) + N] = OV_TRY(fsum_of_products(a, *cols[i], ps));
    for (size_t i = 0; i < N; ++i) OV_TRY(a.count_step());
    for (size_t i = 0; i < N; ++i) {
      for (size_t j = 0; j < N; ++j) {
        auto magnitude = OV_TRY(a.abs(M[i * (N + 1) + j]));
        magnitudes.push_back(magnitude);
      }
    }
    typename A::Vec x;
    OV_TRY(solve(a, M, N, magnitudes, x));
    auto R = x[0];
    auto E = x[1];
    auto P0 = x[2];

    // Also refuses an elastance that is not a number.
    const bool positive = OV_TRY(a.lt(a.i(0), E));
    OV_TRY(a.require(positive, MSG_ELASTANCE));
    auto compliance = OV_TRY(a.div(a.f(1.0), E));
    return std::array{R, compliance, P0};
  }
};

}  // namespace

PyResult bmed_respiratory_mechanics_fit(const PyValue& P, const PyValue& Q, const PyValue& V) {
  return compute<MechanicsFit>(P, Q, V);
}

}  // namespace bms
