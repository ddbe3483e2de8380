// The public binary64 functions: a once-per-process choice between the hardware-fma compilation
// of the kernels (f64_fma.cpp) and the portable one compiled here.
#include "ov/f64/f64.h"

#include "ov/f64/f64_kernels.h"
#include "ov/f64/f64_variants.h"

namespace ov::f64 {
namespace f64_detail {
namespace {

// Wraps the norm kernel so that the PORTABLE table's norm entry has the same shape as hw_norm.
double portable_norm(double* values, std::size_t n, bool found_nan, double max) {
  return vector_norm_kernel(values, n, found_nan, max);
}

// The entries follow F64Variant's field order: the name, ten scalar functions, then the norm, in
// the same order as HARDWARE_FMA.
constexpr F64Variant PORTABLE = {
    "portable",   exp_kernel,   log_kernel,  log2_kernel, pow_kernel,  expm1_kernel,
    log1p_kernel, log10_kernel, sinh_kernel, cosh_kernel, tanh_kernel, portable_norm,
};

// One-line wrappers give each hw function a plain function address with the table's signature.
double hw_exp(double x) { return hw::exp(x); }
double hw_log(double x) { return hw::log(x); }
double hw_log2(double x) { return hw::log2(x); }
double hw_pow(double x, double y) { return hw::pow(x, y); }
double hw_expm1(double x) { return hw::expm1(x); }
double hw_log1p(double x) { return hw::log1p(x); }
double hw_log10(double x) { return hw::log10(x); }
double hw_sinh(double x) { return hw::sinh(x); }
double hw_cosh(double x) { return hw::cosh(x); }
double hw_tanh(double x) { return hw::tanh(x); }
double hw_norm(double* values, std::size_t n, bool found_nan, double max) {
  return hw::vector_norm(values, n, found_nan, max);
}

constexpr F64Variant HARDWARE_FMA = {
    "hardware fma", hw_exp, hw_log, hw_log2, hw_pow, hw_expm1, hw_log1p, hw_log10, hw_sinh, hw_cosh, hw_tanh, hw_norm,
};

// Read once: a function-local static is initialised on first use, so callers from other static
// initialisers are safe too.
bool use_hardware_fma() {
  // The CPU is probed only once; C++ makes this static's initialisation thread-safe, and every
  // later call reuses the result.
  static const bool yes = hardware_fma_available();
  return yes;
}

}  // namespace

bool hardware_fma_available() {
  // __builtin_cpu_init must run before __builtin_cpu_supports when this may execute before the
  // runtime's own CPU detection, for example from a static initialiser.
  __builtin_cpu_init();
  return __builtin_cpu_supports("fma");
}
// Both tables are constexpr objects with static storage, so the references stay valid for the
// whole program.
const F64Variant& hardware_fma_variant() { return HARDWARE_FMA; }
const F64Variant& portable_variant() { return PORTABLE; }

}  // namespace f64_detail

using f64_detail::use_hardware_fma;
namespace hw = f64_detail::hw;

// Each public function reads the cached flag on every call and calls the chosen kernel directly
// rather than through the variant tables.
double f64_exp(double x) noexcept { return use_hardware_fma() ? hw::exp(x) : f64_detail::exp_kernel(x); }
double f64_log(double x) noexcept { return use_hardware_fma() ? hw::log(x) : f64_detail::log_kernel(x); }
double f64_log2(double x) noexcept { return use_hardware_fma() ? hw::log2(x) : f64_detail::log2_kernel(x); }
double f64_pow(double x, double y) noexcept {
  return use_hardware_fma() ? hw::pow(x, y) : f64_detail::pow_kernel(x, y);
}
double f64_expm1(double x) noexcept { return use_hardware_fma() ? hw::expm1(x) : f64_detail::expm1_kernel(x); }
double f64_log1p(double x) noexcept { return use_hardware_fma() ? hw::log1p(x) : f64_detail::log1p_kernel(x); }
double f64_log10(double x) noexcept { return use_hardware_fma() ? hw::log10(x) : f64_detail::log10_kernel(x); }
double f64_sinh(double x) noexcept { return use_hardware_fma() ? hw::sinh(x) : f64_detail::sinh_kernel(x); }
double f64_cosh(double x) noexcept { return use_hardware_fma() ? hw::cosh(x) : f64_detail::cosh_kernel(x); }
double f64_tanh(double x) noexcept { return use_hardware_fma() ? hw::tanh(x) : f64_detail::tanh_kernel(x); }

// The span is passed on as a raw pointer and a length, and found_nan and max go to either kernel
// unchanged.
double math_vector_norm(std::span<double> values, bool found_nan, double max) noexcept {
  return use_hardware_fma() ? hw::vector_norm(values.data(), values.size(), found_nan, max)
                            : f64_detail::vector_norm_kernel(values.data(), values.size(), found_nan, max);
}

}  // namespace ov::f64
