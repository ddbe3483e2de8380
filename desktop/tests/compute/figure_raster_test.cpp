// Rasterising figure documents: sizes, straight alpha, the dark greys, the embedded fonts, and
// documents that try to reach outside themselves or to make the rasteriser work without bound.
#include <gtest/gtest.h>

#include <cairo.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "desktop/compute/figure_raster.h"

namespace desktop {
namespace {

// A document of the figure planner's shape: 520 by 340, one stylesheet, the planner's greys and
// font families.
std::string figure_document(std::string_view body) {
  // Two namespaces, a fixed 520 by 340 canvas with a matching viewBox, a default font and size,
  // and classes for the ticks, labels, grid, frame and first series.
  std::string doc =
      R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="520" height="340" )"
      R"(viewBox="0 0 520 340" font-family="system-ui, sans-serif" font-size="12"><style>)"
      R"(.tick{fill:#85828f;font-family:ui-monospace, "SF Mono", Menlo, monospace}.lab{fill:#7f7c8a;font-weight:600})"
      R"(.grid{stroke:#8a879455}.frame{stroke:#8a8794;fill:none}.s0{stroke:#e0306f}</style>)";
  doc += body;
  doc += "</svg>";
  return doc;
}

struct Rgba {
  int r, g, b, a;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

Rgba pixel(const FigureImage& image, uint32_t x, uint32_t y) {
  // Pixels are row-major RGBA with no row padding, so (x, y) is at byte (y × width + x) × 4.
  const uint8_t* p = image.pixels.data() + (size_t{y} * image.width + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

size_t painted_pixels(const FigureImage& image) {
  size_t n = 0;
  // Starts at index 3 and steps by 4 to read only alpha, counting every pixel that is not fully
  // transparent.
  for (size_t i = 3; i < image.pixels.size(); i += 4) n += image.pixels[i] != 0;
  return n;
}

TEST(FigureRaster, CanvasSizeFollowsTheScaleWithinItsBounds) {
  const std::string doc = figure_document(R"(<rect class="frame" x="10" y="10" width="500" height="320"/>)");
  struct Case {
    float scale;
    uint32_t width, height;
  };
  // Each side is scaled and bounded on its own: scale 10 gives 5200 by 3400, and only the width is
  // cut to 4096; a scale of zero, below zero or near zero still gives a 1×1 canvas; 1.5 gives 780
  // by 510.
  const Case cases[] = {{2.0f, 1040, 680}, {1.0f, 520, 340}, {10.0f, 4096, 3400}, {0.0f, 1, 1},
                        {-3.0f, 1, 1},     {0.001f, 1, 1},   {1.5f, 780, 510}};
  for (const Case& c : cases) {
    std::optional<FigureImage> image = render_figure(doc, false, c.scale);
    ASSERT_TRUE(image.has_value()) << c.scale;
    EXPECT_EQ(image->width, c.width) << c.scale;
    EXPECT_EQ(image->height, c.height) << c.scale;
    EXPECT_EQ(image->pixels.size(), size_t{c.width} * c.height * 4) << c.scale;
  }
}

TEST(FigureRaster, DocumentsThatDoNotReadGiveNoImage) {
  const std::string_view cases[] = {
      "",
      "<svg",
      "not xml at all",
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="520" height="340"><rect></svg>)",
      R"(<?xml version="1.0"?><!DOCTYPE svg [<!ENTITY a "aaaaaaaaaa">]><svg xmlns="http://www.w3.org/2000/svg" width="5" height="5"><text>&a;</text></svg>)",
  };
  for (std::string_view doc : cases) EXPECT_FALSE(render_figure(doc, false, 1.0f).has_value()) << doc;
  // A document one byte over MAX_FIGURE_SVG_BYTES is refused, even when it is only spaces.
  EXPECT_FALSE(render_figure(std::string(MAX_FIGURE_SVG_BYTES + 1, ' '), false, 1.0f).has_value());
}

TEST(FigureRaster, ColoursComeOutWithStraightAlpha) {
  const std::string doc =
      figure_document(R"(<rect x="0" y="0" width="100" height="100" fill="#e0306f"/>)"
                      R"(<rect x="100" y="0" width="100" height="100" fill="#18a874" fill-opacity="0.5"/>)");
  std::optional<FigureImage> image = render_figure(doc, false, 1.0f);
  ASSERT_TRUE(image.has_value());
  // Opaque colour comes out exact, half opacity keeps the colour within 1 with alpha near 128, and
  // pixels outside both shapes are fully transparent.
  EXPECT_EQ(pixel(*image, 50, 50), (Rgba{0xe0, 0x30, 0x6f, 255}));
  Rgba half = pixel(*image, 150, 50);
  EXPECT_NEAR(half.r, 0x18, 1);
  EXPECT_NEAR(half.g, 0xa8, 1);
  EXPECT_NEAR(half.b, 0x74, 1);
  EXPECT_NEAR(half.a, 128, 1);
  EXPECT_EQ(pixel(*image, 300, 300), (Rgba{0, 0, 0, 0}));
}

TEST(FigureRaster, UnpremultiplyingFollowsTheRoundingRule) {
  struct Case {
    uint8_t a, r, g, b;
    Rgba out;
  };
  // Each case is premultiplied a, r, g, b in and straight r, g, b, a out, rounded to nearest:
  // 64×255/128 = 127.5 → 128, 1×255/3 = 85, 99×255/200 ≈ 126.2 → 126, and 255×255/200 ≈ 325 is
  // held at 255; with zero alpha every channel is zero, whatever the colour bytes.
  const Case cases[] = {
      {128, 64, 0, 128, {128, 0, 255, 128}},
      {0, 0, 0, 0, {0, 0, 0, 0}},
      {0, 9, 9, 9, {0, 0, 0, 0}},
      {255, 1, 2, 3, {1, 2, 3, 255}},
      {1, 1, 0, 0, {255, 0, 0, 1}},
      {3, 1, 2, 3, {85, 170, 255, 3}},
      {200, 99, 200, 255, {126, 255, 255, 200}},  // beyond full is clamped
  };
  for (const Case& c : cases) {
    // Two pixels in a row of stride 12, the last four bytes padding.
    std::vector<uint8_t> words(12, 0xee);
    // Packs the pixel as one 32-bit ARGB word; memcpy keeps the host byte order, the same layout
    // as cairo's native-endian ARGB32 rows.
    uint32_t word = uint32_t{c.a} << 24 | uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b;
    std::memcpy(words.data(), &word, 4);
    std::memcpy(words.data() + 4, &word, 4);
    std::vector<uint8_t> out = unpremultiply(words, 2, 1, 12);
    ASSERT_EQ(out.size(), 8u);
    for (int i : {0, 4})
      EXPECT_EQ((Rgba{out[i], out[i + 1], out[i + 2], out[i + 3]}), c.out) << int(c.a) << " " << int(c.r);
  }
}

TEST(FigureRaster, DarkThemeDrawsTheLighterGreysAndKeepsSeriesColours) {
  const std::string doc = figure_document(R"(<rect x="0" y="0" width="50" height="50" fill="#8a8794"/>)"
                                          R"(<rect x="50" y="0" width="50" height="50" fill="#e0306f"/>)");
  std::optional<FigureImage> light = render_figure(doc, false, 1.0f);
  std::optional<FigureImage> dark = render_figure(doc, true, 1.0f);
  ASSERT_TRUE(light && dark);
  EXPECT_EQ(pixel(*light, 25, 25), (Rgba{0x8a, 0x87, 0x94, 255}));
  // Dark theme draws #8a8794 as a1 9e ac, while the series colour in the next square is the same
  // in both themes.
  EXPECT_EQ(pixel(*dark, 25, 25), (Rgba{0xa1, 0x9e, 0xac, 255}));
  EXPECT_EQ(pixel(*light, 75, 25), pixel(*dark, 75, 25));
}

TEST(FigureRaster, FontDatabaseHoldsExactlyTheThreeEmbeddedFaces) {
  ASSERT_TRUE(figure_font_db());
  // The exact list, in this order: two sans weights and one mono, and nothing else.
  EXPECT_EQ(figure_font_faces(),
            (std::vector<std::string>{"DejaVu Sans Book", "DejaVu Sans Bold", "DejaVu Sans Mono Book"}));
}

std::optional<FigureImage> text_image(std::string_view attributes) {
  std::string body = "<text x=\"20\" y=\"100\" font-size=\"40\" ";
  body += attributes;
  body += ">Figure 12.5 Wg</text>";
  return render_figure(figure_document(body), false, 1.0f);
}

TEST(FigureRaster, TextDrawsWithTheEmbeddedFacesOnly) {
  std::optional<FigureImage> sans = text_image("");
  ASSERT_TRUE(sans.has_value());
  // More than 500 painted pixels shows the glyphs were drawn and were not left out.
  EXPECT_GT(painted_pixels(*sans), 500u);

  // Families the database does not hold, installed on this machine or not, and the generic
  // serif all draw with DejaVu Sans.
  for (std::string_view family :
       {"DejaVu Serif", "Liberation Serif", "Times New Roman", "serif", "sans-serif", "No Such Family"}) {
    std::optional<FigureImage> other = text_image("font-family=\"" + std::string(family) + "\"");
    ASSERT_TRUE(other.has_value()) << family;
    // Byte-identical to the default, so no installed system font and no serif face is ever used.
    EXPECT_EQ(other->pixels, sans->pixels) << family;
  }

  std::optional<FigureImage> mono = text_image("class=\"tick\" fill=\"black\"");
  std::optional<FigureImage> mono_generic = text_image("font-family=\"monospace\"");
  std::optional<FigureImage> bold = text_image("font-weight=\"600\"");
  ASSERT_TRUE(mono && mono_generic && bold);
  EXPECT_NE(mono_generic->pixels, sans->pixels);
  EXPECT_NE(bold->pixels, sans->pixels);
  // Weight 600 picks the bold face, which paints more pixels than the book face.
  EXPECT_GT(painted_pixels(*bold), painted_pixels(*sans));
}

TEST(FigureRaster, ConcurrentDrawsGiveTheSameImage) {
  const std::string doc = figure_document(
      R"(<path class="s0" d="M40,300 L480,40" stroke-width="2"/><text class="lab" x="40" y="30">BMI</text>)"
      R"(<text class="tick" x="40" y="330">0.25</text>)");
  std::optional<FigureImage> first = render_figure(doc, false, 2.0f);
  ASSERT_TRUE(first.has_value());
  std::vector<std::optional<FigureImage>> images(4);
  std::vector<std::thread> threads;
  // Each thread writes only its own slot; the four concurrent renders must match the
  // single-threaded one byte for byte.
  for (auto& slot : images) threads.emplace_back([&slot, &doc] { slot = render_figure(doc, false, 2.0f); });
  for (auto& t : threads) t.join();
  for (const auto& image : images) {
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->pixels, first->pixels);
  }
}

// A red square in a PNG file, for documents that try to show it.
class OutsideFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder name carries the process id, so runs at the same time do not share files;
    // TearDown removes the whole folder.
    dir_ = std::filesystem::temp_directory_path() / ("orvane-figure-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    png_ = (dir_ / "red.png").string();
    // Writes an 8×8 opaque red PNG with cairo for the image references below to point at.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    ASSERT_EQ(cairo_surface_write_to_png(s, png_.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(s);
    text_ = (dir_ / "words.svg").string();
    std::FILE* f = std::fopen(text_.c_str(), "w");
    ASSERT_NE(f, nullptr);
    // A second SVG file that would fill the whole canvas with red if any reference pulled it in.
    std::fputs(R"(<svg xmlns="http://www.w3.org/2000/svg"><rect width="520" height="340" fill="red"/></svg>)", f);
    std::fclose(f);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::filesystem::path dir_;
  std::string png_;
  std::string text_;
};

TEST_F(OutsideFile, ReferencesOutsideTheDocumentDrawNothing) {
  // Each body tries a different way out: an absolute file URL, a bare path through xlink, a
  // relative file, a network address, use, a CSS import, a paint-server URL, XInclude, a script
  // and a foreignObject.
  const std::string bodies[] = {
      R"(<image x="0" y="0" width="520" height="340" href="file://)" + png_ + R"("/>)",
      R"(<image x="0" y="0" width="520" height="340" xlink:href=")" + png_ + R"("/>)",
      R"(<image x="0" y="0" width="520" height="340" href="red.png"/>)",
      R"(<image x="0" y="0" width="520" height="340" href="http://127.0.0.1:9/red.png"/>)",
      R"(<use href="file://)" + text_ + R"(#x"/>)",
      R"svg(<style>@import url("file://)svg" + text_ + R"svg(");</style>)svg",
      R"svg(<rect width="520" height="340" style="fill:url(file://)svg" + text_ + R"svg(#p)"/>)svg",
      R"(<xi:include xmlns:xi="http://www.w3.org/2001/XInclude" href="file://)" + text_ + R"(" parse="xml"/>)",
      R"svg(<script>document.write('<rect width="520" height="340" fill="red"/>')</script>)svg",
      R"(<foreignObject width="520" height="340"><iframe src="file:///etc/passwd"/></foreignObject>)",
  };
  for (const std::string& body : bodies) {
    std::optional<FigureImage> image = render_figure(figure_document(body), false, 1.0f);
    if (!image) continue;  // refused outright is as good
    // No body draws red of its own, so any strongly red pixel that is not transparent must have
    // come from outside the document.
    for (size_t i = 0; i < image->pixels.size(); i += 4)
      ASSERT_FALSE(image->pixels[i] > 200 && image->pixels[i + 1] < 50 && image->pixels[i + 3] > 0)
          << "outside content drawn for " << body;
  }
}

TEST(FigureRaster, HugeNumbersAndDeepNestingStayBounded) {
  // Sizes, coordinates and transforms at or beyond float range, plus a very fine dash on a huge
  // curve; each must still give an image of the normal size.
  const std::string bodies[] = {
      R"(<rect x="1e308" y="-1e308" width="1e400" height="250000" fill="#e0306f"/>)",
      R"(<path d="M0,0 L1e300,1e300 L-1e300,5 L7,8e299" stroke="#e0306f" stroke-width="1e300"/>)",
      R"svg(<g transform="scale(1e300) translate(1e300,1e300)"><rect width="9" height="9"/></g>)svg",
      R"(<circle cx="260" cy="170" r="1e38" fill="#18a874"/>)",
      R"(<path d="M0,0 C1e308,1e308 -1e308,1e308 5,5" stroke="black" stroke-dasharray="0.0001"/>)",
      R"(<polyline points="0,0 1e9,1e9 -1e9,3 4,4" stroke="black"/>)",
      R"(<text x="1e300" y="1e300" font-size="1e300">huge</text>)",
  };
  for (const std::string& body : bodies) {
    std::optional<FigureImage> image = render_figure(figure_document(body), false, 2.0f);
    ASSERT_TRUE(image.has_value()) << body;
    // The canvas follows the document's size at scale 2, whatever the content asks for.
    EXPECT_EQ(image->width, 1040u);
  }

  // Nesting far deeper than any figure: refused by the reader or drawn, never a crash.
  std::string deep;
  // 20000 nested groups, far beyond any real figure.
  for (int i = 0; i < 20000; ++i) deep += "<g>";
  deep += R"(<rect width="5" height="5"/>)";
  for (int i = 0; i < 20000; ++i) deep += "</g>";
  std::optional<FigureImage> image = render_figure(figure_document(deep), false, 1.0f);
  if (image) {
    EXPECT_EQ(image->width, 520u);
  }

  std::string many;
  // 20000 use elements, each pointing at the same small rect.
  for (int i = 0; i < 20000; ++i) many += R"(<use href="#r"/>)";
  image = render_figure(figure_document(R"(<rect id="r" width="5" height="5"/>)" + many), false, 1.0f);
  if (image) {
    EXPECT_EQ(image->width, 520u);
  }
}

}  // namespace
}  // namespace desktop
