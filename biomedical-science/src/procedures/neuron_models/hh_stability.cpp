// Stability of the Hodgkin-Huxley zero-current state. The characteristic polynomial comes from
// the Faddeev-LeVerrier recurrence rather than from eigenvalues, so the test is a handful of
// runtime products and strict comparisons with no tolerance: a tie counts as not stable.
#include "bms/procedures/neuron_models/hh_stability.h"

#include <array>
#include <utility>
#include <vector>

#include "bms/procedures/neuron_models/hh_rates.h"
#include "bms/procedures/neuron_models/neuron_constants.h"
#include "ov/py/compare.h"
#include "ov/py/ops.h"
#include "ov/py/subscript.h"

namespace bms {

namespace {

using ov::py::py_add;
using ov::py::py_mul;
using ov::py::py_neg;
using ov::py::py_sub;
using ov::py::py_truediv;

// The state (v, m, h, n), so J and every matrix of the recurrence is 4 by 4.
constexpr size_t N = 4;
using Matrix = std::array<std::array<PyValue, N>, N>;

// alpha * (1 - x) - beta * x, the relaxation of one gate.
PyResult gate_rate(const PyValue& pair, const PyValue& x) {
  std::vector<PyValue> ab = OV_TRY(unpack_exact(pair, 2));
  PyValue open = OV_TRY(py_sub(int_value(1), x));
  PyValue in = OV_TRY(py_mul(ab[0], open));
  PyValue out = OV_TRY(py_mul(ab[1], x));
  return py_sub(in, out);
}

// The right-hand side d(v, m, h, n)/dt. Conductances and reversals are read by index 0, 1, 2 as
// sodium, potassium and leak, in mS/cm^2 and mV.
struct HhRhsFn {
  PyValue conductances;
  PyValue reversals;

