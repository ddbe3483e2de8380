// The engine's own binary64 exp, log and pow beside the C library's, over a spread of inputs.
// Ours should stay within 1.5 times the library's time.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "ov/f64/f64.h"

namespace {

// Each benchmark iteration evaluates this many inputs.
constexpr std::size_t COUNT = 4096;

// A fixed, reproducible spread: a small linear congruential stream mapped onto each range.
std::vector<double> spread(double lo, double hi, std::uint64_t seed) {
  std::vector<double> v(COUNT);
  std::uint64_t s = seed;
  for (double& x : v) {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    // s >> 11 keeps the top 53 bits of the state, and multiplying by 2^-53 gives a fraction in [0,
    // 1) that is scaled onto [lo, hi). For example, s >> 11 = 2^52 gives 0.5, which maps to the
    // midpoint of the range.
    x = lo + (hi - lo) * (static_cast<double>(s >> 11) * 0x1p-53);
  }
  return v;
}

const std::vector<double>& exp_inputs() {
  // This is built once, on first use, and shared by both the ov and libc benchmarks, so they see
  // identical inputs. The range stays below the binary64 overflow of exp, which is near 709.78.
  static const std::vector<double> v = spread(-700.0, 700.0, 1);
  return v;
}
const std::vector<double>& log_inputs() {
  // Mostly ordinary magnitudes, with a quarter near 1 where log takes its other path.
  static const std::vector<double> v = [] {
    std::vector<double> a = spread(1e-6, 1e6, 2), near1 = spread(0.95, 1.05, 3);
    // Indices 0, 4, 8 and so on take the near-1 values: 1024 of the 4096.
    for (std::size_t i = 0; i < COUNT; i += 4) a[i] = near1[i];
    return a;
  }();
  return v;
}
const std::vector<double>& pow_bases() {
  // All bases are positive, so every pow result is real. Each base is paired by index with the
  // exponent at the same position.
  static const std::vector<double> v = spread(0.01, 100.0, 4);
  return v;
}
const std::vector<double>& pow_exponents() {
  static const std::vector<double> v = spread(-50.0, 50.0, 5);
  return v;
}

// The function is a template parameter, so each instantiation calls one fixed target. Summing the
// results keeps every call from being discarded.
template <double (*F)(double)>
void unary(benchmark::State& state, const std::vector<double>& in) {
  for (auto _ : state) {
    double sum = 0.0;
    for (double x : in) sum += F(x);
    benchmark::DoNotOptimize(sum);
  }
  // Items per second are counted as iterations times the input count.
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(in.size()));
}

template <double (*F)(double, double)>
void binary(benchmark::State& state) {
  const auto& x = pow_bases();
  const auto& y = pow_exponents();
  for (auto _ : state) {
    double sum = 0.0;
    for (std::size_t i = 0; i < COUNT; ++i) sum += F(x[i], y[i]);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(COUNT));
}

// These wrappers turn the overloaded std functions into single functions that match the templates'
// pointer parameters.
double libc_exp(double x) { return std::exp(x); }
double libc_log(double x) { return std::log(x); }
double libc_pow(double x, double y) { return std::pow(x, y); }

void ov_exp(benchmark::State& s) { unary<ov::f64::f64_exp>(s, exp_inputs()); }
void libc_exp_bench(benchmark::State& s) { unary<libc_exp>(s, exp_inputs()); }
void ov_log(benchmark::State& s) { unary<ov::f64::f64_log>(s, log_inputs()); }
void libc_log_bench(benchmark::State& s) { unary<libc_log>(s, log_inputs()); }
void ov_pow(benchmark::State& s) { binary<ov::f64::f64_pow>(s); }
void libc_pow_bench(benchmark::State& s) { binary<libc_pow>(s); }

// Each exp, log and pow pair shares a prefix, so the ov and libc figures sit side by side in the
// report.
BENCHMARK(ov_exp)->Name("exp/ov");
BENCHMARK(libc_exp_bench)->Name("exp/libc");
BENCHMARK(ov_log)->Name("log/ov");
BENCHMARK(libc_log_bench)->Name("log/libc");
BENCHMARK(ov_pow)->Name("pow/ov");
BENCHMARK(libc_pow_bench)->Name("pow/libc");

}  // namespace
