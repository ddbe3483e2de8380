// The symbolic expressions as the runtime sees them: the SymExpr and Poly payloads and the
// operations that the operators, conversions, text forms and methods call.
#pragma once

#include <gmpxx.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <expected>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ov/py/binop.h"
#include "ov/py/value.h"

namespace ov::sym {

// The function of a symbolic application; the order is the canonical order of applications.
enum class FuncKind : uint8_t { Sin, Cos, Tan, Sec, Csc, Cot, Asin, Acos, Atan, Sinh, Cosh, Tanh, Exp, Log, Abs };

// The printed name of a function kind ("sin", ..., "Abs").
std::string_view func_kind_name(FuncKind kind);

struct SymExpr;
using SymPtr = std::shared_ptr<const SymExpr>;  // shared parts; values never cross threads
using SymName = std::shared_ptr<const std::string>;

// Variants, in this order: Num, Pi, E, Symbol, Add, Mul, Pow, Func, ComplexInfinity, NaN.
// Immutable once built; copies share every part but a number's rational. `depth` counts the
// nodes on the longest path to a leaf (1 for a leaf) and `size` the nodes of the tree as the
// walks see it, shared parts counted at each use (a number adds its limbs, a symbol a sixteenth
// of its name's bytes); both saturate. The constructors keep both within the runtime's bounds,
// so no walk over an expression recurses too deep or runs too long. Releasing an expression
// never recurses: parts that only it holds go to a per-thread queue and are freed one by one.
struct SymExpr {
  enum class Kind : uint8_t { Num, Pi, E, Symbol, Add, Mul, Pow, Func, ComplexInfinity, NaN };
  Kind kind = Kind::NaN;
  FuncKind func{};  // Func
  uint32_t depth = 1;
  uint32_t size = 1;
  union {
    mpq_class num;  // Num only: built for numbers alone, so other nodes cost no allocation
  };
  SymName name;                                       // Symbol
  std::shared_ptr<const std::vector<SymExpr>> terms;  // Add terms, Mul factors
  SymPtr base, exponent;                              // Pow
  SymPtr arg;                                         // Func

  SymExpr() {}
  SymExpr(const SymExpr& o)
      : kind(o.kind),
        func(o.func),
        depth(o.depth),
        size(o.size),
        name(o.name),
        terms(o.terms),
        base(o.base),
        exponent(o.exponent),
        arg(o.arg) {
    if (kind == Kind::Num) new (&num) mpq_class(o.num);
  }
  SymExpr(SymExpr&& o) noexcept { take(o); }
  SymExpr& operator=(const SymExpr& o) {
    if (this != &o) *this = SymExpr(o);
    return *this;
  }
  SymExpr& operator=(SymExpr&& o) noexcept {
    if (this == &o) return *this;
    SymExpr old(std::move(*this));  // released when this returns, without recursion
    take(o);
    return *this;
  }
  ~SymExpr();

  // Leaves.
  static SymExpr number(mpq_class q) {
    SymExpr e;
    e.kind = Kind::Num;
    new (&e.num) mpq_class(std::move(q));
    e.num.canonicalize();
    e.size = saturate(1 + mpz_size(e.num.get_num_mpz_t()) + mpz_size(e.num.get_den_mpz_t()));
    return e;
  }
  // A rational already in lowest terms with a positive denominator (a power of a canonical
  // one, say): no gcd is taken again, which for numbers near the integer bound takes seconds.
  static SymExpr canonical_number(mpq_class q) {
    SymExpr e;
    e.kind = Kind::Num;
    new (&e.num) mpq_class(std::move(q));
    e.size = saturate(1 + mpz_size(e.num.get_num_mpz_t()) + mpz_size(e.num.get_den_mpz_t()));
    return e;
  }
  static SymExpr leaf(Kind k) {
    SymExpr e;
    e.kind = k;
    return e;
  }
  static SymExpr pi() { return leaf(Kind::Pi); }
  static SymExpr e_const() { return leaf(Kind::E); }
  static SymExpr complex_infinity() { return leaf(Kind::ComplexInfinity); }
  static SymExpr nan() { return leaf(Kind::NaN); }
  static SymExpr symbol(SymName n) {
    SymExpr e;
    e.kind = Kind::Symbol;
    e.size = saturate(1 + n->size() / 16);
    e.name = std::move(n);
    return e;
  }
  static SymExpr symbol(std::string_view n) { return symbol(std::make_shared<const std::string>(n)); }

  // Direct builds of compound forms, taken as given: the caller supplies canonical parts in
  // canonical order (the constructors expr_add, expr_mul, expr_pow and expr_func are the
  // normal way in).
  static SymExpr add_direct(std::vector<SymExpr> items) { return list_direct(Kind::Add, std::move(items)); }
  static SymExpr mul_direct(std::vector<SymExpr> items) { return list_direct(Kind::Mul, std::move(items)); }
  static SymExpr pow_direct(SymExpr b, SymExpr p) {
    SymExpr e;
    e.kind = Kind::Pow;
    e.depth = above(std::max(b.depth, p.depth));
    e.size = saturate(uint64_t{1} + b.size + p.size);
    e.base = std::make_shared<const SymExpr>(std::move(b));
    e.exponent = std::make_shared<const SymExpr>(std::move(p));
    return e;
  }
  static SymExpr func_direct(FuncKind f, SymExpr a) {
    SymExpr e;
    e.kind = Kind::Func;
    e.func = f;
    e.depth = above(a.depth);
    e.size = saturate(uint64_t{1} + a.size);
    e.arg = std::make_shared<const SymExpr>(std::move(a));
    return e;
  }

