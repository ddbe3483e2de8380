// The per-thread work budget: which operations count a step, and the "work limit" stop.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "../test_values.h"
#include "ov/py/ops.h"

namespace ov::py {
namespace {

using namespace ov::test_values;

PyValue Q(long n, long d) { return PyValue::new_fraction(mpq_class(n, d)); }

class WorkBudget : public ::testing::Test {
 protected:
  // The context is per-thread, so a limit left in place would stop counted operations in any later
  // test run on the same thread.
  void TearDown() override {
    py_context().work_limit = UINT64_MAX;
    py_context().work_limit_hit = false;
  }
  // The steps that one call counts.
  static uint64_t steps_of(const std::function<void()>& call) {
    // The steps are measured as a difference of work_count, so whatever the thread counted earlier
    // does not matter.
    uint64_t before = py_context().work_count;
    call();
    return py_context().work_count - before;
  }
  static void expect_work_limit(const PyResult& r) {
    // An ASSERT inside this helper returns only from the helper, not from the test.
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), (PyErr{PyErrKind::Unsupported, "work limit"}));
  }
};

TEST_F(WorkBudget, EachOperatorCountsItsOwnSteps) {
  struct Case {
    const char* what;
    std::function<void()> call;
    uint64_t steps;
  };
  const PyValue list = PyValue::new_list({I(1)});
  const PyValue tuple = PyValue::new_tuple({I(1)});
  // A Fraction mixed with a float counts its operator twice, while Fraction with int counts once.
  // Failed operations and division by zero still count one step. Unary minus, |, list += tuple and
  // set() count nothing, but tuple += tuple and list - list count one each.
  const std::vector<Case> cases = {
      {"int + int", [] { (void)py_add(I(1), I(2)); }, 1},
      {"float - float", [] { (void)py_sub(F(1), F(2)); }, 1},
      {"int * float", [] { (void)py_mul(I(3), F(2)); }, 1},
      {"int / int", [] { (void)py_truediv(I(1), I(2)); }, 1},
      {"a failed operation still counts", [] { (void)py_add(PyValue::none(), I(1)); }, 1},
      {"a division by zero still counts", [] { (void)py_truediv(I(1), I(0)); }, 1},
      {"Fraction + float applies + twice", [] { (void)py_add(Q(1, 2), F(0.5)); }, 2},
      {"float / Fraction applies / twice", [] { (void)py_truediv(F(1), Q(1, 2)); }, 2},
      {"Fraction + int is one exact step", [] { (void)py_add(Q(1, 2), I(1)); }, 1},
      {"unary minus is free", [] { (void)py_neg(I(1)); }, 0},
      {"| is free", [] { (void)py_or(I(1), I(2)); }, 0},
      {"list += tuple is free", [&] { (void)py_iadd(list, tuple); }, 0},
      {"tuple += tuple is one addition", [&] { (void)py_iadd(tuple, tuple); }, 1},
      {"set() is free", [&] { (void)py_set(list); }, 0},
      {"list - list counts as a subtraction", [&] { (void)py_sub(list, list); }, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(steps_of(c.call), c.steps) << c.what;
}

TEST_F(WorkBudget, TheLimitStopsTheThirdAdditionAndOnlyCountedOperations) {
  PyContext& ctx = py_context();
  // A limit two steps above the count lets the first two additions through and refuses the third.
  ctx.work_limit = ctx.work_count + 2;
  EXPECT_TRUE(py_add(I(1), I(2)).has_value());
  EXPECT_TRUE(py_add(F(1), F(2)).has_value());
  EXPECT_FALSE(ctx.work_limit_hit);
  const uint64_t before = ctx.work_count;
  expect_work_limit(py_add(I(1), I(2)));
  EXPECT_TRUE(ctx.work_limit_hit);
  EXPECT_EQ(ctx.work_count, before + 1);  // the refused attempt stays counted
  // The step comes before the operands are looked at: no Type error, no division by zero.
  expect_work_limit(py_add(PyValue::new_str("a"), I(1)));
  expect_work_limit(py_truediv(I(1), I(0)));
  expect_work_limit(py_mul(F(2), F(3)));
  expect_work_limit(py_sub(I(2), I(3)));
  // Uncounted operations go on.
  EXPECT_EQ(py_neg(I(4))->as_int(), -4);
  EXPECT_EQ(py_or(I(4), I(1))->as_int(), 5);
  PyValue list = PyValue::new_list({});
  EXPECT_TRUE(py_iadd(list, PyValue::new_tuple({I(1)})).has_value());
  EXPECT_TRUE(ctx.work_limit_hit);  // stays set until the sampler clears it
}

TEST_F(WorkBudget, TheRepeatedStepOfAFractionWithAFloatCanBeTheRefusedOne) {
  PyContext& ctx = py_context();
  const uint64_t before = ctx.work_count;
  // With room for one step, the first application of + passes and the second is refused. The count
  // still rises by 2.
  ctx.work_limit = before + 1;
  expect_work_limit(py_add(Q(1, 2), F(0.5)));
  EXPECT_EQ(ctx.work_count, before + 2);
}

TEST_F(WorkBudget, EveryThreadStartsWithItsOwnUnlimitedBudget) {
  // A limit equal to the count refuses this thread's next counted operation.
  py_context().work_limit = py_context().work_count;  // this thread is stopped
  uint64_t count = 1, limit = 0;
  bool ok = false;
  // A fresh thread starts at count 0 with limit UINT64_MAX, so its addition succeeds while this
  // thread stays stopped.
  std::thread([&] {
    count = py_context().work_count;
    limit = py_context().work_limit;
    ok = py_add(I(1), I(1)).has_value();
  }).join();
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(limit, UINT64_MAX);
  EXPECT_TRUE(ok);
  // The other thread's work leaves this thread's limit in force.
  expect_work_limit(py_add(I(1), I(1)));
}

}  // namespace
}  // namespace ov::py
