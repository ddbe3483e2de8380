// Exact Poisson limits by bisection on the Poisson cumulative sum. Each evaluation recomputes its
// sum from the first term; the cap of 1000 on the observed count bounds that work.
#include "bms/procedures/measures_of_association/smr_exact.h"

#include <array>
#include <span>
#include <string_view>
#include <utility>

#include "bms/procedures/arith.h"

namespace bms {

namespace {

// OBSERVED_MAX bounds the number of terms, k + 1, that each poisson_sum call builds on every
// bisection step.
constexpr std::string_view MSG_OBSERVED_CAP = "observed counts above 1000 are not supported";
constexpr int64_t OBSERVED_MAX = 1000;
constexpr int64_t BISECT_STEPS = 200;

// Returns the first argument, or a default PyValue when none is passed. The static lives for the
// whole program, so the returned reference stays valid.
const PyValue& argument(std::span<const PyValue> args) {
  static const PyValue NONE;
  return args.empty() ? NONE : args[0];
}

// P(X <= k; lambda), summed in log space about the largest term and capped at 1.0.
template <class A, class K>
typename A::template Result<typename A::Num> poisson_sum(A& a, const K& k, const typename A::Num& lambda) {
  // lambda == 0 returns 1.0 before log(0) is taken.
  if (a.eq(lambda, a.i(0))) return a.f(1.0);
  auto log_lambda = OV_TRY(a.fn(MathFn::Log, lambda));
  // The sum has k + 1 terms, for j = 0 through k.
  auto count = OV_TRY(a.add(k, a.i(1)));
  const int64_t n = OV_TRY(a.machine_count(count));

  typename A::Vec terms;
  if (n > 0) terms.reserve(static_cast<size_t>(n));
  for (int64_t j = 0; j < n; ++j) {
    const auto i = a.i(j);
    auto neg_lambda = OV_TRY(a.neg(lambda));
    auto i_log = OV_TRY(a.mul(i, log_lambda));
    // term_j = -lambda + j ln lambda - lgamma(j + 1), the log of the Poisson probability of j.
    auto head = OV_TRY(a.add(neg_lambda, i_log));
    auto i1 = OV_TRY(a.add(i, a.i(1)));
    auto lf = OV_TRY(a.fn(MathFn::Lgamma, i1));
    auto term = OV_TRY(a.sub(head, lf));
    terms.push_back(term);
  }
  // Each term is shifted by the largest one, so the biggest exponential is exp(0) = 1 and the sum
  // cannot underflow to zero. For example, k = 1 and lambda = 1 give terms -1 and -1, scaled sum
  // 2, and total 2 e^-1, about 0.736.
  auto m = OV_TRY(a.max(terms));

  typename A::Sum scaled;
  scaled.reserve(terms.size());
  for (size_t j = 0; j < terms.size(); ++j) {
    auto shifted = OV_TRY(a.sub(terms[j], m));
    auto e = OV_TRY(a.fn(MathFn::Exp, shifted));
    scaled.add(e);
  }
  auto s = OV_TRY(a.fsum(scaled));
  auto peak = OV_TRY(a.fn(MathFn::Exp, m));
  auto total = OV_TRY(a.mul(peak, s));
  // The shifted sum can round a little above 1; min(1.0, total) keeps 1.0 on a tie as well.
  const bool below = OV_TRY(a.lt(total, a.f(1.0)));
  if (below) return total;
  return a.f(1.0);
}

// (1.0 - P(X <= O - 1; lambda)) - half_alpha
template <class A, class O>
typename A::template Result<typename A::Num> lower_tail(A& a, const O& observed, const typename A::Num& half_alpha,
                                                        const typename A::Num& lambda) {
  // P(X >= O) is formed as 1 - P(X <= O - 1).
  auto below = OV_TRY(a.sub(observed, a.i(1)));
  auto cdf = OV_TRY(poisson_sum(a, below, lambda));
  auto tail = OV_TRY(a.sub(a.f(1.0), cdf));
  return a.sub(tail, half_alpha);
}

// P(X <= O; lambda) - half_alpha
template <class A, class O>
typename A::template Result<typename A::Num> upper_tail(A& a, const O& observed, const typename A::Num& half_alpha,
                                                        const typename A::Num& lambda) {
  auto cdf = OV_TRY(poisson_sum(a, observed, lambda));
  return a.sub(cdf, half_alpha);
}

struct SmrExact {
  static constexpr std::array KEYS = {std::string_view("SMR"), std::string_view("lower"), std::string_view("upper")};

