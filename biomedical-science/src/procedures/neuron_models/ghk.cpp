// The GHK voltage and current equations. The current is written as P z F (C_in g(u) -
// C_out g(-u)) so that V = 0 needs no special case and small potentials lose no digits.
#include "bms/procedures/neuron_models/ghk.h"

#include <cmath>
#include <optional>
#include <utility>

#include "bms/procedures/float_fast.h"
#include "bms/procedures/reused_outputs.h"
#include "bms/procedures/neuron_models/hh_rates.h"
#include "bms/procedures/neuron_models/neuron_constants.h"
#include "ov/py/builtins.h"
#include "ov/py/compare.h"
#include "ov/py/ops.h"
#include "ov/pymath/math_module.h"

namespace bms {

namespace {

using ov::py::py_add;
using ov::py::py_mul;
using ov::py::py_neg;
using ov::py::py_sub;
using ov::py::py_truediv;
using ov::py::Tag;

constexpr std::string_view MSG_VALENCE = "z is a nonzero whole number from -3 to 3";

// P1 c1 + P2 c2 + P3 c3, summed from the left.
PyResult weighted_sum(const PyValue& p1, const PyValue& c1, const PyValue& p2, const PyValue& c2, const PyValue& p3,
                      const PyValue& c3) {
  PyValue a = OV_TRY(py_mul(p1, c1));
  PyValue b = OV_TRY(py_mul(p2, c2));
  PyValue c = OV_TRY(py_mul(p3, c3));
  PyValue ab = OV_TRY(py_add(a, b));
  return py_add(ab, c);
}

// An int, big int or bool, not 0, with |z| <= 3; a float never passes, even a whole one.
ov::py::Result<bool> valid_valence(const PyValue& z) {
  if (!(z.is(Tag::Int) || z.is(Tag::BigInt) || z.is(Tag::Bool))) return false;
  if (ov::py::value_eq(z, PyValue::from_int(0))) return false;
  PyValue magnitude = OV_TRY(ov::py::py_abs(z));
  PyValue small = OV_TRY(ov::py::py_le(magnitude, PyValue::from_int(3)));
  return small.as_bool();
}

// The voltage on binary64 numbers for ten floats that pass their checks: the ten tests, the two
// weighted sums (five steps each) and the four steps of the prefactor and the product, 24 steps.
std::optional<PyValue> voltage_f64(const PyValue& T, const PyValue& PK, const PyValue& PNa, const PyValue& PCl,
                                   const PyValue& K_o, const PyValue& K_i, const PyValue& Na_o, const PyValue& Na_i,
                                   const PyValue& Cl_o, const PyValue& Cl_i) {
  const auto a = float_args(T, PK, PNa, PCl, K_o, K_i, Na_o, Na_i, Cl_o, Cl_i);
  if (!a) return std::nullopt;
  for (double v : *a)
    if (!std::isfinite(v)) return std::nullopt;
  const auto [t, pk, pna, pcl, ko, ki, nao, nai, clo, cli] = *a;
  if (!(0 < t && 0 < pk && 0 <= pna && 0 <= pcl && 0 < ko && 0 < ki && 0 < nao && 0 < nai && 0 < clo && 0 < cli))
    return std::nullopt;
  CountedF64 c;
  c.steps += 10;
  const auto weighted_sum_f64 = [&](double p1, double c1, double p2, double c2, double p3, double c3) {
    const double x = c.mul(p1, c1), y = c.mul(p2, c2), z = c.mul(p3, c3);
    return c.add(c.add(x, y), z);
  };
  const double numerator = weighted_sum_f64(pk, ko, pna, nao, pcl, cli);
  const double denominator = weighted_sum_f64(pk, ki, pna, nai, pcl, clo);
  const double prefactor = c.div(c.mul(GAS_CONSTANT, t), FARADAY);
  const double v_m = c.mul(prefactor, c.log(c.div(numerator, denominator)));
  if (!c.finish()) return std::nullopt;
  thread_local ReusedFloatOutputs<1> outputs({"V_m"});
  return outputs({v_m});
}

// The current density on binary64 numbers for float P, C_in, C_out, V and T and an int z that
// pass their checks: the five tests, the six steps of u and s, the two products of g, the
// difference and the product, 15 steps, and one more for each g whose argument is not zero.
std::optional<PyValue> current_f64(const PyValue& P, const PyValue& z, const PyValue& C_in, const PyValue& C_out,
                                   const PyValue& V, const PyValue& T) {
  const auto a = float_args(P, C_in, C_out, V, T);
  if (!a || !z.is(Tag::Int)) return std::nullopt;
  const int64_t valence = z.as_int();
  const auto [p, c_in, c_out, v, t] = *a;
  if (!(valence != 0 && -3 <= valence && valence <= 3 && std::isfinite(p) && std::isfinite(c_in) &&
        std::isfinite(c_out) && std::isfinite(v) && std::isfinite(t) && 0 < p && 0 < t && 0 <= c_in && 0 <= c_out))
    return std::nullopt;
  CountedF64 c;
  c.steps += 5;
  const double zv = static_cast<double>(valence);
  const double u = c.div(c.mul(c.mul(zv, FARADAY), v), c.mul(GAS_CONSTANT, t));
  const double s = c.mul(c.mul(p, zv), FARADAY);
  const double in = c.mul(c_in, ghk_g_f64(u, c));
  const double out = c.mul(c_out, ghk_g_f64(-u, c));
  const double current = c.mul(s, c.sub(in, out));
  if (!c.finish()) return std::nullopt;
  thread_local ReusedFloatOutputs<1> outputs({"I"});
  return outputs({current});
}

}  // namespace

PyResult bmed_ghk_voltage(const PyValue& T, const PyValue& PK, const PyValue& PNa, const PyValue& PCl,
                          const PyValue& K_o, const PyValue& K_i, const PyValue& Na_o, const PyValue& Na_i,
                          const PyValue& Cl_o, const PyValue& Cl_i) {
  if (std::optional<PyValue> fast = voltage_f64(T, PK, PNa, PCl, K_o, K_i, Na_o, Na_i, Cl_o, Cl_i))
    return std::move(*fast);
  OV_TRY(_positive("the temperature T and PK", {T, PK}));
  OV_TRY(_nonnegative("PNa and PCl", {PNa, PCl}));
  OV_TRY(_positive("every concentration", {K_o, K_i, Na_o, Na_i, Cl_o, Cl_i}));
  // Chloride is an anion: its inside concentration belongs with the cations' outside ones.
  PyValue numerator = OV_TRY(weighted_sum(PK, K_o, PNa, Na_o, PCl, Cl_i));
  PyValue denominator = OV_TRY(weighted_sum(PK, K_i, PNa, Na_i, PCl, Cl_o));
  PyValue r = OV_TRY(gas_constant_get());
  PyValue rt = OV_TRY(py_mul(r, T));
  PyValue faraday = OV_TRY(faraday_get());
  PyValue prefactor = OV_TRY(py_truediv(rt, faraday));
  PyValue ratio = OV_TRY(py_truediv(numerator, denominator));
  PyValue log_ratio = OV_TRY(ov::pymath::math_log(ratio));
  PyValue v_m = OV_TRY(py_mul(prefactor, log_ratio));
  return _finish(output_dict({{"V_m", std::move(v_m)}}));
}

PyResult bmed_ghk_current_density(const PyValue& P, const PyValue& z, const PyValue& C_in, const PyValue& C_out,
                                  const PyValue& V, const PyValue& T) {
  if (std::optional<PyValue> fast = current_f64(P, z, C_in, C_out, V, T)) return std::move(*fast);
  OV_TRY(_positive("the permeability P and the temperature T", {P, T}));
  bool valence_ok = OV_TRY(valid_valence(z));
  OV_TRY(_require(valence_ok, MSG_VALENCE));
  OV_TRY(_nonnegative("the concentrations", {C_in, C_out}));
  OV_TRY(_finite("the voltage V", {V}));

  PyValue faraday = OV_TRY(faraday_get());
  PyValue zf = OV_TRY(py_mul(z, faraday));
  PyValue zfv = OV_TRY(py_mul(zf, V));
  PyValue r = OV_TRY(gas_constant_get());
  PyValue rt = OV_TRY(py_mul(r, T));
  PyValue u = OV_TRY(py_truediv(zfv, rt));

  PyValue pz = OV_TRY(py_mul(P, z));
  PyValue faraday_again = OV_TRY(faraday_get());
  PyValue s = OV_TRY(py_mul(pz, faraday_again));

  // |u| beyond about 709.78 overflows one of the two exponentials: Overflow, not a refusal.
  PyValue g_u = OV_TRY(_ghk_g(u));
  PyValue a = OV_TRY(py_mul(C_in, g_u));
  PyValue neg_u = OV_TRY(py_neg(u));
  PyValue g_neg = OV_TRY(_ghk_g(neg_u));
  PyValue b = OV_TRY(py_mul(C_out, g_neg));
  PyValue diff = OV_TRY(py_sub(a, b));
  PyValue current = OV_TRY(py_mul(s, diff));
  return _finish(output_dict({{"I", std::move(current)}}));
}

}  // namespace bms
