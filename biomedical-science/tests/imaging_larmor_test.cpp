// Larmor frequency: the proton default, a stated ratio of either sign, the range of the ratio,
// and the refusals in the order they are checked.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "bms/procedures/medical_imaging/larmor.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;
using Items = std::vector<std::pair<std::string, double>>;

// The expected f is |gamma_bar|·10⁶·B in Hz and omega is 2π·f, so 3 T at ±17.235 gives 51 705 000
// Hz and 324 872 096 rad/s; the sign of the ratio changes nothing. An absent ratio takes the
// proton value checked below. A tiny nonzero ratio such as 1e-300 passes, giving 2e-294 Hz.
TEST(BmedLarmorFrequency, ValuesAgainstPythonFloats) {
  struct Case {
    PyValue B, gamma_bar;
    Items expected;
  };
  const std::vector<Case> cases = {
      // The proton, as the worked example.
      {F(1.5), NONE(), {{"f", 63866217.6915}, {"f_MHz", 63.8662176915}, {"omega", 401283280.624}}},
      {F(3.0), F(17.235), {{"f", 51705000.0}, {"f_MHz", 51.705}, {"omega", 324872096.308}}},
      // A negative ratio precesses the other way at the same frequency.
      {F(3.0), F(-17.235), {{"f", 51705000.0}, {"f_MHz", 51.705}, {"omega", 324872096.308}}},
      {F(1.5), F(100.0), {{"f", 150000000.0}, {"f_MHz", 150.0}, {"omega", 942477796.077}}},
      {F(1.5), F(-100.0), {{"f", 150000000.0}, {"f_MHz", 150.0}, {"omega", 942477796.077}}},
      {F(2.0), F(1e-300), {{"f", 2e-294}, {"f_MHz", 2e-300}, {"omega", 1.25663706144e-293}}},
  };
  for (size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(float_items(bmed_larmor_frequency(cases[i].B, cases[i].gamma_bar)), cases[i].expected) << i;
}

// The field is checked before the ratio, so −3 T with a ratio of 101 reports the field. The ratio
// is refused when it is zero of either sign, above 100 in magnitude, not finite, a bool or a text.
// A bool field is refused too.
TEST(BmedLarmorFrequency, RefusalsInOrder) {
  const std::string field = "refused: the magnetic field must be a positive number";
  const std::string ratio = "refused: the reduced gyromagnetic ratio must be given in MHz/T (|gamma/2 pi| <= 100)";
  const std::vector<std::pair<std::pair<PyValue, PyValue>, std::string>> cases = {
      {{F(-3.0), NONE()}, field},     {{F(0.0), NONE()}, field},       {{F(-3.0), F(101.0)}, field},
      {{F(0.0), F(0.0)}, field},      {{F(INFINITY), NONE()}, field},  {{F(NAN), F(42.0)}, field},
      {{B(true), NONE()}, field},     {{F(1.5), F(0.0)}, ratio},       {{F(1.5), F(-0.0)}, ratio},
      {{F(1.5), F(101.0)}, ratio},    {{F(1.5), F(-100.5)}, ratio},    {{F(1.5), F(NAN)}, ratio},
      {{F(1.5), F(INFINITY)}, ratio}, {{F(1.5), F(-INFINITY)}, ratio}, {{F(1.5), B(true)}, ratio},
      {{F(1.5), S("42.58")}, ratio},
  };
  for (const auto& [in, expected] : cases)
    EXPECT_EQ(describe(bmed_larmor_frequency(in.first, in.second)), expected)
        << describe(in.first) << " " << describe(in.second);
}

// The proton constant read on a second thread must equal, to the last bit, the value read on this
// thread.
TEST(BmedLarmorFrequency, ProtonConstantOnEveryThread) {
  EXPECT_EQ(float_of(gamma_bar_proton_get()), 42.577478461);
  double other = 0.0;
  // join finishes the other thread's write to other before the check below reads it.
  std::thread([&] { other = gamma_bar_proton_get()->as_float(); }).join();
  EXPECT_EQ(other, 42.577478461);
}

}  // namespace
}  // namespace bms
