/*
 * Checks the page writers, escapes, URL builders and script texts by comparing their output with
 * exact literals, so a changed byte in the markup fails a test. Pure builders are called directly;
 * writers append to a page buffer whose text is then read back. Session prefix, label side, style
 * and user level are set on that page beforehand, since the routines read them from there. Script
 * slots, the custom palette colour and the current-page pointer live outside the page, so tests
 * that touch them must put them back, either in the fixture's teardown or at their own end.
 */
#include "web/toolkit/html_text.h"

#include <gtest/gtest.h>

#include <functional>

#include "kernel/lib/embedded_files.h"
#include "kernel/lib/name_cases_test_support.h"

namespace {

// A page buffer the writers are handed, one per test.
class PageTest : public ::testing::Test {
 protected:
  // Script slots and the custom colour are reached without a page, so a fresh page_ for the next
  // test does not reset them. Without this, an onLoad text left in slot 1 would show up in a later
  // test's event attribute.
  void TearDown() override {
    ClearScriptSlots();
    SetCustomPaletteColor(0xF8E2C7);
  }
  std::string Out() const { return std::string(page_.View()); }
  THTMLBuffer page_;
};

// CR alone makes the "<br>" and LF is dropped, so a CR LF pair gives one break, not two.
// WriteMarkup is the unescaped way in: its argument must already be finished markup.
TEST(HtmlEscape, TextAndBytes) {
  THTMLBuffer page;
  page.WriteText("a<b & c");
  EXPECT_EQ(page.View(), "a&lt;b&nbsp;&amp;&nbsp;c");
  page.Clear();
  page.WriteText("x\r\ny\t\xE9\"'\\\x01>");
  EXPECT_EQ(page.View(), "x<br>y\t\xE9&quot;&#39;&#92;&gt;");
  page.Clear();
  page.WriteMarkup("<b>");
  EXPECT_EQ(page.View(), "<b>");
}

// The 60 letters leave 195 characters, room for 48 four-character entities and 3 more. A blunt cut
// at 255 would therefore end in "&lt"; stopping at a whole entity gives 60 + 48 * 4 = 252.
TEST(HtmlEscape, ShortTextNeverCutsAnEntity) {
  const std::string out = HtmlEscapeText(std::string(60, 'a') + std::string(100, '<'));
  EXPECT_LE(out.size(), 255u);
  EXPECT_EQ(out.substr(out.size() - 4), "&lt;");
}

// The value tries to close the attribute and open a script. Its quote and brackets become
// entities, so it stays inside the quotes, while the blank after "color:red;" survives because CSS
// needs it.
TEST(HtmlEscape, AttributeRawKeepsBlanksAndEscapesQuotes) {
  EXPECT_EQ(HtmlAttrEscapeRaw("color:red; x\"><script>&'"),
            "color:red; x&quot;&gt;&lt;script&gt;&amp;&#39;");
}

// Each row is input, nbsp flag and expected text. Quotes are written as \x22 and \x27 rather than
// with a backslash in front, because an HTML parser ends a quoted attribute at the bare quote
// whatever precedes it.
TEST(JSEscape, Cases) {
  struct Case {
    std::string in;
    bool nbsp;
    std::string out;
  } cases[] = {
      {"a\r\nb", false, "a\\nb"},
      {"a\rb\nc", false, "a\\nb\\nc"},
      {"a\tb", false, "a b"},
      {"a b", true, "a\\xa0b"},
      {"say \"hi\"", false, "say \\x22hi\\x22"},
      {"it's", false, "it\\x27s"},
      // A backslash in the text never un-escapes a quote: the string stays closed.
      {"\\\"", false, "\\\\\\x22"},
      {"</script>", false, "\\x3C/script\\x3E"},
      {"a&b", false, "a\\x26b"},
      {std::string("\x01", 1), false, "\\x01"},
      {"\xE9", false, "\xE9"},
  };
  // The nbsp form takes four characters per blank, so the 100 blanks below would need 400; the
  // whole text then keeps ordinary blanks instead of being cut.
  for (const auto& c : cases) EXPECT_EQ(JSEscape(c.in, c.nbsp), c.out) << c.in;
  // Non-breaking blanks are dropped when they would pass 255 characters.
  EXPECT_EQ(JSEscape(std::string(100, ' '), true), std::string(100, ' '));
}

// Output is cut at 255 characters, yet the four characters looked for are all reached: the
// highest, '<', is byte 60, and 60 bytes at no more than four characters each make 240.
TEST(JSEscape, OutputNeverHoldsAttributeOrScriptBreakers) {
  std::string all;
  for (int i = 1; i < 256; ++i) all += char(i);
  for (const std::string& out : {JSEscape(all, false), JSQuoteEscape(all)}) {
    EXPECT_EQ(out.find('"'), std::string::npos);
    EXPECT_EQ(out.find('\''), std::string::npos);
    EXPECT_EQ(out.find('<'), std::string::npos);
    EXPECT_EQ(out.find('&'), std::string::npos);
  }
}

// Only a backslash directly before "n" is kept as a pair; the one before "c" is doubled. A slash
// gains a backslash here, which JSEscape does not add, so the two outputs are not interchangeable.
TEST(JSEscape, QuoteEscapeKeepsLineBreakPairs) {
  EXPECT_EQ(JSQuoteEscape("Delete?\\nSure"), "Delete?\\nSure");
  EXPECT_EQ(JSQuoteEscape("a/b\\c"), "a\\/b\\\\c");
  EXPECT_EQ(JSQuoteEscape("x\r\ny"), "x\\ny");
  EXPECT_LE(JSQuoteEscape(std::string(300, '"')).size(), 255u);
}

// Counting goes left to right, taking a whole escape at a time. JSEscape turns a"b<c into
// a\x22b\x3Cc, 11 characters that still count as 5.
TEST(JSEscape, UnescapedLength) {
  EXPECT_EQ(JSUnescapedLength("a\\nb"), 3);
  EXPECT_EQ(JSUnescapedLength("\\\\n"), 2);  // the second backslash starts no pair
  EXPECT_EQ(JSUnescapedLength(JSEscape("a\"b<c", false)), 5);
  EXPECT_EQ(JSUnescapedLength("abc"), 3);
}

// "%4" is dropped whole because it lacks a second digit, while "%zz" has two characters and
// decodes to byte 0. That expectation is built with a length, since a literal would end at the
// zero byte and compare as empty.
TEST(UrlCoding, Decode) {
  EXPECT_EQ(UrlDecode("a%41b"), "aAb");
  EXPECT_EQ(UrlDecode("a%4"), "a");
  EXPECT_EQ(UrlDecode("a%A0b"), "a b");
  EXPECT_EQ(UrlDecode("a+b"), "a+b");
  EXPECT_EQ(UrlDecode("%zz"), std::string(1, '\0'));
  EXPECT_EQ(UrlEncodeSpaces("/a b/c"), "/a%20b/c");
}

// The blank in front of ITEM is trimmed from the name, and a name of blanks alone drops the pair.
// '.' and '-' lie below '0' and get encoded; ':' and '_' lie within '0'..'z' and pass.
TEST(UrlCoding, QueryPairs) {
  EXPECT_EQ(QueryPair(" ITEM", "/a b"), "ITEM=%2Fa%20b&");
  EXPECT_EQ(QueryPair("  ", "x"), "");
  EXPECT_EQ(QueryPair("A", "a.b"), "A=a%2Eb&");
  EXPECT_EQ(QueryPair("A", "x:y=z_"), "A=x:y%3Dz_&");
  // Markup and script characters never pass through a query value.
  EXPECT_EQ(QueryPair("A", "<\"'\\`>"), "A=%3C%22%27%5C%60%3E&");
  EXPECT_EQ(QueryPairInt("ID", -5), "ID=%2D5&");
  // Encoding followed by UrlDecode must give the bytes back, including '%' itself and a byte above
  // 0x7F.
  EXPECT_EQ(UrlDecode(QueryEncodeValue("\xE9 &=%")), "\xE9 &=%");
}

// The sign and the value 1 choose the unit: 1 and -50 are percentages, 2 is already pixels, and 0
// writes nothing.
TEST(Sizes, Texts) {
  EXPECT_EQ(CssWidthText(1), "width:1%;");
  EXPECT_EQ(CssWidthText(-50), "width:50%;");
  EXPECT_EQ(CssWidthText(2), "width:2px;");
  EXPECT_EQ(CssWidthText(0), "");
  EXPECT_EQ(HtmlHeightAttrText(-100), " height=\"100%\"");
  // The magnitude of INT32_MIN is 2147483648, one more than int32_t holds, so the sign has to be
  // removed in a wider or unsigned type.
  EXPECT_EQ(CssHeightText(INT32_MIN), "height:2147483648%;");
  EXPECT_EQ(AlignCodeOfLetter('C'), 2);
  EXPECT_EQ(AlignCodeOfLetter('x'), 0);
  EXPECT_EQ(CssTextAlignText(2), "text-align:center;");
  EXPECT_EQ(HtmlAlignAttrText(3), " align=\"right\"");
  EXPECT_EQ(HtmlAlignAttrText(0), "");
}

// Index 31 shows the custom colour. This test has no fixture and so no teardown, which is why it
// sets 0xF8E2C7 again itself. Index 0 means no colour and leaves the attribute out.
TEST(Palette, Colours) {
  EXPECT_EQ(PaletteColorText(6), "#FF0000");
  EXPECT_EQ(PaletteHoverColorText(1), "#AFAFAF");
  EXPECT_EQ(PaletteHoverColorText(6), "#00FFFF");
  SetCustomPaletteColor(0x123456);
  EXPECT_EQ(PaletteColorText(31), "#123456");
  SetCustomPaletteColor(0xF8E2C7);
  EXPECT_EQ(HtmlColorAttrText(0), "");
  EXPECT_EQ(HtmlBgColorAttrText(0), "");
  EXPECT_EQ(HtmlBgColorAttrText(3), " bgcolor=#0000FF");
}

// The kind picks the extension: 2 gives ".gif", 6 gives ".js", and 12 has none, so the id follows
// "LIB" directly. LibFileURL takes no kind and finds it from the id.
TEST(LibFiles, UrlsByKind) {
  EXPECT_EQ(LibFileURLOfKind(0, 2), "");
  EXPECT_EQ(LibFileURLOfKind(4272, 2), "/WEB/LIB.gif-4272");
  EXPECT_EQ(LibFileURLOfKind(99, 6), "/WEB/LIB.js-99");
  EXPECT_EQ(LibFileURLOfKind(99, 12), "/WEB/LIB-99");
  // 4201 is a built-in GIF picture.
  EXPECT_EQ(LibFileKind(4201), 2);
  EXPECT_EQ(LibFileURL(4201), "/WEB/LIB.gif-4201");
}

// A key is "C_" and two four-digit decimal numbers, so 1 and 23 give 0001 and 0023. Parsing
// ignores the case of the prefix.
TEST(FormKeys, FieldAndButtonKeys) {
  EXPECT_EQ(FieldKey(1, 23), "C_00010023");
  uint16_t a = 9, b = 9;
  EXPECT_TRUE(ParseFieldKey("c_00010023", a, b));
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 23);
  // One digit short. A failed parse also sets both outputs to 0, so the 1 and 23 from the previous
  // call do not linger.
  EXPECT_FALSE(ParseFieldKey("C_0001002", a, b));
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(THTMLBuffer::ButtonKey(12), "BP_12");
}

