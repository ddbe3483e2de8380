// SEIR final size: the checks of the three initial fractions, then the shared final-size solver
// with the exposed and infectious fractions together as the infected start.
#include "bms/procedures/epidemic_models/seir_final_size.h"

#include <utility>

#include "bms/procedures/epidemic_models/final_size.h"
#include "ov/py/compare.h"
#include "ov/py/ops.h"

namespace bms {

namespace {

constexpr std::string_view MSG_NOBODY_INFECTED = "some exposed or infected must be present at the start";
constexpr std::string_view MSG_SUM = "s0 + e0 + i0 cannot exceed 1";

}  // namespace

PyResult bmed_epi_seir_final_size(const PyValue& R0, const PyValue& s0, const PyValue& e0, const PyValue& i0) {
  using namespace ov::py;
  OV_TRY(_positive("R0", {R0}));
  OV_TRY(_fraction("s0", s0, true, false));
  OV_TRY(_fraction("e0", e0, false, false));
  OV_TRY(_fraction("i0", i0, false, false));
  PyValue infected = OV_TRY(py_add(e0, i0));
  PyValue present = OV_TRY(py_lt(PyValue::from_int(0), infected));
  OV_TRY(_require(present.as_bool(), MSG_NOBODY_INFECTED));
  PyValue se = OV_TRY(py_add(s0, e0));
  PyValue sum = OV_TRY(py_add(se, i0));
  PyValue bound = OV_TRY(py_add(PyValue::from_int(1), PyValue::from_float(1e-12)));
  PyValue within = OV_TRY(py_le(sum, bound));
  OV_TRY(_require(within.as_bool(), MSG_SUM));

  PyValue i = OV_TRY(py_add(e0, i0));
  PyValue s_inf = OV_TRY(_final_size(R0, s0, i));
  PyValue attack = OV_TRY(py_sub(s0, s_inf));
  return _finish(output_dict({{"s_inf", std::move(s_inf)}, {"attack", std::move(attack)}}));
}

}  // namespace bms
