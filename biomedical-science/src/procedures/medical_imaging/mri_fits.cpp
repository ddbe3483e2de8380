// MRI T2 and ADC fits: both take the slope and intercept of the shared decay fit; T2 is the
// negative reciprocal of the slope, the ADC its negation, and S0 the exponential of the
// intercept (which can overflow for extreme data: an internal error, not a refusal).
#include "bms/procedures/medical_imaging/mri_fits.h"

#include <array>
#include <string_view>

#include "bms/procedures/arith.h"
#include "bms/procedures/medical_imaging/decay_fit.h"

namespace bms {

namespace {

struct T2Fit {
  static constexpr std::array KEYS = {std::string_view("T2"), std::string_view("S0")};

  template <class A>
  static Outputs<A, 2> body(A& a, const PyValue& TE_arg, const PyValue& S_arg) {
    auto TE = OV_TRY(a.list(TE_arg));
    auto S = OV_TRY(a.list(S_arg));
    auto line = OV_TRY(decay_fit(a, TE, S, "echo time"));
    auto minus_one = OV_TRY(a.neg(a.f(1.0)));
    auto T2 = OV_TRY(a.div(minus_one, line.first));
    auto S0 = OV_TRY(a.fn(MathFn::Exp, line.second));
    return std::array{T2, S0};
  }
};

struct AdcFit {
  static constexpr std::array KEYS = {std::string_view("ADC"), std::string_view("S0")};

  template <class A>
  static Outputs<A, 2> body(A& a, const PyValue& b_arg, const PyValue& S_arg) {
    auto b = OV_TRY(a.list(b_arg));
    auto S = OV_TRY(a.list(S_arg));
    auto line = OV_TRY(decay_fit(a, b, S, "b"));
    auto ADC = OV_TRY(a.neg(line.first));
    auto S0 = OV_TRY(a.fn(MathFn::Exp, line.second));
    return std::array{ADC, S0};
  }
};

}  // namespace

PyResult bmed_mri_t2_fit(const PyValue& TE, const PyValue& S) { return compute<T2Fit>(TE, S); }

PyResult bmed_mri_adc_fit(const PyValue& b, const PyValue& S) { return compute<AdcFit>(b, S); }

}  // namespace bms
