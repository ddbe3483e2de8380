// Every operation of the double arithmetic against the same operation on runtime values, over an
// edge set of numbers each with each: wherever the doubles answer, the runtime gives the same kind
// and bits and counts the same steps; where they decline, the runtime does something else than
// answer a plain machine number (a failure, a refusal, a big int).
#include <gmpxx.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "bms/procedures/arith.h"
#include "ov/py/context.h"
#include "ov/py/ops.h"
#include "ov/py/text.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;
using ov::py::Tag;

constexpr double MAX = std::numeric_limits<double>::max();
constexpr double TINY = std::numeric_limits<double>::denorm_min();
constexpr double MIN_NORMAL = std::numeric_limits<double>::min();

// Signed zeros, subnormals, the normal and finite ends, infinities, NaN, and numbers next to
// rounding edges (of binary64 and of the twelve-digit output rounding).
std::vector<double> edge_doubles() {
  std::vector<double> out;
  for (double x : {0.0,
                   TINY,
                   3 * TINY,
                   MIN_NORMAL,
                   1e-300,
                   0.1,
                   0.30000000000000004,
                   0.5,
                   1.0,
                   std::nextafter(1.0, 2.0),
                   std::nextafter(1.0, 0.0),
                   2.0,
                   3.0,
                   1.0 / 3.0,
                   10.0,
                   1e15,
                   9007199254740993.0,
                   1e22,
                   1.3407807929942596e154,
                   1e300,
                   MAX,
                   INF,
                   3.141592653589793})
    out.insert(out.end(), {x, -x});
  out.push_back(NaN);
  return out;
}

std::vector<int64_t> edge_ints() {
  return {0, 1, -1, 2, 3, -7, 1000, 9007199254740993, INT64_MAX, INT64_MIN, INT64_MIN + 1};
}

// The steps `f` counts on this thread's budget.
template <class F>
auto counted(uint64_t& steps, F f) {
  const uint64_t before = ov::py::py_context().work_count;
  auto r = f();
  steps = ov::py::py_context().work_count - before;
  return r;
}

std::string bits(double x) { return std::to_string(std::bit_cast<uint64_t>(x)); }

// A double answer as the runtime value it stands for.
PyValue as_value(double x) { return F(x); }
PyValue as_value(int64_t x) { return I(x); }
PyValue as_value(bool x) { return B(x); }

std::string text(const PyValue& v) { return v.is(Tag::Float) ? "float " + bits(v.as_float()) : ov::py::value_repr(v); }

// A machine number the doubles could have answered: a float, an int, a bool or None.
bool plain(const PyValue& v) { return v.is(Tag::Float) || v.is(Tag::Int) || v.is(Tag::Bool) || v.is_none(); }

// One operation on both arithmetics: `on_doubles(d)` and `on_values()` compute it, each with its
// own count of steps.
template <class D, class V>
void expect_same_op(const std::string& what, D on_doubles, V on_values) {
  DoubleArith d;
  const auto fast = on_doubles(d);
  uint64_t steps = 0;
  const auto general = counted(steps, on_values);
  if (fast) {
    ASSERT_TRUE(general.has_value()) << what << ": the doubles answer, the runtime fails with "
                                     << ov::py::fmt_err_kind(general.error());
    if constexpr (std::is_void_v<typename std::remove_cvref_t<decltype(fast)>::value_type>) {
      EXPECT_TRUE(general->is_none()) << what;
    } else {
      EXPECT_EQ(text(as_value(*fast)), text(PyValue(*general))) << what;
    }
    EXPECT_EQ(d.steps(), steps) << what;
  } else {
    EXPECT_TRUE(!general || !plain(PyValue(*general)))
        << what << ": the doubles decline a plain " << text(PyValue(*general));
  }
}

// The bool of a runtime comparison as a value, for expect_same_op.
ov::py::PyResult boolean(const ov::py::Result<bool>& r) {
  if (!r) return std::unexpected(r.error());
  return B(*r);
}

ov::py::PyResult index(const ov::py::Result<int64_t>& r) {
  if (!r) return std::unexpected(r.error());
  if (*r < 0) return ov::py::value_error("none of them");
  return I(*r);
}

