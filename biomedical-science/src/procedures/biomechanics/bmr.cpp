// Basal metabolic rate in kcal/day, W and MJ/day from a published population regression, for
// adults of 10 to 400 kg and 0.5 to 2.8 m.
#include "bms/procedures/biomechanics/bmr.h"

#include <array>
#include <string_view>

#include "bms/procedures/arith.h"

namespace bms {

namespace {

constexpr std::string_view MSG_RANGE = "the height must lie between 0.5 and 2.8 m and the mass between 10 and 400 kg";
constexpr std::string_view MSG_AGE = "the equations are stated for adults: age 18 to 120 years";
constexpr std::string_view MSG_SEX = "sex must be male or female (the equations' two forms)";
constexpr std::string_view MSG_EQUATION = "equation must be mifflin_st_jeor or harris_benedict_revised";

// The factor is 4184 J over 86400 s. It is 1 kcal/day expressed in watts: 1000 kcal/day times this
// gives about 48.43 W.
constexpr double KCAL_DAY_TO_W = 0.04842592592592593;
constexpr std::array SEXES = {std::string_view("male"), std::string_view("female")};
// The index that one_of returns follows this order: 0 is Mifflin-St Jeor and 1 is revised
// Harris-Benedict. bmr_equations_init lists the same names in the same order.
constexpr std::array EQUATIONS = {std::string_view("mifflin_st_jeor"), std::string_view("harris_benedict_revised")};

// ((c0 + cm * m) + ch * h_cm) - ca * age, the revised Harris-Benedict form.
template <class A>
typename A::template Result<typename A::Num> harris_benedict(A& a, double c0, double cm, double ch, double ca,
                                                             const typename A::Num& m, const typename A::Num& h_cm,
                                                             const typename A::Num& age) {
  // Each product and sum goes through a, so a failure in any step stops the chain and becomes the
  // function's result.
  auto tm = OV_TRY(a.mul(a.f(cm), m));
  auto s1 = OV_TRY(a.add(a.f(c0), tm));
  auto th = OV_TRY(a.mul(a.f(ch), h_cm));
  auto s2 = OV_TRY(a.add(s1, th));
  auto ta = OV_TRY(a.mul(a.f(ca), age));
  return a.sub(s2, ta);
}

struct Bmr {
  static constexpr std::array KEYS = {std::string_view("BMR_kcal_day"), std::string_view("BMR_W"),
                                      std::string_view("BMR_MJ_day")};

  template <class A>
  static Outputs<A, 3> body(A& a, const PyValue& m_arg, const PyValue& h_arg, const PyValue& age_arg,
                            const PyValue& sex_arg, const PyValue& equation_arg) {
    auto m = OV_TRY(a.num(m_arg));
    auto h = OV_TRY(a.num(h_arg));
    auto age = OV_TRY(a.num(age_arg));
    OV_TRY(a.positive("the mass and the height", {m, h}));
    bool in_range = OV_TRY(within(a, a.f(0.5), h, a.f(2.8)));
    if (in_range) in_range = OV_TRY(within(a, a.i(10), m, a.i(400)));
    OV_TRY(a.require(in_range, MSG_RANGE));

    // The age must first be a real number; the 18 to 120 range test runs only if it is.
    bool adult = OV_TRY(a.real_number(age));
    if (adult) adult = OV_TRY(within(a, a.i(18), age, a.i(120)));
    OV_TRY(a.require(adult, MSG_AGE));

    // one_of gives a negative index when the argument matches neither name, which the next line
    // refuses; index 0 is male.
    const int64_t sex = OV_TRY(a.one_of(sex_arg, SEXES));
    OV_TRY(a.require(sex >= 0, MSG_SEX));
    const int64_t equation = OV_TRY(a.one_of(equation_arg, EQUATIONS));
    OV_TRY(a.require(equation >= 0, MSG_EQUATION));

    // Both regressions take the height in centimetres.
    auto h_cm = OV_TRY(a.mul(h, a.f(100.0)));
    const bool is_male = sex == 0;
    typename A::Num bmr{};
    // Mifflin-St Jeor is 10 m + 6.25 h_cm - 5 age, plus 5 for men or minus 161 for women. For 70
    // kg, 1.75 m, age 30 and male, that is 700 + 1093.75 - 150 + 5 = 1648.75 kcal/day, which is
    // about 79.84 W and 6.898 MJ/day.
    if (equation == 0) {
      auto tm = OV_TRY(a.mul(a.f(10.0), m));
      auto th = OV_TRY(a.mul(a.f(6.25), h_cm));
      auto s1 = OV_TRY(a.add(tm, th));
      auto ta = OV_TRY(a.mul(a.f(5.0), age));
      auto s2 = OV_TRY(a.sub(s1, ta));
      auto s = is_male ? a.f(5.0) : OV_TRY(a.neg(a.f(161.0)));
      bmr = OV_TRY(a.add(s2, s));
    } else if (is_male) {
      // These are the male coefficients of the revised Harris-Benedict form; the female set
      // follows in the else branch.
      bmr = OV_TRY(harris_benedict(a, 88.362, 13.397, 4.799, 5.677, m, h_cm, age));
    } else {
      bmr = OV_TRY(harris_benedict(a, 447.593, 9.247, 3.098, 4.33, m, h_cm, age));
    }
    // The factor is read through the module-constant getter defined below, with KCAL_DAY_TO_W
    // passed alongside.
    auto to_w = OV_TRY(a.template constant<&kcal_day_to_w_get>(KCAL_DAY_TO_W));
    auto watts = OV_TRY(a.mul(bmr, to_w));
    // 1 kcal is 4184 J, which is 0.004184 MJ.
    auto mj = OV_TRY(a.mul(bmr, a.f(0.004184)));
    return std::array{bmr, watts, mj};
  }
};

}  // namespace

PyResult kcal_day_to_w_init() { return float_value(KCAL_DAY_TO_W); }
// The getter returns the value built by kcal_day_to_w_init through module_constant.
PyResult kcal_day_to_w_get() { return module_constant<&kcal_day_to_w_init>(); }

PyResult bmr_equations_init() {
  return PyValue::new_tuple({PyValue::new_str("mifflin_st_jeor"), PyValue::new_str("harris_benedict_revised")});
}
PyResult bmr_equations_get() { return module_constant<&bmr_equations_init>(); }

// The five arguments are passed unchanged to Bmr::body in this order.
PyResult bmed_bmr(const PyValue& m, const PyValue& h, const PyValue& age, const PyValue& sex, const PyValue& equation) {
  return compute<Bmr>(m, h, age, sex, equation);
}

}  // namespace bms