  bool is_number() const { return kind == Kind::Num; }
  bool is_number(long n) const { return kind == Kind::Num && num == n; }

 private:
  // Moves o's content into this node, which holds nothing; o is left a NaN leaf. A number's
  // rational is relocated bit for bit (GMP's records are plain structs), so nothing allocates.
  void take(SymExpr& o) noexcept {
    kind = o.kind;
    func = o.func;
    depth = o.depth;
    size = o.size;
    name = std::move(o.name);
    terms = std::move(o.terms);
    base = std::move(o.base);
    exponent = std::move(o.exponent);
    arg = std::move(o.arg);
    if (kind == Kind::Num) std::memcpy(static_cast<void*>(&num), static_cast<const void*>(&o.num), sizeof(mpq_class));
    o.kind = Kind::NaN;  // a number's rational now belongs here
    o.depth = 1;
    o.size = 1;
  }
  static uint32_t above(uint32_t d) { return d == UINT32_MAX ? d : d + 1; }
  static uint32_t saturate(uint64_t n) { return n > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(n); }
  static SymExpr list_direct(Kind k, std::vector<SymExpr> items) {
    SymExpr e;
    e.kind = k;
    uint32_t d = 0;
    uint64_t n = 1;
    for (const SymExpr& t : items) {
      d = std::max(d, t.depth);
      n += t.size;
    }
    e.depth = above(d);
    e.size = saturate(n);
    e.terms = std::make_shared<const std::vector<SymExpr>>(std::move(items));
    return e;
  }
};

// A polynomial in one generator: rational coefficients, or, when some coefficient is not a
// rational number, an empty `coeffs` and the expression coefficients in `non_rational`.
struct Poly {
  std::vector<mpq_class> coeffs;  // lowest degree first, no trailing zeros
  SymName generator;
  std::optional<std::vector<SymExpr>> non_rational;  // coefficients when not over the rationals
};

struct SymBox : py::Box {
  SymExpr expr;
};
struct PolyBox : py::Box {
  Poly poly;
};

// One replacement of `expr_subs`: every symbol of that name becomes the expression.
struct SubsPair {
  SymName name;
  SymExpr expr;
};
using SubsPairs = std::vector<SubsPair>;

// The model: canonical order, structural equality, cloning, free symbols, coefficient split.
enum class ExprOrder : int8_t { Less = -1, Equal = 0, Greater = 1 };
ExprOrder expr_cmp(const SymExpr& a, const SymExpr& b);
bool expr_eq(const SymExpr& x, const SymExpr& y);
SymExpr expr_clone(const SymExpr& e);
std::vector<SymName> expr_free_symbols(const SymExpr& e);
// Appends to `names` each symbol name of e it does not hold yet, depth-first, left to right.
void expr_free_symbols(const SymExpr& e, std::vector<SymName>& names);
bool expr_is_constant(const SymExpr& e);
bool expr_has_symbol(const SymExpr& e, std::string_view name);
// (coefficient, rest) whose product is e: a number q gives (q, 1), a product led by q gives
// (q, the other factors), anything else (1, e).
std::pair<mpq_class, SymExpr> split_coefficient(const SymExpr& e);

// The constructors: each consumes its operands and gives the canonical form; none fails
// (complex infinity and NaN are values). What would pass the runtime's bounds (below) is not
// built: the constructor notes the bound on this thread (see `LimitScope`) and answers NaN as a
// stand-in, which the runtime entry points replace by the bound's error.
SymExpr expr_add(std::vector<SymExpr> terms);
SymExpr expr_add2(SymExpr a, SymExpr b);
SymExpr expr_sub2(SymExpr a, SymExpr b);
SymExpr scale_term(const mpq_class& coefficient, SymExpr term);
SymExpr expr_mul(std::vector<SymExpr> factors);
SymExpr expr_mul2(SymExpr a, SymExpr b);
SymExpr expr_neg(const SymExpr& e);
SymExpr expr_div(SymExpr a, SymExpr b);
SymExpr expr_pow(SymExpr b, SymExpr p);
SymExpr expr_sqrt(SymExpr x);
// b**p for exact b and p, or nothing when no exact answer exists.
std::optional<SymExpr> rational_pow(const mpq_class& b, const mpq_class& p);
// (s, t) with x = s**q * t, s collecting the perfect q-th powers found (x positive).
std::pair<mpz_class, mpz_class> perfect_power_split(mpz_class x, unsigned long q);
SymExpr expr_func(FuncKind kind, SymExpr argument);
std::optional<SymExpr> sin_rational_pi(const mpq_class& q);
bool looks_negative(const SymExpr& x);
std::optional<SymExpr> extract_negation(const SymExpr& x);

// The runtime's bounds on what the constructors build. Nesting deeper than MAX_EXPR_DEPTH is
// refused like the runtime's other nesting (Other, MSG_EXPR_TOO_DEEP); an expression larger
// than MAX_EXPR_SIZE, an expansion of more than MAX_EXPR_TERMS products, or a polynomial of
// more than MAX_POLY_COEFFS coefficients, with Unsupported; an exact number beyond the
// runtime's integer bound with its size error.
inline constexpr uint32_t MAX_EXPR_DEPTH = 1000;
inline constexpr uint32_t MAX_EXPR_SIZE = uint32_t{1} << 22;
inline constexpr size_t MAX_EXPR_TERMS = size_t{1} << 16;
inline constexpr size_t MAX_POLY_COEFFS = size_t{1} << 12;
inline constexpr std::string_view MSG_EXPR_TOO_DEEP = "maximum recursion depth exceeded";
inline constexpr std::string_view MSG_EXPR_TOO_LARGE = "an expression beyond 4194304 parts";
inline constexpr std::string_view MSG_EXPR_TOO_WIDE = "an expansion beyond 65536 products";
inline constexpr std::string_view MSG_POLY_TOO_LONG = "a polynomial beyond 4096 coefficients";

// The first bound passed on this thread since the scope opened: each runtime entry point opens
// one, builds, and answers the bound's error instead of a result that was not built.
void note_limit(py::PyErr err);
bool limit_noted();
class LimitScope {
 public:
  LimitScope();
  ~LimitScope();
  LimitScope(const LimitScope&) = delete;
  LimitScope& operator=(const LimitScope&) = delete;
  // The bound passed so far, if any.
  std::optional<py::PyErr> failure() const;
};
// The expression value of e, or the error of the bound that building it passed (also nesting
// deeper than MAX_EXPR_DEPTH); consumes what was noted on this thread.
py::PyResult expr_result(SymExpr e);

// Text and evaluation.
std::string expr_print(const SymExpr& e);
mpq_class term_degree(const SymExpr& t);
bool print_order_less(const SymExpr& a, const SymExpr& b);

// Why a numeric walk of an expression gives no number.
enum class EvalFailure : uint8_t { ZeroDivision, Overflow, Undefined, NotReal };
using ValueLookup = std::function<std::optional<double>(std::string_view)>;
using SymbolLookup = ValueLookup;
// The strict binary64 value: finite, or nothing (Undefined or NotReal).
std::optional<double> expr_eval_f64(const SymExpr& e, const SymbolLookup& lookup);
std::expected<double, EvalFailure> expr_eval_f64_why(const SymExpr& e, const SymbolLookup& lookup);

// Runtime values.
py::PyValue expr_into_value(SymExpr e);
py::PyValue poly_into_value(Poly p);
std::optional<SymExpr> value_to_expr(const py::PyValue& v);
py::Result<SymExpr> value_as_expr(const py::PyValue& v);
py::Result<SymName> value_as_symbol(const py::PyValue& v);
py::PyErr make_type_error(std::string_view message);
py::PyErr make_unsupported_error(std::string_view message);
py::PyErr err_eval_needs_point();

// Operators, rewrites and the functions reached by name.
py::HandOff<py::PyValue> sym_binop(const py::PyValue& a, const py::PyValue& b, py::BinOp op);
SymExpr sym_diff(const SymExpr& e, std::string_view x);
SymExpr expr_expand(const SymExpr& e);
SymExpr expand_product(const SymExpr& a, const SymExpr& b);
SymExpr expr_subs(const SymExpr& e, const SubsPairs& pairs);
void drop_subs_pairs(SubsPairs pairs);
py::Result<SubsPairs> subs_pairs_from_args(std::span<const py::DictEntry> entries);
py::PyResult sym_call(std::string_view name, std::span<const py::PyValue> args);

// Polynomials over the rationals.
enum class PolyRefusal : uint8_t { NotPolynomial, NonRational };
Poly poly_make(std::vector<mpq_class> coeffs, SymName gen);
Poly poly_add(const Poly& a, std::span<const mpq_class> b);
Poly poly_mul(const Poly& a, std::span<const mpq_class> b);
Poly poly_pow(const Poly& a, uint32_t n);
SymExpr poly_to_expr(const Poly& p);
Poly poly_neg(const Poly& p);
Poly poly_monic(const Poly& p);
Poly poly_diff(const Poly& p);
SymExpr poly_eval_rational(std::span<const mpq_class> coeffs, const mpq_class& x);
std::optional<std::vector<SymExpr>> poly_coeffs(const SymExpr& e, const SymName& gen);
std::vector<SymExpr> coeff_list_mul(const std::vector<SymExpr>& a, const std::vector<SymExpr>& b);
std::expected<Poly, PolyRefusal> expr_to_poly(const SymExpr& e, const SymName& gen);
std::optional<Poly> value_to_poly(const SymName& gen, const py::PyValue& v);
py::PyResult poly_call(std::span<const py::PyValue> args);

}  // namespace ov::sym