// Session 0 means no session: it builds an empty prefix, and a URL carrying ten zeros is refused
// and left unchanged, as is one whose id does not start with a digit.
TEST(SessionPrefix, AddAndStrip) {
  EXPECT_EQ(SessionPrefixOf(123456789), "/VSID0123456789");
  EXPECT_EQ(SessionPrefixOf(0), "");
  std::string url = "/VSID0123456789/a/b";
  uint32_t id = 0;
  EXPECT_TRUE(StripSessionPrefix(url, &id));
  EXPECT_EQ(url, "/a/b");
  EXPECT_EQ(id, 123456789u);
  url = "/VSID0000000000/a/b";
  EXPECT_FALSE(StripSessionPrefix(url, &id));
  EXPECT_EQ(url, "/VSID0000000000/a/b");
  url = "/VSIDx12/a";
  EXPECT_FALSE(StripSessionPrefix(url, &id));
}

// A prefix is added once: a URL that already carries one keeps its own session, even if it differs
// from the page's 42. ResolveLinkURL also leaves built-in file URLs and "//host" links alone,
// since a prefix would change where the latter point.
TEST_F(PageTest, SessionPrefixedUrls) {
  page_.SessionId = 42;
  name_cases::ExpectTexts([this](std::string_view u) { return AddSessionPrefix(page_, u); },
                          {{"/WEB/x", "/VSID0000000042/WEB/x"},
                           {"HTTP://h/x", "HTTP://h/x"},
                           {"/VSID0000000001/x", "/VSID0000000001/x"}});
  name_cases::ExpectTexts([this](std::string_view u) { return ResolveLinkURL(page_, u); },
                          {{"/web/lib.gif-3", "/web/lib.gif-3"},
                           {"//cdn/x", "//cdn/x"},
                           {"/a", "/VSID0000000042/a"},
                           {"", ""}});
  EXPECT_EQ(NodPathURL(page_, nullptr, 3), "");
  EXPECT_EQ(NodPathTextURL(page_, ":brix.RESS"), "/VSID0000000042/brix/RESS");
  page_.SessionId = 0;
  EXPECT_EQ(AddSessionPrefix(page_, "/WEB/x"), "/WEB/x");
}

