// The two compilations of the binary64 kernels, for the dispatch in f64.cpp and for tests that
// check both against the same vectors. Internal to f64; callers use ov/f64/f64.h.
#pragma once

#include <cstddef>

namespace ov::f64::f64_detail {

// One compilation of every function of ov/f64/f64.h.
struct F64Variant {
  const char* name;
  double (*exp)(double);
  double (*log)(double);
  double (*log2)(double);
  double (*pow)(double, double);
  double (*expm1)(double);
  double (*log1p)(double);
  double (*log10)(double);
  double (*sinh)(double);
  double (*cosh)(double);
  double (*tanh)(double);
  double (*vector_norm)(double* values, std::size_t n, bool found_nan, double max);
};

// Compiled for processors with the FMA instruction set: valid only where hardware_fma_available().
const F64Variant& hardware_fma_variant();
// Compiled for the baseline instruction set, every fma a call of the C library's exact fma.
const F64Variant& portable_variant();
bool hardware_fma_available();

// The hardware-fma functions, called directly by the dispatch in f64.cpp.
namespace hw {
double exp(double x) noexcept;
double log(double x) noexcept;
double log2(double x) noexcept;
double pow(double x, double y) noexcept;
double expm1(double x) noexcept;
double log1p(double x) noexcept;
double log10(double x) noexcept;
double sinh(double x) noexcept;
double cosh(double x) noexcept;
double tanh(double x) noexcept;
double vector_norm(double* values, std::size_t n, bool found_nan, double max) noexcept;
}  // namespace hw

}  // namespace ov::f64::f64_detail
