// mpmath diff and findroot on function values, call_fn_f64, Ridders' derivative and the list
// adapters; expected values from mpmath 1.3 and the algorithms' stated stopping points.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "ov/py/context.h"
#include "ov/py/convert.h"
#include "ov/py/ops.h"
#include "ov/pympf/mpf.h"
#include "ov/pysym/diff_root.h"
#include "ov/sym/numeric_derivative.h"

namespace ov::pysym {
namespace {

using py::PyErrKind;
using py::PyValue;

// A function value of binary64 that records every point it is called at.
struct Recorded {
  // Tests numeric differentiation and root finding on callable PyValues. call_fn_f64 calls a
  // function at a double and converts the result, sym::ridders_derivative runs Ridders'
  // extrapolation, and mp_diff and mp_findroot answer mpmath's diff and findroot through them. The
  // ValueCursor adapters read list items one by one as numbers. Recorded pairs a function value
  // with the points it was called at, so tests can count the evaluations and see where they fell.
  // The fixture sets mp_prec to 53 around each test, because that precision is shared context that
  // some tests raise.
  std::vector<double> points;
  // The record owns this function, and the function points back at the record without owning it,
  // so no reference cycle keeps either one alive.
  PyValue fn;
};

// The record lives on the heap so the address captured as raw stays fixed while the shared_ptr is
// returned and copied.
template <class F>
std::shared_ptr<Recorded> recorded(F body) {
  auto rec = std::make_shared<Recorded>();
  Recorded* raw = rec.get();
  rec->fn = PyValue::new_function([raw, body](std::span<const PyValue> args) -> py::PyResult {
    // A non-number argument returns early, before the point is recorded.
    const double x = OV_TRY(py::value_to_float(args[0]));
    raw->points.push_back(x);
    return body(x);
  });
  return rec;
}

// Unlike square_fn, always converts the argument to double and returns a float.
PyValue float_fn(double (*f)(double)) {
  return PyValue::new_function([f](std::span<const PyValue> args) -> py::PyResult {
    const double x = OV_TRY(py::value_to_float(args[0]));
    return PyValue::from_float(f(x));
  });
}

PyValue square_fn() {
  // Multiplies the argument as given, through py_mul, with no conversion to double.
  return PyValue::new_function([](std::span<const PyValue> args) { return py::py_mul(args[0], args[0]); });
}

PyValue floats(std::initializer_list<double> xs) { return PyValue::new_float_list(std::vector<double>(xs)); }

class DiffRootTest : public ::testing::Test {
 protected:
  // Every test starts at 53 bits even if an earlier one left a higher precision.
  void SetUp() override { py::py_context().mp_prec = 53; }
  // Also resets afterwards, so a test that raises mp_prec cannot leak it to other suites.
  void TearDown() override { py::py_context().mp_prec = 53; }
};

TEST_F(DiffRootTest, CallFnF64ConvertsOrFails) {
  // 1.5 squared is exact in binary64, so equality is safe.
  EXPECT_EQ(*call_fn_f64(square_fn(), 1.5), 2.25);
  const py::Result<double> not_fn = call_fn_f64(PyValue::from_int(3), 1.0);
  EXPECT_EQ(not_fn.error(), (py::PyErr{PyErrKind::Type, "object is not callable"}));
  const PyValue to_str =
      PyValue::new_function([](std::span<const PyValue>) -> py::PyResult { return PyValue::new_str("x"); });
  // A callable whose result is not a number fails in the conversion step, with this type error.
  EXPECT_EQ(call_fn_f64(to_str, 1.0).error(), (py::PyErr{PyErrKind::Type, "a number is required"}));
}

TEST_F(DiffRootTest, RiddersStopsEarlyOnASquare) {
  auto rec = recorded([](double x) { return py::PyResult(PyValue::from_float(x * x)); });
  // At x = 3 the first step is 0.3, and each round calls f at x + h and then at x − h. The six
  // recorded points are therefore three rounds.
  const py::Result<double> d = sym::ridders_derivative(rec->fn, 3.0);
  EXPECT_EQ(*d, 6.00000000000001);
  EXPECT_EQ(rec->points.size(), 6u);  // the diagonal moves away after the third round
}

TEST_F(DiffRootTest, RiddersFirstStepFollowsThePoint) {
  struct Case {
    double x;
    double first_up;  // x + h of the first evaluation
  };
  // The first step is 0.1 × max(1, |x|). That gives 0.1 at 0 and 0.5, and 5 at ±50, so the first
  // point is x + h.
  for (const Case c : {Case{0.0, 0.1}, Case{50.0, 55.0}, Case{-50.0, -45.0}, Case{0.5, 0.6}}) {
    auto rec = recorded([](double x) { return py::PyResult(PyValue::from_float(std::exp(x))); });
    ASSERT_TRUE(sym::ridders_derivative(rec->fn, c.x).has_value());
    EXPECT_DOUBLE_EQ(rec->points.at(0), c.first_up) << c.x;
    // At most 24 evaluations, which is twelve rounds of two points.
    EXPECT_LE(rec->points.size(), 24u);
  }
}

TEST_F(DiffRootTest, RiddersMatchesKnownDerivatives) {
  struct Case {
    double (*f)(double);
    double x;
    double expected;  // mpmath.diff at 53 bits agrees to the tolerance
    double tol;
  };
  const Case cases[] = {
      {[](double x) { return std::sin(x); }, 1.0, std::cos(1.0), 1e-14},
      {[](double x) { return std::exp(x); }, 2.0, std::exp(2.0), 1e-12},
      {[](double x) { return std::log(x); }, 50.0, 0.02, 1e-15},
      {[](double x) { return std::sqrt(x); }, 4.0, 0.25, 1e-13},
  };
  for (const Case& c : cases) {
    // With the default 53 bits, mp_diff takes the binary64 path and returns a Float.
    const py::PyResult r = mp_diff(std::vector<PyValue>{float_fn(c.f), PyValue::from_float(c.x)});
    ASSERT_TRUE(r.has_value());
    ASSERT_TRUE(r->is(py::Tag::Float));
    EXPECT_NEAR(r->as_float(), c.expected, c.tol) << c.x;
  }
}

TEST_F(DiffRootTest, RiddersStopsAtTheFirstFailure) {
  auto rec = recorded([](double x) -> py::PyResult {
    // The first point, x + h = 3.3, already fails.
    if (x > 3.0) return py::value_error("math domain error");
    return PyValue::from_float(x);
  });
  const py::Result<double> d = sym::ridders_derivative(rec->fn, 3.0);
  // The function's own error is passed through unchanged, kind and message.
  EXPECT_EQ(d.error(), (py::PyErr{PyErrKind::Value, "math domain error"}));
  EXPECT_EQ(rec->points.size(), 1u);  // x - h never evaluated
}

TEST_F(DiffRootTest, DiffPointForms) {
  const PyValue f = square_fn();
  // The reference value that every accepted point form below must reproduce exactly.
  const double at_three = mp_diff(std::vector<PyValue>{f, PyValue::from_float(3.0)})->as_float();
  // A one-item list is the point itself; an order argument is not read.
  EXPECT_EQ(mp_diff(std::vector<PyValue>{f, floats({3.0})})->as_float(), at_three);
  // A third argument such as the order 2 is ignored: the result is still the first derivative at
  // 3.
  EXPECT_EQ(mp_diff(std::vector<PyValue>{f, PyValue::from_int(3), PyValue::from_int(2)})->as_float(), at_three);
  // A one-item tuple is read like a one-item list.
  EXPECT_EQ(mp_diff(std::vector<PyValue>{f, PyValue::new_tuple({PyValue::from_int(3)})})->as_float(), at_three);

  // Two points or none at all would need a partial derivative, which a plain function value
  // without an expression cannot give.
  const py::PyErr higher{PyErrKind::Unsupported, "mpmath.diff of higher order of a function with no expression"};
  EXPECT_EQ(mp_diff(std::vector<PyValue>{f, PyValue::new_tuple({PyValue::from_float(1.0), PyValue::from_float(2.0)})})
                .error(),
            higher);
  EXPECT_EQ(mp_diff(std::vector<PyValue>{f, PyValue::new_list({})}).error(), higher);
  // A function with no point at all is a type error.
  EXPECT_EQ(mp_diff(std::vector<PyValue>{f}).error(), (py::PyErr{PyErrKind::Type, "diff() needs a point"}));
  EXPECT_EQ(mp_diff(std::vector<PyValue>{f, PyValue::new_list({PyValue::new_str("a")})}).error(),
            (py::PyErr{PyErrKind::Type, "a number is required"}));
  EXPECT_EQ(mp_diff(std::vector<PyValue>{PyValue::from_int(1), PyValue::from_float(1.0)}).error(),
            (py::PyErr{PyErrKind::Type, "object is not callable"}));
}

TEST_F(DiffRootTest, DiffAboveDoublePrecisionRestoresThePrecision) {
  py::py_context().mp_prec = 100;
  const PyValue failing =
      PyValue::new_function([](std::span<const PyValue>) -> py::PyResult { return py::value_error("boom"); });
  // The failure happens at the raised precision, yet the caller's 100 bits must come back.
  EXPECT_FALSE(mp_diff(std::vector<PyValue>{failing, PyValue::from_float(1.0)}).has_value());
  EXPECT_EQ(py::py_context().mp_prec, 100u);

  // The integrand sees the doubled precision, 2 × 100 + 40 bits; the answer is rounded to 100.
  uint64_t seen = 0;
  const PyValue reciprocal = PyValue::new_function([&seen](std::span<const PyValue> args) -> py::PyResult {
    seen = py::py_context().mp_prec;
    return py::py_truediv(PyValue::from_int(1), args[0]);
  });
  const py::PyResult r = mp_diff(std::vector<PyValue>{reciprocal, PyValue::from_float(3.0)});
  EXPECT_EQ(py::py_context().mp_prec, 100u);
  ASSERT_TRUE(r.has_value()) << r.error().message;
  // 2 × 100 + 40 = 240 bits inside the call.
  EXPECT_EQ(seen, 240u);
  ASSERT_TRUE(r->is(py::Tag::Mpf));
  // -1/9 at 100 bits: the step 2^-110 perturbs the quotient only far below the last kept bit.
  mpfr_t expected;
  // The exact derivative of 1/x at 3 is −1/9, rounded to nearest at 100 bits.
  mpfr_init2(expected, 100);
  mpfr_set_si(expected, -1, MPFR_RNDN);
  mpfr_div_ui(expected, expected, 9, MPFR_RNDN);
  // Compared bit for bit, so the result must be the correctly rounded −1/9.
  EXPECT_EQ(mpfr_cmp(pympf::mpf_of(*r).get(), expected), 0);
  mpfr_clear(expected);

  // From 1065 bits the step 2^(-10 - p) is zero in binary64, and the quotient divides by zero.
  py::py_context().mp_prec = 1100;
  EXPECT_EQ(mp_diff(std::vector<PyValue>{reciprocal, PyValue::from_float(3.0)}).error().kind, PyErrKind::ZeroDivision);
  // The precision is restored on this error path as well.
  EXPECT_EQ(py::py_context().mp_prec, 1100u);
}

TEST_F(DiffRootTest, FindrootBisects) {
  // x*x - 2 on a reversed bracket: converges to within one ulp of sqrt(2), stopping when the
  // midpoint no longer falls strictly inside.
  auto rec = recorded([](double x) { return py::PyResult(PyValue::from_float(x * x - 2.0)); });
  // The bracket may be given high end first; bisection still keeps the sign change between the two
  // ends.
  const py::PyResult r = mp_findroot(rec->fn, floats({2.0, 0.0}));
  ASSERT_TRUE(r.has_value());
  const double root = std::sqrt(2.0);
  // The bound is one ulp of sqrt(2) on the side towards 2.
  EXPECT_LE(std::fabs(r->as_float() - root), std::nextafter(root, 2.0) - root);
  // Two evaluations at the ends, then one per midpoint: 53 halvings.
  EXPECT_EQ(rec->points.size(), 2u + 53u);

  // A zero at an end is answered without any midpoint.
  auto at_end = recorded([](double x) { return py::PyResult(PyValue::from_float(x)); });
  EXPECT_EQ(mp_findroot(at_end->fn, floats({0.0, 1.0}))->as_float(), 0.0);
  // Only the two ends are evaluated, in the order given.
  EXPECT_EQ(at_end->points, (std::vector<double>{0.0, 1.0}));

  // cos has its root at pi/2 (mpmath.findroot agrees to binary64).
  const py::PyResult c = mp_findroot(float_fn([](double x) { return std::cos(x); }), floats({1.0, 2.0}));
  // The tolerance is about one ulp near pi/2.
  EXPECT_NEAR(c->as_float(), 1.5707963267948966, 4e-16);
}

TEST_F(DiffRootTest, FindrootRefusals) {
  const PyValue f = float_fn([](double x) { return x - 0.5; });
  const py::PyErr no_bracket{PyErrKind::Unsupported, "mpmath.findroot without a bracket"};
  // One point and three points are both refused as "no bracket".
  EXPECT_EQ(mp_findroot(f, floats({0.0})).error(), no_bracket);
  EXPECT_EQ(mp_findroot(f, floats({0.0, 1.0, 2.0})).error(), no_bracket);
  // A number where a list is expected is a type error.
  EXPECT_EQ(mp_findroot(f, PyValue::from_int(1)).error().kind, PyErrKind::Type);
  // f(1) = 0.5 and f(2) = 1.5 are both positive, so there is no sign change in the bracket.
  EXPECT_EQ(mp_findroot(f, floats({1.0, 2.0})).error(),
            (py::PyErr{PyErrKind::Unsupported, "mpmath.findroot: no sign change in the bracket"}));
  EXPECT_EQ(mp_findroot(f, PyValue::new_list({PyValue::new_str("a"), PyValue::from_int(1)})).error(),
            (py::PyErr{PyErrKind::Type, "a number is required"}));
  EXPECT_EQ(mp_findroot(PyValue::none(), floats({0.0, 1.0})).error(),
            (py::PyErr{PyErrKind::Type, "object is not callable"}));
}

TEST_F(DiffRootTest, FindrootNanAndFailuresInside) {
  // A NaN end value lets bisection start; it ends within the 200-evaluation bound.
  auto nan_end = recorded([](double x) {
    // f(0) is NaN; everywhere else the root is at 0.25.
    return py::PyResult(PyValue::from_float(x == 0.0 ? std::numeric_limits<double>::quiet_NaN() : x - 0.25));
  });
  ASSERT_TRUE(mp_findroot(nan_end->fn, floats({0.0, 1.0})).has_value());
  // 202 is the two end evaluations plus the 200-evaluation bound.
  EXPECT_LE(nan_end->points.size(), 202u);

  const PyValue fails_inside = PyValue::new_function([](std::span<const PyValue> args) -> py::PyResult {
    const double x = OV_TRY(py::value_to_float(args[0]));
    // Every point strictly inside the bracket fails, so the first midpoint's error must end the
    // search.
    if (x != 0.0 && x != 1.0) return py::zero_division();
    return PyValue::from_float(x - 0.5);
  });
  EXPECT_EQ(mp_findroot(fails_inside, floats({0.0, 1.0})).error().kind, PyErrKind::ZeroDivision);
}

TEST_F(DiffRootTest, ListAdapters) {
  const std::vector<PyValue> good{PyValue::from_int(1), PyValue::from_float(2.5), PyValue::from_bool(true)};
  // The cursor walks the vector in order, and each call returns the next item as a double until
  // the end.
  sym::ValueCursor cursor{good};
  std::optional<py::PyErr> error;
  std::vector<double> got;
  while (auto x = sym::next_value_as_f64(cursor, error)) got.push_back(*x);
  // The int, the float and True (as 1.0) all convert.
  EXPECT_EQ(got, (std::vector<double>{1.0, 2.5, 1.0}));
  EXPECT_FALSE(error.has_value());

  const std::vector<PyValue> bad{PyValue::from_int(1), PyValue::new_str("a"), PyValue::from_int(3)};
  cursor = sym::ValueCursor{bad};
  got.clear();
  while (auto x = sym::next_value_as_f64(cursor, error)) got.push_back(*x);
  // Reading stops at the str. The error is set and the 3 after it is never read.
  EXPECT_EQ(got, (std::vector<double>{1.0}));
  EXPECT_EQ(error, (py::PyErr{PyErrKind::Type, "a number is required"}));

  cursor = sym::ValueCursor{bad};
  // Cleared, so the check below sees only this pass's failure.
  error.reset();
  std::vector<double> mp_got;
  while (auto x = sym::next_value_as_mpf(cursor, error)) mp_got.push_back(pympf::mpf_to_f64(*x));
  EXPECT_EQ(mp_got, (std::vector<double>{1.0}));
  EXPECT_EQ(error, (py::PyErr{PyErrKind::Type, "a number is required"}));
}

}  // namespace
}  // namespace ov::pysym
