// Start-up: from nothing to the first frame on screen (window, OpenGL context, fonts, theme,
// layout), as a user waits for it, and the first reading of the built-in documents. The window
// benchmark needs a display; run it under Xvfb where there is none.
#include <benchmark/benchmark.h>

#include <GLFW/glfw3.h>

#include <imgui.h>

#include "bms/lib/builtin_data.h"
#include "desktop/app/window.h"
#include "desktop/data/catalog_records.h"
#include "desktop/data/index_records.h"
#include "desktop/ui/fonts.h"
#include "ov/engine/pack.h"

namespace {

// From nothing to the first frame on screen; the bare window draws its panels empty, the
// application draws the home page with the catalog tree and starts its warm-up thread.
void first_frames(benchmark::State& state, bool with_app) {
  for (auto _ : state) {
    auto session = desktop::open_window({}, with_app);
    if (!session) {
      state.SkipWithError(("no window: " + session.error()).c_str());
      return;
    }
    desktop::draw_frame(**session);
    glFinish();  // the frame is drawn, not just queued
    state.PauseTiming();
    session->reset();
    state.ResumeTiming();
  }
}

void BM_BareWindowToFirstFrame(benchmark::State& state) { first_frames(state, false); }
BENCHMARK(BM_BareWindowToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_StartToFirstFrame(benchmark::State& state) { first_frames(state, true); }
BENCHMARK(BM_StartToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

namespace {

// The share of start-up spent rasterising the font families into the atlas.
void BM_FontAtlas(benchmark::State& state) {
  ImGui::CreateContext();
  for (auto _ : state) {
    desktop::install_fonts(ImGui::GetIO());
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    benchmark::DoNotOptimize(pixels);
  }
  ImGui::DestroyContext();
}
BENCHMARK(BM_FontAtlas)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

namespace {

// Each built-in document is read once per process, on first use.
void BM_LoadDefinition(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(ov::engine::load_pack_text(bms::definition_document()));
}
BENCHMARK(BM_LoadDefinition)->Unit(benchmark::kMillisecond);

void BM_ReadModelIndex(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(desktop::read_model_index(bms::index_document()));
}
BENCHMARK(BM_ReadModelIndex)->Unit(benchmark::kMillisecond);

void BM_ReadCatalog(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(desktop::read_catalog(bms::catalog_document()));
}
BENCHMARK(BM_ReadCatalog)->Unit(benchmark::kMillisecond);

}  // namespace
