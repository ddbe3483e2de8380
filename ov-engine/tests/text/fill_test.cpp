// The message filler: parts in order, a part's own "{}" left as it is, and the placeholder count
// that the build checks against the parts.
#include <gtest/gtest.h>

#include <string>

#include "ov/text/fill.h"

namespace ov::text {
namespace {

constexpr std::string_view TWO = "{} is not an input of {}.";

TEST(Fill, PutsThePartsInOrderAndNeverExpandsAPart) {
  EXPECT_EQ(fill(TWO, "x", "bmed_bmi"), "x is not an input of bmed_bmi.");
  EXPECT_EQ(fill(TWO, "{}", "k"), "{} is not an input of k.");
  EXPECT_EQ(fill("no placeholder"), "no placeholder");
  const std::string owned = "a";
  EXPECT_EQ(fill("{}{}", owned, std::string("b")), "ab");
}

TEST(Fill, CountsPlaceholders) {
  static_assert(placeholder_count(TWO) == 2);
  static_assert(placeholder_count("{{}}") == 1);
  static_assert(placeholder_count("{ }") == 0);
}

}  // namespace
}  // namespace ov::text