template <class X, class Y>
void binary_ops(const std::string& what, X x, Y y) {
  const PyValue vx = as_value(x), vy = as_value(y);
  const std::string w = what + "(" + text(vx) + ", " + text(vy) + ")";
  expect_same_op(
      "add" + w, [&](DoubleArith& d) { return d.add(x, y); }, [&] { return ValueArith::add(vx, vy); });
  expect_same_op(
      "sub" + w, [&](DoubleArith& d) { return d.sub(x, y); }, [&] { return ValueArith::sub(vx, vy); });
  expect_same_op(
      "mul" + w, [&](DoubleArith& d) { return d.mul(x, y); }, [&] { return ValueArith::mul(vx, vy); });
  expect_same_op(
      "div" + w, [&](DoubleArith& d) { return d.div(x, y); }, [&] { return ValueArith::div(vx, vy); });
  expect_same_op(
      "lt" + w, [&](DoubleArith& d) { return d.lt(x, y); }, [&] { return boolean(ValueArith::lt(vx, vy)); });
  expect_same_op(
      "le" + w, [&](DoubleArith& d) { return d.le(x, y); }, [&] { return boolean(ValueArith::le(vx, vy)); });
  EXPECT_EQ(DoubleArith::eq(x, y), ValueArith::eq(vx, vy)) << "eq" << w;
}

// min and max take two numbers of one kind.
template <class X>
void min_max(X x, X y) {
  const PyValue vx = as_value(x), vy = as_value(y);
  const std::string w = "(" + text(vx) + ", " + text(vy) + ")";
  expect_same_op(
      "min" + w, [&](DoubleArith& d) { return d.min(x, y); }, [&] { return ValueArith::min(vx, vy); });
  expect_same_op(
      "max" + w, [&](DoubleArith& d) { return d.max(x, y); }, [&] { return ValueArith::max(vx, vy); });
}

TEST(ArithOps, ArithmeticAndComparisonOfEachPair) {
  const std::vector<double> ds = edge_doubles();
  const std::vector<int64_t> is = edge_ints();
  for (double x : ds) {
    for (double y : ds) {
      binary_ops("", x, y);
      min_max(x, y);
    }
    for (int64_t k : is) {
      binary_ops("", x, k);
      binary_ops("", k, x);
    }
  }
  for (int64_t j : is)
    for (int64_t k : is) {
      binary_ops("", j, k);
      min_max(j, k);
    }
}

