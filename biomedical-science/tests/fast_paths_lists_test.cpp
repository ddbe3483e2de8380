// The binary64 fast paths of the procedures on lists against their general paths: every case
// runs with the fast paths on and off and must give the same bits or refusal, count the same
// work and stop at the same step at every budget. Lists of finite floats take the fast path; the
// same lists with one item an int, and every failing check, take the general path in both runs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "bms/procedures/measures_of_association/mantel_haenszel.h"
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

TEST(ListFastPaths, TerminalHalfLife) {
  for (const LineCase& c : line_cases()) expect_same_on_lists(c.t, c.y, c.what, bmed_pk_terminal_half_life_fit);
  expect_same_on_lists({1.0, 2.0, 4.0, 6.0, 8.0, 12.0}, {8.2, 6.9, 4.8, 3.4, 2.4, 1.2}, "worked example",
                       bmed_pk_terminal_half_life_fit);
  // As many times as a set holds, and one more (set() refuses it): too long to try every budget.
  for (size_t n : {ov::py::SET_MAX_ITEMS, ov::py::SET_MAX_ITEMS + 1}) {
    const Series s = geometric(n, 0.0, 0.001, 50.0, 0.9999);
    const PyValue t = floats(s.t), C = floats(s.y);
    expect_same_at([&] { return bmed_pk_terminal_half_life_fit(t, C); },
                   [&] {
                     FastPathsOff off;
                     return bmed_pk_terminal_half_life_fit(t, C);
                   },
                   std::to_string(n) + " points");
  }
}

TEST(ListFastPaths, NcaIvBolus) {
  const Doubles t = {0.0, 0.25, 0.5, 1.0, 2.0, 4.0, 6.0, 8.0, 12.0, 24.0};
  const Doubles C = {5.0, 4.0, 3.3, 2.44, 1.72, 1.25, 0.974, 0.766, 0.474, 0.112};
  const double D = 9.999999999999999e-05;
  const Series long_decay = geometric(90, 0.0, 0.5, 40.0, 0.96);
  struct Case {
    const char* what;
    PyValue D;
    Doubles t, C;
    PyValue n_terminal;
  };
  const PyValue huge = *ov::py::py_mul(I(std::numeric_limits<int64_t>::max()), I(8));
  const Case cases[] = {
      {"worked example", F(D), t, C, I(4)},
      {"the whole window", F(D), t, C, I(9)},
      {"the smallest window", F(D), t, C, I(3)},
      {"a window of two", F(D), t, C, I(2)},
      {"a window of every point", F(D), t, C, I(10)},
      {"a negative window", F(D), t, C, I(-4)},
      {"a huge window", F(D), t, C, huge},
      {"a bool window", F(D), t, C, B(true)},
      {"a float window", F(D), t, C, F(4.0)},
      {"an int dose", I(1), t, C, I(4)},
      {"a zero dose", F(0.0), t, C, I(4)},
      {"a negative dose", F(-1.0), t, C, I(4)},
      {"a NaN dose", F(NaN), t, C, I(4)},
      {"an infinite dose", F(INF), t, C, I(4)},
      {"a huge dose", F(1e308), t, C, I(4)},
      {"four points", F(D), {0.0, 1.0, 2.0, 4.0}, {5.0, 4.0, 3.0, 2.0}, I(3)},
      {"three points", F(D), {0.0, 1.0, 2.0}, {5.0, 4.0, 3.0}, I(3)},
      {"one concentration short", F(D), {0.0, 1.0, 2.0, 4.0, 6.0}, {5.0, 4.0, 3.0, 2.0}, I(3)},
      {"a late first sample", F(D), {0.5, 1.0, 2.0, 4.0, 6.0}, {5.0, 4.0, 3.0, 2.0, 1.0}, I(3)},
      {"a first sample at negative zero", F(D), {-0.0, 1.0, 2.0, 4.0, 6.0}, {5.0, 4.0, 3.0, 2.0, 1.0}, I(3)},
      {"repeated times", F(D), {0.0, 1.0, 1.0, 4.0, 6.0}, {5.0, 4.0, 3.0, 2.0, 1.0}, I(3)},
      {"an infinite time", F(D), {0.0, 1.0, 2.0, 4.0, INF}, {5.0, 4.0, 3.0, 2.0, 1.0}, I(3)},
      {"a negative concentration", F(D), {0.0, 1.0, 2.0, 4.0, 6.0}, {5.0, -4.0, 3.0, 2.0, 1.0}, I(3)},
      {"a NaN concentration", F(D), {0.0, 1.0, 2.0, 4.0, 6.0}, {5.0, 4.0, NaN, 2.0, 1.0}, I(3)},
      {"a zero in the window", F(D), {0.0, 1.0, 2.0, 4.0, 6.0}, {5.0, 4.0, 3.0, 0.0, 1.0}, I(3)},
      {"a zero before the window", F(D), {0.0, 1.0, 2.0, 4.0, 6.0}, {0.0, 4.0, 3.0, 2.0, 1.0}, I(3)},
      {"a rising window", F(D), {0.0, 1.0, 2.0, 4.0, 6.0}, {5.0, 1.0, 2.0, 3.0, 4.0}, I(3)},
      {"a flat window", F(D), {0.0, 1.0, 2.0, 4.0, 6.0}, {5.0, 2.0, 2.0, 2.0, 2.0}, I(4)},
      {"no area to infinity", F(D), {0.0, 1.0, 2.0, 3.0, 4.0}, {0.0, 0.0, TINY, TINY, TINY}, I(3)},
      {"a steep fall", F(D), {0.0, 1.0, 2.0, 3.0, 4.0}, {1e300, 1e200, 1e100, 1.0, 1e-100}, I(3)},
      {"ninety points", F(D), long_decay.t, long_decay.y, I(30)},
  };
  for (const Case& c : cases) {
    expect_same_paths([&] { return bmed_pk_nca_iv_bolus(c.D, floats(c.t), floats(c.C), c.n_terminal); }, c.what);
    if (c.t.size() > 1) {
      expect_same_paths([&] { return bmed_pk_nca_iv_bolus(c.D, one_int(c.t, 1), floats(c.C), c.n_terminal); },
                        std::string(c.what) + ", an int time");
      expect_same_paths([&] { return bmed_pk_nca_iv_bolus(c.D, floats(c.t), one_int(c.C, 0), c.n_terminal); },
                        std::string(c.what) + ", an int concentration");
    }
  }
}