// An empty id, size 0 and an empty style write no attribute at all, hence their absence from the
// expected text. HtmlAttr turns the blank into &nbsp;, whereas the style keeps blanks and has its
// quotes as entities, so "onload" never becomes an attribute.
TEST_F(PageTest, AttributeWriters) {
  HtmlAttr(page_, "title", "a b\"");
  HtmlIdAttr(page_, "");
  HtmlNameAttr(page_, "n");
  HtmlSizeAttr(page_, 0);
  HtmlSizeAttr(page_, 5);
  HtmlChecked(page_, true);
  HtmlStyleAttr(page_, "");
  HtmlStyleAttr(page_, "color:red\" onload=\"x");
  EXPECT_EQ(Out(),
            " title=\"a&nbsp;b&quot;\" name=\"n\" size=\"5\" checked"
            " style=\"color:red&quot; onload=&quot;x\"");
}

// The style comes from the page's StyleCss, not from an argument, and the two numbers become the
// field name through the same form as FieldKey.
TEST_F(PageTest, InputCellsAndRows) {
  page_.StyleCss = "width:9px;";
  HtmlInputRow(page_, 1, 2, "Name", 20, "v<");
  EXPECT_EQ(Out(),
            "<tr><td align=left><span style=\"font-size:12px;font-weight:Bold;\"><nobr>Name"
            "</nobr></span></td><td>\r<input type=\"text\" name=\"C_00010002\" value=\"v&lt;\""
            " size=\"20\" style=\"width:9px;\"></td></tr>");
}

