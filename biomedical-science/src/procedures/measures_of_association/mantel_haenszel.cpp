// Mantel-Haenszel pooling: each stratum becomes (R, S, P, Q) = (ad/n, bc/n, (a+d)/n, (b+c)/n), and
// every sum over the strata is exactly rounded (fsum), so the order of the strata cannot change
// the outputs.
#include "bms/procedures/measures_of_association/mantel_haenszel.h"

#include <array>
#include <string_view>

#include "bms/procedures/arith.h"
#include "bms/procedures/log_limits.h"

namespace bms {

namespace {

// The refusal texts of the body's four checks, in the order it tests them.
constexpr std::string_view MSG_SHAPE = "give one row [a, b, c, d] per stratum";
constexpr std::string_view MSG_CELLS = "cell counts are whole numbers >= 0";
constexpr std::string_view MSG_EMPTY_STRATUM = "a stratum is empty";
constexpr std::string_view MSG_DEGENERATE = "the pooled odds ratio is zero or infinite";

// 0 <= x and float(x) == int(x), short-circuited as written: a NaN fails the first test.
template <class A, class X>
typename A::template Result<bool> whole_count(A& a, const X& x) {
  // A negative value or a NaN stops here with false, so the conversions below see only values of
  // at least 0.
  const bool nonnegative = OV_TRY(a.le(a.i(0), x));
  if (!nonnegative) return false;
  // An infinity reaches int() and its Overflow; neither conversion counts a step.
  auto as_float = OV_TRY(a.to_float(x));
  auto as_int = OV_TRY(a.to_int(x));
  // Example: 3.0 passes, since float 3.0 equals int 3; 2.5 fails against 2.
  return a.eq(as_float, as_int);
}

// sum / ((2 * x) * y), each variance term's shape.
template <class A>
typename A::template Result<typename A::Num> over_twice(A& a, const typename A::Num& sum, const typename A::Num& x,
                                                        const typename A::Num& y) {
  // The product is formed as (2·x)·y, in that order. Example: sum 6, x 3, y 2 gives 6 / 12 = 0.5.
  auto twice = OV_TRY(a.mul(a.i(2), x));
  auto denominator = OV_TRY(a.mul(twice, y));
  return a.div(sum, denominator);
}

struct MantelHaenszel {
  static constexpr std::array KEYS = {std::string_view("OR_MH"), std::string_view("lower"), std::string_view("upper")};

