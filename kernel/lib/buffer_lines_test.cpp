#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/lib/buffer.h"
#include "kernel/lib/buffer_lines.h"
#include "kernel/lib/buffer_registry_check.h"
#include "kernel/lib/buffer_test_support.h"
#include "kernel/lib/mem_hooks.h"

namespace {

using buffer_test::Loaded;
using buffer_test::RefuseMemory;
using buffer_test::Str;
using buffer_test::TaggedBuffer;


TEST(BufferFields, CountAndGet) {
  struct Case {
    std::string content;
    int32_t count;
    int32_t n;
    bool exists;
    std::string field;
  };
  for (const Case& c : {Case{"a||b", 3, 2, true, ""}, Case{"a||b", 3, 3, true, "b"},
                        Case{"", 0, 1, false, ""}, Case{"abc", 1, 1, true, "abc"},
                        Case{"abc", 1, 2, false, ""}, Case{"a|b", 2, 0, false, ""},
                        Case{"a|", 2, 2, true, ""}}) {
    Loaded l(c.content, 0);
    EXPECT_EQ(l.b.FieldCount('|'), c.count) << c.content;
    std::string out = "stale";
    EXPECT_EQ(l.b.GetField(c.n, '|', out, false), c.exists) << c.content << " " << c.n;
    EXPECT_EQ(out, c.field) << c.content << " " << c.n;
    EXPECT_EQ(Str(l.b), c.content);
  }
}

TEST(BufferFields, RemoveTakesTheFollowingSeparator) {
  struct Case {
    int32_t n;
    std::string field, left;
  };
  for (const Case& c : {Case{1, "a", "b|c"}, Case{2, "b", "a|c"}, Case{3, "c", "a|b|"}}) {
    Loaded l("a|b|c", 2);
    std::string out;
    ASSERT_TRUE(l.b.GetField(c.n, '|', out, true));
    EXPECT_EQ(out, c.field);
    EXPECT_EQ(Str(l.b), c.left);
    EXPECT_EQ(l.b.Position(), 0u);
  }
  Loaded l("a|b", 1);
  std::string out;
  // Without its separator the content is one field: removing it empties all.
  EXPECT_TRUE(l.b.GetTabFieldN(1, out, true));
  EXPECT_EQ(out, "a|b");
  EXPECT_EQ(Str(l.b), "");
  EXPECT_FALSE(l.b.GetTabFieldN(1, out, true));
}

TEST(BufferFields, LongFieldIsCutButExtractedWhole) {
  const std::string big(300, 'x');
  TaggedBuffer b;
  b.SetStr("a\t" + big + "\tz");
  std::string out;
  ASSERT_TRUE(b.GetTabFieldN(2, out, false));
  EXPECT_EQ(out, big.substr(0, 255));
  std::unique_ptr<TBuffer> whole = b.ExtractField(2, '\t');
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(Str(*whole), big);
  EXPECT_NE(dynamic_cast<TaggedBuffer*>(whole.get()), nullptr);
  EXPECT_EQ(Str(b), "a\t" + big + "\tz");  // extracting does not remove
  b.SetStr("a\t\tz");
  EXPECT_EQ(b.ExtractField(2, '\t'), nullptr);
  EXPECT_EQ(b.ExtractField(4, '\t'), nullptr);
}

TEST(BufferFields, EscapedTextRoundTrips) {
  TBuffer b;
  ASSERT_TRUE(b.AppendEscaped("1%\t\r"));
  EXPECT_EQ(Str(b), "1%%%I%M");
  ASSERT_TRUE(b.AppendEscaped(""));
  ASSERT_TRUE(b.AppendByte('|'));
  ASSERT_TRUE(b.AppendEscaped(std::string("x\0y", 3)));
  std::string out;
  ASSERT_TRUE(b.GetFieldUnescaped(1, '|', out));
  EXPECT_EQ(out, "1%\t\r");
  ASSERT_TRUE(b.GetFieldUnescaped(2, '|', out));
  EXPECT_EQ(out, std::string("x\0y", 3));
  // A "%" at the very end stops the text.
  b.SetStr("ab%");
  ASSERT_TRUE(b.GetFieldUnescaped(1, '|', out));
  EXPECT_EQ(out, "ab");
}

TEST(BufferFields, TabFieldToInt) {
  Loaded l("12\t-7,9\tabc\t\t");
  EXPECT_EQ(l.b.TabFieldCount(), 5);
  EXPECT_EQ(l.b.TabFieldToInt(1), 12);
  EXPECT_EQ(l.b.TabFieldToInt(2), -7);
  EXPECT_EQ(l.b.TabFieldToInt(3), 0);
  EXPECT_EQ(l.b.TabFieldToInt(4), 0);
  EXPECT_EQ(l.b.TabFieldToInt(9), 0);
}

TEST(BufferRecords, WriteAndReadBack) {
  TBuffer b;
  ASSERT_TRUE(b.AppendTabField("A"));
  ASSERT_TRUE(b.AppendTabField("B"));
  ASSERT_TRUE(b.AppendRecordEnd());
  EXPECT_EQ(Str(b), "A\tB\t\x18");
  std::vector<std::pair<bool, std::string>> read;
  bool tab = false;
  std::string text;
  while (b.ReadTabField(tab, text)) read.emplace_back(tab, text);
  EXPECT_EQ(read, (std::vector<std::pair<bool, std::string>>{{true, "A"}, {true, "B"}, {false, ""}}));
  EXPECT_FALSE(b.ReadTabField(tab, text));

  // The run before CAN or the end is no field even when it holds text.
  b.SetStr("x\ty\x18z");
  ASSERT_TRUE(b.GetTabField(2, tab, text));
  EXPECT_FALSE(tab);
  EXPECT_EQ(text, "");
  ASSERT_TRUE(b.GetTabField(1, tab, text));
  EXPECT_TRUE(tab);
  EXPECT_EQ(text, "x");
  ASSERT_TRUE(b.GetTabField(3, tab, text));
  EXPECT_EQ(text, "");
  EXPECT_FALSE(b.GetTabField(4, tab, text));
  TBuffer empty;
  EXPECT_FALSE(empty.GetTabField(1, tab, text));
}

TEST(BufferRecords, TypedFields) {
  TBuffer b;
  ASSERT_TRUE(b.AppendTabDigit(7));
  ASSERT_TRUE(b.AppendTabInt(-42));
  ASSERT_TRUE(b.AppendTabFloat(2, 3.14159));
  ASSERT_TRUE(b.AppendTabText("a\tb\rc"));
  ASSERT_TRUE(b.AppendTabNameValue("na=me\n", "v\t=1"));
  EXPECT_EQ(Str(b), "7\t-42\t3,14\tabc\tna_me=v=1\t");
  bool tab = false;
  std::string name, value, skip;
  b.SetStr("k=\"quoted\"=rest\tverylongname=v\t");
  ASSERT_TRUE(b.ReadTabNameValue(tab, name, value));
  EXPECT_TRUE(tab);
  EXPECT_EQ(name, "k");
  EXPECT_EQ(value, "quoted");
  ASSERT_TRUE(b.ReadTabNameValue(tab, name, value, 4, 10));
  EXPECT_EQ(name, "very");
  EXPECT_EQ(value, "v");
}

TEST(BufferRecords, ReadTabFieldCutsAt255AndConsumesTheRest) {
  const std::string big(400, 'q');
  Loaded l(big + "\tnext\t", 0);
  bool tab = false;
  std::string text;
  ASSERT_TRUE(l.b.ReadTabField(tab, text));
  EXPECT_EQ(text, big.substr(0, 255));
  ASSERT_TRUE(l.b.ReadTabField(tab, text));
  EXPECT_EQ(text, "next");
}

TEST(BufferValues, SetValueNormalisesTheContent) {
  struct Case {
    const char* name;
    std::string content, key, value, after;
  };
  const std::vector<Case> cases = {
      {"matching line takes the given name", "port=1\r\nx=2\r", "Port", "80", "Port=80\rx=2\r"},
      {"empty content", "", "Port", "80", "Port=80\r"},
      {"appended when missing", "a=1\r", "b", "2", "a=1\rb=2\r"},
      {"every match changes", "a=1\rA=2\r", "a", "3", "a=3\ra=3\r"},
      {"nameless and empty lines go", "\r=x\r\r\na=1\r", "b", "2", "a=1\rb=2\r"},
      {"tail after a second = goes", "a=b=c\r", "x", "y", "a=b\rx=y\r"},
      {"= and controls cleaned", "", "k=\x01k", "v=\tv", "k_k=v_v\r"},
      {"last line without CR", "a=1\rb=2", "a", "9", "a=9\rb=2\r"},
  };
  for (const Case& c : cases) {
    Loaded l(c.content, 0);
    ASSERT_TRUE(l.b.SetValue(c.key, c.value)) << c.name;
    EXPECT_EQ(Str(l.b), c.after) << c.name;
    EXPECT_EQ(l.b.Position(), 0u) << c.name;
  }
}

TEST(BufferValues, GetValue) {
  Loaded l("a=b=c\rPort=80\r\nFlag=true\rLong=999999999999\rBad\r");
  std::string out;
  EXPECT_TRUE(l.b.GetValue("a", "d", out));
  EXPECT_EQ(out, "b");
  EXPECT_TRUE(l.b.GetValue("PORT", "d", out));
  EXPECT_EQ(out, "80");
  EXPECT_FALSE(l.b.GetValue("missing", "de=f\t", out));
  EXPECT_EQ(out, "de_f");
  EXPECT_TRUE(l.b.GetValue("Bad", "d", out));  // a line without "=" has an empty value
  EXPECT_EQ(out, "");
  EXPECT_EQ(l.b.GetValueInt("port", 1), 80);
  EXPECT_EQ(l.b.GetValueInt("missing", -5), -5);
  EXPECT_EQ(l.b.GetValueInt("Long", 0), 2147483647);
  EXPECT_TRUE(l.b.GetValueBool("flag", false));
  EXPECT_TRUE(l.b.GetValueBool("missing", true));
  EXPECT_FALSE(l.b.GetValueBool("missing", false));
  EXPECT_EQ(l.b.Position(), 1u);
}

TEST(BufferValues, TypedSettersAndDelete) {
  TBuffer b;
  ASSERT_TRUE(b.SetValueInt("n", -3));
  ASSERT_TRUE(b.SetValueBool("f", true));
  ASSERT_TRUE(b.SetValue("k", "a=b"));
  EXPECT_EQ(Str(b), "n=-3\rf=True\rk=a_b\r");
  EXPECT_EQ(b.GetValueInt("n", 0), -3);
  // Delete keeps the other lines as read (a second "=" included).
  b.SetStr("a=1\r\nB=2\r\rb=3\rc=x=y\r=z\r");
  ASSERT_TRUE(b.DeleteValue("b"));
  EXPECT_EQ(Str(b), "a=1\rc=x=y\r");
}

TEST(BufferValues, SetValueLeavesContentWhenMemoryRunsOut) {
  Loaded l("a=1\r", 2);
  RefuseMemory refuse;
  EXPECT_FALSE(l.b.SetValue("b", "2"));
  EXPECT_FALSE(l.b.DeleteValue("a"));
  EXPECT_EQ(Str(l.b), "a=1\r");
  EXPECT_EQ(l.b.Position(), 2u);
}

TEST(BufferHeaders, ReadAndWrite) {
  TBuffer b;
  ASSERT_TRUE(b.AppendStr("HTTP/1.1 200 OK\r\n"));
  ASSERT_TRUE(b.AppendHeaderLine("Content-Length", "42"));
  ASSERT_TRUE(b.AppendHeaderLine("Content-Type", "text/html; charset=x"));
  ASSERT_TRUE(b.AppendStr("\r\nAfter: 1\r\n"));
  EXPECT_EQ(Str(b).substr(17, 20), "Content-Length: 42\r\n");
  std::string out;
  EXPECT_TRUE(b.GetHeaderValue("content-length", out));
  EXPECT_EQ(out, "42");
  EXPECT_TRUE(b.GetHeaderValue("Content-Type", out, 4));
  EXPECT_EQ(out, "text");
  EXPECT_FALSE(b.GetHeaderValue("After", out));
  EXPECT_EQ(out, "");
  EXPECT_FALSE(b.GetHeaderValue("Missing", out));
  TBuffer none;
  EXPECT_FALSE(none.GetHeaderValue("Content-Length", out));
}

TEST(BufferCleaning, FilterCtrlChars) {
  struct Case {
    std::string in;
    uint8_t replacement;
    bool high;
    std::string out;
    uint32_t position;
  };
  for (const Case& c : {Case{"a\tb", 0, false, "ab", 0}, Case{"a\tb", '.', false, "a.b", 1},
                        Case{"a\x7f\x80\xff", '?', true, "a???", 1},
                        Case{"a\x7f\x80\x01", 0, false, "a\x7f\x80", 0},
                        Case{"~\x7f\x01", 0, true, "~", 0}}) {
    Loaded l(c.in);
    l.b.FilterCtrlChars(c.replacement, c.high);
    EXPECT_EQ(Str(l.b), c.out) << c.in;
    EXPECT_EQ(l.b.Position(), c.position) << c.in;
  }
}

TEST(BufferHtmlTable, RowsCellsAndEscaping) {
  struct Case {
    std::string in;
    int32_t font;
    std::string body;
  };
  const std::string head10 = "<table style=\"font-size:10px;font-family:sans-serif;\">";
  for (const Case& c : {
           Case{"a\tb\r", 0, "<tr><td>a</td><td>b</td></tr>"},
           Case{"\t\t\r", 0, "<tr><td></td><td></td></tr>"},
           Case{"x\ry", 0, "<tr><td>x</td></tr><tr><td>y</td></tr>"},
           Case{"", 0, ""},
           // Cell text is text, never markup.
           Case{"<b>&\"'\t", 0, "<tr><td>&lt;b&gt;&amp;&quot;&#39;</td></tr>"},
       }) {
    TBuffer src;
    src.SetStr(c.in);
    std::unique_ptr<TBuffer> html = TabTextToHtmlTable(src, c.font);
    ASSERT_NE(html, nullptr);
    EXPECT_EQ(Str(*html), head10 + c.body + "</table>") << c.in;
  }
  TBuffer src;
  std::unique_ptr<TBuffer> html = TabTextToHtmlTable(src, 14);
  EXPECT_EQ(Str(*html), "<table style=\"font-size:14px;font-family:sans-serif;\"></table>");
}

}  // namespace
