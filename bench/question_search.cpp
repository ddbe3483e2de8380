// Capability search on the built-in model: building its question index once, and a search of a
// three-word query against the cached index.
#include <benchmark/benchmark.h>

#include "bms/lib/bundled_model.h"
#include "ov/ask/question_index.h"
#include "ov/ask/search.h"

namespace {

void BM_BuildQuestionIndex(benchmark::State& state) {
  const ov::engine::Pack& pack = bms::bundled_model();
  for (auto _ : state) benchmark::DoNotOptimize(ov::ask::build_question_index(pack));
}
BENCHMARK(BM_BuildQuestionIndex)->Unit(benchmark::kMillisecond);

void BM_SearchThreeWords(benchmark::State& state) {
  const ov::engine::Pack& pack = bms::bundled_model();
  benchmark::DoNotOptimize(ov::ask::search_capabilities(pack, "energy", 1));  // builds the index
  for (auto _ : state) benchmark::DoNotOptimize(ov::ask::search_capabilities(pack, "oral dose concentration", 60));
}
BENCHMARK(BM_SearchThreeWords)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