// BeginLabelRow leaves the value cell open for the caller's content, and EndLabelRow closes both
// cell and row, so the two must be paired. LabelsRight has to be set before the row begins.
TEST_F(PageTest, CellsAndLabels) {
  HtmlTdAlignClass(page_, 2, "c1");
  HtmlTdStyleClass(page_, "", "");
  HtmlTdTopColspan(page_, "3", "x:y;");
  HtmlAlignedTextTd(page_, "a b", 1);
  EXPECT_EQ(Out(),
            "<td style=\"text-align:center;\" class=\"c1\"><td><td valign=\"top\" colspan=\"3\""
            " style=\"x:y;\"><td style=\"text-align:left;\"><nobr>a&nbsp;b</nobr></td>");
  page_.Clear();
  page_.LabelsRight = true;
  page_.BeginLabelRow("L", 1);
  page_.EndLabelRow();
  EXPECT_EQ(Out(),
            "<tr><td align=Right valign=\"top\"><span style=\"font-size:12px;font-weight:Bold;\">"
            "<nobr>L</nobr></span></td><td style=\"left:0px;\"></td></tr>");
  page_.Clear();
  page_.WriteColorLabel("<x>", "#F00\"", true, false);
  EXPECT_EQ(Out(),
            "<span style=\"font-size:12px;color:#F00&quot;;font-style:italic;\"><nobr>&lt;x&gt;"
            "</nobr></span>");
}

