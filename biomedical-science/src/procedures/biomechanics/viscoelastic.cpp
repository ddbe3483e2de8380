// Step responses of the standard linear solid and the Kelvin-Voigt element. The exponents are
// never positive (the checks make every modulus, viscosity and time non-negative), so exp and
// expm1 cannot overflow; sums and products beyond binary64 become infinities and are returned
// as they are.
#include "bms/procedures/biomechanics/viscoelastic.h"

#include "bms/procedures/biomechanics/float_checks.h"
#include "bms/procedures/float_fast.h"
#include "bms/procedures/reused_outputs.h"
#include "ov/py/ops.h"
#include "ov/pymath/math_module.h"

namespace bms {

namespace {

constexpr std::string_view TIME_WHAT = "the time t";

}  // namespace

PyResult bmed_sls_stress_relaxation(const PyValue& eps0, const PyValue& E_inf, const PyValue& E1, const PyValue& eta,
                                    const PyValue& t) {
  using namespace ov::py;
  // Floats that pass the checks (five steps), then six more: (-E1) * t, / eta, E1 * decay,
  // E_inf + arm, eps0 * modulus, eps0 * E_inf.
  if (const auto x = float_args(eps0, E_inf, E1, eta, t)) {
    const auto [e0, ei, e1, et, tv] = *x;
    CountedF64 c;
    if (positive_f64(c, {e0, ei, e1, et}) && nonnegative_f64(c, {tv})) {
      const double exponent = c.div(c.mul(-e1, tv), et);
      const double decay = c.exp(exponent);
      const double modulus = c.add(ei, c.mul(e1, decay));
      const double stress = c.mul(e0, modulus);
      const double stress_inf = c.mul(e0, ei);
      if (c.finish()) {
        thread_local ReusedFloatOutputs<2> outputs({"stress", "stress_inf"});
        return outputs({stress, stress_inf});
      }
    }
  }
  OV_TRY(_positive("eps0, E_inf, E1 and eta", {eps0, E_inf, E1, eta}));
  OV_TRY(_nonnegative(TIME_WHAT, {t}));
  PyValue neg_e1 = OV_TRY(py_neg(E1));
  PyValue prod = OV_TRY(py_mul(neg_e1, t));
  PyValue exponent = OV_TRY(py_truediv(prod, eta));
  PyValue decay = OV_TRY(ov::pymath::math_exp(exponent));
  PyValue arm = OV_TRY(py_mul(E1, decay));
  PyValue modulus = OV_TRY(py_add(E_inf, arm));
  PyValue stress = OV_TRY(py_mul(eps0, modulus));
  PyValue stress_inf = OV_TRY(py_mul(eps0, E_inf));
  return _finish(output_dict({{"stress", std::move(stress)}, {"stress_inf", std::move(stress_inf)}}));
}

PyResult bmed_sls_creep(const PyValue& sigma, const PyValue& E_inf, const PyValue& E1, const PyValue& eta,
                        const PyValue& t) {
  using namespace ov::py;
  // Floats that pass the checks (five steps), then eleven more; a zero E_inf * E1 or tau_c is
  // the general path's ZeroDivision.
  if (const auto x = float_args(sigma, E_inf, E1, eta, t)) {
    const auto [sg, ei, e1, et, tv] = *x;
    CountedF64 c;
    if (positive_f64(c, {sg, ei, e1, et}) && nonnegative_f64(c, {tv})) {
      const double tau_c = c.div(c.mul(et, c.add(ei, e1)), c.mul(ei, e1));
      const double strain_inf = c.div(sg, ei);
      const double instant = c.div(sg, c.add(ei, e1));
      const double span = c.sub(strain_inf, instant);
      const double factor = c.exp(c.div(-tv, tau_c));
      const double strain = c.sub(strain_inf, c.mul(span, factor));
      if (c.finish()) {
        thread_local ReusedFloatOutputs<2> outputs({"strain", "strain_inf"});
        return outputs({strain, strain_inf});
      }
    }
  }
  OV_TRY(_positive("sigma, E_inf, E1 and eta", {sigma, E_inf, E1, eta}));
  OV_TRY(_nonnegative(TIME_WHAT, {t}));
  PyValue springs = OV_TRY(py_add(E_inf, E1));
  PyValue tau_num = OV_TRY(py_mul(eta, springs));
  PyValue tau_den = OV_TRY(py_mul(E_inf, E1));
  // Moduli at the bottom of binary64 can make E_inf*E1 or tau_c zero: ZeroDivision, an internal
  // error rather than a refusal.
  PyValue tau_c = OV_TRY(py_truediv(tau_num, tau_den));
  PyValue strain_inf = OV_TRY(py_truediv(sigma, E_inf));
  PyValue springs_again = OV_TRY(py_add(E_inf, E1));
  PyValue instant = OV_TRY(py_truediv(sigma, springs_again));
  PyValue span = OV_TRY(py_sub(strain_inf, instant));
  PyValue neg_t = OV_TRY(py_neg(t));
  PyValue exponent = OV_TRY(py_truediv(neg_t, tau_c));
  PyValue factor = OV_TRY(ov::pymath::math_exp(exponent));
  PyValue pending = OV_TRY(py_mul(span, factor));
  PyValue strain = OV_TRY(py_sub(strain_inf, pending));
  return _finish(output_dict({{"strain", std::move(strain)}, {"strain_inf", std::move(strain_inf)}}));
}

PyResult bmed_kelvin_voigt_creep(const PyValue& sigma, const PyValue& E, const PyValue& eta, const PyValue& t) {
  using namespace ov::py;
  // Floats that pass the checks (four steps), then sigma / E, (-E) * t, / eta and the product:
  // eight in all.
  if (const auto x = float_args(sigma, E, eta, t)) {
    const auto [sg, e, et, tv] = *x;
    CountedF64 c;
    if (positive_f64(c, {sg, e, et}) && nonnegative_f64(c, {tv})) {
      const double final_strain = c.div(sg, e);
      const double m = c.fn(ov::pymath::MathFn::Expm1, c.div(c.mul(-e, tv), et));
      const double strain = c.mul(final_strain, -m);
      if (c.finish()) {
        thread_local ReusedFloatOutputs<1> outputs({"strain"});
        return outputs({strain});
      }
    }
  }
  OV_TRY(_positive("sigma, E and eta", {sigma, E, eta}));
  OV_TRY(_nonnegative(TIME_WHAT, {t}));
  PyValue final_strain = OV_TRY(py_truediv(sigma, E));
  PyValue neg_e = OV_TRY(py_neg(E));
  PyValue prod = OV_TRY(py_mul(neg_e, t));
  PyValue exponent = OV_TRY(py_truediv(prod, eta));
  // 1 - exp(x) as -expm1(x): full relative precision at small times.
  PyValue m = OV_TRY(ov::pymath::math_expm1(exponent));
  PyValue rise = OV_TRY(py_neg(m));
  PyValue strain = OV_TRY(py_mul(final_strain, rise));
  return _finish(output_dict({{"strain", std::move(strain)}}));
}

}  // namespace bms
