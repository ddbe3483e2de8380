// The whole self-test as --selftest runs it: the first run of a process (which also loads the
// model, its index, the question index and the figure fonts), and later runs on loaded data.
#include <benchmark/benchmark.h>

#include <ostream>
#include <streambuf>

#include "desktop/selftest/selftest.h"

namespace {

// Swallows the report: only the time is measured here.
class NullBuffer : public std::streambuf {
 protected:
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

void run_once(benchmark::State& state) {
  NullBuffer buffer;
  std::ostream sink(&buffer);
  if (desktop::run_selftest(sink, sink) != 0) state.SkipWithError("the self-test did not PASS");
}

// Registered first, so it runs first: the process's one-time data is built inside it.
void BM_SelftestFirstRun(benchmark::State& state) {
  for (auto _ : state) run_once(state);
}
BENCHMARK(BM_SelftestFirstRun)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_SelftestLoaded(benchmark::State& state) {
  for (auto _ : state) run_once(state);
}
BENCHMARK(BM_SelftestLoaded)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
