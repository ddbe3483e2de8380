// The input validators: which values pass, the refusal texts, the order in which values are
// examined, and the errors that are not refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "bms/procedures/framework.h"
#include "ov/py/context.h"
#include "ov/py/ops.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;

// Builds ten to the given power as a GMP integer and turns it into a runtime int. 10^30 is past
// the int64 range, so it reaches the big-int path. 10^400 is past the largest double (about
// 1.8e308), so any step that needs it as a float overflows.
PyValue big_int(unsigned power_of_ten) {
  mpz_class z;
  mpz_ui_pow_ui(z.get_mpz_t(), 10, power_of_ten);
  return ov::py::value_from_big_int(z);
}

// The Fraction 1/2 is finite and positive, yet every list validator and _real_number below reject
// it, so a rational does not count as a real number here.
PyValue half_fraction() { return PyValue::new_fraction(mpq_class(1, 2)); }

TEST(Validators, ListValidatorsByKindAndValue) {
  struct Case {
    PyValue v;
    bool positive, nonnegative, finite;
  };
  const std::vector<Case> cases = {
      {F(1.5), true, true, true},
      {I(5), true, true, true},
      {big_int(30), true, true, true},
      {F(0.0), false, true, true},
      {F(-0.0), false, true, true},
      {I(0), false, true, true},
      {F(-2.0), false, false, true},
      {I(-1), false, false, true},
      {F(NAN), false, false, false},
      {F(INF), false, false, false},
      {F(-INF), false, false, false},
      {B(true), false, false, false},
      {half_fraction(), false, false, false},
      {S("1"), false, false, false},
      {NONE(), false, false, false},
      {PyValue::from_complex(1, 0), false, false, false},
      {LIST({F(1.0)}), false, false, false},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    // A passing validator returns None, whose repr "None" is what describe gives. A failing one
    // gives a Value error: the label plus a fixed phrase for each validator.
    EXPECT_EQ(describe(_positive("the dose D", {c.v})),
              c.positive ? "None" : "refused: the dose D must be a positive number")
        << i;
    EXPECT_EQ(describe(_nonnegative("the dose D", {c.v})),
              c.nonnegative ? "None" : "refused: the dose D must be zero or positive")
        << i;
    EXPECT_EQ(describe(_finite("the dose D", {c.v})), c.finite ? "None" : "refused: the dose D must be a finite number")
        << i;
  }
}

TEST(Validators, ListValidatorsStopAtTheFirstFailingValue) {
  // The message names the whole label even though only the second value fails.
  EXPECT_EQ(describe(_positive("the dose D and the volume V", {F(1.0), F(-2.0)})),
            "refused: the dose D and the volume V must be a positive number");
  // The bad value comes first, so the big int that math.isfinite cannot take is never looked at.
  EXPECT_EQ(describe(_positive("x", {F(-1.0), big_int(400)})), "refused: x must be a positive number");
  // With the first value passing, the big int is examined. Its conversion overflows, so the result
  // is an Overflow error, not a refusal.
  PyResult r = _positive("x", {F(1.0), big_int(400)});
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().kind, PyErrKind::Overflow);
  // A span works the same as a braced list.
  const std::vector<PyValue> values = {F(1.0), F(2.0)};
  EXPECT_EQ(describe(_finite("x", values)), "None");
}

// A comparison inside a validator spends work like any other step, so a validator can fail on the
// limit before it reaches its own verdict.
TEST(Validators, ComparisonsCountAgainstTheWorkLimit) {
  ov::py::PyContext& ctx = ov::py::py_context();
  // The limit is restored before any assertion, so an early return from ASSERT_FALSE cannot leave
  // later tests under this limit.
  const uint64_t saved = ctx.work_limit;
  ctx.work_limit = ctx.work_count;  // the next counted step fails
  PyResult r = _positive("x", {F(1.0)});
  ctx.work_limit = saved;
  ASSERT_FALSE(r.has_value());
  // The limit gives an Unsupported error, which describe would show as "error: ..." and not as a
  // refusal.
  EXPECT_EQ(r.error(), (ov::py::PyErr{PyErrKind::Unsupported, "work limit"}));
}

