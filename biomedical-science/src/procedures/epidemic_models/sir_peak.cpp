// SIR peak prevalence from the first integral of the system, and the peak time by tanh-sinh
// quadrature of a multi-precision integrand. Breakpoints at s0 - k i0 (k = 1000, 100, 10, 1)
// split the interval where the integrand grows steeply towards s0, near which i(s) falls to i0.
#include "bms/procedures/epidemic_models/sir_peak.h"

#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "bms/procedures/arith.h"
#include "bms/procedures/epidemic_models/seir_start.h"
#include "ov/py/builtins.h"
#include "ov/py/compare.h"
#include "ov/py/ops.h"
#include "ov/pymath/math_module.h"
#include "ov/pympf/mpf.h"
#include "ov/pympf/mpf_ops.h"
#include "ov/pympf/mpmath_module.h"

namespace bms {

namespace {

constexpr std::string_view MSG_NO_PEAK = "no epidemic peak: R0 s0 must exceed 1 (prevalence only falls)";
// 25 decimal digits: 86 bits.
constexpr int64_t PEAK_TIME_DIGITS = 25;

PyResult mp1(std::string_view name, const PyValue& x) {
  return ov::pympf::mpmath_call(name, std::span<const PyValue>(&x, 1));
}

// The counted operations of one integrand value: four products and quotients, three sums and
// differences, and the quotient of 1 (the logarithm counts none).
constexpr uint64_t INTEGRAND_STEPS = 9;

bool regular(mpfr_srcptr x) { return mpfr_regular_p(x) != 0; }

// The integrand's operations on the numbers themselves, without runtime values in between, in
// the general path's order: each operator as the mpf operators compute it (at the working
// precision + 64 bits, rounded to the working precision by mpf_round), the logarithm at the
// working precision. Nothing, with no step counted, unless s is a float, the captures are mpf
// numbers, the working precision lies above 53 bits and its operations fit MpfLocal, the budget
// holds the nine steps, and every value on the way is a finite non-zero number and the
// logarithm's argument positive, so that no operation can fail; the general path answers
// everything else.
std::optional<PyValue> integrand_direct(const PyValue& B, const PyValue& S0, const PyValue& I0, const PyValue& G,
                                        const PyValue& s) {
  using ov::py::Tag;
  using ov::pympf::MpfLocal;
  const uint64_t p = ov::py::py_context().mp_prec;
  if (!s.is(Tag::Float) || !B.is(Tag::Mpf) || !S0.is(Tag::Mpf) || !I0.is(Tag::Mpf) || !G.is(Tag::Mpf))
    return std::nullopt;
  if (p <= 53 || p + 64 > ov::pympf::MPF_LOCAL_BITS || !ov::py::work_room_for(INTEGRAND_STEPS)) return std::nullopt;
  const mpfr_srcptr b = ov::pympf::mpf_of(B).get(), s0 = ov::pympf::mpf_of(S0).get();
  const mpfr_srcptr i0 = ov::pympf::mpf_of(I0).get(), g = ov::pympf::mpf_of(G).get();
  if (!regular(b) || !regular(s0) || !regular(i0) || !regular(g)) return std::nullopt;
  MpfLocal x(64);
  mpfr_set_d(x.get(), s.as_float(), MPFR_RNDN);  // exact
  if (!regular(x.get())) return std::nullopt;

  const uint64_t w = p + 64;
  using Op = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_srcptr, mpfr_rnd_t);
  const auto apply = [p](Op op, MpfLocal& r, mpfr_srcptr a, mpfr_srcptr c) {
    op(r.get(), a, c, MPFR_RNDN);
    ov::pympf::mpf_round_in_place(r.get(), p);
    return regular(r.get());
  };
  MpfLocal bs(w), total(w), rest(w), ratio(w), log(p), lg(w), lgb(w), infected(w), den(w), out(w);
  if (!apply(mpfr_mul, bs, b, x.get()) || !apply(mpfr_add, total, s0, i0) ||
      !apply(mpfr_sub, rest, total.get(), x.get()) || !apply(mpfr_div, ratio, x.get(), s0) || mpfr_sgn(ratio.get()) < 0)
    return std::nullopt;
  if (!ov::pympf::mpf_log_fast(log.get(), ratio.get())) mpfr_log(log.get(), ratio.get(), MPFR_RNDN);
  if (!regular(log.get()) || !apply(mpfr_mul, lg, log.get(), g) || !apply(mpfr_div, lgb, lg.get(), b) ||
      !apply(mpfr_add, infected, rest.get(), lgb.get()) || !apply(mpfr_mul, den, bs.get(), infected.get()))
    return std::nullopt;
  mpfr_ui_div(out.get(), 1, den.get(), MPFR_RNDN);
  ov::pympf::mpf_round_in_place(out.get(), p);
  if (!regular(out.get())) return std::nullopt;

