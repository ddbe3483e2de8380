// The request fingerprint: equal exactly for the same key, inputs and target as written.
#include "ov/fingerprint/fingerprint.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace ov::figures {
namespace {

// Checks that request_fingerprint turns a request object into a compact three-element array of its
// key, inputs and target, in that order, with null for any member that is absent. fingerprint_of
// reads the text and records a read failure as a test failure. It then still fingerprints a
// default Value, so the comparison that follows can run.
std::string fingerprint_of(std::string_view text) {
  auto v = json::read(text);
  EXPECT_TRUE(v.has_value()) << text;
  return request_fingerprint(v ? *v : json::Value());
}

TEST(RequestFingerprint, WritesKeyInputsAndTargetCompactly) {
  EXPECT_EQ(fingerprint_of(R"({"key": "k", "inputs": {"a": {"value": 1, "unit": "m"}}})"),
            R"(["k",{"a":{"value":1,"unit":"m"}},null])");
  // A request that is not an object gives null in all three slots rather than an error.
  for (std::string_view not_object : {"[]", "42", "null", "\"k\""})
    EXPECT_EQ(fingerprint_of(not_object), "[null,null,null]") << not_object;
  EXPECT_EQ(fingerprint_of(R"({"target":"x\n\"y\"","key":"k"})"), R"(["k",null,"x\n\"y\""])");
}

TEST(RequestFingerprint, IsEqualExactlyForTheSameMembers) {
  const std::string base = fingerprint_of(R"({"key":"k","inputs":{"m":70,"h":"1 m"}})");
  // Extra members, whitespace and an explicit null target leave the fingerprint unchanged.
  EXPECT_EQ(base, fingerprint_of(R"({ "ms": 3, "key" : "k", "budget": 1, "inputs": {"m": 70, "h": "1 m"},
                                      "target": null })"));
  // Member order and the literal form of numbers both count, so reordering the inputs or writing
  // 70 as 70.0 gives a different fingerprint.
  EXPECT_NE(base, fingerprint_of(R"({"key":"k","inputs":{"h":"1 m","m":70}})"));
  EXPECT_NE(base, fingerprint_of(R"({"key":"k","inputs":{"m":70.0,"h":"1 m"}})"));
  EXPECT_NE(base, fingerprint_of(R"({"key":"k","inputs":{"m":70,"h":"1 m"},"target":"BMI"})"));
}

}  // namespace
}  // namespace ov::figures