TEST(ArithOps, SignsPowersAndMathFunctions) {
  using F1 = MathFn;
  const F1 fns[] = {F1::Exp,   F1::Expm1,  F1::Log,   F1::Log2,    F1::Log10,  F1::Log1p, F1::Sqrt,
                    F1::Sin,   F1::Cos,    F1::Tan,   F1::Asin,    F1::Acos,   F1::Atan,  F1::Sinh,
                    F1::Cosh,  F1::Tanh,   F1::Asinh, F1::Acosh,   F1::Atanh,  F1::Erf,   F1::Erfc,
                    F1::Gamma, F1::Lgamma, F1::Fabs,  F1::Radians, F1::Degrees};
  const std::vector<double> ds = edge_doubles();
  for (double x : ds) {
    const PyValue v = F(x);
    const std::string w = "(" + text(v) + ")";
    expect_same_op(
        "neg" + w, [&](DoubleArith& d) { return d.neg(x); }, [&] { return ValueArith::neg(v); });
    expect_same_op(
        "abs" + w, [&](DoubleArith& d) { return d.abs(x); }, [&] { return ValueArith::abs(v); });
    expect_same_op(
        "ceil" + w, [&](DoubleArith& d) { return d.ceil(x); }, [&] { return ValueArith::ceil(v); });
    expect_same_op(
        "to_float" + w, [&](DoubleArith& d) { return d.to_float(x); }, [&] { return ValueArith::to_float(v); });
    expect_same_op(
        "to_int" + w, [&](DoubleArith& d) { return d.to_int(x); }, [&] { return ValueArith::to_int(v); });
    expect_same_op(
        "is_finite" + w, [&](DoubleArith& d) { return d.is_finite(x); },
        [&] { return boolean(ValueArith::is_finite(v)); });
    expect_same_op(
        "among" + w,
        [&](DoubleArith& d) {
          return d.among(x, {0, 1});
        },
        [&] {
          return boolean(ValueArith::among(v, {0, 1}));
        });
    for (int64_t k : {0, 1, 2, 3, 4, -1, -2, -3, 7, 1024, -1075})
      expect_same_op(
          "pow" + w + " ** " + std::to_string(k), [&](DoubleArith& d) { return d.pow(x, k); },
          [&] { return ValueArith::pow(v, k); });
    for (int64_t k : edge_ints())
      expect_same_op(
          "pow" + w + " ** whole " + std::to_string(k), [&](DoubleArith& d) { return d.pow(x, k); },
          [&] { return ValueArith::pow(v, I(k)); });
    for (int64_t k : {2, -1, 1024, -1075})
      expect_same_op(
          "pow_or_refuse" + w + " ** " + std::to_string(k),
          [&](DoubleArith& d) { return d.pow_or_refuse(x, k, "too large"); },
          [&] { return ValueArith::pow_or_refuse(v, k, "too large"); });
    for (F1 f : fns)
      expect_same_op(
          "fn " + std::to_string(static_cast<int>(f)) + w, [&](DoubleArith& d) { return d.fn(f, x); },
          [&] { return ValueArith::fn(f, v); });
    for (double y : ds) {
      const PyValue u = F(y);
      const std::string w2 = "(" + text(v) + ", " + text(u) + ")";
      expect_same_op(
          "atan2" + w2, [&](DoubleArith& d) { return d.atan2(x, y); }, [&] { return ValueArith::atan2(v, u); });
      expect_same_op(
          "hypot" + w2, [&](DoubleArith& d) { return d.hypot(x, y); }, [&] { return ValueArith::hypot(v, u); });
    }
  }
  for (int64_t k : edge_ints()) {
    expect_same_op(
        "neg " + std::to_string(k), [&](DoubleArith& d) { return d.neg(k); }, [&] { return ValueArith::neg(I(k)); });
    expect_same_op(
        "abs " + std::to_string(k), [&](DoubleArith& d) { return d.abs(k); }, [&] { return ValueArith::abs(I(k)); });
    expect_same_op(
        "to_float " + std::to_string(k), [&](DoubleArith& d) { return d.to_float(k); },
        [&] { return ValueArith::to_float(I(k)); });
    expect_same_op(
        "to_int " + std::to_string(k), [&](DoubleArith& d) { return d.to_int(k); },
        [&] { return ValueArith::to_int(I(k)); });
    // An int to a negative power is a float on values, so the int power takes k >= 0 only.
    std::vector<int64_t> exponents = {4, 7, 40, 62, 63, 64};
    for (int64_t e : edge_ints())
      if (e >= 0) exponents.push_back(e);
    for (int64_t e : exponents)
      expect_same_op(
          "pow " + std::to_string(k) + " ** " + std::to_string(e), [&](DoubleArith& d) { return d.pow(k, e); },
          [&] { return ValueArith::pow(I(k), e); });
  }
  // A math function of a whole number takes its nearest double; beside the edge ints, ints that
  // a narrower conversion (32 bits, a float) or another rounding would change.
  std::vector<int64_t> wholes = edge_ints();
  for (int64_t k : {int64_t{16777217}, int64_t{2147483648}, int64_t{9007199254740995}, int64_t{-9007199254740995},
                    int64_t{1000000000000000001}})
    wholes.push_back(k);
  for (int64_t k : wholes)
    for (F1 f : fns)
      expect_same_op(
          "fn " + std::to_string(static_cast<int>(f)) + " of whole " + std::to_string(k),
          [&](DoubleArith& d) { return d.fn(f, k); }, [&] { return ValueArith::fn(f, I(k)); });
}

