/*
 * Runs the JSON check over a table of texts with the expected answer, then over the limits of
 * depth and size just at and beyond their edges.
 */
#include "trends/graphs/json_check.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(JsonCheck, TakesWellFormedJsonOnly) {
  struct Case {
    std::string text;
    bool ok;
  } cases[] = {
      {"{}", true},
      {" [1, -2.5e+3, true, false, null, \"a\\u00e9\\n\"] ", true},
      {"{\"a\":{\"b\":[{}]}}", true},
      {"\"caf\xC3\xA9\"", true},
      {"0", true},
      {"", false},
      {"{", false},
      {"{\"a\":1,}", false},
      {"[1,]", false},
      {"{a:1}", false},
      {"01", false},
      {"1.", false},
      {"-", false},
      {"\"\x01\"", false},          // raw control character
      {"\"\\x41\"", false},         // unknown escape
      {"\"\\u12\"", false},
      {"\"caf\xE9\"", false},       // Windows-1252, not UTF-8
      {"\"\xC0\xAF\"", false},      // overlong
      {"\"\xED\xA0\x80\"", false},  // a surrogate in UTF-8
      {"{} {}", false},
      {"{}</script>", false},
      {"tru", false},
  };
  for (const Case& c : cases) EXPECT_EQ(JsonTextValid(c.text), c.ok) << c.text;
}

// 65 brackets are one too many for the default depth, and cutting one off each end leaves 64
// pairs, which pass. "[1,2,3]" has 7 bytes against a limit of 6. The million brackets stay below
// the default size limit of 1048576, so it is the depth that refuses them.
TEST(JsonCheck, BoundsDepthAndSize) {
  std::string deep(65, '[');
  deep += std::string(65, ']');
  EXPECT_FALSE(JsonTextValid(deep));
  EXPECT_TRUE(JsonTextValid(deep.substr(1, 128)));
  EXPECT_FALSE(JsonTextValid("[1,2,3]", 64, 6));
  // Deep input is refused without recursing through it all.
  EXPECT_FALSE(JsonTextValid(std::string(1000000, '[')));
}

}  // namespace
