// Runtime operations beside plain C++ arithmetic: py_add and py_mul on floats and on ints.
#include <benchmark/benchmark.h>

#include "ov/py/ops.h"

namespace {

using ov::py::PyValue;

// Baseline for py_add_float: DoNotOptimize on a and b each iteration makes the compiler treat them
// as possibly changed, so the sum cannot be folded to a constant or hoisted out of the loop.
void plain_add_f64(benchmark::State& state) {
  double a = 1.25, b = 2.5;
  for (auto _ : state) {
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
    double c = a + b;
    benchmark::DoNotOptimize(c);
  }
}
BENCHMARK(plain_add_f64);

// Same operands and the same barriers as plain_add_f64, so the difference between the two is the
// cost of py_add on PyValue floats.
void py_add_float(benchmark::State& state) {
  PyValue a = PyValue::from_float(1.25), b = PyValue::from_float(2.5);
  for (auto _ : state) {
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
    auto c = ov::py::py_add(a, b);
    benchmark::DoNotOptimize(c);
  }
}
BENCHMARK(py_add_float);

void py_mul_float(benchmark::State& state) {
  PyValue a = PyValue::from_float(1.25), b = PyValue::from_float(2.5);
  for (auto _ : state) {
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
    auto c = ov::py::py_mul(a, b);
    benchmark::DoNotOptimize(c);
  }
}
BENCHMARK(py_mul_float);

void plain_mul_i64(benchmark::State& state) {
  // 12345 × 678 = 8,369,910, far inside int64 range, so the baseline never overflows; py_add_int
  // and py_mul_int use the same pair.
  int64_t a = 12345, b = 678;
  for (auto _ : state) {
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
    int64_t c = a * b;
    benchmark::DoNotOptimize(c);
  }
}
BENCHMARK(plain_mul_i64);

void py_add_int(benchmark::State& state) {
  PyValue a = PyValue::from_int(12345), b = PyValue::from_int(678);
  for (auto _ : state) {
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
    auto c = ov::py::py_add(a, b);
    benchmark::DoNotOptimize(c);
  }
}
BENCHMARK(py_add_int);

void py_mul_int(benchmark::State& state) {
  PyValue a = PyValue::from_int(12345), b = PyValue::from_int(678);
  for (auto _ : state) {
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
    auto c = ov::py::py_mul(a, b);
    benchmark::DoNotOptimize(c);
  }
}
BENCHMARK(py_mul_int);

}  // namespace
