// Incidence rate ratio: the ratio of two Poisson rates and the Wald standard error of its
// logarithm, which depends on the event counts alone.
#include "bms/procedures/measures_of_association/incidence_rate_ratio.h"

#include <array>
#include <string_view>

#include "bms/procedures/arith.h"
#include "bms/procedures/log_limits.h"

namespace bms {

namespace {

// The body is written once against the arithmetic `A` that compute<> below runs it with; each
// OV_TRY returns the first failure at once, so the checks refuse in the order written and nothing
// after a refusal runs.
struct IncidenceRateRatio {
  static constexpr std::array KEYS = {std::string_view("IRR"), std::string_view("lower"), std::string_view("upper")};

  template <class A>
  static Outputs<A, 3> body(A& a, const PyValue& events1_arg, const PyValue& time1_arg, const PyValue& events2_arg,
                            const PyValue& time2_arg, const PyValue& level_arg) {
    auto events1 = OV_TRY(a.whole(events1_arg));
    auto time1 = OV_TRY(a.num(time1_arg));
    auto events2 = OV_TRY(a.whole(events2_arg));
    auto time2 = OV_TRY(a.num(time2_arg));
    auto level = OV_TRY(a.num(level_arg));
    // A count of at least 1 keeps 1/events1 and 1/events2 below from dividing by zero and keeps
    // the ratio finite and non-zero.
    OV_TRY(a.whole_at_least("events1", events1, 1));
    OV_TRY(a.whole_at_least("events2", events2, 1));
    OV_TRY(a.positive("the person-times", {time1, time2}));
    // The level is checked only after the counts and times pass, so a bad count is refused before
    // a bad level.
    auto z = OV_TRY(a.z_level(level));

    // Example: events 10 over time 100 and 5 over 200 give rates 0.1 and 0.025, so the IRR is 4.
    auto rate1 = OV_TRY(a.div(events1, time1));
    auto rate2 = OV_TRY(a.div(events2, time2));
    auto irr = OV_TRY(a.div(rate1, rate2));

    const auto one = a.i(1);
    auto inv1 = OV_TRY(a.div(one, events1));
    auto inv2 = OV_TRY(a.div(one, events2));
    // Continuing the example: 1/10 + 1/5 = 0.3, so se = sqrt(0.3), about 0.5477.
    auto var = OV_TRY(a.add(inv1, inv2));
    auto se = OV_TRY(a.fn(MathFn::Sqrt, var));

    // At level 0.95 (z about 1.96), z·se is about 1.0735, so the limits are about 4·0.342 = 1.37
    // and 4·2.926 = 11.70.
    auto limits = OV_TRY(log_scale_limits(a, irr, z, se));
    // The outputs follow the order of KEYS.
    return std::array{irr, limits.first, limits.second};
  }
};

}  // namespace

PyResult bmed_incidence_rate_ratio_ci(const PyValue& events1, const PyValue& time1, const PyValue& events2,
                                      const PyValue& time2, const PyValue& level) {
  return compute<IncidenceRateRatio>(events1, time1, events2, time2, level);
}

}  // namespace bms