TEST(ArithOps, ValidatorsOfEachNumber) {
  const std::vector<double> ds = edge_doubles();
  for (double x : ds) {
    const PyValue v = F(x);
    const std::string w = "(" + text(v) + ")";
    expect_same_op(
        "positive" + w,
        [&](DoubleArith& d) {
          return d.positive("x", {x, 1.0});
        },
        [&] {
          return ValueArith::positive("x", {v, F(1.0)});
        });
    expect_same_op(
        "nonnegative" + w,
        [&](DoubleArith& d) {
          return d.nonnegative("x", {1.0, x});
        },
        [&] {
          return ValueArith::nonnegative("x", {F(1.0), v});
        });
    expect_same_op(
        "finite" + w, [&](DoubleArith& d) { return d.finite("x", {x}); }, [&] { return ValueArith::finite("x", {v}); });
    for (const bool exclude_zero : {true, false})
      for (const bool exclude_one : {true, false})
        expect_same_op(
            "fraction" + w + (exclude_zero ? " (0" : " [0") + (exclude_one ? ", 1)" : ", 1]"),
            [&](DoubleArith& d) { return d.fraction("x", x, exclude_zero, exclude_one); },
            [&] { return ValueArith::fraction("x", v, exclude_zero, exclude_one); });
    expect_same_op(
        "real_number" + w, [&](DoubleArith& d) { return d.real_number(x); },
        [&] { return boolean(ValueArith::real_number(v)); });
  }
  for (bool cond : {true, false})
    expect_same_op(
        "require", [&](DoubleArith& d) { return d.require(cond, "no"); },
        [&] { return ValueArith::require(cond, "no"); });
  for (int64_t k : edge_ints())
    for (int64_t n : {0, 1})
      expect_same_op(
          "whole_at_least(" + std::to_string(k) + ", " + std::to_string(n) + ")",
          [&](DoubleArith& d) { return d.whole_at_least("x", k, n); },
          [&] { return ValueArith::whole_at_least("x", I(k), n); });
}

// Only the power's Overflow becomes the body's refusal; its other failures stay the runtime's.
TEST(ArithOps, PowerOverflowAsRefusal) {
  const struct {
    double x;
    int64_t k;
    std::string expected;
  } cases[] = {
      {1e200, 2, "refused: too large"},
      {-1e200, 3, "refused: too large"},
      {2.0, 1024, "refused: too large"},
      {0.0, -1, "error: ZeroDivision"},
      {0.5, 2, "0.25"},
      {INF, 2, "inf"},
  };
  for (const auto& c : cases) {
    const PyResult r = ValueArith::pow_or_refuse(F(c.x), c.k, "too large");
    const std::string got = describe(r);
    EXPECT_EQ(got.substr(0, c.expected.size()), c.expected) << c.x << " ** " << c.k;
  }
}

// math.comb of each edge int with each, and of every n and k up to past where the coefficient
// leaves 64 bits (comb(68, 34) is the first beyond them).
TEST(ArithOps, BinomialCoefficients) {
  std::vector<std::pair<int64_t, int64_t>> pairs;
  for (int64_t n : edge_ints())
    for (int64_t k : edge_ints()) pairs.emplace_back(n, k);
  for (int64_t n = 0; n <= 70; ++n)
    for (int64_t k = 0; k <= n + 1; ++k) pairs.emplace_back(n, k);
  for (const auto& [n, k] : pairs)
    expect_same_op(
        "comb(" + std::to_string(n) + ", " + std::to_string(k) + ")", [&](DoubleArith& d) { return d.comb(n, k); },
        [&] { return ValueArith::comb(I(n), I(k)); });
}

