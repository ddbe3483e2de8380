// The arithmetic operators + - * / |, unary minus and the integer normalisation, rule by rule.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "../test_values.h"
#include "ov/py/ops.h"
#include "ov/pympf/mpf.h"
#include "ov/sym/sym_api.h"

namespace ov::py {
namespace {

using namespace ov::test_values;

// A compact, exact text of a result: the kind, then the payload (floats in shortest form, so
// the sign of zero and every bit show).
std::string describe(const PyValue& v);

// Exercises the py_ operators on PyValue operands rule by rule. Each case applies one operator and
// compares describe's text of the result with the expected text. describe renders a value as its
// kind plus an exact payload, and renders an error through error_text, so successes and errors
// share one table of strings. Q and pow2 build fractions and powers of two. The tests cover int
// overflow into big ints and back, mixed kinds, sequences, size limits, true division, unary
// minus, bitwise or, and the handover to multi-precision and symbolic kinds.
std::string float_text(double x) {
  char buf[32];
  // to_chars with no format gives the shortest text that reads back to the same double, so 2.0
  // prints as 2, negative zero as -0, and large values in the 1e+308 style.
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, x);
  return std::string(buf, end);
}

std::string items_text(const std::vector<PyValue>& items) {
  // Joins the described items with a comma and a space; an empty list gives an empty string.
  std::string out;
  for (const PyValue& item : items) out += (out.empty() ? "" : ", ") + describe(item);
  return out;
}

std::string describe(const PyValue& v) {
  switch (v.tag()) {
    case Tag::None: return "None";
    // A bool is shown as True or False with no kind prefix, so bool results stay distinct from int
    // 1 and int 0.
    case Tag::Bool: return v.as_bool() ? "True" : "False";
    case Tag::Int: return "int " + std::to_string(v.as_int());
    case Tag::BigInt: return "big " + v.big_int().get_str();
    case Tag::Float: return "float " + float_text(v.as_float());
    case Tag::Complex: return "complex (" + float_text(v.re()) + ", " + float_text(v.im()) + ")";
    case Tag::Fraction: return "Fraction " + v.fraction().get_num().get_str() + "/" + v.fraction().get_den().get_str();
    case Tag::Str: return "str '" + std::string(v.str()) + "'";
    case Tag::List: return "list [" + items_text(v.list().items) + "]";
    case Tag::Tuple: return "tuple (" + items_text(v.tuple().items) + ")";
    // A set's items are read through list(), as for a list.
    case Tag::Set: return "set {" + items_text(v.list().items) + "}";
    // Any other kind shows only its type name.
    default: return std::string(tag_type_name(v.tag()));
  }
}

// A failed result shows as error_text of its error, for example "Type: unsupported operand for +".
std::string describe(const PyResult& r) { return r ? describe(*r) : error_text(r.error()); }

PyValue Q(long n, long d) { return PyValue::new_fraction(mpq_class(n, d)); }
PyValue pow2(unsigned long e) {  // 2**e, a big int from e = 63 on
  mpz_class z;
  mpz_ui_pow_ui(z.get_mpz_t(), 2, e);
  // value_from_big_int keeps any result that fits in int64 inline, so pow2 below 63 gives an Int
  // rather than a BigInt.
  return value_from_big_int(z);
}

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();
constexpr int64_t I64_MAX = std::numeric_limits<int64_t>::max();
constexpr int64_t I64_MIN = std::numeric_limits<int64_t>::min();

using BinOp = std::function<PyResult(const PyValue&, const PyValue&)>;

// One table row: a label shown on failure, the operator, its two operands and the expected
// describe text.
struct BinCase {
  const char* what;
  BinOp op;
  PyValue a, b;
  std::string expected;
};

// Each row is checked on its own, so one mismatch does not hide the others.
void run_cases(const std::vector<BinCase>& cases) {
  for (const BinCase& c : cases) {
    EXPECT_EQ(describe(c.op(c.a, c.b)), c.expected) << c.what;
  }
}

TEST(Arithmetic, IntegersStayInlineUntilTheyOverflowAndComeBackWhenTheyFit) {
  // Bools act as the ints 0 and 1, and even True * True gives an int. Results that leave int64
  // become big ints, and big-int results that fit come back as inline ints: 2**63 - 1 is an Int
  // again.
  run_cases({
      {"2 + 3", py_add, I(2), I(3), "int 5"},
      {"True + True", py_add, B(true), B(true), "int 2"},
      {"True * True is an int", py_mul, B(true), B(true), "int 1"},
      {"False - 1", py_sub, B(false), I(1), "int -1"},
      {"max + 1", py_add, I(I64_MAX), I(1), "big 9223372036854775808"},
      {"2**63 - 1", py_sub, pow2(63), I(1), "int 9223372036854775807"},
      {"min - 1", py_sub, I(I64_MIN), I(1), "big -9223372036854775809"},
      {"min * -1", py_mul, I(I64_MIN), I(-1), "big 9223372036854775808"},
      {"2**62 * 4", py_mul, I(int64_t{1} << 62), I(4), "big 18446744073709551616"},
      {"-(2**63) is an int", py_sub, I(0), pow2(63), "int -9223372036854775808"},
      {"big - big", py_sub, pow2(64), pow2(64), "int 0"},
      {"big * 0", py_mul, pow2(200), I(0), "int 0"},
      {"big * True", py_mul, pow2(64), B(true), "big 18446744073709551616"},
      {"big + big", py_add, pow2(64), pow2(64), "big 36893488147419103232"},
  });
}

TEST(Arithmetic, MixedNumbersGoToBinary64) {
  // A float with any integer kind gives a float. Converting a big int too large for binary64, such
  // as 2**1024, is an Overflow error, while a float product that overflows gives inf with no
  // error.
  run_cases({
      {"int + float", py_add, I(1), F(2.5), "float 3.5"},
      {"bool * float", py_mul, B(true), F(2.5), "float 2.5"},
      {"big + float", py_add, pow2(64), F(0.5), "float 18446744073709551616"},
      {"float - float", py_sub, F(0.1), F(0.3), "float -0.19999999999999998"},
      {"big beyond binary64", py_add, pow2(1024), F(1.0), "Overflow"},
      {"float products may overflow silently", py_mul, F(1e200), F(1e200), "float inf"},
  });
}

TEST(Arithmetic, ComplexOperandsTakeComplexRules) {
  // Complex absorbs every other number kind, Fraction included, but a string operand is a type
  // error.
  run_cases({
      {"(1+2j) + 1", py_add, C(1, 2), I(1), "complex (2, 2)"},
      {"1.5 - (1+2j)", py_sub, F(1.5), C(1, 2), "complex (0.5, -2)"},
      {"(1+2j) * (3-1j)", py_mul, C(1, 2), C(3, -1), "complex (5, 5)"},
      {"huge products overflow without an error", py_mul, C(1e200, 0), C(1e200, 0), "complex (inf, 0)"},
      {"Fraction * complex", py_mul, Q(1, 2), C(2, 4), "complex (1, 2)"},
      {"complex * str", py_mul, C(1, 0), S("a"), "Type: unsupported operand for *"},
  });
}

TEST(Arithmetic, FractionsStayExactAndMeetFloatsAsFloats) {
  // Fractions stay exact with ints, bools and big ints, and become floats when a float is
  // involved; 1/2 + 2**64 is (1 + 2**65)/2.
  run_cases({
      {"1/2 + 1/2 stays a Fraction", py_add, Q(1, 2), Q(1, 2), "Fraction 1/1"},
      {"1/2 - True", py_sub, Q(1, 2), B(true), "Fraction -1/2"},
      {"1/3 * 3", py_mul, Q(1, 3), I(3), "Fraction 1/1"},
      {"1/2 + 2**64", py_add, Q(1, 2), pow2(64), "Fraction 36893488147419103233/2"},
      {"1/2 + 0.5", py_add, Q(1, 2), F(0.5), "float 1"},
      {"0.5 * 1/4", py_mul, F(0.5), Q(1, 4), "float 0.125"},
  });
}

TEST(Arithmetic, SequencesConcatenateAndRepeat) {
  // Only like kinds concatenate. An int count repeats a str or list from either side, and a count
  // of zero or below gives an empty result. Bool and big-int counts are refused, and so is
  // repeating a tuple. An empty string times a huge count is accepted because the result is empty.
  run_cases({
      {"str + str", py_add, S("ab"), S("cd"), "str 'abcd'"},
      {"list + list", py_add, L({I(1)}), L({I(2), S("x")}), "list [int 1, int 2, str 'x']"},
      {"tuple + tuple", py_add, T({I(1)}), T({I(2)}), "tuple (int 1, int 2)"},
      {"list + tuple", py_add, L({I(1)}), T({I(2)}), "Type: unsupported operand for +"},
      {"str + list", py_add, S("a"), L({}), "Type: unsupported operand for +"},
      {"str * 3", py_mul, S("ab"), I(3), "str 'ababab'"},
      {"3 * str", py_mul, I(3), S("ab"), "str 'ababab'"},
      {"2 * list", py_mul, I(2), L({I(1), F(0.5)}), "list [int 1, float 0.5, int 1, float 0.5]"},
      {"list * 0", py_mul, L({I(1), I(2)}), I(0), "list []"},
      {"str * -1", py_mul, S("ab"), I(-1), "str ''"},
      {"empty str * a huge count", py_mul, S(""), I(I64_MAX), "str ''"},
      {"a bool count is no rule", py_mul, B(true), S("ab"), "Type: unsupported operand for *"},
      {"tuples do not repeat", py_mul, T({I(1)}), I(2), "Type: unsupported operand for *"},
      {"a big count is no rule", py_mul, S("ab"), pow2(70), "Type: unsupported operand for *"},
      {"str - str", py_sub, S("a"), S("a"), "Type: unsupported operand for -"},
      {"None + 1", py_add, PyValue::none(), I(1), "Type: unsupported operand for +"},
  });
}

TEST(Arithmetic, ResultsTooLargeToBuildAreRefusedBeforeAllocating) {
  // The result size, count times length, is checked before anything is built. So 2 bytes times
  // 10**18 fails with Unsupported instead of attempting the allocation.
  run_cases({
      {"'ab' * 10**18", py_mul, S("ab"), I(1'000'000'000'000'000'000), "Unsupported: a str beyond 268435456 bytes"},
      {"[0] * 2**62", py_mul, L({I(0)}), I(int64_t{1} << 62), "Unsupported: a list beyond 16777216 items"},
  });
}

TEST(Arithmetic, BigIntegerProductsAreLimitedTo4194304Bits) {
  // For a positive big int, mpz_sizeinbase in base 2 is its exact bit count.
  auto bits_of = [](const PyResult& r) { return mpz_sizeinbase(r->big_int().get_mpz_t(), 2); };
  // 2**2097151 * 2**2097152 has exactly the limit's 4194304 bits.
  PyResult at_limit = py_mul(pow2(2097151), pow2(2097152));
  ASSERT_TRUE(at_limit.has_value());
  EXPECT_EQ(bits_of(at_limit), BIG_INT_MAX_BITS);
  // Operands of 2097152 and 2097153 bits: the product may have either 4194304 or 4194305 bits.
  mpz_class three = 3;
  // x = 3 * 2^2097150 has 2097152 bits and y = 3 * 2^2097151 has 2097153, because 3 takes two
  // bits.
  PyValue x = value_from_big_int(three << 2097150), y = value_from_big_int(three << 2097151);
  EXPECT_EQ(bits_of(py_mul(x, pow2(2097152))), BIG_INT_MAX_BITS);               // 3 * 2**4194302
  // 9 * 2^4194301 needs 4 + 4194301 = 4194305 bits, one over the limit, so it is refused with this
  // message.
  EXPECT_EQ(describe(py_mul(x, y)), "Unsupported: an integer beyond 64 bits");  // 9 * 2**4194301
  // 2^4194304 has 4194305 bits, one over the limit.
  EXPECT_EQ(describe(py_mul(pow2(2097152), pow2(2097152))), "Unsupported: an integer beyond 64 bits");
  // Sums are not limited: they grow one bit per step.
  PyResult sum = py_add(*at_limit, *at_limit);
  ASSERT_TRUE(sum.has_value());
  // Doubling 2^4194303 gives 2^4194304, one bit beyond the product limit, and the sum is still
  // accepted.
  EXPECT_EQ(bits_of(sum), BIG_INT_MAX_BITS + 1);
}

TEST(Arithmetic, TrueDivisionAlwaysGivesAFloatOrAFraction) {
  // Integer and bool division always gives a float, even when exact. Any zero divisor, False and
  // -0.0 included, is ZeroDivision, while NaN and infinite divisors follow float rules. A Fraction
  // stays a Fraction unless a float is involved.
  run_cases({
      {"7 / 2", py_truediv, I(7), I(2), "float 3.5"},
      {"6 / 3", py_truediv, I(6), I(3), "float 2"},
      {"True / 4", py_truediv, B(true), I(4), "float 0.25"},
      {"1 / 0", py_truediv, I(1), I(0), "ZeroDivision"},
      {"1 / False", py_truediv, I(1), B(false), "ZeroDivision"},
      {"1.0 / 0.0", py_truediv, F(1), F(0.0), "ZeroDivision"},
      {"1 / -0.0", py_truediv, I(1), F(-0.0), "ZeroDivision"},
      {"1.0 / NaN", py_truediv, F(1), F(NaN), "float nan"},
      {"1.0 / inf", py_truediv, F(-1), F(INF), "float -0"},
      {"1/3 / 0", py_truediv, Q(1, 3), I(0), "ZeroDivision"},
      {"1 / (1/2)", py_truediv, I(1), Q(1, 2), "Fraction 2/1"},
      {"(1/2) / 0.25", py_truediv, Q(1, 2), F(0.25), "float 2"},
      {"(1/2) / 0.0", py_truediv, Q(1, 2), F(0.0), "ZeroDivision"},
      {"str / int", py_truediv, S("a"), I(2), "Type: unsupported operand for /"},
      {"list / int", py_truediv, L({}), I(1), "Type: unsupported operand for /"},
  });
}

TEST(Arithmetic, BigIntegerQuotientsAreRoundedOnceToNearest) {
  auto pow10 = [](unsigned long e) {
    mpz_class z;
    mpz_ui_pow_ui(z.get_mpz_t(), 10, e);
    return value_from_big_int(z);
  };
  // 10^400 is beyond binary64, so 10^400 / 3 overflows, yet 10^400 / 10^720 = 10^-320 still comes
  // out as a subnormal.
  PyValue e400 = pow10(400), e720 = pow10(720);
  PyValue two_1024 = pow2(1024);
  // 2^1024 - 2^970 lies halfway between the largest double, 2^1024 - 2^971, and 2^1024. That tie
  // rounds up and is reported as Overflow, while one less rounds down to the largest double.
  PyValue half_above_max = value_from_big_int(two_1024.big_int() - (mpz_class(1) << 970));
  PyValue below_half = value_from_big_int(half_above_max.big_int() - 1);
  run_cases({
      {"10**400 / 3", py_truediv, e400, I(3), "Overflow"},
      {"2**64 / 2", py_truediv, pow2(64), I(2), "float 9223372036854775808"},
      {"10**400 / 10**720 is subnormal", py_truediv, e400, e720, "float 1e-320"},
      {"-1 / 10**400", py_truediv, I(-1), e400, "float -0"},
      {"a tie above the largest float", py_truediv, half_above_max, I(1), "Overflow"},
      {"just below that tie", py_truediv, below_half, I(1), "float 1.7976931348623157e+308"},
      // 2**-1075 plus a little: rounding to 53 bits first would make it a tie that goes to 0.
      {"one rounding in the subnormals", py_truediv, value_from_big_int((mpz_class(1) << 100) + 1), pow2(1175),
       "float 5e-324"},
      {"big / 0", py_truediv, pow2(70), I(0), "ZeroDivision"},
      {"big / 0.5 converts", py_truediv, pow2(70), F(0.5), "float 2361183241434822606848"},
  });
}

TEST(Arithmetic, ComplexDivisionUsesSmithsMethod) {
  // A zero divisor is ZeroDivision, and a NaN part in the divisor makes both result parts NaN.
  // Operands near 1e300 divide without an intermediate overflow.
  run_cases({
      {"(1+2j) / (3+4j)", py_truediv, C(1, 2), C(3, 4), "complex (0.44, 0.08)"},
      {"(1+2j) / 1j", py_truediv, C(1, 2), C(0, 1), "complex (2, -1)"},
      {"(1+2j) / 0", py_truediv, C(1, 2), I(0), "ZeroDivision"},
      {"a NaN divisor part", py_truediv, C(1, 1), C(NaN, 0), "complex (nan, nan)"},
      // The naive formula would divide infinity by infinity here.
      {"no early overflow", py_truediv, C(1e300, 1e300), C(1e300, 1e-300), "complex (1, 1)"},
      {"2 / (0+2j)", py_truediv, I(2), C(0, 2), "complex (0, -1)"},
  });
}

TEST(Arithmetic, UnaryMinus) {
  struct Case {
    PyValue x;
    std::string expected;
  };
  // Bools negate to ints. Negating int64 min leaves int64 and gives a big int, while negating
  // 2**63 comes back inline. Float zeros swap their sign.
  const std::vector<Case> cases = {
      {B(true), "int -1"},
      {B(false), "int 0"},
      {I(5), "int -5"},
      {I(I64_MIN), "big 9223372036854775808"},
      {pow2(63), "int -9223372036854775808"},
      {pow2(64), "big -18446744073709551616"},
      {F(-0.0), "float 0"},
      {F(0.0), "float -0"},
      {C(1, -2), "complex (-1, 2)"},
      {Q(1, 2), "Fraction -1/2"},
      {S("x"), "Type: unsupported operand for unary -"},
      {L({}), "Type: unsupported operand for unary -"},
  };
  for (const Case& c : cases) EXPECT_EQ(describe(py_neg(c.x)), c.expected) << describe(c.x);
}

TEST(Arithmetic, BitwiseOrOfBoolsAndIntegers) {
  // Bool | bool stays a bool, but with any int it becomes an int. Big ints behave as infinite
  // two's complement, so -1 | 2**70 is -1 and the result comes back inline.
  run_cases({
      {"True | False", py_or, B(true), B(false), "True"},
      {"False | False", py_or, B(false), B(false), "False"},
      {"True | 2", py_or, B(true), I(2), "int 3"},
      {"5 | 3", py_or, I(5), I(3), "int 7"},
      {"-1 | 2**70", py_or, I(-1), pow2(70), "int -1"},
      {"2**70 | 1", py_or, pow2(70), I(1), "big 1180591620717411303425"},
      {"-(2**70) | 1", py_or, value_from_big_int(-(mpz_class(1) << 70)), I(1), "big -1180591620717411303423"},
      {"1.0 | 1", py_or, F(1), I(1), "Type: unsupported operand for |"},
      {"str | str", py_or, S("a"), S("b"), "Type: unsupported operand for |"},
  });
}

TEST(Arithmetic, MultiPrecisionAndSymbolicOperandsAreHandedOver) {
  // An mpf value holding 1.5, set with round-to-nearest.
  pympf::MpfNum n(100);
  mpfr_set_d(n.get(), 1.5, MPFR_RNDN);
  PyValue mpf = pympf::new_mpf_value(n);
  // The multi-precision operators leave complex operands to the complex rule.
  EXPECT_EQ(describe(py_add(mpf, C(1, 2))), "complex (2.5, 2)");
  // A symbolic operand never reaches this module's rules (which would refuse it as a type).
  PyValue three = sym::expr_into_value(sym::SymExpr::number(mpq_class(3)));
  PyResult sum = py_add(three, I(1));
  // Only the type error is ruled out here; the kind of the sum comes from the symbolic rules.
  EXPECT_NE(describe(sum), "Type: unsupported operand for +");

  // Unary minus negates those kinds itself.
  const uint64_t saved_prec = py_context().mp_prec;
  py_context().mp_prec = 100;
  PyResult neg = py_neg(mpf);
  py_context().mp_prec = saved_prec;
  ASSERT_TRUE(neg.has_value() && neg->is(Tag::Mpf));
  EXPECT_EQ(mpfr_cmp_d(pympf::mpf_of(*neg).get(), -1.5), 0);
  EXPECT_EQ(describe(py_neg(mpf)), "float -1.5");  // at 53 bits an mpf result is a float

  PyResult neg_three = py_neg(three);
  ASSERT_TRUE(neg_three.has_value() && neg_three->is(Tag::Sym));
  EXPECT_EQ(neg_three->box_as<sym::SymBox>().expr.num, -3);  // a rational stays symbolic
  // A polynomial with coefficients 1 and 2 in generator x. Negation flips every coefficient and
  // keeps the Poly kind.
  sym::Poly p;
  p.coeffs = {mpq_class(1), mpq_class(2)};
  p.generator = std::make_shared<const std::string>("x");
  PyResult neg_poly = py_neg(sym::poly_into_value(p));
  ASSERT_TRUE(neg_poly.has_value() && neg_poly->is(Tag::Poly));
  EXPECT_EQ(neg_poly->box_as<sym::PolyBox>().poly.coeffs, (std::vector<mpq_class>{-1, -2}));
}

TEST(Arithmetic, ValueFromBigIntKeepsEverySigned64BitValueInline) {
  struct Case {
    mpz_class z;
    Tag tag;
  };
  // The int64 boundaries: 2^63 - 1 and -2^63 stay Int, and one step beyond either becomes a
  // BigInt.
  const std::vector<Case> cases = {
      {mpz_class(0), Tag::Int},          {(mpz_class(1) << 63) - 1, Tag::Int},     {mpz_class(1) << 63, Tag::BigInt},
      {-(mpz_class(1) << 63), Tag::Int}, {-(mpz_class(1) << 63) - 1, Tag::BigInt},
  };
  for (const Case& c : cases) EXPECT_EQ(value_from_big_int(c.z).tag(), c.tag) << c.z.get_str();
}

}  // namespace
}  // namespace ov::py
