// The steady-state Hodgkin-Huxley current and its closure. The closure binds its arguments the
// way a Python call with one keyword does, so that captures of the wrong shape fail with the
// same Type errors a Python caller would see.
#include "bms/procedures/neuron_models/hh_current.h"

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bms/procedures/float_fast.h"
#include "bms/procedures/neuron_models/hh_rates.h"
#include "bms/procedures/neuron_models/neuron_constants.h"
#include "ov/engine/border.h"
#include "ov/py/compare.h"
#include "ov/py/context.h"
#include "ov/py/iter.h"
#include "ov/py/ops.h"
#include "ov/py/power.h"

namespace bms {

namespace {

using ov::py::py_add;
using ov::py::py_mul;
using ov::py::py_sub;

constexpr std::array<std::string_view, 7> IV_PARAMS = {"v", "gna", "gk", "gl", "ena", "ek", "el"};
constexpr std::string_view IV_MISSING = "_hh_iv() missing argument ";
constexpr std::string_view IV_TOO_MANY = "_hh_iv() takes fewer positional arguments";
constexpr std::string_view IV_UNEXPECTED = "_hh_iv() got an unexpected keyword argument";
constexpr int64_t K_GATE_POWER = 4;
constexpr int64_t DEFAULT_MPOW = 3;

struct HhIvFn {
  PyValue conductances;
  PyValue reversals;
  PyValue mpow;

  PyResult operator()(std::span<const PyValue> args) const {
    // Two captures of three items each make seven positional arguments and mpow the keyword:
    // bound in place, as the general binding below would bind them.
    if (conductances.is(ov::py::Tag::Tuple) && reversals.is(ov::py::Tag::Tuple)) {
      const std::vector<PyValue>& g = conductances.tuple().items;
      const std::vector<PyValue>& e = reversals.tuple().items;
      if (g.size() == 3 && e.size() == 3)
        return _hh_iv(args.empty() ? PyValue::none() : args[0], g[0], g[1], g[2], e[0], e[1], e[2], mpow);
    }
    std::vector<PyValue> positional;
    positional.push_back(args.empty() ? PyValue::none() : args[0]);
    for (const PyValue* capture : {&conductances, &reversals}) {
      std::vector<PyValue> items = OV_TRY(ov::py::value_iter(*capture));
      for (PyValue& item : items) positional.push_back(std::move(item));
    }
    std::vector<ov::py::DictEntry> keywords;
    keywords.push_back({PyValue::new_str("mpow"), mpow});

    std::array<PyValue, 8> bound;
    for (size_t i = 0; i < IV_PARAMS.size(); ++i) {
      if (i < positional.size()) {
        bound[i] = positional[i];
      } else if (std::optional<PyValue> kw = ov::py::dict_remove_str(keywords, IV_PARAMS[i])) {
        bound[i] = std::move(*kw);
      } else {
        return ov::py::type_error(std::string(IV_MISSING) + std::string(IV_PARAMS[i]));
      }
    }
    if (positional.size() >= 8) {
      bound[7] = positional[7];
    } else if (std::optional<PyValue> kw = ov::py::dict_remove_str(keywords, "mpow")) {
      bound[7] = std::move(*kw);
    } else {
      bound[7] = PyValue::from_int(DEFAULT_MPOW);
    }
    if (positional.size() > 8) return ov::py::type_error(std::string(IV_TOO_MANY));
    if (!keywords.empty()) return ov::py::type_error(std::string(IV_UNEXPECTED));
    return _hh_iv(bound[0], bound[1], bound[2], bound[3], bound[4], bound[5], bound[6], bound[7]);
  }
};

// The current of _hh_iv below in binary64, when every argument is a float but mpow an int and v
// is finite: the rates of hh_rates_f64, then each operation the general path applies, in its
// order, so the bits are the same. The work steps are tallied as it goes and counted at once at
// the end, only when no operation failed and the budget holds them all, so that the general path
// words any failure and stops at the very step it would stop at. Nothing, with nothing counted,
// otherwise.
std::optional<PyValue> fast_iv(const PyValue& v_, const PyValue& gna_, const PyValue& gk_, const PyValue& gl_,
                               const PyValue& ena_, const PyValue& ek_, const PyValue& el_, const PyValue& mpow_) {
  const auto x = float_args(v_, gna_, gk_, gl_, ena_, ek_, el_);
  if (!x || !mpow_.is(ov::py::Tag::Int)) return std::nullopt;
  const auto [v, gna, gk, gl, ena, ek, el] = *x;
  if (!std::isfinite(v)) return std::nullopt;
  CountedF64 c;
  const HhRatesF64 r = hh_rates_f64(v, c);
  const double m_inf = hh_gate_steady_f64(r.alpha_m, r.beta_m, c);
  const double h_inf = hh_gate_steady_f64(r.alpha_h, r.beta_h, c);
  const double n_inf = hh_gate_steady_f64(r.alpha_n, r.beta_n, c);
  const double m_pow = c.pow(m_inf, mpow_.as_int());
  const double i_na = c.mul(c.mul(c.mul(gna, m_pow), h_inf), c.sub(v, ena));
  const double n_pow = c.pow(n_inf, K_GATE_POWER);
  const double i_k = c.mul(c.mul(gk, n_pow), c.sub(v, ek));
  const double i_l = c.mul(gl, c.sub(v, el));
  const double current = c.add(c.add(i_na, i_k), i_l);
  if (!c.finish()) return std::nullopt;
  return PyValue::from_float(current);
}

}  // namespace

PyResult _hh_iv(const PyValue& v, const PyValue& gna, const PyValue& gk, const PyValue& gl, const PyValue& ena,
                const PyValue& ek, const PyValue& el, const PyValue& mpow) {
  if (std::optional<PyValue> fast = fast_iv(v, gna, gk, gl, ena, ek, el, mpow)) return std::move(*fast);
  HhRates rates = OV_TRY(hh_rate_values(v));
  PyValue m_inf = OV_TRY(hh_gate_steady(rates.alpha_m, rates.beta_m));
  PyValue h_inf = OV_TRY(hh_gate_steady(rates.alpha_h, rates.beta_h));
  PyValue n_inf = OV_TRY(hh_gate_steady(rates.alpha_n, rates.beta_n));

  PyValue m_pow = OV_TRY(py_pow_shift(m_inf, mpow));
  PyValue na1 = OV_TRY(py_mul(gna, m_pow));
  PyValue na2 = OV_TRY(py_mul(na1, h_inf));
  PyValue na_drive = OV_TRY(py_sub(v, ena));
  PyValue i_na = OV_TRY(py_mul(na2, na_drive));

  PyValue n_pow = OV_TRY(py_pow_shift(n_inf, PyValue::from_int(K_GATE_POWER)));
  PyValue k1 = OV_TRY(py_mul(gk, n_pow));
  PyValue k_drive = OV_TRY(py_sub(v, ek));
  PyValue i_k = OV_TRY(py_mul(k1, k_drive));

  PyValue l_drive = OV_TRY(py_sub(v, el));
  PyValue i_l = OV_TRY(py_mul(gl, l_drive));

  PyValue ionic = OV_TRY(py_add(i_na, i_k));
  return py_add(ionic, i_l);
}

PyValue make_hh_iv_fn(PyValue conductances, PyValue reversals, PyValue mpow) {
  return PyValue::new_function(HhIvFn{std::move(conductances), std::move(reversals), std::move(mpow)});
}

}  // namespace bms
