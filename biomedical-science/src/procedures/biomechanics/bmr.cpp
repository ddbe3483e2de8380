// Basal metabolic rate in kcal/day, W and MJ/day from a published population regression, for
// adults of 10 to 400 kg and 0.5 to 2.8 m.
#include "bms/procedures/biomechanics/bmr.h"

#include <cmath>
#include <optional>
#include <string_view>

#include "bms/procedures/biomechanics/float_checks.h"
#include "bms/procedures/float_fast.h"
#include "bms/procedures/reused_outputs.h"
#include "ov/py/builtins.h"
#include "ov/py/compare.h"
#include "ov/py/ops.h"

namespace bms {

namespace {

constexpr std::string_view MSG_RANGE = "the height must lie between 0.5 and 2.8 m and the mass between 10 and 400 kg";
constexpr std::string_view MSG_AGE = "the equations are stated for adults: age 18 to 120 years";
constexpr std::string_view MSG_SEX = "sex must be male or female (the equations' two forms)";
constexpr std::string_view MSG_EQUATION = "equation must be mifflin_st_jeor or harris_benedict_revised";

ov::py::Result<bool> within(const PyValue& lo, const PyValue& x, const PyValue& hi) {
  PyValue low = OV_TRY(ov::py::py_le(lo, x));
  if (!low.as_bool()) return false;
  PyValue high = OV_TRY(ov::py::py_le(x, hi));
  return high.as_bool();
}

// c * x, the product of a coefficient and an input.
PyResult times(double c, const PyValue& x) { return ov::py::py_mul(float_value(c), x); }

// ((c0 + cm * m) + ch * h_cm) - ca * age, the revised Harris-Benedict form.
PyResult harris_benedict(double c0, double cm, double ch, double ca, const PyValue& m, const PyValue& h_cm,
                         const PyValue& age) {
  PyValue tm = OV_TRY(times(cm, m));
  PyValue s1 = OV_TRY(ov::py::py_add(float_value(c0), tm));
  PyValue th = OV_TRY(times(ch, h_cm));
  PyValue s2 = OV_TRY(ov::py::py_add(s1, th));
  PyValue ta = OV_TRY(times(ca, age));
  return ov::py::py_sub(s2, ta);
}

constexpr double KCAL_DAY_TO_W = 0.04842592592592593;

// ((c0 + cm * m) + ch * h_cm) - ca * age on binary64 numbers.
double harris_benedict_f64(double c0, double cm, double ch, double ca, double m, double h_cm, double age,
                           CountedF64& c) {
  return c.sub(c.add(c.add(c0, c.mul(cm, m)), c.mul(ch, h_cm)), c.mul(ca, age));
}

// Float mass, height and age and known sex and equation texts that pass the checks (eight
// steps), then h * 100.0, the six operations of the equation and the two conversions: seventeen.
std::optional<PyValue> bmr_f64(const PyValue& m, const PyValue& h, const PyValue& age, const PyValue& sex,
                               const PyValue& equation) {
  const auto x = float_args(m, h, age);
  if (!x || !sex.is(ov::py::Tag::Str) || !equation.is(ov::py::Tag::Str) || !ov::py::detail::compare_guard_open())
    return std::nullopt;
  const auto [mv, hv, av] = *x;
  const std::string_view s = sex.str(), e = equation.str();
  const bool male = s == "male", mifflin = e == "mifflin_st_jeor";
  if (!(male || s == "female") || !(mifflin || e == "harris_benedict_revised")) return std::nullopt;
  CountedF64 c;
  if (!positive_f64(c, {mv, hv}) || !c.le(0.5, hv) || !c.le(hv, 2.8) || !c.le(10, mv) || !c.le(mv, 400) ||
      !std::isfinite(av) || !c.le(18, av) || !c.le(av, 120))
    return std::nullopt;
  const double h_cm = c.mul(hv, 100.0);
  double bmr;
  if (mifflin) {
    bmr = c.add(c.sub(c.add(c.mul(10.0, mv), c.mul(6.25, h_cm)), c.mul(5.0, av)), male ? 5.0 : -161.0);
  } else if (male) {
    bmr = harris_benedict_f64(88.362, 13.397, 4.799, 5.677, mv, h_cm, av, c);
  } else {
    bmr = harris_benedict_f64(447.593, 9.247, 3.098, 4.33, mv, h_cm, av, c);
  }
  const double watts = c.mul(bmr, KCAL_DAY_TO_W);
  const double mj = c.mul(bmr, 0.004184);
  if (!c.finish()) return std::nullopt;
  thread_local ReusedFloatOutputs<3> outputs({"BMR_kcal_day", "BMR_W", "BMR_MJ_day"});
  return outputs({bmr, watts, mj});
}

}  // namespace

PyResult kcal_day_to_w_init() { return float_value(KCAL_DAY_TO_W); }
PyResult kcal_day_to_w_get() { return module_constant<&kcal_day_to_w_init>(); }

PyResult bmr_equations_init() {
  return PyValue::new_tuple({PyValue::new_str("mifflin_st_jeor"), PyValue::new_str("harris_benedict_revised")});
}
PyResult bmr_equations_get() { return module_constant<&bmr_equations_init>(); }

PyResult bmed_bmr(const PyValue& m, const PyValue& h, const PyValue& age, const PyValue& sex,
                  const PyValue& equation) {
  if (std::optional<PyValue> fast = bmr_f64(m, h, age, sex, equation)) return std::move(*fast);
  OV_TRY(_positive("the mass and the height", {m, h}));
  bool in_range = OV_TRY(within(float_value(0.5), h, float_value(2.8)));
  if (in_range) in_range = OV_TRY(within(PyValue::from_int(10), m, PyValue::from_int(400)));
  OV_TRY(_require(in_range, MSG_RANGE));

  bool adult = OV_TRY(_real_number(age));
  if (adult) adult = OV_TRY(within(PyValue::from_int(18), age, PyValue::from_int(120)));
  OV_TRY(_require(adult, MSG_AGE));

  const PyValue male = PyValue::new_str("male");
  const PyValue sexes = PyValue::new_tuple({male, PyValue::new_str("female")});
  PyValue known_sex = OV_TRY(ov::py::py_contains(sexes, sex));
  OV_TRY(_require(known_sex, PyValue::new_str(MSG_SEX)));
  PyValue equations = OV_TRY(bmr_equations_get());
  PyValue known_equation = OV_TRY(ov::py::py_contains(equations, equation));
  OV_TRY(_require(known_equation, PyValue::new_str(MSG_EQUATION)));

  PyValue h_cm = OV_TRY(ov::py::py_mul(h, float_value(100.0)));
  const bool is_male = ov::py::value_eq(sex, male);
  PyValue bmr;
  if (ov::py::value_eq(equation, PyValue::new_str("mifflin_st_jeor"))) {
    PyValue tm = OV_TRY(times(10.0, m));
    PyValue th = OV_TRY(times(6.25, h_cm));
    PyValue s1 = OV_TRY(ov::py::py_add(tm, th));
    PyValue ta = OV_TRY(times(5.0, age));
    PyValue s2 = OV_TRY(ov::py::py_sub(s1, ta));
    PyValue s = is_male ? float_value(5.0) : OV_TRY(ov::py::py_neg(float_value(161.0)));
    bmr = OV_TRY(ov::py::py_add(s2, s));
  } else if (is_male) {
    bmr = OV_TRY(harris_benedict(88.362, 13.397, 4.799, 5.677, m, h_cm, age));
  } else {
    bmr = OV_TRY(harris_benedict(447.593, 9.247, 3.098, 4.33, m, h_cm, age));
  }
  PyValue to_w = OV_TRY(kcal_day_to_w_get());
  PyValue watts = OV_TRY(ov::py::py_mul(bmr, to_w));
  PyValue mj = OV_TRY(ov::py::py_mul(bmr, float_value(0.004184)));
  return _finish(output_dict({{"BMR_kcal_day", std::move(bmr)}, {"BMR_W", std::move(watts)}, {"BMR_MJ_day", std::move(mj)}}));
}

}  // namespace bms
