// The Windkessel procedures: the diastolic decay and the input impedance, their values, the order
// of their refusals and the failures that are not refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bms/procedures/biomechanics/windkessel.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;

using ov::py::PyErrKind;
using ov::py::Tag;

// Pascals in one millimetre of mercury; together with ML it turns the question cases' clinical
// units into SI, so R = 1.2 mmHg s per mL is written 1.2 * MMHG / ML.
constexpr double MMHG = 133.322387415;  // Pa
constexpr double ML = 1e-6;             // m^3

// The output dict as (key, float) pairs in its own order.

struct DecayCase {
  const char* name;
  double P0, Pv, R, C, t;
  double P;
};

// The values agree with P = Pv + (P0 - Pv) exp(-t/(R C)): with R C = 0.5 s and t = 0.5 s, 600 +
// 15400/e = 6265.34. When R*C = 1e400 overflows to infinity, t/(R C) is 0 and P stays at P0.
TEST(BiomechanicsWindkessel, DiastolicDecayValues) {
  const DecayCase cases[] = {
      {"index worked example", 15998.6864898, 666.611937075, 133322387.41500002, 1.1250923637684845e-08, 0.5,
       11652.5234102},
      {"second question, Pv = 0", 100 * MMHG, 0.0, 1.2 * MMHG / ML, 1.1 * ML / MMHG, 0.8, 7272.67708928},
      {"t = 0 gives P0", 16000.0, 600.0, 1.3e8, 1.1e-8, 0.0, 16000.0},
      {"t = RC gives Pv + (P0 - Pv)/e", 16000.0, 600.0, 2.0, 0.25, 0.5, 6265.34339404},
      {"long times reach Pv", 16000.0, 600.0, 2.0, 0.25, 1e6, 600.0},
      {"R*C overflowing to infinity leaves P0", 16000.0, 600.0, 1e200, 1e200, 5.0, 16000.0},
  };
  for (const DecayCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(float_items(bmed_windkessel_diastolic_decay(F(c.P0), F(c.Pv), F(c.R), F(c.C), F(c.t))),
              (Outputs{{"P", c.P}}));
  }
}

// Three tests in this order: P0, R and C positive and finite, then Pv and t zero or positive and
// finite, then P0 strictly above Pv, so equal pressures are refused too.
TEST(BiomechanicsWindkessel, DiastolicDecayRefusalsInOrder) {
  const std::string positive = "P0, R and C must be a positive number";
  const std::string nonnegative = "the venous pressure Pv and the time t must be zero or positive";
  const std::string above = "the starting pressure must exceed the venous pressure";
  struct Case {
    // The inputs are held as values rather than doubles so that a bool can stand in for P0.
    PyValue P0, Pv, R, C, t;
    std::string message;
  };
  const Case cases[] = {
      // Positivity comes first, even when the pressures are also in the wrong order.
      {F(0.0), F(600.0), F(2.0), F(0.25), F(1.0), positive},
      {F(-1.0), F(-2.0), F(2.0), F(0.25), F(-1.0), positive},
      {F(16000.0), F(600.0), F(INF), F(0.25), F(1.0), positive},
      {F(16000.0), F(600.0), F(2.0), F(NaN), F(1.0), positive},
      {PyValue::from_bool(true), F(0.0), F(2.0), F(0.25), F(1.0), positive},
      {F(16000.0), F(-1.0), F(2.0), F(0.25), F(1.0), nonnegative},
      {F(16000.0), F(600.0), F(2.0), F(0.25), F(-0.1), nonnegative},
      {F(16000.0), F(600.0), F(2.0), F(0.25), F(INF), nonnegative},
      {F(16000.0), F(16000.0), F(2.0), F(0.25), F(1.0), above},
      {F(600.0), F(16000.0), F(2.0), F(0.25), F(1.0), above},
  };
  // The cases carry no names, so each failure is labelled with its index.
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(refusal_text(bmed_windkessel_diastolic_decay(c.P0, c.Pv, c.R, c.C, c.t)), c.message) << "case " << i;
  }
}

// Over rising times the pressure must stay at or above Pv and never rise; previous starts at
// infinity so the first time passes the second test.
TEST(BiomechanicsWindkessel, DiastolicDecayNeverFallsBelowVenousPressure) {
  double previous = INF;
  for (double t : {0.0, 0.1, 0.5, 1.0, 2.0, 5.0, 20.0, 100.0}) {
    PyResult r = bmed_windkessel_diastolic_decay(F(16000.0), F(600.0), F(2.0), F(0.25), F(t));
    ASSERT_TRUE(r);
    // The decay returns one output, so the first pair's float is P.
    const double p = float_items(r).at(0).second;
    EXPECT_GE(p, 600.0) << t;
    EXPECT_LE(p, previous) << t;
    previous = p;
  }
}

// Zc is empty for the cases that pass None as the characteristic impedance.
struct ImpedanceCase {
  const char* name;
  const char* model;
  double R, C, f;
  std::optional<double> Zc;
  double Z_mod, phase_deg;
};

