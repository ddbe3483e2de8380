// The symbolic-operations target's program reader and first step, shared with the seed cover
// test: the bytes are a program over a small stack of values, three bytes a step; every step
// answers a value or one of the runtime's errors, within its bounds, and every value prints.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ov/num/number_text.h"
#include "ov/py/context.h"
#include "ov/py/methods.h"
#include "ov/py/ops.h"
#include "ov/py/power.h"
#include "ov/py/text.h"
#include "ov/sym/sym_api.h"

namespace ov::fuzzing::symbolic_ops {

// tools/fuzz_seeds.py compiles expressions to these programs: it keeps the same table of
// functions, the same stack bound and the same meaning of each step.
constexpr const char* FUNCTIONS[] = {"sin",  "cos",  "tan", "sec", "csc", "cot",  "asin", "acos", "atan", "sinh",
                                     "cosh", "tanh", "exp", "log", "Abs", "sqrt", "sign", "N",    "S"};
constexpr const char* SYMBOLS[] = {"x", "y", "z"};
constexpr size_t STACK_LIMIT = 16;
constexpr size_t MAX_PROGRAM_BYTES = 600;

// What one program came to: how many steps it took, the first runtime error among their
// answers (with the step it came from), the values it left on the stack (x first) and how many
// answers came when the stack was full, which it does not keep.
struct Run {
  size_t steps = 0;
  std::optional<ov::py::PyErr> first_error;
  size_t error_step = 0;
  std::vector<ov::py::PyValue> stack;
  size_t left_off = 0;
};

// Runs the program. A broken bound, or an error without its message, aborts.
inline Run first_step(std::string_view program) {
  using ov::py::PyResult;
  using ov::py::PyValue;
  ov::py::PyContext& ctx = ov::py::py_context();
  ctx.work_limit = ctx.work_count + 4096;
  Run run;
  std::vector<PyValue> stack;
  const auto check = [&](const PyResult& r) {
    if (!r) {
      if (r.error().has_message() && r.error().message.empty()) std::abort();
      if (!run.first_error) run.first_error = r.error(), run.error_step = run.steps;
      return;
    }
    if (r->is(ov::py::Tag::Sym)) {
      const ov::sym::SymExpr& e = r->box_as<ov::sym::SymBox>().expr;
      if (e.depth > ov::sym::MAX_EXPR_DEPTH + 1 || e.size > ov::sym::MAX_EXPR_SIZE) std::abort();
    }
    (void)ov::py::value_repr(*r);
    if (stack.size() < STACK_LIMIT)
      stack.push_back(*r);
    else
      ++run.left_off;
  };
  stack.push_back(ov::sym::expr_into_value(ov::sym::SymExpr::symbol("x")));
  auto pick = [&](uint8_t b) -> const PyValue& { return stack[b % stack.size()]; };
  const auto* data = reinterpret_cast<const uint8_t*>(program.data());
  for (size_t i = 0; i + 2 < program.size() && i < MAX_PROGRAM_BYTES; i += 3, ++run.steps) {
    const uint8_t op = data[i], a = data[i + 1], b = data[i + 2];
    switch (op % 12) {
      case 0: check(ov::sym::expr_into_value(ov::sym::SymExpr::symbol(SYMBOLS[a % 3]))); break;
      case 1: check(PyValue::from_int(static_cast<int8_t>(a) * 7 + b)); break;
      case 2: check(PyValue::new_fraction(mpq_class(static_cast<int8_t>(a), b % 12 + 1))); break;
      case 3: check(ov::py::py_add(pick(a), pick(b))); break;
      case 4: check(ov::py::py_sub(pick(a), pick(b))); break;
      case 5: check(ov::py::py_mul(pick(a), pick(b))); break;
      case 6: check(ov::py::py_truediv(pick(a), pick(b))); break;
      case 7: check(ov::py::py_pow(pick(a), pick(b))); break;
      case 8: {
        const PyValue arg = pick(b);
        check(ov::sym::sym_call(FUNCTIONS[a % std::size(FUNCTIONS)], std::span<const PyValue>(&arg, 1)));
        break;
      }
      case 9: {
        const std::vector<PyValue> args = {pick(a), PyValue::new_str(SYMBOLS[b % 3]), PyValue::from_int(b % 4)};
        check(ov::sym::sym_call("diff", args));
        break;
      }
      case 10: {
        const std::vector<PyValue> args = {PyValue::new_str(SYMBOLS[a % 3]), pick(b)};
        if (stack.back().is(ov::py::Tag::Sym)) check(ov::py::call_method(stack.back(), "subs", args));
        if (stack.back().is(ov::py::Tag::Sym)) check(ov::py::call_method(stack.back(), "expand", {}));
        break;
      }
      default: {
        const std::vector<PyValue> args = {pick(a), PyValue::new_str(SYMBOLS[b % 3])};
        check(ov::sym::sym_call("Poly", args));
        break;
      }
    }
  }
  ctx.work_limit = UINT64_MAX;
  run.stack = std::move(stack);
  return run;
}

// A program whose every step answers a value; else the first error, named by its step.
inline std::optional<std::string> first_refusal(std::string_view program) {
  const Run run = first_step(program);
  if (run.steps == 0) return std::string("no step");
  if (!run.first_error) return std::nullopt;
  return "step " + ov::num::decimal_text(run.error_step) + ": " + run.first_error->message;
}

}  // namespace ov::fuzzing::symbolic_ops
