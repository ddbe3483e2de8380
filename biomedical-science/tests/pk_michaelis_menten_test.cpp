// Michaelis-Menten elimination: the time to fall, the steady state and the concentration at a
// time against Python's float arithmetic rounded to 12 digits, and each refusal in its order.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bms/procedures/pharmacokinetic_models/michaelis_menten.h"
#include "ov/py/context.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;
using Items = std::vector<std::pair<std::string, double>>;

// With V = 0.05, V/VMAX is 8.64e6 s per unit of concentration, which sets the scale of the times
// below.
constexpr double VMAX = 5.787037037037037e-09;  // 500 mg/day

// The expected time grows with both the drop C0 - C and Km ln(C0/C). A target one double below C0
// still gives a positive time near 3.8e-11 s, not zero.
TEST(PkMichaelisMenten, TimeToFall) {
  struct Case {
    double C0, C, Vmax, Km, V, t;
  };
  const std::vector<Case> cases = {
      {0.02, 0.01, VMAX, 0.004, 0.05, 110355.16656},  // V (0.01 + 0.004 ln 2) / Vmax
      {0.03, 0.003, 5.555555555555556e-09, 0.005, 0.04, 277293.063348},
      {0.02, 0.019999999999999997, VMAX, 0.004, 0.05, 3.76498832111e-11},  // one step below C0
  };
  for (const Case& c : cases)
    EXPECT_EQ(float_items(bmed_pk_michaelis_menten_time(F(c.C0), F(c.C), F(c.Vmax), F(c.Km), F(c.V))),
              (Items{{"t", c.t}}))
        << c.C0 << " " << c.C;
}

// Each positivity case breaks one argument, including an infinite Km and a NaN V. Only when all
// five pass is C compared with C0, and a target equal to C0 is refused as well as a higher one.
TEST(PkMichaelisMenten, TimeRefusalsInOrder) {
  const std::string positive = "refused: C0, C, Vmax, Km and V must be a positive number";
  const std::string falls = "refused: the target concentration must be below C0 (the concentration only falls)";
  struct Refusal {
    double C0, C, Vmax, Km, V;
    std::string expected;
  };
  const std::vector<Refusal> cases = {
      {0.02, 0.0, VMAX, 0.004, 0.05, positive},
      {-1.0, 0.01, VMAX, 0.004, 0.05, positive},  // positivity before the comparison
      {0.02, 0.01, 0.0, 0.004, 0.05, positive},
      {0.02, 0.01, VMAX, INFINITY, 0.05, positive},
      {0.02, 0.01, VMAX, 0.004, NAN, positive},
      {0.02, 0.02, VMAX, 0.004, 0.05, falls},
      {0.01, 0.02, VMAX, 0.004, 0.05, falls},
  };
  for (const Refusal& c : cases)
    EXPECT_EQ(describe(bmed_pk_michaelis_menten_time(F(c.C0), F(c.C), F(c.Vmax), F(c.Km), F(c.V))), c.expected)
        << c.C0 << " " << c.C << " " << c.Vmax << " " << c.Km << " " << c.V;
}

// C_ss = Km · R0 / (Vmax - R0). In the second case R0 = 0.75 Vmax gives 3 · 0.005 = 0.015, and R0
// = 0.999 with Vmax = 1 gives 999 · 0.004 = 3.996.
TEST(PkMichaelisMenten, SteadyState) {
  struct Case {
    double R0, Vmax, Km, C_ss;
  };
  const std::vector<Case> cases = {
      {3.472222222222222e-09, VMAX, 0.004, 0.006},  // R0 = 0.6 Vmax: 1.5 Km
      {4.166666666666667e-09, 5.555555555555556e-09, 0.005, 0.015},
      {1.0, 2.0, 0.004, 0.004},    // half of Vmax: Km
      {0.999, 1.0, 0.004, 3.996},  // close to Vmax: large but finite
  };
  for (const Case& c : cases)
    EXPECT_EQ(float_items(bmed_pk_michaelis_menten_steady_state(F(c.R0), F(c.Vmax), F(c.Km))),
              (Items{{"C_ss", c.C_ss}}))
        << c.R0 << " " << c.Vmax;

  // A rate equal to Vmax has no steady state. The case with a negative Vmax, where R0 also exceeds
  // Vmax, shows positivity is checked first, and an infinite Vmax is refused as not a positive
  // number.
  const std::string positive = "refused: R0, Vmax and Km must be a positive number";
  const std::string none = "refused: no steady state: the dosing rate must be below Vmax";
  const std::vector<std::pair<std::vector<double>, std::string>> refusals = {
      {{0.0, VMAX, 0.004}, positive},     {{2.0, -1.0, 0.004}, positive}, {{1.0, 2.0, 0.0}, positive},
      {{1.0, INFINITY, 0.004}, positive}, {{VMAX, VMAX, 0.004}, none},    {{600.0, 500.0, 0.004}, none},
  };
  for (const auto& [in, expected] : refusals)
    EXPECT_EQ(describe(bmed_pk_michaelis_menten_steady_state(F(in[0]), F(in[1]), F(in[2]))), expected) << in[0];
}