// A loop's count as a machine integer: an int or a bool is its value up to both ends of the 64-bit
// range; one past either end, and any float, is not a count. Then the largest of numbers computed
// on the way: none, each edge number alone, each pair (ties of signed zeros keep the first) and
// NaN among others.
TEST(ArithOps, CountsAndLargestOfMany) {
  struct Count {
    PyValue n;
    std::string expected;
  };
  const std::vector<Count> counts = {
      {I(0), "0"},
      {I(-7), "-7"},
      {I(INT64_MAX), "9223372036854775807"},
      {I(INT64_MIN), "-9223372036854775808"},
      {B(true), "1"},
      {B(false), "0"},
      {ov::py::value_from_big_int(mpz_class(INT64_MAX) + 1), "not a count"},
      {ov::py::value_from_big_int(mpz_class(INT64_MIN) - 1), "not a count"},
      {F(2.0), "not a count"},
  };
  for (const Count& c : counts) {
    const ov::py::Result<int64_t> r = ValueArith::machine_count(c.n);
    EXPECT_EQ(r ? std::to_string(*r) : "not a count", c.expected) << ov::py::value_repr(c.n);
  }

  const std::vector<double> ds = edge_doubles();
  std::vector<std::vector<double>> lists = {
      {}, {1.0, NaN, 2.0}, {NaN, 1.0, 2.0}, {0.0, -0.0, 0.0}, {-0.0, 0.0, 1e-300}};
  for (double x : ds) {
    lists.push_back({x});
    for (double y : ds) lists.push_back({x, y});
  }
  for (const std::vector<double>& xs : lists) {
    DoubleArith::Vec on_doubles;
    ValueArith::Vec on_values;
    for (double x : xs) {
      on_doubles.push_back(x);
      on_values.push_back(F(x));
    }
    expect_same_op(
        "max of " + ov::py::value_repr(PyValue::new_float_list(xs)), [&](DoubleArith& d) { return d.max(on_doubles); },
        [&] { return ValueArith::max(on_values); });
  }
}

// Computations whose numbers go unused, the shapes a body drops: a logistic of x, whose
// exponential overflows below about -709.78, and g(x) = x / (1 - e^(-x)), 1.0 at zero.
template <class A>
typename A::template Result<typename A::Num> logistic(A& a, const typename A::Num& x) {
  auto n = OV_TRY(a.neg(x));
  auto e = OV_TRY(a.fn(MathFn::Exp, n));
  auto d = OV_TRY(a.add(a.f(1.0), e));
  return a.div(a.f(1.0), d);
}
template <class A>
typename A::template Result<typename A::Num> g_of(A& a, const typename A::Num& x) {
  if (a.eq(x, a.i(0))) return a.f(1.0);
  auto n = OV_TRY(a.neg(x));
  auto t = OV_TRY(a.fn(MathFn::Expm1, n));
  auto q = OV_TRY(a.neg(t));
  return a.div(x, q);
}
// A shape's work at x on both arithmetics, unused from -700 on, where neither shape fails.
template <class Shape>
void expect_same_unused(const std::string& what, double x, Shape shape) {
  const PyValue v = F(x);
  expect_same_op(
      what + "(" + text(v) + ")", [&](DoubleArith& d) { return d.unused(x, -700.0, shape); },
      [&] {
        ValueArith a;
        return a.unused(v, -700.0, shape);
      });
}

// The shapes' work against the runtime's over the edge numbers: from -700 on the doubles tally it
// without the exponentials; below, and for NaN, they compute it.
TEST(ArithOps, UnusedWork) {
  std::vector<double> xs = edge_doubles();
  for (double x : {-700.0, std::nextafter(-700.0, -1e9), -709.0, -710.0, 709.0, 710.0}) xs.push_back(x);
  for (double x : xs) {
    expect_same_unused("unused logistic", x, [](auto& b, const auto& y) { return logistic(b, y); });
    expect_same_unused("unused g", x, [](auto& b, const auto& y) { return g_of(b, y); });
  }
}

// The level's quantile over the edge numbers, the ends of 0.5 <= level < 1 and the levels whose
// p = 0.5 + level / 2.0 rounds to 1.0 or sits at an edge of the quantile's approximations.
TEST(ArithOps, LevelQuantile) {
  std::vector<double> levels = edge_doubles();
  for (int k = 1; k <= 54; ++k) levels.push_back(1.0 - std::ldexp(1.0, -k));
  const double far_tail = 1.0 - 2.0 * std::exp(-25.0);
  for (double x : {0.5, 0.85, 0.95, far_tail}) {
    double up = x, down = x;
    for (int i = 0; i < 4; ++i) {
      levels.push_back(up = std::nextafter(up, 2.0));
      levels.push_back(down = std::nextafter(down, 0.0));
    }
  }
  for (double x : levels)
    expect_same_op(
        "z_level(" + text(F(x)) + ")", [&](DoubleArith& d) { return d.z_level(x); },
        [&] { return ValueArith::z_level(F(x)); });
}

