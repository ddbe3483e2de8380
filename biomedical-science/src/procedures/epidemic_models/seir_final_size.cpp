// SEIR final size: the checks of the three initial fractions, then the shared final-size solver
// with the exposed and infectious fractions together as the infected start.
#include "bms/procedures/epidemic_models/seir_final_size.h"

#include <utility>

#include "bms/procedures/epidemic_models/final_size.h"
#include "bms/procedures/epidemic_models/seir_start.h"
#include "ov/py/compare.h"
#include "ov/py/ops.h"

namespace bms {

namespace {

constexpr std::string_view MSG_NOBODY_INFECTED = "some exposed or infected must be present at the start";

}  // namespace

PyResult bmed_epi_seir_final_size(const PyValue& R0, const PyValue& s0, const PyValue& e0, const PyValue& i0) {
  using namespace ov::py;
  OV_TRY(_positive("R0", {R0}));
  OV_TRY(seir_start_check(s0, e0, i0, MSG_NOBODY_INFECTED));

  PyValue i = OV_TRY(py_add(e0, i0));
  PyValue s_inf = OV_TRY(_final_size(R0, s0, i));
  PyValue attack = OV_TRY(py_sub(s0, s_inf));
  return _finish(output_dict({{"s_inf", std::move(s_inf)}, {"attack", std::move(attack)}}));
}

}  // namespace bms