TEST(ListFastPaths, AucTrapezoid) {
  const Series long_decay = geometric(80, 0.0, 0.5, 40.0, 0.95);
  const LineCase cases[] = {
      {"worked example", {0.0, 0.5, 1.0, 2.0, 4.0, 6.0, 8.0, 12.0}, {0.0, 4.2, 6.8, 7.9, 6.1, 4.3, 3.0, 1.5}},
      {"two points", {0.0, 1.0}, {2.0, 1.0}},
      {"one point", {0.0}, {2.0}},
      {"empty", {}, {}},
      {"one concentration short", {0.0, 1.0, 2.0}, {2.0, 1.0}},
      {"repeated times", {0.0, 1.0, 1.0}, {2.0, 1.0, 0.5}},
      {"falling times", {2.0, 1.0, 0.0}, {2.0, 1.0, 0.5}},
      {"an infinite time", {0.0, 1.0, INF}, {2.0, 1.0, 0.5}},
      {"a NaN time", {0.0, NaN, 2.0}, {2.0, 1.0, 0.5}},
      {"a negative concentration", {0.0, 1.0, 2.0}, {2.0, -1.0, 0.5}},
      {"a NaN concentration", {0.0, 1.0, 2.0}, {2.0, NaN, 0.5}},
      {"an infinite concentration", {0.0, 1.0, 2.0}, {2.0, INF, 0.5}},
      {"falls to zero and a plateau", {0.0, 1.0, 2.0, 3.0, 4.0}, {3.0, 3.0, 0.0, 0.0, 1.0}},
      {"a fall by the least step", {0.0, 1.0, 2.0}, {1.0000000000000002, 1.0, 0.5}},
      {"a ratio beyond the range", {0.0, 1.0, 2.0}, {1e300, 1e-300, 1e-301}},
      {"areas beyond the range", {-1e308, 1e308}, {1e308, 1e308}},
      {"a trapezoid's product beyond the range", {0.0, 1e308}, {1.5, 1.5}},
      {"eighty points", long_decay.t, long_decay.y},
  };
  for (const char* method : {"linear", "linear_up_log_down"}) {
    for (const LineCase& c : cases)
      expect_same_on_lists(c.t, c.y, std::string(method) + ", " + c.what, [method](const PyValue& t, const PyValue& C) {
        return bmed_pk_auc_trapezoid(t, C, S(method));
      });
  }
  // Lists that hold something other than finite floats, and a tuple.
  const PyValue huge = *ov::py::py_mul(I(std::numeric_limits<int64_t>::max()), I(8));
  const PyValue times = FLOATS({0.0, 1.0, 2.0});
  for (const PyValue& conc :
       {LIST({F(2.0), huge, F(0.5)}), LIST({F(2.0), B(true), F(0.5)}), LIST({F(2.0), NONE(), F(0.5)}),
        LIST({F(2.0), S("1"), F(0.5)}), TUPLE({F(2.0), F(1.0), F(0.5)}), F(2.0)}) {
    for (const char* method : {"linear", "linear_up_log_down"}) {
      expect_same_paths([&] { return bmed_pk_auc_trapezoid(times, conc, S(method)); },
                        std::string(method) + ", concentrations " + describe(conc));
      expect_same_paths([&] { return bmed_pk_auc_trapezoid(conc, times, S(method)); },
                        std::string(method) + ", times " + describe(conc));
    }
  }
  for (const PyValue& method : {S("LINEAR"), S(""), I(1), NONE()}) {
    expect_same_paths(
        [&] {
          return bmed_pk_auc_trapezoid(FLOATS({0.0, 1.0}), FLOATS({2.0, 1.0}), method);
        },
        "method " + describe(method));
  }
}

