// Figures as pixels: the records that carry a rasterised figure from a worker thread to a page,
// the font database figure text is drawn with, and the rasteriser itself.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace desktop {

// The pixels of one figure: straight-alpha RGBA, rows top to bottom, exactly
// width * height * 4 bytes. Immutable once made; shared by an atomic count across threads.
struct FigureImage {
  std::vector<uint8_t> pixels;
  uint32_t width = 0;   // 1..4096
  uint32_t height = 0;  // 1..4096
};
using SharedFigureImage = std::shared_ptr<const FigureImage>;

// One figure as a worker drew it. `svg` is the document as the figure planner wrote it (light
// colours, not sanitised): a theme switch draws it again.
struct RenderedFigure {
  std::string slug;
  std::string title;
  std::string caption;
  std::string svg;
  SharedFigureImage image;  // null when drawing failed
};

// The largest canvas side, so an image is at most 64 MiB.
inline constexpr uint32_t MAX_FIGURE_SIDE = 4096;
// Documents beyond this are refused unread; a figure document is a few tens of kilobytes.
inline constexpr size_t MAX_FIGURE_SVG_BYTES = size_t{4} << 20;

// Draws one figure document at `scale` (2 in the window, 1 in the self-test), in the dark
// theme's greys when `dark` is set. Nothing when the document is empty, too large, declares a
// document type, or does not read as SVG. Runs on any thread; reads no file and no network:
// a reference to anything outside the document draws nothing.
std::optional<FigureImage> render_figure(std::string_view svg, bool dark, float scale);

// Makes the figure font database once per process (later callers wait): exactly the embedded
// DejaVu Sans Book, DejaVu Sans Bold and DejaVu Sans Mono Book, with serif and sans-serif
// resolving to DejaVu Sans and monospace to DejaVu Sans Mono. False when it could not be made;
// figures then draw without text. render_figure calls it.
bool figure_font_db();

// The family names the font database holds, in the order they were loaded; for checking it.
std::vector<std::string> figure_font_faces();

// A premultiplied canvas in cairo's native 32-bit ARGB words, `stride` bytes a row, turned into
// straight-alpha RGBA bytes.
std::vector<uint8_t> unpremultiply(std::span<const uint8_t> argb, uint32_t width, uint32_t height, size_t stride);

}  // namespace desktop