TEST(ArithOps, ArgumentsOfEachKind) {
  const std::vector<PyValue> args = {F(1.5),  F(-0.0),  F(NaN), I(2),          I(INT64_MIN),
                                     B(true), S("1.5"), NONE(), FLOATS({1.0}), PyValue::from_complex(1.0, 2.0)};
  for (const PyValue& v : args) {
    const std::string w = "(" + ov::py::value_repr(v) + ")";
    // An argument answered on doubles is the runtime's own number.
    if (const auto x = DoubleArith::num(v)) {
      EXPECT_EQ(text(F(*x)), text(v)) << "num" << w;
    }
    if (const auto k = DoubleArith::whole(v)) {
      EXPECT_EQ(text(I(*k)), text(v)) << "whole" << w;
    }
    const std::string_view names[] = {"linear", "1.5"};
    expect_same_op(
        "one_of" + w, [&](DoubleArith& d) { return d.one_of(v, names); },
        [&] { return index(ValueArith::one_of(v, names)); });
  }
  EXPECT_FALSE(DoubleArith::num(I(2))) << "an int is another kind of number";
  EXPECT_FALSE(DoubleArith::whole(B(true))) << "a bool is not read as a count";
}

// The list operations on lists of finite floats; anything else is declined by the list reader.
TEST(ArithOps, ListsAndSums) {
  const std::vector<std::vector<double>> lists = {{},
                                                  {1.0},
                                                  {0.0, -0.0},
                                                  {1e308, 1e308, -1e308},
                                                  {0.1, 0.2, 0.3},
                                                  {1e16, 1.0, -1e16},
                                                  {3.0, 3.0, 3.0},
                                                  {-5e-324, 2.5}};
  for (const std::vector<double>& xs : lists) {
    const PyValue v = PyValue::new_float_list(xs);
    const std::string w = "(" + ov::py::value_repr(v) + ")";
    DoubleArith reader;
    const auto span = reader.list(v);
    ASSERT_TRUE(span.has_value()) << w;
    expect_same_op(
        "len" + w, [&](DoubleArith& d) { return d.len(*span); }, [&] { return ValueArith::len(v); });
    expect_same_op(
        "fsum" + w, [&](DoubleArith& d) { return d.fsum(*span); }, [&] { return ValueArith::fsum(v); });
    expect_same_op(
        "two_distinct" + w, [&](DoubleArith& d) { return d.two_distinct(*span); },
        [&] { return boolean(ValueArith::two_distinct(v)); });
    for (int64_t i : {0, 1, 2, -1, -3, 5, -6}) {
      expect_same_op(
          "at" + w + std::to_string(i), [&](DoubleArith& d) { return d.at(*span, i); },
          [&] { return ValueArith::at(v, i); });
      DoubleArith d;
      const auto tail = d.slice_from(*span, i);
      const PyResult general = ValueArith::slice_from(v, i);
      ASSERT_TRUE(tail && general) << "slice" << w << i;
      EXPECT_EQ(ov::py::value_repr(PyValue::new_float_list(std::vector<double>(tail->begin(), tail->end()))),
                ov::py::value_repr(*general))
          << "slice" << w << i;
    }
  }
  for (const PyValue& v : {LIST({F(1.0), I(2)}), FLOATS({1.0, INF}), FLOATS({NaN}), TUPLE({F(1.0)}), F(1.0)}) {
    DoubleArith d;
    EXPECT_FALSE(d.list(v)) << ov::py::value_repr(v);
  }
}

