// The respiratory mechanics fit and its solver: fitted values, the refusals of the samples, the
// solver and the elastance in order, the pivot choice of the elimination and the integer ranges.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "bms/procedures/biomechanics/respiratory_mechanics.h"
#include "ov/py/context.h"
#include "ov/py/value.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;

using ov::py::PyErrKind;
using ov::py::Tag;

PyValue L(std::vector<double> xs) { return PyValue::new_float_list(xs); }

// A list of rows of ints, as the solver may be given.
PyValue int_matrix(std::vector<std::vector<int64_t>> rows) {
  std::vector<PyValue> out;
  for (const auto& row : rows) {
    std::vector<PyValue> items;
    for (int64_t v : row) items.push_back(PyValue::from_int(v));
    out.push_back(PyValue::new_list(std::move(items)));
  }
  return PyValue::new_list(std::move(out));
}

PyValue int_list(std::vector<int64_t> xs) {
  std::vector<PyValue> items;
  for (int64_t v : xs) items.push_back(PyValue::from_int(v));
  return PyValue::new_list(std::move(items));
}

// The items of a list of floats.
std::vector<double> floats(const PyResult& r) {
  std::vector<double> out;
  if (!r) {
    ADD_FAILURE() << "failed: " << r.error().message;
    return out;
  }
  EXPECT_TRUE(r->is(Tag::List));
  if (!r->is(Tag::List)) return out;
  for (const PyValue& v : r->list().items) {
    EXPECT_TRUE(v.is(Tag::Float));
    out.push_back(v.as_float());
  }
  return out;
}

const std::vector<double> P6 = {5.2, 9.8, 13.1, 15.9, 18.6, 20.2};
const std::vector<double> Q6 = {0.5, 0.5, 0.45, 0.4, 0.35, 0.3};
const std::vector<double> V6 = {0, 0.1, 0.19, 0.27, 0.34, 0.4};

struct FitCase {
  const char* name;
  std::vector<double> P, Q, V;
  Outputs expected;
};

TEST(BiomechanicsRespiratoryMechanics, FittedValues) {
  const FitCase cases[] = {
      // The negative baseline of the worked example is returned as it is.
      {"worked example", P6, Q6, V6, {{"R", 16.7140600316}, {"C", 0.0216558330482}, {"P0", -3.1691943128}}},
      {"second example question",
       {8, 12.5, 16, 19.2, 22, 24.1, 25.5},
       {0.8, 0.75, 0.7, 0.6, 0.5, 0.4, 0.3},
       {0, 0.08, 0.15, 0.22, 0.27, 0.32, 0.35},
       {{"R", 3.60921416349}, {"C", 0.0182635997346}, {"P0", 5.22500197446}}},
      {"noise-free P = 5 + 10 Q + 20 V",
       {10, 10, 9.8, 9.4, 8.8},
       {0.5, 0.4, 0.3, 0.2, 0.1},
       {0, 0.05, 0.09, 0.12, 0.14},
       {{"R", 10.0}, {"C", 0.05}, {"P0", 5.0}}},
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(float_items(bmed_respiratory_mechanics_fit(L(c.P), L(c.Q), L(c.V))), c.expected);
  }
}

TEST(BiomechanicsRespiratoryMechanics, RefusalsInOrder) {
  const std::string samples = "give at least four samples of P, Q and V";
  const std::string finite = "every sample must be a finite number";
  const std::string singular = "the equations are singular (the data do not determine the parameters)";
  const std::string elastance = "the fitted elastance is not positive";
  std::vector<double> falling;  // P = 10 - 20 V
  for (double v : V6) falling.push_back(10 - 20 * v);
  std::vector<double> twice_q;
  for (double q : Q6) twice_q.push_back(2 * q);
  struct Case {
    const char* name;
    std::vector<double> P, Q, V;
    std::string message;
  };
  const Case cases[] = {
      {"lengths 6, 6, 5", P6, Q6, {0, 0.1, 0.19, 0.27, 0.34}, samples},
      {"lengths 5, 6, 6", {5.2, 9.8, 13.1, 15.9, 18.6}, Q6, V6, samples},
      {"three samples", {1, 2, 3}, {0.1, 0.2, 0.3}, {0, 0.1, 0.2}, samples},
      {"a NaN volume", P6, Q6, {0, 0.1, NaN, 0.27, 0.34, 0.4}, finite},
      {"an infinite pressure", {5.2, INF, 13.1, 15.9, 18.6, 20.2}, Q6, V6, finite},
      {"all flows equal", P6, {0.4, 0.4, 0.4, 0.4, 0.4, 0.4}, V6, singular},
      {"volumes proportional to flows", P6, Q6, twice_q, singular},
      {"all volumes zero", P6, Q6, {0, 0, 0, 0, 0, 0}, singular},
      {"pressure falling with volume", falling, Q6, V6, elastance},
  };
  for (const Case& c : cases)
    EXPECT_EQ(refusal_text(bmed_respiratory_mechanics_fit(L(c.P), L(c.Q), L(c.V))), c.message) << c.name;
}

