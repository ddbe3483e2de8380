// The builder from syntax trees to canonical expressions, and its refusals.
#include "ov/symparse/build.h"

#include <array>
#include <cmath>

#include "ov/num/number_text.h"
#include "ov/py/text.h"
#include "ov/pyfrac/fraction_text.h"
#include "ov/symparse/constructors.h"
#include "ov/text/fill.h"

namespace ov::symparse {
namespace {

using sym::FuncKind;
using sym::SymExpr;
using Kind = SyntaxNode::Kind;
using Built = std::expected<SymExpr, std::string>;

// Templates filled by text::fill; inputs and names are quoted with py::str_repr.
constexpr std::string_view MSG_UNSUPPORTED = "unsupported syntax in {}";
constexpr std::string_view MSG_UNKNOWN_NAME = "unknown name {} (this capability uses {})";
constexpr std::string_view MSG_DIVISION_BY_ZERO = "division by zero in the expression";
constexpr std::string_view MSG_EXPONENT_LIMIT = "exponents are limited to 64 in size";
constexpr std::string_view SYMBOL_NAMES = "x, y, z, t";

struct FunctionName {
  std::string_view name;
  std::optional<FuncKind> kind;  // nothing for sqrt, which builds a power
};

// Nineteen names for sixteen kinds: arcsin, arccos, arctan and ln are aliases, and sqrt has no
// kind.
constexpr std::array<FunctionName, 19> FUNCTIONS = {{
    {"sin", FuncKind::Sin},   {"cos", FuncKind::Cos},     {"tan", FuncKind::Tan},   {"sec", FuncKind::Sec},
    {"csc", FuncKind::Csc},   {"cot", FuncKind::Cot},     {"asin", FuncKind::Asin}, {"arcsin", FuncKind::Asin},
    {"acos", FuncKind::Acos}, {"arccos", FuncKind::Acos}, {"atan", FuncKind::Atan}, {"arctan", FuncKind::Atan},
    {"sinh", FuncKind::Sinh}, {"cosh", FuncKind::Cosh},   {"tanh", FuncKind::Tanh}, {"exp", FuncKind::Exp},
    {"log", FuncKind::Log},   {"ln", FuncKind::Log},      {"sqrt", std::nullopt},
}};

// Yields the built expression, or returns the message at once.
#define OV_BUILD(expr)                                                    \
  __extension__({                                                         \
    Built ov_built_ = (expr);                                             \
    if (!ov_built_) return std::unexpected(std::move(ov_built_).error()); \
    std::move(*ov_built_);                                                \
  })

// Recursive builder; the input text is held only for the refusal messages.
class Builder {
 public:
  explicit Builder(std::string_view input) : input_(input) {}

  Built build(const SyntaxNode& n) {
    switch (n.kind) {
      case Kind::Integer: return SymExpr::number(mpq_class(n.integer));
      case Kind::Float: return exact_float(n.value);
      case Kind::OtherLiteral:
      case Kind::Unsupported: return unsupported();
      case Kind::Name: return name(n.text);
      case Kind::Unary: {
        SymExpr operand = OV_BUILD(build(n.children[0]));
        // Any unary operator other than '-' leaves the operand unchanged.
        if (n.op == '-') return sym::expr_neg(operand);
        return operand;
      }
      case Kind::Binary: return binary(n);
      case Kind::Call: return call(n);
    }
    return unsupported();
  }

 private:
  std::unexpected<std::string> unsupported() const {
    return std::unexpected(text::fill(MSG_UNSUPPORTED, py::str_repr(input_)));
  }

  // The shortest text that reads back to the binary64, read exactly: 0.1 is 1/10.
  Built exact_float(double v) const {
    // Infinities and nan have no exact rational and are refused.
    if (!std::isfinite(v)) return unsupported();
    py::Result<mpq_class> q = pyfrac::fraction_from_text(num::float_repr(v));
    if (!q) return unsupported();
    return SymExpr::number(std::move(*q));
  }

  static Built name(const std::string& text) {
    if (text == "pi") return SymExpr::pi();
    // Only these four names become symbols; any other name is refused, and the message lists them.
    if (text == "x" || text == "y" || text == "z" || text == "t") return SymExpr::symbol(text);
    if (text == "e") return SymExpr::e_const();
    return std::unexpected(text::fill(MSG_UNKNOWN_NAME, py::str_repr(text), SYMBOL_NAMES));
  }

  Built binary(const SyntaxNode& n) {
    // The left side is built first, so the leftmost refusal is the one reported.
    SymExpr left = OV_BUILD(build(n.children[0]));
    SymExpr right = OV_BUILD(build(n.children[1]));
    switch (n.op) {
      case '+': return sum_of(std::move(left), std::move(right));
      case '-': return sum_of(std::move(left), sym::expr_neg(right));
      case '*': return product_of(std::move(left), std::move(right));
      case '/':
        // Division by an exact zero is refused here, although quotient_of alone would yield
        // complex infinity.
        if (right.is_number(0)) return std::unexpected(std::string(MSG_DIVISION_BY_ZERO));
        return quotient_of(std::move(left), std::move(right));
      // Any other operator is a power. x**65 is refused (magnitude 65), x**-64 passes, x**y passes
      // because y is free, and an exponent that does not evaluate, such as sin(1), is not checked.
      default: {
        const std::optional<double> m = constant_magnitude(right);
        if (m && *m > EXPONENT_LIMIT) return std::unexpected(std::string(MSG_EXPONENT_LIMIT));
        return power_of(std::move(left), std::move(right));
      }
    }
  }

  Built call(const SyntaxNode& n) {
    const FunctionName* f = nullptr;
    for (const FunctionName& candidate : FUNCTIONS)
      if (candidate.name == n.text) f = &candidate;
    // A known name with exactly one positional argument and no keywords; the argument is built
    // only after these checks.
    if (!f || n.children.size() != 1 || n.keyword_size != 0) return unsupported();
    SymExpr arg = OV_BUILD(build(n.children[0]));
    // sqrt has no kind and is built as a power through sqrt_of.
    if (!f->kind) return sqrt_of(std::move(arg));
    return apply_function(*f->kind, std::move(arg));
  }

  std::string_view input_;
};

#undef OV_BUILD

}  // namespace

// A fresh Builder per call, holding only the input text.
std::expected<SymExpr, std::string> build_sym_expr(const SyntaxNode& node, std::string_view input) {
  return Builder(input).build(node);
}

std::optional<double> constant_magnitude(const SymExpr& e) {
  // Any free symbol gives nothing; otherwise the expression is evaluated with no symbol values, so
  // -3 gives 3.
  if (!sym::expr_free_symbols(e).empty()) return std::nullopt;
  const std::optional<double> v = sym::expr_eval_f64(e, [](std::string_view) { return std::optional<double>(); });
  if (!v) return std::nullopt;
  return std::fabs(*v);
}

}  // namespace ov::symparse
