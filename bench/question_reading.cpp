// The question reader on every example question of the built-in model: reading alone (a model
// without its dispatcher, so solve stops before the procedure) and reading with the solve.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bms/lib/builtin_data.h"
#include "bms/lib/bundled_model.h"
#include "ov/ask/read_question.h"

namespace {

// This collects each procedure's questions in pack order. read_all relies on at least one being
// present, because it calls front().
std::vector<std::string> example_questions(const ov::engine::Pack& pack) {
  std::vector<std::string> questions;
  for (const ov::engine::Procedure& p : pack.procedures)
    questions.insert(questions.end(), p.questions.begin(), p.questions.end());
  return questions;
}

void read_all(benchmark::State& state, const ov::engine::Pack& pack) {
  const std::vector<std::string> questions = example_questions(pack);
  benchmark::DoNotOptimize(ov::ask::read_question(pack, questions.front()));  // builds the index
  for (auto _ : state)
    for (const std::string& q : questions) benchmark::DoNotOptimize(ov::ask::read_question(pack, q));
  // Items are counted as iterations times questions, so the rate is per question.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * questions.size()));
  // The inverted rate turns questions per second into time per question, printed with a 1000-based
  // prefix.
  state.counters["per_question_us"] =
      benchmark::Counter(static_cast<double>(state.iterations() * questions.size()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::OneK::kIs1000);
}

void BM_ReadExampleQuestions(benchmark::State& state) {
  // This pack is loaded without a dispatcher, so only the reading is measured.
  static const ov::engine::Pack reading_only = [] {
    auto loaded = ov::engine::load_pack_text(bms::definition_document());
    if (!loaded) std::abort();
    return std::move(*loaded);
  }();
  read_all(state, reading_only);
}
// Five repetitions are run, and only their mean, median and spread are reported.
BENCHMARK(BM_ReadExampleQuestions)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The bundled model carries its dispatcher, so each question is also solved.
void BM_ReadAndSolveExampleQuestions(benchmark::State& state) { read_all(state, bms::bundled_model()); }
BENCHMARK(BM_ReadAndSolveExampleQuestions)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
