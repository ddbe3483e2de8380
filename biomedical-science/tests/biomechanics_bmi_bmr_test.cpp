// Body mass index and basal metabolic rate: values against Python's float arithmetic, the
// inclusive limits, and the refusals in the order they are checked.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bms/procedures/biomechanics/bmi.h"
#include "bms/procedures/biomechanics/bmr.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;
using Items = std::vector<std::pair<std::string, double>>;

TEST(BmedBmi, ValuesAtAndInsideTheLimits) {
  struct Case {
    double m, h, bmi, prime;
  };
  // BMI = m/h^2 and BMI_prime = BMI/25: 70/1.75^2 = 70/3.0625 = 22.857, and 22.857/25 = 0.9143.
  // The rows sit on the limits 1 and 700 kg and 0.3 and 2.8 m, which shows that all four limits
  // are inclusive.
  const std::vector<Case> cases = {
      {70, 1.75, 22.8571428571, 0.914285714286},
      {90, 1.8, 27.7777777778, 1.11111111111},
      {1, 0.3, 11.1111111111, 0.444444444444},
      {700, 2.8, 89.2857142857, 3.57142857143},
      {5, 1.0, 5.0, 0.2},
      {1, 2.8, 0.127551020408, 0.00510204081633},
  };
  for (const Case& c : cases)
    EXPECT_EQ(float_items(bmed_bmi(F(c.m), F(c.h))), (Items{{"BMI", c.bmi}, {"BMI_prime", c.prime}}))
        << c.m << " " << c.h;
  // An integer mass is accepted and gives the same outputs as the float 70.
  EXPECT_EQ(float_items(bmed_bmi(I(70), F(1.75))), (Items{{"BMI", 22.8571428571}, {"BMI_prime", 0.914285714286}}));
}

TEST(BmedBmi, RefusalsInOrder) {
  const std::string positive = "refused: the mass and the height must be a positive number";
  const std::string range = "refused: the height must lie between 0.3 and 2.8 m and the mass between 1 and 700 kg";
  // The positive-and-finite test runs before the range: mass -1 with height 5.0 gives the positive
  // message. Infinity, NaN, a bool and a string fail that first test. Heights of 2.81 and 0.29 m
  // and masses of 0.5 and 700.5 kg fail the range.
  const std::vector<std::pair<std::pair<PyValue, PyValue>, std::string>> cases = {
      {{F(0.0), F(1.75)}, positive}, {{F(70), F(-1.75)}, positive},  {{F(INFINITY), F(1.75)}, positive},
      {{F(70), F(NAN)}, positive},   {{B(true), F(1.75)}, positive}, {{S("70"), F(1.75)}, positive},
      {{F(-1), F(5.0)}, positive},   {{F(70), F(2.81)}, range},      {{F(70), F(5.0)}, range},
      {{F(0.5), F(1.75)}, range},    {{F(700.5), F(1.75)}, range},   {{F(70), F(0.29)}, range},
  };
  for (const auto& [in, expected] : cases)
    EXPECT_EQ(describe(bmed_bmi(in.first, in.second)), expected) << describe(in.first) << " " << describe(in.second);
}

TEST(BmedBmr, ValuesOfBothRegressions) {
  struct Case {
    double m, h, age;
    const char* sex;
    const char* equation;
    double kcal, w, mj;
  };
  // Mifflin-St Jeor with height in cm gives 10*70 + 6.25*175 - 5*30 + 5 = 1648.75 kcal/day for a
  // male, and 166 less for a female. The revised Harris-Benedict male row is 88.362 + 13.397*60 +
  // 4.799*165 - 5.677*45 = 1428.552. BMR_W is kcal*4184/86400, so 1648.75 kcal/day is 79.842 W,
  // and BMR_MJ_day is kcal*0.004184 = 6.89837.
  const std::vector<Case> cases = {
      {70, 1.75, 30, "male", "mifflin_st_jeor", 1648.75, 79.8422453704, 6.89837},
      {70, 1.75, 30, "female", "mifflin_st_jeor", 1482.75, 71.8035416667, 6.203826},
      {60, 1.65, 45, "female", "harris_benedict_revised", 1318.733, 63.8608665741, 5.517578872},
      {60, 1.65, 45, "male", "harris_benedict_revised", 1428.552, 69.1789533333, 5.977061568},
      {10, 0.5, 18, "male", "mifflin_st_jeor", 327.5, 15.8594907407, 1.37026},
      {400, 2.8, 120, "female", "harris_benedict_revised", 4494.233, 217.637394352, 18.803870872},
      {70, 1.75, 30.5, "male", "harris_benedict_revised", 1692.8285, 81.9767875463, 7.082794444},
  };
  for (const Case& c : cases)
    EXPECT_EQ(float_items(bmed_bmr(F(c.m), F(c.h), F(c.age), S(c.sex), S(c.equation))),
              (Items{{"BMR_kcal_day", c.kcal}, {"BMR_W", c.w}, {"BMR_MJ_day", c.mj}}))
        << c.m << " " << c.sex << " " << c.equation;
}

TEST(BmedBmr, RefusalsInOrder) {
  const std::string positive = "refused: the mass and the height must be a positive number";
  const std::string range = "refused: the height must lie between 0.5 and 2.8 m and the mass between 10 and 400 kg";
  const std::string adults = "refused: the equations are stated for adults: age 18 to 120 years";
  const std::string sex = "refused: sex must be male or female (the equations' two forms)";
  const std::string eq = "refused: equation must be mifflin_st_jeor or harris_benedict_revised";
  struct Case {
    PyValue m, h, age, sex, equation;
    std::string expected;
  };
  const PyValue ok_m = F(70), ok_h = F(1.75), ok_age = F(30), male = S("male"), msj = S("mifflin_st_jeor");
  // Checks run in this order: the sign of mass and height, then their range, then age, then sex,
  // then equation. The second row breaks all five and names only the sign. Height 3.0 with "Male"
  // names the range, and "m" with "bad" names sex. Sex and equation are matched case-sensitively.
  // A bool, infinite or string age is refused with the adult-span message.
  const std::vector<Case> cases = {
      {F(0), ok_h, ok_age, male, msj, positive},
      {F(-70), F(3.0), F(10), S("x"), S("y"), positive},
      {F(5), ok_h, ok_age, male, msj, range},
      {ok_m, F(0.4), ok_age, male, msj, range},
      {F(401), ok_h, ok_age, male, msj, range},
      {ok_m, F(3.0), ok_age, S("Male"), msj, range},
      {ok_m, ok_h, F(10), male, msj, adults},
      {ok_m, ok_h, F(17.9), male, msj, adults},
      {ok_m, ok_h, F(120.5), male, msj, adults},
      {ok_m, ok_h, F(INFINITY), male, msj, adults},
      {ok_m, ok_h, B(true), male, msj, adults},
      {ok_m, ok_h, S("30"), male, msj, adults},
      {ok_m, ok_h, ok_age, S("Male"), msj, sex},
      {ok_m, ok_h, ok_age, S("m"), S("bad"), sex},
      {ok_m, ok_h, ok_age, male, S("Mifflin_St_Jeor"), eq},
      {ok_m, ok_h, ok_age, male, S("harris_benedict"), eq},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(describe(bmed_bmr(c.m, c.h, c.age, c.sex, c.equation)), c.expected) << i;
  }
  // Ages 18 and 120 are inclusive, and a fractional age is accepted.
  for (double age : {18.0, 120.0, 30.5}) EXPECT_TRUE(bmed_bmr(ok_m, ok_h, F(age), male, msj).has_value()) << age;
}

}  // namespace
}  // namespace bms
