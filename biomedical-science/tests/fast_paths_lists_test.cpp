// The binary64 fast paths of the procedures on lists against their general paths: every case
// runs with the fast paths on and off and must give the same bits or refusal, count the same
// work and stop at the same step at every budget. Lists of finite floats take the fast path; the
// same lists with one item an int, and every failing check, take the general path in both runs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "bms/procedures/arith.h"
#include "bms/procedures/medical_imaging/mri_fits.h"
#include "bms/procedures/medical_imaging/xray.h"
#include "bms/procedures/pharmacokinetic_data_analysis/auc_trapezoid.h"
#include "bms/procedures/pharmacokinetic_data_analysis/bioavailability.h"
#include "bms/procedures/pharmacokinetic_data_analysis/nca_iv_bolus.h"
#include "bms/procedures/pharmacokinetic_data_analysis/terminal_half_life.h"
#include "fast_path_check.h"
#include "ov/py/ops.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;
using Doubles = std::vector<double>;

constexpr double TINY = std::numeric_limits<double>::denorm_min();

PyValue floats(const Doubles& xs) { return PyValue::new_float_list(xs); }

// The list with its item at `i` an int: the same value truncated, or 1 for a value no int holds.
PyValue one_int(const Doubles& xs, size_t i) {
  std::vector<PyValue> items;
  for (double x : xs) items.push_back(F(x));
  const double x = xs.at(i);
  items.at(i) = I(std::fabs(x) < 1e18 ? static_cast<int64_t>(x) : 1);
  return PyValue::new_list(std::move(items));
}

// n points: times start, start + step, ... and values y0 * ratio^k.
struct Series {
  Doubles t, y;
};
Series geometric(size_t n, double start, double step, double y0, double ratio) {
  Series s;
  for (size_t k = 0; k < n; ++k) {
    s.t.push_back(start + step * static_cast<double>(k));
    s.y.push_back(y0 * std::pow(ratio, static_cast<double>(k)));
  }
  return s;
}

// Each case as floats, and again with one item an int in each list that has an item.
void expect_same_on_lists(const Doubles& a, const Doubles& b, const std::string& what,
                          const std::function<PyResult(const PyValue&, const PyValue&)>& f) {
  expect_same_paths([&] { return f(floats(a), floats(b)); }, what);
  if (!a.empty()) expect_same_paths([&] { return f(one_int(a, a.size() - 1), floats(b)); }, what + ", an int time");
  if (!b.empty()) expect_same_paths([&] { return f(floats(a), one_int(b, 0)); }, what + ", an int value");
}

struct LineCase {
  const char* what;
  Doubles t, y;
};

// The cases of the log-linear line shared by the decay fits and the terminal half-life.
std::vector<LineCase> line_cases() {
  const Series long_decay = geometric(100, 0.5, 0.25, 900.0, 0.97);
  return {
      {"worked example", {10.0, 30.0, 50.0, 80.0, 120.0}, {905.0, 740.0, 605.0, 445.0, 300.0}},
      {"two points", {0.0, 1000.0}, {1200.0, 420.0}},
      {"three points", {1.0, 2.0, 4.0}, {8.2, 6.9, 4.8}},
      {"one point", {1.0}, {5.0}},
      {"empty", {}, {}},
      {"one value short", {1.0, 2.0, 3.0}, {5.0, 4.0}},
      {"a zero value", {1.0, 2.0, 3.0}, {5.0, 0.0, 3.0}},
      {"a negative value", {1.0, 2.0, 3.0}, {5.0, 4.0, -3.0}},
      {"a NaN value", {1.0, 2.0, 3.0}, {5.0, NaN, 3.0}},
      {"an infinite value", {1.0, 2.0, 3.0}, {INF, 4.0, 3.0}},
      {"an infinite time", {1.0, 2.0, INF}, {5.0, 4.0, 3.0}},
      {"a negative infinite time", {-INF, 2.0, 3.0}, {5.0, 4.0, 3.0}},
      {"equal times", {2.0, 2.0, 2.0}, {5.0, 4.0, 3.0}},
      {"zero and negative zero are one time", {0.0, -0.0, 0.0}, {5.0, 4.0, 3.0}},
      {"a rising signal", {1.0, 2.0, 3.0}, {3.0, 4.0, 5.0}},
      {"a flat signal", {1.0, 2.0, 3.0}, {4.0, 4.0, 4.0}},
      {"unordered times", {3.0, 1.0, 2.0}, {3.0, 5.0, 4.0}},
      {"the intercept's exponential overflows", {1000.0, 1001.0, 1002.0}, {1e300, 1e299, 1e298}},
      {"the times' spread rounds to zero", {0.0, TINY, 0.0}, {5.0, 4.0, 3.0}},
      {"extreme values", {-1e300, 0.0, 1e300}, {1e-300, 1.0, 1e-308}},
      {"a hundred points", long_decay.t, long_decay.y},
  };
}