TEST(BiomechanicsRespiratoryMechanics, SolverPivotsAndSingularity) {
  // Equal pivot keys keep row 0.
  EXPECT_EQ(floats(_lstsq_solve(int_matrix({{1, 2}, {1, 3}}), int_list({3, 4}))), (std::vector<double>{1.0, 1.0}));
  // A zero first pivot swaps the rows; the multiplier of the other row is then 0.
  EXPECT_EQ(floats(_lstsq_solve(int_matrix({{0, 1}, {1, 0}}), int_list({2, 3}))), (std::vector<double>{3.0, 2.0}));
  EXPECT_EQ(refusal_text(_lstsq_solve(int_matrix({{1, 1}, {1, 1}}), int_list({1, 2}))),
            "the equations are singular (the data do not determine the parameters)");
}

// The work budget sees every counted operation of the solver. Per column: the pivot search's
// comparisons, the threshold 1e-12 * scale formed anew, the pivot test and the eliminations;
// the sums of the back substitution are float sums, which count no step.
TEST(BiomechanicsRespiratoryMechanics, CountedStepsOfTheSolverAndTheFit) {
  const auto steps = [](const std::function<PyResult()>& run) {
    const uint64_t before = ov::py::py_context().work_count;
    (void)run();
    return ov::py::py_context().work_count - before;
  };
  EXPECT_EQ(steps([] { return _lstsq_solve(int_matrix({{1, 2}, {1, 3}}), int_list({3, 4})); }), 23u);
  EXPECT_EQ(steps([] { return _lstsq_solve(int_matrix({{0, 1}, {1, 0}}), int_list({2, 3})); }), 17u);
  // Refused at the second column, after its threshold and pivot test.
  EXPECT_EQ(steps([] { return _lstsq_solve(int_matrix({{1, 1}, {1, 1}}), int_list({1, 2})); }), 17u);
  EXPECT_EQ(steps([] {
              return _lstsq_solve(int_matrix({{4, 1, 2}, {1, 5, 3}, {2, 3, 6}}), int_list({1, 2, 3}));
            }),
            55u);
  EXPECT_EQ(steps([] { return bmed_respiratory_mechanics_fit(L(P6), L(Q6), L(V6)); }), 133u);
}

TEST(BiomechanicsRespiratoryMechanics, SolverLeavesItsInputsUnchanged) {
  const PyValue A = int_matrix({{0, 1}, {1, 0}});
  const PyValue b = int_list({2, 3});
  ASSERT_TRUE(_lstsq_solve(A, b));
  EXPECT_EQ(A.list().items[0].list().items[0].as_int(), 0);
  EXPECT_TRUE(A.list().items[0].list().items[0].is(Tag::Int));
  EXPECT_EQ(A.list().items[1].list().items[0].as_int(), 1);
  EXPECT_EQ(b.list().items[0].as_int(), 2);
}

TEST(BiomechanicsRespiratoryMechanics, FloatFunctionCalledWithoutArguments) {
  PyResult f = ov::py::py_call(float_fn(), {});
  ASSERT_FALSE(f);
  EXPECT_EQ(f.error().kind, PyErrKind::Type);
  EXPECT_EQ(f.error().message, "float() takes one argument");
}

}  // namespace
}  // namespace bms
