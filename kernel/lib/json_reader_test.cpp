/*
 * Checks the reader through its public functions: the tree built from a nested document, the
 * decoding of strings, the refusal of malformed text, and the limits on depth, count and size.
 * Most tests run a table of inputs and print the input that failed. The limits are built from the
 * header's constants where possible, with inputs just inside and just outside them.
 */
#include "kernel/lib/json_reader.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(JsonReader, ReadsNestedDocumentsInOrder) {
  const std::string doc =
      R"( {"result":{"dev":[{"key":"A:1","channels":[{"meta":"Pac","value":12.5e1}]}]},)"
      R"("ok":true,"off":false,"none":null,"neg":-0.25} )";
  TJsonValue v;
  ASSERT_TRUE(ParseJson(doc, v));
  ASSERT_TRUE(v.IsObject());
  ASSERT_EQ(v.Size(), 5u);
  EXPECT_EQ(v.Members()[0].first, "result");
  const TJsonValue* dev = v.Find("result")->Find("dev");
  ASSERT_TRUE(dev && dev->IsArray());
  const TJsonValue& ch = dev->Items()[0].Find("channels")->Items()[0];
  EXPECT_EQ(ch.Find("meta")->Text(), "Pac");
  EXPECT_DOUBLE_EQ(ch.Find("value")->Number(), 125);
  // Text gives the number as written, while Number gives its value, 12.5 times 10.
  EXPECT_EQ(ch.Find("value")->Text(), "12.5e1");
  EXPECT_TRUE(v.Find("ok")->Bool());
  EXPECT_TRUE(v.Find("off")->IsBool());
  EXPECT_FALSE(v.Find("off")->Bool());
  EXPECT_TRUE(v.Find("none")->IsNull());
  EXPECT_DOUBLE_EQ(v.Find("neg")->Number(), -0.25);
  EXPECT_EQ(v.Find("missing"), nullptr);
}

TEST(JsonReader, DecodesStringsToStationText) {
  struct Case {
    const char* json;
    std::string text;
  } cases[] = {
      {R"("plain")", "plain"},
      {R"("a\"b\\c\/d")", "a\"b\\c/d"},
      {R"("tab\tnl\n")", "tab\tnl\n"},
      {"\"\xC3\xA9t\xC3\xA9\"", "\xE9t\xE9"},          // UTF-8 é
      {R"("\u00e9\u20AC")", "\xE9\x80"},                 // é and the euro sign
      {R"("\ud83d\ude00")", " "},                        // no Windows-1252 form
  };
  for (const auto& c : cases) {
    TJsonValue v;
    ASSERT_TRUE(ParseJson(c.json, v)) << c.json;
    EXPECT_EQ(v.Text(), c.text) << c.json;
  }
  // Longer than the short texts of the station: nothing is cut.
  std::string long_text(1000, 'x');
  TJsonValue v;
  ASSERT_TRUE(ParseJson("\"" + long_text + "\"", v));
  EXPECT_EQ(v.Text().size(), 1000u);
}

TEST(JsonReader, RefusesWhatIsNotOneValue) {
  // The last three byte strings have lead and continuation bytes in the right places and fail only
  // on the second-byte rules or the lead-byte range: C0 AF is an overlong slash, ED A0 80 a
  // surrogate, and F4 90 80 80 would be U+110000.
  const char* bad[] = {
      "",        "   ",        "{",           "[1,2",         "[1,]",     "{\"a\":}",
      "{\"a\" 1}", "{a:1}",    "[01]",        "[1.]",         "[-]",      "[1e]",
      "\"abc",   "\"a\\x\"",   "\"\\u12\"",   "\"a\tb\"",     "tru",      "nul",
      "{} {}",   "[1] x",      "{\"a\":1,}",  "'a'",          "+1",       "[.5]",
      "\"\xFF\"", "\"caf\xE9\"", "\"\xC0\xAF\"", "\"\xED\xA0\x80\"", "\"\xF4\x90\x80\x80\"",
  };
  for (const char* text : bad) {
    TJsonValue v;
    std::string error;
    EXPECT_FALSE(ParseJson(text, v, &error)) << text;
    EXPECT_FALSE(error.empty()) << text;
    // A failed parse must leave a null value, not the part read so far.
    EXPECT_TRUE(v.IsNull());
  }
}

TEST(JsonReader, BoundsDepthAndCount) {
  TJsonValue v;
  std::string error;
  // Exactly kJsonMaxDepth arrays inside one another, the deepest text still accepted.
  std::string deep(kJsonMaxDepth, '[');
  deep += std::string(kJsonMaxDepth, ']');
  EXPECT_TRUE(ParseJson(deep, v));
  std::string deeper(kJsonMaxDepth + 1, '[');
  deeper += std::string(kJsonMaxDepth + 1, ']');
  EXPECT_FALSE(ParseJson(deeper, v, &error));
  EXPECT_NE(error.find("deep"), std::string::npos);
  // A hostile depth far beyond the bound fails without exhausting the stack.
  EXPECT_FALSE(ParseJson(std::string(1000000, '['), v));

  std::string many = "[";
  // With the final 0 this makes kJsonMaxValues + 1 items, and the array itself counts too, so the
  // limit is passed by two.
  for (size_t i = 0; i < kJsonMaxValues; ++i) many += "0,";
  many += "0]";
  EXPECT_FALSE(ParseJson(many, v, &error));
  EXPECT_NE(error.find("too many"), std::string::npos);
}

}  // namespace

namespace {

TEST(JsonTextValid, TakesOneBoundedValue) {
  struct Case {
    std::string text;
    bool ok;
  } cases[] = {
      {"{}", true},
      {" [1, -2.5e+3, true, false, null, \"a\\u00e9\\n\"] ", true},
      {"\"caf\xC3\xA9\"", true},
      {"\"\\ud800\"", true},  // an escaped lone surrogate is JSON
      {"0", true},
      {"", false},
      {"{}</script>", false},
      {"01", false},
  };
  // The default limits apply here, so each refusal in the table comes from the grammar alone.
  for (const Case& c : cases) EXPECT_EQ(JsonTextValid(c.text), c.ok) << c.text;
  std::string deep(64, '[');
  deep += std::string(64, ']');
  EXPECT_TRUE(JsonTextValid(deep));
  // The same 64 levels that passed above fail once the caller's own limit is one lower.
  EXPECT_FALSE(JsonTextValid(deep, 63));
  // The text is 7 bytes long, one more than allowed.
  EXPECT_FALSE(JsonTextValid("[1,2,3]", kJsonMaxDepth, 6));
}

}  // namespace
