// The final-size relation and its solver on runtime values, for the callers that hold them as
// runtime values.
#include "bms/procedures/epidemic_models/final_size.h"

#include <span>
#include <utility>

namespace bms {

PyValue final_size_relation(PyValue s0, PyValue R0, PyValue i) {
  return PyValue::new_function(
      [s0 = std::move(s0), R0 = std::move(R0), i = std::move(i)](std::span<const PyValue> args) -> PyResult {
        const PyValue x = args.empty() ? PyValue::none() : args[0];
        ValueArith a;
        return final_size_relation_at(a, s0, R0, i, x);
      });
}

PyResult _final_size(const PyValue& R0, const PyValue& s0, const PyValue& i) {
  ValueArith a;
  return final_size(a, R0, s0, i);
}

}  // namespace bms
