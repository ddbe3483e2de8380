// Output finishing: rounding to 12 significant digits, its fast binary64 path against the format
// language's own text, and the finished dict.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "bms/procedures/framework.h"
#include "ov/py/builtins.h"
#include "ov/py/ops.h"
#include "ov/pyfmt/format_spec.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;
using ov::py::Tag;

// float(format(x, ".12g")) through the runtime, the definition that the fast path must match.
double round12_by_text(double x) {
  // The text is parsed back by the runtime's float(), so the reference is the binary64 nearest the
  // 12-significant-digit decimal; round12_f64 must give that same value for every input below.
  auto text = ov::pyfmt::format_with_spec(F(x), ".12g");
  EXPECT_TRUE(text.has_value());
  PyResult f = ov::py::py_float(S(*text));
  EXPECT_TRUE(f.has_value());
  return f->as_float();
}

TEST(Round12, ValuesByKind) {
  // 0.1 + 0.2 is 0.30000000000000004; its 12-digit text "0.3" parses back to exactly 0.3.
  EXPECT_EQ(float_of(_round12(F(0.1 + 0.2))), 0.3);
  EXPECT_EQ(float_of(_round12(F(1.0 / 3.0))), 0.333333333333);
  // Fifteen digits keep twelve: 123456789012|345 becomes 123456789012000.
  EXPECT_EQ(float_of(_round12(F(123456789012345.0))), 123456789012000.0);
  EXPECT_EQ(float_of(_round12(F(1318.7330000000002))), 1318.733);
  // Negative zero comes back as positive zero, so the sign bit is checked separately.
  const double neg_zero = float_of(_round12(F(-0.0)));
  EXPECT_EQ(neg_zero, 0.0);
  EXPECT_FALSE(std::signbit(neg_zero));
  EXPECT_EQ(float_of(_round12(F(INF))), INF);
  EXPECT_EQ(float_of(_round12(F(-INF))), -INF);
  EXPECT_TRUE(std::isnan(float_of(_round12(F(NAN)))));
  EXPECT_EQ(describe(_round12(I(7))), "7");
  EXPECT_EQ(describe(_round12(B(true))), "True");
  EXPECT_EQ(describe(_round12(S("a"))), "'a'");
  EXPECT_EQ(describe(_round12(NONE())), "None");
  // A tuple comes back as a list, with each float rounded and other items passed through.
  EXPECT_EQ(describe(_round12(TUPLE({F(1.23456789012345), S("a"), NONE()}))), "[1.23456789012, 'a', None]");
  EXPECT_EQ(describe(_round12(LIST({LIST({F(2.0 / 3.0)}), TUPLE({})}))), "[[0.666666666667], []]");
  // Kinds outside the fast path: a Fraction rounds through the format text, a complex zero is
  // zero, and a dict is refused by math.isfinite.
  EXPECT_EQ(float_of(_round12(PyValue::new_fraction(mpq_class(1, 3)))), 0.333333333333);
  EXPECT_EQ(float_of(_round12(PyValue::from_complex(0, 0))), 0.0);
  // A dict and a nonzero complex have no rounding, so the call gives an error rather than a value.
  EXPECT_FALSE(_round12(output_dict({})).has_value());
  EXPECT_FALSE(_round12(PyValue::from_complex(1, 2)).has_value());
}

