// The helpers of procedures on measured series: the checked trapezoid area of a sampled
// concentration-time profile, and the least-squares line through the logarithms of values, each
// one body over the arithmetic.
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "bms/procedures/arith.h"
#include "bms/procedures/framework.h"
#include "ov/py/builtins.h"
#include "ov/py/compare.h"
#include "ov/py/fsum.h"
#include "ov/py/iter.h"
#include "ov/py/ops.h"
#include "ov/pymath/math_module.h"

namespace bms {

namespace {

// Prefixes a refusal message with its caller's label. For example, label "AUC" and text "x" give
// "AUC: x".
std::string labelled(std::string_view label, std::string_view text) {
  std::string out(label);
  out += ": ";
  out += text;
  return out;
}

// Every item compared with `cmp`, all before the answer is used, as all([...]) over a built list.
template <class A, class Items, class Cmp>
typename A::template Result<bool> all_of(A& /*a*/, const Items& items, Cmp cmp) {
  // There is no short-circuit: every comparison runs even after one has failed, so a later
  // comparison that errors still reports its error. An empty list gives true. An error from cmp
  // returns at once through OV_TRY.
  bool all = true;
  for (size_t i = 0; i < items.size(); ++i) {
    const bool r = OV_TRY(cmp(items[i]));
    all = all && r;
  }
  return all;
}

}  // namespace

// Runs three checks in a fixed order before taking the trapezoid area: the sizes, then strictly
// increasing times, then non-negative concentrations. Each refusal carries the caller's label.
template <class A>
typename A::template Result<typename A::Num> conc_time_check(A& a, const typename A::List& t,
                                                             const typename A::List& conc, std::string_view label) {
  auto nt = OV_TRY(a.len(t));
  auto nc = OV_TRY(a.len(conc));
  // The length comparison comes first, and the count test runs only when the lengths match. Both
  // must hold: equal lengths and at least two points.
  bool sized = a.eq(nt, nc);
  if (sized) sized = OV_TRY(a.le(a.i(2), nt));
  OV_TRY(a.require(sized, [&] { return labelled(label, "give at least two times and as many concentrations"); }));

  auto ts = OV_TRY(a.items(t));
  auto cs = OV_TRY(a.items(conc));
  const bool up = OV_TRY(increasing(a, ts));
  OV_TRY(a.require(up, [&] { return labelled(label, "the times must increase strictly"); }));

  const auto zero = a.i(0);
  const bool nonnegative = OV_TRY(all_of(a, cs, [&](const auto& c) { return a.le(zero, c); }));
  OV_TRY(a.require(nonnegative, [&] { return labelled(label, "concentrations cannot be negative"); }));

  return linear_trapezoids(a, ts, cs);
}

// Ordinary least squares of ln y on t, returned as (slope, intercept). Example: t=[0,1] with
// y=[1,e] gives ly=[0,1], means 0.5 and 0.5, sxx=0.5 and sxy=0.5. That yields slope 1 and
// intercept 0.5 - 1·0.5 = 0.
template <class A>
typename A::template Result<std::pair<typename A::Num, typename A::Num>> loglinear_fit(A& a, const typename A::List& t,
                                                                                       const typename A::List& y,
                                                                                       std::string_view what) {
  auto nt = OV_TRY(a.len(t));
  auto ny = OV_TRY(a.len(y));
  OV_TRY(a.require(a.eq(nt, ny), "give one value per time"));
  const bool enough = OV_TRY(a.le(a.i(2), nt));
  OV_TRY(a.require(enough, "give at least two points"));

  auto ts = OV_TRY(a.items(t));
  auto ys = OV_TRY(a.items(y));
  const auto zero = a.i(0);
  // Every value must be strictly positive before any logarithm is taken. The message names the
  // quantity through `what`.
  const bool positive = OV_TRY(all_of(a, ys, [&](const auto& v) { return a.lt(zero, v); }));
  OV_TRY(a.require(positive, [&] { return std::string(what) + " must be positive (a logarithm is taken)"; }));
  // Times that are not all equal give a positive sxx in exact arithmetic, and sxx is the divisor
  // of the slope.
  const bool differ = OV_TRY(a.two_distinct(t));
  OV_TRY(a.require(differ, "the times must not all be equal"));

  typename A::Vec ly;
  ly.reserve(ys.size());
  typename A::Sum sum_ly;
  sum_ly.reserve(ys.size());
  // Each logarithm is kept in ly for the cross products and also added to sum_ly for its mean.
  for (size_t i = 0; i < ys.size(); ++i) {
    auto l = OV_TRY(a.fn(MathFn::Log, ys[i]));
    ly.push_back(l);
    sum_ly.add(l);
  }
  // Both means divide an exact sum by nt, the point count that was checked above.
  auto st = OV_TRY(a.fsum(t));
  auto mt = OV_TRY(a.div(st, nt));
  auto sy = OV_TRY(a.fsum(sum_ly));
  auto my = OV_TRY(a.div(sy, nt));

  typename A::Sum squares, products;
  squares.reserve(ts.size());
  products.reserve(ts.size());
  for (size_t i = 0; i < ts.size(); ++i) {
    auto d = OV_TRY(a.sub(ts[i], mt));
    auto sq = OV_TRY(a.pow(d, 2));
    squares.add(sq);
  }
  // Both bounds are equal here, because ly has one entry per item of ys and the lengths were
  // checked equal.
  for (size_t i = 0; i < ts.size() && i < ly.size(); ++i) {
    auto dt = OV_TRY(a.sub(ts[i], mt));
    auto dy = OV_TRY(a.sub(ly[i], my));
    auto p = OV_TRY(a.mul(dt, dy));
    products.add(p);
  }
  auto sxx = OV_TRY(a.fsum(squares));
  auto sxy = OV_TRY(a.fsum(products));
  auto slope = OV_TRY(a.div(sxy, sxx));
  auto step = OV_TRY(a.mul(slope, mt));
  auto intercept = OV_TRY(a.sub(my, step));
  return std::pair{slope, intercept};
}

// Explicit instantiations: ValueArith works on PyValue lists, and DoubleArith works on spans of
// doubles for the double fast path.
template ValueArith::Result<PyValue> conc_time_check(ValueArith&, const PyValue&, const PyValue&, std::string_view);
template DoubleArith::Result<double> conc_time_check(DoubleArith&, const std::span<const double>&,
                                                     const std::span<const double>&, std::string_view);
template ValueArith::Result<std::pair<PyValue, PyValue>> loglinear_fit(ValueArith&, const PyValue&, const PyValue&,
                                                                       std::string_view);
template DoubleArith::Result<std::pair<double, double>> loglinear_fit(DoubleArith&, const std::span<const double>&,
                                                                      const std::span<const double>&, std::string_view);

PyResult _conc_time_check(const PyValue& t, const PyValue& conc, std::string_view label) {
  ValueArith a;
  return conc_time_check(a, t, conc, label);
}

// The (slope, intercept) pair is returned to the caller as a 2-tuple in that order.
PyResult _loglinear_fit(const PyValue& t, const PyValue& y, std::string_view what) {
  ValueArith a;
  auto line = OV_TRY(loglinear_fit(a, t, y, what));
  return PyValue::new_tuple({std::move(line.first), std::move(line.second)});
}

}  // namespace bms
