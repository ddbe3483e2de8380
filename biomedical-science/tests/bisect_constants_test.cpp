// Bisection on a bracket, its argument-list binding, and the per-thread module constants.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "bms/procedures/biomechanics/bmr.h"
#include "bms/procedures/framework.h"
#include "ov/py/compare.h"
#include "ov/py/context.h"
#include "ov/py/ops.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;

// A function value that counts its calls and answers x*x - 2 (or the given expression).
struct Counted {
  // Held by shared pointer so the function's lambda and every copy of Counted update and read one
  // counter.
  std::shared_ptr<int> calls = std::make_shared<int>(0);
  PyValue fn;
};
// Each call of the returned function value counts itself and passes only its first argument to
// body.
Counted counted(std::function<PyResult(const PyValue&)> body) {
  Counted c;
  auto calls = c.calls;
  c.fn = PyValue::new_function([calls, body](std::span<const PyValue> args) -> PyResult {
    ++*calls;
    return body(args[0]);
  });
  return c;
}
// Built from runtime operations, so each call costs two counted steps; OV_TRY returns a failed
// multiplication's error at once.
PyResult x2_minus_2(const PyValue& x) {
  PyValue sq = OV_TRY(ov::py::py_mul(x, x));
  return ov::py::py_sub(sq, I(2));
}

// With n = 400 the loop ends after 53 halvings because the midpoint no longer moves, so f was
// called for the two ends plus 53 midpoints. With n = 10 on [1, 2] the bracket shrinks to 1/1024
// and its midpoint 1448.5/1024 = 1.41455078125 is returned; with n = 0 the midpoint of the ends,
// 1.0, comes back after only two calls.
TEST(Bisect, HalvesUntilTheMidpointStopsMoving) {
  Counted f = counted(x2_minus_2);
  EXPECT_EQ(float_of(_bisect(f.fn, F(0.0), F(2.0), I(400))), 1.414213562373095);
  EXPECT_EQ(*f.calls, 2 + 53);
  EXPECT_EQ(float_of(_bisect(f.fn, I(0), I(2))), 1.414213562373095);
  EXPECT_EQ(float_of(_bisect(f.fn, F(2.0), F(0.0))), 1.414213562373095);  // either order
  EXPECT_EQ(float_of(_bisect(f.fn, F(1.0), F(2.0), I(10))), 1.41455078125);
  *f.calls = 0;
  EXPECT_EQ(float_of(_bisect(f.fn, F(0.0), F(2.0), I(0))), 1.0);
  EXPECT_EQ(*f.calls, 2);
}

TEST(Bisect, EveryHalvingTestsBothSigns) {
  // f costs two steps a call; a halving is a + b, 0.5 * that, f(m), 0 < f(m) and 0 < f(a).
  Counted f = counted(x2_minus_2);
  ov::py::PyContext& ctx = ov::py::py_context();
  const uint64_t before = ctx.work_count;
  EXPECT_EQ(float_of(_bisect(f.fn, F(1.0), F(2.0), I(10))), 1.41455078125);
  const uint64_t ends = 2 * 2 + 2;  // f(a), f(b) and their two sign tests
  // The final 2 is the sum and halving of the last midpoint, which is returned without calling f;
  // 6 + 10 * 6 + 2 = 68.
  EXPECT_EQ(ctx.work_count - before, ends + 10 * (2 + 2 + 2) + 2);
}

// f(x) = x - 1 is zero at the first midpoint, so the search stops after three calls; a zero at an
// end returns that end unchanged, whatever its type.
TEST(Bisect, ZerosAtTheEndsAndMidpoint) {
  Counted line = counted([](const PyValue& x) { return ov::py::py_sub(x, I(1)); });
  EXPECT_EQ(float_of(_bisect(line.fn, F(0.0), F(2.0))), 1.0);
  EXPECT_EQ(*line.calls, 3);
  Counted zero = counted([](const PyValue&) -> PyResult { return I(0); });
  EXPECT_EQ(describe(_bisect(zero.fn, S("a"), S("b"))), "'a'");  // f(a) == 0 wins at once
  Counted at_b = counted([](const PyValue& x) -> PyResult { return ov::py::value_eq(x, I(5)) ? F(0.0) : F(1.0); });
  EXPECT_EQ(describe(_bisect(at_b.fn, I(1), I(5))), "5");
}

// A bracket without a sign change is refused, as is one whose end gives NaN; a float n, a
// non-callable f and an error raised by f are errors, not refusals.
TEST(Bisect, RefusalsAndErrors) {
  Counted positive = counted([](const PyValue& x) { return ov::py::py_add(ov::py::py_mul(x, x).value(), I(1)); });
  EXPECT_EQ(describe(_bisect(positive.fn, F(-1.0), F(1.0))), "refused: no root in the interval");
  Counted nan_end = counted([](const PyValue& x) -> PyResult { return ov::py::value_eq(x, I(0)) ? F(NAN) : F(-1.0); });
  EXPECT_EQ(describe(_bisect(nan_end.fn, F(0.0), F(1.0))), "refused: no root in the interval");
  Counted f = counted(x2_minus_2);
  EXPECT_EQ(describe(_bisect(f.fn, F(0.0), F(2.0), F(10.0))), "error: Type('an integer is required')");
  EXPECT_EQ(describe(_bisect(I(3), F(0.0), F(2.0))), "error: Type('object is not callable')");
  Counted failing = counted([](const PyValue&) -> PyResult { return ov::py::zero_division(); });
  EXPECT_EQ(describe(_bisect(failing.fn, F(0.0), F(2.0))), "error: ZeroDivision");
}

