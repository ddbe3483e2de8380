// The checks of an SEIR model's initial fractions.
#include "bms/procedures/epidemic_models/seir_start.h"

#include "ov/py/compare.h"
#include "ov/py/ops.h"

namespace bms {

namespace {

constexpr std::string_view MSG_SUM = "s0 + e0 + i0 cannot exceed 1";

}  // namespace

// Returns None once every check passes; otherwise the first refusal met comes back unchanged, so
// the order of the checks decides which message a caller sees.
PyResult seir_start_check(const PyValue& s0, const PyValue& e0, const PyValue& i0, std::string_view nobody_infected) {
  using namespace ov::py;
  OV_TRY(_fraction("s0", s0, true, false));
  OV_TRY(_fraction("e0", e0, false, false));
  OV_TRY(_fraction("i0", i0, false, false));
  PyValue infected = OV_TRY(py_add(e0, i0));
  PyValue present = OV_TRY(py_lt(PyValue::from_int(0), infected));
  // e0 or i0 may be 0 alone, but not both: the caller's own message refuses a start with nobody
  // infected.
  OV_TRY(_require(present.as_bool(), nobody_infected));
  PyValue se = OV_TRY(py_add(s0, e0));
  PyValue sum = OV_TRY(py_add(se, i0));
  // The sum may exceed 1 by up to 1e-12, so fractions that rounding pushes just past 1 still pass.
  PyValue bound = OV_TRY(py_add(PyValue::from_int(1), PyValue::from_float(1e-12)));
  PyValue within = OV_TRY(py_le(sum, bound));
  OV_TRY(_require(within.as_bool(), MSG_SUM));
  return PyValue::none();
}

}  // namespace bms