TEST(ListFastPaths, MriDecayFits) {
  for (const LineCase& c : line_cases()) {
    expect_same_on_lists(c.t, c.y, std::string("T2, ") + c.what, bmed_mri_t2_fit);
    expect_same_on_lists(c.t, c.y, std::string("ADC, ") + c.what, bmed_mri_adc_fit);
  }
  // Not lists: the general path words what it needs.
  expect_same_paths([] { return bmed_mri_t2_fit(TUPLE({F(10.0), F(30.0)}), FLOATS({905.0, 740.0})); }, "a tuple");
  expect_same_paths([] { return bmed_mri_adc_fit(F(1.0), FLOATS({905.0})); }, "a float for the times");
}

// The worked example of each procedure on measured series answered on doubles, against the same
// body on runtime values; the operations themselves are held against the runtime's in
// arith_ops_test.
TEST(ListFastPaths, SeriesWorkedExamplesAnswerOnDoubles) {
  const Doubles nca_t = {0.0, 0.25, 0.5, 1.0, 2.0, 4.0, 6.0, 8.0, 12.0, 24.0};
  const Doubles nca_C = {5.0, 4.0, 3.3, 2.44, 1.72, 1.25, 0.974, 0.766, 0.474, 0.112};
  const Doubles t = {0.0, 1.0, 2.0, 4.0, 8.0, 12.0};
  const Doubles auc_t = {0.0, 0.5, 1.0, 2.0, 4.0, 6.0, 8.0, 12.0};
  const Doubles auc_C = {0.0, 4.2, 6.8, 7.9, 6.1, 4.3, 3.0, 1.5};
  const std::vector<std::pair<std::string, std::function<PyResult()>>> examples = {
      {"terminal half-life",
       [] {
         return bmed_pk_terminal_half_life_fit(floats({1.0, 2.0, 4.0, 6.0, 8.0, 12.0}),
                                               floats({8.2, 6.9, 4.8, 3.4, 2.4, 1.2}));
       }},
      {"NCA IV bolus",
       [&] { return bmed_pk_nca_iv_bolus(F(9.999999999999999e-05), floats(nca_t), floats(nca_C), I(4)); }},
      {"AUC, linear", [&] { return bmed_pk_auc_trapezoid(floats(auc_t), floats(auc_C), S("linear")); }},
      {"AUC, linear up log down",
       [&] { return bmed_pk_auc_trapezoid(floats(auc_t), floats(auc_C), S("linear_up_log_down")); }},
      {"bioavailability",
       [&] {
         return bmed_pk_bioavailability_from_profiles(
             F(9.999999999999999e-05), floats(t), floats({10.0, 8.2, 6.7, 4.5, 2.0, 0.9}), F(0.00019999999999999998),
             floats(t), floats({0.0, 6.1, 8.0, 7.2, 3.9, 1.8}));
       }},
  };
  for (const auto& [what, f] : examples) {
    const uint64_t before = t_double_answers;
    const PyResult r = f();
    EXPECT_TRUE(r.has_value()) << what << ": " << describe(r);
    EXPECT_EQ(t_double_answers, before + 1) << what << " did not answer on doubles";
    expect_same_paths(f, what);
  }
  // As many times as a set holds, and one more (set() refuses it): too long to try every budget.
  for (size_t n : {ov::py::SET_MAX_ITEMS, ov::py::SET_MAX_ITEMS + 1}) {
    const Series s = geometric(n, 0.0, 0.001, 50.0, 0.9999);
    const PyValue times = floats(s.t), C = floats(s.y);
    expect_same_at([&] { return bmed_pk_terminal_half_life_fit(times, C); },
                   [&] {
                     FastPathsOff off;
                     return bmed_pk_terminal_half_life_fit(times, C);
                   },
                   std::to_string(n) + " points");
  }
}

