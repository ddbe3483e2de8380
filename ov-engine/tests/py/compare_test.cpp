// Equality and ordering across kinds, < and <= with their work step, sorted(), min() and max().
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cmath>
#include <string>

#include "ov/py/compare.h"
#include "ov/py/context.h"
#include "ov/py/ops.h"
#include "ov/pympf/mpf.h"
#include "ov/sym/sym_api.h"

namespace ov::py {
namespace {

// std::nan("") gives the quiet NaN used by the float and mpf cases.
const double NaN = std::nan("");

PyValue i(int64_t n) { return PyValue::from_int(n); }
PyValue f(double x) { return PyValue::from_float(x); }
PyValue s(std::string_view t) { return PyValue::new_str(t); }
PyValue big(const mpz_class& z) { return value_from_big_int(z); }
PyValue frac(long n, long d) { return PyValue::new_fraction(mpq_class(n, d)); }
PyValue list(std::vector<PyValue> items) { return PyValue::new_list(std::move(items)); }
PyValue tuple(std::vector<PyValue> items) { return PyValue::new_tuple(std::move(items)); }
PyValue set(std::vector<PyValue> items) { return PyValue::new_set(std::move(items)); }
// The denominator defaults to 1, so sym_num(1) is the exact number 1.
PyValue sym_num(long n, long d = 1) { return sym::expr_into_value(sym::SymExpr::number(mpq_class(n, d))); }
PyValue sym_x() { return sym::expr_into_value(sym::SymExpr::symbol("x")); }
PyValue mpf(double x) {
  pympf::MpfNum n(64);
  mpfr_set_d(n.get(), x, MPFR_RNDN);
  return pympf::new_mpf_value(std::move(n));
}
// The generator name is held in a shared string and takes part in equality: the same coefficients
// in x and in y differ.
PyValue poly(std::vector<mpq_class> coeffs, const char* gen = "x") {
  return sym::poly_into_value(sym::Poly{std::move(coeffs), std::make_shared<const std::string>(gen), {}});
}
// The function ignores its arguments and returns None; it shows that a function is not equal even
// to itself.
PyValue fn() {
  return PyValue::new_function([](std::span<const PyValue>) -> PyResult { return PyValue(); });
}

const mpz_class P53 = mpz_class(1) << 53;
// P63 is 2^63, one past INT64_MAX, and so needs the big-int kind.
const mpz_class P63 = mpz_class(1) << 63;

// "1" for the int 1, "1.0" for the float: enough to see which of equal items came first.
std::string tagged(const PyValue& v) {
  // Int and float of equal value print differently, which makes stable ordering visible. NaN is
  // tested before the cast because converting NaN to int is undefined, and other floats are cut to
  // their integer part, which suits the whole numbers used here.
  if (v.is(Tag::Int)) return std::to_string(v.as_int());
  if (v.is(Tag::Float) && std::isnan(v.as_float())) return "nan";
  if (v.is(Tag::Float)) return std::to_string(static_cast<int>(v.as_float())) + ".0";
  if (v.is(Tag::Bool)) return v.as_bool() ? "True" : "False";
  return "?";
}
std::vector<std::string> tagged_items(const PyResult& r) {
  std::vector<std::string> out;
  // r is dereferenced without a check, so each caller asserts success before calling this.
  for (const PyValue& v : r->list().items) out.push_back(tagged(v));
  return out;
}

TEST(ValueEq, AcrossKinds) {
  PyValue function = fn();
  // dict_int and dict_float compare equal because their keys 1 and 1.0 match by numeric equality.
  PyValue dict_int = PyValue::new_dict({DictEntry{i(1), i(2)}});
  PyValue dict_float = PyValue::new_dict({DictEntry{f(1.0), i(2)}});
  struct Case {
    const char* what;
    PyValue a, b;
    bool want;
  };
  // A 64-bit int is compared with a float in binary64, where 2^53+1 rounds to 2^53, so that case
  // is true. A big int is compared exactly, so 2^63+1 differs from 2.0^63 and no int equals inf.
  const Case cases[] = {
      {"1 == 1.0", i(1), f(1.0), true},
      {"1 == True", i(1), PyValue::from_bool(true), true},
      {"2**53+1 == float(2**53)", i((int64_t{1} << 53) + 1), f(0x1p53), true},
      {"2**53+1 == 2**53+1", i((int64_t{1} << 53) + 1), i((int64_t{1} << 53) + 1), true},
      {"2**53+1 == 2**53", i((int64_t{1} << 53) + 1), i(int64_t{1} << 53), false},
      {"2**63 == 2.0**63", big(P63), f(0x1p63), true},
      {"2**63+1 == 2.0**63", big(P63 + 1), f(0x1p63), false},
      {"2**63 == inf", big(P63), f(INFINITY), false},
      {"Fraction(1, 2) == 0.5", frac(1, 2), f(0.5), true},
      {"Fraction(1, 3) == 1/3", frac(1, 3), f(1.0 / 3), false},
      {"Fraction(2, 2) == 1", frac(2, 2), i(1), true},
      {"Fraction(1, 2) == nan", frac(1, 2), f(NaN), false},
      {"complex(1, 0) == 1", PyValue::from_complex(1, 0), i(1), true},
      {"complex(1, 0) == Fraction(1)", PyValue::from_complex(1, 0), frac(1, 1), true},
      {"complex(1, 1) == 1", PyValue::from_complex(1, 1), i(1), false},
      {"complex(1, 0) == '1'", PyValue::from_complex(1, 0), s("1"), false},
      {"nan == nan", f(NaN), f(NaN), false},
      {"function == itself", function, function, false},
      {"None == None", PyValue::none(), PyValue::none(), true},
      {"None == 0", PyValue::none(), i(0), false},
      {"0 == None", i(0), PyValue::none(), false},
      {"'ab' == 'ab'", s("ab"), s("ab"), true},
      {"'ab' == 'abc'", s("ab"), s("abc"), false},
      {"'1' == 1", s("1"), i(1), false},
      {"{1: 2} == {1.0: 2}", dict_int, dict_float, true},
      {"{1: 2} == {1: 3}", dict_int, PyValue::new_dict({DictEntry{i(1), i(3)}}), false},
      {"[1, 2] == (1, 2)", list({i(1), i(2)}), tuple({i(1), i(2)}), false},
      {"[1, [2.0]] == [1.0, [2]]", list({i(1), list({f(2)})}), list({f(1), list({i(2)})}), true},
      {"[1] == [1, 2]", list({i(1)}), list({i(1), i(2)}), false},
      {"[nan] == [nan]", list({f(NaN)}), list({f(NaN)}), false},
      {"(1, 'a') == (1, 'a')", tuple({i(1), s("a")}), tuple({i(1), s("a")}), true},
      {"{1, 2} == {2, 1}", set({i(1), i(2)}), set({i(2), i(1)}), true},
      {"{1, 2} == {1, 3}", set({i(1), i(2)}), set({i(1), i(3)}), false},
      {"{1} == [1]", set({i(1)}), list({i(1)}), false},
      {"Sym 1/2 == 0.5", sym_num(1, 2), f(0.5), true},
      {"Sym 1 == True", sym_num(1), PyValue::from_bool(true), true},
      {"Sym x == Sym x", sym_x(), sym_x(), true},
      {"Sym 1/10 == 0.1", sym_num(1, 10), f(0.1), false},  // the float is its exact binary value
      {"Sym x == 'x'", sym_x(), s("x"), false},
      {"Poly == Poly", poly({1, 2}), poly({1, 2}), true},
      {"Poly in x == Poly in y", poly({1, 2}), poly({1, 2}, "y"), false},
      {"Poly 1 == 1", poly({1}), i(1), false},
      {"mpf 0.5 == Fraction(1, 2)", mpf(0.5), frac(1, 2), true},
      {"mpf 0.5 == 0.5", f(0.5), mpf(0.5), true},
      {"mpf nan == mpf nan", mpf(NaN), mpf(NaN), false},
      {"mpf 1 == '1'", mpf(1), s("1"), false},
  };
  // Each pair is checked in both orders, which proves value_eq is symmetric on every case.
  for (const Case& c : cases) {
    EXPECT_EQ(value_eq(c.a, c.b), c.want) << c.what;
    EXPECT_EQ(value_eq(c.b, c.a), c.want) << c.what << " (swapped)";
  }
}

TEST(ValueEq, ASelfContainingListIsRefusedNotRecursedForever) {
  PyValue a = list({});
  // Comparing a = [a] with b = [b] would recurse without end; instead value_eq answers false and
  // value_compare reports an Other error.
  a.list().items.push_back(a);  // a = [a]
  PyValue b = list({});
  b.list().items.push_back(b);
  EXPECT_FALSE(value_eq(a, b));
  EXPECT_EQ(value_compare(a, b).error().kind, PyErrKind::Other);
  a.list().items.clear();  // break the cycles so the payloads are freed
  b.list().items.clear();
}

TEST(ValueEq, ADictThatHoldsItselfTwiceEndsAtOnceAfterTheDepthLimit) {
  // Each failed entry match retries the other entry: without the trip, 2^1000 comparisons.
  PyValue d = PyValue::new_dict({});
  // The dict holds itself under two keys, which is what makes the retries grow without the depth
  // limit.
  d.dict().entries.push_back({i(1), d});
  d.dict().entries.push_back({i(2), d});
  EXPECT_FALSE(value_eq(d, d));
  // A plain comparison right after still succeeds, so the depth trip does not outlive its call.
  EXPECT_TRUE(value_eq(list({i(1)}), list({i(1)})));  // the trip is over with its call
  d.dict().entries.clear();
}

TEST(ValueCompare, OrdersAndRefusals) {
  struct Case {
    const char* what;
    PyValue a, b;
    Result<Ordering> want;
  };
  // lt_unsupported is the refusal shared by all mismatched kinds.
  const auto lt_unsupported = type_error("'<' not supported");
  // Strs order by code point, so é (U+00E9) is greater than z. Sequences compare item by item and
  // then by length. NaN yields unsupported("nan") instead of a type error, and a big int against a
  // float is exact: 2^63+1 > 2.0^63 and 2^1100 < inf.
  const Case cases[] = {
      {"'a' < 'ab'", s("a"), s("ab"), Ordering::Less},
      {"'ab' < 'b'", s("ab"), s("b"), Ordering::Less},
      {"'\\xe9' > 'z'", s("\xc3\xa9"), s("z"), Ordering::Greater},  // code point order
      {"[1, 2] < [1, 3]", list({i(1), i(2)}), list({i(1), i(3)}), Ordering::Less},
      {"[1, 3] < [1, 3, 0]", list({i(1), i(3)}), list({i(1), i(3), i(0)}), Ordering::Less},
      {"(1, 2.0) == (1, 2)", tuple({i(1), f(2)}), tuple({i(1), i(2)}), Ordering::Equal},
      {"(1, 's') vs (1, 2)", tuple({i(1), s("s")}), tuple({i(1), i(2)}), lt_unsupported},
      {"[1] vs (1,)", list({i(1)}), tuple({i(1)}), lt_unsupported},
      {"None vs None", PyValue::none(), PyValue::none(), lt_unsupported},
      {"'1' vs 1", s("1"), i(1), lt_unsupported},
      {"complex vs 1", PyValue::from_complex(0, 0), i(1), lt_unsupported},
      {"1.0 vs nan", f(1.0), f(NaN), unsupported("nan")},
      {"2**64 vs nan", big(mpz_class(1) << 64), f(NaN), unsupported("nan")},
      {"True < 2", PyValue::from_bool(true), i(2), Ordering::Less},
      {"2**63 > 2**63 - 1", big(P63), i(INT64_MAX), Ordering::Greater},
      {"2**63 + 1 > 2.0**63", big(P63 + 1), f(0x1p63), Ordering::Greater},
      {"-2**63 - 1 > -inf", big(-P63 - 1), f(-INFINITY), Ordering::Greater},
      {"2**1100 < inf", big(mpz_class(1) << 1100), f(INFINITY), Ordering::Less},
      {"Fraction(1, 3) > 0.333", frac(1, 3), f(0.333), Ordering::Greater},
      {"Fraction(1, 2) == 0.5", frac(1, 2), f(0.5), Ordering::Equal},
      {"Fraction vs str", frac(1, 2), s("a"), type_error("unsupported operand for <")},
      {"Sym 1/3 vs 0.5", sym_num(1, 3), f(0.5), Ordering::Less},
      {"Sym x vs 1", sym_x(), i(1), type_error("Cannot convert expression to float")},
      {"mpf 2 > 1", mpf(2), i(1), Ordering::Greater},
      {"mpf vs nan", mpf(1), f(NaN), unsupported("nan or not a number")},
      {"mpf vs str", mpf(1), s("1"), unsupported("nan or not a number")},
  };
  // Result<Ordering> is compared whole, so the ordering or the error must match the expected one.
  for (const Case& c : cases) EXPECT_EQ(value_compare(c.a, c.b), c.want) << c.what;
}

TEST(ValueCompareMpf, UnorderedForNaNAndNonNumbers) {
  // value_compare_mpf answers Unordered for NaN and for non-numbers instead of failing.
  EXPECT_EQ(value_compare_mpf(mpf(1), frac(1, 1)), Ordering::Equal);
  EXPECT_EQ(value_compare_mpf(mpf(1), big(P63)), Ordering::Less);
  EXPECT_EQ(value_compare_mpf(mpf(NaN), mpf(NaN)), Ordering::Unordered);
  EXPECT_EQ(value_compare_mpf(mpf(1), PyValue::none()), Ordering::Unordered);
}

TEST(PyLtLe, NumbersSetsAndRefusals) {
  struct Case {
    const char* what;
    PyValue a, b;
    PyResult lt, le;
  };
  // T and F are reused as the expected boolean results.
  const PyValue T = PyValue::from_bool(true), F = PyValue::from_bool(false);
  // On sets, < means proper subset and <= means subset, so {1, 3} and {1, 2} give False both ways.
  // NaN gives False with no error, and 2^53+1 against 2.0^53 is equal in binary64, hence F and T.
  // An mpf against a str gives False for < but an error for <=.
  const Case cases[] = {
      {"1 ? 2.5", i(1), f(2.5), T, T},
      {"nan ? 1", f(NaN), i(1), F, F},
      {"1 ? nan", i(1), f(NaN), F, F},
      {"2 ? 2", i(2), i(2), F, T},
      {"2**53+1 ? 2.0**53", i((int64_t{1} << 53) + 1), f(0x1p53), F, T},  // as binary64: equal
      {"2**64 ? 2**64 + 1", big(mpz_class(1) << 64), big((mpz_class(1) << 64) + 1), T, T},
      {"2**64 + 1 ? 2**64", big((mpz_class(1) << 64) + 1), big(mpz_class(1) << 64), F, F},
      {"{1} ? {1, 2}", set({i(1)}), set({i(1), i(2)}), T, T},
      {"{1, 2} ? {1, 2}", set({i(1), i(2)}), set({i(2), i(1)}), F, T},
      {"{1, 3} ? {1, 2}", set({i(1), i(3)}), set({i(1), i(2)}), F, F},
      {"set() ? {1}", set({}), set({i(1)}), T, T},
      {"{1} ? [1]", set({i(1)}), list({i(1)}), type_error("unsupported operand for <"),
       type_error("unsupported operand for <=")},
      {"'ab' ? 'ab'", s("ab"), s("ab"), F, T},
      {"mpf 1 ? 2", mpf(1), i(2), T, T},
      {"mpf 1 ? 'x'", mpf(1), s("x"), F, unsupported("nan or not a number")},
      {"mpf nan ? 1", mpf(NaN), i(1), F, F},
      {"None ? 1", PyValue::none(), i(1), type_error("'<' not supported"), type_error("'<' not supported")},
  };
  for (const Case& c : cases) {
    PyResult lt = py_lt(c.a, c.b), le = py_le(c.a, c.b);
    // Presence is asserted first, so the branches below read only the side that exists.
    ASSERT_EQ(lt.has_value(), c.lt.has_value()) << c.what;
    ASSERT_EQ(le.has_value(), c.le.has_value()) << c.what;
    if (lt)
      EXPECT_EQ(lt->as_bool(), c.lt->as_bool()) << c.what << " <";
    else
      EXPECT_EQ(lt.error(), c.lt.error()) << c.what << " <";
    if (le)
      EXPECT_EQ(le->as_bool(), c.le->as_bool()) << c.what << " <=";
    else
      EXPECT_EQ(le.error(), c.le.error()) << c.what << " <=";
  }
}

class CompareWorkStep : public ::testing::Test {
 protected:
  // The limit and the hit flag live in the shared py_context, so each test here resets them,
  // keeping a lowered limit from reaching later tests.
  void TearDown() override {
    py_context().work_limit = UINT64_MAX;
    py_context().work_limit_hit = false;
  }
};

TEST_F(CompareWorkStep, LtAndLeCountOneStepFirstOfAll) {
  PyContext& ctx = py_context();
  const uint64_t start = ctx.work_count;
  ASSERT_TRUE(py_lt(i(1), i(2)).has_value());
  // py_le refuses None but still counts its step: two calls make two steps.
  ASSERT_FALSE(py_le(PyValue::none(), i(2)).has_value());  // a refused comparison still counts
  EXPECT_EQ(ctx.work_count, start + 2);

  // The limit equals the count, so the very next step exceeds it.
  ctx.work_limit = ctx.work_count;  // the next step is beyond the limit
  // The step is counted before the operands are inspected, so set against list reports the work
  // limit rather than a Type error.
  for (auto op : {&py_lt, &py_le}) {
    // The limit wins over the Type error the operands would give.
    EXPECT_EQ(op(set({}), list({})), unsupported("work limit"));
    EXPECT_TRUE(ctx.work_limit_hit);
  }
}

TEST_F(CompareWorkStep, MinAndMaxStepOncePerComparisonAndStopAtTheLimit) {
  PyContext& ctx = py_context();
  PyValue items = list({i(3), i(1), i(2), i(5)});
  const uint64_t start = ctx.work_count;
  // Finding the minimum of four items takes three comparisons, so three steps.
  ASSERT_TRUE(py_min_max(std::span(&items, 1), true).has_value());
  EXPECT_EQ(ctx.work_count, start + 3);
  // One step is allowed, fewer than the three comparisons, so max fails with the work limit.
  ctx.work_limit = ctx.work_count + 1;
  EXPECT_EQ(py_min_max(std::span(&items, 1), false), unsupported("work limit"));
}

TEST(PySorted, AscendingStableAndReversedInPlace) {
  struct Case {
    std::vector<PyValue> items;
    std::vector<std::string> ascending;
  };
  // Python's sorted(); the 30 items go through the merge sort, the others by insertion.
  std::vector<PyValue> thirty;
  // (k*7)%5 cycles 0, 2, 4, 1, 3 while the kind alternates int and float by k, so each value
  // appears six times. The kinds alternate within each value, for example 0 at k = 0, 5, 10 gives
  // int, float, int.
  for (int k = 0; k < 30; ++k) {
    const int v = (k * 7) % 5;
    thirty.push_back(k % 2 == 0 ? i(v) : f(v));
  }
  // Equal items keep their input order, so True, 1 and 1.0 stay as given between 0 and 2.
  const Case cases[] = {
      {{i(3), i(1), i(2)}, {"1", "2", "3"}},
      {{i(1), f(1.0)}, {"1", "1.0"}},
      {{f(2), PyValue::from_bool(true), i(0), i(1), f(1), i(2)}, {"0", "True", "1", "1.0", "2.0", "2"}},
      {{}, {}},
      {thirty, {"0", "0.0", "0", "0.0", "0",   "0.0", "1.0", "1", "1.0", "1", "1.0", "1", "2.0", "2", "2.0",
                "2", "2.0", "2", "3",   "3.0", "3",   "3.0", "3", "3.0", "4", "4.0", "4", "4.0", "4", "4.0"}},
  };
  for (const Case& c : cases) {
    PyValue source = list(c.items);
    PyResult up = py_sorted(source, false);
    ASSERT_TRUE(up.has_value());
    EXPECT_EQ(tagged_items(up), c.ascending);
    // sorted returns a new list rather than the source list's payload.
    EXPECT_FALSE(up->same_payload(source));
    PyResult down = py_sorted(source, true);
    ASSERT_TRUE(down.has_value());
    // Reversing the whole ascending expectation gives the descending order, with ties reversed as
    // well.
    std::vector<std::string> reversed(c.ascending.rbegin(), c.ascending.rend());
    EXPECT_EQ(tagged_items(down), reversed);  // equal items come out in reverse order
  }
}

TEST(PySorted, AFailedComparisonIsTheResultAfterTheSort) {
  EXPECT_EQ(py_sorted(list({i(1), s("a"), i(2)}), false), type_error("'<' not supported"));
  std::vector<PyValue> many;
  // The unorderable empty list comes last, after 25 descending ints, so the failure arises late in
  // a long sort and is still the value returned.
  for (int k = 0; k < 25; ++k) many.push_back(i(25 - k));
  many.push_back(list({}));
  EXPECT_EQ(py_sorted(list(many), true), type_error("'<' not supported"));
  EXPECT_EQ(py_sorted(i(3), false), type_error("object is not iterable"));
  // A str is iterated into its characters, so "cab" sorts to a, b, c.
  PyResult from_str = py_sorted(s("cab"), false);
  ASSERT_TRUE(from_str.has_value());
  EXPECT_EQ(from_str->list().items[0].str(), "a");
}

TEST(PyMinMax, FirstOfEqualExtremesWins) {
  struct Case {
    std::vector<PyValue> args;
    bool is_max;
    std::string want;
  };
  // Ties keep the first item: max of (1, 1.0) is the int 1. With NaN first, comparisons against it
  // are false, so it is never replaced.
  const Case cases[] = {
      {{tuple({i(1), f(1.0)})}, true, "1"},      {{list({i(2), i(1), f(1.0)})}, false, "1"},
      {{list({f(1.0), i(3), i(3)})}, true, "3"}, {{i(1), f(1.0)}, true, "1"},
      {{f(2.0), i(1), i(0)}, false, "1"},     // only the first two arguments are read
      {{list({f(NaN), i(1)})}, true, "nan"},  // nan < 1 is false: nan stays the best
  };
  for (const Case& c : cases) {
    // Several arguments are compared as the items themselves, while a single argument is iterated.
    PyResult r = py_min_max(c.args, c.is_max);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(tagged(*r), c.want);
  }
}

TEST(PyMinMax, Refusals) {
  const PyValue empty = list({});
  // The empty-sequence message names min() even for max.
  for (bool is_max : {false, true})
    EXPECT_EQ(py_min_max(std::span(&empty, 1), is_max), value_error("min() arg is an empty sequence"));
  const PyValue mixed = list({i(1), s("a")});
  EXPECT_EQ(py_min_max(std::span(&mixed, 1), true), type_error("'<' not supported"));
  const PyValue number = i(4);
  EXPECT_EQ(py_min_max(std::span(&number, 1), true), type_error("object is not iterable"));
}

TEST(PyMinMaxKey, TheItemWithTheFirstGreatestKey) {
  // key(x) = -(x*x): the greatest key belongs to the item nearest zero.
  PyValue neg_square = PyValue::new_function([](std::span<const PyValue> args) -> PyResult {
    // as_int assumes an Int argument; every item passed to this key is one.
    const int64_t x = args[0].as_int();
    return PyValue::from_int(-(x * x));
  });
  // The keys are -9, -1, -4 and -1; the greatest, -1, first belongs to the item -1, which comes
  // ahead of 1.
  PyResult r = py_min_max_key(list({i(3), i(-1), i(2), i(1)}), neg_square);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->as_int(), -1);

  PyValue failing = PyValue::new_function([](std::span<const PyValue>) -> PyResult { return value_error("bad"); });
  // An error from the key function is returned as it is.
  EXPECT_EQ(py_min_max_key(list({i(1)}), failing), value_error("bad"));
  EXPECT_EQ(py_min_max_key(list({}), neg_square), value_error("min() arg is an empty sequence"));
  // A key that is not callable is refused once there is an item to call it on.
  EXPECT_EQ(py_min_max_key(list({i(1)}), i(1)), type_error("object is not callable"));
  // This key gives the int 1 for ints and the str "s" for others, so the two keys cannot be
  // ordered.
  PyValue to_str = PyValue::new_function([](std::span<const PyValue> args) -> PyResult {
    return args[0].is(Tag::Int) ? PyValue::from_int(1) : PyValue::new_str("s");
  });
  EXPECT_EQ(py_min_max_key(list({i(1), s("a")}), to_str), type_error("'<' not supported"));
}

}  // namespace
}  // namespace ov::py
