/*
 * Builds pages through THTMLBuffer and checks the resulting text piece by piece: doctype, head,
 * script files, body events, form, title bar, redirects and the controls that live in the page. A
 * typical test sets fields or queues buttons on the fixture's page, calls BeginPage or
 * BeginFormPage, and searches the text that Finish returns, often cut down by Body. State set on
 * the page must be in place before the begin call when the head or title bar depends on it, while
 * NeedScripts may still follow it. Where one test builds several pages, Clear usually separates
 * them, since a second begin on an open page is ignored.
 */
#include "web/toolkit/html_frame.h"

#include <gtest/gtest.h>

#include <vector>

#include "tree/core/service_guard.h"
#include "web/toolkit/page_test_support.h"
#include "web/toolkit/toolkit_test_doubles.h"

namespace {

using FramePage = page_test::PageFixture;

// Positions of the needles in the text, in order; npos for a missing one.
std::vector<size_t> Positions(const std::string& text, const std::vector<std::string>& needles) {
  // Each search starts at the beginning of the text, so a needle yields its first occurrence. A
  // needle that also appears earlier in the page reports that earlier place, so choose needles
  // long enough to be unique.
  std::vector<size_t> out;
  for (const auto& n : needles) out.push_back(text.find(n));
  return out;
}

// Compares neighbouring first occurrences with a strict less-than, so listing the same needle
// twice fails. The ASSERT leaves only this helper when a needle is missing: the calling test goes
// on and may report further failures.
void ExpectInOrder(const std::string& text, const std::vector<std::string>& needles) {
  const auto pos = Positions(text, needles);
  for (size_t i = 0; i < pos.size(); ++i) {
    ASSERT_NE(pos[i], std::string::npos) << needles[i];
    if (i > 0) {
      EXPECT_LT(pos[i - 1], pos[i]) << needles[i - 1] << " before " << needles[i];
    }
  }
}

// Counts overlapping matches, because the next search starts one character after the last hit:
// "aa" in "aaa" gives 2. The needles used here cannot overlap themselves, so the result equals the
// plain number of occurrences.
size_t CountOf(const std::string& text, const std::string& needle) {
  size_t n = 0;
  for (size_t p = text.find(needle); p != std::string::npos; p = text.find(needle, p + 1)) ++n;
  return n;
}

// Compares whole strings, so the bare carriage returns and the spaces that follow them are part of
// the contract. Kinds 1 and 3 name the same DTD and differ in the system URL, which kind 3 lacks.
TEST(Doctype, Kinds) {
  struct Case {
    int kind;
    std::string text;
  } cases[] = {
      {1,
       "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\"\r  "
       "\"http://www.w3.org/TR/html4/loose.dtd\">\r"},
      {2,
       "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Frameset//EN\"\r "
       "\"http://www.w3.org/TR/html4/frameset.dtd\">\r"},
      {6,
       "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
       "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\r"},
      {4, "<!DOCTYPE HTML>\r"},
      {3, "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\r"},
  };
  for (const auto& c : cases) EXPECT_EQ(THTMLBuffer::DoctypeText(c.kind), c.text) << c.kind;
  // The first argument picks the form of the tag and the second the charset: kind 4 gets the short
  // HTML5 form, kind 1 the http-equiv form that the next test also finds in a page begun with 1.
  EXPECT_EQ(THTMLBuffer::CharsetMetaText(4, 2), "<meta charset=\"windows-1252\">\r");
  EXPECT_EQ(THTMLBuffer::CharsetMetaText(1, 3),
            "<META http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\r");
}

TEST_F(FramePage, PageWithoutFeaturesLinksCommonScriptAndWjsLib) {
  page->BeginPage("Title", 0, false, 1);
  page->WriteMarkup("<p>x</p>");
  const std::string out = Finish();
  ExpectInOrder(out, {"<!DOCTYPE HTML PUBLIC", "<html>\r<head>\r",
                      "<META http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">",
                      "<title>Title</title>\r",
                      "<link href=\"/WEB/LIB.css-40698?_=10.2.3_747964800\" type=\"text/css\" "
                      "rel=\"stylesheet\">\r",
                      "<script type=\"text/javascript\" "
                      "src=\"/WEB/LIB.js-30249?_=10.2.3_747964800\"></script>\r",
                      "<script type=\"text/javascript\" src=\"/WEB/LIB.js-435733\"></script>\r",
                      "<script type=\"text/javascript\" >", "function WAbsMainFrame(){return top;}",
                      "\r</script>\r", "<BODY style=\"font-family:Arial;"});
  EXPECT_EQ(Body(out), "<p>x</p>");
  // The two are the common script and the WjsLib file 435733. The style sheet's name contains
  // ".css-" and is not counted.
  EXPECT_EQ(CountOf(out, ".js-"), 2u);
  // 14 is the length of "</body></html>", so this proves that nothing follows the closing tags.
  EXPECT_EQ(out.substr(out.size() - 14), "</body></html>");
  // Body colour 0 is transparent; the drag start script goes to the body tag.
  EXPECT_NE(out.find("background-color:transparent;\"\r onDragStart=\"WFnctScript4(event);\">\r"),
            std::string::npos);
}

// One bit can bring in more files than its own: kFeatureTree alone yields four beside the common
// script. The bits are handed over after BeginPage and their tags are still expected in the page,
// so the set of files is not settled when the page begins.
TEST_F(FramePage, FeatureBitsPullTheirFilesInTableOrder) {
  struct Case {
    uint32_t bits;
    std::vector<std::string> files;  // in order, after the common script
    std::string onload;              // a line the feature adds to onLoad, if any
  } cases[] = {
      {kFeatureTree, {"435733", "515191", "523826", "541639"}, ""},
      {kFeatureGraph, {"532272", "435733", "492168", "523826"}, "WGUIInit();"},
      {kFeatureCalendar, {"435733", "504850", "523826"}, ""},
      {kFeatureKeyboard | kFeatureMenu, {"435733", "439473", "547318"}, "VKbInit();"},
  };
  for (const auto& c : cases) {
    // The cases share one page, and without this the scripts of one case would still count in the
    // next.
    page->Clear();
    page->BeginPage("T", 0, false, 4);
    page->NeedScripts(c.bits);
    const std::string out = Finish();
    std::vector<std::string> tags = {"/WEB/LIB.js-30249?"};
    // The closing quote right after the number shows that these files carry no version query,
    // unlike the common script, whose needle ends in "?".
    for (const auto& f : c.files) tags.push_back("/WEB/LIB.js-" + f + "\"");
    ExpectInOrder(out, tags);
    // The exact count catches files that the ordered search would overlook. For kFeatureTree it is
    // 4 + 1 = 5. The bits are printed on failure to tell the cases apart, 128 for that one.
    EXPECT_EQ(CountOf(out, ".js-"), c.files.size() + 1) << c.bits;
    if (!c.onload.empty()) {
      // The feature's line must come directly after the function's opening, ahead of other onLoad
      // code.
      EXPECT_NE(out.find("function WFnctScript1(event){\r" + c.onload), std::string::npos);
      EXPECT_NE(out.find(" onLoad=\"WFnctScript1(event);\""), std::string::npos);
    }
  }
}

TEST_F(FramePage, CalendarWritesMonthAndDayNamesOfThePage) {
  page->BeginPage("T", 0, false, 4);
  page->NeedScripts(kFeatureCalendar);
  const std::string out = Finish();
  EXPECT_NE(out.find("var gWMonth=\"January,"), std::string::npos);
  // The month list ends with the word for "Today", so a script reading it finds one more entry
  // after December.
  EXPECT_NE(out.find("December,Today\";"), std::string::npos);
  EXPECT_NE(out.find("var gWDay=\"Monday,"), std::string::npos);
}

// The page end closes what the caller left open, working outwards. With two tables and one
// fieldset it closes the inner table, then the fieldset, then the cell, row and table around them.
TEST_F(FramePage, EndPageClosesNestedTablesFieldsetsAndTabBars) {
  page->BeginPage("T", 0, false, 4);
  page->TableDepth = 2;
  page->FieldsetDepth = 1;
  std::string out = Finish();
  EXPECT_EQ(Body(out), "</table></fieldset></td></tr></table>");
  EXPECT_EQ(page->TableDepth, 0);
  EXPECT_EQ(page->FieldsetDepth, 0);

  page->Clear();
  page->BeginPage("T", 0, false, 4);
  // The tab bar is already included in TableDepth, so two tables with one tab bar must give two
  // closing table tags, not three. The wide TH cell is what closing the bar adds.
  page->TableDepth = 2;  // a tab bar counts as a table
  page->TabBarDepth = 1;
  page->FieldsetDepth = 2;
  out = Finish();
  const std::string body = Body(out);
  EXPECT_EQ(CountOf(body, "</table>"), 2u);
  EXPECT_EQ(CountOf(body, "</fieldset>"), 2u);
  EXPECT_NE(body.find("<TH WIDTH=\"99%\"></TH>"), std::string::npos);
  EXPECT_EQ(page->TabBarDepth, 0);
}

// A page end without a page writes nothing, a second begin keeps the first title, and a second end
// adds nothing to the finished text.
TEST_F(FramePage, CallsOutOfOrderAreIgnored) {
  page->EndPage();
  EXPECT_EQ(Out(), "");
  page->BeginPage("First", 0, false, 4);
  page->BeginPage("Second", 0, false, 4);
  std::string out = Finish();
  EXPECT_NE(out.find("<title>First</title>"), std::string::npos);
  EXPECT_EQ(out.find("Second"), std::string::npos);
  page->EndPage();
  EXPECT_EQ(Out(), out);

  // A raw answer goes out as written; the page end leaves it alone.
  page->BeginRaw();
  // Only these six characters are expected at the end, so starting the raw answer has also dropped
  // the finished page before it.
  page->WriteMarkup("GIF89a");
  page->BeginPage("x", 0, false, 4);
  page->EndPage();
  page->EndRaw();
  EXPECT_EQ(Out(), "GIF89a");
}

TEST_F(FramePage, ScriptSlotsBecomeFunctionsAndBodyEvents) {
  page->BeginPage("T", 0, false, 4);
  // Slot 0 is plain script outside any function, while slot n becomes WFnctScriptn. Slots 4 and 7
  // were given no line here and still appear, as the page fills them itself.
  page->AddScriptLine(0, "var A=1;");
  page->AddScriptLine(5, "over();");
  const std::string out = Finish();
  ExpectInOrder(out, {"var A=1;", "function WFnctScript4(event){\rWDD1(event);",
                      "function WFnctScript5(event){\rover();", "function WFnctScript7(event){",
                      "function WAbsMainFrame()"});
  EXPECT_NE(out.find(" onMouseOver=\"WFnctScript5(event);\""), std::string::npos);
  // The submit function is for the form tag, never the body.
  EXPECT_EQ(out.find(" OnSubmit=\"WFnctScript7"), std::string::npos);
  // Slots are empty for the next page, even in a new buffer never reset.
  THTMLBuffer next;
  next.BeginPage("T", 0, false, 4);
  next.EndPage();
  EXPECT_EQ(next.View().find("over();"), std::string::npos);
  EXPECT_EQ(next.View().find("var A=1;"), std::string::npos);
  // The page's own script lines must appear once. A count of 2 would mean they pile up from one
  // page to the next.
  EXPECT_EQ(CountOf(std::string(next.View()), "MyElem0.name"), 1u);
}

// Each text lands in a different place and needs that place's escaping: the title in HTML text,
// the query in an attribute, the identity and the focus id in script strings.
TEST_F(FramePage, OutsideTextsAreEscapedForTheirPlace) {
  StationTexts().SetIdentity("St</script><b>'x\\");
  page->QueryText = "a=\"><script>";  // never normally: the reader encodes it
  page->FocusId = "f\");alert(1);//";
  page->RefreshSecs = 5;
  page->BeginFormPage("<i>title</i>", 0, false, true, 0, 18, 0, 0, folder);
  const std::string out = Finish();
  EXPECT_EQ(out.find("<i>"), std::string::npos);
  // The page's own script tags carry a type attribute, so a bare "<script>" could come only from
  // the inputs.
  EXPECT_EQ(out.find("<script>"), std::string::npos);
  // A closing script tag ends the script block for the HTML parser even inside a quoted script
  // string, so escaping the quotes alone would not be enough here.
  EXPECT_EQ(out.find("</script><b>"), std::string::npos);
  EXPECT_EQ(out.find("\");alert"), std::string::npos);
  EXPECT_NE(out.find("<title>&lt;i&gt;title&lt;/i&gt;</title>"), std::string::npos);
  EXPECT_NE(out.find("action=\"/brix/Folder1?a=&quot;&gt;&lt;script&gt;\""), std::string::npos);
  EXPECT_NE(out.find("<META HTTP-EQUIV=\"Refresh\" CONTENT=\"5; URL=/brix/Folder1?a=&quot;"),
            std::string::npos);
}

// The refresh address joins the parts set above: session 12 padded to ten digits, the node path,
// "-3" for Arg, and the query with its ampersand written as an entity.
TEST_F(FramePage, RefreshLineAndSiteVariables) {
  StationTexts().SetIdentity("Station 1");
  page->SessionId = 12;
  page->QueryText = "PAGE=2&";
  page->Arg = 3;
  page->RefreshSecs = 10;
  page->BeginPage("T", 0, false, 4);
  const std::string out = Finish();
  ExpectInOrder(out, {"<head>",
                      "<META HTTP-EQUIV=\"Refresh\" CONTENT=\"10; "
                      "URL=/VSID0000000012/brix/Folder1-3?PAGE=2&amp;\">\r",
                      "gWSiteIdent=\"Station 1\";", "gWSiteTime=\"01/01/2023 00:00:00\";"});
  // The interval serves one page; the next must ask for its own refresh.
  EXPECT_EQ(page->RefreshSecs, 0);
}

// Every page shows the station's time of its own second, also when the
// clock is set back.
TEST_F(FramePage, SiteTimeFollowsTheClock) {
  // Builds a new page per call and cuts the time out of it: 12 is the length of the needle, 19
  // that of "01/01/2023 00:00:00". A missing variable gives an empty string, which fails the
  // comparison instead of throwing.
  const auto site_time = [this] {
    page->Clear();
    page->BeginPage("T", 0, false, 4);
    const std::string out = Finish();
    const size_t at = out.find("gWSiteTime=\"");
    return at == std::string::npos ? std::string() : out.substr(at + 12, 19);
  };
  EXPECT_EQ(site_time(), "01/01/2023 00:00:00");
  EXPECT_EQ(site_time(), "01/01/2023 00:00:00");
  // 61500 milliseconds are one minute and 1.5 seconds; the half second is dropped, giving
  // 00:01:01.
  clock.Advance(61500);
  ClockTick();
  EXPECT_EQ(site_time(), "01/01/2023 00:01:01");
  // One day before the start time. Text that was renewed only when the clock moves forward would
  // still show 2023 here.
  clock.SetUTC(725846400 - 86400);
  ClockTick();
  EXPECT_EQ(site_time(), "31/12/2022 00:00:00");
}

TEST_F(FramePage, FormWithoutActionsHasNoButtonCell) {
  page->FormTitleBar = true;
  page->BeginFormPage("Plain", 45874, false, true, 0, 18, 0, 0, folder);
  const std::string out = Finish();
  const std::string body = Body(out);
  ExpectInOrder(body, {"<style scoped>@media screen { form#WFORM",
                       "overflow: auto; overflow-x: hidden; -webkit-overflow-scrolling: touch;",
                       "<FORM style=\"\" METHOD=\"post\" id=\"WFORM\" name=\"WFORM\" "
                       "action=\"/brix/Folder1\" OnSubmit=\"WFnctScript7(event);\">",
                       "<input id=\"WLVID\" name=\"WLVID\" type=\"hidden\" value=\"\">\r",
                       "<TABLE id=\"VUMOFormBegin\"", "<TR height=25 WPrint=\"H\">",
                       "-45874\"", "<nobr>Plain</nobr></TD></TR></TABLE>",
                       "<Input type=\"hidden\" name=\"WSCD\" value=\"0,0\"></form>"});
  // The search is case-sensitive, and that matters: the title itself uses lowercase "<nobr>", the
  // button cell "<NoBR>".
  EXPECT_EQ(body.find("<NoBR>"), std::string::npos);
  EXPECT_EQ(body.find("-19209"), std::string::npos);  // no print button
  // The title bar asks for gui.js and closes the window through it.
  EXPECT_NE(out.find("/WEB/LIB.js-492168"), std::string::npos);
  EXPECT_NE(out.find("function WThisWinDoClose(event) {\rif (parent.Opener)"), std::string::npos);
  EXPECT_NE(out.find("WAutoHideForm();"), std::string::npos);
}

// The buttons come out as 12, 10, 8, 17, 19, which is neither the order of the bits in the call
// nor numeric order. Print was not asked for and joins the others, whereas the form without
// actions above shows none.
TEST_F(FramePage, TitleActionsInTheirOrderWithPrintAdded) {
  page->FormTitleBar = true;
  page->Action8Script = "reload(\"x\");";
  page->BeginFormPage("T", 0, false, false, 0, 18,
                      ActionBit(kActionBack) | ActionBit(kActionRefresh) |
                          ActionBit(kActionEnable) | ActionBit(kActionCancel),
                      0, folder);
  const std::string body = Body(Finish());
  ExpectInOrder(body, {"<input type=\"image\" src=\"/WEB/LIB", "-13444\" name=\"BP_12\"",
                       "<img onclick=\"document.forms[0].reset();\"", "name=\"BP_10\"",
                       "<img onclick=\"reload(&quot;x&quot;);\"", "name=\"BP_8\"",
                       "<img onclick=\"window.print();\"", "name=\"BP_17\"", "name=\"BP_19\"",
                       "&nbsp;&nbsp;</NoBR></td></TR></TABLE>"});
  EXPECT_NE(body.find("title=\"Enable\""), std::string::npos);
  EXPECT_NE(body.find("title=\"Back\""), std::string::npos);
  // Follows from the false passed as the fourth argument; the forms above pass true and get a
  // scrolling area.
  EXPECT_NE(body.find("overflow: visible;"), std::string::npos);
}

TEST_F(FramePage, DeleteActionNeedsEditRight) {
  page->FormTitleBar = true;
  page->CanEdit = false;
  page->BeginFormPage("T", 0, false, true, 0, 18, ActionBit(kActionDelete), 0, folder);
  std::string body = Body(Finish());
  // Without the edit right the delete button is a plain image input, and the needle below shows
  // that its tag ends right after the height.
  EXPECT_NE(body.find("<input type=\"image\""), std::string::npos);
  EXPECT_NE(body.find("name=\"BP_15\" align=\"middle\" width=\"20\" height=\"20\">"),
            std::string::npos);

  page->Clear();
  page->CanEdit = true;
  page->FormTitleBar = true;
  // With the edit right and a node to confirm for, the button opens that node's KillConf page in a
  // sub-window instead of submitting. The address is folder2's, not that of the form's folder.
  page->SetKillConfNode(folder2);
  page->BeginFormPage("T", 0, false, true, 0, 18, ActionBit(kActionDelete), 0, folder);
  body = Body(Finish());
  EXPECT_NE(body.find("<img onclick=\"WGUIOpenSubWindow(&#39;/brix/Folder2?KillConf&#39;,"
                      "WAbsMainFrame().WMain,400,140,false);\""),
            std::string::npos);
  EXPECT_NE(body.find("title=\"Delete\""), std::string::npos);
}

TEST_F(FramePage, PopupTitleIsShortenedAndGetsCloseButton) {
  const std::string title(60, 'x');
  page->FormTitleBar = true;
  page->SetPopupCloseURL("/brix/Folder2");
  page->BeginFormPage(title, 0, false, true, 0, 18, 0, 0, folder);
  const std::string body = Body(Finish());
  // 60 characters are cut to 47 plus three dots, 50 in all.
  EXPECT_NE(body.find("<nobr>" + std::string(47, 'x') + "...</nobr>"), std::string::npos);
  EXPECT_NE(body.find("<img onclick=\"VUMO.H.setUrl(parent,&#39;/brix/Folder2&#39;);\""),
            std::string::npos);
  EXPECT_NE(body.find("title=\"Close\""), std::string::npos);
}

// Queued buttons keep the order in which they were added and stand before the action buttons, here
// Enable.
TEST_F(FramePage, QueuedTitleButtonsComeFirstAndAreGivenBack) {
  page->FormTitleBar = true;
  page->AddTitleSubmitButton(20470, "Export", 25);
  page->AddTitleButton(155643, "View", "a href=\"/x\" target=\"_blank\"");
  page->AddTitleConfirmButton(13896, "Empty", "Sure 'now'?", "DO=1&", 0, folder);
  page->BeginFormPage("T", 0, false, true, 0, 18, ActionBit(kActionEnable), 0, folder);
  // Checked before the page is finished: BeginFormPage itself uses up the queue, so buttons must
  // be added before it is called.
  EXPECT_EQ(page->TitleButtons, nullptr);
  const std::string body = Body(Finish());
  // Two layers of escaping meet here. Inside the script string a quote becomes \x27 and an
  // ampersand \x26; the quotes around that string become &#39; because the whole script is an
  // attribute value.
  ExpectInOrder(body, {"I.name=&#39;BP_25&#39;", "title=\"Export\"", "<a href=\"/x\" target=\"_blank\">",
                       "-155643\" Border=\"0\" ></a>", "if (confirm(&#39;Sure \\x27now\\x27?",
                       "self.location.href=&#39;/brix/Folder1?DO=1\\x26&#39;", "name=\"BP_12\""});
}

// A title button without a picture is a text button captioned by its hint,
// never a picture with an empty source.
TEST_F(FramePage, TitleButtonWithoutPictureIsATextButton) {
  page->FormTitleBar = true;
  // Picture number 0 selects the text button. In its caption the space becomes a non-breaking one
  // and the angle brackets become entities.
  page->AddTitleSubmitButton(0, "Select <all>", 2);
  page->BeginFormPage("T", 0, false, true, 0, 18, 0, 0, folder);
  const std::string body = Body(Finish());
  EXPECT_EQ(body.find("src=\"\""), std::string::npos);
  ExpectInOrder(body, {"<input type=\"button\" onclick=\"", "I.name=&#39;BP_2&#39;",
                       "value=\"Select&nbsp;&lt;all&gt;\""});
}

TEST_F(FramePage, WindowButtonOpensTheNodePage) {
  page->FormTitleBar = true;
  // Height comes before width in this call: 400, 800 turns into "width=800,height=400". The final
  // 2 is the page argument and appears as "-2" in the address.
  page->AddTitleWindowButton(155643, 17280, 400, 800, "WFExp", folder2, 2);
  page->BeginFormPage("T", 0, false, true, 0, 18, 0, 0, folder);
  const std::string body = Body(Finish());
  EXPECT_NE(body.find("<img onclick=\"window.open(&#39;/brix/Folder2-2&#39;,&#39;WFExp&#39;,"
                      "&#39;width=800,height=400,resizable=no,top=300,left=400&#39;).focus();\""),
            std::string::npos);
  EXPECT_NE(body.find("title=\"Refresh\""), std::string::npos);
}

// The button's function is written even on a plain page without a form title bar. It stands in a
// script block, not in an attribute, so its delimiting quotes stay as they are, and only the quote
// inside the old name becomes \x22.
TEST_F(FramePage, PromptButtonDefinesItsFunction) {
  page->AddTitlePromptButton(1, "Rename", "old\"", "New name?", "NAME", 0, folder);
  page->BeginPage("T", 0, false, 4);
  const std::string out = Finish();
  EXPECT_NE(out.find("var Ms=\"old\\x22\";"), std::string::npos);
  EXPECT_NE(out.find("var Mr=prompt(\"New name?\",Ms);"), std::string::npos);
  EXPECT_NE(out.find(" self.location.href=\"/brix/Folder1?NAME=\"+encodeURIComponent(Mr);"),
            std::string::npos);
}

TEST_F(FramePage, SubmitClosesPopupWhenAsked) {
  page->FormTitleBar = true;
  // The result tells whether an address was taken: true here, so the page loads it into the parent
  // after the submit. The empty address below gives false, and the window closes itself instead.
  EXPECT_TRUE(page->SetPopupOnSubmit(true, "/brix/Folder2"));
  page->BeginFormPage("T", 0, false, true, 0, 18, 0, 0, folder);
  std::string out = Finish();
  EXPECT_NE(out.find("VUMO.H.setUrl(parent.document,'/brix/Folder2');"), std::string::npos);

  page->Clear();
  page->FormTitleBar = true;
  EXPECT_FALSE(page->SetPopupOnSubmit(true, ""));
  page->BeginFormPage("T", 0, false, true, 0, 18, 0, 0, folder);
  out = Finish();
  // The empty brackets keep this from matching the function's definition, which takes an event
  // parameter.
  EXPECT_NE(out.find("WThisWinDoClose();"), std::string::npos);
}

TEST_F(FramePage, ExplorerArgumentAndQueryInFormAction) {
  page->QueryText = "ITEM=%3Abrix&";
  // An argument of -1 stands for the explorer view: the action gets "?Explore" and the query is
  // left out. The ordinary argument 2 below gives "-2" and keeps the query.
  page->BeginFormPage("T", 0, false, true, 0, 18, 0, -1, folder);
  std::string body = Body(Finish());
  EXPECT_NE(body.find("action=\"/brix/Folder1?Explore\""), std::string::npos);
  page->Clear();
  page->QueryText = "ITEM=%3Abrix&";
  page->BeginFormPage("T", 0, false, true, 0, 18, 0, 2, folder);
  body = Body(Finish());
  EXPECT_NE(body.find("action=\"/brix/Folder1-2?ITEM=%3Abrix&amp;\""), std::string::npos);
}

TEST_F(FramePage, SmallScreenPage) {
  page->SmallScreen = true;
  page->FormTitleBar = true;
  page->BeginFormPage(std::string(50, 'y'), 25172, false, true, 0, 18, ActionBit(kActionRefresh),
                      0, folder);
  const std::string out = Finish();
  EXPECT_EQ(out.find("<title>"), std::string::npos);  // small screens get a bare head
  EXPECT_EQ(out.find(".js-"), std::string::npos);
  // The form tag has no id or name here, and the 50-character title is cut to 44 plus three dots,
  // shorter than on a normal page.
  ExpectInOrder(out, {"<style type=\"text/css\">body{background-color:#FFFFFF;",
                      "<BODY", "<FORM height=100% METHOD=\"post\" action=\"/brix/Folder1\">",
                      "<b>" + std::string(44, 'y') + "...</b>", "name=\"BP_8\"",
                      "&nbsp;</nobr></td></TR></TABLE>", "</form></body></html>"});
}

TEST_F(FramePage, RedirectsAndCloseWindow) {
  page->SessionId = 7;
  TFakeGuiLook look;
  look.home = "/brix/GUI";
  std::string out;
  {
    // The look is declared outside this block so that it outlives the guard. With no node given,
    // the redirect goes to the look's home address.
    TServiceGuard<TGuiLook> guard(SetGuiLook, GuiLook, &look);
    page->WriteRedirect(nullptr, 0, "");
    out = Finish();
  }
  EXPECT_NE(out.find("VUMO.H.setUrl(window,\"/VSID0000000007/brix/GUI\");"), std::string::npos);

  page->WriteRedirect(folder2, 4, "A=1&");
  // The address is written into a script string, so its ampersand becomes \x26 and not an HTML
  // entity.
  out = Finish();
  EXPECT_NE(out.find("VUMO.H.setUrl(window,\"/VSID0000000007/brix/Folder2-4?A=1\\x26\");"),
            std::string::npos);

  // Back to the page the query names, keeping the rest of the query.
  page->QueryText = "BACK=%2Fbrix%2FFolder1-3&PAGE=2&";
  // BackRef decides the target, so folder2 is passed but not used. BACK is dropped from the query,
  // PAGE=2 stays and X=1 is appended. BackRef is emptied afterwards, so that it cannot steer a
  // later redirect.
  page->BackRef = "/brix/Folder1-3";
  page->WriteRedirectBack(folder2, 0, "X=1&");
  out = Finish();
  EXPECT_NE(out.find("VUMO.H.setUrl(window,\"/VSID0000000007/brix/Folder1-3?PAGE=2\\x26X=1\\x26\");"),
            std::string::npos);
  EXPECT_EQ(page->BackRef, "");

  page->WriteCloseWindowPage();
  // Read without Finish, because the call writes a complete document by itself.
  EXPECT_EQ(Out(), "<html><body onLoad='window.close();'></body></html>");
}

// Separates two levels of reset. ResetPage(false) restores the page's own state and drops queued
// buttons and query parameters; Clear also restores the answer's fields, such as the content code.
TEST_F(FramePage, ResetGivesTheStartState) {
  page->BeginPage("T", 31, false, 4);
  page->Features = 0xFFFF;
  page->EnabledActions = 5;
  page->ContentCode = 9;
  page->CorsAnswer = true;
  page->Method = kHttpHead;
  page->AddTitleButton(1, "h", "s();");
  page->SetQueryParam("KILL", ":brix");
  page->ResetPage(false);
  EXPECT_FALSE(page->PageStarted);
  EXPECT_EQ(page->Features, kFeatureWjsLib);
  EXPECT_EQ(page->TitleActions, ActionBit(kActionPrint));
  EXPECT_EQ(page->EnabledActions, 0u);
  EXPECT_EQ(page->TitleButtons, nullptr);
  EXPECT_FALSE(page->HasQueryParam("KILL"));
  EXPECT_EQ(page->ContentCode, 9);  // only the full reset resets the answer
  page->Clear();
  EXPECT_EQ(page->ContentCode, 4);
  EXPECT_FALSE(page->CorsAnswer);
  EXPECT_EQ(page->Method, kHttpHead);  // the driver still needs it
}

// Reports its lifetime through a counter owned by the test, which must outlive the control because
// the destructor writes to it.
class CountingControl : public THTMLControl {
 public:
  CountingControl(THTMLBuffer* page, TNod* node, int* alive)
      : THTMLControl(page, node, nullptr), alive_(alive) {
    ++*alive_;
  }
  ~CountingControl() override { --*alive_; }

