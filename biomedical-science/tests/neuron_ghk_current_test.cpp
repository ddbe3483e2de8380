// The Goldman-Hodgkin-Katz current density: values, the valence check and its other refusals,
// and the overflow far outside the physiological range.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "bms/procedures/neuron_models/ghk.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;

// At V = 0 the current reduces to P z F (C_in - C_out). For the worked inputs that is 1e-8 *
// 96485.33 * 136 = 0.131220051688. Swapping the concentrations and negating V negates the result.
TEST(NeuronGhkCurrent, Values) {
  struct Case {
    const char* name;
    double P;
    int64_t z;
    double C_in, C_out, V, T;
    double I;
  };
  // -0.0949766192372059 V is RT/F ln(4/140) at 310 K, the K Nernst potential. Here the current is
  // only about 1.7e-18 because of rounding, not exactly 0.
  const Case cases[] = {
      {"index worked example", 1e-8, 1, 140.0, 4.0, -0.02, 310.0, 0.085282548488},
      {"second template, 37 degC", 5e-9, 2, 0.0001, 2.0, -0.07, 310.15, -0.0101621748993},
      {"V = 0 is P z F (C_in - C_out)", 1e-8, 1, 140.0, 4.0, 0.0, 310.0, 0.131220051688},
      {"concentrations exchanged and V negated", 1e-8, 1, 4.0, 140.0, 0.02, 310.0, -0.085282548488},
      {"z = -3", 1e-8, -3, 140.0, 4.0, -0.02, 310.0, -1.0148135379},
      {"z = 3", 1e-8, 3, 140.0, 4.0, -0.02, 310.0, 0.0786284685653},
      {"both concentrations zero", 1e-8, 1, 0.0, 0.0, -0.02, 310.0, 0.0},
      {"no inside ion: inward current", 1e-8, 1, 0.0, 4.0, -0.02, 310.0, -0.00548275446051},
      {"near the Nernst potential the current vanishes", 1e-8, 1, 140.0, 4.0, -0.0949766192372059, 310.0,
       1.71392379619e-18},
      {"18 V is still in range", 1e-8, 1, 140.0, 4.0, 18.0, 310.0, 91.0179928524},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(float_items(bmed_ghk_current_density(F(c.P), I(c.z), F(c.C_in), F(c.C_out), F(c.V), F(c.T))),
              (Outputs{{"I", c.I}}));
  }
  // A bool valence counts as the integer it is.
  EXPECT_EQ(float_items(bmed_ghk_current_density(F(1e-8), B(true), F(140.0), F(4.0), F(-0.02), F(310.0))),
            (Outputs{{"I", 0.085282548488}}));
}

// Checks run in the order P and T, then valence, then concentrations, then V. The first case
// breaks P, z, C_in and V, yet only the first message appears. A float 1.0 and B(false) both fail
// the valence check: the float because it is not an integer, false because it is 0.
TEST(NeuronGhkCurrent, RefusalsInOrder) {
  const std::string positive = "the permeability P and the temperature T must be a positive number";
  const std::string valence = "z is a nonzero whole number from -3 to 3";
  const std::string concentrations = "the concentrations must be zero or positive";
  const std::string voltage = "the voltage V must be a finite number";
  struct Case {
    PyValue P, z, C_in, C_out, V, T;
    std::string message;
  };
  const Case cases[] = {
      {F(0.0), I(0), F(-1.0), F(4.0), F(NaN), F(310.0), positive},
      {F(1e-8), I(1), F(140.0), F(4.0), F(-0.02), F(0.0), positive},
      {F(1e-8), I(1), F(140.0), F(4.0), F(-0.02), F(INF), positive},
      {F(1e-8), I(0), F(-1.0), F(4.0), F(-0.02), F(310.0), valence},
      {F(1e-8), I(4), F(140.0), F(4.0), F(-0.02), F(310.0), valence},
      {F(1e-8), I(-4), F(140.0), F(4.0), F(-0.02), F(310.0), valence},
      {F(1e-8), F(1.0), F(140.0), F(4.0), F(-0.02), F(310.0), valence},
      {F(1e-8), B(false), F(140.0), F(4.0), F(-0.02), F(310.0), valence},
      {F(1e-8), I(1), F(-1.0), F(4.0), F(NaN), F(310.0), concentrations},
      {F(1e-8), I(1), F(140.0), F(INF), F(-0.02), F(310.0), concentrations},
      {F(1e-8), I(1), F(140.0), F(4.0), F(NaN), F(310.0), voltage},
      {F(1e-8), I(1), F(140.0), F(4.0), F(-INF), F(310.0), voltage},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(refusal_text(bmed_ghk_current_density(c.P, c.z, c.C_in, c.C_out, c.V, c.T)), c.message) << "case " << i;
  }
}

// The reduced potential is zFV/RT, with RT/F about 0.026713 V at 310 K. At 18 V this is about
// 673.8, still inside exp's range. At ±19 V it is about 711.3, past the limit of about 709.78, so
// the exponential overflows for either sign.
TEST(NeuronGhkCurrent, ReducedPotentialBeyondTheExponentialsRangeOverflows) {
  for (double v : {19.0, -19.0}) {
    PyResult r = bmed_ghk_current_density(F(1e-8), I(1), F(140.0), F(4.0), F(v), F(310.0));
    ASSERT_FALSE(r) << v;
    EXPECT_EQ(r.error().kind, PyErrKind::Overflow) << v;
  }
}

}  // namespace
}  // namespace bms
