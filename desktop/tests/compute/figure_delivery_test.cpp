// Figures from the figure answer to the page: reading and drawing the answer, and the
// textures made for them on the main thread.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "bms/lib/bundled_model.h"
#include "desktop/compute/figure_request.h"
#include "desktop/compute/figure_textures.h"

namespace desktop {
namespace {

// The quotes are escaped because the document is put inside a JSON string; in a raw literal the
// backslashes stay, and JSON decoding turns them back into plain quotes.
constexpr std::string_view SMALL_SVG =
    R"(<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"520\" height=\"340\"><style>.f{fill:#8a8794}</style>)"
    R"(<rect class=\"f\" width=\"10\" height=\"10\"/></svg>)";

// svg_member is raw JSON, so a test can pass a value that is not a string; figure_json("b",
// "\"svg\":42") gives {"slug":"b","title":"T b","svg":42,"caption":"C"}.
std::string figure_json(std::string_view slug, std::string_view svg_member) {
  return std::string(R"({"slug":")") + std::string(slug) + R"(","title":"T )" + std::string(slug) + R"(",)" +
         std::string(svg_member) + R"(,"caption":"C"})";
}

TEST(FigureAnswer, EachFigureIsDrawnOrKeptWithoutImage) {
  std::string answer = "[" + figure_json("a", R"("svg":")" + std::string(SMALL_SVG) + R"(")") + "," +
                       figure_json("b", R"("svg":42)") + "," + figure_json("c", R"("svg":"<svg")") + "]";
  // Light theme at scale 2, so a drawn figure is 1040 by 680.
  std::vector<RenderedFigure> figures = draw_figure_answer(answer, false, 2.0f);
  ASSERT_EQ(figures.size(), 3u);
  EXPECT_EQ(figures[0].slug, "a");
  EXPECT_EQ(figures[0].title, "T a");
  EXPECT_EQ(figures[0].caption, "C");
  ASSERT_TRUE(figures[0].image);
  EXPECT_EQ(figures[0].image->width, 1040u);
  EXPECT_EQ(figures[0].image->height, 680u);
  EXPECT_NE(figures[0].svg.find("#8a8794"), std::string::npos);  // kept as the planner wrote it
  // A non-string svg member becomes an empty svg with no image; a string that does not parse as a
  // drawing is kept as written but left undrawn.
  EXPECT_EQ(figures[1].svg, "");
  EXPECT_FALSE(figures[1].image);
  EXPECT_EQ(figures[2].svg, "<svg");
  EXPECT_FALSE(figures[2].image);

  // Dark theme at scale 1: 520 wide, and the grey's red byte is 0xa1 where light gives 0x8a.
  std::vector<RenderedFigure> dark = draw_figure_answer(answer, true, 1.0f);
  ASSERT_TRUE(dark[0].image);
  EXPECT_EQ(dark[0].image->width, 520u);
  EXPECT_EQ(dark[0].image->pixels[0], 0xa1);
  EXPECT_EQ(figures[0].image->pixels[0], 0x8a);
}

TEST(FigureAnswer, AnswersThatAreNotOneArrayGiveNoFigures) {
  // None of these is a single JSON array with items: they are empty, cut off, objects, null, an
  // empty array, or an array followed by more text.
  for (std::string_view answer : {"", "[", "{}", R"({"slug":"a"})", "[] []", "[]x", "null", "[]"})
    EXPECT_TRUE(draw_figure_answer(answer, false, 1.0f).empty()) << answer;
  // Items that are not figure objects still give one entry each, with empty fields and no image,
  // so the count follows the array.
  std::vector<RenderedFigure> odd = draw_figure_answer(R"([1, null, {"slug": 5}] )", false, 1.0f);
  ASSERT_EQ(odd.size(), 3u);
  for (const RenderedFigure& f : odd) EXPECT_TRUE(f.slug.empty() && f.svg.empty() && !f.image);
  // Six objects give four entries: entries past the fourth are dropped.
  EXPECT_EQ(draw_figure_answer("[{},{},{},{},{},{}]", false, 1.0f).size(), 4u);
}

TEST(FigureAnswer, ARequestThatIsNotJsonGivesNoFigures) {
  // The request text is not JSON, so no figures come back and no image is drawn.
  EXPECT_TRUE(compute_figures(&bms::bundled_model, "not json", false, 1.0f).empty());
}

// Texture calls, recorded instead of made.
class RecordingStore : public TextureStore {
 public:
  // Returns 0 as the failure id when fail_next is set; otherwise ids start at 1, so 0 never names
  // a real texture.
  uint64_t create(std::string_view name, const FigureImage& image) override {
    if (fail_next) return 0;
    created.emplace_back(name);
    sizes.push_back(image.pixels.size());
    return ++last_id;
  }
  void release(uint64_t id) override { released.push_back(id); }

  bool fail_next = false;
  uint64_t last_id = 0;
  std::vector<std::string> created;
  std::vector<size_t> sizes;
  std::vector<uint64_t> released;
};

RenderedFigure rendered(std::string slug, bool with_image) {
  RenderedFigure f;
  f.slug = slug;
  f.title = "title " + slug;
  f.caption = "caption " + slug;
  f.svg = "<svg/>";
  // A 2×2 image is 2 × 2 × 4 = 16 bytes.
  if (with_image) f.image = std::make_shared<const FigureImage>(FigureImage{std::vector<uint8_t>(16, 7), 2, 2});
  return f;
}

TEST(FigureTextures, OneTexturePerImageReleasedWithItsEntry) {
  RecordingStore store;
  // No figures means no entries and no texture calls.
  EXPECT_TRUE(upload_figure_textures(store, {}).empty());

  std::vector<RenderedFigure> figures;
  figures.push_back(rendered("dose", true));
  figures.push_back(rendered("none", false));
  figures.push_back(rendered("sweep", true));
  SharedFigureImage first = figures[0].image;
  {
    std::vector<FigureEntry> entries = upload_figure_textures(store, std::move(figures));
    ASSERT_EQ(entries.size(), 3u);
    // Textures are named "fig-" plus the slug and are made only for figures that have an image.
    EXPECT_EQ(store.created, (std::vector<std::string>{"fig-dose", "fig-sweep"}));
    EXPECT_EQ(store.sizes, (std::vector<size_t>{16, 16}));
    ASSERT_TRUE(entries[0].texture.has_value());
    EXPECT_EQ(entries[0].texture->name(), "fig-dose");
    // The entry shares the figure's image pointer instead of holding a copy.
    EXPECT_EQ(entries[0].image, first);
    EXPECT_EQ(entries[0].title, "title dose");
    EXPECT_EQ(entries[0].caption, "caption dose");
    EXPECT_EQ(entries[0].svg, "<svg/>");
    EXPECT_FALSE(entries[1].texture.has_value());
    EXPECT_FALSE(entries[1].image);
    EXPECT_EQ(entries[1].slug, "none");
    EXPECT_TRUE(entries[2].texture.has_value());

    // Moving the vector moves the texture ownership with it; the textures are released only when
    // the moved-to vector is destroyed at the end of the block.
    std::vector<FigureEntry> moved = std::move(entries);  // moving hands the textures over
    EXPECT_TRUE(store.released.empty());
  }
  EXPECT_EQ(store.released.size(), 2u);
}

TEST(FigureTextures, AnImageWithoutTextureIsDropped) {
  RecordingStore store;
  // create returns 0, so the entry gets no texture and its image is dropped as well.
  store.fail_next = true;
  std::vector<RenderedFigure> figures;
  figures.push_back(rendered("x", true));
  std::vector<FigureEntry> entries = upload_figure_textures(store, std::move(figures));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_FALSE(entries[0].texture.has_value());
  EXPECT_FALSE(entries[0].image);
}

}  // namespace
}  // namespace desktop