// A list's items as floats and as whole numbers, and the sum of the whole numbers.
TEST(ArithOps, FloatsAndWholesOfAList) {
  const std::vector<std::vector<double>> lists = {{},
                                                  {1.0, 0.0, -0.0},
                                                  {2.5, -2.5, 0.5, -0.999},
                                                  {9.2e18, 9.3e18},
                                                  {-9.2e18, -9.2e18},
                                                  {1e300},
                                                  {5e-324, 4.5e15, 9007199254740993.0},
                                                  {9.1e18, 9.1e18},
                                                  {9.1e18, -9.1e18, 9.1e18}};
  for (const std::vector<double>& xs : lists) {
    const PyValue v = PyValue::new_float_list(xs);
    const std::string w = "(" + ov::py::value_repr(v) + ")";
    DoubleArith reader;
    const auto span = *reader.list(v);
    const std::vector<PyValue> items = *ValueArith::items(v);
    const auto fs = DoubleArith::floats(span);
    ASSERT_TRUE(fs.has_value()) << w;
    EXPECT_EQ(ov::py::value_repr(PyValue::new_float_list(std::vector<double>(fs->begin(), fs->end()))),
              ov::py::value_repr(*ValueArith::floats(items)))
        << "floats" << w;
    const auto wholes = reader.ints(span);
    const PyResult general = ValueArith::ints(items);
    if (!wholes) {
      // Only a list with a number near or past the int64 range is declined.
      ASSERT_TRUE(general.has_value()) << w;
      bool huge = false;
      for (double x : xs) huge = huge || !(std::fabs(x) < 9.2e18);
      EXPECT_TRUE(huge) << "ints" << w;
      continue;
    }
    std::vector<PyValue> as_ints;
    for (int64_t k : *wholes) as_ints.push_back(I(k));
    EXPECT_EQ(ov::py::value_repr(PyValue::new_list(as_ints)), ov::py::value_repr(*general)) << "ints" << w;
    expect_same_op(
        "sum of ints" + w, [&](DoubleArith& d) { return d.sum(*wholes); }, [&] { return ValueArith::sum(*general); });
  }
}

// Joined and repeated lists against the runtime's, short and past the 64 numbers kept in place;
// a body reads at most four lists and makes at most four, and declines a fifth.
TEST(ArithOps, JoinedAndRepeatedLists) {
  std::vector<double> long_list(100);
  for (size_t i = 0; i < long_list.size(); ++i) long_list[i] = 0.5 * static_cast<double>(i);
  const PyValue short_v = FLOATS({1.0, -0.0}), long_v = PyValue::new_float_list(long_list);
  DoubleArith d;
  const auto short_span = d.list(short_v);
  const auto long_span = d.list(long_v);
  ASSERT_TRUE(short_span && long_span);
  const auto text_of = [](std::span<const double> xs) {
    return ov::py::value_repr(PyValue::new_float_list(std::vector<double>(xs.begin(), xs.end())));
  };
  for (const auto& [x, y, vx, vy] :
       {std::tuple{*short_span, *long_span, short_v, long_v}, std::tuple{*long_span, *long_span, long_v, long_v}}) {
    uint64_t steps = 0;
    const uint64_t before = d.steps();
    const auto joined = d.join(x, y);
    const PyResult general = counted(steps, [&] { return ValueArith::join(vx, vy); });
    ASSERT_TRUE(joined && general);
    EXPECT_EQ(text_of(*joined), ov::py::value_repr(*general));
    EXPECT_EQ(d.steps() - before, steps);
  }
  DoubleArith r;
  for (int64_t n : {0, 65, 200, -2}) {
    uint64_t steps = 0;
    const uint64_t before = r.steps();
    const auto repeated = r.repeat(0.25, n);
    const PyResult general = counted(steps, [&] { return ValueArith::repeat(F(0.25), I(n)); });
    ASSERT_TRUE(repeated && general) << n;
    EXPECT_EQ(text_of(*repeated), ov::py::value_repr(*general)) << n;
    EXPECT_EQ(r.steps() - before, steps) << n;
  }
  EXPECT_FALSE(r.repeat(0.25, 1));
  EXPECT_TRUE(d.list(short_v) && d.list(short_v));
  EXPECT_FALSE(d.list(short_v));
}

