// Two-compartment models: backwards from a fitted biexponential curve to the micro-constants,
// and forwards from the micro-constants to the curve. The smaller exponent is taken as the
// product of the roots over the larger one, which keeps it accurate when it is much smaller.
#include "bms/procedures/pharmacokinetic_models/two_compartment.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "bms/procedures/float_fast.h"
#include "bms/procedures/reused_outputs.h"
#include "ov/py/compare.h"
#include "ov/py/ops.h"
#include "ov/pymath/math_module.h"

namespace bms {

namespace {

constexpr std::string_view MSG_ALPHA_BETA = "alpha must exceed beta";
constexpr std::string_view MSG_DEGENERATE = "the two exponents coincide (degenerate model)";

}  // namespace

PyResult bmed_pk_two_compartment_micro_constants(const PyValue& D, const PyValue& A, const PyValue& alpha,
                                                 const PyValue& B, const PyValue& beta) {
  using namespace ov::py;
  if (const auto x = float_args(D, A, alpha, B, beta)) {
    const auto [d, a, al, b, be] = *x;
    CountedF64 c;
    if (positive_f64(c, *x) && c.lt(c.mul(be, c.add(1.0, 1e-09)), al)) {
      const double V1 = c.div(d, c.add(a, b));
      const double weighted = c.add(c.mul(a, be), c.mul(b, al));
      const double k21 = c.div(weighted, c.add(a, b));
      const double k10 = c.div(c.mul(al, be), k21);
      const double k12 = c.sub(c.sub(c.add(al, be), k21), k10);
      const double CL = c.mul(k10, V1);
      const double Vss = c.mul(V1, c.add(1.0, c.div(k12, k21)));
      if (c.finish()) {
        thread_local ReusedFloatOutputs<6> outputs({"V1", "k10", "k12", "k21", "CL", "Vss"});
        return outputs({V1, k10, k12, k21, CL, Vss});
      }
    }
  }
  OV_TRY(_positive("D, A, alpha, B and beta", {D, A, alpha, B, beta}));
  PyValue factor = OV_TRY(py_add(PyValue::from_int(1), PyValue::from_float(1e-09)));
  PyValue beta_up = OV_TRY(py_mul(beta, factor));
  PyValue ordered = OV_TRY(py_lt(beta_up, alpha));
  OV_TRY(_require(ordered.as_bool(), MSG_ALPHA_BETA));

  PyValue sum = OV_TRY(py_add(A, B));
  PyValue V1 = OV_TRY(py_truediv(D, sum));
  PyValue a_beta = OV_TRY(py_mul(A, beta));
  PyValue b_alpha = OV_TRY(py_mul(B, alpha));
  PyValue weighted = OV_TRY(py_add(a_beta, b_alpha));
  PyValue sum_again = OV_TRY(py_add(A, B));
  // Both products underflowing to zero makes k21 a zero divisor below: ZeroDivision, not a refusal.
  PyValue k21 = OV_TRY(py_truediv(weighted, sum_again));
  PyValue product = OV_TRY(py_mul(alpha, beta));
  PyValue k10 = OV_TRY(py_truediv(product, k21));
  PyValue rates = OV_TRY(py_add(alpha, beta));
  PyValue rest = OV_TRY(py_sub(rates, k21));
  PyValue k12 = OV_TRY(py_sub(rest, k10));
  PyValue CL = OV_TRY(py_mul(k10, V1));
  PyValue ratio = OV_TRY(py_truediv(k12, k21));
  PyValue scale = OV_TRY(py_add(PyValue::from_float(1.0), ratio));
  PyValue Vss = OV_TRY(py_mul(V1, scale));
  return _finish(output_dict({{"V1", std::move(V1)},
                              {"k10", std::move(k10)},
                              {"k12", std::move(k12)},
                              {"k21", std::move(k21)},
                              {"CL", std::move(CL)},
                              {"Vss", std::move(Vss)}}));
}

PyResult bmed_pk_two_compartment_bolus(const PyValue& D, const PyValue& V1, const PyValue& k10, const PyValue& k12,
                                       const PyValue& k21, const PyValue& t) {
  using namespace ov::py;
  using ov::pymath::math_exp;
  using ov::pymath::math_sqrt;
  if (const auto x = float_args(D, V1, k10, k12, k21, t)) {
    const auto [d, v1, k10v, k12v, k21v, tv] = *x;
    CountedF64 c;
    if (positive_f64(c, std::array{d, v1, k10v, k12v, k21v}) && std::isfinite(tv) && c.le(0.0, tv)) {
      const double s = c.add(c.add(k10v, k12v), k21v);
      const double disc = c.sub(c.mul(s, s), c.mul(c.mul(4.0, k10v), k21v));
      const double root = c.sqrt(c.max2(0.0, disc));
      const double alpha = c.div(c.add(s, root), 2.0);
      const double beta = c.div(c.mul(k10v, k21v), alpha);
      // Exponents too close are refused by the general path.
      if (c.ok && c.lt(c.mul(1e-09, alpha), c.sub(alpha, beta))) {
        const double C0 = c.div(d, v1);
        const double A = c.div(c.mul(C0, c.sub(alpha, k21v)), c.sub(alpha, beta));
        const double B = c.div(c.mul(C0, c.sub(k21v, beta)), c.sub(alpha, beta));
        const double term_a = c.mul(A, c.exp(c.mul(-alpha, tv)));
        const double term_b = c.mul(B, c.exp(c.mul(-beta, tv)));
        const double C = c.add(term_a, term_b);
        if (c.finish()) {
          thread_local ReusedFloatOutputs<5> outputs({"alpha", "beta", "A", "B", "C"});
          return outputs({alpha, beta, A, B, C});
        }
      }
    }
  }
  OV_TRY(_positive("D, V1, k10, k12 and k21", {D, V1, k10, k12, k21}));
  OV_TRY(_nonnegative("the time t", {t}));

  PyValue partial = OV_TRY(py_add(k10, k12));
  PyValue s = OV_TRY(py_add(partial, k21));
  PyValue s2 = OV_TRY(py_mul(s, s));
  PyValue four_k10 = OV_TRY(py_mul(PyValue::from_float(4.0), k10));
  PyValue prod = OV_TRY(py_mul(four_k10, k21));
  PyValue disc = OV_TRY(py_sub(s2, prod));
  // A discriminant that rounding made negative counts as zero; max keeps 0.0 on a tie.
  const std::array<PyValue, 2> clamp{PyValue::from_float(0.0), disc};
  PyValue disc_pos = OV_TRY(py_min_max(clamp, true));
  PyValue root = OV_TRY(math_sqrt(disc_pos));
  PyValue top = OV_TRY(py_add(s, root));
  PyValue alpha = OV_TRY(py_truediv(top, PyValue::from_float(2.0)));
  PyValue k10_k21 = OV_TRY(py_mul(k10, k21));
  PyValue beta = OV_TRY(py_truediv(k10_k21, alpha));

  PyValue tol = OV_TRY(py_mul(PyValue::from_float(1e-09), alpha));
  PyValue spread = OV_TRY(py_sub(alpha, beta));
  PyValue apart = OV_TRY(py_lt(tol, spread));
  OV_TRY(_require(apart.as_bool(), MSG_DEGENERATE));

  PyValue C0 = OV_TRY(py_truediv(D, V1));
  PyValue fast = OV_TRY(py_sub(alpha, k21));
  PyValue a_num = OV_TRY(py_mul(C0, fast));
  PyValue a_den = OV_TRY(py_sub(alpha, beta));
  PyValue A = OV_TRY(py_truediv(a_num, a_den));
  PyValue slow = OV_TRY(py_sub(k21, beta));
  PyValue b_num = OV_TRY(py_mul(C0, slow));
  PyValue b_den = OV_TRY(py_sub(alpha, beta));
  PyValue B = OV_TRY(py_truediv(b_num, b_den));

  PyValue neg_alpha = OV_TRY(py_neg(alpha));
  PyValue x_alpha = OV_TRY(py_mul(neg_alpha, t));
  PyValue e_alpha = OV_TRY(math_exp(x_alpha));
  PyValue term_a = OV_TRY(py_mul(A, e_alpha));
  PyValue neg_beta = OV_TRY(py_neg(beta));
  PyValue x_beta = OV_TRY(py_mul(neg_beta, t));
  PyValue e_beta = OV_TRY(math_exp(x_beta));
  PyValue term_b = OV_TRY(py_mul(B, e_beta));
  PyValue C = OV_TRY(py_add(term_a, term_b));
  return _finish(output_dict({{"alpha", std::move(alpha)},
                              {"beta", std::move(beta)},
                              {"A", std::move(A)},
                              {"B", std::move(B)},
                              {"C", std::move(C)}}));
}

}  // namespace bms
