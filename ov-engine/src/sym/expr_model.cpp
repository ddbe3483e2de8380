// The expression model: release without recursion, function-kind names, the canonical order,
// structural equality, cloning, free symbols and the coefficient split.
#include <array>

#include "ov/sym/sym_api.h"

namespace ov::sym {
namespace {

using Kind = SymExpr::Kind;

// Entry i is the text of the FuncKind whose value is i; func_kind_name prints "f" for any value
// past the end.
constexpr std::array<std::string_view, 15> FUNC_NAMES = {"sin",  "cos",  "tan",  "sec",  "csc", "cot", "asin", "acos",
                                                         "atan", "sinh", "cosh", "tanh", "exp", "log", "Abs"};

// The parts that expressions being released were the last to hold. The outermost release owns
// the queue on its own stack and frees the parts one at a time; a release inside it only adds
// to the queue, so a chain of any length is freed in constant stack depth.
struct ReleaseQueue {
  // Child nodes and shared term lists whose last holder was a node being released; each vector's
  // last element is freed first.
  std::vector<SymPtr> nodes;
  std::vector<std::shared_ptr<const std::vector<SymExpr>>> lists;
};
// Non-null exactly while this thread's outermost release loop runs; nested destructors see it and
// only enqueue.
thread_local ReleaseQueue* t_release = nullptr;

template <class P>
void defer(std::vector<P>& queue, P& part) {
  // A part is taken only from its sole owner. A shared part stays in its member, and destroying
  // that member just drops one count without freeing anything, so no recursion follows.
  if (part && part.use_count() == 1) queue.push_back(std::move(part));
}

ExprOrder order_of(int c) { return c < 0 ? ExprOrder::Less : (c > 0 ? ExprOrder::Greater : ExprOrder::Equal); }

// Lexicographic order: the first unequal pair decides, otherwise the shorter list comes first, so
// [x] is Less than [x, y].
ExprOrder cmp_lists(const std::vector<SymExpr>& a, const std::vector<SymExpr>& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    ExprOrder o = expr_cmp(a[i], b[i]);
    if (o != ExprOrder::Equal) return o;
  }
  return order_of(a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0));
}

}  // namespace

SymExpr::~SymExpr() {
  // num is destroyed by hand, and only when the kind is Num.
  if (kind == Kind::Num) num.~mpq_class();
  // A node with no children has nothing to queue.
  if (!terms && !base && !exponent && !arg) return;
  // Nested release: hand the children to the running loop and return without recursing.
  if (t_release != nullptr) {
    defer(t_release->nodes, base);
    defer(t_release->nodes, exponent);
    defer(t_release->nodes, arg);
    defer(t_release->lists, terms);
    return;
  }
  // Outermost release: the queue lives on this frame, and t_release points at it until the loop
  // has drained it.
  ReleaseQueue queue;
  t_release = &queue;
  defer(queue.nodes, base);
  defer(queue.nodes, exponent);
  defer(queue.nodes, arg);
  defer(queue.lists, terms);
  while (!queue.nodes.empty() || !queue.lists.empty()) {
    // The moved-out part dies at the end of its block. Its own destructor runs with t_release set,
    // so it pushes its children onto this queue instead of recursing into them.
    if (!queue.lists.empty()) {
      std::shared_ptr<const std::vector<SymExpr>> list = std::move(queue.lists.back());
      queue.lists.pop_back();
    } else {
      SymPtr node = std::move(queue.nodes.back());
      queue.nodes.pop_back();
    }
  }
  // Cleared so that the next release on this thread is outermost again.
  t_release = nullptr;
}

namespace {

// Depth first, in order of first appearance. Duplicates are found by comparing text against every
// name seen so far.
void collect_symbols(const SymExpr& e, std::vector<SymName>& names) {
  switch (e.kind) {
    case Kind::Symbol:
      for (const SymName& n : names)
        if (*n == *e.name) return;
      names.push_back(e.name);
      return;
    case Kind::Add:
    case Kind::Mul:
      for (const SymExpr& t : *e.terms) collect_symbols(t, names);
      return;
    case Kind::Pow:
      collect_symbols(*e.base, names);
      collect_symbols(*e.exponent, names);
      return;
    case Kind::Func: collect_symbols(*e.arg, names); return;
    default: return;
  }
}

}  // namespace

