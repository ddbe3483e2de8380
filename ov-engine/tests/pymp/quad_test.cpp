// mpmath quad: tanh-sinh on finite intervals, Gauss-Kronrod on infinite ones, complex values,
// the guarded end nodes and the refusals; expected values from mpmath 1.3 at 53 bits.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "ov/py/context.h"
#include "ov/py/convert.h"
#include "ov/pymp/quad.h"

namespace ov::pymp {
namespace {

using py::PyErrKind;
using py::PyValue;

constexpr double INF = std::numeric_limits<double>::infinity();

// A real integrand of binary64 that counts its evaluations and keeps the smallest point seen.
struct Probe {
  int calls = 0;
  double min_x = INF;
  PyValue fn;
};

std::shared_ptr<Probe> probe(double (*f)(double)) {
  auto p = std::make_shared<Probe>();
  Probe* raw = p.get();
  p->fn = PyValue::new_function([raw, f](std::span<const PyValue> args) -> py::PyResult {
    const double x = OV_TRY(py::value_to_float(args[0]));
    ++raw->calls;
    raw->min_x = std::fmin(raw->min_x, x);
    return PyValue::from_float(f(x));
  });
  return p;
}

PyValue floats(std::initializer_list<double> xs) { return PyValue::new_float_list(std::vector<double>(xs)); }

class QuadTest : public ::testing::Test {
 protected:
  void SetUp() override { py::py_context().mp_prec = 53; }
  void TearDown() override { py::py_context().mp_prec = 53; }
};

TEST_F(QuadTest, RealIntegralsMatchMpmath) {
  struct Case {
    const char* name;
    double (*f)(double);
    std::initializer_list<double> points;
    double expected;
    double tol;
  };
  const Case cases[] = {
      {"x^2 on [0, 1]", [](double x) { return x * x; }, {0.0, 1.0}, 1.0 / 3.0, 1e-15},
      {"x^2 on [1, 0]", [](double x) { return x * x; }, {1.0, 0.0}, -1.0 / 3.0, 1e-15},
      {"x^2 on [0, 1, 2]", [](double x) { return x * x; }, {0.0, 1.0, 2.0}, 8.0 / 3.0, 1e-14},
      {"sin on [0, pi]", [](double x) { return std::sin(x); }, {0.0, M_PI}, 2.0, 1e-14},
      {"exp(-x) on [0, inf]", [](double x) { return std::exp(-x); }, {0.0, INF}, 1.0, 1e-14},
      {"exp(x) on [-inf, 0]", [](double x) { return std::exp(x); }, {-INF, 0.0}, 1.0, 1e-14},
      {"exp(-x^2) on [-inf, inf]", [](double x) { return std::exp(-x * x); }, {-INF, INF}, std::sqrt(M_PI), 1e-14},
      {"exp(-x^2) on [inf, -inf]", [](double x) { return std::exp(-x * x); }, {INF, -INF}, -std::sqrt(M_PI), 1e-14},
      {"1/(1+x^2) on [-inf, inf]", [](double x) { return 1.0 / (1.0 + x * x); }, {-INF, INF}, M_PI, 1e-13},
      {"x^3 exp(-x) on [0, inf]", [](double x) { return x * x * x * std::exp(-x); }, {0.0, INF}, 6.0, 1e-13},
      {"1/x^2 on [1, inf]", [](double x) { return 1.0 / (x * x); }, {1.0, INF}, 1.0, 1e-14},
      // Near the upper end 1 - x keeps few bits in binary64: 1.6e-8 off, mpmath 5e-10.
      {"1/sqrt(1-x) on [0, 1]", [](double x) { return 1.0 / std::sqrt(1.0 - x); }, {0.0, 1.0}, 2.0, 5e-8},
  };
  for (const Case& c : cases) {
    const py::PyResult r = mp_quad(probe(c.f)->fn, floats(c.points));
    ASSERT_TRUE(r.has_value()) << c.name << ": " << r.error().message;
    ASSERT_TRUE(r->is(py::Tag::Float)) << c.name;
    EXPECT_NEAR(r->as_float(), c.expected, c.tol) << c.name;
  }
}

TEST_F(QuadTest, EndSingularityIsNeverEvaluated) {
  // The nodes crowd towards 0 but d never falls below the cut-off, so 0 itself is not reached.
  auto p = probe([](double x) { return 1.0 / std::sqrt(x); });
  const py::PyResult r = mp_quad(p->fn, floats({0.0, 1.0}));
  EXPECT_NEAR(r->as_float(), 2.0, 1e-9);
  EXPECT_GT(p->min_x, 0.0);
}

TEST_F(QuadTest, ComplexValuesGiveAComplexResult) {
  const PyValue cis = PyValue::new_function([](std::span<const PyValue> args) -> py::PyResult {
    const double x = OV_TRY(py::value_to_float(args[0]));
    return PyValue::from_complex(std::cos(x), std::sin(x));
  });
  const py::PyResult r = mp_quad(cis, floats({0.0, 1.0}));
  ASSERT_TRUE(r->is(py::Tag::Complex));
  EXPECT_NEAR(r->re(), std::sin(1.0), 1e-15);
  EXPECT_NEAR(r->im(), 1.0 - std::cos(1.0), 1e-15);

  const py::PyResult tail = mp_quad(cis, floats({0.0, 1.0, INF}));  // oscillates: only the kind matters
  ASSERT_TRUE(tail.has_value());
  EXPECT_TRUE(tail->is(py::Tag::Complex));
}

TEST_F(QuadTest, EmptyIntervalEvaluatesNothing) {
  auto p = probe([](double x) { return x; });
  EXPECT_EQ(mp_quad(p->fn, floats({1.0, 1.0}))->as_float(), 0.0);
  EXPECT_EQ(p->calls, 0);
  EXPECT_EQ(mp_quad(PyValue::from_int(3), floats({1.0, 1.0}))->as_float(), 0.0);
}

TEST_F(QuadTest, Refusals) {
  const PyValue f = probe([](double x) { return x; })->fn;
  EXPECT_EQ(mp_quad(f, floats({0.0})).error(), (py::PyErr{PyErrKind::Type, "quad needs at least two points"}));
  EXPECT_EQ(mp_quad(f, PyValue::from_int(5)).error(), (py::PyErr{PyErrKind::Type, "object is not iterable"}));
  EXPECT_EQ(mp_quad(f, PyValue::new_list({PyValue::from_int(0), PyValue::new_str("1")})).error(),
            (py::PyErr{PyErrKind::Type, "a number is required"}));
  for (const PyValue& points : {floats({0.0, 1.0}), floats({0.0, INF})}) {
    EXPECT_EQ(mp_quad(PyValue::none(), points).error(), (py::PyErr{PyErrKind::Type, "object is not callable"}));
  }
}

TEST_F(QuadTest, FailuresInsideEndTheCallButNotAtTheEnds) {
  const PyValue fails_inside = PyValue::new_function([](std::span<const PyValue> args) -> py::PyResult {
    const double x = OV_TRY(py::value_to_float(args[0]));
    if (x > 0.7) return py::value_error("math domain error");
    return PyValue::from_float(x);
  });
  for (const PyValue& points : {floats({0.0, 1.0}), floats({0.0, INF})}) {
    EXPECT_EQ(mp_quad(fails_inside, points).error(), (py::PyErr{PyErrKind::Value, "math domain error"}));
  }

  // log(1 - x) fails at x = 1, where nodes near the end round onto it; those count as zero.
  const PyValue log_end = PyValue::new_function([](std::span<const PyValue> args) -> py::PyResult {
    const double x = OV_TRY(py::value_to_float(args[0]));
    if (x >= 1.0) return py::value_error("math domain error");
    return PyValue::from_float(std::log(1.0 - x));
  });
  const py::PyResult r = mp_quad(log_end, floats({0.0, 1.0}));
  ASSERT_TRUE(r.has_value()) << r.error().message;
  EXPECT_NEAR(r->as_float(), -1.0, 1e-12);
}

TEST_F(QuadTest, WorkingPrecisionSetsTheLevels) {
  // At 100 bits the error bound is below binary64 resolution; the relative test still stops
  // a smooth integrand before the level limit of 7.
  auto at53 = probe([](double x) { return x * x; });
  auto at100 = probe([](double x) { return x * x; });
  EXPECT_NEAR(mp_quad(at53->fn, floats({0.0, 1.0}))->as_float(), 1.0 / 3.0, 1e-15);
  py::py_context().mp_prec = 100;
  EXPECT_NEAR(mp_quad(at100->fn, floats({0.0, 1.0}))->as_float(), 1.0 / 3.0, 1e-15);
  EXPECT_GT(at100->calls, at53->calls);

  py::py_context().mp_prec = 2'000'000;
  EXPECT_EQ(mp_quad(at53->fn, floats({0.0, 1.0})).error().kind, PyErrKind::Unsupported);
}

TEST_F(QuadTest, AdaptiveSchemeIsBounded) {
  // Noise never meets the tolerance: the scheme stops after its 4000th split.
  int calls = 0;
  const Integrand noise = [&calls](double x) -> py::Result<Complex64> {
    ++calls;
    const double s = std::sin(x * 12.9898) * 43758.5453;
    return Complex64{s - std::floor(s), 0.0};
  };
  const py::Result<QuadEstimate> r = gk_adaptive(noise, 0.0, 1.0);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(calls, 15 + 4000 * 30);
  EXPECT_GT(r->error, 0.0);

  // NaN errors count as the largest, the newest of them split first, until it cannot be halved.
  calls = 0;
  const Integrand nan_g = [&calls](double) -> py::Result<Complex64> {
    ++calls;
    return Complex64{std::numeric_limits<double>::quiet_NaN(), 0.0};
  };
  const py::Result<QuadEstimate> n = gk_adaptive(nan_g, 0.0, 1.0);
  ASSERT_TRUE(n.has_value());
  EXPECT_TRUE(std::isnan(n->value.re));
  EXPECT_LT(calls, 15 + 4000 * 30);

  // A jump stops where its interval cannot be halved any more.
  calls = 0;
  const Integrand jump = [&calls](double x) -> py::Result<Complex64> {
    ++calls;
    return Complex64{x < 0.5 ? 0.0 : 1.0, 0.0};
  };
  ASSERT_TRUE(gk_adaptive(jump, 0.0, 1.0).has_value());
  EXPECT_LT(calls, 15 + 4000 * 30);

  // A NaN end runs the adaptive scheme on an interval with no inside.
  const py::Result<QuadEstimate> nan_end = gk_integrate(probe([](double x) { return x; })->fn, std::nan(""), 1.0);
  ASSERT_TRUE(nan_end.has_value());
}

TEST_F(QuadTest, Gk15IsExactForPolynomialsOfDegree22) {
  // The Kronrod rule integrates degree 22 exactly, the Gauss rule degree 13: the error estimate
  // of x^10 is zero to rounding, that of x^20 is not.
  const Integrand x10 = [](double x) -> py::Result<Complex64> { return Complex64{std::pow(x, 10), 0.0}; };
  const Integrand x20 = [](double x) -> py::Result<Complex64> { return Complex64{std::pow(x, 20), 0.0}; };
  const QuadEstimate a = *gk15_rule(x10, 0.0, 1.0);
  EXPECT_NEAR(a.value.re, 1.0 / 11.0, 1e-16);
  EXPECT_LT(a.error, 1e-15);
  const QuadEstimate b = *gk15_rule(x20, -1.0, 1.0);
  EXPECT_NEAR(b.value.re, 2.0 / 21.0, 1e-15);
  EXPECT_GT(b.error, 1e-6);
}

}  // namespace
}  // namespace ov::pymp
