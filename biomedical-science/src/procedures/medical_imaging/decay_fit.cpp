// The decay-signal fit behind the T2 and diffusion estimates, on runtime values.
#include "bms/procedures/medical_imaging/decay_fit.h"

#include "ov/py/text.h"

namespace bms {

PyResult _decay_fit(const PyValue& t, const PyValue& y, const PyValue& label) {
  ValueArith a;
  const std::string name = ov::py::value_str(label);
  auto line = OV_TRY(decay_fit(a, t, y, name));
  return PyValue::new_tuple({std::move(line.first), std::move(line.second)});
}

}  // namespace bms