TEST(ListFastPaths, XrayAttenuation) {
  struct Case {
    const char* what;
    PyValue I0;
    Doubles mu_rho, rho, x;
  };
  const Series many = geometric(70, 0.1, 0.01, 1.0, 1.01);
  const Case cases[] = {
      {"worked example", F(1000.0), {0.2, 0.5, 0.2}, {1.0, 1.85, 1.0}, {2.0, 1.0, 3.0}},
      {"one layer", F(1.0), {0.2}, {1.0}, {2.0}},
      {"no layers", F(1.0), {}, {}, {}},
      {"an int I0", I(1000), {0.2}, {1.0}, {2.0}},
      {"a zero I0", F(0.0), {0.2}, {1.0}, {2.0}},
      {"a NaN I0", F(NaN), {0.2}, {1.0}, {2.0}},
      {"an infinite I0", F(INF), {0.2}, {1.0}, {2.0}},
      {"a density short", F(1.0), {0.2, 0.5}, {1.0}, {2.0, 1.0}},
      {"a thickness short", F(1.0), {0.2, 0.5}, {1.0, 1.0}, {2.0}},
      {"a zero coefficient", F(1.0), {0.2, 0.0}, {1.0, 1.0}, {2.0, 1.0}},
      {"a negative density", F(1.0), {0.2, 0.5}, {1.0, -1.0}, {2.0, 1.0}},
      {"a NaN density", F(1.0), {0.2, 0.5}, {1.0, NaN}, {2.0, 1.0}},
      {"an infinite coefficient", F(1.0), {INF, 0.5}, {1.0, 1.0}, {2.0, 1.0}},
      {"a zero thickness", F(1.0), {0.2, 0.5}, {1.0, 1.0}, {0.0, 1.0}},
      {"a negative thickness", F(1.0), {0.2, 0.5}, {1.0, 1.0}, {2.0, -1.0}},
      {"an infinite thickness", F(1.0), {0.2, 0.5}, {1.0, 1.0}, {2.0, INF}},
      {"no transmission", F(1.0), {1e200, 0.5}, {1e200, 1.0}, {2.0, 1.0}},
      {"seventy layers", F(5.0), many.y, many.t, many.y},
  };
  for (const Case& c : cases) {
    expect_same_paths([&] { return bmed_xray_attenuation_layers(c.I0, floats(c.mu_rho), floats(c.rho), floats(c.x)); },
                      c.what);
    if (!c.x.empty()) {
      expect_same_paths(
          [&] { return bmed_xray_attenuation_layers(c.I0, one_int(c.mu_rho, 0), floats(c.rho), floats(c.x)); },
          std::string(c.what) + ", an int coefficient");
      expect_same_paths(
          [&] {
            return bmed_xray_attenuation_layers(c.I0, floats(c.mu_rho), floats(c.rho), one_int(c.x, c.x.size() - 1));
          },
          std::string(c.what) + ", an int thickness");
    }
  }
}

}  // namespace
}  // namespace bms
