// R and F in per-thread module-constant cells, and g(u) = u / (-expm1(-u)).
#include "bms/procedures/neuron_models/neuron_constants.h"

#include <bit>
#include <cstdint>

#include "ov/py/compare.h"
#include "ov/py/iter.h"

namespace bms {

PyResult gas_constant_init() { return PyValue::from_float(GAS_CONSTANT); }
PyResult gas_constant_get() { return module_constant<&gas_constant_init>(); }
PyResult faraday_init() { return PyValue::from_float(FARADAY); }
PyResult faraday_get() { return module_constant<&faraday_init>(); }

PyResult _ghk_g(const PyValue& u) {
  ValueArith a;
  return ghk_g(a, u);
}

bool same_answer(const PyValue& fast, const PyValue& again) {
  if (fast.is(ov::py::Tag::Dict)) return same_outputs(fast, again);
  if (fast.tag() != again.tag()) return false;
  if (fast.is(ov::py::Tag::Float))
    return std::bit_cast<uint64_t>(fast.as_float()) == std::bit_cast<uint64_t>(again.as_float());
  return ov::py::value_eq(fast, again);
}

ov::py::Result<std::vector<PyValue>> unpack_exact(const PyValue& v, size_t count) {
  std::vector<PyValue> items = OV_TRY(ov::py::value_iter(v));
  if (items.size() != count) return ov::py::value_error("unpack");
  return items;
}

}  // namespace bms