 private:
  int* alive_;
};

TEST_F(FramePage, ControlsLiveForOnePage) {
  int alive = 0;
  page->BeginPage("T", 0, false, 4);
  // Not deleted by the test: the page takes ownership as soon as the control is constructed with
  // it.
  auto* first = new CountingControl(page.get(), folder, &alive);
  auto* early = new CountingControl(page.get(), folder, &alive);
  auto* third = new CountingControl(page.get(), folder, &alive);
  EXPECT_EQ(third->ControlId().substr(0, 2), "HC");
  // Two letters, eight hex digits and "_3" make 12 characters. The first ten depend on the node,
  // so two controls of the same folder share them and differ in the number.
  EXPECT_EQ(third->ControlId().size(), 2u + 8u + 2u);
  EXPECT_EQ(third->ControlId().substr(10), "_3");
  EXPECT_EQ(first->ControlId().substr(0, 10), third->ControlId().substr(0, 10));
  EXPECT_EQ(page->FindControl<CountingControl>(), first);
  // The middle one is chosen so that the queue must close up between two neighbours. Had it stayed
  // linked, EndPage would free it a second time.
  delete early;  // freed by its maker: unlinks itself
  EXPECT_EQ(alive, 2);
  page->EndPage();
  EXPECT_EQ(alive, 0);
  EXPECT_EQ(page->Controls, nullptr);

  // Made without a page a control has no buffer and its owner frees it.
  CountingControl loose(nullptr, folder2, &alive);
  EXPECT_EQ(loose.Buffer(), nullptr);
  EXPECT_EQ(loose.ControlId().substr(10), "_1");

  // A control joins the page it is made for, whatever request is in flight.
  THTMLBuffer in_flight;
  SetCurrentPageBuffer(&in_flight);
  auto* mine = new CountingControl(page.get(), folder, &alive);
  // Cleared before in_flight goes out of scope, so that the global does not keep a dangling
  // pointer.
  SetCurrentPageBuffer(nullptr);
  EXPECT_EQ(mine->Buffer(), page.get());
  EXPECT_EQ(page->FindControl<CountingControl>(), mine);
  EXPECT_EQ(in_flight.Controls, nullptr);
  // Frees the page's controls without a page end. The count goes from 2 to 1.
  page->FreeControls();
  EXPECT_EQ(alive, 1);  // the loose one
}

TEST_F(FramePage, AutoLanguageWritesInThePageLanguageAndRestores) {
  StationTexts().SetAutoLanguage(true);
  page->PageLanguage = kLangFrench;
  page->BeginPage("T", 0, false, 4);
  page->NeedScripts(kFeatureCalendar);
  // BeginPage switches the current language and the page end switches it back. A begun page that
  // is never ended would leave French in force for the code that follows.
  EXPECT_EQ(CurrentLanguage(), kLangFrench);
  const std::string out = Finish();
  EXPECT_EQ(CurrentLanguage(), kLangEnglish);
  EXPECT_EQ(out.find("January"), std::string::npos);
}

TEST_F(FramePage, RenderNodPageStartsFresh) {
  page->WriteMarkup("old");
  page->RenderNodPage(folder2, 6);
  // The earlier text is dropped, and node and argument are taken over. The call with a null node
  // below changes nothing, so Arg stays 6.
  EXPECT_EQ(page->Arg, 6);
  EXPECT_EQ(page->PageNode, folder2);
  EXPECT_EQ(page->FormNode, folder2);
  EXPECT_EQ(Out(), "");
  page->RenderNodPage(nullptr, 1);
  EXPECT_EQ(page->Arg, 6);
}

}  // namespace

namespace {

TEST_F(FramePage, MoveScriptOnceWhenAMoveCellWasWritten) {
  page->BeginPage("T", 0, false, 4);
  // Set by hand here in place of writing a move cell. The page end writes the function once and
  // clears the flag, so the next page does not inherit it.
  page->NeedMoveUpDown = true;
  const std::string out = Finish();
  EXPECT_EQ(CountOf(out, "function MoveUpDown(e,el)"), 1u);
  EXPECT_FALSE(page->NeedMoveUpDown);
}

}  // namespace
