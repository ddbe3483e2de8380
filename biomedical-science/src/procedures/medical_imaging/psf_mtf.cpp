// Gaussian point-spread function: MTF(f) = exp(-2 pi^2 sigma^2 f^2) with sigma = FWHM/(2 sqrt(2 ln 2)),
// and the frequency f50 = sqrt(ln 2 / 2)/(pi sigma) where the transfer falls to one half.
#include "bms/procedures/medical_imaging/psf_mtf.h"

#include <array>
#include <string_view>

#include "bms/procedures/arith.h"

namespace bms {

namespace {

constexpr double PI = 3.141592653589793;
constexpr double FWHM_PER_SIGMA = 2.3548200450309493;

struct GaussianPsfMtf {
  static constexpr std::array KEYS = {std::string_view("MTF"), std::string_view("f50")};

  template <class A>
  static Outputs<A, 2> body(A& a, const PyValue& fwhm_arg, const PyValue& f_arg) {
    auto fwhm = OV_TRY(a.num(fwhm_arg));
    auto f = OV_TRY(a.num(f_arg));
    OV_TRY(a.positive("the FWHM", {fwhm}));
    OV_TRY(a.nonnegative("the spatial frequency f", {f}));
    const auto pi = a.f(PI);
    auto ratio = OV_TRY(a.template constant<&fwhm_per_sigma_get>(FWHM_PER_SIGMA));
    auto sigma = OV_TRY(a.div(fwhm, ratio));

    // -2 pi^2 sigma sigma f f, one factor at a time from the left: no squares of sigma or f.
    auto minus_two = OV_TRY(a.neg(a.f(2.0)));
    auto pi2 = OV_TRY(a.pow(pi, 2));
    auto e = OV_TRY(a.mul(minus_two, pi2));
    e = OV_TRY(a.mul(e, sigma));
    e = OV_TRY(a.mul(e, sigma));
    e = OV_TRY(a.mul(e, f));
    e = OV_TRY(a.mul(e, f));
    auto mtf = OV_TRY(a.fn(MathFn::Exp, e));

    auto ln2 = OV_TRY(a.template constant<&ln2_get>(LN2));
    auto half_ln2 = OV_TRY(a.div(ln2, a.f(2.0)));
    auto root = OV_TRY(a.fn(MathFn::Sqrt, half_ln2));
    auto pi_sigma = OV_TRY(a.mul(pi, sigma));
    auto f50 = OV_TRY(a.div(root, pi_sigma));
    return std::array{mtf, f50};
  }
};

}  // namespace

// 2 sqrt(2 ln 2), correctly rounded.
PyResult fwhm_per_sigma_init() { return PyValue::from_float(FWHM_PER_SIGMA); }
PyResult fwhm_per_sigma_get() { return module_constant<&fwhm_per_sigma_init>(); }

PyResult bmed_gaussian_psf_mtf(const PyValue& fwhm, const PyValue& f) { return compute<GaussianPsfMtf>(fwhm, f); }

}  // namespace bms