// Empty name and src, and a height of 0, are left out, while width -100 follows the size rule and
// becomes 100%.
TEST_F(PageTest, FramesAndPositions) {
  HtmlIFrame(page_, "f", "", "", false, true, 1, 0, -100);
  EXPECT_EQ(Out(),
            "\r<IFRAME marginwidth=\"0\" marginheight=\"0\"  id=\"f\" allowtransparency=\"true\""
            " scrolling=\"no\" frameborder=\"1\" style=\"pointer-events: all;width:100%;"
            "border:1px solid #CCC;\">\r</IFRAME>");
  page_.Clear();
  HtmlPositionCss(page_, 1, 2, 30, 0, true);
  EXPECT_EQ(Out(), "position:absolute;left:1px;top:2px;width:30px;cursor:pointer;");
  page_.Clear();
  HtmlFramedTd(page_, "00FF00", -40);
  EXPECT_EQ(Out(),
            "<td align=\"center\" style=\"background-color:#FFFFFF;border-width:1px;"
            "border-style:solid;border-color:#00FF00;width:40;height:72px\">");
}

// Head links go to the page's separate Head buffer. The onLoad helpers append to slot 1 in call
// order, and the event attribute appears only once that slot holds text; clearing the page empties
// the slot too.
TEST_F(PageTest, HeadAndScriptSlots) {
  page_.AddHeadScriptFile(30249);
  page_.AddHeadStyleFile(40698);
  EXPECT_EQ(page_.Head->View(),
            "<script type=\"text/javascript\" src=\"/WEB/LIB.js-30249?_=10.2.3_747964800\">"
            "</script>\r<link href=\"/WEB/LIB.css-40698?_=10.2.3_747964800\" type=\"text/css\""
            " rel=\"stylesheet\">\r");
  EXPECT_EQ(ScriptSlotEventAttr(1), "");
  page_.AddFocusOnLoad();
  page_.AddResizeOnLoad(10, 20);
  EXPECT_EQ(ScriptSlot(1)->View(), "this.focus();\rself.resizeTo(10,20);\r");
  EXPECT_EQ(ScriptSlotEventAttr(1), " onLoad=\"WFnctScript1(event);\"");
  EXPECT_EQ(ScriptSlotEventAttr(0), "");
  page_.Clear();
  EXPECT_EQ(ScriptSlotEventAttr(1), "");
}

// Two escapes protect the script: item and label are percent-encoded as query values, which
// removes quotes and brackets, while the extra query passes through the script escape, turning its
// '&' into \x26.
TEST_F(PageTest, ReloadChoiceFrameEscapesItsValues) {
  page_.ReloadChoiceFrame("L\"", "</script>", true, "A=1&");
  EXPECT_EQ(page_.Features & 64, 64u);
  const std::string onload(ScriptSlot(1)->View());
  EXPECT_EQ(onload,
            "var MyFrCh=WAbsMainFrame().WChoice;\r"
            "if (MyFrCh){ VUMO.H.setUrl(MyFrCh.document,_FieldGet(MyFrCh.document.URL,1,\"?\")"
            "+\"?A=1\\x26\"+\"Refr&\"+\"ITEM=%3C%2Fscript%3E&LABEL=L%22&\"); }\r");
}

// Arguments land inside apostrophes, so an apostrophe in the URL must become \x27 or it would end
// the string early.
TEST_F(PageTest, ScriptCallsEscapeTheirArguments) {
  EXPECT_EQ(WSrcLoadScript("WMain", "/a?x='1'"), "WSrcLoad(event,'WMain','/a?x=\\x271\\x27');");
  EXPECT_EQ(WSrcReLoadScript("a", "b"), "WSrcReLoad(event,'a','b');");
  EXPECT_EQ(WFrameSubmitScript("F"), "WFrameSubmit('F');");
  EXPECT_EQ(ScriptSlotCall(3), "WFnctScript3(event)");
}

// Ids count up per page from 1. SetFocusFieldKey writes no text; it only stores the key in
// FocusId.
TEST_F(PageTest, NextIdAndFocus) {
  EXPECT_EQ(page_.NextId(), "1");
  EXPECT_EQ(page_.NextId(), "2");
  SetFocusFieldKey(page_, 3, 4);
  EXPECT_EQ(page_.FocusId, "C_00030004");
  page_.UserLevel = 3;
  EXPECT_TRUE(UserLevelAtLeast(page_, 3));
  EXPECT_FALSE(UserLevelAtLeast(page_, 4));
}

// A browser decodes character references in an event attribute before running the script. Escaping
// '#' and ';' turns "&#39;" into "&\x2339\x3B", which is no reference, while '&' can still join
// query pairs.
TEST(JSEscape, UrlsKeepTheirPairsButFormNoReference) {
  EXPECT_EQ(JSEscapeUrl("/a?b=1&c='x'#y;"), "/a?b=1&c=\\x27x\\x27\\x23y\\x3B");
  EXPECT_EQ(JSEscapeUrl("a\"b<\\"), "a\\x22b\\x3C\\\\");
  // "&#39;" in an event attribute would turn into a quote before the script runs.
  EXPECT_EQ(JSEscapeUrl("&#39;").find("&#"), std::string::npos);
}

