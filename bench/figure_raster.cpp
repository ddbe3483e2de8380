// Figures: rasterising one figure document at the window's scale, the rasteriser's own work
// around librsvg (coordinate sanitising, dark greys, unpremultiplying), and a whole compute job
// of the body mass index example (compute, explanation, figures and their rasters).
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "desktop/compute/compute.h"
#include "desktop/compute/figure_raster.h"
#include "desktop/compute/figure_request.h"
#include "desktop/compute/figure_svg.h"

namespace {

// A figure of the planner's shape: 520 by 340, one stylesheet, a grid, a frame, ticks, labels,
// two series of 120 points each, a marker.
std::string sample_figure() {
  std::string svg =
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="520" height="340" viewBox="0 0 520 340" )"
      R"(font-family="system-ui, sans-serif" font-size="12"><style>)"
      R"(.tick{fill:#85828f;font-family:ui-monospace, Menlo, monospace;font-size:10px})"
      R"(.lab{fill:#7f7c8a;font-weight:600}.grid{stroke:#8a879455;stroke-width:1}.frame{stroke:#8a8794;fill:none})"
      R"(.s0{stroke:#e0306f;fill:none;stroke-width:2}.s1{stroke:#18a874;fill:none;stroke-width:2})"
      R"(.m{fill:#7a5cf0}</style><defs><clipPath id="plot"><rect x="56" y="24" width="440" height="260"/></clipPath></defs>)";
  // Eleven vertical grid lines run at x = 56, 100, …, 496 (step 44, spanning the 440-wide plot),
  // with tick labels 0 to 100.
  for (int i = 0; i <= 10; ++i) {
    std::string x = std::to_string(56 + i * 44);
    svg += R"(<line class="grid" x1=")" + x + R"(" y1="24" x2=")" + x + R"(" y2="284"/>)";
    svg += R"(<text class="tick" x=")" + x + R"(" y="300" text-anchor="middle">)" + std::to_string(i * 10) + "</text>";
  }
  // Six horizontal lines run at y = 24, 76, …, 284 (step 52), labelled from 50 down to 0.
  for (int i = 0; i <= 5; ++i) {
    std::string y = std::to_string(24 + i * 52);
    svg += R"(<line class="grid" x1="56" y1=")" + y + R"(" x2="496" y2=")" + y + R"("/>)";
    svg += R"(<text class="tick" x="50" y=")" + y + R"(" text-anchor="end">)" + std::to_string(50 - i * 10) + "</text>";
  }
  svg += R"svg(<rect class="frame" x="56" y="24" width="440" height="260"/><g clip-path="url(#plot)">)svg";
  for (int s = 0; s < 2; ++s) {
    svg += R"(<path class="s)" + std::to_string(s) + R"(" d=")";
    for (int i = 0; i < 120; ++i) {
      // Point 0 lies at x = 56 and point 119 at 56 + 440 = 496, so each series spans the plot
      // exactly.
      double x = 56 + i * 440.0 / 119;
      // s0 rises as 0.015·i² (point 119 gives y ≈ 71.6) and s1 falls linearly from y = 84 at i = 0
      // to y ≈ 226.8 at i = 119.
      double y = 284 - (s ? 200 - i * 1.2 : i * i * 0.015);
      // The first point opens the path with "M", and each later point adds an " L" segment.
      svg += (i ? " L" : "M") + std::to_string(x) + "," + std::to_string(y);
    }
    svg += R"("/>)";
  }
  svg +=
      R"(</g><circle class="m" cx="200" cy="150" r="5"/><text class="lab" x="276" y="330" text-anchor="middle">)"
      R"svg(height h (m)</text><text class="lab" x="14" y="154" transform="rotate(-90 14 154)" text-anchor="middle">)svg"
      R"(BMI (kg/m²)</text><text class="lab" x="56" y="16">Body mass index as height varies</text></svg>)";
  return svg;
}

void BM_RenderFigure(benchmark::State& state) {
  const std::string svg = sample_figure();
  // Arg(0) gives the light run and Arg(1) the dark one.
  const bool dark = state.range(0) != 0;
  // This is called once before timing, so whatever one-time work it does falls outside the timed
  // loop.
  desktop::figure_font_db();
  for (auto _ : state) {
    // Scale 2.0 doubles the 520 by 340 figure to 1040 by 680, which is why the width is checked
    // against 1040.
    std::optional<desktop::FigureImage> image = desktop::render_figure(svg, dark, 2.0f);
    if (!image || image->width != 1040) state.SkipWithError("the figure did not draw");
    benchmark::DoNotOptimize(image);
  }
  state.SetLabel(dark ? "1040x680 dark" : "1040x680 light");
}
BENCHMARK(BM_RenderFigure)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// What render_figure does besides librsvg's reading and drawing, on the same figure and canvas.
void BM_RasteriserOwnWork(benchmark::State& state) {
  const std::string svg = sample_figure();
  // The drawn figure premultiplied again, as the canvas librsvg leaves behind.
  std::optional<desktop::FigureImage> drawn = desktop::render_figure(svg, false, 2.0f);
  if (!drawn) {
    state.SkipWithError("the figure did not draw");
    return;
  }
  std::vector<uint8_t> canvas(drawn->pixels.size());
  // Each RGBA pixel is packed as one 32-bit word with alpha in the top byte and the colour
  // channels scaled by alpha. With a = 128 and v = 255, the channel becomes 255·128/255 = 128, and
  // the integer division truncates.
  for (size_t i = 0; i < canvas.size(); i += 4) {
    const uint8_t* p = drawn->pixels.data() + i;
    auto pre = [a = p[3]](uint8_t v) { return static_cast<uint32_t>(v * a / 255); };
    uint32_t word = uint32_t{p[3]} << 24 | pre(p[0]) << 16 | pre(p[1]) << 8 | pre(p[2]);
    // memcpy stores the word in the machine's byte order rather than as four separate bytes.
    std::memcpy(canvas.data() + i, &word, 4);
  }
  for (auto _ : state) {
    // Sanitising runs before darkening, and both redo their text work on every iteration.
    std::string text = desktop::darken_figure_svg(desktop::sanitise_figure_svg(svg));
    // The stride is 1040 × 4 = 4160 bytes, so rows are packed with no padding.
    std::vector<uint8_t> pixels = desktop::unpremultiply(canvas, 1040, 680, 1040 * 4);
    benchmark::DoNotOptimize(text);
    benchmark::DoNotOptimize(pixels);
  }
}
BENCHMARK(BM_RasteriserOwnWork)->Unit(benchmark::kMillisecond);

void BM_ComputeJobBodyMassIndex(benchmark::State& state) {
  const desktop::ModelEntry& model = desktop::builtin_models()[0];
  std::optional<desktop::CapabilityForm> form = desktop::build_form("bmed_bmi");
  if (!form) {
    state.SkipWithError("no form");
    return;
  }
  desktop::figure_font_db();
  size_t figures = 0;
  for (auto _ : state) {
    desktop::ComputeOutput out = desktop::compute(model, *form);
    std::vector<desktop::RenderedFigure> drawn;
    // Figures are drawn only for a solved result. Otherwise drawn stays empty and the count for
    // that iteration is 0.
    if (out.result.solved) drawn = desktop::compute_figures(model.accessor, out.request, false, 2.0f);
    figures = drawn.size();
    benchmark::DoNotOptimize(drawn);
  }
  // This reports the count from the last iteration.
  state.counters["figures"] = static_cast<double>(figures);
}
BENCHMARK(BM_ComputeJobBodyMassIndex)->Unit(benchmark::kMillisecond);

}  // namespace
