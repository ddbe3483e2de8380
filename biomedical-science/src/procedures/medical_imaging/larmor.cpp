// Larmor frequency f = (gamma/2 pi) B: protons unless another nucleus's |gamma/2 pi| of at most
// 100 MHz/T is given; the sign of the ratio does not change the frequency.
#include "bms/procedures/medical_imaging/larmor.h"

#include <array>
#include <string_view>

#include "bms/procedures/arith.h"

namespace bms {

namespace {

constexpr std::string_view MSG_GAMMA = "the reduced gyromagnetic ratio must be given in MHz/T (|gamma/2 pi| <= 100)";
constexpr double PI = 3.141592653589793;
constexpr double GAMMA_BAR_PROTON = 42.577478461;

struct Larmor {
  static constexpr std::array KEYS = {std::string_view("f"), std::string_view("f_MHz"), std::string_view("omega")};

  template <class A>
  static Outputs<A, 3> body(A& a, const PyValue& B_arg, const PyValue& gamma_bar_arg) {
    auto B = OV_TRY(a.num(B_arg));
    OV_TRY(a.positive("the magnetic field", {B}));
    typename A::Num g{};
    if (gamma_bar_arg.is_none())
      g = OV_TRY(a.template constant<&gamma_bar_proton_get>(GAMMA_BAR_PROTON));
    else
      g = OV_TRY(a.num(gamma_bar_arg));

    // 0 < |g| <= 100, each comparison made only when the one before it held.
    bool in_range = OV_TRY(a.real_number(g));
    typename A::Num magnitude{};
    if (in_range) {
      magnitude = OV_TRY(a.abs(g));
      in_range = OV_TRY(a.lt(a.i(0), magnitude));
      if (in_range) in_range = OV_TRY(a.le(magnitude, a.i(100)));
    }
    OV_TRY(a.require(in_range, MSG_GAMMA));

    auto hz_per_tesla = OV_TRY(a.mul(magnitude, a.f(1000000.0)));
    auto f = OV_TRY(a.mul(hz_per_tesla, B));
    auto f_mhz = OV_TRY(a.div(f, a.f(1000000.0)));
    auto two_pi = OV_TRY(a.mul(a.i(2), a.f(PI)));
    auto omega = OV_TRY(a.mul(two_pi, f));
    return std::array{f, f_mhz, omega};
  }
};

}  // namespace

// CODATA 2022.
PyResult gamma_bar_proton_init() { return PyValue::from_float(GAMMA_BAR_PROTON); }
PyResult gamma_bar_proton_get() { return module_constant<&gamma_bar_proton_init>(); }

PyResult bmed_larmor_frequency(const PyValue& B, const PyValue& gamma_bar) { return compute<Larmor>(B, gamma_bar); }

}  // namespace bms