// exclude_zero and exclude_one open that end of [0, 1]. 1.0000000000000002 is the next double
// above 1, so it falls outside even the closed range. A string or NaN gets the finite-number text,
// not the range text, so finiteness is checked first.
TEST(Validators, FractionWithItsEnds) {
  struct Case {
    PyValue x;
    bool exclude_zero, exclude_one;
    std::string expected;
  };
  const std::string range = "refused: the fraction f must be a fraction between 0 and 1";
  const std::vector<Case> cases = {
      {F(1.0), true, true, range},
      {F(1.0), true, false, "None"},
      {F(0.0), true, false, range},
      {F(0.0), false, false, "None"},
      {I(1), false, false, "None"},
      {F(0.5), true, true, "None"},
      {F(-0.1), false, false, range},
      {F(1.0000000000000002), false, false, range},
      {S("a"), true, true, "refused: the fraction f must be a finite number"},
      {F(NAN), false, false, "refused: the fraction f must be a finite number"},
  };
  for (size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(describe(_fraction("the fraction f", cases[i].x, cases[i].exclude_zero, cases[i].exclude_one)),
              cases[i].expected)
        << i;
}

// A float is refused even when it is whole (3.0), and so is a bool. The minimum may be a plain
// integer or a runtime int, as in I(2).
TEST(Validators, WholeAtLeast) {
  EXPECT_EQ(describe(_whole_at_least("events_t", F(3.0), 0)), "refused: events_t must be a whole number of at least 0");
  EXPECT_EQ(describe(_whole_at_least("events_t", I(-1), 0)), "refused: events_t must be a whole number of at least 0");
  EXPECT_EQ(describe(_whole_at_least("events_t", B(true), 0)),
            "refused: events_t must be a whole number of at least 0");
  EXPECT_EQ(describe(_whole_at_least("events_t", I(0), 0)), "None");
  EXPECT_EQ(describe(_whole_at_least("events_t", I(3), 0)), "None");
  EXPECT_EQ(describe(_whole_at_least("n", big_int(30), I(2))), "None");
  EXPECT_EQ(describe(_whole_at_least("n", I(1), I(2))), "refused: n must be a whole number of at least 2");
}

// _real_number wraps its answer in a result. It is false for bools, strings, None, fractions and
// floats that are not finite, and an error only when the check itself fails.
TEST(Validators, RealNumber) {
  const std::vector<std::pair<PyValue, bool>> cases = {
      {F(1.0), true},    {I(-3), true},   {big_int(30), true}, {F(NAN), false},          {F(INF), false},
      {B(false), false}, {S("1"), false}, {NONE(), false},     {half_fraction(), false},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    auto r = _real_number(cases[i].first);
    ASSERT_TRUE(r.has_value()) << i;
    EXPECT_EQ(*r, cases[i].second) << i;
  }
  EXPECT_FALSE(_real_number(big_int(400)).has_value());  // math.isfinite's Overflow
}

// _require tests truthiness, so NaN passes while an empty list and None refuse. A non-string
// message is turned into its str, so 42 reads as "42". The last line uses the overload that takes
// a C++ bool and a text.
TEST(Validators, RequireTakesAnyTruthAndTheStrOfItsMessage) {
  EXPECT_EQ(describe(_require(I(1), S("m"))), "None");
  EXPECT_EQ(describe(_require(F(NAN), S("m"))), "None");
  EXPECT_EQ(describe(_require(LIST({}), S("empty"))), "refused: empty");
  EXPECT_EQ(describe(_require(NONE(), I(42))), "refused: 42");
  EXPECT_EQ(describe(_require(false, "no root in the interval")), "refused: no root in the interval");
}

// The floats are compared exactly against the standard normal quantiles for two-sided levels.
TEST(Validators, ConfidenceLevel) {
  EXPECT_EQ(float_of(_z_level(F(0.95))), 1.9599639845400536);
  EXPECT_EQ(float_of(_z_level(F(0.5))), 0.6744897501960817);
  EXPECT_EQ(float_of(_z_level(F(0.99))), 2.5758293035489);
  const std::string range = "refused: the confidence level must be a fraction such as 0.95 (or 95%)";
  for (const PyValue& bad : {I(1), F(0.49), I(95)}) EXPECT_EQ(describe(_z_level(bad)), range);
  for (const PyValue& bad : {F(NAN), B(true)})
    EXPECT_EQ(describe(_z_level(bad)), "refused: the confidence level must be a finite number");
  // The largest double below 1 passes the level's own range check. The refusal then carries the
  // quantile step's text about p, not the level's message.
  EXPECT_EQ(describe(_z_level(F(0.9999999999999999))), "refused: p must be in the range 0.0 < p < 1.0");
}

}  // namespace
}  // namespace bms
