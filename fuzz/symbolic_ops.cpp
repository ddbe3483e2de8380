// libFuzzer target for symbolic values built by runtime operations: the bytes are a program
// over a small stack of values (symbols, numbers, the operators, functions by name, diff, subs,
// expand, Poly); every step answers a value or one of the runtime's errors, within its bounds,
// and every value prints.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "ov/py/context.h"
#include "ov/py/methods.h"
#include "ov/py/ops.h"
#include "ov/py/power.h"
#include "ov/py/text.h"
#include "ov/sym/sym_api.h"

namespace {

using ov::py::PyResult;
using ov::py::PyValue;

constexpr const char* FUNCTIONS[] = {"sin",  "cos",  "tan", "sec", "csc", "cot",  "asin", "acos", "atan", "sinh",
                                     "cosh", "tanh", "exp", "log", "Abs", "sqrt", "sign", "N",    "S"};
constexpr const char* SYMBOLS[] = {"x", "y", "z"};

void check(const PyResult& r, std::vector<PyValue>& stack) {
  if (!r) {
    if (r.error().has_message() && r.error().message.empty()) std::abort();
    return;
  }
  if (r->is(ov::py::Tag::Sym)) {
    const ov::sym::SymExpr& e = r->box_as<ov::sym::SymBox>().expr;
    if (e.depth > ov::sym::MAX_EXPR_DEPTH + 1 || e.size > ov::sym::MAX_EXPR_SIZE) std::abort();
  }
  (void)ov::py::value_repr(*r);
  if (stack.size() < 16) stack.push_back(*r);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ov::py::PyContext& ctx = ov::py::py_context();
  ctx.work_limit = ctx.work_count + 4096;
  std::vector<PyValue> stack;
  stack.push_back(ov::sym::expr_into_value(ov::sym::SymExpr::symbol("x")));
  auto pick = [&](uint8_t b) -> const PyValue& { return stack[b % stack.size()]; };
  for (size_t i = 0; i + 2 < size && i < 600; i += 3) {
    const uint8_t op = data[i], a = data[i + 1], b = data[i + 2];
    switch (op % 12) {
      case 0: check(ov::sym::expr_into_value(ov::sym::SymExpr::symbol(SYMBOLS[a % 3])), stack); break;
      case 1: check(PyValue::from_int(static_cast<int8_t>(a) * 7 + b), stack); break;
      case 2: check(PyValue::new_fraction(mpq_class(static_cast<int8_t>(a), b % 12 + 1)), stack); break;
      case 3: check(ov::py::py_add(pick(a), pick(b)), stack); break;
      case 4: check(ov::py::py_sub(pick(a), pick(b)), stack); break;
      case 5: check(ov::py::py_mul(pick(a), pick(b)), stack); break;
      case 6: check(ov::py::py_truediv(pick(a), pick(b)), stack); break;
      case 7: check(ov::py::py_pow(pick(a), pick(b)), stack); break;
      case 8: {
        const PyValue arg = pick(b);
        check(ov::sym::sym_call(FUNCTIONS[a % std::size(FUNCTIONS)], std::span<const PyValue>(&arg, 1)), stack);
        break;
      }
      case 9: {
        const std::vector<PyValue> args = {pick(a), PyValue::new_str(SYMBOLS[b % 3]), PyValue::from_int(b % 4)};
        check(ov::sym::sym_call("diff", args), stack);
        break;
      }
      case 10: {
        const std::vector<PyValue> args = {PyValue::new_str(SYMBOLS[a % 3]), pick(b)};
        if (stack.back().is(ov::py::Tag::Sym)) check(ov::py::call_method(stack.back(), "subs", args), stack);
        if (stack.back().is(ov::py::Tag::Sym)) check(ov::py::call_method(stack.back(), "expand", {}), stack);
        break;
      }
      default: {
        const std::vector<PyValue> args = {pick(a), PyValue::new_str(SYMBOLS[b % 3])};
        check(ov::sym::sym_call("Poly", args), stack);
        break;
      }
    }
  }
  ctx.work_limit = UINT64_MAX;
  return 0;
}
