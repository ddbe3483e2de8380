// SEIR peak: the checks, then the Taylor-series integrator in time scaled by 1/gamma (so its
// parameters are R0 = beta/gamma and k = sigma/gamma), and the peak time back in seconds.
#include "bms/procedures/epidemic_models/seir_peak.h"

#include <array>
#include <string_view>
#include <vector>

#include "bms/procedures/arith.h"
#include "bms/procedures/epidemic_models/seir_start.h"
#include "bms/procedures/epidemic_models/seir_taylor.h"
#include "ov/py/iter.h"

namespace bms {

namespace {

constexpr std::string_view MSG_NOBODY_INFECTED = "an epidemic needs e0 + i0 > 0";
constexpr std::string_view MSG_NO_PEAK = "no epidemic peak: R0 s0 must exceed 1";
constexpr std::string_view MSG_NO_RISE = "the infectious fraction never rises above its initial value";
constexpr int64_t TAYLOR_ORDER = 26;

// (tau, s, e, i) at the peak.
ov::py::Result<std::array<PyValue, 4>> taylor_peak(const PyValue& R0, const PyValue& k, const PyValue& s0,
                                                   const PyValue& e0, const PyValue& i0) {
  PyValue peak = OV_TRY(_seir_taylor_peak(R0, k, s0, e0, i0, PyValue::from_int(TAYLOR_ORDER)));
  const std::vector<PyValue> parts = OV_TRY(ov::py::value_iter(peak));
  if (parts.size() != 4) return ov::py::value_error("unpack");
  return std::array{parts[0], parts[1], parts[2], parts[3]};
}

struct SeirPeak {
  static constexpr std::array KEYS = {std::string_view("t_peak"), std::string_view("i_max"),
                                      std::string_view("s_at_peak"), std::string_view("e_at_peak")};
  // The Taylor integrator runs on runtime values, so every request runs on values.
  static constexpr bool ON_VALUES_ONLY = true;

  static Outputs<ValueArith, 4> body(ValueArith& a, const PyValue& beta_arg, const PyValue& sigma_arg,
                                     const PyValue& gamma_arg, const PyValue& s0_arg, const PyValue& e0_arg,
                                     const PyValue& i0_arg) {
    auto beta = OV_TRY(a.num(beta_arg));
    auto sigma = OV_TRY(a.num(sigma_arg));
    auto gamma = OV_TRY(a.num(gamma_arg));
    auto s0 = OV_TRY(a.num(s0_arg));
    auto e0 = OV_TRY(a.num(e0_arg));
    auto i0 = OV_TRY(a.num(i0_arg));
    OV_TRY(a.positive("beta, sigma and gamma", {beta, sigma, gamma}));
    OV_TRY(seir_start_check(a, s0, e0, i0, MSG_NOBODY_INFECTED));

    auto R0 = OV_TRY(a.div(beta, gamma));
    auto threshold = OV_TRY(a.add(a.f(1.0), a.f(1e-06)));
    auto r0s0 = OV_TRY(a.mul(R0, s0));
    const bool grows = OV_TRY(a.lt(threshold, r0s0));
    OV_TRY(a.require(grows, MSG_NO_PEAK));

    auto k = OV_TRY(a.div(sigma, gamma));
    const auto [tau, s, e, i] = OV_TRY(taylor_peak(R0, k, s0, e0, i0));

    // A maximum within a relative 1e-9 of i0 is the start itself, not a rise.
    auto factor = OV_TRY(a.add(a.i(1), a.f(1e-09)));
    auto floor = OV_TRY(a.mul(i0, factor));
    const bool rises = OV_TRY(a.lt(floor, i));
    OV_TRY(a.require(rises, MSG_NO_RISE));

    auto t_peak = OV_TRY(a.div(tau, gamma));
    return std::array{t_peak, i, s, e};
  }
};

}  // namespace

PyResult bmed_epi_seir_peak(const PyValue& beta, const PyValue& sigma, const PyValue& gamma, const PyValue& s0,
                            const PyValue& e0, const PyValue& i0) {
  return compute<SeirPeak>(beta, sigma, gamma, s0, e0, i0);
}

}  // namespace bms
