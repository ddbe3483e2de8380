// Rasterising figure documents with librsvg on cairo. Text is drawn with a fontconfig
// configuration that holds only the compiled-in DejaVu faces (through anonymous memory files,
// since the text shaper opens faces by name), so a figure draws the same on every machine.
#include "desktop/compute/figure_raster.h"

#include <cairo.h>
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <librsvg/rsvg.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>

#include "desktop/compute/figure_svg.h"
#include "desktop/ui/fonts.h"

namespace desktop {
namespace {

// Generic families as the figures use them, and DejaVu Sans for a family the database lacks
// (the reader's default family). No other rule, directory or cache is part of the configuration.
constexpr std::string_view FONT_RULES = R"(<?xml version="1.0"?>
<fontconfig>
  <alias binding="same"><family>sans-serif</family><prefer><family>DejaVu Sans</family></prefer></alias>
  <alias binding="same"><family>serif</family><prefer><family>DejaVu Sans</family></prefer></alias>
  <alias binding="same"><family>monospace</family><prefer><family>DejaVu Sans Mono</family></prefer></alias>
  <match target="pattern"><edit name="family" mode="append_last"><string>DejaVu Sans</string></edit></match>
</fontconfig>
)";

// The embedded faces of the database, in load order.
constexpr std::array<std::string_view, 3> FIGURE_FACES = {"sans", "bold", "mono"};

// An anonymous, sealed memory file holding the bytes; -1 when the system refuses one.
int memory_file(std::string_view name, std::span<const unsigned char> bytes) {
  int fd = memfd_create(std::string("orvane-").append(name).c_str(), MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return -1;
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) {
      close(fd);
      return -1;
    }
    done += static_cast<size_t>(n);
  }
  fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL);
  return fd;
}

bool make_font_config() {
  FcConfig* config = FcConfigCreate();
  if (!config) return false;
  if (!FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(FONT_RULES.data()), FcTrue) ||
      !FcConfigBuildFonts(config)) {
    FcConfigDestroy(config);
    return false;
  }
  FcFontSet* set = FcConfigGetFonts(config, FcSetSystem);
  if (!set) {
    FcConfigDestroy(config);
    return false;
  }
  for (std::string_view face : FIGURE_FACES) {
    std::span<const unsigned char> bytes = font_bytes(face);
    if (bytes.empty()) continue;
    int fd = memory_file(face, bytes);  // stays open for the life of the process
    if (fd < 0) continue;
    std::string path = "/proc/self/fd/" + std::to_string(fd);
    int count = 0;
    FcPattern* pattern = FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(path.c_str()), 0, nullptr, &count);
    if (pattern && !FcFontSetAdd(set, pattern)) FcPatternDestroy(pattern);
  }
  // The text layout reads the current configuration; it must be this one before any text
  // is laid out, which is why this runs before the first document is read.
  return FcConfigSetCurrent(config);
}

struct FontState {
  std::once_flag once;
  bool ready = false;
};
FontState& font_state() {
  static FontState state;
  return state;
}

// v / (a / 255) + 0.5, clamped and truncated, for every colour value and alpha.
const std::array<std::array<uint8_t, 256>, 256>& unpremultiply_table() {
  static const auto table = [] {
    std::array<std::array<uint8_t, 256>, 256> t{};
    for (int a = 0; a < 256; ++a) {
      for (int v = 0; v < 256; ++v) {
        if (a == 0) {
          t[a][v] = 0;
        } else if (a == 255) {
          t[a][v] = static_cast<uint8_t>(v);
        } else {
          double x = v / (a / 255.0) + 0.5;
          t[a][v] = static_cast<uint8_t>(x < 0 ? 0 : x > 255 ? 255 : x);
        }
      }
    }
    return t;
  }();
  return table;
}

uint32_t canvas_side(double document_side, float scale) {
  float side = std::ceil(static_cast<float>(document_side) * scale);
  uint32_t n = 0;
  if (side > 0) n = side >= 4294967296.0f ? std::numeric_limits<uint32_t>::max() : static_cast<uint32_t>(side);
  return std::clamp<uint32_t>(n, 1, MAX_FIGURE_SIDE);
}

// The document's size in user units: its width and height, else its view box, else 100 by 100.
void document_size(RsvgHandle* handle, double& width, double& height) {
  if (rsvg_handle_get_intrinsic_size_in_pixels(handle, &width, &height)) return;
  gboolean has_width = FALSE, has_height = FALSE, has_viewbox = FALSE;
  RsvgLength w, h;
  RsvgRectangle viewbox;
  rsvg_handle_get_intrinsic_dimensions(handle, &has_width, &w, &has_height, &h, &has_viewbox, &viewbox);
  if (has_viewbox) {
    width = viewbox.width;
    height = viewbox.height;
  } else {
    width = height = 100;
  }
}

