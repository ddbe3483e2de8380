// AUC from the first to the last sample: linear trapezoids, or the logarithmic trapezoid on
// segments that fall to a positive concentration (linear-up/log-down).
#include "bms/procedures/pharmacokinetic_data_analysis/auc_trapezoid.h"

#include <array>
#include <string_view>

#include "bms/procedures/arith.h"

namespace bms {

namespace {

constexpr std::string_view MSG_LENGTHS = "give at least two times and as many concentrations";
constexpr std::string_view MSG_METHOD = "method is linear or linear_up_log_down";
constexpr std::string_view LOG_DOWN = "linear_up_log_down";

// use_log_down depends on linear_up_log_down being at index 1.
constexpr std::array METHODS = {std::string_view("linear"), LOG_DOWN};

struct AucTrapezoid {
  static constexpr std::array KEYS = {std::string_view("AUC")};

  template <class A>
  static Outputs<A, 1> body(A& a, const PyValue& t_arg, const PyValue& C_arg, const PyValue& method_arg) {
    auto t = OV_TRY(a.list(t_arg));
    auto C = OV_TRY(a.list(C_arg));
    auto nt = OV_TRY(a.len(t));
    auto nc = OV_TRY(a.len(C));
    // The minimum of two points is checked only once the lengths match.
    bool sized = a.eq(nt, nc);
    if (sized) sized = OV_TRY(a.le(a.i(2), nt));
    OV_TRY(a.require(sized, MSG_LENGTHS));

    auto ts = OV_TRY(a.items(t));
    auto cs = OV_TRY(a.items(C));
    OV_TRY(profile_in_order(a, ts, cs));

    const auto zero = a.i(0);
    const int64_t method = OV_TRY(a.one_of(method_arg, METHODS));
    OV_TRY(a.require(method >= 0, MSG_METHOD));
    const bool use_log_down = method == 1;

    const auto two = a.f(2.0);
    typename A::Sum segments;
    segments.reserve(ts.size());
    // Writing the test as i + 1 < size avoids unsigned underflow; n points give n - 1 segments.
    for (size_t i = 0; i + 1 < ts.size(); ++i) {
      const auto& c1 = cs[i];
      const auto& c2 = cs[i + 1];
      auto dt = OV_TRY(a.sub(ts[i + 1], ts[i]));
      // 0 < c2 < c1: a fall to a positive concentration.
      bool falls = false;
      if (use_log_down) {
        falls = OV_TRY(a.lt(zero, c2));
        if (falls) falls = OV_TRY(a.lt(c2, c1));
      }
      // Example: dt = 1, c1 = 8, c2 = 4 give 4 / ln 2, about 5.771, against 6 for the linear rule.
      // Rises, flat segments and falls to zero all take the linear rule.
      if (falls) {
        auto drop = OV_TRY(a.sub(c1, c2));
        auto num = OV_TRY(a.mul(dt, drop));
        auto ratio = OV_TRY(a.div(c1, c2));
        auto log_ratio = OV_TRY(a.fn(MathFn::Log, ratio));
        auto segment = OV_TRY(a.div(num, log_ratio));
        segments.add(segment);
      } else {
        auto sum = OV_TRY(a.add(c1, c2));
        auto num = OV_TRY(a.mul(dt, sum));
        auto segment = OV_TRY(a.div(num, two));
        segments.add(segment);
      }
    }
    // The segments are summed together by fsum only after all of them are built.
    auto auc = OV_TRY(a.fsum(segments));
    return std::array{auc};
  }
};

}  // namespace

PyResult bmed_pk_auc_trapezoid(const PyValue& t, const PyValue& C, const PyValue& method) {
  return compute<AucTrapezoid>(t, C, method);
}

}  // namespace bms
