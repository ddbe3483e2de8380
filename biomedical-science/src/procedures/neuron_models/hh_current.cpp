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

#include "bms/procedures/neuron_models/hh_rates.h"
#include "bms/procedures/neuron_models/neuron_constants.h"
#include "ov/engine/border.h"
#include "ov/py/compare.h"
#include "ov/py/context.h"
#include "ov/py/iter.h"
#include "ov/py/ops.h"
#include "ov/py/power.h"
#include "ov/pymath/f64.h"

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

// The current of _hh_iv below in binary64, for the case in which none of its operations can
// fail: every argument a float but mpow an int, and every value on the way finite with no zero
// divisor. Each operation is the one the general path applies, in its order, so the bits are the
// same; its work steps are tallied as it goes (a zero argument of g skips g's division, as it does
// there) and counted at once at the end, only when the budget holds them all, so that a budget
// running out stops the general path at the very step it would stop at. Nothing, with nothing
// counted, when the case does not hold.
class FastIv {
 public:
  std::optional<PyValue> run(const PyValue& v_, const PyValue& gna_, const PyValue& gk_, const PyValue& gl_,
                             const PyValue& ena_, const PyValue& ek_, const PyValue& el_, const PyValue& mpow_) {
    using ov::py::Tag;
    for (const PyValue* x : {&v_, &gna_, &gk_, &gl_, &ena_, &ek_, &el_})
      if (!x->is(Tag::Float)) return std::nullopt;
    // g's test for zero is value_eq's, which reads two floats as == while its guard is open.
    if (!mpow_.is(Tag::Int) || !ov::py::detail::compare_guard_open()) return std::nullopt;
    const double v = v_.as_float();
    if (!std::isfinite(v)) return std::nullopt;

    const double alpha_n = scaled_g(v, 0.1, 55.0, 10.0);
    const double beta_n = scaled_exp(v, 0.125, 65.0, 80.0);
    const double alpha_m = scaled_g(v, 1.0, 40.0, 10.0);
    const double beta_m = scaled_exp(v, 4.0, 65.0, 18.0);
    const double alpha_h = scaled_exp(v, 0.07, 65.0, 20.0);
    const double x_h = div(-add(v, 35.0), 10.0);
    const double beta_h = div(1.0, add(1.0, exp(x_h)));
    const double m_inf = steady(alpha_m, beta_m);
    const double h_inf = steady(alpha_h, beta_h);
    const double n_inf = steady(alpha_n, beta_n);

    const double m_pow = pow(m_inf, static_cast<double>(mpow_.as_int()));
    const double i_na = mul(mul(mul(gna_.as_float(), m_pow), h_inf), sub(v, ena_.as_float()));
    const double n_pow = pow(n_inf, static_cast<double>(K_GATE_POWER));
    const double i_k = mul(mul(gk_.as_float(), n_pow), sub(v, ek_.as_float()));
    const double i_l = mul(gl_.as_float(), sub(v, el_.as_float()));
    const double current = add(add(i_na, i_k), i_l);
    if (!ok_) return std::nullopt;

    if (!ov::py::take_work_steps(steps_)) return std::nullopt;
    return PyValue::from_float(current);
  }

 private:
  uint64_t steps_ = 0;
  bool ok_ = true;

  double finite(double r) {
    if (!std::isfinite(r)) ok_ = false;
    return r;
  }
  double add(double a, double b) { ++steps_; return finite(a + b); }
  double sub(double a, double b) { ++steps_; return finite(a - b); }
  double mul(double a, double b) { ++steps_; return finite(a * b); }
  double div(double a, double b) {
    ++steps_;
    if (b == 0.0) ok_ = false;
    return finite(a / b);
  }
  double exp(double x) { return finite(ov::pymath::f64_exp(x)); }
  double pow(double x, double y) {
    ++steps_;
    PyResult r = ov::py::float_pow(x, y);
    if (!r || !r->is(ov::py::Tag::Float)) {
      ok_ = false;
      return 0.0;
    }
    return finite(r->as_float());
  }
  double steady(double alpha, double beta) { return div(alpha, add(alpha, beta)); }
  double scaled_exp(double v, double factor, double shift, double scale) {
    return mul(factor, exp(div(-add(v, shift), scale)));
  }
  double scaled_g(double v, double factor, double shift, double scale) {
    const double u = div(add(v, shift), scale);
    double g = 1.0;
    if (u != 0.0) g = div(u, -finite(ov::pymath::f64_expm1(-u)));
    return mul(factor, g);
  }
};

}  // namespace

PyResult _hh_iv(const PyValue& v, const PyValue& gna, const PyValue& gk, const PyValue& gl, const PyValue& ena,
                const PyValue& ek, const PyValue& el, const PyValue& mpow) {
  if (std::optional<PyValue> fast = FastIv().run(v, gna, gk, gl, ena, ek, el, mpow)) return std::move(*fast);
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
