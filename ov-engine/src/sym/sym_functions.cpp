// The symbolic functions that runtime code reaches by name: the function applications, sqrt,
// diff, Poly, sign, prod, N and S.
#include <array>
#include <cmath>
#include <limits>

#include "ov/py/convert.h"
#include "ov/py/iter.h"
#include "ov/py/ops.h"
#include "ov/pysym/sym_eval.h"
#include "ov/sym/sym_api.h"
#include "ov/symparse/read.h"

namespace ov::sym {
namespace {

using Kind = SymExpr::Kind;
using py::PyValue;
using py::Tag;

constexpr std::string_view MSG_NEEDS_VARIABLE = "diff() needs a variable";
constexpr std::string_view MSG_SIGN_OF_VALUE = "sign() of this value";
// A derivative that neither vanishes, repeats nor passes a size bound is taken at most this
// many times over.
constexpr uint64_t MAX_DERIVATIVES = 10000;
constexpr std::string_view MSG_TOO_MANY_DERIVATIVES = "diff beyond 10000 derivatives";
// Derivatives that come back after at most this many steps (sin, cos, sinh, exp...) are not
// taken again: the rest of the count is reduced by their period.
constexpr size_t CYCLE_MEMORY = 8;

constexpr std::array<std::pair<std::string_view, FuncKind>, 15> FUNCTIONS = {{
    {"sin", FuncKind::Sin},
    {"cos", FuncKind::Cos},
    {"tan", FuncKind::Tan},
    {"sec", FuncKind::Sec},
    {"csc", FuncKind::Csc},
    {"cot", FuncKind::Cot},
    {"asin", FuncKind::Asin},
    {"acos", FuncKind::Acos},
    {"atan", FuncKind::Atan},
    {"sinh", FuncKind::Sinh},
    {"cosh", FuncKind::Cosh},
    {"tanh", FuncKind::Tanh},
    {"exp", FuncKind::Exp},
    {"log", FuncKind::Log},
    {"Abs", FuncKind::Abs},
}};

py::PyResult first_arg(std::span<const PyValue> args, std::string_view name) {
  if (args.empty()) return py::type_error("sympy." + std::string(name) + "() missing an argument");
  return args[0];
}

std::optional<double> knows_no_symbol(std::string_view) { return std::nullopt; }

// The count after a variable of diff: truncated toward zero, negative or NaN as 0.
uint64_t diff_count(double c) {
  if (!(c > 0)) return 0;
  if (c >= 18446744073709551616.0) return std::numeric_limits<uint64_t>::max();
  return static_cast<uint64_t>(c);
}

// e differentiated count times by x.
py::Result<SymExpr> repeated_diff(SymExpr e, std::string_view x, uint64_t count) {
  std::vector<SymExpr> recent;  // the last derivatives, oldest first
  for (uint64_t taken = 0; taken < count;) {
    if (e.is_number(0) || e.kind == Kind::NaN) return e;  // they stay as they are
    for (size_t back = 1; back <= recent.size(); ++back) {
      if (!expr_eq(recent[recent.size() - back], e)) continue;
      // e came back after `back` steps: only the rest of the count modulo that period is left.
      uint64_t rest = (count - taken) % back;
      for (; rest > 0; --rest) e = sym_diff(e, x);
      return e;
    }
    if (taken == MAX_DERIVATIVES) return py::unsupported(std::string(MSG_TOO_MANY_DERIVATIVES));
    recent.push_back(e);
    if (recent.size() > CYCLE_MEMORY) recent.erase(recent.begin());
    e = sym_diff(e, x);
    if (limit_noted()) return e;
    ++taken;
  }
  return e;
}

py::PyResult diff_call(std::span<const PyValue> args) {
  SymExpr e = OV_TRY(value_as_expr(OV_TRY(first_arg(args, "diff"))));
  if (args.size() < 2) return py::type_error(std::string(MSG_NEEDS_VARIABLE));
  size_t i = 1;
  while (i < args.size()) {
    SymName var = OV_TRY(value_as_symbol(args[i]));
    ++i;
    uint64_t count = 1;
    if (i < args.size() && (args[i].is(Tag::Int) || args[i].is(Tag::Float))) {
      count = diff_count(OV_TRY(py::value_to_float(args[i])));
      ++i;
    }
    e = OV_TRY(repeated_diff(std::move(e), *var, count));
    if (limit_noted()) break;
  }
  return expr_result(std::move(e));
}

py::PyResult sign_call(std::span<const PyValue> args) {
  const PyValue v = OV_TRY(first_arg(args, "sign"));
  std::optional<SymExpr> e = value_to_expr(v);
  if (!e) return py::type_error(std::string(MSG_SIGN_OF_VALUE));
  long s = 0;
  if (e->is_number()) {
    s = sgn(e->num);
  } else {
    std::expected<double, EvalFailure> x = pysym::sym_eval_f64(*e, knows_no_symbol);
    if (!x) return py::unsupported("sign");
    s = *x > 0 ? 1 : (*x < 0 ? -1 : 0);
  }
  return expr_into_value(SymExpr::number(s));
}

py::PyResult prod_call(std::span<const PyValue> args) {
  const PyValue s = OV_TRY(first_arg(args, "prod"));
  std::vector<PyValue> items = OV_TRY(py::value_iter(s));
  PyValue running = expr_into_value(SymExpr::number(1));
  for (const PyValue& item : items) running = OV_TRY(py::py_mul(running, item));
  return running;
}

py::PyResult n_call(std::span<const PyValue> args) {
  const PyValue v = OV_TRY(first_arg(args, "N"));
  if (v.is(Tag::Int) || v.is(Tag::Float)) return PyValue::from_float(OV_TRY(py::value_to_float(v)));
  SymExpr e = OV_TRY(value_as_expr(v));
  std::expected<double, EvalFailure> x = pysym::sym_eval_f64(e, knows_no_symbol);
  if (x) return PyValue::from_float(*x);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  if (x.error() == EvalFailure::NotReal) return PyValue::from_complex(nan, nan);
  return PyValue::from_float(nan);
}

py::PyResult s_call(std::span<const PyValue> args) {
  const PyValue v = OV_TRY(first_arg(args, "S"));
  if (v.is(Tag::Str)) return symparse::sym_text_value(v.str());
  if (v.is(Tag::Poly)) return v;
  return expr_result(OV_TRY(value_as_expr(v)));
}

}  // namespace

py::PyResult sym_call(std::string_view name, std::span<const PyValue> args) {
  LimitScope scope;
  for (const auto& [fname, kind] : FUNCTIONS) {
    if (fname != name) continue;
    SymExpr a = OV_TRY(value_as_expr(OV_TRY(first_arg(args, name))));
    return expr_result(expr_func(kind, std::move(a)));
  }
  if (name == "sqrt") return expr_result(expr_sqrt(OV_TRY(value_as_expr(OV_TRY(first_arg(args, name))))));
  if (name == "diff") return diff_call(args);
  if (name == "Poly") return poly_call(args);
  if (name == "sign") return sign_call(args);
  if (name == "prod") return prod_call(args);
  if (name == "N") return n_call(args);
  if (name == "S") return s_call(args);
  return py::unsupported("sympy." + std::string(name));
}

}  // namespace ov::sym
