// The per-thread runtime state: the work budget and the multi-precision working precision.
// Each module's caches (compiled patterns, mpf constants) are thread-locals of their own.
#pragma once

#include <cstdint>

#include "ov/py/error.h"

namespace ov::py {

struct PyContext {
  uint64_t work_count = 0;           // counted operations so far; never reset
  uint64_t work_limit = UINT64_MAX;  // all ones: no limit
  bool work_limit_hit = false;       // set when a counted operation was refused
  uint64_t mp_prec = 53;             // multi-precision working precision in bits; never 0
};

inline thread_local PyContext t_py_context;

inline PyContext& py_context() { return t_py_context; }

// The refusal of a step past the limit, Unsupported "work limit"; marks the limit hit. Out of
// line, so that the counted operations stay small enough to inline.
[[gnu::cold, gnu::noinline]] std::unexpected<PyErr> work_limit_refusal();

// Counts one step; false when the step is past the limit (work_limit_refusal is then the answer).
inline bool count_step() {
  PyContext& c = t_py_context;
  return ++c.work_count <= c.work_limit;
}

// One counted step: the first action of py_add, py_sub, py_mul, py_truediv, py_lt and py_le.
inline Result<void> work_step() {
  if (!count_step()) [[unlikely]]
    return work_limit_refusal();
  return {};
}

// `n` counted steps at once, exactly as n calls of work_step count them: when the budget runs
// out, the first step past the limit is counted and refused.
inline Result<void> work_steps(uint64_t n) {
  if (n == 0) return {};
  PyContext& c = t_py_context;
  const uint64_t room = c.work_count < c.work_limit ? c.work_limit - c.work_count : 0;
  if (n <= room) {
    c.work_count += n;
    return {};
  }
  c.work_count += room + 1;
  return work_limit_refusal();
}

// Whether the budget holds `n` more steps, so that work_steps(n) would count them all.
inline bool work_room_for(uint64_t n) {
  const PyContext& c = t_py_context;
  return c.work_count < c.work_limit && c.work_limit - c.work_count >= n;
}

// Counts `n` steps when the budget holds them all, as n single steps would; false, with nothing
// counted, otherwise (for a fast path whose general path then stops at the very step it stops at).
inline bool take_work_steps(uint64_t n) {
  if (!work_room_for(n)) return false;
  t_py_context.work_count += n;
  return true;
}

}  // namespace ov::py