// C is Km · w, where w solves w + ln w = L with L = C0/Km + ln(C0/Km) - (Vmax/V) t / Km. At t =
// 1e5 the last term is 2.894, so L = 5 + 1.609 - 2.894 = 3.716, w = 2.717 and C = 0.01087.
TEST(PkMichaelisMenten, ConcentrationAtATime) {
  struct Case {
    double C0, Vmax, Km, V, t, C;
  };
  const std::vector<Case> cases = {
      {0.02, VMAX, 0.004, 0.05, 172800.0, 0.00530689866097},  // (Vmax / V) t = C0: Km W(5)
      {0.005, 2.777777777777778e-09, 0.01, 0.02, 28800.0, 0.00378470353884},
      {0.02, VMAX, 0.004, 0.05, 0.0, 0.02},  // at the dose, C0 itself
      {0.02, VMAX, 0.004, 0.05, 1e5, 0.0108662195921},
      {0.02, VMAX, 0.004, 0.05, 4e6, 1.61041337956e-50},  // far below C0, still positive
      {4000.0, VMAX, 0.004, 0.05, 0.0, 4000.0},           // C0 / Km = 1e6
      {4e151, VMAX, 0.004, 0.05, 0.0, 4e151},
      {4e157, VMAX, 0.004, 0.05, 0.0, 4e157},  // C0 / Km = 1e160: L equals C0 / Km
  };
  for (const Case& c : cases)
    EXPECT_EQ(float_items(bmed_pk_michaelis_menten_concentration(F(c.C0), F(c.Vmax), F(c.Km), F(c.V), F(c.t))),
              (Items{{"C", c.C}}))
        << c.C0 << " " << c.t;
}

// At t = 2e7 the subtracted term is 578.7, so L is about -572. That is below the solver's limit,
// so its math domain error reaches the caller as a refusal.
TEST(PkMichaelisMenten, ConcentrationRefusalsInOrder) {
  const std::string positive = "refused: C0, Vmax, Km and V must be a positive number";
  const std::string time = "refused: the time t must be zero or positive";
  struct Refusal {
    double C0, Vmax, Km, V, t;
    std::string expected;
  };
  const std::vector<Refusal> cases = {
      {0.0, VMAX, 0.004, 0.05, -1.0, positive},
      {0.02, -VMAX, 0.004, 0.05, 0.0, positive},
      {0.02, VMAX, 0.0, 0.05, 0.0, positive},
      {0.02, VMAX, 0.004, INFINITY, 0.0, positive},
      {0.02, VMAX, 0.004, 0.05, -1.0, time},
      {0.02, VMAX, 0.004, 0.05, INFINITY, time},
      {0.02, VMAX, 0.004, 0.05, NAN, time},
      // L below about -373: the solver's lower limit ends the solve as a refusal.
      {0.02, VMAX, 0.004, 0.05, 2e7, "refused: math domain error"},
  };
  for (const Refusal& c : cases)
    EXPECT_EQ(describe(bmed_pk_michaelis_menten_concentration(F(c.C0), F(c.Vmax), F(c.Km), F(c.V), F(c.t))), c.expected)
        << c.C0 << " " << c.Vmax << " " << c.Km << " " << c.V << " " << c.t;
}

// A budget of 50 counted steps is too few for this solve, so the call ends in an Unsupported
// error. The context is shared by the process, so the limit and the hit flag are reset before
// checking, and later tests run unlimited.
TEST(PkMichaelisMenten, WorkLimitIsNotARefusal) {
  ov::py::PyContext& context = ov::py::py_context();
  context.work_limit = context.work_count + 50;
  const PyResult r = bmed_pk_michaelis_menten_concentration(F(0.02), F(VMAX), F(0.004), F(0.05), F(172800.0));
  context.work_limit = UINT64_MAX;
  context.work_limit_hit = false;
  EXPECT_EQ(describe(r), "error: Unsupported('work limit')");
}

}  // namespace
}  // namespace bms
