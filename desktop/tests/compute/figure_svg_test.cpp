// The figure text rewrites: which attributes are touched, the number clamp, path clipping and
// the dark theme's greys.
#include <gtest/gtest.h>

#include <string>

#include "desktop/compute/figure_svg.h"

namespace desktop {
namespace {

// One rewrite case: the input text and the exact text expected back; both view string literals, so
// they stay valid for the whole test.
struct Rewrite {
  std::string_view in;
  std::string_view out;
};

// Points of an absolute polyline beyond -4000 or 4520 are clipped there, a polyline wholly out of
// range becomes M0,0, and relative commands only get the 100000 clamp; in the case with three
// points, the line from 10000,0 back to 0,10 re-enters at x = 4520, a fraction (10000 −
// 4520)/10000 = 0.548 along it, so y = 10 × 0.548 = 5.48 and a move to 4520,5.48 starts the next
// piece.
TEST(FigureSvg, PathRuleClipsFarPolylinesAndClampsTheRest) {
  const Rewrite cases[] = {
      {"M0,0 L10000,0", "M0,0 L4520,0"},
      {"M9000,9000 L9500,9500", "M0,0"},
      {"M0,0 L10 20", "M0,0 L10 20"},  // within 3000: the text stays as it was
      {"M0,0 C1,1 250000,5 2,2", "M0,0 C1,1 100000,5 2,2"},
      {"m0,0 l10000,0", "m0,0 l10000,0"},  // relative: only clamped
      {"M0,0 l250000,0", "M0,0 l100000,0"},
      {"M-5000,100 L5000,100", "M-4000,100 L4520,100"},
      {"M0,0 10000,0", "M0,0 L4520,0"},  // later pairs of a move are lines
      {"M0,0 L10000,0 L0,10", "M0,0 L4520,0 M4520,5.48 L0,10"},
      {"M0,0L-10000-5", "M0,0 L-4000,-2"},
      {"M0,0 L3000.5,0", "M0,0 L3000.5,0"},
      {"M0,0 L3000.5,0 L9000,0", "M0,0 L3000.5,0 L4520,0"},
      {"M1e4,0 L0,0", "M4520,0 L0,0"},
      {"M5000,5000 M0,0 L1,1", "M0,0 L1,1"},
      {"M0,0 L10000", "M0,0 L10000"},  // an odd count: clamp only
      {"M0,0 L1.2.3,5000000", "M0,0 L1.2.3,100000"},
      {"M0,0 L1e400,0", "M0,0 L0,0"},  // beyond the double range
      {"M0,0 L5000,0 Z", "M0,0 L5000,0 Z"},
      {"10,10 L5000,0", "10,10 L5000,0"},  // numbers before any command
      {"", ""},
  };
  // Streaming c.in names the failing input when a case does not match.
  for (const Rewrite& c : cases) EXPECT_EQ(sanitise_path(c.in), c.out) << c.in;
}

// A number whose magnitude exceeds 100000 becomes ±100000 with any suffix kept, one past the
// double range becomes 0, and text that does not read as a number, such as 1e or 1.2.3, is copied
// unchanged.
TEST(FigureSvg, NumberClampBoundsEveryNumberOfAValue) {
  const Rewrite cases[] = {
      {"1e400", "0"},
      {"-1e400", "0"},
      {"250000", "100000"},
      {"-3e5", "-100000"},
      {"100000", "100000"},
      {"100000.1", "100000"},
      {"1e5", "1e5"},
      {"-1e-400", "-1e-400"},
      {"250000px", "100000px"},
      {"0,0 200000,5 -7e6,1", "0,0 100000,5 -100000,1"},
      {"10-200000", "10-100000"},  // a sign that cannot join is copied as it is
      {"1e", "1e"},
      {"1.2.3", "1.2.3"},
      {".", "."},
      {"50%", "50%"},
      {"", ""},
  };
  for (const Rewrite& c : cases) EXPECT_EQ(clamp_numbers(c.in), c.out) << c.in;
}

// Only some attributes are rewritten, and only when a plain space comes before the name:
// stroke-width, a name right after a quote or a tab, one at the very start, and text between tags
// all stay as written.
TEST(FigureSvg, OnlyListedAttributesAfterASpaceAreRewritten) {
  const Rewrite cases[] = {
      {R"(<rect x="1e400" width="250000" height="5"/>)", R"(<rect x="0" width="100000" height="5"/>)"},
      {R"(<circle cx="-3e5" r="2"/>)", R"(<circle cx="-100000" r="2"/>)"},
      {R"(<line stroke-width="1e9" x1="2e9"/>)", R"(<line stroke-width="1e9" x1="100000"/>)"},
      {R"(<rect id="a"x="300000"/>)", R"(<rect id="a"x="300000"/>)"},
      {R"(x="300000" y="300000")", R"(x="300000" y="100000")"},
      {R"(<rect data-x="300000"	y="300000"/>)", R"(<rect data-x="300000"	y="300000"/>)"},
      {R"(<path d="M0,0 L10000,0"/>)", R"(<path d="M0,0 L4520,0"/>)"},
      {R"(<polyline points="0,0 500000,1"/>)", R"(<polyline points="0,0 100000,1"/>)"},
      {R"(<rect x="300000" y="300000)", R"(<rect x="100000" y="300000)"},  // no closing quote
      {R"(<text x="5">y="300000"</text>)", R"(<text x="5">y="300000"</text>)"},
  };
  for (const Rewrite& c : cases) EXPECT_EQ(sanitise_figure_svg(c.in), c.out) << c.in;
}

// Exactly the three listed greys are replaced, an alpha suffix after one is kept, and the same
// grey written in upper case is not matched.
TEST(FigureSvg, DarkThemeLightensTheThreeGreysOnly) {
  EXPECT_EQ(darken_figure_svg(".t{fill:#85828f}.l{fill:#7f7c8a}.f{stroke:#8a8794}"),
            ".t{fill:#b4b1bf}.l{fill:#b9b6c4}.f{stroke:#a19eac}");
  EXPECT_EQ(darken_figure_svg("#8a879455 #8a879473 #8a879440"), "#a19eac55 #a19eac73 #a19eac40");
  EXPECT_EQ(darken_figure_svg("#e0306f #18a874 #7a5cf0 #85828F"), "#e0306f #18a874 #7a5cf0 #85828F");
}

}  // namespace
}  // namespace desktop
