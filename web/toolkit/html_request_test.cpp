/*
 * Unit tests for how an HTML page buffer reads a request and edits the query string. The tests
 * load a posted body into the buffer or assign its query text, then call the parsing methods and
 * compare decoded values, leftover text and public fields. The command tests run ScanRequest
 * first, which fills those fields, and then draw commands with NextCommand. Two helpers rebuild
 * the expected query pair by pair, so fixed and generated queries can be checked against a slower,
 * simpler route.
 */
#include <gtest/gtest.h>

#include "kernel/lib/text_ops.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"

namespace {

// The qualified call picks the base buffer's Clear whatever THTMLBuffer declares under that name.
// Callers may set QueryText first and rely on it surviving this call, as the page and window size
// tests do.
void SetBody(THTMLBuffer& page, std::string_view body) {
  page.TBuffer::Clear();
  page.AppendStr(body);
}

TEST(PostedPairs, NameValueDecoding) {
  THTMLBuffer page;
  // A plus becomes a space in a value but stays a plus in a name, so 1+2 reads as "1 2" while A+B
  // keeps its sign. C has no equals sign and still counts as a pair, with an empty value. The
  // cut-off escape %4 at the end adds nothing to D.
  SetBody(page, "A=1+2&B=x%3Dy&C&A+B=1&D=%A0%4");
  std::string n, v;
  const std::pair<std::string, std::string> want[] = {
      {"A", "1 2"}, {"B", "x=y"}, {"C", ""}, {"A+B", "1"}, {"D", " "}};
  for (const auto& [wn, wv] : want) {
    ASSERT_TRUE(page.NextPair(n, v));
    EXPECT_EQ(n, wn);
    EXPECT_EQ(v, wv);
  }
  EXPECT_FALSE(page.NextPair(n, v));
  // Only the first equals sign splits a pair, so the value is x=y. The second pair's name has 300
  // bytes, to show that the name limit of 10 passed below shortens it instead of rejecting the
  // pair.
  SetBody(page, "A=x=y&" + std::string(300, 'n') + "=v");
  ASSERT_TRUE(page.NextPair(n, v));
  EXPECT_EQ(v, "x=y");
  ASSERT_TRUE(page.NextPair(n, v, 10, 255));
  EXPECT_EQ(n.size(), 10u);
}

TEST(PostedPairs, CommandKeys) {
  // An image button posts both a .x and a .y coordinate; only .x maps to the command, so one click
  // counts once. Numbers such as 0 and 41 give 0, meaning no command.
  EXPECT_EQ(THTMLBuffer::CommandOfKey("BP_3.x"), 3);
  EXPECT_EQ(THTMLBuffer::CommandOfKey("BP_3.y"), 0);
  EXPECT_EQ(THTMLBuffer::CommandOfKey("BP_41"), 0);
  EXPECT_EQ(THTMLBuffer::CommandOfKey("BP_0"), 0);
  EXPECT_EQ(THTMLBuffer::CommandOfKey("C_00120003"), kCmdFieldKey);
  EXPECT_EQ(THTMLBuffer::CommandOfKey("X"), 0);

  THTMLBuffer page;
  // The eight digits of a field key are read as two decimal numbers of four digits: 0012 and 0003
  // become 12 and 3. BP_3.y yields no command of its own, so the field comes second.
  SetBody(page, "BP_3.x=1&BP_3.y=2&C_00120003=v");
  page.ScanRequest();
  uint8_t code = 0;
  std::string v;
  ASSERT_TRUE(page.NextCommand(v, 255, code));
  EXPECT_EQ(code, 3);
  ASSERT_TRUE(page.NextCommand(v, 255, code));
  EXPECT_EQ(code, kCmdFieldKey);
  EXPECT_EQ(page.FieldCodeA, 12);
  EXPECT_EQ(page.FieldCodeB, 3);
  EXPECT_EQ(v, "v");
  EXPECT_FALSE(page.NextCommand(v, 255, code));
}

TEST(PostedPairs, CancelButtonVoidsThePost) {
  THTMLBuffer page;
  // Context parameters in WLVID stay readable after the cancel, although the posted values are
  // gone and the buffer is empty.
  SetBody(page, "X=1&BP_8=Cancel&WLVID=|a=1|b=2");
  page.ScanRequest();
  EXPECT_FALSE(page.PostValid);
  std::string v;
  EXPECT_TRUE(page.GetContextParam("b", v));
  EXPECT_EQ(v, "2");
  EXPECT_FALSE(page.GetContextParam("c", v));
  EXPECT_FALSE(page.HasPostedValues());
  EXPECT_EQ(page.Count(), 0u);
  EXPECT_EQ(page.LastCommand(), 0);
}

TEST(PostedPairs, PageChosenMovesToTheNextCommand) {
  THTMLBuffer page;
  page.QueryText = "A=1&PAGE=1&";
  // BP_22 carries the page number as its value. ScanRequest consumes it: CurrentPage becomes 4,
  // PAGE=1 in the query is rewritten to PAGE=4, and NextCommand goes straight to 5.
  SetBody(page, "BP_22=4&BP_5=x");
  page.ScanRequest();
  uint8_t code = 0;
  std::string v;
  ASSERT_TRUE(page.NextCommand(v, 255, code));
  EXPECT_EQ(code, 5);
  EXPECT_EQ(page.CurrentPage, 4);
  EXPECT_EQ(page.QueryText, "A=1&PAGE=4&");
  EXPECT_TRUE(page.SessionActive);
}

TEST(PostedPairs, WindowSizes) {
  THTMLBuffer page;
  page.QueryText = "SCD=800%2C600&";
  // The body offers other sizes, 1 and 2, yet the 800 and 600 from the query are the ones kept.
  SetBody(page, "WSCD=1,2");
  page.ScanRequest();
  EXPECT_EQ(page.WindowWidth, 800);
  EXPECT_EQ(page.WindowHeight, 600);
  EXPECT_TRUE(page.PostValid);
}

// The context pointer must be the address of a std::string, since the cast is unchecked. The key
// and value are copied into it as text, so nothing refers to the buffer after the callback
// returns.
bool CollectField(void* context, std::string_view key, TBuffer& value) {
  auto* seen = static_cast<std::string*>(context);
  *seen += std::string(key) + "=" + std::string(value.View()) + ";";
  return true;
}

TEST(PostedPairs, ProcessFieldsKeepsLongValues) {
  THTMLBuffer page;
  const std::string big(1000, 'z');
  // The value of 1000 bytes must reach the callback uncut. The result is the first command, 4;
  // BP_6 and the plain pair are not passed to the callback, and the body is empty afterwards.
  SetBody(page, "C_00010002=" + big + "&BP_4=1&BP_6=1&plain=1");
  std::string seen;
  EXPECT_EQ(page.ProcessFields(CollectField, &seen), 4);
  EXPECT_EQ(seen, "C_00010002=" + big + ";");
  EXPECT_EQ(page.Count(), 0u);
}

TEST(UrlQuery, ReadAndEdit) {
  THTMLBuffer page;
  // B follows an empty pair and has no closing ampersand, and the lookup does not find it.
  page.QueryText = "A=1&&B=2";
  std::string v;
  EXPECT_FALSE(page.GetQueryParam("B", v));
  // Here the value ends at the second equals sign, giving x, whereas NextPair returns x=y for a
  // posted body. Names match in any case.
  page.QueryText = "a=x=y&B=%26%3D&";
  EXPECT_TRUE(page.GetQueryParam("A", v));
  EXPECT_EQ(v, "x");
  EXPECT_EQ(page.GetQueryParamStr("b"), "&=");
  // The name is written as the caller spells it, so a becomes A, and the dot is escaped as %2E.
  EXPECT_TRUE(page.SetQueryParam("A", "a.b"));
  EXPECT_EQ(page.QueryText, "A=a%2Eb&B=%26%3D&");
  EXPECT_TRUE(page.DeleteQueryParam("a"));
  EXPECT_EQ(page.QueryText, "B=%26%3D&");
  // An empty value adds no pair and returns false.
  EXPECT_FALSE(page.SetQueryParam("C", ""));
  page.SetQueryParamInt("N", 12);
  // Taking a parameter reads it and also removes it, so the query is back to B alone.
  EXPECT_EQ(page.TakeQueryParamInt("N"), 12);
  EXPECT_EQ(page.QueryText, "B=%26%3D&");
  std::string n;
  // Pair numbers start at 1, and false past the last pair is what ends the loops in the helpers
  // below.
  EXPECT_TRUE(page.GetQueryPair(1, n, v));
  EXPECT_EQ(n, "B");
  EXPECT_FALSE(page.GetQueryPair(2, n, v));
}

// What SetQueryParam writes when it takes out the pairs named `name`: every
// other pair decoded and written again (QueryPair), as far as they fit.
std::string RewrittenWithout(const THTMLBuffer& page, std::string_view name) {
  std::string out, n, v;
  for (int i = 1; page.GetQueryPair(i, n, v); ++i) {
    if (StrSameText(n, name)) continue;
    const std::string pair = QueryPair(n, v);
    // A pair that does not fit is skipped, not the end of the loop: with 250 bytes written, a
    // 6-byte pair is dropped but a later 5-byte one still goes in.
    if (out.size() + pair.size() <= 255) out += pair;
  }
  return out;
}

// The first pair named `name` (decoded, any case), as GetQueryPair reads it,
// cut to 255 bytes.
bool FirstPairValue(const THTMLBuffer& page, std::string_view name, std::string& value) {
  std::string n;
  for (int i = 1; page.GetQueryPair(i, n, value); ++i) {
    if (StrSameText(n, name)) {
      if (value.size() > 255) value.resize(255);
      return true;
    }
  }
  // The loop reads each pair into value, so the last one's text would remain here; the test
  // compares the value even when the name is missing.
  value.clear();
  return false;
}

// Queries as requests bring them and as the server writes them again:
// reading a pair and taking out one that is not there give what decoding
// and writing every pair gives, whether the query was written already or
// not (a query already written is left as it is, untouched).
TEST(UrlQuery, ReadingAndTakingOutAgreeWithWritingEveryPair) {
  std::vector<std::string> queries = {
      "", "&", "a=1", "a=1&", "a=1&&b=2&", "=1&", " a=1&", "a&", "a=&", "a=b=c&",
      "_=10.2.3_747964800", "_=10%2E2%2E3_747964800&", "a=%2e&", "a=%41&", "a=%A0&",
      "a=%20&", "a=%4&", "a=%ZZ&", "a%41=1&", "a\xA0=1&", "a=\xA0&", "a=x+y&", "a=x<y&",
      "zz=1&", "ZZ=1&a=2&", "a=1&zz=2&", "SScreen=1&TScreen=0&NoMenu=1&",
      "a=" + std::string(260, 'x') + "&", std::string(120, 'b') + "=1&" + std::string(120, 'c') + "=2&x=3&"};
  // And random ones over the bytes that matter, the same every run.
  const char* pieces[] = {"a", "Z", "zz", "0", "_", ".", "-", "+", " ", "=", "&", "%", "%2E",
                          "%2e", "%41", "%A0", "%4", "\xA0", "<", "~", "%26"};
  // A fixed seed makes failures repeatable. The unsigned arithmetic wraps by definition, and the
  // upper 16 bits are used because the low bits of such a generator repeat quickly.
  uint32_t seed = 12345;
  for (int q = 0; q < 3000; ++q) {
    std::string text;
    seed = seed * 1103515245u + 12345u;
    const int count = int(seed >> 16) % 14;
    for (int i = 0; i < count; ++i) {
      seed = seed * 1103515245u + 12345u;
      text += pieces[(seed >> 16) % std::size(pieces)];
    }
    queries.push_back(text);
  }
  THTMLBuffer page;
  int written_again = 0;
  for (const std::string& query : queries) {
    page.QueryText = query;
    for (const char* name : {"a", "zz", "_", "b"}) {
      std::string want, got;
      const bool has = FirstPairValue(page, name, want);
      EXPECT_EQ(page.GetQueryParam(name, got), has) << query << " / " << name;
      EXPECT_EQ(got, want) << query << " / " << name;
    }
    // Twice: the first may write the query again, the second takes a query
    // already written.
    for (int round = 0; round < 2; ++round) {
      const std::string before = page.QueryText;
      // The expected text has to be computed before the deletion, because it is read from the same
      // page.
      const std::string want = RewrittenWithout(page, "zz");
      page.DeleteQueryParam("zz");
      EXPECT_EQ(page.QueryText, want) << "round " << round << ": " << before;
      if (round == 1 && !want.empty()) ++written_again;
    }
  }
  // Guards against an empty check: enough second rounds must have had a non-empty query to leave
  // untouched.
  EXPECT_GT(written_again, 500);
}

TEST(UrlQuery, NormalizedQueryHoldsNoMarkup) {
  // A complete escape such as %41 is kept, but the percent sign of the unfinished %4 is itself
  // escaped, giving %254.
  EXPECT_EQ(NormalizeQueryText("a=<script>\"x\" y&b=%41%4"),
            "a=%3Cscript%3E%22x%22%20y&b=%41%254");
  THTMLBuffer page;
  // In a query the plus stays a plus, unlike in a posted value.
  page.QueryText = NormalizeQueryText("X=%3Cb%3E&Y=a+b");
  EXPECT_EQ(page.GetQueryParamStr("X"), "<b>");
  EXPECT_EQ(page.GetQueryParamStr("Y"), "a+b");
}

TEST(UrlQuery, SuffixAndBackReference) {
  THTMLBuffer page;
  EXPECT_EQ(page.QuerySuffix(""), "");
  page.BackRef = "/a/b-3";
  EXPECT_EQ(page.QuerySuffix("X=1&"), "?X=1&BACK=%2Fa%2Fb%2D3&");
  // A back parameter already in the query, in any case, stops BACK from being added a second time.
  EXPECT_EQ(page.QuerySuffix("back=x&"), "?back=x&");
  EXPECT_EQ(page.BackArg(), 3);
  // BackNod strips the leading VSID segment from BackRef even though it returns null. The number
  // 70000 is capped at 65535; wrapping to 16 bits would give 4464.
  page.BackRef = "/VSID0000000007/a-70000";
  EXPECT_EQ(page.BackNod(), nullptr);
  EXPECT_EQ(page.BackRef, "/a-70000");
  EXPECT_EQ(page.BackArg(), 65535);
}

TEST(Upload, FirstFilePart) {
  THTMLBuffer page;
  // The first part has no filename and the second an empty one, so both are passed over. The third
  // loses its directory path, and the line break before the closing boundary is not part of the
  // data, while the inner one is.
  const std::string body =
      "--XYZ\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nplain\r\n"
      "--XYZ\r\nContent-Disposition: form-data; name=\"e\"; filename=\"\"\r\n\r\nnone\r\n"
      "--XYZ\r\nContent-Disposition: form-data; name=\"f\"; filename=\"C:\\dir\\f.txt\"\r\n"
      "Content-Type: text/plain\r\n\r\nline1\r\nline2\r\n--XYZ--\r\n";
  SetBody(page, body);
  std::string name;
  auto data = page.ExtractUpload(name);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(name, "f.txt");
  EXPECT_EQ(data->View(), "line1\r\nline2");
  SetBody(page, "A=1&B=2");
  EXPECT_EQ(page.ExtractUpload(name), nullptr);
}

TEST(Answer, DownloadNameAndIds) {
  THTMLBuffer page;
  page.SetDownloadName(2, "Session_Admin", false, "Txt");
  EXPECT_EQ(page.DownloadName, "Session_Admin.Txt");
  EXPECT_EQ(page.ContentCode, 2);
  SetBody(page, "abc");
  EXPECT_EQ(page.NewElementId(), "vID3");
  // Only the prefix is compared with a fixed text; the rest is checked by two different objects
  // giving different ids.
  EXPECT_EQ(THTMLBuffer::ElementIdOf(&page).substr(0, 3), "vID");
  int other = 0;
  EXPECT_NE(THTMLBuffer::ElementIdOf(&page), THTMLBuffer::ElementIdOf(&other));
}

}  // namespace