TEST(ListFastPaths, Bioavailability) {
  const Doubles t = {0.0, 1.0, 2.0, 4.0, 8.0, 12.0};
  const Doubles C_iv = {10.0, 8.2, 6.7, 4.5, 2.0, 0.9};
  const Doubles C_oral = {0.0, 6.1, 8.0, 7.2, 3.9, 1.8};
  const double D_iv = 9.999999999999999e-05, D_oral = 0.00019999999999999998;
  struct Case {
    const char* what;
    PyValue D_iv;
    Doubles t_iv, C_iv;
    PyValue D_oral;
    Doubles t_oral, C_oral;
  };
  const Case cases[] = {
      {"worked example", F(D_iv), t, C_iv, F(D_oral), t, C_oral},
      {"two points each", F(1.0), {0.0, 1.0}, {2.0, 1.0}, F(2.0), {0.0, 2.0}, {0.0, 1.0}},
      {"an int IV dose", I(1), t, C_iv, F(D_oral), t, C_oral},
      {"a zero IV dose", F(0.0), t, C_iv, F(D_oral), t, C_oral},
      {"a negative oral dose", F(D_iv), t, C_iv, F(-1.0), t, C_oral},
      {"a NaN oral dose", F(D_iv), t, C_iv, F(NaN), t, C_oral},
      {"an infinite IV dose", F(INF), t, C_iv, F(D_oral), t, C_oral},
      {"an empty IV profile", F(D_iv), {}, {}, F(D_oral), t, C_oral},
      {"a short oral profile", F(D_iv), t, C_iv, F(D_oral), {0.0}, {1.0}},
      {"an oral concentration short", F(D_iv), t, C_iv, F(D_oral), {0.0, 1.0, 2.0}, {1.0, 2.0}},
      {"repeated IV times", F(D_iv), {0.0, 1.0, 1.0}, {3.0, 2.0, 1.0}, F(D_oral), t, C_oral},
      {"a negative oral concentration", F(D_iv), t, C_iv, F(D_oral), {0.0, 1.0}, {-1.0, 2.0}},
      {"no IV area", F(D_iv), {0.0, 1.0}, {0.0, 0.0}, F(D_oral), t, C_oral},
      {"no oral area", F(D_iv), t, C_iv, F(D_oral), {0.0, 1.0}, {0.0, 0.0}},
      {"an oral trapezoid's product beyond the range", F(D_iv), t, C_iv, F(D_oral), {0.0, 1e308}, {1.5, 1.5}},
      {"an IV area per dose of zero", F(1e300), {0.0, TINY}, {0.0, 1.0}, F(1.0), {0.0, 1.0}, {1.0, 1.0}},
  };
  for (const Case& c : cases) {
    expect_same_paths(
        [&] {
          return bmed_pk_bioavailability_from_profiles(c.D_iv, floats(c.t_iv), floats(c.C_iv), c.D_oral,
                                                       floats(c.t_oral), floats(c.C_oral));
        },
        c.what);
    if (!c.C_oral.empty()) {
      expect_same_paths(
          [&] {
            return bmed_pk_bioavailability_from_profiles(c.D_iv, floats(c.t_iv), floats(c.C_iv), c.D_oral,
                                                         floats(c.t_oral), one_int(c.C_oral, 0));
          },
          std::string(c.what) + ", an int oral concentration");
    }
  }
}

