// The neuron models' physical constants (molar gas constant, Faraday constant), g(u), the
// function through which every x/(1 - e^(-x)) of the topic is written, and the decay e^(-x/scale).
#pragma once

#include <cstddef>
#include <vector>

#include "bms/procedures/arith.h"
#include "bms/procedures/framework.h"
#include "ov/py/compare.h"
#include "ov/py/context.h"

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

// Whether two answers hold the same: outputs as same_outputs compares them, anything else of the
// same kind, floats bit for bit.
bool same_answer(const PyValue& fast, const PyValue& again);

// run(arith) on doubles first where the fast paths may run, as compute runs a body, and on
// runtime values where the doubles decline or the budget does not hold their steps; answer()
// makes the result of either a runtime value. For the topic's helpers that the procedures call
// one value at a time and for answers that are not all floats. With asserts on, every double
// answer is made again on runtime values and must agree in every bit and every step.
template <class Run, class Answer>
PyResult on_doubles_first(const Run& run, const Answer& answer) {
  ValueArith values;
  if (t_double_arith && ov::py::detail::compare_guard_open()) {
    DoubleArith d;
    const auto out = run(d);
    if (out && ov::py::take_work_steps(d.steps())) {
      PyValue fast = OV_TRY(answer(*out));
      ++t_double_answers;
#if defined(OV_ASSERTS) && OV_ASSERTS
      ov::py::PyContext& c = ov::py::py_context();
      const ov::py::PyContext kept = c;
      c.work_count -= d.steps();
      const auto again = run(values);
      const PyResult again_answer = again ? answer(*again) : PyResult(std::unexpected(again.error()));
      const uint64_t steps = c.work_count - (kept.work_count - d.steps());
      c = kept;
      OV_ASSERT(again_answer.has_value() && steps == d.steps() && same_answer(fast, *again_answer));
#endif
      return fast;
    }
  }
  auto out = OV_TRY(run(values));
  return answer(out);
}

// The items of an iterable that must hold exactly `count` of them, as a tuple unpacking takes
// them: Value "unpack" on any other count.
ov::py::Result<std::vector<PyValue>> unpack_exact(const PyValue& v, size_t count);

}  // namespace bms
