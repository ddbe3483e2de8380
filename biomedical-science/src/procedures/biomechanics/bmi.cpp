// Body mass index: m / h^2 and its ratio to 25, for masses of 1 to 700 kg and heights of 0.3 to
// 2.8 m.
#include "bms/procedures/biomechanics/bmi.h"

#include "bms/procedures/arith.h"

namespace bms {

namespace {

constexpr std::string_view MSG_RANGE = "the height must lie between 0.3 and 2.8 m and the mass between 1 and 700 kg";

struct Bmi {
  static constexpr std::array KEYS = {std::string_view("BMI"), std::string_view("BMI_prime")};

  template <class A>
  static Outputs<A, 2> body(A& a, const PyValue& m_arg, const PyValue& h_arg) {
    auto m = OV_TRY(a.num(m_arg));
    auto h = OV_TRY(a.num(h_arg));
    OV_TRY(a.positive("the mass and the height", {m, h}));
    bool in_range = OV_TRY(within(a, a.f(0.3), h, a.f(2.8)));
    if (in_range) in_range = OV_TRY(within(a, a.i(1), m, a.i(700)));
    OV_TRY(a.require(in_range, MSG_RANGE));
    auto h2 = OV_TRY(a.mul(h, h));
    auto bmi = OV_TRY(a.div(m, h2));
    auto prime = OV_TRY(a.div(bmi, a.f(25.0)));
    return std::array{bmi, prime};
  }
};

}  // namespace

PyResult bmed_bmi(const PyValue& m, const PyValue& h) { return compute<Bmi>(m, h); }

}  // namespace bms