  PyResult operator()(std::span<const PyValue> args) const {
    const PyValue y = args.empty() ? PyValue::none() : args[0];
    std::vector<PyValue> state = OV_TRY(unpack_exact(y, 4));
    const PyValue& v = state[0];
    const PyValue& m = state[1];
    const PyValue& h = state[2];
    const PyValue& n = state[3];
    PyValue rates = OV_TRY(_hh_rates(v));
    std::vector<PyValue> pairs = OV_TRY(unpack_exact(rates, 3));

    PyValue g0 = OV_TRY(ov::py::py_getitem(conductances, int_value(0)));
    // The sodium exponent here is fixed at 3, whatever mpow the resting search used.
    PyValue m3 = OV_TRY(py_pow_shift(m, int_value(3)));
    PyValue na1 = OV_TRY(py_mul(g0, m3));
    PyValue na2 = OV_TRY(py_mul(na1, h));
    PyValue e0 = OV_TRY(ov::py::py_getitem(reversals, int_value(0)));
    PyValue na_drive = OV_TRY(py_sub(v, e0));
    PyValue i_na = OV_TRY(py_mul(na2, na_drive));

    PyValue g1 = OV_TRY(ov::py::py_getitem(conductances, int_value(1)));
    PyValue n4 = OV_TRY(py_pow_shift(n, int_value(4)));
    PyValue k1 = OV_TRY(py_mul(g1, n4));
    PyValue e1 = OV_TRY(ov::py::py_getitem(reversals, int_value(1)));
    PyValue k_drive = OV_TRY(py_sub(v, e1));
    PyValue i_k = OV_TRY(py_mul(k1, k_drive));
    PyValue current = OV_TRY(py_add(i_na, i_k));

    PyValue g2 = OV_TRY(ov::py::py_getitem(conductances, int_value(2)));
    PyValue e2 = OV_TRY(ov::py::py_getitem(reversals, int_value(2)));
    PyValue l_drive = OV_TRY(py_sub(v, e2));
    PyValue i_l = OV_TRY(py_mul(g2, l_drive));
    current = OV_TRY(py_add(current, i_l));

    // Unit membrane capacitance (1 uF/cm^2): no factor on the voltage equation.
    PyValue dv = OV_TRY(py_neg(current));
    // pairs come from _hh_rates in the order m, h, n, matching the order of state.
    PyValue dm = OV_TRY(gate_rate(pairs[0], m));
    PyValue dh = OV_TRY(gate_rate(pairs[1], h));
    PyValue dn = OV_TRY(gate_rate(pairs[2], n));
    return PyValue::new_list({std::move(dv), std::move(dm), std::move(dh), std::move(dn)});
  }
};

Matrix zero_matrix() {
  Matrix z;
  // Float zeros, so that adding ck below gives float entries off the diagonal as well.
  for (auto& row : z) row.fill(float_value(0.0));
  return z;
}

// The SI conductances as mS/cm^2 and the SI potentials as mV, in the order given.
PyResult scaled_tuple(std::initializer_list<const PyValue*> xs, double by, bool divide) {
  std::vector<PyValue> out;
  for (const PyValue* x : xs) {
    PyResult s = divide ? py_truediv(*x, float_value(by)) : py_mul(*x, float_value(by));
    // Stops at the first failed operation and returns its error.
    if (!s) return s;
    out.push_back(std::move(*s));
  }
  return PyValue::new_tuple(std::move(out));
}

// A list of four values from the right-hand side, read by subscript.
PyResult item(const PyValue& list, size_t k) { return ov::py::py_getitem(list, int_value(static_cast<int64_t>(k))); }

// lo < x as a plain bool.
ov::py::Result<bool> below(const PyValue& lo, const PyValue& x) {
  PyValue c = OV_TRY(ov::py::py_lt(lo, x));
  return c.as_bool();
}

}  // namespace

PyValue make_hh_rhs_fn(PyValue conductances, PyValue reversals) {
  return PyValue::new_function(HhRhsFn{std::move(conductances), std::move(reversals)});
}

PyResult _hh_stable(const PyValue& v, const PyValue& gNa, const PyValue& gK, const PyValue& gL, const PyValue& ENa,
                    const PyValue& EK, const PyValue& EL) {
  PyValue G = OV_TRY(scaled_tuple({&gNa, &gK, &gL}, 10.0, true));
  PyValue E = OV_TRY(scaled_tuple({&ENa, &EK, &EL}, 1000.0, false));
  const PyValue rhs = make_hh_rhs_fn(std::move(G), std::move(E));

  PyValue rates = OV_TRY(_hh_rates(v));
  std::vector<PyValue> pairs = OV_TRY(unpack_exact(rates, 3));
  std::array<PyValue, N> y0;
  y0[0] = v;
  // Each gate is set to its steady state at v, so y0 is the fixed point whose stability is tested.
  for (size_t k = 0; k < 3; ++k) y0[k + 1] = OV_TRY(hh_gate_steady(pairs[k]));

  // Absolute steps: 1e-06 mV for the potential, 1e-08 for each gate.
  Matrix J = zero_matrix();
  for (size_t j = 0; j < N; ++j) {
    // Central differences give J[r][j] = (f(y0 + h e_j) - f(y0 - h e_j)) / (2h), with an error of
    // order h^2.
    PyValue h = OV_TRY(py_mul(float_value(1e-06), float_value(j == 0 ? 1.0 : 0.01)));
    // Fresh copies for each column, so only component j is displaced.
    std::vector<PyValue> yp(y0.begin(), y0.end());
    std::vector<PyValue> ym(y0.begin(), y0.end());
    yp[j] = OV_TRY(py_add(yp[j], h));
    ym[j] = OV_TRY(py_sub(ym[j], h));
    const PyValue yp_list = PyValue::new_list(std::move(yp));
    const PyValue ym_list = PyValue::new_list(std::move(ym));
    PyValue fp = OV_TRY(ov::py::py_call(rhs, std::span<const PyValue>(&yp_list, 1)));
    PyValue fm = OV_TRY(ov::py::py_call(rhs, std::span<const PyValue>(&ym_list, 1)));
    for (size_t r = 0; r < N; ++r) {
      PyValue a = OV_TRY(item(fp, r));
      PyValue b = OV_TRY(item(fm, r));
      PyValue diff = OV_TRY(py_sub(a, b));
      PyValue width = OV_TRY(py_mul(int_value(2), h));
      J[r][j] = OV_TRY(py_truediv(diff, width));
    }
  }

  // Faddeev-LeVerrier: det(lambda I - J) = lambda^4 + c1 lambda^3 + c2 lambda^2 + c3 lambda + c4.
  Matrix M = zero_matrix();
  std::array<PyValue, N> c;
  // With M_0 = I: AM_k = J M_(k-1), c_k = -tr(AM_k)/k, M_k = AM_k + c_k I. For k = 1 the product
  // is J itself, so the initial zero M is never read. Check with J = [a] (1 by 1): c1 = -a, giving
  // det(lambda - a).
  for (size_t k = 1; k <= N; ++k) {
    Matrix AM;
    if (k == 1) {
      AM = J;
    } else {
      for (size_t r = 0; r < N; ++r)
        for (size_t col = 0; col < N; ++col) {
          PyValue sum = int_value(0);
          for (size_t l = 0; l < N; ++l) {
            PyValue p = OV_TRY(py_mul(J[r][l], M[l][col]));
            sum = OV_TRY(py_add(sum, p));
          }
          AM[r][col] = std::move(sum);
        }
    }
    PyValue trace = int_value(0);
    for (size_t d = 0; d < N; ++d) trace = OV_TRY(py_add(trace, AM[d][d]));
    PyValue neg = OV_TRY(py_neg(trace));
    PyValue ck = OV_TRY(py_truediv(neg, int_value(static_cast<int64_t>(k))));
    for (size_t r = 0; r < N; ++r)
      for (size_t col = 0; col < N; ++col) M[r][col] = OV_TRY(py_add(AM[r][col], r == col ? ck : float_value(0.0)));
    c[k - 1] = std::move(ck);
  }

  // Routh-Hurwitz for a quartic, stopping at the first condition that fails.
  const PyValue& a1 = c[0];
  const PyValue& a2 = c[1];
  const PyValue& a3 = c[2];
  const PyValue& a4 = c[3];
  // Hurwitz conditions for the quartic: a1, a2, a3, a4 > 0, a1 a2 > a3, and a1 a2 a3 > a3^2 + a1^2
  // a4. All comparisons are strict, so a coefficient exactly 0 gives false.
  for (const PyValue* a : {&a1, &a2, &a3, &a4}) {
    bool positive = OV_TRY(below(int_value(0), *a));
    if (!positive) return PyValue::from_bool(false);
  }
  PyValue a1a2 = OV_TRY(py_mul(a1, a2));
  bool fifth = OV_TRY(below(a3, a1a2));
  if (!fifth) return PyValue::from_bool(false);
  // The product a1 a2 is formed again rather than reused.
  PyValue a1a2_again = OV_TRY(py_mul(a1, a2));
  PyValue right = OV_TRY(py_mul(a1a2_again, a3));
  PyValue a3a3 = OV_TRY(py_mul(a3, a3));
  PyValue a1a1 = OV_TRY(py_mul(a1, a1));
  PyValue a1a1a4 = OV_TRY(py_mul(a1a1, a4));
  PyValue left = OV_TRY(py_add(a3a3, a1a1a4));
  return ov::py::py_lt(left, right);
}

}  // namespace bms
