// The runtime's face of the symbolic kinds: reading values as expressions or symbol names,
// substitution pairs and shared error makers (the values themselves: value_slots.cpp).
#include <cmath>

#include "ov/py/convert.h"
#include "ov/sym/sym_api.h"

namespace ov::sym {

using py::PyValue;
using py::Tag;

// Converts runtime values into symbolic expressions and symbol names, builds substitution pairs
// from dict entries, and makes the type and unsupported errors the sym functions return.
// value_to_expr answers nothing for a value it cannot convert. value_as_expr also takes
// polynomials and turns failure into a type error naming the value's type. subs_pairs_from_args
// applies value_as_symbol to each key and value_as_expr to each value, and returns the first error
// it meets.
std::optional<SymExpr> value_to_expr(const PyValue& v) {
  switch (v.tag()) {
    case Tag::Bool:
    case Tag::Int:
    case Tag::BigInt:
    case Tag::Fraction: return SymExpr::number(*py::value_to_rational(v));
    case Tag::Float: {
      // Infinities and NaN have no exact rational. A finite float becomes the exact value of its
      // binary double, so 0.1 gives 3602879701896397/36028797018963968.
      if (!std::isfinite(v.as_float())) return std::nullopt;
      py::Result<mpq_class> q = py::float_as_integer_ratio(v.as_float());
      if (!q) return std::nullopt;
      return SymExpr::number(std::move(*q));
    }
    case Tag::Sym: return expr_clone(v.box_as<SymBox>().expr);
    default: return std::nullopt;
  }
}

py::Result<SymExpr> value_as_expr(const PyValue& v) {
  if (v.is(Tag::Poly)) return poly_to_expr(v.box_as<PolyBox>().poly);
  if (std::optional<SymExpr> e = value_to_expr(v)) return std::move(*e);
  return py::type_error("cannot use " + std::string(py::tag_type_name(v.tag())) + " as an expression");
}

py::Result<SymName> value_as_symbol(const PyValue& v) {
  // A string is taken as the name itself, without parsing.
  if (v.is(Tag::Str)) return std::make_shared<const std::string>(v.str());
  if (v.is(Tag::Sym)) {
    const SymExpr& e = v.box_as<SymBox>().expr;
    // The name is shared with the expression, not copied.
    if (e.kind == SymExpr::Kind::Symbol) return e.name;
  }
  return py::type_error("a variable is expected");
}

py::PyErr make_type_error(std::string_view message) { return py::PyErr{py::PyErrKind::Type, std::string(message)}; }

py::PyErr make_unsupported_error(std::string_view message) {
  return py::PyErr{py::PyErrKind::Unsupported, std::string(message)};
}

py::PyErr err_eval_needs_point() { return make_type_error("eval() needs a point"); }

py::Result<SubsPairs> subs_pairs_from_args(std::span<const py::DictEntry> entries) {
  SubsPairs pairs;
  pairs.reserve(entries.size());
  for (const py::DictEntry& entry : entries) {
    SymName name = OV_TRY(value_as_symbol(entry.key));
    SymExpr expr = OV_TRY(value_as_expr(entry.value));
    // Entry order is kept, so with repeated names the first pair wins in expr_subs.
    pairs.push_back(SubsPair{std::move(name), std::move(expr)});
  }
  return pairs;
}

void drop_subs_pairs(SubsPairs pairs) { pairs.clear(); }

}  // namespace ov::sym
