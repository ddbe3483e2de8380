// Terminal half-life fit: values against Python's float arithmetic, unsorted times, and the
// refusals of the lengths, the fit and the slope in the order they are checked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bms/procedures/pharmacokinetic_data_analysis/terminal_half_life.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;
using Items = std::vector<std::pair<std::string, double>>;

TEST(BmedPkTerminalHalfLifeFit, ValuesAgainstPythonFloats) {
  struct Case {
    PyValue t, C;
    Items expected;
  };
  const Items three = {{"k", 0.178927031365}, {"t_half", 3.8739098015}, {"C0", 9.83145462279}};
  const std::vector<Case> cases = {
      {FLOATS({1, 2, 4, 6, 8, 12}),
       FLOATS({8.2, 6.9, 4.8, 3.4, 2.4, 1.2}),
       {{"k", 0.174804824351}, {"t_half", 3.96526344814}, {"C0", 9.73504961651}}},
      {FLOATS({0.5, 1, 3, 5}),
       FLOATS({95, 80, 41, 22}),
       {{"k", 0.32542556159}, {"t_half", 2.12997152766}, {"C0", 110.831964432}}},
      // Three points suffice; the order of the pairs does not matter.
      {FLOATS({1, 2, 4}), FLOATS({8.2, 6.9, 4.8}), three},
      {FLOATS({4, 1, 2}), FLOATS({4.8, 8.2, 6.9}), three},
  };
  for (size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(float_items(bmed_pk_terminal_half_life_fit(cases[i].t, cases[i].C)), cases[i].expected) << i;
}

TEST(BmedPkTerminalHalfLifeFit, RefusalsInOrder) {
  const std::string lengths = "refused: give at least three times and as many concentrations";
  const std::string positive = "refused: the concentrations must be positive (a logarithm is taken)";
  const std::string equal = "refused: the times must not all be equal";
  const std::string decline = "refused: the concentrations do not decline (the fitted slope of ln C is not negative)";
  const std::vector<std::pair<std::pair<PyValue, PyValue>, std::string>> cases = {
      {{FLOATS({1, 2}), FLOATS({8.2, 6.9})}, lengths},
      {{FLOATS({1, 2, 4}), FLOATS({8.2, 6.9})}, lengths},
      {{FLOATS({2, 2, 2}), FLOATS({8.2, 0, 4.8})}, positive},
      {{FLOATS({1, 2, 4}), FLOATS({8.2, -1, 4.8})}, positive},
      {{FLOATS({2, 2, 2}), FLOATS({8.2, 9.1, 10.5})}, equal},
      {{FLOATS({1, 2, 4}), FLOATS({8.2, 9.1, 10.5})}, decline},
      // Evenly spaced constant concentrations fit a slope of exactly 0.
      {{FLOATS({1, 2, 3}), FLOATS({5, 5, 5})}, decline},
  };
  for (size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(describe(bmed_pk_terminal_half_life_fit(cases[i].first.first, cases[i].first.second)), cases[i].second)
        << i;
}

}  // namespace
}  // namespace bms
