// Wilson score intervals for a diagnostic test's sensitivity and specificity. The interval is
// formed term by term in a fixed order (z * z formed afresh where it appears) so its last bits
// are the same on every machine.
#include "bms/procedures/diagnostic_tests/wilson.h"

#include <array>
#include <string_view>
#include <utility>

#include "bms/procedures/arith.h"

namespace bms {

namespace {

constexpr std::string_view MSG_EMPTY_GROUP = "each group (diseased, non-diseased) needs at least one subject";

// The Wilson interval (lower, upper) of x successes in n trials at the quantile z.
template <class A, class X, class N>
typename A::template Result<std::pair<typename A::Num, typename A::Num>> wilson(A& a, const X& x, const N& n,
                                                                                const typename A::Num& z) {
  auto p = OV_TRY(a.div(x, n));
  auto z2 = OV_TRY(a.mul(z, z));
  auto z2_n = OV_TRY(a.div(z2, n));
  auto denominator = OV_TRY(a.add(a.f(1.0), z2_n));

  auto zz = OV_TRY(a.mul(z, z));
  auto two_n = OV_TRY(a.mul(a.i(2), n));
  auto shift = OV_TRY(a.div(zz, two_n));
  auto shifted = OV_TRY(a.add(p, shift));
  auto centre = OV_TRY(a.div(shifted, denominator));

  auto variance = OV_TRY(binomial_variance(a, p, n));
  auto zz2 = OV_TRY(a.mul(z, z));
  auto four_n = OV_TRY(a.mul(a.i(4), n));
  auto four_n2 = OV_TRY(a.mul(four_n, n));
  auto correction = OV_TRY(a.div(zz2, four_n2));
  auto radicand = OV_TRY(a.add(variance, correction));
  auto root = OV_TRY(a.fn(MathFn::Sqrt, radicand));
  auto spread = OV_TRY(a.mul(z, root));
  auto half_width = OV_TRY(a.div(spread, denominator));

  auto lower = OV_TRY(a.sub(centre, half_width));
  auto upper = OV_TRY(a.add(centre, half_width));
  return std::pair{lower, upper};
}

struct SensitivitySpecificity {
  static constexpr std::array KEYS = {std::string_view("sensitivity"), std::string_view("sens_lower"),
                                      std::string_view("sens_upper"),  std::string_view("specificity"),
                                      std::string_view("spec_lower"),  std::string_view("spec_upper")};

  template <class A>
  static Outputs<A, 6> body(A& a, const PyValue& tp_arg, const PyValue& fn_arg, const PyValue& tn_arg,
                            const PyValue& fp_arg, const PyValue& level_arg) {
    auto tp = OV_TRY(a.whole(tp_arg));
    auto fn = OV_TRY(a.whole(fn_arg));
    auto tn = OV_TRY(a.whole(tn_arg));
    auto fp = OV_TRY(a.whole(fp_arg));
    auto level = OV_TRY(a.num(level_arg));
    OV_TRY(a.whole_at_least("TP", tp, 0));
    OV_TRY(a.whole_at_least("FN", fn, 0));
    OV_TRY(a.whole_at_least("TN", tn, 0));
    OV_TRY(a.whole_at_least("FP", fp, 0));

    const auto one = a.i(1);
    auto diseased = OV_TRY(a.add(tp, fn));
    bool filled = OV_TRY(a.le(one, diseased));
    // TN + FP is formed only once the diseased group is known to be non-empty.
    if (filled) {
      auto healthy = OV_TRY(a.add(tn, fp));
      filled = OV_TRY(a.le(one, healthy));
    }
    OV_TRY(a.require(filled, MSG_EMPTY_GROUP));

    auto z = OV_TRY(a.z_level(level));
    // Each group size is formed afresh where it is used, as every sum counts one work step.
    auto n_sens = OV_TRY(a.add(tp, fn));
    auto sens = OV_TRY(wilson(a, tp, n_sens, z));
    auto n_spec = OV_TRY(a.add(tn, fp));
    auto spec = OV_TRY(wilson(a, tn, n_spec, z));
    auto diseased_total = OV_TRY(a.add(tp, fn));
    auto sensitivity = OV_TRY(a.div(tp, diseased_total));
    auto healthy_total = OV_TRY(a.add(tn, fp));
    auto specificity = OV_TRY(a.div(tn, healthy_total));
    return std::array{sensitivity, sens.first, sens.second, specificity, spec.first, spec.second};
  }
};

}  // namespace

PyResult _wilson(const PyValue& x, const PyValue& n, const PyValue& z) {
  ValueArith a;
  auto [lower, upper] = OV_TRY(wilson(a, x, n, z));
  return PyValue::new_tuple({std::move(lower), std::move(upper)});
}

PyResult bmed_dx_sensitivity_specificity_ci(const PyValue& TP, const PyValue& FN, const PyValue& TN, const PyValue& FP,
                                            const PyValue& level) {
  return compute<SensitivitySpecificity>(TP, FN, TN, FP, level);
}

}  // namespace bms
