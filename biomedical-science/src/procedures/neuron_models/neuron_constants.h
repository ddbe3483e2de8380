// The neuron models' physical constants (molar gas constant, Faraday constant), g(u), the
// function through which every x/(1 - e^(-x)) of the topic is written, and the decay e^(-x/scale).
#pragma once

#include <cstddef>
#include <vector>

#include "bms/procedures/arith.h"
#include "bms/procedures/framework.h"

namespace bms {

inline constexpr double GAS_CONSTANT = 8.31446261815324;  // J/(mol K), N_A k
inline constexpr double FARADAY = 96485.33212331001;      // C/mol, N_A e

// The per-thread cells' initialisers and readers: each read answers a new float.
PyResult gas_constant_init();
PyResult gas_constant_get();
PyResult faraday_init();
PyResult faraday_get();

// g(u) = u / (1 - e^(-u)), exactly 1.0 when u equals 0 (also -0.0 and the int 0). The
// denominator comes from expm1, so small |u| keeps full precision; u below about -709.78 ends
// in the exponential's Overflow error.
template <class A>
inline typename A::template Result<typename A::Num> ghk_g(A& a, const typename A::Num& u) {
  // No threshold on |u|: only the removable singularity itself is taken out.
  if (a.eq(u, a.i(0))) return a.f(1.0);
  auto s = OV_TRY(a.neg(u));
  auto t = OV_TRY(a.fn(MathFn::Expm1, s));
  auto q = OV_TRY(a.neg(t));
  return a.div(u, q);
}
// The same on runtime values.
PyResult _ghk_g(const PyValue& u);

// exp((-x) / scale), the negation first.
template <class A>
typename A::template Result<typename A::Num> decay_over(A& a, const typename A::Num& x, const typename A::Num& scale) {
  auto n = OV_TRY(a.neg(x));
  auto q = OV_TRY(a.div(n, scale));
  return a.fn(MathFn::Exp, q);
}

// The items of an iterable that must hold exactly `count` of them, as a tuple unpacking takes
// them: Value "unpack" on any other count.
ov::py::Result<std::vector<PyValue>> unpack_exact(const PyValue& v, size_t count);

}  // namespace bms
