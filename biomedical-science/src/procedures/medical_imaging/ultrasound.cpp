// Ultrasound wavelength, interface and matching layer. Everything is real binary64 arithmetic
// through the runtime's operators; the squares of sums use the power operator and the squared
// cosine and sine enter as two products, so each output is one fixed chain of roundings.
#include "bms/procedures/medical_imaging/ultrasound.h"

#include <array>
#include <string_view>

#include "bms/procedures/arith.h"

namespace bms {

namespace {

constexpr double PI = 3.141592653589793;

struct Wavelength {
  static constexpr std::array KEYS = {std::string_view("wavelength"), std::string_view("wavelength_mm"),
                                      std::string_view("period"), std::string_view("k")};

  template <class A>
  static Outputs<A, 4> body(A& a, const PyValue& f_arg, const PyValue& c_arg) {
    auto f = OV_TRY(a.num(f_arg));
    auto c = OV_TRY(a.num(c_arg));
    OV_TRY(a.positive("the frequency and the speed of sound", {f, c}));
    auto wavelength = OV_TRY(a.div(c, f));
    auto wavelength_mm = OV_TRY(a.mul(wavelength, a.f(1000.0)));
    auto period = OV_TRY(a.div(a.f(1.0), f));
    // k from the wavelength already formed, not as 2 pi f / c, which can differ in the last bits.
    auto two_pi = OV_TRY(a.mul(a.i(2), a.f(PI)));
    // A wavelength that underflowed to zero fails here with ZeroDivision: an internal error.
    auto k = OV_TRY(a.div(two_pi, wavelength));
    return std::array{wavelength, wavelength_mm, period, k};
  }
};

struct Interface {
  static constexpr std::array KEYS = {std::string_view("R"), std::string_view("T"), std::string_view("r_p"),
                                      std::string_view("t_p")};

  template <class A>
  static Outputs<A, 4> body(A& a, const PyValue& Z1_arg, const PyValue& Z2_arg) {
    auto Z1 = OV_TRY(a.num(Z1_arg));
    auto Z2 = OV_TRY(a.num(Z2_arg));
    OV_TRY(a.positive("the impedances Z1 and Z2", {Z1, Z2}));
    auto difference = OV_TRY(a.sub(Z2, Z1));
    auto sum21 = OV_TRY(a.add(Z2, Z1));
    auto r = OV_TRY(a.div(difference, sum21));
    auto R = OV_TRY(a.mul(r, r));
    // T on its own rather than 1 - R, so that a nearly total reflection keeps its digits.
    auto four_z1 = OV_TRY(a.mul(a.f(4.0), Z1));
    auto numerator = OV_TRY(a.mul(four_z1, Z2));
    auto sum12 = OV_TRY(a.add(Z1, Z2));
    auto square = OV_TRY(a.pow(sum12, 2));
    auto T = OV_TRY(a.div(numerator, square));
    auto two_z2 = OV_TRY(a.mul(a.f(2.0), Z2));
    auto t_p = OV_TRY(a.div(two_z2, sum12));
    return std::array{R, T, r, t_p};
  }
};

struct MatchingLayer {
  static constexpr std::array KEYS = {std::string_view("T"), std::string_view("kd")};

  template <class A>
  static Outputs<A, 2> body(A& a, const PyValue& Z1_arg, const PyValue& Zm_arg, const PyValue& Z2_arg,
                            const PyValue& d_arg, const PyValue& c_m_arg, const PyValue& f_arg) {
    auto Z1 = OV_TRY(a.num(Z1_arg));
    auto Zm = OV_TRY(a.num(Zm_arg));
    auto Z2 = OV_TRY(a.num(Z2_arg));
    auto d = OV_TRY(a.num(d_arg));
    auto c_m = OV_TRY(a.num(c_m_arg));
    auto f = OV_TRY(a.num(f_arg));
    OV_TRY(a.positive("Z1, Zm, Z2, d, c_m and f", {Z1, Zm, Z2, d, c_m, f}));
    auto two_pi = OV_TRY(a.mul(a.f(2.0), a.f(PI)));
    auto omega = OV_TRY(a.mul(two_pi, f));
    auto k = OV_TRY(a.div(omega, c_m));
    auto kd = OV_TRY(a.mul(k, d));
    // An infinite kd makes cos refuse with "math domain error", as math.cos does.
    auto cos_kd = OV_TRY(a.fn(MathFn::Cos, kd));
    auto sin_kd = OV_TRY(a.fn(MathFn::Sin, kd));

    auto outer = OV_TRY(a.add(Z1, Z2));
    auto outer_sq = OV_TRY(a.pow(outer, 2));
    auto a1 = OV_TRY(a.mul(outer_sq, cos_kd));
    auto A_term = OV_TRY(a.mul(a1, cos_kd));

    auto z12 = OV_TRY(a.mul(Z1, Z2));
    auto ratio = OV_TRY(a.div(z12, Zm));
    auto inner = OV_TRY(a.add(Zm, ratio));
    auto inner_sq = OV_TRY(a.pow(inner, 2));
    auto b1 = OV_TRY(a.mul(inner_sq, sin_kd));
    auto B_term = OV_TRY(a.mul(b1, sin_kd));

    auto four_z1 = OV_TRY(a.mul(a.f(4.0), Z1));
    auto numerator = OV_TRY(a.mul(four_z1, Z2));
    auto denominator = OV_TRY(a.add(A_term, B_term));
    auto T = OV_TRY(a.div(numerator, denominator));
    return std::array{T, kd};
  }
};

}  // namespace

PyResult bmed_ultrasound_wavelength(const PyValue& f, const PyValue& c) { return compute<Wavelength>(f, c); }

PyResult bmed_ultrasound_interface(const PyValue& Z1, const PyValue& Z2) { return compute<Interface>(Z1, Z2); }

PyResult bmed_ultrasound_matching_layer(const PyValue& Z1, const PyValue& Zm, const PyValue& Z2, const PyValue& d,
                                        const PyValue& c_m, const PyValue& f) {
  return compute<MatchingLayer>(Z1, Zm, Z2, d, c_m, f);
}

}  // namespace bms
