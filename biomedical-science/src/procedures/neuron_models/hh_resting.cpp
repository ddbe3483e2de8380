// The resting potential by scan and bisection. The grid is fixed (-120 to +60 mV in 0.25 mV
// steps) so that a second zero anywhere in the physiological range is caught and refused
// rather than silently ignored.
#include "bms/procedures/neuron_models/hh_resting.h"

#include <utility>
#include <vector>

#include "bms/procedures/neuron_models/hh_current.h"
#include "bms/procedures/neuron_models/hh_stability.h"
#include "ov/py/compare.h"
#include "ov/py/ops.h"

namespace bms {

namespace {

using ov::py::py_add;
using ov::py::py_lt;
using ov::py::py_mul;
using ov::py::py_truediv;

constexpr std::string_view MSG_ORDER = "the reversal potentials must satisfy EK < EL < ENa";
constexpr std::string_view MSG_NOT_UNIQUE = "the zero-current steady state is not unique between -120 and +60 mV";
constexpr std::string_view MSG_UNSTABLE =
    "the zero-current state is unstable (the model fires repetitively): there is no resting potential";
// With 0.25 mV steps, 721 points run from -120 + 0.25*0 = -120 mV to -120 + 0.25*720 = +60 mV,
// both ends included.
constexpr int64_t GRID_POINTS = 721;
// Passed to _hh_iv as mpow, the sodium activation exponent of the current scanned here.
constexpr int64_t NA_GATE_POWER = 3;

}  // namespace

PyResult _hh_rest_search(const PyValue& gna, const PyValue& gk, const PyValue& gl, const PyValue& ena,
                         const PyValue& ek, const PyValue& el, const PyValue& mpow) {
  std::vector<PyValue> g;
  // Conductances in S/m^2 become mS/cm^2 by dividing by 10 (1200 S/m^2 gives 120), and potentials
  // in V become mV by multiplying by 1000.
  for (const PyValue* x : {&gna, &gk, &gl}) g.push_back(OV_TRY(py_truediv(*x, float_value(10.0))));
  std::vector<PyValue> e;
  for (const PyValue* x : {&ena, &ek, &el}) e.push_back(OV_TRY(py_mul(*x, float_value(1000.0))));
  // Both captures are three-item tuples, so each call of iv takes HhIvFn's direct path rather than
  // its general argument binding.
  const PyValue iv = make_hh_iv_fn(PyValue::new_tuple(std::move(g)), PyValue::new_tuple(std::move(e)), mpow);

  std::vector<PyValue> grid;
  std::vector<PyValue> currents;
  grid.reserve(GRID_POINTS);
  currents.reserve(GRID_POINTS);
  for (int64_t k = 0; k < GRID_POINTS; ++k) {
    // Each point is formed as -120 + 0.25*k from its index rather than by adding steps, so
    // rounding does not build up along the grid.
    PyValue start = OV_TRY(ov::py::py_neg(float_value(120.0)));
    PyValue offset = OV_TRY(py_mul(float_value(0.25), PyValue::from_int(k)));
    grid.push_back(OV_TRY(py_add(start, offset)));
  }
  for (const PyValue& v : grid) currents.push_back(OV_TRY(call1(iv, v)));

  // A bracket is a sign change between neighbours, or an exact zero on its left end.
  std::vector<std::pair<PyValue, PyValue>> brackets;
  const PyValue zero = PyValue::from_int(0);
  // Only left ends are tested for an exact zero, so a zero that falls exactly on +60 mV is caught
  // only through a sign change.
  for (size_t k = 0; k + 1 < grid.size(); ++k) {
    const PyValue& fa = currents[k];
    bool pa = OV_TRY(positive(fa));
    bool pb = OV_TRY(positive(currents[k + 1]));
    if (pa != pb || ov::py::value_eq(fa, zero)) brackets.emplace_back(grid[k], grid[k + 1]);
  }
  // Both cases refuse with the same message: no bracket (no zero found) and two or more brackets
  // (several zeros).
  OV_TRY(_require(brackets.size() == 1, MSG_NOT_UNIQUE));

  const PyValue positional[] = {iv, brackets[0].first, brackets[0].second};
  // The root is in mV, because the grid and iv work in mV.
  PyValue root = OV_TRY(_bisect_call(positional, {}));
  return py_truediv(root, float_value(1000.0));
}

PyResult bmed_hh_resting_potential(const PyValue& gNa, const PyValue& gK, const PyValue& gL, const PyValue& ENa,
                                   const PyValue& EK, const PyValue& EL) {
  OV_TRY(_positive("the conductances", {gNa, gK, gL}));
  OV_TRY(_finite("the reversal potentials", {ENa, EK, EL}));
  // EL < ENa is compared only when EK < EL holds, as in Python's chained comparison EK < EL < ENa.
  PyValue ordered = OV_TRY(py_lt(EK, EL));
  if (ordered.as_bool()) ordered = OV_TRY(py_lt(EL, ENa));
  OV_TRY(_require(ordered, PyValue::new_str(MSG_ORDER)));

  PyValue v = OV_TRY(_hh_rest_search(gNa, gK, gL, ENa, EK, EL, PyValue::from_int(NA_GATE_POWER)));
  PyValue v_mv = OV_TRY(py_mul(v, float_value(1000.0)));
  // Takes the potential in mV but the conductances and reversal potentials still in SI; _hh_stable
  // scales those itself.
  PyValue stable = OV_TRY(_hh_stable(v_mv, gNa, gK, gL, ENa, EK, EL));
  OV_TRY(_require(stable, PyValue::new_str(MSG_UNSTABLE)));
  return _finish(output_dict({{"V_rest", std::move(v)}}));
}

}  // namespace bms