// r is 1 mmHg s per mL and c is 1.5 mL per mmHg, both in SI. The two-element values agree with
// R/(1 + j 2 pi f R C): in the index example 2 pi * 1.2 * R C = 11.31, so the modulus is R/sqrt(1
// + 11.31^2) = 1.174e7 and the phase -atan(11.31) = -84.95 degrees.
TEST(BiomechanicsWindkessel, InputImpedanceValues) {
  const double r = MMHG / ML, c = 1.5 * ML / MMHG;
  const ImpedanceCase cases[] = {
      {"index worked example", "two_element", 133322387.41500002, 1.1250923637684845e-08, 1.2, std::nullopt,
       11742475.2849, -84.9470813708},
      {"second question", "three_element", r, c, 2.0, 0.05 * MMHG / ML, 9965557.37501, -45.0521284839},
      // The same R, C and f without Zc: a smaller modulus and a phase further from 0.
      {"second question without Zc", "two_element", r, c, 2.0, std::nullopt, 7063039.92816, -86.9632113466},
      {"2 pi f R C = 1 gives -45 degrees", "two_element", 2.0, 0.25, 0.3183098861837907, std::nullopt, 1.41421356237,
       -45.0},
      // omega*R*R overflows: the infinities reach the outputs unchanged.
      {"overflowing products", "two_element", 1e300, 1e-300, 1.0, std::nullopt, INF, -90.0},
  };
  for (const ImpedanceCase& k : cases) {
    SCOPED_TRACE(k.name);
    // An absent Zc is passed as None, which the two-element model requires.
    const PyValue zc = k.Zc ? F(*k.Zc) : PyValue::none();
    EXPECT_EQ(float_items(bmed_windkessel_input_impedance(S(k.model), F(k.R), F(k.C), F(k.f), zc)),
              (Outputs{{"Z_mod", k.Z_mod}, {"phase_deg", k.phase_deg}}));
  }
}

// Order of the tests: R, C and f positive and finite, even when the model text is also wrong; then
// the model text matched exactly, so a capital letter or None fails; then Zc present and positive
// for three_element; for two_element any Zc given is refused, zero included.
TEST(BiomechanicsWindkessel, InputImpedanceRefusalsInOrder) {
  const std::string positive = "R, C and f must be a positive number";
  const std::string model = "model is two_element or three_element";
  const std::string needs = "the three-element model needs the characteristic impedance Zc";
  const std::string zc_positive = "Zc must be a positive number";
  const std::string no_zc = "Zc belongs to the three-element model, not the two-element model";
  const PyValue none = PyValue::none();
  struct Case {
    PyValue model, R, C, f, Zc;
    std::string message;
  };
  const Case cases[] = {
      // The positivity test comes before the model text.
      {S("four_element"), F(2.0), F(0.25), F(0.0), none, positive},
      {S("two_element"), F(-2.0), F(0.25), F(1.0), none, positive},
      {S("two_element"), F(2.0), F(INF), F(1.0), none, positive},
      {S("Two_element"), F(2.0), F(0.25), F(1.0), none, model},
      {S("three"), F(2.0), F(0.25), F(1.0), F(0.1), model},
      {none, F(2.0), F(0.25), F(1.0), none, model},
      {S("three_element"), F(2.0), F(0.25), F(1.0), none, needs},
      {S("three_element"), F(2.0), F(0.25), F(1.0), F(0.0), zc_positive},
      {S("three_element"), F(2.0), F(0.25), F(1.0), F(NaN), zc_positive},
      {S("two_element"), F(2.0), F(0.25), F(1.0), F(0.0), no_zc},
      {S("two_element"), F(2.0), F(0.25), F(1.0), F(0.1), no_zc},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(refusal_text(bmed_windkessel_input_impedance(c.model, c.R, c.C, c.f, c.Zc)), c.message) << "case " << i;
  }
}

// Magnitudes at the ends of binary64 end in the runtime's own errors, which the wrapper answers
// as internal failures rather than refusals.
TEST(BiomechanicsWindkessel, ExtremeMagnitudesFailWithoutRefusing) {
  // R*C = 1e-400 underflows to zero, so the time constant is zero and the division by it raises
  // ZeroDivision.
  PyResult decay = bmed_windkessel_diastolic_decay(F(16000.0), F(600.0), F(1e-200), F(1e-200), F(1.0));
  ASSERT_FALSE(decay);
  EXPECT_EQ(decay.error().kind, PyErrKind::ZeroDivision);

  // These magnitudes pass every refusal test; the runtime then raises Overflow, which comes back
  // as an error kind and not a refusal message.
  PyResult impedance = bmed_windkessel_input_impedance(S("two_element"), F(1e100), F(1e60), F(1.0), PyValue::none());
  ASSERT_FALSE(impedance);
  EXPECT_EQ(impedance.error().kind, PyErrKind::Overflow);
}

}  // namespace
}  // namespace bms
