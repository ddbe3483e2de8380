// Relative risk: the ratio of the two row risks, and the Katz standard error of its logarithm
// 1/a - 1/(a + b) + 1/c - 1/(c + d), summed left to right.
#include "bms/procedures/measures_of_association/relative_risk.h"

#include <array>
#include <string_view>

#include "bms/procedures/arith.h"
#include "bms/procedures/log_limits.h"
#include "bms/procedures/measures_of_association/table2x2_check.h"

namespace bms {

namespace {

// Keys name the risk ratio and its two limits, in the order body returns them.
struct RelativeRisk {
  static constexpr std::array KEYS = {std::string_view("RR"), std::string_view("lower"), std::string_view("upper")};

  template <class A>
  static Outputs<A, 3> body(A& a, const PyValue& a_arg, const PyValue& b_arg, const PyValue& c_arg,
                            const PyValue& d_arg, const PyValue& level_arg) {
    const auto t = OV_TRY(table2x2_level(a, a_arg, b_arg, c_arg, d_arg, level_arg));
    const auto &ca = t.a, &cb = t.b, &cc = t.c, &cd = t.d;

    auto exposed = OV_TRY(a.add(ca, cb));
    auto unexposed = OV_TRY(a.add(cc, cd));
    // The risk in each row is its first cell over the row total. For example, a = 20, b = 80, c =
    // 10, d = 90 give 0.2 / 0.1, so rr = 2.
    auto exposed_risk = OV_TRY(a.div(ca, exposed));
    auto unexposed_risk = OV_TRY(a.div(cc, unexposed));
    auto rr = OV_TRY(a.div(exposed_risk, unexposed_risk));

    const auto one = a.i(1);
    auto inv_a = OV_TRY(a.div(one, ca));
    auto exposed_again = OV_TRY(a.add(ca, cb));
    auto inv_exposed = OV_TRY(a.div(one, exposed_again));
    // Because table2x2_check makes every cell at least 1, 1/a exceeds 1/(a + b) and 1/c exceeds
    // 1/(c + d). The sum is therefore positive before the square root. In the example it is 0.05 -
    // 0.01 + 0.1 - 0.01 = 0.13, so se is about 0.361.
    auto s1 = OV_TRY(a.sub(inv_a, inv_exposed));
    auto inv_c = OV_TRY(a.div(one, cc));
    auto s2 = OV_TRY(a.add(s1, inv_c));
    auto unexposed_again = OV_TRY(a.add(cc, cd));
    auto inv_unexposed = OV_TRY(a.div(one, unexposed_again));
    auto s3 = OV_TRY(a.sub(s2, inv_unexposed));
    auto se = OV_TRY(a.fn(MathFn::Sqrt, s3));

    auto limits = OV_TRY(log_scale_limits(a, rr, t.z, se));
    return std::array{rr, limits.first, limits.second};
  }
};

}  // namespace

PyResult bmed_relative_risk_ci(const PyValue& a, const PyValue& b, const PyValue& c, const PyValue& d,
                               const PyValue& level) {
  return compute<RelativeRisk>(a, b, c, d, level);
}

}  // namespace bms
