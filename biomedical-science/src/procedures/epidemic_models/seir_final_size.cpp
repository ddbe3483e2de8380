// SEIR final size: the checks of the three initial fractions, then the shared final-size solver
// with the exposed and infectious fractions together as the infected start.
#include "bms/procedures/epidemic_models/seir_final_size.h"

#include <array>
#include <string_view>

#include "bms/procedures/arith.h"
#include "bms/procedures/epidemic_models/final_size.h"
#include "bms/procedures/epidemic_models/seir_start.h"

namespace bms {

namespace {

constexpr std::string_view MSG_NOBODY_INFECTED = "some exposed or infected must be present at the start";

struct SeirFinalSize {
  static constexpr std::array KEYS = {std::string_view("s_inf"), std::string_view("attack")};

  template <class A>
  static Outputs<A, 2> body(A& a, const PyValue& R0_arg, const PyValue& s0_arg, const PyValue& e0_arg,
                            const PyValue& i0_arg) {
    auto R0 = OV_TRY(a.num(R0_arg));
    auto s0 = OV_TRY(a.num(s0_arg));
    auto e0 = OV_TRY(a.num(e0_arg));
    auto i0 = OV_TRY(a.num(i0_arg));
    OV_TRY(a.positive("R0", {R0}));
    OV_TRY(seir_start_check(a, s0, e0, i0, MSG_NOBODY_INFECTED));

    auto i = OV_TRY(a.add(e0, i0));
    auto s_inf = OV_TRY(final_size(a, R0, s0, i));
    auto attack = OV_TRY(a.sub(s0, s_inf));
    return std::array{s_inf, attack};
  }
};

}  // namespace

PyResult bmed_epi_seir_final_size(const PyValue& R0, const PyValue& s0, const PyValue& e0, const PyValue& i0) {
  return compute<SeirFinalSize>(R0, s0, e0, i0);
}

}  // namespace bms
