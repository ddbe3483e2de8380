// X-ray attenuation through layers: the Beer-Lambert exponent summed exactly over the layers, so
// the transmitted fraction does not depend on the order in which the layers are listed.
#include "bms/procedures/medical_imaging/xray.h"

#include <array>
#include <cmath>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "bms/procedures/float_fast.h"
#include "bms/procedures/profiles_fast.h"
#include "bms/procedures/reused_outputs.h"
#include "ov/py/builtins.h"
#include "ov/py/compare.h"
#include "ov/py/fsum.h"
#include "ov/py/iter.h"
#include "ov/py/ops.h"
#include "ov/pymath/math_module.h"

namespace bms {

namespace {

constexpr std::string_view MSG_LAYERS = "give one mass attenuation coefficient, density and thickness per layer";
constexpr std::string_view MSG_COEFFICIENTS = "attenuation coefficients and densities must be positive";
constexpr std::string_view MSG_THICKNESS = "thicknesses cannot be negative";

// 1 <= len(mu_rho) == len(rho) == len(x), each test made only when the ones before it hold.
ov::py::Result<bool> one_per_layer(const PyValue& mu_rho, const PyValue& rho, const PyValue& x) {
  using namespace ov::py;
  PyValue n = OV_TRY(py_len(mu_rho));
  PyValue some = OV_TRY(py_le(PyValue::from_int(1), n));
  if (!some.as_bool()) return false;
  PyValue n_rho = OV_TRY(py_len(rho));
  if (!value_eq(n_rho, n)) return false;
  PyValue n_x = OV_TRY(py_len(x));
  return value_eq(n_x, n);
}

// The procedure for a float I0 and three lists of finite floats: the same checks, products,
// exact sum and exponential, tallied and counted at once. Nothing when a check fails (the
// general path words the refusal) or the budget does not hold the steps.
std::optional<PyValue> attenuation_f64(const PyValue& I0, const PyValue& mu_rho, const PyValue& rho, const PyValue& x) {
  const std::optional<std::array<double, 1>> intensity = float_args(I0);
  if (!intensity || !ov::py::detail::compare_guard_open()) return std::nullopt;
  const double i0 = (*intensity)[0];
  CountedF64 c;
  if (!std::isfinite(i0) || !c.lt(0.0, i0)) return std::nullopt;
  FiniteFloats mus, rhos, xs;
  if (!mus.read(mu_rho) || !rhos.read(rho) || !xs.read(x)) return std::nullopt;
  const size_t n = mus.size();
  if (!c.le(1.0, static_cast<double>(n)) || rhos.size() != n || xs.size() != n) return std::nullopt;
  // mu_rho + rho: one step for the joined list, then each coefficient and each thickness.
  if (2 * n > ov::py::LIST_RESULT_MAX_ITEMS) return std::nullopt;
  ++c.steps;
  const std::span<const double> m = mus.items(), r = rhos.items(), d = xs.items();
  for (double v : m)
    if (!c.lt(0.0, v)) return std::nullopt;
  for (double v : r)
    if (!c.lt(0.0, v)) return std::nullopt;
  for (double v : d)
    if (!c.le(0.0, v)) return std::nullopt;
  ov::py::ExactSum total;
  for (size_t i = 0; i < n; ++i) total.add(c.mul(c.mul(m[i], r[i]), d[i]));
  const double T = c.fn(ov::pymath::MathFn::Exp, -total.rounded());
  const double I = c.mul(i0, T);
  if (!c.finish()) return std::nullopt;
  thread_local ReusedFloatOutputs<2> outputs({"T", "I"});
  return outputs({T, I});
}

}  // namespace

PyResult bmed_xray_attenuation_layers(const PyValue& I0, const PyValue& mu_rho, const PyValue& rho, const PyValue& x) {
  using namespace ov::py;
  if (std::optional<PyValue> fast = attenuation_f64(I0, mu_rho, rho, x)) return std::move(*fast);
  OV_TRY(_positive("I0", {I0}));
  bool sized = OV_TRY(one_per_layer(mu_rho, rho, x));
  OV_TRY(_require(sized, MSG_LAYERS));

  const PyValue zero = PyValue::from_int(0);
  PyValue coefficients = OV_TRY(py_add(mu_rho, rho));
  const std::vector<PyValue> coefficient_items = OV_TRY(value_iter(coefficients));
  for (const PyValue& v : coefficient_items) {
    PyValue ok = OV_TRY(py_lt(zero, v));
    OV_TRY(_require(ok.as_bool(), MSG_COEFFICIENTS));
  }
  const std::vector<PyValue> thicknesses = OV_TRY(value_iter(x));
  for (const PyValue& v : thicknesses) {
    PyValue ok = OV_TRY(py_le(zero, v));
    OV_TRY(_require(ok.as_bool(), MSG_THICKNESS));
  }

  const PyValue lists[] = {mu_rho, rho, x};
  PyValue layers = OV_TRY(py_zip(lists));
  std::vector<PyValue> terms;
  const std::vector<PyValue> layer_items = OV_TRY(value_iter(layers));
  for (const PyValue& layer : layer_items) {
    const auto& item = layer.tuple().items;
    PyValue mass = OV_TRY(py_mul(item[0], item[1]));
    terms.push_back(OV_TRY(py_mul(mass, item[2])));
  }
  PyValue total = OV_TRY(math_fsum_values(terms));
  PyValue exponent = OV_TRY(py_neg(total));
  PyValue T = OV_TRY(ov::pymath::math_exp(exponent));
  PyValue I = OV_TRY(py_mul(I0, T));
  return _finish(output_dict({{"T", std::move(T)}, {"I", std::move(I)}}));
}

}  // namespace bms