struct HandleRelease {
  void operator()(RsvgHandle* h) const { g_object_unref(h); }
};
struct SurfaceRelease {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextRelease {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};

}  // namespace

bool figure_font_db() {
  FontState& state = font_state();
  std::call_once(state.once, [&] { state.ready = make_font_config(); });
  return state.ready;
}

std::vector<std::string> figure_font_faces() {
  std::vector<std::string> faces;
  if (!figure_font_db()) return faces;
  FcFontSet* set = FcConfigGetFonts(FcConfigGetCurrent(), FcSetSystem);
  for (int i = 0; set && i < set->nfont; ++i) {
    FcChar8* family = nullptr;
    FcChar8* style = nullptr;
    if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch) continue;
    std::string face = reinterpret_cast<const char*>(family);
    if (FcPatternGetString(set->fonts[i], FC_STYLE, 0, &style) == FcResultMatch)
      face.append(" ").append(reinterpret_cast<const char*>(style));
    faces.push_back(std::move(face));
  }
  return faces;
}

std::vector<uint8_t> unpremultiply(std::span<const uint8_t> argb, uint32_t width, uint32_t height, size_t stride) {
  const auto& table = unpremultiply_table();
  std::vector<uint8_t> out(size_t{width} * height * 4);
  uint8_t* o = out.data();
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* row = argb.data() + y * stride;
    for (uint32_t x = 0; x < width; ++x, o += 4) {
      uint32_t p;
      std::memcpy(&p, row + size_t{x} * 4, 4);
      uint8_t a = static_cast<uint8_t>(p >> 24);
      // Most of a figure is fully transparent or fully opaque.
      if (a == 0) {
        o[0] = o[1] = o[2] = o[3] = 0;
        continue;
      }
      if (a == 255) {
        o[0] = static_cast<uint8_t>(p >> 16);
        o[1] = static_cast<uint8_t>(p >> 8);
        o[2] = static_cast<uint8_t>(p);
        o[3] = 255;
        continue;
      }
      const std::array<uint8_t, 256>& t = table[a];
      o[0] = t[(p >> 16) & 0xff];
      o[1] = t[(p >> 8) & 0xff];
      o[2] = t[p & 0xff];
      o[3] = a;
    }
  }
  return out;
}

std::optional<FigureImage> render_figure(std::string_view svg, bool dark, float scale) {
  if (svg.empty() || svg.size() > MAX_FIGURE_SVG_BYTES) return std::nullopt;
  // Entity declarations are the XML way to expand text without bound or to name outside
  // files; a figure document never declares a document type.
  if (svg.find("<!DOCTYPE") != std::string_view::npos || svg.find("<!ENTITY") != std::string_view::npos)
    return std::nullopt;

  std::string text = sanitise_figure_svg(svg);
  if (dark) text = darken_figure_svg(std::move(text));
  figure_font_db();

  // Read from memory without a base location: librsvg then resolves no reference to a file
  // or a network address, only to the document itself and data: addresses.
  GError* error = nullptr;
  std::unique_ptr<RsvgHandle, HandleRelease> handle(
      rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(text.data()), text.size(), &error));
  if (error) {
    g_error_free(error);
    error = nullptr;
  }
  if (!handle) return std::nullopt;

  double doc_width = 0, doc_height = 0;
  document_size(handle.get(), doc_width, doc_height);
  uint32_t width = canvas_side(doc_width, scale);
  uint32_t height = canvas_side(doc_height, scale);

  std::unique_ptr<cairo_surface_t, SurfaceRelease> surface(
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(height)));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return std::nullopt;
  // A scale that draws nothing visible leaves the canvas transparent.
  if (std::isfinite(scale) && scale > 0) {
    std::unique_ptr<cairo_t, ContextRelease> cr(cairo_create(surface.get()));
    cairo_scale(cr.get(), scale, scale);
    RsvgRectangle viewport{0, 0, doc_width, doc_height};
    // What cannot be drawn stays transparent; the rest of the figure is kept.
    if (!rsvg_handle_render_document(handle.get(), cr.get(), &viewport, &error) && error) g_error_free(error);
  }
  cairo_surface_flush(surface.get());
  const uint8_t* data = cairo_image_surface_get_data(surface.get());
  size_t stride = static_cast<size_t>(cairo_image_surface_get_stride(surface.get()));
  if (!data) return std::nullopt;

  FigureImage image;
  image.width = width;
  image.height = height;
  image.pixels = unpremultiply(std::span(data, stride * height), width, height, stride);
  return image;
}

}  // namespace desktop
