// The runtime-values entry of the Lambert W solver.
#include "bms/procedures/pharmacokinetic_models/lambert_w.h"

namespace bms {

PyResult _lambert_w(const PyValue& L) {
  ValueArith a;
  return lambert_w(a, L);
}

}  // namespace bms
