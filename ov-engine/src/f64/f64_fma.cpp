// The binary64 kernels compiled with the processor's fused multiply-add instruction; only ever
// called after the dispatch in f64.cpp has found the instruction set present.
#include <cfloat>
#include <cstddef>
#include <cstdint>

#include "ov/f64/f64_tables.h"
#include "ov/f64/f64_variants.h"

// Everything below is compiled for FMA; every header with inline C++ code is included above this
// line so that none of its functions is compiled for FMA and then shared with baseline code.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("fma"))), apply_to = function)
#else
#pragma GCC target("fma")
#endif
#include "ov/f64/f64_kernels.h"

namespace ov::f64::f64_detail::hw {

double exp(double x) noexcept { return exp_kernel(x); }
double log(double x) noexcept { return log_kernel(x); }
double log2(double x) noexcept { return log2_kernel(x); }
double pow(double x, double y) noexcept { return pow_kernel(x, y); }
double expm1(double x) noexcept { return expm1_kernel(x); }
double log1p(double x) noexcept { return log1p_kernel(x); }
double log10(double x) noexcept { return log10_kernel(x); }
double sinh(double x) noexcept { return sinh_kernel(x); }
double cosh(double x) noexcept { return cosh_kernel(x); }
double tanh(double x) noexcept { return tanh_kernel(x); }
double vector_norm(double* values, std::size_t n, bool found_nan, double max) noexcept {
  return vector_norm_kernel(values, n, found_nan, max);
}

}  // namespace ov::f64::f64_detail::hw

#if defined(__clang__)
#pragma clang attribute pop
#endif
