// Exponential survival: the maximum-likelihood hazard d / sum(t), its mean 1/hazard and median
// ln 2/hazard, and the ratio of two groups' hazards with SE(ln HR) = sqrt(1/d1 + 1/d2). The
// interval multiplies HR by exp(-+z SE) rather than taking ln HR, so it is symmetric on the log
// scale by construction.
#include "bms/procedures/survival_analysis/exponential.h"

#include <array>
#include <string_view>

#include "bms/procedures/arith.h"
#include "bms/procedures/log_limits.h"
#include "bms/procedures/survival_analysis/survival_data.h"

namespace bms {

namespace {

struct ExponentialFit {
  static constexpr std::array KEYS = {std::string_view("hazard"), std::string_view("mean"), std::string_view("median")};

  template <class A>
  static Outputs<A, 3> body(A& a, const PyValue& times_arg, const PyValue& events_arg) {
    const auto g = OV_TRY(times_events_check(a, times_arg, events_arg, "times"));
    auto hazard = OV_TRY(exp_hazard(a, g.times, g.events));
    auto mean = OV_TRY(a.div(a.f(1.0), hazard));
    auto ln2 = OV_TRY(a.template constant<&ln2_get>(LN2));
    auto median = OV_TRY(a.div(ln2, hazard));
    return std::array{hazard, mean, median};
  }
};

struct ExponentialHazardRatio {
  static constexpr std::array KEYS = {std::string_view("HR"), std::string_view("lower"), std::string_view("upper")};

  template <class A>
  static Outputs<A, 3> body(A& a, const PyValue& times1_arg, const PyValue& events1_arg, const PyValue& times2_arg,
                            const PyValue& events2_arg, const PyValue& level_arg) {
    auto level = OV_TRY(a.num(level_arg));
    const auto g1 = OV_TRY(times_events_check(a, times1_arg, events1_arg, "group 1"));
    const auto g2 = OV_TRY(times_events_check(a, times2_arg, events2_arg, "group 2"));
    auto h1 = OV_TRY(exp_hazard(a, g1.times, g1.events));
    auto h2 = OV_TRY(exp_hazard(a, g2.times, g2.events));
    auto z = OV_TRY(a.z_level(level));

    auto hr = OV_TRY(a.div(h1, h2));
    auto d1 = OV_TRY(a.sum(g1.events));
    auto d2 = OV_TRY(a.sum(g2.events));
    auto inv1 = OV_TRY(a.div(a.f(1.0), d1));
    auto inv2 = OV_TRY(a.div(a.f(1.0), d2));
    auto var = OV_TRY(a.add(inv1, inv2));
    auto se = OV_TRY(a.fn(MathFn::Sqrt, var));
    auto limits = OV_TRY(log_scale_limits(a, hr, z, se));
    return std::array{hr, limits.first, limits.second};
  }
};

}  // namespace

PyResult bmed_exponential_survival_fit(const PyValue& times, const PyValue& events) {
  return compute<ExponentialFit>(times, events);
}

PyResult bmed_exponential_hazard_ratio(const PyValue& times1, const PyValue& events1, const PyValue& times2,
                                       const PyValue& events2, const PyValue& level) {
  return compute<ExponentialHazardRatio>(times1, events1, times2, events2, level);
}

}  // namespace bms
