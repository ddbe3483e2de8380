// Stewart-Hamilton cardiac output: the trapezoid area and the flow at the worked examples, and
// the refusals of the mass, the curve and its area in the order they are tested.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "bms/procedures/biomechanics/indicator_dilution.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;

using ov::py::PyErrKind;
using ov::py::Tag;

PyValue L(std::vector<double> xs) { return PyValue::new_float_list(xs); }

const std::vector<double> T9 = {0, 2, 4, 6, 8, 10, 12, 14, 16};
const std::vector<double> C9 = {0, 0.5, 2.8, 4.1, 3.5, 2.2, 1.1, 0.5, 0.2};

struct ValueCase {
  const char* name;
  double m;
  std::vector<double> t, C;
  double AUC, CO;
};

TEST(BiomechanicsIndicatorDilution, Values) {
  const ValueCase cases[] = {
      // 5 mg as the engine hands it over in kg.
      {"index worked example", 4.9999999999999996e-06, T9, C9, 29.6, 0.000168918918919},
      {"second example question",
       10 * 1e-6,
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
       {0, 0, 1.2, 4.5, 6.8, 6, 4.1, 2.5, 1.3, 0.6, 0.2},
       27.1,
       0.000369003690037},
      {"two samples", 5e-6, {0, 10}, {0, 1}, 5.0, 0.001},
      {"uneven sampling intervals", 5e-6, {0, 1, 4, 4.5}, {0, 2, 1, 0.5}, 5.875, 0.000851063829787},
      // An infinite sample passes the curve checks; the area is infinite and the flow 0.
      {"an infinite last concentration", 5e-6, {0, 1}, {0, INF}, INF, 0.0},
  };
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(float_items(bmed_indicator_dilution_cardiac_output(F(c.m), L(c.t), L(c.C))),
              (Outputs{{"AUC", c.AUC}, {"CO", c.CO}}));
  }
}

TEST(BiomechanicsIndicatorDilution, RefusalsInOrder) {
  const std::string mass = "the indicator mass m must be a positive number";
  const std::string lengths = "the indicator curve: give at least two times and as many concentrations";
  const std::string increasing = "the indicator curve: the times must increase strictly";
  const std::string negative = "the indicator curve: concentrations cannot be negative";
  const std::string no_area = "the indicator curve has no area";
  struct Case {
    PyValue m, t, C;
    std::string message;
  };
  const Case cases[] = {
      {F(0.0), L(T9), L(C9), mass},
      {F(-5e-6), L({0, 2, 2}), L({0, 1}), mass},
      {F(INF), L(T9), L(C9), mass},
      {PyValue::from_bool(true), L(T9), L(C9), mass},
      {F(5e-6), L(T9), L({0, 0.5, 2.8, 4.1, 3.5, 2.2, 1.1, 0.5}), lengths},
      {F(5e-6), L({0}), L({1}), lengths},
      {F(5e-6), L({0, 2, 2, 4}), L({0, 1, 1, 0}), increasing},
      {F(5e-6), L({0, 4, 2, 6}), L({0, -1, 1, 0}), increasing},
      {F(5e-6), L({0, NaN, 4}), L({0, 1, 0}), increasing},
      {F(5e-6), L({0, 2, 4}), L({0, -0.1, 0}), negative},
      {F(5e-6), L({0, 2, 4}), L({0, NaN, 0}), negative},
      {F(5e-6), L({0, 2, 4, 6}), L({0, 0, 0, 0}), no_area},
      // An infinite interval over a zero concentration: an area that is not a number.
      {F(5e-6), L({0, INF}), L({0, 0}), no_area},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(refusal_text(bmed_indicator_dilution_cardiac_output(c.m, c.t, c.C)), c.message) << "case " << i;
  }
}

}  // namespace
}  // namespace bms
