// The Hodgkin-Huxley rate functions on runtime values. alpha_n and alpha_m are 0/0 at -55 and
// -40 mV in their textbook form; written through g(u) they are exact there and lose no
// precision nearby.
#include "bms/procedures/neuron_models/hh_rates.h"

#include <vector>

namespace bms {

PyResult _hh_rates(const PyValue& v) {
  ValueArith a;
  HhRates<ValueArith> r = OV_TRY(hh_rates(a, v));
  // The n pair is computed first but listed last.
  return PyValue::new_tuple({PyValue::new_tuple({std::move(r.alpha_m), std::move(r.beta_m)}),
                             PyValue::new_tuple({std::move(r.alpha_h), std::move(r.beta_h)}),
                             PyValue::new_tuple({std::move(r.alpha_n), std::move(r.beta_n)})});
}

PyResult hh_gate_steady(const PyValue& pair) {
  std::vector<PyValue> ab = OV_TRY(unpack_exact(pair, 2));
  ValueArith a;
  return hh_gate_steady(a, ab[0], ab[1]);
}

}  // namespace bms
