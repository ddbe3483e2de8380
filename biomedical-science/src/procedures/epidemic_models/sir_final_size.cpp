// SIR final size: the checks of R0 and the initial fractions, then the shared final-size solver.
#include "bms/procedures/epidemic_models/sir_final_size.h"

#include <utility>

#include "bms/procedures/epidemic_models/final_size.h"
#include "ov/py/compare.h"
#include "ov/py/ops.h"

namespace bms {

namespace {

constexpr std::string_view MSG_SUM = "s0 + i0 cannot exceed 1";

}  // namespace

PyResult bmed_epi_sir_final_size(const PyValue& R0, const PyValue& s0, const PyValue& i0) {
  using namespace ov::py;
  OV_TRY(_positive("R0", {R0}));
  OV_TRY(_fraction("s0", s0, true, false));
  OV_TRY(_fraction("i0", i0, true, true));
  PyValue sum = OV_TRY(py_add(s0, i0));
  // Fractions read from percentages may overshoot 1 by rounding; 1e-12 absorbs that.
  PyValue bound = OV_TRY(py_add(PyValue::from_int(1), PyValue::from_float(1e-12)));
  PyValue within = OV_TRY(py_le(sum, bound));
  OV_TRY(_require(within.as_bool(), MSG_SUM));

  PyValue s_inf = OV_TRY(_final_size(R0, s0, i0));
  PyValue attack = OV_TRY(py_sub(s0, s_inf));
  return _finish(output_dict({{"s_inf", std::move(s_inf)}, {"attack", std::move(attack)}}));
}

}  // namespace bms
