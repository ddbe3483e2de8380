// The steady-state Hodgkin-Huxley current and its closure. The closure binds its arguments the
// way a Python call with one keyword does, so that captures of the wrong shape fail with the
// same Type errors a Python caller would see.
#include "bms/procedures/neuron_models/hh_current.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bms/procedures/arith.h"
#include "bms/procedures/neuron_models/hh_rates.h"
#include "ov/engine/border.h"
#include "ov/py/compare.h"
#include "ov/py/iter.h"

namespace bms {

namespace {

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

// The current at v, every gate at its steady state there. No keys: the body answers the current
// itself, which the search for the resting potential asks for once a potential.
struct HhIv {
  template <class A>
  static typename A::template Result<typename A::Num> body(A& a, const PyValue& v_arg, const PyValue& gna_arg,
                                                           const PyValue& gk_arg, const PyValue& gl_arg,
                                                           const PyValue& ena_arg, const PyValue& ek_arg,
                                                           const PyValue& el_arg, const PyValue& mpow_arg) {
    auto v = OV_TRY(a.num(v_arg));
    auto gna = OV_TRY(a.num(gna_arg));
    auto gk = OV_TRY(a.num(gk_arg));
    auto gl = OV_TRY(a.num(gl_arg));
    auto ena = OV_TRY(a.num(ena_arg));
    auto ek = OV_TRY(a.num(ek_arg));
    auto el = OV_TRY(a.num(el_arg));
    auto mpow = OV_TRY(a.whole(mpow_arg));
    auto rates = OV_TRY(hh_rates(a, v));
    auto m_inf = OV_TRY(hh_gate_steady(a, rates.alpha_m, rates.beta_m));
    auto h_inf = OV_TRY(hh_gate_steady(a, rates.alpha_h, rates.beta_h));
    auto n_inf = OV_TRY(hh_gate_steady(a, rates.alpha_n, rates.beta_n));

    auto m_pow = OV_TRY(a.pow(m_inf, mpow));
    auto na1 = OV_TRY(a.mul(gna, m_pow));
    auto na2 = OV_TRY(a.mul(na1, h_inf));
    auto na_drive = OV_TRY(a.sub(v, ena));
    auto i_na = OV_TRY(a.mul(na2, na_drive));

    auto n_pow = OV_TRY(a.pow(n_inf, K_GATE_POWER));
    auto k1 = OV_TRY(a.mul(gk, n_pow));
    auto k_drive = OV_TRY(a.sub(v, ek));
    auto i_k = OV_TRY(a.mul(k1, k_drive));

    auto l_drive = OV_TRY(a.sub(v, el));
    auto i_l = OV_TRY(a.mul(gl, l_drive));

    auto ionic = OV_TRY(a.add(i_na, i_k));
    return a.add(ionic, i_l);
  }
};

}  // namespace

PyResult _hh_iv(const PyValue& v, const PyValue& gna, const PyValue& gk, const PyValue& gl, const PyValue& ena,
                const PyValue& ek, const PyValue& el, const PyValue& mpow) {
  return compute<HhIv>(v, gna, gk, gl, ena, ek, el, mpow);
}

PyValue make_hh_iv_fn(PyValue conductances, PyValue reversals, PyValue mpow) {
  return PyValue::new_function(HhIvFn{std::move(conductances), std::move(reversals), std::move(mpow)});
}

}  // namespace bms