  template <class A>
  static Outputs<A, 3> body(A& a, const PyValue& tables_arg, const PyValue& level_arg) {
    auto tables = OV_TRY(a.rows(tables_arg));
    auto level = OV_TRY(a.num(level_arg));
    auto rows = OV_TRY(a.items(tables));
    // Every row's length is taken before the count check, so a row whose len fails stops the body
    // before the shape refusal.
    bool four_each = true;
    for (const auto& row : rows) {
      auto n = OV_TRY(a.len(row));
      four_each = four_each && a.eq(n, a.i(4));
    }
    auto count = OV_TRY(a.len(tables));
    // An empty table list fails here, as does any row without exactly four cells.
    bool shaped = OV_TRY(a.le(a.i(1), count));
    shaped = shaped && four_each;
    OV_TRY(a.require(shaped, MSG_SHAPE));

    // Every cell of a stratum is checked before its total. A positive total keeps n, the divisor
    // of r, s, p and q below, from being zero.
    for (const auto& row : rows) {
      auto cells = OV_TRY(a.items(row));
      for (const auto& x : cells) {
        const bool whole = OV_TRY(whole_count(a, x));
        OV_TRY(a.require(whole, MSG_CELLS));
      }
      auto total = OV_TRY(a.sum(cells));
      const bool occupied = OV_TRY(a.lt(a.i(0), total));
      OV_TRY(a.require(occupied, MSG_EMPTY_STRATUM));
    }

    // The level is checked only once every stratum has passed.
    auto z = OV_TRY(a.z_level(level));

    // The stratum members, in stratum order.
    typename A::Vec R, S, P, Q;
    for (const auto& row : rows) {
      auto cells = OV_TRY(a.items(row));
      const auto &ca = cells[0], &cb = cells[1], &cc = cells[2], &cd = cells[3];
      auto ab = OV_TRY(a.add(ca, cb));
      auto abc = OV_TRY(a.add(ab, cc));
      auto n = OV_TRY(a.add(abc, cd));
      auto ad = OV_TRY(a.mul(ca, cd));
      auto bc = OV_TRY(a.mul(cb, cc));
      auto r = OV_TRY(a.div(ad, n));
      auto s = OV_TRY(a.div(bc, n));
      auto a_plus_d = OV_TRY(a.add(ca, cd));
      auto b_plus_c = OV_TRY(a.add(cb, cc));
      auto p = OV_TRY(a.div(a_plus_d, n));
      auto q = OV_TRY(a.div(b_plus_c, n));
      R.push_back(r);
      S.push_back(s);
      P.push_back(p);
      Q.push_back(q);
    }
    const size_t k = R.size();

    typename A::Sum r_terms, s_terms;
    for (size_t i = 0; i < k; ++i) r_terms.add(R[i]);
    auto sum_r = OV_TRY(a.fsum(r_terms));
    for (size_t i = 0; i < k; ++i) s_terms.add(S[i]);
    auto sum_s = OV_TRY(a.fsum(s_terms));
    // A zero sum of R or of S would make the pooled ratio zero or infinite. The sum of S is tested
    // only when the sum of R passes, and a NaN fails either comparison.
    bool finite = OV_TRY(a.lt(a.i(0), sum_r));
    if (finite) finite = OV_TRY(a.lt(a.i(0), sum_s));
    OV_TRY(a.require(finite, MSG_DEGENERATE));

    typename A::Sum pr_terms;
    for (size_t i = 0; i < k; ++i) {
      auto pr = OV_TRY(a.mul(P[i], R[i]));
      pr_terms.add(pr);
    }
    auto sum_pr = OV_TRY(a.fsum(pr_terms));
    // The three terms build var = ΣPR/(2·ΣR²) + Σ(PS+QR)/(2·ΣR·ΣS) + ΣQS/(2·ΣS²) from the exactly
    // rounded sums.
    auto term1 = OV_TRY(over_twice(a, sum_pr, sum_r, sum_r));
    typename A::Sum psqr_terms;
    for (size_t i = 0; i < k; ++i) {
      auto ps = OV_TRY(a.mul(P[i], S[i]));
      auto qr = OV_TRY(a.mul(Q[i], R[i]));
      auto psqr = OV_TRY(a.add(ps, qr));
      psqr_terms.add(psqr);
    }
    auto sum_psqr = OV_TRY(a.fsum(psqr_terms));
    auto term2 = OV_TRY(over_twice(a, sum_psqr, sum_r, sum_s));
    auto partial = OV_TRY(a.add(term1, term2));
    typename A::Sum qs_terms;
    for (size_t i = 0; i < k; ++i) {
      auto qs = OV_TRY(a.mul(Q[i], S[i]));
      qs_terms.add(qs);
    }
    auto sum_qs = OV_TRY(a.fsum(qs_terms));
    auto term3 = OV_TRY(over_twice(a, sum_qs, sum_s, sum_s));
    auto var = OV_TRY(a.add(partial, term3));

    // Example: the single stratum [10, 5, 2, 8] has n = 25, r = 3.2, s = 0.4, p = 0.72 and q =
    // 0.28. The pooled ratio is 8, and the terms 0.1125 + 0.4625 + 0.35 give var = 0.925.
    auto pooled = OV_TRY(a.div(sum_r, sum_s));
    auto se = OV_TRY(a.fn(MathFn::Sqrt, var));
    auto limits = OV_TRY(log_scale_limits(a, pooled, z, se));
    return std::array{pooled, limits.first, limits.second};
  }
};

}  // namespace

// The tables and the level go to compute<> in the order the body takes them.
PyResult bmed_mantel_haenszel_odds_ratio(const PyValue& tables, const PyValue& level) {
  return compute<MantelHaenszel>(tables, level);
}

}  // namespace bms
