// The inline number cases of the comparisons and operators, the batch work count, the in-place
// fsum and the typed math entry: each must answer, refuse and count exactly as the general
// path it stands in for.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "ov/py/compare.h"
#include "ov/py/fsum.h"
#include "ov/py/ops.h"
#include "ov/pymath/math_module.h"

namespace ov::py {
namespace {

PyValue I(int64_t i) { return PyValue::from_int(i); }
PyValue F(double x) { return PyValue::from_float(x); }

// Same kind and the same bits (NaN equal to NaN), or the same error.
void expect_same(const PyResult& a, const PyResult& b, const std::string& what) {
  ASSERT_EQ(a.has_value(), b.has_value()) << what;
  if (!a) {
    EXPECT_EQ(a.error(), b.error()) << what;
    return;
  }
  ASSERT_EQ(a->tag(), b->tag()) << what;
  if (a->is(Tag::Float)) {
    const double x = a->as_float(), y = b->as_float();
    EXPECT_TRUE((std::isnan(x) && std::isnan(y)) || std::memcmp(&x, &y, sizeof x) == 0) << what;
  } else {
    EXPECT_TRUE(value_eq(*a, *b)) << what;
  }
}

// Ints and floats where the cases differ: signed zeros, NaN, infinities, ints beyond 2^53,
// the int64 ends (which overflow), and bools (which take the general path).
std::vector<PyValue> machine_numbers() {
  const double inf = std::numeric_limits<double>::infinity();
  return {I(0),
          I(1),
          I(-7),
          I((int64_t{1} << 53) + 1),
          I(INT64_MAX),
          I(INT64_MIN),
          F(0.0),
          F(-0.0),
          F(1.5),
          F(-7.0),
          F(9007199254740992.0),
          F(inf),
          F(-inf),
          F(std::nan("")),
          PyValue::from_bool(true)};
}

std::string pair_text(const PyValue& a, const PyValue& b) {
  return std::string(tag_type_name(a.tag())) + " " + std::string(tag_type_name(b.tag()));
}

TEST(FastPaths, ComparisonsAnswerAsTheGeneralCaseWithOneStepEach) {
  for (const PyValue& a : machine_numbers()) {
    for (const PyValue& b : machine_numbers()) {
      const std::string what = pair_text(a, b);
      EXPECT_EQ(value_eq(a, b), value_eq_general(a, b)) << what;
      const uint64_t before = py_context().work_count;
      const PyResult lt = py_lt(a, b);
      const PyResult le = py_le(a, b);
      EXPECT_EQ(py_context().work_count, before + 2) << what;
      expect_same(lt, py_lt_general(a, b), "< " + what);
      expect_same(le, py_le_general(a, b), "<= " + what);
    }
  }
}

TEST(FastPaths, ArithmeticAnswersAsTheGeneralCaseWithOneStepEach) {
  for (const PyValue& a : machine_numbers()) {
    for (const PyValue& b : machine_numbers()) {
      const std::string what = pair_text(a, b);
      const uint64_t before = py_context().work_count;
      const PyResult sum = py_add(a, b), difference = py_sub(a, b), product = py_mul(a, b), quotient = py_truediv(a, b);
      EXPECT_EQ(py_context().work_count, before + 4) << what;
      expect_same(sum, py_add_general(a, b), "+ " + what);
      expect_same(difference, py_sub_general(a, b), "- " + what);
      expect_same(product, py_mul_general(a, b), "* " + what);
      expect_same(quotient, py_truediv_general(a, b), "/ " + what);
    }
  }
}

TEST(FastPaths, IntsNestedAtTheDepthLimitCompareAsTheGuardAllows) {
  // Around the int 1, 999 lists leave its comparison the last one the guard lets through; 1000
  // put it past the limit, so the two equal structures compare unequal, as they always did.
  for (const auto& [depth, equal] : {std::pair{999, true}, std::pair{1000, false}}) {
    PyValue a = I(1), b = I(1);
    for (int i = 0; i < depth; ++i) {
      a = PyValue::new_list({a});
      b = PyValue::new_list({b});
    }
    EXPECT_EQ(value_eq(a, b), equal) << depth;
    EXPECT_TRUE(value_eq(I(1), I(1)));  // the guard is open again afterwards
  }
}

TEST(FastPaths, ABatchOfStepsCountsAsSingleSteps) {
  struct Case {
    uint64_t room;  // steps left before the limit
    uint64_t n;
  };
  const Case cases[] = {{10, 0}, {10, 3}, {10, 10}, {10, 11}, {0, 1}, {0, 5}, {3, 100}};
  PyContext& ctx = py_context();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.room) + " " + std::to_string(c.n));
    ctx.work_limit = ctx.work_count + c.room;
    ctx.work_limit_hit = false;
    Result<void> single;
    const uint64_t start = ctx.work_count;
    for (uint64_t k = 0; k < c.n && single; ++k) single = work_step();
    const uint64_t single_count = ctx.work_count - start;
    const bool single_hit = ctx.work_limit_hit;

