// Typesetting every formula of the model: each equation and condition tree checked and laid out
// once, as a capability page does every frame it shows them. The font atlas is built in memory.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "desktop/data/index_records.h"
#include "desktop/math/formula.h"
#include "desktop/ui/fonts.h"

namespace {

struct Formula {
  const desktop::MathNode* tree;
  float size;
};

std::vector<Formula> model_formulas() {
  std::vector<Formula> out;
  for (const auto& [key, cap] : desktop::model_index(0).caps) {
    if (cap.math) out.push_back({&*cap.math, desktop::EQUATION_SIZE});
    for (const auto& tree : cap.cond_math) {
      if (tree) out.push_back({&*tree, desktop::CONDITION_SIZE});
    }
  }
  return out;
}

// A windowless toolkit context with the application's fonts.
struct Fonts {
  Fonts() {
    ImGui::CreateContext();
    set = desktop::install_fonts(ImGui::GetIO());
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  }
  ~Fonts() { ImGui::DestroyContext(); }
  desktop::FontSet set;
};

// Each iteration sets every formula once; the reported time is the median over the formulas of
// one formula's time.
void BM_TypesetMedianFormula(benchmark::State& state) {
  Fonts fonts;
  const std::vector<Formula> formulas = model_formulas();
  std::vector<double> seconds(formulas.size());
  for (auto _ : state) {
    for (size_t i = 0; i < formulas.size(); ++i) {
      const auto start = std::chrono::steady_clock::now();
      auto extent = desktop::typeset_formula(fonts.set, *formulas[i].tree, formulas[i].size);
      benchmark::DoNotOptimize(extent);
      seconds[i] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    std::nth_element(seconds.begin(), seconds.begin() + seconds.size() / 2, seconds.end());
    state.SetIterationTime(seconds[seconds.size() / 2]);
  }
  state.counters["formulas"] = static_cast<double>(formulas.size());
}
BENCHMARK(BM_TypesetMedianFormula)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The whole model once per iteration.
void BM_TypesetEveryFormula(benchmark::State& state) {
  Fonts fonts;
  const std::vector<Formula> formulas = model_formulas();
  for (auto _ : state) {
    for (const Formula& f : formulas) {
      auto extent = desktop::typeset_formula(fonts.set, *f.tree, f.size);
      benchmark::DoNotOptimize(extent);
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * formulas.size()));
}
BENCHMARK(BM_TypesetEveryFormula)->Unit(benchmark::kMicrosecond);

// The widest equation broken into lines for a narrow column, as the page does every frame.
void BM_EquationLinesNarrowColumn(benchmark::State& state) {
  Fonts fonts;
  const desktop::CapData* cap = desktop::model_index(0).find_cap("bmed_hh_resting_potential");
  const desktop::MathContext ctx{fonts.set, IM_COL32_WHITE, IM_COL32_WHITE};
  for (auto _ : state) benchmark::DoNotOptimize(desktop::equation_lines(ctx, *cap->math, 284));
}
BENCHMARK(BM_EquationLinesNarrowColumn)->Unit(benchmark::kMicrosecond);

}  // namespace