// A table read as rows of finite floats: the rows, their lengths, items and sums are the list
// operations'; a table with anything else in it is declined.
TEST(ArithOps, RowsOfATable) {
  const PyValue table = LIST({FLOATS({}), FLOATS({1.0, 2.0, 3.0}), FLOATS({-0.0, -0.0}), FLOATS({1e308, 1e308}),
                              FLOATS({1e16, 1.0, -1e16}), FLOATS({0.1, 0.2, 0.3, 5e-324})});
  DoubleArith d;
  const auto rows = d.rows(table);
  ASSERT_TRUE(rows.has_value());
  const std::vector<PyValue> items = *ValueArith::items(*ValueArith::rows(table));
  expect_same_op(
      "len of the table", [&](DoubleArith& e) { return e.len(*rows); }, [&] { return ValueArith::len(table); });
  ASSERT_EQ(rows->size(), items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    const std::string w = "(" + ov::py::value_repr(items[i]) + ")";
    EXPECT_EQ(ov::py::value_repr(PyValue::new_float_list(std::vector<double>((*rows)[i].begin(), (*rows)[i].end()))),
              ov::py::value_repr(items[i]))
        << "row" << w;
    expect_same_op(
        "len" + w, [&](DoubleArith& e) { return e.len((*rows)[i]); }, [&] { return ValueArith::len(items[i]); });
    for (int64_t j : {int64_t(i), -1 - int64_t(i)}) {
      const auto row = DoubleArith::at(*rows, j);
      const PyResult general = ValueArith::at(table, j);
      ASSERT_TRUE(row && general) << "at " << j;
      EXPECT_EQ(ov::py::value_repr(PyValue::new_float_list(std::vector<double>(row->begin(), row->end()))),
                ov::py::value_repr(*general))
          << "at " << j;
    }
    // sum() of no numbers is the int 0 on values and 0.0 here, which every operation takes alike.
    if ((*rows)[i].empty()) continue;
    expect_same_op(
        "sum" + w, [&](DoubleArith& e) { return e.sum((*rows)[i]); },
        [&] { return ValueArith::sum(*ValueArith::items(items[i])); });
  }
  for (int64_t j : {int64_t(items.size()), -1 - int64_t(items.size())})
    EXPECT_FALSE(DoubleArith::at(*rows, j)) << "at " << j << " is an IndexError";
  for (const PyValue& v : {LIST({FLOATS({1.0}), LIST({I(2)})}), LIST({FLOATS({1.0}), TUPLE({F(2.0)})}),
                           LIST({FLOATS({NaN})}), LIST({F(1.0)}), TUPLE({FLOATS({1.0})}), FLOATS({1.0})}) {
    DoubleArith e;
    EXPECT_FALSE(e.rows(v)) << ov::py::value_repr(v);
  }
}

// The shared series helpers, a body each over the arithmetic, on profiles that pass and fail
// each check.
TEST(ArithOps, SeriesHelpers) {
  const std::vector<std::pair<std::vector<double>, std::vector<double>>> profiles = {
      {{0, 1, 2, 4}, {10, 6, 3.5, 1.2}},
      {{0, 1}, {1, 1}},
      {{0}, {1}},
      {{0, 1, 1}, {3, 2, 1}},
      {{0, 1, 2}, {3, -1e-300, 1}},
      {{0, 1, 2}, {3, 0, 1}},
      {{2, 2, 2}, {3, 2, 1}},
      {{-1e308, 1e308}, {1, 1}},
      {{0, 1e308}, {1e300, 1e300}},
      {{0, 1, 2}, {1, 2}},
  };
  for (const auto& [t, c] : profiles) {
    const PyValue vt = PyValue::new_float_list(t), vc = PyValue::new_float_list(c);
    const std::string w = "(" + ov::py::value_repr(vt) + ", " + ov::py::value_repr(vc) + ")";
    expect_same_op(
        "conc_time_check" + w,
        [&](DoubleArith& d) -> DoubleArith::Result<double> {
          const auto ts = OV_TRY(d.list(vt));
          const auto cs = OV_TRY(d.list(vc));
          return conc_time_check(d, ts, cs, "profile");
        },
        [&] {
          ValueArith a;
          return conc_time_check(a, vt, vc, "profile");
        });
    for (const bool slope : {true, false}) {
      expect_same_op(
          std::string(slope ? "slope" : "intercept") + " of loglinear_fit" + w,
          [&](DoubleArith& d) -> DoubleArith::Result<double> {
            const auto ts = OV_TRY(d.list(vt));
            const auto cs = OV_TRY(d.list(vc));
            const auto line = OV_TRY(loglinear_fit(d, ts, cs, "y"));
            return slope ? line.first : line.second;
          },
          [&]() -> PyResult {
            ValueArith a;
            const auto line = OV_TRY(loglinear_fit(a, vt, vc, "y"));
            return slope ? line.first : line.second;
          });
    }
  }
}

}  // namespace
}  // namespace bms
