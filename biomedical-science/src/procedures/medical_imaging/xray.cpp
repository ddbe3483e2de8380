// X-ray attenuation through layers: the Beer-Lambert exponent summed exactly over the layers, so
// the transmitted fraction does not depend on the order in which the layers are listed.
#include "bms/procedures/medical_imaging/xray.h"

#include <utility>
#include <vector>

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

}  // namespace

PyResult bmed_xray_attenuation_layers(const PyValue& I0, const PyValue& mu_rho, const PyValue& rho,
                                      const PyValue& x) {
  using namespace ov::py;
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