TEST(HtmlEscape, TextAreaContentKeepsLinesAndEndsNothing) {
  EXPECT_EQ(HtmlTextAreaEscape("</textarea>\r\n\"'&\x01 x\ty"),
            "&lt;/textarea&gt;\r\n&quot;&#39;&amp; x\ty");
  const std::string long_text(1000, 'a');
  EXPECT_EQ(HtmlTextAreaEscape(long_text), long_text);  // never cut
}

// The writers are stored as callables so that each runs inside the loop, on an emptied buffer. The
// check box is a pair sharing one name: the visible box sends 1, its hidden twin 0, and a click
// flips the twin. Browsers submit only checked boxes, so one of the two values arrives.
TEST_F(PageTest, PictureAndCheckBoxCells) {
  const std::string img = "<img align=\"middle\" src=\"/WEB/LIB.gif-14080\" Border=\"0\" >";
  struct Case {
    const char* what;
    std::function<void()> write;
    std::string out;
  } cases[] = {
      {"picture 0", [this] { HtmlLibImage(page_, 0); }, ""},
      {"hint picture 0", [this] { HtmlLibImageHintId(page_, 0, 7472); }, ""},
      {"picture", [this] { HtmlLibImage(page_, 14080); }, img},
      {"picture cell", [this] { HtmlLibImageTd(page_, 14080); },
       "<td style=\"text-align:center;\">" + img + "</td>"},
      {"hint cell", [this] { HtmlLibImageHintTd(page_, 14080, 0, "width:5px;"); },
       "<td style=\"text-align:center;width:5px;\">" + img + "</td>"},
      {"label image row", [this] { page_.BeginLabelImageRow("L", 14080); },
       "<tr><td align=left width=\"1%\"><span style=\"font-size:12px;font-weight:Bold;\"><nobr>L"
       "</nobr></span></td><td style=\"left:0px;\"><table><tr><td>" +
           img + "</td><td>"},
      {"check box cell", [this] { HtmlCheckBoxTd(page_, 1, 2, true); },
       "<td>\r<input type=\"checkbox\" checked id=\"vID35\" name=\"C_00010002\" value=\"1\" "
       "onclick=\"var el=document.getElementById('vID35_'); if(el){el.checked=!el.checked;}\">"
       "\r<input type=\"checkbox\" id=\"vID35_\" name=\"C_00010002\" value=\"0\" "
       "style=\"display:none;\"></td>"},
  };
  for (const auto& c : cases) {
    // The qualified name runs the base buffer's Clear and bypasses any page-level version of it.
    page_.TBuffer::Clear();
    c.write();
    EXPECT_EQ(Out(), c.out) << c.what;
  }
}

// Two pages with different sessions show which one is used: the prefix must carry 42, not 7, and
// the half-written JSON must stay as it was.
TEST(FreeWriters, WriteOnlyIntoThePageTheyAreHanded) {
  // Another request in flight (the dispatcher's record) is left alone: a
  // writer and the URLs it builds follow the page it is handed.
  THTMLBuffer in_flight, page;
  in_flight.SessionId = 7;
  in_flight.WriteMarkup("{\"json\":");
  SetCurrentPageBuffer(&in_flight);
  page.SessionId = 42;
  HtmlBr(page);
  HtmlAttr(page, "a", "b");
  EXPECT_EQ(std::string(page.View()), "<br> a=\"b\"");
  EXPECT_EQ(AddSessionPrefix(page, "/x"), "/VSID0000000042/x");
  EXPECT_FALSE(KillQueryNod(page));
  EXPECT_EQ(std::string(in_flight.View()), "{\"json\":");
  // The pointer refers to a local, so it must be reset before the test returns. The checks above
  // are EXPECT, not ASSERT, so a failure still reaches this line.
  SetCurrentPageBuffer(nullptr);
  // Without a request nothing carries a session.
  EXPECT_EQ(AddSessionPrefix(THTMLBuffer(), "/x"), "/x");
}

}  // namespace
