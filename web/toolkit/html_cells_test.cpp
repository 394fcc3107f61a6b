/*
 * Checks the HTML that the cell, positioned-element, confirmation-page and value-list writers
 * produce, mostly as literal text. A test sets fields of the fixture's page, such as UserLevel,
 * QueryText or CanEdit, runs a writer through Written and compares the captured output whole, by
 * its start or end, or by fragments. Page state outlives a single write, so the order of steps
 * inside a test matters, and several tests also check what a writer leaves behind in QueryText or
 * NeedMoveUpDown. The tests that need a token install a session store, which TearDown takes out
 * again.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "kernel/lib/date_text.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_session_store.h"
#include "web/toolkit/html_text.h"
#include "web/toolkit/page_test_support.h"
#include "web/toolkit/token_store_test_support.h"

namespace {

using page_test::PageFixture;
using page_test::TTokenStore;  // one session (id 7) with a fixed token

// Adds output capture and substring counting to the page fixture, whose page, folder, text and
// number objects the tests use directly.
class Cells : public PageFixture {
 protected:
  // The token tests install the address of a store that is local to the test body and has ended by
  // now. The global pointer is therefore reset before the base class takes the page down.
  void TearDown() override {
    SetWebSessionStore(nullptr);
    PageFixture::TearDown();
  }
  // Returns the text of this one write, because the buffer is emptied first. The result is a
  // separate string, so earlier results stay usable after the next call. Page fields are not reset
  // between calls.
  std::string Written(const std::function<void()>& write) {
    ClearOut();
    write();
    return Out();
  }
  size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    // The search resumes one character after the last hit, so overlapping hits count too: "aa" is
    // found twice in "aaa".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
};

// ---- list-row cells ------------------------------------------------------------------

TEST_F(Cells, RowCellsWithoutListNode) {
  // The numbers 1 and 2 become the field key C_00010002, which serves both as element id and as
  // the ITEM value of the link.
  const std::string out =
      Written([&] { HtmlNodRowCells(*page, 1, 2, text, false, {}, 0, 5, 2, 1, nullptr, "Name"); });
  EXPECT_EQ(out.find("MoveUpDown"), std::string::npos);
  // rfind with start position 0 can match at index 0 alone, so a result of 0 means that the output
  // starts with this text. The same idiom is used throughout these tests.
  EXPECT_EQ(out.rfind("<td style=\"background-color:#D0D0D0;width:1%;text-align:center;"
                      "padding:0 5px;\"><a draggable=\"false\" id=\"C_00010002\" ",
                      0),
            0u);
  EXPECT_NE(out.find("href=\"/brix/Folder1/Text?ITEM=C_00010002&amp;\""), std::string::npos);
  EXPECT_NE(out.find("/brix/Folder1/Text-5"), std::string::npos);  // the edit tool cell
  // The expected tail is exactly 26 characters long. Without a list node the name stands in its
  // cell with no indentation blanks.
  EXPECT_EQ(out.substr(out.size() - 26), "<td class=\"nobr\">Name</td>");
}

TEST_F(Cells, ToolCellNeedsLevelThreeAndAnArgument) {
  // Argument 5 at level 4 gives the tool link. Argument 0 at level 3 keeps the column as an empty
  // cell, while -1 gives neither link nor empty cell. Level 2 gets neither, even with argument 5.
  struct Case {
    uint8_t level;
    int32_t tool_arg;
    bool tool_link;
    bool empty_cell;
  } cases[] = {{4, 5, true, false}, {3, 0, false, true}, {4, -1, false, false},
               {2, 5, false, false}};
  for (const auto& c : cases) {
    page->UserLevel = c.level;
    const std::string out = Written(
        [&] { HtmlNodRowCells(*page, 1, 2, text, false, {}, 0, c.tool_arg, 0, 0, nullptr, "N"); });
    // The level is cast to int for the failure message because a uint8_t would be streamed as a
    // character.
    EXPECT_EQ(out.find("LIB.gif-15622") != std::string::npos, c.tool_link) << int(c.level);
    EXPECT_EQ(out.find("</td><td></td><td class") != std::string::npos, c.empty_cell)
        << int(c.level);
  }
}

TEST_F(Cells, DragLinkCarriesTheScreenSize) {
  // The query text ends in '&', so pairs can be joined by plain concatenation. In the link the
  // ITEM pair comes first, then SCD=4, with '&' written as &amp; inside the attribute.
  page->QueryText = "SCD=4&";
  const std::string out =
      Written([&] { HtmlNodRowCells(*page, 1, 2, text, true, "WMain", 3, -1, 0, 0, folder, "N"); });
  // Linked to the list node, with the row's field key and the SCD pair.
  EXPECT_NE(out.find(" target=\"WMain\""), std::string::npos);
  EXPECT_NE(out.find("href=\"/brix/Folder1-3?ITEM=C_00010002&amp;SCD=4&amp;\""),
            std::string::npos);
}

TEST_F(Cells, IndentationIsClampedToTwentyBlanks) {
  TNod* deep = folder;
  // AddChild returns the new node, so the loop builds a chain in which the last folder lies ten
  // levels below the list node.
  for (int i = 0; i < 10; ++i) deep = deep->AddChild(TNodFolder::StaticClass(), "D", false);
  const std::string out =
      Written([&] { HtmlNodRowCells(*page, 1, 2, deep, false, {}, 0, -1, 0, 0, folder, "N"); });
  std::string blanks;
  for (int i = 0; i < 20; ++i) blanks += "&nbsp;";
  // The cell's opening tag and the name enclose the blanks, so the match requires exactly twenty
  // of them. One level below the list node gives three, as the next check shows.
  EXPECT_NE(out.find("<td class=\"nobr\">" + blanks + "N</td>"), std::string::npos);
  const std::string one =
      Written([&] { HtmlNodRowCells(*page, 1, 2, text, false, {}, 0, -1, 0, 0, folder, "N"); });
  EXPECT_NE(one.find("<td class=\"nobr\">&nbsp;&nbsp;&nbsp;N</td>"), std::string::npos);
}

TEST_F(Cells, MoveCell) {
  // Besides writing the cell, the call changes the page: it raises the flag for the move script
  // and leaves the ITEM pair in the query text.
  const std::string out = Written([&] { HtmlMoveUpDownCell(*page, text, folder, 1, 2); });
  EXPECT_TRUE(page->NeedMoveUpDown);
  EXPECT_NE(page->QueryText.find("ITEM="), std::string::npos);  // stays for the page
  EXPECT_EQ(out.rfind("<td style=\"width:1%;padding:0 5px;\"><NoBR><a href=\"/brix/Folder1-1?ITEM=",
                      0),
            0u);
  // Both arrows, one per picture id below, carry the mouse handler.
  EXPECT_EQ(Count(out, "\" OnMouseDown=\"javascript:return MoveUpDown(event, this);\""), 2u);
  EXPECT_NE(out.find("LIB.gif-11574"), std::string::npos);
  EXPECT_NE(out.find("LIB.gif-11650"), std::string::npos);
  EXPECT_EQ(out.substr(out.size() - 12), "</NoBR></td>");
  // Without a list node there is no order to move within, and the cell is left out completely.
  EXPECT_EQ(Written([&] { HtmlMoveUpDownCell(*page, text, nullptr, 1, 2); }), "");

  // The page end adds the function into the script slot.
  ClearScriptSlots();
  AddMoveUpDownScript();
  // The script appends its pair directly to the link, so the href has to end in a separator. Shift
  // adds UpDown=10 and Ctrl adds UpDown=5; with both keys held Shift wins, because Ctrl is tested
  // in the else branch. A plain click follows the link unchanged.
  EXPECT_EQ(ScriptSlot(0)->View(),
            "\r\rfunction MoveUpDown(e,el)\r{\rif(e.button==0)\r{\r"
            "if(e.shiftKey){el.href=el.href+\"UpDown=10&\";el.click();}\r"
            "else if(e.ctrlKey){el.href=el.href+\"UpDown=5&\";el.click();}\r}\rreturn true;\r}\r");
}

TEST_F(Cells, DragCellsDropZoneAndItemButton) {
  // The whole output is compared, so attribute order and the double blank after Border count. The
  // node's path goes into the value attribute, and text id 16802 appears as "Edit".
  EXPECT_EQ(Written([&] { HtmlDragNodCells(*page, 1, 2, text, 16802); }),
            "<td><img align=\"middle\" src=\"/WEB/LIB.gif-4272\" Border=\"0\"  id=\"C_00010002\" "
            "name=\"C_00010002\" class=\"WDD\" ondragover=\"return WDD2(event);\" ondrop=\"return "
            "WDD3(event);\" value=\":brix.Folder1.Text\"></td><TD align=\"left\" "
            "colspan=100>Edit</td>");
  EXPECT_EQ(Written([&] { HtmlDragNodCells(*page, 1, 2, nullptr, 16802); }), "");
  const std::string zone = Written([&] { HtmlDropTargetRow(*page, folder, 4, "ADD"); });
  // Unlike the picture above, the drop row hands WDD3 an address as well. It ends in "ADD=" with
  // no value behind it.
  EXPECT_NE(zone.find("ondrop=\"return WDD3(event,'/brix/Folder1-4?ADD=')\""), std::string::npos);
  EXPECT_NE(zone.find("this.style.backgroundColor='#C0C0C0';"), std::string::npos);
  EXPECT_EQ(zone.substr(zone.size() - 16), "</div></td></tr>");
  const std::string item = Written([&] { HtmlItemButton(*page, text, folder, 6, 16802, 15622); });
  // The node path is a query value here, so its slashes are percent-encoded: /brix/Folder1/Text
  // becomes %2Fbrix%2FFolder1%2FText.
  EXPECT_NE(item.find("/brix/Folder1-6?ITEM=%2Fbrix%2FFolder1%2FText&amp;"), std::string::npos);
}

// ---- positioned elements ---------------------------------------------------------------

TEST_F(Cells, PositionedElements) {
  // The writers are stored as functions and run later inside Written, so that each case starts
  // with an empty buffer. The second case passes its attribute text through unchanged, while the
  // label escapes its text: a<b becomes a&lt;b.
  struct Case {
    const char* what;
    std::function<void()> write;
    std::string out;
  } cases[] = {
      {"picture", [this] { HtmlPositionedLibImage(*page, 10, 20, 16, "T", 14080, 8); },
       "<img src=\"/WEB/LIB.gif-14080\" style=\"position:absolute;left:10px;top:20px;width:16px;"
       "height:8px;\" title=\"T\">"},
      {"picture with attributes",
       [this] { HtmlPositionedLibImageAttrs(*page, 1, 2, 14080, "data-x=\"1\"", 0); },
       "<img src=\"/WEB/LIB.gif-14080\" style=\"position:absolute;left:1px;top:2px;"
       "cursor:pointer;\" data-x=\"1\">"},
      {"label", [this] { HtmlPositionedLabel(*page, 1, 2, "a<b", 12, true); },
       "<nobr style=\"position:absolute;left:1px;top:2px; font-size:12px;font-style:italic;\">"
       "a&lt;b</nobr>"},
  };
  for (const auto& c : cases) EXPECT_EQ(Written(c.write), c.out) << c.what;
}

TEST_F(Cells, PositionedPropertyEditors) {
  // Folder1's children stand as its properties 1..3 here.
  number->SetPropertyIndex(1);
  uint8_t value = 0;
  // No property 9 exists, so nothing is written and 255 is returned. The variable starts at 0,
  // which shows that 255 comes from the call.
  EXPECT_EQ(Written([&] { value = HtmlPositionedPropSelect(*page, 1, 2, 9, false); }), "");
  EXPECT_EQ(value, 255);
  // Returns the property's value, 42, and leaves the select element open: the caller has to write
  // the options and the end tag.
  EXPECT_EQ(Written([&] { value = HtmlPositionedPropSelect(*page, 1, 2, 1, true); }),
            "<select id=\"VID_1\" name=\":brix.Folder1.Number\" size=\"1\" "
            "style=\"position:absolute;left:1px;top:2px;\" onChange=\"this.form.submit()\">");
  EXPECT_EQ(value, 42);
  EXPECT_EQ(Written([&] { HtmlPositionedPropInput(*page, 1, 2, 1, 4); }),
            "\r<input type=\"text\" style=\"position:absolute;left:1px;top:2px;\" id=\"VID_1\" "
            "name=\":brix.Folder1.Number\" value=\"42\" size=\"4\">");
  // Without edit rights the same call gives italic text instead of an input. The flag stays false
  // for the rest of the test, the picker included.
  page->CanEdit = false;
  EXPECT_EQ(Written([&] { HtmlPositionedPropInput(*page, 1, 2, 1, 4); }),
            "<nobr style=\"position:absolute;left:1px;top:2px;font-style:italic;\">42</nobr>");
  const std::string picker =
      Written([&] { HtmlPositionedFunctionPicker(*page, 5, 6, 1, 2, true, 3, 4); });
  EXPECT_EQ(picker.rfind("<input type=hidden id=VID_1 name=\":brix.Folder1.Number\" value=\"42\">"
                         "<img src=\"/WEB/LIB.gif-17599\"",
                         0),
            0u);
  // The last two arguments, 3 and 4, arrive in reverse order: VID_4 comes before VID_3 in the
  // script call.
  EXPECT_NE(picker.find("onclick=\"WFnctAff(this,'VID_1','VID_4','VID_3','/WEB/LIB.gif-26569',"
                        "'/WEB/LIB.gif-13444',1,'Calculation of F(x)','bottom');\">"),
            std::string::npos);
  EXPECT_TRUE(page->Features & 512);
}

// ---- pages ---------------------------------------------------------------------------------

TEST_F(Cells, DeleteConfirmationPostsWithTheToken) {
  TTokenStore store;
  SetWebSessionStore(&store);
  // The store knows session 7, so the page must carry this id for its token to reach the form.
  page->SessionId = 7;
  page->QueryText = "Refr&";
  WriteDeleteConfirmPage(*page, text);
  const std::string body = Out();
  EXPECT_EQ(Count(body, "name=\"VTOK\" value=\"0123456789abcdef0123456789abcdef\""), 1u);
  EXPECT_NE(body.find("<FORM"), std::string::npos);
  EXPECT_NE(body.find("-32767"), std::string::npos);  // the form posts to the deleting page
  EXPECT_NE(body.find("Would&nbsp;you&nbsp;like&nbsp;to&nbsp;Delete ?"), std::string::npos);
  EXPECT_NE(body.find("_RemoveItemFromURL(MP.document.URL,'ITEM')"), std::string::npos);
  // With the Refr pair in the query the page leaves out the structure-change call. The second
  // write below, with an empty query, has to contain it.
  EXPECT_EQ(body.find("WOnStructureChange"), std::string::npos);
  EXPECT_NE(body.find(">Yes</TH>"), std::string::npos);
  EXPECT_NE(body.find(">No</TH>"), std::string::npos);
  EXPECT_EQ(body.find("KILL"), std::string::npos);  // nothing is deleted by a link

  page->QueryText.clear();
  // The buffer is not cleared before this write. The check still proves something, since the first
  // page was just shown not to contain the call.
  WriteDeleteConfirmPage(*page, text);
  EXPECT_NE(Out().find("WAbsMainFrame().WOnStructureChange(); });"), std::string::npos);
}

TEST_F(Cells, LowResourcesPage) {
  // Text written before the error page must be dropped, so that the answer consists of the error
  // page alone.
  page->WriteMarkup("old");
  WriteLowResourcesPage(*page);
  const std::string answer = Out();
  EXPECT_EQ(answer.find("old"), std::string::npos);
  EXPECT_NE(answer.find("<title>Error:&nbsp;Insufficient&nbsp;system&nbsp;resources</title>"),
            std::string::npos);
  EXPECT_EQ(Body(answer), "Insufficient&nbsp;system&nbsp;resources");
}

TEST_F(Cells, ConfirmingPicturesPostWithTheToken) {
  TTokenStore store;
  SetWebSessionStore(&store);
  page->SessionId = 7;
  page->QueryText = "A=1&";
  // The picture's click handler builds a form in script and posts it, so the token travels as a
  // field and not in the address. The address carries the session as /VSID0000000007/ and the
  // added pair ValConf=3.
  const std::string val = Written([&] { WriteValConfImage(*page, 3, folder, 0, 0, 41707, 14080); });
  EXPECT_NE(val.find("if (confirm('Would you like to Delete ?')==true){var "
                     "f=document.createElement('form');f.method='post';f.action='/VSID0000000007/"
                     "brix/Folder1?A=1&ValConf=3&'"),
            std::string::npos);
  EXPECT_NE(val.find("i.value='0123456789abcdef0123456789abcdef'"), std::string::npos);
  // The ValConf pair was in the query only while the address was built; the caller's query text
  // comes back unchanged.
  EXPECT_EQ(page->QueryText, "A=1&");
  const std::string param =
      Written([&] { WriteParamImage(*page, "A", "x", folder, 0, 41707, 14080, 2); });
  EXPECT_NE(param.find("f.action='/VSID0000000007/brix/Folder1-2?A=x&'"), std::string::npos);
  EXPECT_EQ(page->QueryText, "");  // the pair is gone, the old one with it
  // The apostrophe becomes \x27 and not an HTML entity. A browser decodes entities in an attribute
  // before it runs the script, so an entity would end the string after "It".
  EXPECT_EQ(Written([&] { HtmlConfirmImageButton(*page, 3, 14080, "It's?", 0); }),
            "\r<input type=\"image\"onclick=\"return(confirm('It\\x27s?'))\" "
            "src=\"/WEB/LIB.gif-14080\" name=\"BP_3\" align=\"middle\" width=\"20\" "
            "height=\"20\">");
  EXPECT_EQ(Written([&] { HtmlFieldSubmitInput(*page, 1, 2, 7472, 0); }),
            "\r<input type=\"submit\" name=\"C_00010002\" value=\"Yes\" "
            "style=\"background-color:#ADADD1;\">");
}

// ---- value lists ---------------------------------------------------------------------------

TEST_F(Cells, ValueLists) {
  // Bit n of the mask offers format n, so bits 0, 3 and 5 give three entries. Entries are joined
  // by '|', and '#' marks the current format, here 3.
  EXPECT_EQ(DateFormatChoiceList(3, (1u << 0) | (1u << 3) | (1u << 5)),
            "0=Auto..|#3=" + std::string(DateFormatName(3)) + "|5=" +
                std::string(DateFormatName(5)));
  EXPECT_EQ(DateFormatChoiceList(0, 0), "");
  // A format without a name is still listed, with nothing after the equals sign.
  EXPECT_EQ(DateFormatChoiceList(20, 1u << 20), "#20=");
  const std::string select = Written([&] { WriteSplitModeSelect(*page, number, 1, true); });
  EXPECT_EQ(select.rfind("<select name=\":brix.Folder1.Number\" size=\"1\" "
                         "onChange=\"this.form.submit()\" style=\"\"><option value=\"0\">",
                         0),
            0u);
  // The selected option follows the mode argument 1; number supplies the field name. Without edit
  // rights, mode 2 below appears as plain text.
  EXPECT_NE(select.find("<option value=\"1\" selected>70%/30%</option>"), std::string::npos);
  EXPECT_EQ(Written([&] { WriteSplitModeSelect(*page, number, 2, false); }),
            "<span style=\"font-size:12px;font-style:italic;\"><nobr>Minimum</nobr></span>");
}

}  // namespace
