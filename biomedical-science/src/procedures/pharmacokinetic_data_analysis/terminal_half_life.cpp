// Terminal half-life: the least-squares line ln C = ln C0 - k t through every sample, which
// must decline; t_half = ln 2 / k.
#include "bms/procedures/pharmacokinetic_data_analysis/terminal_half_life.h"

#include <array>
#include <string_view>

#include "bms/procedures/arith.h"

namespace bms {

namespace {

constexpr std::string_view MSG_LENGTHS = "give at least three times and as many concentrations";
constexpr std::string_view MSG_NO_DECLINE =
    "the concentrations do not decline (the fitted slope of ln C is not negative)";

struct TerminalHalfLife {
  static constexpr std::array KEYS = {std::string_view("k"), std::string_view("t_half"), std::string_view("C0")};

  template <class A>
  static Outputs<A, 3> body(A& a, const PyValue& t_arg, const PyValue& C_arg) {
    auto t = OV_TRY(a.list(t_arg));
    auto C = OV_TRY(a.list(C_arg));
    auto nt = OV_TRY(a.len(t));
    auto nc = OV_TRY(a.len(C));
    // The three-point minimum is tested only when the two lengths agree.
    bool sized = a.eq(nt, nc);
    if (sized) sized = OV_TRY(a.le(a.i(3), nt));
    OV_TRY(a.require(sized, MSG_LENGTHS));

    // The fit returns the slope of ln C against t as first and the intercept as second. Here every
    // sample is used, not a terminal window.
    auto line = OV_TRY(loglinear_fit(a, t, C, "the concentrations"));
    const bool declines = OV_TRY(a.lt(line.first, a.i(0)));
    OV_TRY(a.require(declines, MSG_NO_DECLINE));
    auto k = OV_TRY(a.neg(line.first));
    auto ln2 = OV_TRY(a.template constant<&ln2_get>(LN2));
    // Example: k = 0.1386 per hour gives t_half = 0.6931 / 0.1386, about 5.0 h.
    auto t_half = OV_TRY(a.div(ln2, k));
    // C0 is the fitted line's value at t = 0, taken back from the log scale.
    auto c0 = OV_TRY(a.fn(MathFn::Exp, line.second));
    return std::array{k, t_half, c0};
  }
};

}  // namespace

PyResult bmed_pk_terminal_half_life_fit(const PyValue& t, const PyValue& C) { return compute<TerminalHalfLife>(t, C); }

}  // namespace bms
