// Number needed to treat: the Wald interval of a difference of two proportions, inverted. One
// strict test on the lower limit refuses an interval that reaches zero or lies below it (harm).
#include "bms/procedures/measures_of_association/nnt.h"

#include <array>
#include <string_view>

#include "bms/procedures/arith.h"

namespace bms {

namespace {

// Raised when either arm reports more events than its group size.
constexpr std::string_view MSG_EVENTS_EXCEED = "events cannot exceed the group size";
constexpr std::string_view MSG_NOT_EXCLUDING_ZERO =
    "the interval for the risk reduction does not exclude zero (or shows harm): the NNT interval is not finite";

// The six KEYS name, in order, the six values that body returns.
struct Nnt {
  static constexpr std::array KEYS = {std::string_view("ARR"),       std::string_view("ARR_lower"),
                                      std::string_view("ARR_upper"), std::string_view("NNT"),
                                      std::string_view("NNT_lower"), std::string_view("NNT_upper")};

  template <class A>
  static Outputs<A, 6> body(A& a, const PyValue& events_t_arg, const PyValue& n_t_arg, const PyValue& events_c_arg,
                            const PyValue& n_c_arg, const PyValue& level_arg) {
    auto events_t = OV_TRY(a.whole(events_t_arg));
    auto n_t = OV_TRY(a.whole(n_t_arg));
    auto events_c = OV_TRY(a.whole(events_c_arg));
    auto n_c = OV_TRY(a.whole(n_c_arg));
    auto level = OV_TRY(a.num(level_arg));
    OV_TRY(a.whole_at_least("events_t", events_t, 0));
    OV_TRY(a.whole_at_least("events_c", events_c, 0));
    OV_TRY(a.whole_at_least("n_t", n_t, 1));
    OV_TRY(a.whole_at_least("n_c", n_c, 1));
    // events_c <= n_c is tested only when events_t <= n_t held, so one message covers either arm.
    bool fits = OV_TRY(a.le(events_t, n_t));
    if (fits) fits = OV_TRY(a.le(events_c, n_c));
    OV_TRY(a.require(fits, MSG_EVENTS_EXCEED));
    auto z = OV_TRY(a.z_level(level));

    auto pt = OV_TRY(a.div(events_t, n_t));
    auto pc = OV_TRY(a.div(events_c, n_c));
    // The control risk minus the treated risk is positive when treatment lowers the risk. For
    // example, 10 of 100 treated and 20 of 100 controls give pt = 0.1, pc = 0.2 and arr = 0.1.
    auto arr = OV_TRY(a.sub(pc, pt));
    auto var_t = OV_TRY(binomial_variance(a, pt, n_t));
    auto var_c = OV_TRY(binomial_variance(a, pc, n_c));
    // The arms' variances are added unpooled. With the Wald variance p(1 - p)/n, the example gives
    // 0.0009 + 0.0016 = 0.0025 and se = 0.05.
    auto var = OV_TRY(a.add(var_t, var_c));
    auto se = OV_TRY(a.fn(MathFn::Sqrt, var));

    auto half_width_low = OV_TRY(a.mul(z, se));
    auto lower = OV_TRY(a.sub(arr, half_width_low));
    auto half_width_high = OV_TRY(a.mul(z, se));
    auto upper = OV_TRY(a.add(arr, half_width_high));
    // Requiring 0 < lower also puts arr and upper above zero, so all three reciprocals below are
    // finite and positive. In the example at z = 1.96 the limits are 0.002 and 0.198.
    const bool excludes_zero = OV_TRY(a.lt(a.i(0), lower));
    OV_TRY(a.require(excludes_zero, MSG_NOT_EXCLUDING_ZERO));

    const auto one = a.i(1);
    auto nnt = OV_TRY(a.div(one, arr));
    // Taking reciprocals reverses the order, so NNT_lower comes from upper and NNT_upper from
    // lower. The example gives NNT 10 with limits about 5.05 and 500.
    auto nnt_lower = OV_TRY(a.div(one, upper));
    auto nnt_upper = OV_TRY(a.div(one, lower));
    return std::array{arr, lower, upper, nnt, nnt_lower, nnt_upper};
  }
};

}  // namespace

PyResult bmed_nnt_ci(const PyValue& events_t, const PyValue& n_t, const PyValue& events_c, const PyValue& n_c,
                     const PyValue& level) {
  return compute<Nnt>(events_t, n_t, events_c, n_c, level);
}

}  // namespace bms
