// R and F in per-thread module-constant cells, and g(u) = u / (-expm1(-u)).
#include "bms/procedures/neuron_models/neuron_constants.h"

#include "ov/py/iter.h"

namespace bms {

PyResult gas_constant_init() { return PyValue::from_float(GAS_CONSTANT); }
PyResult gas_constant_get() { return module_constant<&gas_constant_init>(); }
PyResult faraday_init() { return PyValue::from_float(FARADAY); }
PyResult faraday_get() { return module_constant<&faraday_init>(); }

PyResult _ghk_g(const PyValue& u) {
  // ValueArith runs the same ghk_g template on runtime values.
  ValueArith a;
  return ghk_g(a, u);
}

ov::py::Result<std::vector<PyValue>> unpack_exact(const PyValue& v, size_t count) {
  std::vector<PyValue> items = OV_TRY(ov::py::value_iter(v));
  // Too few and too many items fail alike. Three items for a count of 2 give Value "unpack", just
  // as one item does.
  if (items.size() != count) return ov::py::value_error("unpack");
  return items;
}

}  // namespace bms
