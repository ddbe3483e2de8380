// Special functions that mpmath answers by name: zeta, the Legendre and Chebyshev polynomials,
// the log-gamma step of beta, the exponential integral E1 and the incomplete gamma function.
#pragma once

#include <gmpxx.h>

#include <cstdint>
#include <span>
#include <string_view>
#include <utility>

#include "ov/py/value.h"

namespace ov::pympf {

// ζ(s) in binary64 by an Euler–Maclaurin sum with N = 12 (three terms above s = 60).
// Value "zeta(1) is a pole"; Unsupported "mpmath.zeta for s <= 1" below 1; NaN gives NaN.
py::Result<double> mp_zeta(double s);

enum class OrthoPoly { Legendre, ChebyshevT };

// P_n(x) or T_n(x) by the three-term recurrence in exact rationals, rounded once to binary64
// (NaN when the value is beyond binary64). The caller bounds n (mpmath allows 0..5000).
double orthopoly_eval(OrthoPoly which, uint64_t n, const mpq_class& x);

// ln|Γ(x)| by the math module's lgamma; Value "beta" at a pole or on overflow.
py::Result<double> beta_lgamma(double x);

// E1(x) following the working precision: a float while mp_prec ≤ 53, else an mpf. Computed in
// multi-precision by the power series below 20 and a continued fraction from 20 on.
// Type "e1 of a non-number"; Unsupported for a negative argument and above 300 bits.
py::PyResult mp_e1(const py::PyValue& x);

// The upper incomplete gamma function Γ(z, a) in binary64 (a = 0 gives Γ(z)).
// Unsupported "mpmath.gammainc of an order <= 0" for z ≤ 0 or NaN; Overflow when Γ(z) overflows.
py::Result<double> mp_gammainc(double z, double a);

// The regularised incomplete gamma functions (P(a, x), Q(a, x)) in binary64: a series below
// x = a + 1, a continued fraction above. Loops that run out answer what they have.
std::pair<double, double> gamma_pq(double a, double x);

// One keyword argument of an mpmath call.
struct KeywordArg {
  std::string_view name;
  py::PyValue value;
};

// Whether every keyword is one the multi-precision polyroots understands ("error",
// "extraprec", "maxsteps"); true for none.
bool polyroots_keywords_known(std::span<const KeywordArg> keywords);

}  // namespace ov::pympf