  ov::pympf::MpfNum value(w);
  mpfr_set(value.get(), out.get(), MPFR_RNDN);  // same precision: exact
  if (!ov::py::take_work_steps(INTEGRAND_STEPS)) ov::py::internal_failure("sir_peak_integrand: the budget changed");
  return ov::pympf::new_mpf_value(std::move(value));
}

}  // namespace

PyValue sir_peak_integrand(PyValue B, PyValue S0, PyValue I0, PyValue G) {
  return PyValue::new_function([B = std::move(B), S0 = std::move(S0), I0 = std::move(I0),
                                G = std::move(G)](std::span<const PyValue> args) -> PyResult {
    using namespace ov::py;
    if (!args.empty()) {
      if (std::optional<PyValue> direct = integrand_direct(B, S0, I0, G, args[0])) return std::move(*direct);
    }
    const PyValue s = args.empty() ? PyValue::none() : args[0];
    PyValue bs = OV_TRY(py_mul(B, s));
    PyValue total = OV_TRY(py_add(S0, I0));
    PyValue rest = OV_TRY(py_sub(total, s));
    PyValue ratio = OV_TRY(py_truediv(s, S0));
    PyValue log = OV_TRY(mp1("log", ratio));
    PyValue lg = OV_TRY(py_mul(log, G));
    PyValue lgb = OV_TRY(py_truediv(lg, B));
    PyValue infected = OV_TRY(py_add(rest, lgb));
    PyValue den = OV_TRY(py_mul(bs, infected));
    return py_truediv(PyValue::from_int(1), den);
  });
}

PyResult _sir_peak_time(const PyValue& beta, const PyValue& gamma, const PyValue& s0, const PyValue& i0) {
  using namespace ov::py;
  const uint64_t saved = OV_TRY(ov::pympf::mp_set_workprec("workdps", PyValue::from_int(PEAK_TIME_DIGITS)));
  const ov::pympf::PrecisionRestore restore(saved);

  PyValue B = OV_TRY(mp1("mpf", beta));
  PyValue G = OV_TRY(mp1("mpf", gamma));
  PyValue S0 = OV_TRY(mp1("mpf", s0));
  PyValue I0 = OV_TRY(mp1("mpf", i0));
  PyValue lo = OV_TRY(py_truediv(G, B));

  std::vector<PyValue> points = {lo};
  for (int64_t k : {1000, 100, 10, 1}) {
    PyValue offset = OV_TRY(py_mul(I0, PyValue::from_int(k)));
    PyValue point = OV_TRY(py_sub(S0, offset));
    PyValue inside = OV_TRY(py_lt(lo, point));
    if (inside.as_bool()) points.push_back(std::move(point));
  }
  points.push_back(S0);

  const std::array<PyValue, 2> quad_args = {sir_peak_integrand(B, S0, I0, G), PyValue::new_list(std::move(points))};
  PyValue r = OV_TRY(ov::pympf::mpmath_call("quad", quad_args));
  return py_float(r);
}

namespace {

struct SirPeak {
  static constexpr std::array KEYS = {std::string_view("i_max"), std::string_view("t_peak")};
  // The peak time is a quadrature of multi-precision numbers, so every request runs on values.
  static constexpr bool ON_VALUES_ONLY = true;

  static Outputs<ValueArith, 2> body(ValueArith& a, const PyValue& beta_arg, const PyValue& gamma_arg,
                                     const PyValue& s0_arg, const PyValue& i0_arg) {
    auto beta = OV_TRY(a.num(beta_arg));
    auto gamma = OV_TRY(a.num(gamma_arg));
    auto s0 = OV_TRY(a.num(s0_arg));
    auto i0 = OV_TRY(a.num(i0_arg));
    OV_TRY(a.positive("beta and gamma", {beta, gamma}));
    OV_TRY(sir_start_check(a, s0, i0));

    auto R0 = OV_TRY(a.div(beta, gamma));
    auto r0s0 = OV_TRY(a.mul(R0, s0));
    auto threshold = OV_TRY(a.add(a.f(1.0), a.f(1e-06)));
    // threshold < R0 s0, which also refuses a NaN product.
    const bool grows = OV_TRY(a.lt(threshold, r0s0));
    OV_TRY(a.require(grows, MSG_NO_PEAK));

    auto total = OV_TRY(a.add(s0, i0));
    auto r0s0_again = OV_TRY(a.mul(R0, s0));
    auto log = OV_TRY(a.fn(MathFn::Log, r0s0_again));
    auto numer = OV_TRY(a.add(a.f(1.0), log));
    auto drop = OV_TRY(a.div(numer, R0));
    auto i_max = OV_TRY(a.sub(total, drop));

    auto t_peak = OV_TRY(_sir_peak_time(beta, gamma, s0, i0));
    return std::array{i_max, t_peak};
  }
};

}  // namespace

PyResult bmed_epi_sir_peak(const PyValue& beta, const PyValue& gamma, const PyValue& s0, const PyValue& i0) {
  return compute<SirPeak>(beta, gamma, s0, i0);
}

}  // namespace bms
