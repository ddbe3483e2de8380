// The procedures on lists, on doubles against runtime values: every case runs with the double
// arithmetic on and off and must give the same bits or refusal, count the same work and stop at
// the same step at every budget. Lists of finite floats answer on doubles; the same lists with one
// item an int, and every failing check, run on runtime values in both runs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "bms/procedures/arith.h"
#include "bms/procedures/pharmacokinetic_data_analysis/auc_trapezoid.h"
#include "bms/procedures/pharmacokinetic_data_analysis/bioavailability.h"
#include "bms/procedures/pharmacokinetic_data_analysis/nca_iv_bolus.h"
#include "bms/procedures/pharmacokinetic_data_analysis/terminal_half_life.h"
#include "doubles_check.h"
#include "ov/py/ops.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;
using Doubles = std::vector<double>;

PyValue floats(const Doubles& xs) { return PyValue::new_float_list(xs); }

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

// The worked example of each procedure on measured series answered on doubles, against the same
// body on runtime values; the operations themselves are held against the runtime's in
// arith_ops_test.
TEST(ListsOnDoubles, SeriesWorkedExamplesAnswerOnDoubles) {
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
  for (const auto& [what, f] : examples) expect_answered_on_doubles(f, what);
  // As many times as a set holds, and one more (set() refuses it): too long to try every budget.
  for (size_t n : {ov::py::SET_MAX_ITEMS, ov::py::SET_MAX_ITEMS + 1}) {
    const Series s = geometric(n, 0.0, 0.001, 50.0, 0.9999);
    const PyValue times = floats(s.t), C = floats(s.y);
    expect_same_at([&] { return bmed_pk_terminal_half_life_fit(times, C); },
                   [&] {
                     DoubleArithOff off;
                     return bmed_pk_terminal_half_life_fit(times, C);
                   },
                   std::to_string(n) + " points");
  }
}

}  // namespace
}  // namespace bms
