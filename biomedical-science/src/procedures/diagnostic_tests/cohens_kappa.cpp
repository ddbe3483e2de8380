// Unweighted Cohen's kappa: observed agreement against the agreement expected from the margins.
// The margin products are added exactly, so the chance agreement does not depend on the order
// of the categories.
#include "bms/procedures/diagnostic_tests/cohens_kappa.h"

#include <array>
#include <string_view>

#include "bms/procedures/arith.h"

namespace bms {

namespace {

// These four messages are the only refusals this body raises itself; any other failure comes from
// the arithmetic calls through OV_TRY.
constexpr std::string_view MSG_SHAPE = "give a square k x k table of counts (2 to 8 categories)";
constexpr std::string_view MSG_COUNTS = "counts are whole numbers >= 0";
constexpr std::string_view MSG_EMPTY = "the table is empty";
constexpr std::string_view MSG_CHANCE_ONE = "chance agreement is 1: kappa is undefined";

// counts[i][j].
template <class A, class T>
typename A::template Result<typename A::Num> cell(A& a, const T& counts, int64_t i, int64_t j) {
  // Reads row i first and then item j of that row, so a bad index on either step ends the body
  // with that call's error.
  auto row = OV_TRY(a.at(counts, i));
  return a.at(row, j);
}

// 0 <= x and float(x) == int(x), the conversions made only for a non-negative x.
template <class A, class X>
typename A::template Result<bool> whole_count(A& a, const X& x) {
  // Negative values are refused here, before either conversion is attempted. For 2.5, the float
  // 2.5 is compared with the int 2, so it is refused.
  const bool nonnegative = OV_TRY(a.le(a.i(0), x));
  if (!nonnegative) return false;
  auto as_float = OV_TRY(a.to_float(x));
  auto as_int = OV_TRY(a.to_int(x));
  return a.eq(as_float, as_int);
}

struct CohensKappa {
  static constexpr std::array KEYS = {std::string_view("kappa"), std::string_view("p_observed")};

  template <class A>
  static Outputs<A, 2> body(A& a, const PyValue& counts_arg) {
    auto counts = OV_TRY(a.rows(counts_arg));
    auto k_value = OV_TRY(a.len(counts));
    // The size must lie in 2..8; only then are the row lengths compared, so an out-of-range k
    // skips that loop.
    bool square = OV_TRY(a.le(a.i(2), k_value));
    if (square) square = OV_TRY(a.le(k_value, a.i(8)));
    const auto rows = OV_TRY(a.items(counts));
    if (square) {
      // Every row's length is compared before the list of results is tested as a whole.
      bool sized = true;
      for (const auto& row : rows) {
        auto len = OV_TRY(a.len(row));
        const bool same = a.eq(len, k_value);
        sized = sized && same;
      }
      square = sized;
    }
    OV_TRY(a.require(square, MSG_SHAPE));
    // Converted only after the shape check passes, so k is between 2 and 8 and every row has k
    // items.
    const int64_t k = a.machine_int(k_value);

    for (const auto& row : rows) {
      const auto cells = OV_TRY(a.items(row));
      for (const auto& x : cells) {
        const bool whole = OV_TRY(whole_count(a, x));
        OV_TRY(a.require(whole, MSG_COUNTS));
      }
    }

    typename A::Vec row_sums;
    for (const auto& row : rows) {
      auto r = OV_TRY(a.sum(row));
      row_sums.push_back(r);
    }
    auto n = OV_TRY(a.sum(row_sums));
    // Requiring n > 0 keeps the division by n and by n*n from being zero.
    const bool filled = OV_TRY(a.lt(a.i(0), n));
    OV_TRY(a.require(filled, MSG_EMPTY));

    typename A::Vec diagonal;
    for (int64_t i = 0; i < k; ++i) {
      auto x = OV_TRY(cell(a, counts, i, i));
      diagonal.push_back(x);
    }
    auto agreed = OV_TRY(a.sum(diagonal));
    auto p_observed = OV_TRY(a.div(agreed, n));

    typename A::Sum products;
    for (int64_t i = 0; i < k; ++i) {
      // Row i's sum is taken again here rather than read from row_sums, and cell(j, i) below walks
      // down column i.
      auto row_i = OV_TRY(a.at(counts, i));
      auto r = OV_TRY(a.sum(row_i));
      typename A::Vec column;
      for (int64_t j = 0; j < k; ++j) {
        auto x = OV_TRY(cell(a, counts, j, i));
        column.push_back(x);
      }
      auto c = OV_TRY(a.sum(column));
      auto product = OV_TRY(a.mul(r, c));
      products.add(product);
    }
    // Example: for [[20,5],[10,15]], n = 50 and p_observed = 35/50 = 0.7. The products are 25*30 +
    // 25*20 = 1250, so p_e = 1250/2500 = 0.5 and kappa = 0.2/0.5 = 0.4.
    auto chance_sum = OV_TRY(a.fsum(products));
    auto n2 = OV_TRY(a.mul(n, n));
    auto p_e = OV_TRY(a.div(chance_sum, n2));
    // p_e reaches 1 when, for example, every count sits in one cell, as in [[50,0],[0,0]].
    // Refusing here keeps 1 - p_e from being zero.
    const bool below_one = OV_TRY(a.lt(p_e, a.i(1)));
    OV_TRY(a.require(below_one, MSG_CHANCE_ONE));

    auto excess = OV_TRY(a.sub(p_observed, p_e));
    auto room = OV_TRY(a.sub(a.i(1), p_e));
    auto kappa = OV_TRY(a.div(excess, room));
    return std::array{kappa, p_observed};
  }
};

}  // namespace

PyResult bmed_cohens_kappa(const PyValue& counts) { return compute<CohensKappa>(counts); }

}  // namespace bms
