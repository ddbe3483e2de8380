// The runtime-values entries of the Bateman check and the oral steady-state curve. The check
// refuses a pair whose difference is within a relative 1e-06 of the larger constant, since the
// Bateman terms divide by it.
#include "bms/procedures/pharmacokinetic_models/bateman.h"

namespace bms {

PyResult _bateman_check(const PyValue& ka, const PyValue& k) {
  ValueArith a;
  return bateman_check(a, ka, k);
}

PyValue oral_ss_curve(PyValue q, PyValue k, PyValue rk, PyValue ka, PyValue ra) {
  return PyValue::new_function([q = std::move(q), k = std::move(k), rk = std::move(rk), ka = std::move(ka),
                                ra = std::move(ra)](std::span<const PyValue> args) -> PyResult {
    const PyValue t = args.empty() ? PyValue::none() : args[0];
    ValueArith a;
    return oral_ss_at(a, q, k, rk, ka, ra, t);
  });
}

}  // namespace bms
