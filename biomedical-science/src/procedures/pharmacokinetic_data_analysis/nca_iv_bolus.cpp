// IV bolus NCA: linear-trapezoid AUC to the last sample, lambda_z from a log-linear fit of the
// last n_terminal points, AUC to infinity with the observed last concentration, CL and Vz. The
// dose arrives in kg and is taken in mg, so that with h and mg/L CL is in L/h and Vz in L.
#include "bms/procedures/pharmacokinetic_data_analysis/nca_iv_bolus.h"

#include <array>
#include <string_view>

#include "bms/procedures/arith.h"

namespace bms {

namespace {

constexpr std::string_view MSG_LENGTHS = "give at least four times and as many concentrations";
constexpr std::string_view MSG_FIRST_TIME =
    "the first sample must be at t = 0 (for a bolus, the measured or back-extrapolated C0)";
constexpr std::string_view MSG_N_TERMINAL = "n_terminal (points used for lambda_z) is 3 to n - 1";
constexpr std::string_view MSG_NO_DECLINE = "the terminal concentrations do not decline";

struct NcaIvBolus {
  static constexpr std::array KEYS = {std::string_view("AUC_last"), std::string_view("lambda_z"),
                                      std::string_view("t_half"),   std::string_view("AUC_inf"),
                                      std::string_view("CL"),       std::string_view("Vz")};

  template <class A>
  static Outputs<A, 6> body(A& a, const PyValue& D_arg, const PyValue& t_arg, const PyValue& C_arg,
                            const PyValue& n_terminal_arg) {
    auto D = OV_TRY(a.num(D_arg));
    OV_TRY(a.positive("the dose D", {D}));
    auto t = OV_TRY(a.list(t_arg));
    auto C = OV_TRY(a.list(C_arg));
    auto n = OV_TRY(a.len(t));
    auto nc = OV_TRY(a.len(C));
    bool sized = a.eq(n, nc);
    if (sized) sized = OV_TRY(a.le(a.i(4), n));
    OV_TRY(a.require(sized, MSG_LENGTHS));

    auto t0 = OV_TRY(a.at(t, 0));
    const auto zero = a.i(0);
    OV_TRY(a.require(a.eq(t0, zero), MSG_FIRST_TIME));

    auto ts = OV_TRY(a.items(t));
    auto cs = OV_TRY(a.items(C));
    OV_TRY(profile_in_order(a, ts, cs));

    // An int (a bool is one too, and fails the range) with 3 <= n_terminal <= n - 1.
    auto window = OV_TRY(a.whole(n_terminal_arg));
    using ov::py::Tag;
    bool window_ok = n_terminal_arg.is(Tag::Int) || n_terminal_arg.is(Tag::BigInt) || n_terminal_arg.is(Tag::Bool);
    if (window_ok) window_ok = OV_TRY(a.le(a.i(3), window));
    if (window_ok) {
      auto last = OV_TRY(a.sub(n, a.i(1)));
      window_ok = OV_TRY(a.le(window, last));
    }
    OV_TRY(a.require(window_ok, MSG_N_TERMINAL));

    // The range check bounds n_terminal by the list length, so it fits a machine integer.
    const int64_t start = -a.machine_int(window);
    auto t_terminal = OV_TRY(a.slice_from(t, start));
    auto c_terminal = OV_TRY(a.slice_from(C, start));
    auto line = OV_TRY(loglinear_fit(a, t_terminal, c_terminal, "the terminal concentrations"));
    const bool declines = OV_TRY(a.lt(line.first, zero));
    OV_TRY(a.require(declines, MSG_NO_DECLINE));
    auto lambda_z = OV_TRY(a.neg(line.first));

    auto auc_last = OV_TRY(linear_trapezoids(a, ts, cs));

    auto c_last = OV_TRY(a.at(C, -1));
    auto tail = OV_TRY(a.div(c_last, lambda_z));
    auto auc_inf = OV_TRY(a.add(auc_last, tail));
    auto dose_mg = OV_TRY(a.mul(D, a.f(1000000.0)));
    auto cl = OV_TRY(a.div(dose_mg, auc_inf));
    auto ln2 = OV_TRY(a.template constant<&ln2_get>(LN2));
    auto t_half = OV_TRY(a.div(ln2, lambda_z));
    auto vz = OV_TRY(a.div(cl, lambda_z));
    return std::array{auc_last, lambda_z, t_half, auc_inf, cl, vz};
  }
};

}  // namespace

PyResult bmed_pk_nca_iv_bolus(const PyValue& D, const PyValue& t, const PyValue& C, const PyValue& n_terminal) {
  return compute<NcaIvBolus>(D, t, C, n_terminal);
}

}  // namespace bms
