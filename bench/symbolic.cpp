// Symbolic expressions: building and printing the canonical forms of everyday expressions,
// and differentiating a polynomial expression of 50 terms.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "ov/sym/sym_api.h"

namespace {

using ov::sym::FuncKind;
using ov::sym::SymExpr;

// Rational constant n/d built through mpq_class; d defaults to 1 for integers and must be nonzero.
SymExpr num(long n, long d = 1) { return SymExpr::number(mpq_class(n, d)); }

// A mix of the forms users meet: collected sums, roots, trigonometric values, quotients.
std::vector<SymExpr> examples() {
  using namespace ov::sym;
  const SymExpr x = SymExpr::symbol("x"), y = SymExpr::symbol("y");
  std::vector<SymExpr> out;
  // x^2 + 2x + 1; the next line adds x twice so the builder meets like terms, beside a negated y
  // and the rational 3/2.
  out.push_back(expr_add({expr_pow(x, num(2)), expr_mul2(num(2), x), num(1)}));
  out.push_back(expr_add({x, x, expr_neg(y), num(3, 2)}));
  out.push_back(expr_mul({num(2), expr_add2(x, y), x}));
  // Roots of a non-square integer (72) and of a fraction (3/2), then the sine of 7π/6 and the
  // tangent of π/3.
  out.push_back(expr_pow(num(72), num(1, 2)));
  out.push_back(expr_pow(num(3, 2), num(1, 2)));
  out.push_back(expr_func(FuncKind::Sin, expr_mul2(num(7, 6), SymExpr::pi())));
  out.push_back(expr_func(FuncKind::Tan, expr_div(SymExpr::pi(), num(3))));
  out.push_back(expr_div(x, expr_mul2(num(2), y)));
  out.push_back(expr_div(num(3), expr_sqrt(x)));
  out.push_back(expr_func(FuncKind::Sin, expr_sub2(num(1), x)));
  // A negative power of a product, then exp(x)·exp(−x), whose two factors are inverse to each
  // other.
  out.push_back(expr_pow(expr_mul2(num(2), x), num(-1)));
  out.push_back(expr_mul2(expr_func(FuncKind::Exp, x), expr_func(FuncKind::Exp, expr_neg(x))));
  return out;
}

// Times construction only, including whatever rewriting the expr_ builders do; print_examples
// builds its list once outside the loop so only printing is timed.
void build_examples(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<SymExpr> e = examples();
    benchmark::DoNotOptimize(e);
  }
}
BENCHMARK(build_examples);

void print_examples(benchmark::State& state) {
  const std::vector<SymExpr> e = examples();
  for (auto _ : state) {
    for (const SymExpr& x : e) {
      std::string t = ov::sym::expr_print(x);
      benchmark::DoNotOptimize(t);
    }
  }
}
BENCHMARK(print_examples);

// sum over k < 50 of (k + 1) * x**k * y**(k % 3), differentiated by x.
SymExpr polynomial_50() {
  using namespace ov::sym;
  const SymExpr x = SymExpr::symbol("x"), y = SymExpr::symbol("y");
  std::vector<SymExpr> terms;
  // Term k is (k + 1)·x^k·y^(k mod 3): k = 0 gives the constant 1, k = 49 gives 50·x^49·y, and y's
  // power cycles 0, 1, 2.
  for (long k = 0; k < 50; ++k) terms.push_back(expr_mul({num(k + 1), expr_pow(x, num(k)), expr_pow(y, num(k % 3))}));
  return expr_add(std::move(terms));
}

void diff_polynomial_50_terms(benchmark::State& state) {
  // The polynomial is built once, so each iteration times only sym_diff; build_polynomial_50_terms
  // times the building on its own.
  const SymExpr p = polynomial_50();
  for (auto _ : state) {
    SymExpr d = ov::sym::sym_diff(p, "x");
    benchmark::DoNotOptimize(d);
  }
}
BENCHMARK(diff_polynomial_50_terms);

void build_polynomial_50_terms(benchmark::State& state) {
  for (auto _ : state) {
    SymExpr p = polynomial_50();
    benchmark::DoNotOptimize(p);
  }
}
BENCHMARK(build_polynomial_50_terms);

}  // namespace
