// The decay-signal fit behind the T2 and diffusion estimates. The positivity of the signals and
// the spread of t are the log-linear fit's own refusals, passed on unchanged.
#include "bms/procedures/medical_imaging/decay_fit.h"

#include <string>
#include <utility>

#include "ov/py/builtins.h"
#include "ov/py/compare.h"
#include "ov/py/text.h"

namespace bms {

namespace {

constexpr std::string_view MSG_POINTS = "give at least two points and one signal per point";
constexpr std::string_view MSG_NO_DECAY = "the signal does not decay with ";

// len(t) == len(y) and, only then, 2 <= len(t).
ov::py::Result<bool> paired(const PyValue& t, const PyValue& y) {
  using namespace ov::py;
  PyValue nt = OV_TRY(py_len(t));
  PyValue ny = OV_TRY(py_len(y));
  if (!value_eq(nt, ny)) return false;
  PyValue enough = OV_TRY(py_le(PyValue::from_int(2), nt));
  return enough.as_bool();
}

}  // namespace

PyResult _decay_fit(const PyValue& t, const PyValue& y, const PyValue& label) {
  using namespace ov::py;
  bool ok = OV_TRY(paired(t, y));
  OV_TRY(_require(ok, MSG_POINTS));
  PyValue fit = OV_TRY(_loglinear_fit(t, y, "the signals"));
  if (!fit.is(Tag::Tuple) || fit.tuple().items.size() != 2)
    internal_failure("the log-linear fit did not return a slope and an intercept");
  PyValue slope = fit.tuple().items[0];
  PyValue intercept = fit.tuple().items[1];
  // A zero or NaN slope fails the comparison as well as a rising one.
  PyValue falls = OV_TRY(py_lt(slope, PyValue::from_int(0)));
  OV_TRY(_require(falls.as_bool(), std::string(MSG_NO_DECAY) + value_str(label)));
  return PyValue::new_tuple({std::move(slope), std::move(intercept)});
}

}  // namespace bms