TEST(Round12, FastPathEqualsTheFormatText) {
  std::vector<double> xs = {5e-324,
                            -5e-324,
                            2.2250738585072014e-308,
                            1.7976931348623157e308,
                            -1.7976931348623157e308,
                            0.5,
                            1.0,
                            999999999999.5,
                            9999999999995.0,
                            1.0000000000005,
                            2.5e-13,
                            0.1,
                            1e22,
                            1e23,
                            123456789012.5,
                            0.000123456789012345};
  // The fixed seed makes the random inputs the same on every run.
  std::mt19937_64 rng(20261215);
  for (int i = 0; i < 200000; ++i) {
    // Random 64-bit patterns reach every exponent; NaNs, infinities and zeros are dropped here and
    // tested in ValuesByKind.
    const double x = std::bit_cast<double>(rng());
    if (std::isfinite(x) && x != 0) xs.push_back(x);
  }
  // Decimal halfway cases at the 12th digit: integers and dyadic fractions that end in 5.
  for (int64_t k = 0; k < 20000; ++k) {
    // (10^12 + 2k + 1) / 2 is 5e11 + k + 0.5, twelve digits then a 5: k = 0 gives 500000000000.5.
    xs.push_back(static_cast<double>(1000000000000LL + 2 * k + 1) / 2.0);
    // (1e11 + k) * 10 + 5 is thirteen digits ending in 5: k = 0 gives 1000000000005.
    xs.push_back(static_cast<double>(100000000000LL + k) * 10.0 + 5.0);
    // rng() >> 11 keeps 53 random bits, a full mantissa, scaled by 2^-100 to 2^99.
    xs.push_back(std::ldexp(static_cast<double>(rng() >> 11), static_cast<int>(rng() % 200) - 100));
  }
  // Both ends of every binade the fast path can take, where the decimal exponent estimate turns.
  for (int e = -40; e <= 110; ++e) {
    const double low = std::ldexp(1.0, e);
    // Each power of two, its two neighbours, its negation and a point mid-binade.
    for (double x : {low, std::nextafter(low, 0.0), std::nextafter(low, INFINITY), -low, low * 1.4142135623730951})
      xs.push_back(x);
  }
  size_t differing = 0;
  for (double x : xs) {
    // Every mismatch is counted, but only the first four are printed, in hex so the exact bits
    // show.
    if (round12_f64(x) != round12_by_text(x) && ++differing < 5) ADD_FAILURE() << std::hexfloat << x;
  }
  EXPECT_EQ(differing, 0u);
}

TEST(Finish, RoundsEveryValueIntoANewDictInOrder) {
  PyValue outputs = output_dict({{"C", F(1.0000000000004)}, {"n", I(3)}, {"a", F(2.0 / 3.0)}});
  PyResult finished = _finish(outputs);
  ASSERT_TRUE(finished.has_value());
  EXPECT_EQ(describe(finished), "{'C': 1.0, 'n': 3, 'a': 0.666666666667}");
  EXPECT_FALSE(finished->same_payload(outputs));
  EXPECT_EQ(describe(outputs), "{'C': 1.0000000000004, 'n': 3, 'a': 0.6666666666666666}");  // unchanged
  // Only a dict is finished; a list is refused.
  EXPECT_FALSE(_finish(LIST({F(1.0)})).has_value());
  // One value that cannot be rounded makes the whole finish fail.
  const PyValue unroundable = output_dict({{"x", output_dict({})}});
  EXPECT_FALSE(_finish(unroundable).has_value());
}

TEST(Finish, AFreshDictIsRoundedInPlaceAndASharedOneIsLeftAlone) {
  PyValue fresh = output_dict({{"a", F(2.0 / 3.0)}});
  const ov::py::Box* box = fresh.box();
  // With the only reference moved in, the dict is rounded where it stands, so the box pointer is
  // unchanged.
  PyResult finished = _finish(std::move(fresh));
  ASSERT_TRUE(finished.has_value());
  EXPECT_EQ(finished->box(), box);
  EXPECT_EQ(describe(finished), "{'a': 0.666666666667}");

  PyValue shared = output_dict({{"a", F(2.0 / 3.0)}});
  // A second reference makes the dict shared, so _finish rounds a copy and the holder keeps the
  // unrounded value.
  PyValue holder = shared;
  PyResult copy = _finish(std::move(shared));
  EXPECT_EQ(describe(copy), "{'a': 0.666666666667}");
  EXPECT_EQ(describe(holder), "{'a': 0.6666666666666666}");
  EXPECT_FALSE(_finish(output_dict({{"x", output_dict({})}})).has_value());
}

}  // namespace
}  // namespace bms