// The parameters are f, a, b and n in that order; keywords fill the ones not given by position.
TEST(Bisect, BindsAnArgumentList) {
  Counted f = counted(x2_minus_2);
  const std::vector<PyValue> all = {f.fn, F(1.0), F(2.0), I(10)};
  EXPECT_EQ(float_of(_bisect_call(all, {})), 1.41455078125);
  const std::vector<PyValue> two = {f.fn, F(1.0)};
  const std::vector<KeywordArg> kw = {{"n", I(10)}, {"b", F(2.0)}};
  EXPECT_EQ(float_of(_bisect_call(two, kw)), 1.41455078125);
  const std::vector<KeywordArg> all_kw = {{"b", F(2.0)}, {"a", F(0.0)}, {"f", f.fn}};
  EXPECT_EQ(float_of(_bisect_call({}, all_kw)), 1.414213562373095);  // n takes 400

  const std::vector<PyValue> five = {f.fn, F(1.0), F(2.0), I(10), I(1)};
  EXPECT_EQ(describe(_bisect_call(five, {})), "error: Type('_bisect() takes fewer positional arguments')");
  EXPECT_EQ(describe(_bisect_call({}, {})), "error: Type('_bisect() missing argument f')");
  EXPECT_EQ(describe(_bisect_call(std::vector<PyValue>{f.fn}, {})), "error: Type('_bisect() missing argument a')");
  EXPECT_EQ(describe(_bisect_call(two, {})), "error: Type('_bisect() missing argument b')");
  const std::vector<KeywordArg> extra = {{"b", F(2.0)}, {"tol", F(1e-9)}};
  EXPECT_EQ(describe(_bisect_call(two, extra)), "error: Type('_bisect() got an unexpected keyword argument')");
  // Binding comes first: a missing parameter is named even when a keyword is also left over,
  // and a keyword for a parameter already bound by position is left over.
  const std::vector<KeywordArg> stray = {{"tol", F(1e-9)}};
  EXPECT_EQ(describe(_bisect_call(two, stray)), "error: Type('_bisect() missing argument b')");
  const std::vector<KeywordArg> again = {{"b", F(2.0)}, {"a", F(0.0)}};
  EXPECT_EQ(describe(_bisect_call(two, again)), "error: Type('_bisect() got an unexpected keyword argument')");
}

// ln 2, and 4184 J / 86400 s = 0.0484259 W per kcal/day; two reads of the equation tuple share one
// payload, and each of two threads reads the same values.
TEST(ModuleConstants, EachThreadFillsItsOwnCell) {
  EXPECT_EQ(float_of(ln2_get()), 0.6931471805599453);
  EXPECT_EQ(float_of(kcal_day_to_w_get()), 0.04842592592592593);
  PyResult eq1 = bmr_equations_get();
  PyResult eq2 = bmr_equations_get();
  EXPECT_EQ(describe(eq1), "('mifflin_st_jeor', 'harris_benedict_revised')");
  EXPECT_TRUE(eq1->same_payload(*eq2));  // the same tuple, shared

  // Sized before the threads start, so each thread writes only its own slot.
  std::vector<std::string> seen(2);
  std::vector<std::thread> threads;
  for (int t = 0; t < 2; ++t)
    threads.emplace_back([&seen, t] { seen[t] = describe(ln2_get()) + " " + describe(bmr_equations_get()); });
  for (auto& th : threads) th.join();
  for (const std::string& s : seen) EXPECT_EQ(s, "0.6931471805599453 ('mifflin_st_jeor', 'harris_benedict_revised')");
}

// An initialiser that always fails, to show how a cell keeps an error.
PyResult failing_init() { return ov::py::value_error("no value"); }

// A cell moves from Uninitialised to Alive on init and to Destroyed on destroy; init of a
// destroyed cell throws InternalFailure.
TEST(ModuleConstants, CellLifecycle) {
  // An initialiser's error is held and copied like a value.
  EXPECT_EQ(describe(module_constant<&failing_init>()), "refused: no value");
  EXPECT_EQ(describe(module_constant<&failing_init>()), "refused: no value");
  ConstCell cell;
  EXPECT_EQ(cell.state, CellState::Uninitialised);
  const_cell_init(cell, &ln2_init);
  EXPECT_EQ(cell.state, CellState::Alive);
  EXPECT_EQ(float_of(const_cell_read(cell)), 0.6931471805599453);
  const_cell_destroy(cell);
  EXPECT_EQ(cell.state, CellState::Destroyed);
  EXPECT_THROW(const_cell_init(cell, &ln2_init), ov::py::InternalFailure);  // never filled twice
}

}  // namespace
}  // namespace bms