TEST(ListFastPaths, MantelHaenszel) {
  using Row = std::vector<PyValue>;
  auto table = [](std::initializer_list<Row> rows) {
    std::vector<PyValue> out;
    for (const Row& r : rows) out.push_back(PyValue::new_list(r));
    return PyValue::new_list(std::move(out));
  };
  const PyValue big = I(int64_t{1} << 40);
  const PyValue huge = *ov::py::py_mul(I(std::numeric_limits<int64_t>::max()), I(8));
  struct Case {
    const char* what;
    PyValue tables;
  };
  const Case cases[] = {
      {"worked example", table({{F(10), F(20), F(5), F(30)}, {F(8), F(12), F(6), F(20)}})},
      {"one stratum", table({{F(10), F(20), F(5), F(30)}})},
      {"int counts", table({{I(10), I(20), I(5), I(30)}, {I(8), I(12), I(6), I(20)}})},
      {"an int after floats", table({{F(10), F(20), I(5), F(30)}})},
      {"ints then floats", table({{I(10), I(20), F(5), F(30)}})},
      {"the largest int count", table({{I((int64_t{1} << 26) - 1), I(20), I(5), I(30)}})},
      {"an int count past the exact products", table({{I(int64_t{1} << 26), I(20), I(5), I(30)}})},
      {"a big count", table({{big, I(20), I(5), I(30)}})},
      {"a count beyond 64 bits", table({{F(10), F(20), F(5), huge}})},
      {"a text count", table({{F(10), F(20), S("5"), F(30)}})},
      {"a bool count", table({{B(true), F(20), F(5), F(30)}})},
      {"a fractional count", table({{F(10.5), F(20), F(5), F(30)}})},
      {"a negative count", table({{F(10), F(-20), F(5), F(30)}})},
      {"a negative zero count", table({{F(10), F(20), F(5), F(-0.0)}})},
      {"a NaN count", table({{F(10), F(20), F(NaN), F(30)}})},
      {"an infinite count", table({{F(10), F(20), F(5), F(INF)}})},
      {"huge counts", table({{F(1e300), F(1e300), F(1e300), F(1e300)}})},
      {"an empty stratum", table({{F(10), F(20), F(5), F(30)}, {F(0), F(0), F(0), F(0)}})},
      {"a row of three", table({{F(10), F(20), F(5)}})},
      {"no strata", table({})},
      {"no discordant b", table({{F(10), F(0), F(5), F(30)}})},
      {"no a or d", table({{F(0), F(20), F(5), F(0)}})},
      {"a row that is a tuple", PyValue::new_list({TUPLE({F(10), F(20), F(5), F(30)})})},
      {"a tuple of rows", TUPLE({PyValue::new_list({F(10), F(20), F(5), F(30)})})},
  };
  for (const Case& c : cases)
    expect_same_paths([&] { return bmed_mantel_haenszel_odds_ratio(c.tables, F(0.95)); }, c.what);
  const PyValue worked = table({{F(10), F(20), F(5), F(30)}, {F(8), F(12), F(6), F(20)}});
  for (const PyValue& level :
       {F(0.5), F(0.99), F(0.49999999999999994), F(1.0), F(0.9999999999999999), F(NaN), F(INF), I(1), S("0.95")}) {
    expect_same_paths([&] { return bmed_mantel_haenszel_odds_ratio(worked, level); }, "level " + describe(level));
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