    ctx.work_limit = ctx.work_count + c.room;
    ctx.work_limit_hit = false;
    const uint64_t start2 = ctx.work_count;
    const Result<void> batch = work_steps(c.n);
    EXPECT_EQ(ctx.work_count - start2, single_count);
    EXPECT_EQ(ctx.work_limit_hit, single_hit);
    ASSERT_EQ(batch.has_value(), single.has_value());
    if (!batch) {
      EXPECT_EQ(batch.error(), (PyErr{PyErrKind::Unsupported, "work limit"}));
    }
  }
  ctx.work_limit = UINT64_MAX;
  ctx.work_limit_hit = false;
}

TEST(FastPaths, FsumInPlaceAndOfValuesAtHandMatchTheCollectedSum) {
  const std::vector<PyValue> items = {
      F(1e100), F(1.0), F(-1e100), I(3), PyValue::from_bool(true), PyValue::new_fraction(mpq_class(1, 3)), F(-0.0)};
  // More partials than are kept on the stack: 38 powers of two 54 bits apart overlap nowhere,
  // and the last one taken away again leaves the partials below it to be rounded.
  std::vector<PyValue> many;
  for (int k = 0; k < 38; ++k) many.push_back(F(std::ldexp(1.0, 54 * k - 1000)));
  many.push_back(F(-std::ldexp(1.0, 998)));
  for (const std::vector<PyValue>* xs : {&items, static_cast<const std::vector<PyValue>*>(&many)}) {
    const PyResult from_list = math_fsum(PyValue::new_list(*xs));
    expect_same(math_fsum(PyValue::new_tuple(*xs)), from_list, "tuple");
    expect_same(math_fsum_values(*xs), from_list, "values");
  }
  // The exact sums rounded once: 1 + 3 + 1 + float(1/3), and 2^944 + (less than half an ulp).
  expect_same(math_fsum(PyValue::new_list(items)), F(16.0 / 3.0), "cancelling items");
  expect_same(math_fsum(PyValue::new_list(many)), F(std::ldexp(1.0, 944)), "38 partials");
  expect_same(math_fsum(PyValue::new_list({F(-0.0)})), F(-0.0), "a lone -0.0");
  const std::vector<PyValue> with_text = {F(1.0), PyValue::new_str("x")};
  expect_same(math_fsum(PyValue::new_list(with_text)), math_fsum_values(with_text), "a str item");
  expect_same(math_fsum(PyValue::new_str("ab")),
              math_fsum_values(std::vector<PyValue>{PyValue::new_str("a"), PyValue::new_str("b")}), "a str iterable");
}

TEST(FastPaths, TypedMathEntriesAnswerAsTheNamedOnes) {
  struct Named {
    const char* name;
    pymath::MathFn fn;
  };
  using pymath::MathFn;
  const Named names[] = {
      {"exp", MathFn::Exp},         {"expm1", MathFn::Expm1},       {"log", MathFn::Log},
      {"log2", MathFn::Log2},       {"log10", MathFn::Log10},       {"log1p", MathFn::Log1p},
      {"sqrt", MathFn::Sqrt},       {"sin", MathFn::Sin},           {"cos", MathFn::Cos},
      {"tan", MathFn::Tan},         {"asin", MathFn::Asin},         {"acos", MathFn::Acos},
      {"atan", MathFn::Atan},       {"sinh", MathFn::Sinh},         {"cosh", MathFn::Cosh},
      {"tanh", MathFn::Tanh},       {"asinh", MathFn::Asinh},       {"acosh", MathFn::Acosh},
      {"atanh", MathFn::Atanh},     {"erf", MathFn::Erf},           {"erfc", MathFn::Erfc},
      {"gamma", MathFn::Gamma},     {"lgamma", MathFn::Lgamma},     {"fabs", MathFn::Fabs},
      {"radians", MathFn::Radians}, {"degrees", MathFn::Degrees},   {"floor", MathFn::Floor},
      {"ceil", MathFn::Ceil},       {"trunc", MathFn::Trunc},       {"isnan", MathFn::Isnan},
      {"isinf", MathFn::Isinf},     {"isfinite", MathFn::Isfinite},
  };
  const std::vector<PyValue> args = {F(0.5),
                                     F(-2.5),
                                     F(0.0),
                                     F(1e308),
                                     F(std::nan("")),
                                     I(0),
                                     I(7),
                                     I(-3),
                                     I(1000),
                                     F(1000.0),
                                     F(3.0),
                                     PyValue::from_bool(true),
                                     value_from_big_int(mpz_class(1) << 2000),
                                     PyValue::new_fraction(mpq_class(-7, 2)),
                                     PyValue::new_str("x")};
  for (const Named& n : names) {
    for (const PyValue& x : args) {
      const std::string what = std::string(n.name) + " of " + std::string(tag_type_name(x.tag()));
      expect_same(pymath::math_fn(n.fn, x), pymath::math_call(n.name, x), what);
      expect_same(pymath::math_fn(n.fn, x), pymath::math_fn(n.fn, x), what + ", asked again");
    }
  }
  // An unknown name reports the argument's conversion failure before the name.
  EXPECT_EQ(pymath::math_call("nosuch", PyValue::new_str("x")).error().kind, PyErrKind::Type);
  EXPECT_EQ(pymath::math_call("nosuch", F(1.0)).error(), (PyErr{PyErrKind::Unsupported, "math.nosuch"}));
}

}  // namespace
}  // namespace ov::py
