// Odds ratio: the cross products are exact integers (big ints for large cells) until the one
// division, and the Woolf standard error is 1/a + 1/b + 1/c + 1/d summed left to right.
#include "bms/procedures/measures_of_association/odds_ratio.h"

#include <array>
#include <string_view>

#include "bms/procedures/arith.h"
#include "bms/procedures/log_limits.h"
#include "bms/procedures/measures_of_association/table2x2_check.h"

namespace bms {

namespace {

struct OddsRatio {
  static constexpr std::array KEYS = {std::string_view("OR"), std::string_view("lower"), std::string_view("upper")};

  template <class A>
  static Outputs<A, 3> body(A& a, const PyValue& a_arg, const PyValue& b_arg, const PyValue& c_arg,
                            const PyValue& d_arg, const PyValue& level_arg) {
    const auto t = OV_TRY(table2x2_level(a, a_arg, b_arg, c_arg, d_arg, level_arg));
    const auto &ca = t.a, &cb = t.b, &cc = t.c, &cd = t.d;

    auto ad = OV_TRY(a.mul(ca, cd));
    auto bc = OV_TRY(a.mul(cb, cc));
    auto odds_ratio = OV_TRY(a.div(ad, bc));

    const auto one = a.i(1);
    auto inv_a = OV_TRY(a.div(one, ca));
    auto inv_b = OV_TRY(a.div(one, cb));
    auto s1 = OV_TRY(a.add(inv_a, inv_b));
    auto inv_c = OV_TRY(a.div(one, cc));
    auto s2 = OV_TRY(a.add(s1, inv_c));
    auto inv_d = OV_TRY(a.div(one, cd));
    auto s3 = OV_TRY(a.add(s2, inv_d));
    auto se = OV_TRY(a.fn(MathFn::Sqrt, s3));

    auto limits = OV_TRY(log_scale_limits(a, odds_ratio, t.z, se));
    return std::array{odds_ratio, limits.first, limits.second};
  }
};

}  // namespace

PyResult bmed_odds_ratio_ci(const PyValue& a, const PyValue& b, const PyValue& c, const PyValue& d,
                            const PyValue& level) {
  return compute<OddsRatio>(a, b, c, d, level);
}

}  // namespace bms
