// The per-thread runtime state: the work budget and the multi-precision working precision.
// Each module's caches (compiled patterns, mpf constants) are thread-locals of their own.
#pragma once

#include <cstdint>

#include "ov/py/error.h"

namespace ov::py {

struct PyContext {
  uint64_t work_count = 0;                // counted operations so far; never reset
  uint64_t work_limit = UINT64_MAX;       // all ones: no limit
  bool work_limit_hit = false;            // set when a counted operation was refused
  uint64_t mp_prec = 53;                  // multi-precision working precision in bits; never 0
};

inline thread_local PyContext t_py_context;

inline PyContext& py_context() { return t_py_context; }

// One counted step: the first action of py_add, py_sub, py_mul, py_truediv, py_lt and py_le.
inline Result<void> work_step() {
  PyContext& c = t_py_context;
  if (++c.work_count > c.work_limit) {
    c.work_limit_hit = true;
    return unsupported("work limit");
  }
  return {};
}

}  // namespace ov::py