std::string_view func_kind_name(FuncKind kind) {
  const auto i = static_cast<size_t>(kind);
  return i < FUNC_NAMES.size() ? FUNC_NAMES[i] : std::string_view("f");
}

ExprOrder expr_cmp(const SymExpr& a, const SymExpr& b) {
  // Different kinds are ordered by their Kind values before any content is compared.
  if (a.kind != b.kind) return order_of(static_cast<int>(a.kind) - static_cast<int>(b.kind));
  switch (a.kind) {
    case Kind::Num: return order_of(cmp(a.num, b.num));
    case Kind::Symbol:
      // Identical name pointers skip the string comparison.
      if (a.name == b.name) return ExprOrder::Equal;
      return order_of(std::string_view(*a.name).compare(*b.name));
    case Kind::Add:
    case Kind::Mul:
      // A shared term list is equal to itself without any walk.
      if (a.terms == b.terms) return ExprOrder::Equal;
      return cmp_lists(*a.terms, *b.terms);
    case Kind::Pow: {
      // Base first, then exponent. Shared child pointers are taken as Equal without being visited.
      ExprOrder o = a.base == b.base ? ExprOrder::Equal : expr_cmp(*a.base, *b.base);
      if (o != ExprOrder::Equal || a.exponent == b.exponent) return o;
      return expr_cmp(*a.exponent, *b.exponent);
    }
    case Kind::Func:
      if (a.func != b.func) return order_of(static_cast<int>(a.func) - static_cast<int>(b.func));
      return a.arg == b.arg ? ExprOrder::Equal : expr_cmp(*a.arg, *b.arg);
    default: return ExprOrder::Equal;  // Pi, E, ComplexInfinity, NaN
  }
}

// Structural and positional: sums and products are equal only when their terms match index by
// index in stored order.
bool expr_eq(const SymExpr& x, const SymExpr& y) {
  if (x.kind != y.kind) return false;
  switch (x.kind) {
    case Kind::Num: return x.num == y.num;
    case Kind::Symbol: return x.name == y.name || *x.name == *y.name;
    case Kind::Add:
    case Kind::Mul: {
      if (x.terms == y.terms) return true;
      if (x.terms->size() != y.terms->size()) return false;
      for (size_t i = 0; i < x.terms->size(); ++i)
        if (!expr_eq((*x.terms)[i], (*y.terms)[i])) return false;
      return true;
    }
    case Kind::Pow:
      return (x.base == y.base || expr_eq(*x.base, *y.base)) &&
             (x.exponent == y.exponent || expr_eq(*x.exponent, *y.exponent));
    case Kind::Func: return x.func == y.func && (x.arg == y.arg || expr_eq(*x.arg, *y.arg));
    default: return true;  // Pi, E, ComplexInfinity and NaN each equal themselves
  }
}

SymExpr expr_clone(const SymExpr& e) { return e; }

std::vector<SymName> expr_free_symbols(const SymExpr& e) {
  std::vector<SymName> names;
  collect_symbols(e, names);
  return names;
}

void expr_free_symbols(const SymExpr& e, std::vector<SymName>& names) { collect_symbols(e, names); }

// Only Symbol nodes count, so pi, E and numbers are all constant.
bool expr_is_constant(const SymExpr& e) { return expr_free_symbols(e).empty(); }

// Collects every free symbol before it scans them.
bool expr_has_symbol(const SymExpr& e, std::string_view name) {
  for (const SymName& n : expr_free_symbols(e))
    if (*n == name) return true;
  return false;
}

// Num gives (value, 1), and a Mul whose first factor is a number gives (that number, the remaining
// factors). Any other expression gives (1, e). With two factors the second is returned alone, not
// as a one-factor product, so 3*x gives (3, x) and 3*x*y gives (3, x*y).
std::pair<mpq_class, SymExpr> split_coefficient(const SymExpr& e) {
  if (e.kind == Kind::Num) return {e.num, SymExpr::number(1)};
  if (e.kind == Kind::Mul && !e.terms->empty() && e.terms->front().is_number()) {
    const std::vector<SymExpr>& f = *e.terms;
    if (f.size() == 2) return {f[0].num, f[1]};
    return {f[0].num, SymExpr::mul_direct(std::vector<SymExpr>(f.begin() + 1, f.end()))};
  }
  return {mpq_class(1), e};
}

}  // namespace ov::sym
