// One frame of the busiest capability page in a windowless toolkit context: the header with
// its equations and conditions, the form, an answer, a long explanation and four figures, laid
// out and turned into draw lists as the window does every frame it shows the page.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <memory>
#include <string>
#include <vector>

#include "desktop/compute/compute.h"
#include "desktop/compute/figure_request.h"
#include "desktop/compute/figure_textures.h"
#include "desktop/data/capability_form.h"
#include "desktop/data/index_records.h"
#include "desktop/pages/app_state.h"
#include "desktop/pages/capability_page.h"
#include "desktop/ui/theme.h"

namespace {

// create hands out ids 1, 2, 3 and so on, and release does nothing, so figure textures are counted
// but never held by a renderer.
class CountingStore : public desktop::TextureStore {
 public:
  uint64_t create(std::string_view, const desktop::FigureImage&) override { return ++last; }
  void release(uint64_t) override {}
  uint64_t last = 0;
};

// The capability whose header has the most to set: conditions and equation glyphs.
std::string busiest_key() {
  const desktop::ModelIndex& index = desktop::model_index(0);
  std::string best;
  size_t best_weight = 0;
  for (const auto& [key, cap] : index.caps) {
    // The ×1000 factor makes the condition count decide first. Equation glyphs and purpose length
    // only order capabilities with the same number of conditions: 2 conditions, 3 equations and a
    // 40-character purpose weigh 2043.
    const size_t weight =
        cap.conditions.size() * 1000 + (cap.math ? cap.math->as_array().size() : 0) + cap.purpose.size();
    // A tie goes to the smaller key, so the choice does not depend on the map's order.
    if (weight > best_weight || (weight == best_weight && key < best)) {
      best = key;
      best_weight = weight;
    }
  }
  return best;
}

struct BusyPage {
  BusyPage() {
    atlas = std::make_unique<ImFontAtlas>();
    app.fonts = desktop::add_fonts(*atlas);
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    // Building the atlas texture data before the context exists lets NewFrame find the fonts ready
    // without any renderer backend.
    atlas->GetTexDataAsRGBA32(&pixels, &w, &h);
    context = ImGui::CreateContext(atlas.get());
    ImGuiIO& io = ImGui::GetIO();
    // With no ini file, nothing is read from or written to disk between runs.
    io.IniFilename = nullptr;
    io.FontDefault = app.fonts.body;
    io.DisplaySize = ImVec2(1320, 860);
    // This lets the toolkit emit large meshes with vertex offsets rather than splitting them at
    // 64K vertices.
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    desktop::apply_theme(true);

    key = busiest_key();
    auto page = std::make_unique<desktop::CapabilityPage>();
    page->key = key;
    page->form = desktop::build_form(key).value_or(desktop::CapabilityForm{});
    page->model = &desktop::builtin_models()[0];
    page->cap_data = desktop::model_index(0).find_cap(key);
    page->name = page->cap_data ? page->cap_data->name : key;
    desktop::ComputeOutput out = desktop::compute(*page->model, page->form);
    page->result = out.result;
    std::string explanation = out.result.explanation.value_or("");
    // The fallback keeps the padding loop below from spinning forever on an empty string.
    if (explanation.empty()) explanation = "The computed values follow from the inputs given above. ";
    std::string long_text;
    while (long_text.size() < 3000) long_text += explanation + " ";
    page->result->explanation = long_text;
    std::vector<desktop::RenderedFigure> figures =
        desktop::compute_figures(page->model->accessor, out.request, true, 2.0f);
    // The page is padded with blank 1040 by 680 images up to four figures, and resize drops any
    // beyond four, so every run lays out exactly four.
    while (figures.size() < 4) {
      desktop::RenderedFigure f;
      f.slug = "extra" + std::to_string(figures.size());
      f.title = "A figure of the answer";
      f.caption = "How the answer changes with one of its inputs.";
      f.image = std::make_shared<const desktop::FigureImage>(desktop::FigureImage{{}, 1040, 680});
      figures.push_back(std::move(f));
    }
    figures.resize(4);
    page->figures = desktop::upload_figure_textures(store, std::move(figures));
    app.view = std::move(page);
  }
  ~BusyPage() {
    // The view is dropped while the context still exists, and only then is the context destroyed.
    app.view = desktop::HomeView{};
    ImGui::DestroyContext(context);
  }

  void frame() {
    ImGuiIO& io = ImGui::GetIO();
    // Each frame advances by a fixed 1/60 s, so timing-driven layout behaves the same on every
    // call.
    io.DeltaTime = 1.0f / 60;
    ImGui::NewFrame();
    // The window has a fixed 990 by 820 size at (330, 40) inside the 1320 by 860 display, matching
    // the window's central area.
    ImGui::SetNextWindowPos(ImVec2(330, 40));
    ImGui::SetNextWindowSize(ImVec2(990, 820));
    ImGui::Begin("central", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
    desktop::capability_page(app, desktop::palette(true), ImGui::GetContentRegionAvail().x - 14);
    ImGui::End();
    ImGui::Render();
  }

  std::unique_ptr<ImFontAtlas> atlas;
  CountingStore store;
  desktop::AppState app;
  ImGuiContext* context = nullptr;
  std::string key;
};

void BM_BusiestPageFrame(benchmark::State& state) {
  BusyPage page;
  // That frame is not timed.
  page.frame();  // the first frame sizes the windows
  for (auto _ : state) page.frame();
  state.SetLabel(page.key);
}
BENCHMARK(BM_BusiestPageFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
