// Taylor-series integration of the SEIR system. The coefficients come from the Cauchy products
// of s and i (exact sums, rounded once), the step length from the size of the series' last two
// terms against a 1e-17 relative tail, and the peak from bisection on the series of
// g = k e - i (di/dtau) inside the step where it turns from positive to non-positive.
#include "bms/procedures/epidemic_models/seir_taylor.h"

#include <array>
#include <utility>
#include <vector>

#include "ov/py/builtins.h"
#include "ov/py/compare.h"
#include "ov/py/convert.h"
#include "ov/py/fsum.h"
#include "ov/py/methods.h"
#include "ov/py/ops.h"
#include "ov/py/subscript.h"

namespace bms {

namespace {

using ov::py::Result;

constexpr std::string_view MSG_NEVER_RISES = "no epidemic peak: the infectious fraction never rises";
constexpr double STEP_CAP = 2.0;
constexpr double TAIL_TOLERANCE = 1e-17;
constexpr int64_t STEP_LIMIT = 200000;
constexpr double TIME_CAP = 100000.0;
constexpr double GROWTH_THRESHOLD = 1.0;
constexpr int64_t BISECTION_LIMIT = 200;

Result<void> append(const PyValue& list, PyValue item) {
  const std::array<PyValue, 1> args = {std::move(item)};
  OV_TRY(ov::py::call_method(list, "append", args));
  return {};
}

// The series with coefficients `a` at x, through the function value as the integrator calls it.
PyResult eval_at(const PyValue& fn, const PyValue& a, const PyValue& x) {
  const std::array<PyValue, 2> args = {a, x};
  return ov::py::py_call(fn, args);
}

std::unexpected<ov::py::PyErr> never_rises() { return ov::py::value_error(std::string(MSG_NEVER_RISES)); }

// The step length that keeps the tail of every series below 1e-17 of its current value.
PyResult step_length(const std::array<const PyValue*, 3>& lists, const PyValue& N, int64_t order) {
  using namespace ov::py;
  PyValue h = PyValue::from_float(STEP_CAP);
  for (const PyValue* X : lists) {
    PyValue last = OV_TRY(at(*X, order));
    PyValue A = OV_TRY(py_abs(last));
    PyValue before = OV_TRY(at(*X, order - 1));
    PyValue B = PyValue::from_float(0.0);
    if (value_is_true(before)) {
      PyValue magnitude = OV_TRY(py_abs(before));
      PyValue n_minus_1 = OV_TRY(py_sub(N, int_value(1)));
      PyValue power = OV_TRY(py_truediv(N, n_minus_1));
      B = OV_TRY(py_pow_shift(magnitude, power));
    }
    const std::array<PyValue, 2> pair = {std::move(A), std::move(B)};
    PyValue m = OV_TRY(py_min_max(pair, true));
    const bool m_positive = OV_TRY(positive(m));
    if (!m_positive) continue;
    PyValue current = OV_TRY(at(*X, 0));
    const bool current_positive = OV_TRY(positive(current));
    if (!current_positive) continue;
    PyValue scaled = OV_TRY(py_mul(PyValue::from_float(TAIL_TOLERANCE), current));
    PyValue ratio = OV_TRY(py_truediv(scaled, m));
    PyValue root = OV_TRY(py_truediv(PyValue::from_float(1.0), N));
    PyValue bound = OV_TRY(py_pow_shift(ratio, root));
    const std::array<PyValue, 2> candidates = {std::move(h), std::move(bound)};
    h = OV_TRY(py_min_max(candidates, false));
  }
  return h;
}

}  // namespace

PyResult series_eval(const PyValue& a, const PyValue& x) {
  using namespace ov::py;
  PyValue len = OV_TRY(py_len(a));
  const int64_t n = OV_TRY(value_to_i64(len));
  // The terms are added left to right from the int 0, with no compensation: the series is
  // summed as its model states, not as the built-in sum (which compensates floats) would.
  PyValue total = PyValue::from_int(0);
  for (int64_t j = 0; j < n; ++j) {
    PyValue coefficient = OV_TRY(at(a, j));
    PyValue power = OV_TRY(py_pow_shift(x, int_value(j)));
    PyValue term = OV_TRY(py_mul(coefficient, power));
    total = OV_TRY(py_add(total, term));
  }
  return total;
}

PyValue series_eval_fn() {
  return PyValue::new_function([](std::span<const PyValue> args) -> PyResult {
    const PyValue a = args.size() > 0 ? args[0] : PyValue::none();
    const PyValue x = args.size() > 1 ? args[1] : PyValue::none();
    return series_eval(a, x);
  });
}

PyResult _seir_taylor_peak(const PyValue& R0, const PyValue& k, const PyValue& s0, const PyValue& e0,
                           const PyValue& i0, const PyValue& N) {
  using namespace ov::py;
  const int64_t order = OV_TRY(value_to_i64(N));
  PyValue s = s0, e = e0, i = i0, t = PyValue::from_float(0.0);
  PyValue ke0 = OV_TRY(py_mul(k, e));
  PyValue g0 = OV_TRY(py_sub(ke0, i));
  bool rising = OV_TRY(positive(g0));

  for (int64_t step = 0; step < STEP_LIMIT; ++step) {
    const PyValue S = PyValue::new_list({s});
    const PyValue E = PyValue::new_list({e});
    const PyValue I = PyValue::new_list({i});
    for (int64_t n = 0; n < order; ++n) {
      std::vector<PyValue> products;
      products.reserve(static_cast<size_t>(n + 1));
      for (int64_t j = 0; j <= n; ++j) {
        PyValue sj = OV_TRY(at(S, j));
        PyValue ij = OV_TRY(at(I, n - j));
        products.push_back(OV_TRY(py_mul(sj, ij)));
      }
      PyValue p = OV_TRY(math_fsum_values(products));
      const PyValue divisor = int_value(n + 1);

      PyValue neg_r0 = OV_TRY(py_neg(R0));
      PyValue ds = OV_TRY(py_mul(neg_r0, p));
      OV_TRY_VOID(append(S, OV_TRY(py_truediv(ds, divisor))));

      PyValue en = OV_TRY(at(E, n));
      PyValue infection = OV_TRY(py_mul(R0, p));
      PyValue ke = OV_TRY(py_mul(k, en));
      PyValue de = OV_TRY(py_sub(infection, ke));
      OV_TRY_VOID(append(E, OV_TRY(py_truediv(de, divisor))));

      PyValue en_again = OV_TRY(at(E, n));
      PyValue in = OV_TRY(at(I, n));
      PyValue onset = OV_TRY(py_mul(k, en_again));
      PyValue di = OV_TRY(py_sub(onset, in));
      OV_TRY_VOID(append(I, OV_TRY(py_truediv(di, divisor))));
    }

    PyValue h = OV_TRY(step_length({&S, &E, &I}, N, order));

    std::vector<PyValue> g_coefficients;
    g_coefficients.reserve(static_cast<size_t>(order + 1));
    for (int64_t j = 0; j <= order; ++j) {
      PyValue ej = OV_TRY(at(E, j));
      PyValue ij = OV_TRY(at(I, j));
      PyValue kej = OV_TRY(py_mul(k, ej));
      g_coefficients.push_back(OV_TRY(py_sub(kej, ij)));
    }
    const PyValue G = PyValue::new_list(std::move(g_coefficients));
    const PyValue eval = series_eval_fn();
    PyValue g1 = OV_TRY(eval_at(eval, G, h));

    if (!rising) {
      // Once i rises the step is completed in full, so a minimum of i inside it is passed over.
      const bool g1_positive = OV_TRY(positive(g1));
      if (g1_positive) rising = true;
    } else {
      PyValue falls = OV_TRY(py_le(g1, int_value(0)));
      if (falls.as_bool()) {
        // The maximum lies in this step: the sign change of g on [0, h].
        PyValue lo = PyValue::from_float(0.0), hi = h;
        const PyValue half = PyValue::from_float(0.5);
        for (int64_t b = 0; b < BISECTION_LIMIT; ++b) {
          PyValue sum = OV_TRY(py_add(lo, hi));
          PyValue mid = OV_TRY(py_mul(half, sum));
          PyValue at_end = OV_TRY(py_contains(PyValue::new_tuple({lo, hi}), mid));
          if (value_is_true(at_end)) break;
          PyValue gm = OV_TRY(eval_at(eval, G, mid));
          const bool up = OV_TRY(positive(gm));
          if (up) {
            lo = std::move(mid);
          } else {
            hi = std::move(mid);
          }
        }
        PyValue sum = OV_TRY(py_add(lo, hi));
        PyValue r = OV_TRY(py_mul(half, sum));
        PyValue tau = OV_TRY(py_add(t, r));
        PyValue sr = OV_TRY(eval_at(eval, S, r));
        PyValue er = OV_TRY(eval_at(eval, E, r));
        PyValue ir = OV_TRY(eval_at(eval, I, r));
        return PyValue::new_tuple({std::move(tau), std::move(sr), std::move(er), std::move(ir)});
      }
    }

    s = OV_TRY(eval_at(eval, S, h));
    e = OV_TRY(eval_at(eval, E, h));
    i = OV_TRY(eval_at(eval, I, h));
    t = OV_TRY(py_add(t, h));
    if (!rising) {
      PyValue r0s = OV_TRY(py_mul(R0, s));
      PyValue spent = OV_TRY(py_le(r0s, PyValue::from_float(GROWTH_THRESHOLD)));
      if (spent.as_bool()) return never_rises();
    }
    PyValue late = OV_TRY(py_lt(PyValue::from_float(TIME_CAP), t));
    if (late.as_bool()) return never_rises();
  }
  return never_rises();
}

}  // namespace bms
