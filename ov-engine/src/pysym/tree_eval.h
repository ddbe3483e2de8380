// Tree evaluation of symbolic expressions at named argument values, for the point evaluators:
// in multi-precision, every step rounded to the working precision, and in binary64 with every
// domain failure reported as Undefined.
#pragma once

#include <span>
#include <string_view>

#include "ov/pympf/mpf.h"
#include "ov/pysym/eval_failure.h"
#include "ov/sym/sym_api.h"

namespace ov::pysym {

// A symbol takes the value at the position of the first name equal to it; a symbol that is no
// name, or whose position has no value, is Undefined.
using ParamNames = std::span<const sym::SymName>;

// At the thread's working precision p; numbers of the expression are converted with q bits
// (the creation precision of the evaluator), a quotient at q + 64 bits.
EvalResult<pympf::MpfNum> sym_eval_mpf(const sym::SymExpr& expr, ParamNames names,
                                       std::span<const pympf::MpfNum> values, uint64_t q);

// In binary64; never NotReal (a value that is not real is Undefined).
EvalResult<double> sym_eval_real(const sym::SymExpr& expr, ParamNames names, std::span<const double> values);

// The multi-precision helpers, at p bits.
pympf::MpfNum mpf_const_pi(uint64_t bits);
pympf::MpfNum mpf_const_e(uint64_t bits);
pympf::MpfNum mpf_from_integer(const mpz_class& n, uint64_t p);
pympf::MpfNum mpf_pow_cached(const pympf::MpfNum& x, const pympf::MpfNum& y, uint64_t p);
EvalResult<pympf::MpfNum> mpf_func(sym::FuncKind kind, const pympf::MpfNum& x, uint64_t p);

// The position of the first name equal to `name`, or nothing.
std::optional<size_t> param_position(ParamNames names, std::string_view name);

}  // namespace ov::pysym