  template <class A>
  static Outputs<A, 3> body(A& a, const PyValue& observed_arg, const PyValue& expected_arg, const PyValue& level_arg) {
    auto observed = OV_TRY(a.whole(observed_arg));
    auto expected = OV_TRY(a.num(expected_arg));
    auto level = OV_TRY(a.num(level_arg));
    OV_TRY(a.whole_at_least("observed", observed, 0));
    const bool in_range = OV_TRY(a.le(observed, a.i(OBSERVED_MAX)));
    OV_TRY(a.require(in_range, MSG_OBSERVED_CAP));
    OV_TRY(a.positive("the expected count", {expected}));
    // Only the level's checks matter here: the limits use the tail probability, not the quantile.
    OV_TRY(a.z_level(level));

    auto alpha = OV_TRY(a.sub(a.i(1), level));
    // A level of 0.95 gives alpha = 0.05 and half_alpha = 0.025.
    auto half_alpha = OV_TRY(a.div(alpha, a.i(2)));

    auto o_plus = OV_TRY(a.add(observed, a.f(1.0)));
    auto root = OV_TRY(a.fn(MathFn::Sqrt, o_plus));
    auto spread = OV_TRY(a.mul(a.f(20.0), root));
    auto top = OV_TRY(a.add(observed, spread));
    // The bracket top is O + 20 sqrt(O + 1) + 50. It is 70 for O = 0 and about 1682.8 for O =
    // 1000.
    auto hi = OV_TRY(a.add(top, a.f(50.0)));

    using Num = typename A::Num;
    const Num zero = a.f(0.0);
    // For O = 0, P(X >= 0) is 1 at every lambda, so that function has no root and the lower limit
    // stays 0 without bisection.
    Num lambda_lower = zero;
    if (!a.eq(observed, a.i(0))) {
      const auto f = [&](const Num& lambda) { return lower_tail(a, observed, half_alpha, lambda); };
      lambda_lower = OV_TRY(bisect(a, f, zero, hi, BISECT_STEPS));
    }
    const auto f = [&](const Num& lambda) { return upper_tail(a, observed, half_alpha, lambda); };
    // The upper-tail function starts at 1 - half_alpha when lambda = 0 and falls toward
    // -half_alpha as lambda grows. Its root lies inside [0, hi].
    auto lambda_upper = OV_TRY(bisect(a, f, zero, hi, BISECT_STEPS));

    auto smr = OV_TRY(a.div(observed, expected));
    // Both limits are scaled by the expected count in the same way as the SMR.
    auto lower = OV_TRY(a.div(lambda_lower, expected));
    auto upper = OV_TRY(a.div(lambda_upper, expected));
    return std::array{smr, lower, upper};
  }
};

}  // namespace

// The same sum on runtime values, through ValueArith.
PyResult _poisson_sum(const PyValue& k, const PyValue& lambda) {
  ValueArith a;
  return poisson_sum(a, k, lambda);
}

// Moves observed and half_alpha into a callable that evaluates lower_tail at its first argument.
// poisson_upper_fn does the same with upper_tail.
PyValue poisson_lower_fn(PyValue observed, PyValue half_alpha) {
  return PyValue::new_function(
      [O = std::move(observed), h = std::move(half_alpha)](std::span<const PyValue> args) -> PyResult {
        ValueArith a;
        return lower_tail(a, O, h, argument(args));
      });
}

PyValue poisson_upper_fn(PyValue observed, PyValue half_alpha) {
  return PyValue::new_function(
      [O = std::move(observed), h = std::move(half_alpha)](std::span<const PyValue> args) -> PyResult {
        ValueArith a;
        return upper_tail(a, O, h, argument(args));
      });
}

PyResult bmed_smr_exact_ci(const PyValue& observed, const PyValue& expected, const PyValue& level) {
  return compute<SmrExact>(observed, expected, level);
}

}  // namespace bms
