// The power operator: integer, big-integer, binary64, complex and Fraction powers with their
// failures and size guards, the hand-over of mpf and symbolic operands, and the free work step.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../test_values.h"
#include "ov/num/number_text.h"
#include "ov/py/ops.h"
#include "ov/py/power.h"
#include "ov/pympf/mpf.h"
#include "ov/sym/sym_api.h"

namespace ov::py {
namespace {

using namespace ov::test_values;

// Builds an int from decimal text through mpz_class, so operands wider than 64 bits, such as
// TWO_TO_70, can be written directly.
PyValue Z(const std::string& decimal) { return value_from_big_int(mpz_class(decimal)); }
// Builds a Fraction from decimal numerator and denominator; the expected texts print the
// denominator even when it is 1, as in "Fraction 4/1".
PyValue Q(const std::string& num, const std::string& den) {
  return PyValue::new_fraction(mpq_class(mpz_class(num), mpz_class(den)));
}
PyValue Q(int64_t num, int64_t den) { return Q(std::to_string(num), std::to_string(den)); }

const std::string TWO_TO_64 = "18446744073709551616";
const std::string TWO_TO_70 = "1180591620717411303424";
const std::string BEYOND_64_BITS = "Unsupported: an integer beyond 64 bits";

// The expected string is result_text of the outcome: the kind and value, such as "int 27" or
// "float 0.5", or the error kind and message, such as "ZeroDivision" or "Type: ...".
struct PowCase {
  PyValue base;
  PyValue exponent;
  std::string expected;
};

// Each case is checked with EXPECT_EQ, so one mismatch does not stop the rest, and the failure
// message shows both operands as result_text renders them.
void expect_cases(const std::vector<PowCase>& cases) {
  for (const PowCase& c : cases) {
    EXPECT_EQ(result_text(py_pow(c.base, c.exponent)), c.expected)
        << result_text(PyResult(c.base)) << " ** " << result_text(PyResult(c.exponent));
  }
}

// Expected values from python3, which these rules agree with.
TEST(PowerOperator, AgreesWithPython) {
  // The int/big split follows the int64 range: 2**62 stays int, 2**63 is one past INT64_MAX and
  // becomes big, while (-2)**63 is exactly INT64_MIN and stays int. A Fraction exponent with
  // denominator 1 gives an exact result, int 8 for 2 ** (3/1) and Fraction 1/2 for 2 ** (-1/1),
  // while 4 ** (1/2) gives float 2.0. Bases -1, 0 and 1 take exponents of any size, even 2**70.
  expect_cases({
      {I(2), I(62), "int 4611686018427387904"},
      {I(2), I(63), "big 9223372036854775808"},
      {I(2), I(64), "big 18446744073709551616"},
      {I(-2), I(63), "int -9223372036854775808"},
      {I(-2), I(64), "big 18446744073709551616"},
      {I(7), I(22), "int 3909821048582988049"},
      {I(7), I(23), "big 27368747340080916343"},
      {I(-3), I(39), "int -4052555153018976267"},
      {I(10), I(18), "int 1000000000000000000"},
      {I(10), I(19), "big 10000000000000000000"},
      {B(true), I(5), "int 1"},
      {I(5), B(true), "int 5"},
      {I(5), B(false), "int 1"},
      {B(true), I(-1), "float 1.0"},
      {I(0), I(0), "int 1"},
      {I(0), I(5), "int 0"},
      {I(0), I(-1), "ZeroDivision"},
      {I(-1), I(1099511627776), "int 1"},
      {I(-1), I(1099511627777), "int -1"},
      {I(2), I(-1), "float 0.5"},
      {I(2), I(-2), "float 0.25"},
      {I(-2), I(-1), "float -0.5"},
      {I(3), I(-3), "float 0.037037037037037035"},
      {I(1), Z("1180591620717411303424"), "int 1"},
      {I(-1), Z("1180591620717411303425"), "int -1"},
      {I(0), Z("1180591620717411303424"), "int 0"},
      {Z("18446744073709551616"), I(2), "big 340282366920938463463374607431768211456"},
      {Z("18446744073709551616"), I(0), "int 1"},
      {Z("18446744073709551616"), I(-1), "float 5.421010862427522e-20"},
      {Z("-18446744073709551616"), I(3), "big -6277101735386680763835789423207666416102355444464034512896"},
      {I(2), Z("-1180591620717411303424"), "float 0.0"},
      {B(true), Z("1180591620717411303424"), "int 1"},
      {F(2.0), F(0.5), "float 1.4142135623730951"},
      {I(2), F(0.5), "float 1.4142135623730951"},
      {F(-8.0), F(0.3333333333333333), "complex (1.0000000000000002, 1.7320508075688772)"},
      {I(-8), F(0.3333333333333333), "complex (1.0000000000000002, 1.7320508075688772)"},
      {F(-2.0), F(0.5), "complex (8.659560562354934e-17, 1.4142135623730951)"},
      {F(-2.0), F(3.0), "float -8.0"},
      {F(0.0), F(-1.0), "ZeroDivision"},
      {F(-0.0), F(-1.0), "ZeroDivision"},
      {F(0.0), I(-3), "ZeroDivision"},
      {F(0.0), F(-INFINITY), "float inf"},
      {F(10.0), F(400.0), "Overflow"},
      {F(1e+300), I(2), "Overflow"},
      {F(NAN), I(0), "float 1.0"},
      {F(1.0), F(NAN), "float 1.0"},
      {F(NAN), F(1.0), "float nan"},
      {F(2.0), F(NAN), "float nan"},
      {F(-1.0), F(INFINITY), "float 1.0"},
      {F(2.0), F(-1080.0), "float 0.0"},
      {F(INFINITY), I(2), "float inf"},
      {F(-INFINITY), I(3), "float -inf"},
      {F(0.5), F(-INFINITY), "float inf"},
      {F(2.0), I(1024), "Overflow"},
      {C(0.0, 1.0), I(2), "complex (-1.0, 0.0)"},
      {C(1.0, 1.0), I(2), "complex (0.0, 2.0)"},
      {C(0.0, 0.0), I(-1), "ZeroDivision"},
      {C(0.0, 0.0), I(0), "complex (1.0, 0.0)"},
      {C(1e+200, 0.0), I(2), "Overflow"},
      {C(1.0, 1.0), F(0.5), "complex (1.0986841134678098, 0.45508986056222733)"},
      {I(2), C(0.0, 1.0), "complex (0.7692389013639721, 0.6389612763136348)"},
      {C(0.0, 1.0), C(0.0, 1.0), "complex (0.20787957635076193, 0.0)"},
      {C(0.0, 0.0), F(0.5), "complex (0.0, 0.0)"},
      {C(0.0, 0.0), C(0.0, 1.0), "ZeroDivision"},
      {C(2.0, 0.0), I(-2), "complex (0.25, 0.0)"},
      {C(1.0, 2.0), I(-3), "complex (-0.08800000000000001, 0.016)"},
      {C(1.0, 2.0), I(3), "complex (-11.0, -2.0)"},
      {C(-8.0, 0.0), F(0.3333333333333333), "complex (1.0000000000000002, 1.7320508075688772)"},
      {C(1.5, -2.0), I(100), "complex (3.267976165899049e+38, 6.214428571178876e+39)"},
      {C(1.5, -2.0), I(101), "complex (1.291905356724253e+40, 8.668047623588627e+39)"},
      {C(0.0, 0.0), F(-0.5), "ZeroDivision"},
      {Q(0, 1), I(-1), "ZeroDivision"},
      {I(2), Q(-1, 1), "Fraction 1/2"},
      {Q(2, 1), I(2), "Fraction 4/1"},
      {I(4), Q(1, 2), "float 2.0"},
      {Q(-2, 3), I(-3), "Fraction -27/8"},
      {Q(1, 4), F(0.5), "float 0.5"},
      {Q(1, 4), Q(1, 2), "float 0.5"},
      {I(2), Q(3, 1), "int 8"},
      {Z("18446744073709551616"), Q(-1, 1), "Fraction 1/18446744073709551616"},
      {Q(3, 2), B(true), "Fraction 3/2"},
      {F(2.0), Q(3, 1), "float 8.0"},
      {Q(3, 2), I(0), "Fraction 1/1"},
      {I(0), Q(-2, 1), "ZeroDivision"},
      {Q(1, 2), C(0.0, 1.0), "complex (0.7692389013639721, -0.6389612763136348)"},
      {Q(-8, 1), Q(1, 3), "complex (1.0000000000000002, 1.7320508075688772)"},
      {I(-2), Q(-3, 1), "Fraction -1/8"},
  });
}

// Estimated bits are (base bit length - 1) * exponent: 2 ** 4194305 estimates 4194305 and is
// refused, -7 ** 4194304 estimates 2 * 4194304, and 2**64 ** 262144 estimates 64 * 262144.
// Fraction exponents are bounded by magnitude 100000, INT64_MIN included.
TEST(PowerOperator, RefusesPowersBeyondTheSizeGuards) {
  expect_cases({
      {I(2), I(int64_t{1} << 32), BEYOND_64_BITS},
      {I(2), I((int64_t{1} << 32) - 1), BEYOND_64_BITS},
      {I(3), I(5000000), BEYOND_64_BITS},
      {I(2), I(4194305), BEYOND_64_BITS},
      {I(-7), I(4194304), BEYOND_64_BITS},
      {I(2), Z(TWO_TO_70), BEYOND_64_BITS},
      {Z(TWO_TO_64), Z(TWO_TO_64), BEYOND_64_BITS},
      {Z(TWO_TO_64), I(262144), BEYOND_64_BITS},
      {Q(2, 3), I(100001), "Unsupported: an exact power beyond 100000"},
      {Q(2, 3), I(-100001), "Unsupported: an exact power beyond 100000"},
      {Q(2, 3), Q(100001, 1), "Unsupported: an exact power beyond 100000"},
      {I(2), Q(-100001, 1), "Unsupported: an exact power beyond 100000"},
      {Q(2, 3), I(INT64_MIN), "Unsupported: an exact power beyond 100000"},
      {I(2), Q(TWO_TO_64, "1"), BEYOND_64_BITS},
      // An allowed exponent on a large Fraction would still need unbounded memory.
      {Q("1267650600228229401496703205376", "3"), I(100000), BEYOND_64_BITS},
      {Q("3", "1267650600228229401496703205376"), I(-100000), BEYOND_64_BITS},
  });
}

TEST(PowerOperator, PowersJustInsideTheGuardsAreExact) {
  // The guard estimates (bit length - 1) * exponent, so these pass although their values are
  // larger than the limit itself.
  PyResult three = py_pow(I(3), I(4000000));
  // With the two-bit base 3 the estimate is 4000000, under the guard, though the exact result has
  // 6339851 bits.
  ASSERT_TRUE(three && three->is(Tag::BigInt));
  EXPECT_EQ(mpz_sizeinbase(three->big_int().get_mpz_t(), 2), 6339851u);
  PyResult two = py_pow(I(2), I(4194304));
  ASSERT_TRUE(two && two->is(Tag::BigInt));
  // A bit length of 4194305 and a lowest set bit at 4194304 mean one set bit, so the value is
  // exactly the power of two.
  EXPECT_EQ(mpz_sizeinbase(two->big_int().get_mpz_t(), 2), 4194305u);
  EXPECT_EQ(mpz_scan1(two->big_int().get_mpz_t(), 0), 4194304u);

  // The exponent bound admits exactly 100000, and the result must be 2**100000 / 3**100000
  // exactly.
  PyResult q = py_pow(Q(2, 3), I(100000));
  ASSERT_TRUE(q && q->is(Tag::Fraction));
  mpz_class num, den;
  mpz_ui_pow_ui(num.get_mpz_t(), 2, 100000);
  mpz_ui_pow_ui(den.get_mpz_t(), 3, 100000);
  EXPECT_TRUE(q->fraction().get_num() == num && q->fraction().get_den() == den);
  // A negative odd exponent inverts the base and keeps the sign on the numerator: (-2/3) ** -99999
  // is -(3**99999) / 2**99999.
  PyResult inverse = py_pow(Q(-2, 3), I(-99999));
  ASSERT_TRUE(inverse && inverse->is(Tag::Fraction));
  mpz_ui_pow_ui(num.get_mpz_t(), 3, 99999);
  mpz_ui_pow_ui(den.get_mpz_t(), 2, 99999);
  EXPECT_TRUE(inverse->fraction().get_num() == -num && inverse->fraction().get_den() == den);
}

// As binary64 powers, 0.5 ** 2**64 underflows to 0.0 and 3.0 ** 2**64 overflows. The Fraction base
// with a str exponent reaches a different text than the str base with a Fraction exponent in the
// next test.
TEST(PowerOperator, FollowsTheRulesWherePythonWouldComputeForever) {
  expect_cases({
      {Q(1, 2), Z(TWO_TO_64), "float 0.0"},  // a big-int exponent takes the float path
      {Q(3, 1), Z(TWO_TO_64), "Overflow"},
      {Z("1" + std::string(400, '0')), I(-1), "Overflow"},  // the base has no binary64
      {Q(2, 1), S("a"), "Type: a number is required"},      // float path of a Fraction base
  });
}

// Each pair gets the single unsupported-operand text whichever side holds the number.
TEST(PowerOperator, RejectsOperandsWithoutAPower) {
  const std::string unsupported = "Type: unsupported operand for **";
  expect_cases({
      {S("a"), I(2), unsupported},
      {I(2), S("a"), unsupported},
      {PyValue::none(), PyValue::none(), unsupported},
      {PyValue::new_list({I(1)}), I(2), unsupported},
      {S("a"), Q(1, 2), unsupported},
      {S("a"), Q(2, 1), unsupported},
      {S("a"), C(0.0, 1.0), unsupported},
  });
}

TEST(PowerOperator, BinaryWorkersFollowPythonsExceptionOrder) {
  // float_pow: a zero exponent wins over NaN, a zero base to -inf is not a division by zero.
  EXPECT_EQ(result_text(float_pow(NAN, -0.0)), "float 1.0");
  EXPECT_EQ(result_text(float_pow(-0.0, -INFINITY)), "float inf");
  // An odd negative exponent keeps the sign of -inf, and an odd positive one keeps the sign of
  // -0.0.
  EXPECT_EQ(result_text(float_pow(-INFINITY, -3.0)), "float -0.0");
  EXPECT_EQ(result_text(float_pow(-0.0, 3.0)), "float -0.0");
  // complex_pow: exponents 100 and 101 take different branches; an infinite operand is never
  // an overflow.
  EXPECT_EQ(result_text(complex_pow({1.0, 1.0}, {100.0, 0.0})), "complex (-1125899906842624.0, 0.0)");
  EXPECT_EQ(result_text(complex_pow({INFINITY, 0.0}, {2.0, 0.0})), "complex (nan, nan)");
  // The complex exponent 0.5+1j keeps this huge base finite near 5e149, while the real exponent
  // 3.5 pushes it past binary64.
  EXPECT_EQ(result_text(complex_pow({1e300, 1e300}, {0.5, 1.0})),
            "complex (5.065992382810558e+149, 1.9324421851293487e+149)");
  EXPECT_EQ(result_text(complex_pow({1e300, 1e300}, {3.5, 0.0})), "Overflow");
  // big_int_pow on its own: trivial bases with any exponent, the guard before any arithmetic.
  EXPECT_EQ(result_text(big_int_pow(mpz_class(-1), UINT64_MAX)), "int -1");
  EXPECT_EQ(result_text(big_int_pow(mpz_class(0), UINT64_MAX)), "int 0");
  EXPECT_EQ(result_text(big_int_pow(mpz_class(TWO_TO_64), 0)), "int 1");
  EXPECT_EQ(result_text(big_int_pow(mpz_class(TWO_TO_64), UINT64_MAX)), BEYOND_64_BITS);
}

// Each pair must be claimed by the mpf operators or, failing them, the symbolic ones, and py_pow
// must give the same text as that direct hand-off.
TEST(PowerOperator, HandsMpfAndSymbolicOperandsOver) {
  std::optional<pympf::MpfNum> n = pympf::value_to_mpf(F(1.5));
  ASSERT_TRUE(n);
  const PyValue mpf = pympf::new_mpf_value(*n);
  const PyValue x = sym::expr_into_value(sym::SymExpr::symbol("x"));
  const std::vector<std::pair<PyValue, PyValue>> pairs = {{mpf, I(2)}, {I(2), mpf},  {mpf, Q(1, 2)},
                                                          {x, I(2)},   {Q(1, 2), x}, {x, mpf}};
  for (const auto& [a, b] : pairs) {
    HandOff<PyValue> h = pympf::mpf_binop(a, b, BinOp::Pow);
    // Only a pair the mpf operators decline is offered to the symbolic side.
    if (!h.is_mine()) h = sym::sym_binop(a, b, BinOp::Pow);
    ASSERT_TRUE(h.is_mine());
    // take consumes the hand-off, hence the move.
    EXPECT_EQ(result_text(py_pow(a, b)), result_text(std::move(h).take()));
  }
  // An mpf with a complex operand is not the multi-precision operators' case.
  EXPECT_EQ(result_text(py_pow(mpf, C(0.0, 0.0))), "complex (1.0, 0.0)");
}

// With the limit set to the current count, any counted step would reach it; int, complex and
// Fraction powers must leave the count and the flag unchanged.
TEST(PowerOperator, CountsNoWorkStep) {
  PyContext& ctx = py_context();
  const uint64_t saved_limit = ctx.work_limit;
  ctx.work_limit = ctx.work_count;
  const uint64_t before = ctx.work_count;
  EXPECT_EQ(result_text(py_pow(I(3), I(3))), "int 27");
  // (1+1j)**-2 is 1 / 2j = -0.5j.
  EXPECT_EQ(result_text(py_pow(C(1.0, 1.0), I(-2))), "complex (0.0, -0.5)");
  EXPECT_EQ(result_text(py_pow(Q(1, 2), F(2.0))), "float 0.25");
  EXPECT_EQ(ctx.work_count, before);
  EXPECT_FALSE(ctx.work_limit_hit);
  // EXPECT failures do not abort the test, so the saved limit is always restored.
  ctx.work_limit = saved_limit;
}

}  // namespace
}  // namespace ov::py
