// Property rows, fields rows, the value writer and the posted-key test.

#include <gtest/gtest.h>

#include <string>

#include "tree/values/typed_props.h"
#include "web/toolkit/page_test_support.h"

namespace {

using page_test::PageFixture;

// An owner with one property of each kind the value writer tells apart.
enum : int32_t {
  // The values are property indexes. Action declares each one under its number and PropertyName
  // uses the number as a position in its table, so a new kind needs an entry in both and a higher
  // bound in PropertyName. The tests use 77 as an index that is not declared.
  kLong = 1,       // settable
  kText = 2,       // settable
  kFlag = 3,       // settable, readable: a check box
  kToggle = 4,     // settable, not readable: an image toggle
  kBlob = 5,
  kFixedSmall = 6,  // not settable
  kSmall = 7,
  kShort = 8,
  kDouble = 9,
  kOwnWriter = 10,  // writes its value itself
};

// A property type that replaces the standard value output. Its fixed texts contain no value and no
// path, so a test sees at once whether the override or the standard writer ran.
class TOwnWriterProp : public TNodPropLong {
  BRIXY_NOD_CLASS(TOwnWriterProp)

 public:
  // Returning true reports the value as written, and the writer then adds nothing of its own. The
  // editable argument already takes the page's rights into account: with CanEdit false it arrives
  // as false even if the caller asked for an editor.
  bool HtmlEditValue(THTMLBuffer& page, bool editable) override {
    page.WriteMarkup(editable ? "[own editor]" : "[own text]");
    return true;
  }

 protected:
  TOwnWriterProp() = default;
};
inline BRIXY_NOD_CLASS_DEFINE(TOwnWriterProp, TNodPropLong)

class TPropsOwner : public TNodMajor {
  BRIXY_NOD_CLASS(TPropsOwner)

 public:
  // The base class handles the action first. Only kActCreate goes on to the declarations, so other
  // actions cannot declare the properties a second time.
  void Action(int action) override {
    TNodMajor::Action(action);
    if (action != kActCreate) return;
    // The third argument is 0xB5 except in two rows: kToggle has 0xA5 and kFixedSmall has 0x95.
    // These are the two properties the enum marks as not readable and not settable, and the tests
    // depend on that difference.
    DeclareProperty(kLong, TNodPropLong::StaticClass(), 0xB5, 0);
    DeclareProperty(kText, TNodPropString::StaticClass(), 0xB5, 0);
    DeclareProperty(kFlag, TNodPropBoolean::StaticClass(), 0xB5, 0);
    DeclareProperty(kToggle, TNodPropBoolean::StaticClass(), 0xA5, 0);
    DeclareProperty(kBlob, TNodPropBLOB::StaticClass(), 0xB5, 0);
    DeclareProperty(kFixedSmall, TNodPropSmall::StaticClass(), 0x95, 0);
    DeclareProperty(kSmall, TNodPropSmall::StaticClass(), 0xB5, 0);
    DeclareProperty(kShort, TNodPropShort::StaticClass(), 0xB5, 0);
    DeclareProperty(kDouble, TNodPropDouble::StaticClass(), 0xB5, 0);
    DeclareProperty(kOwnWriter, TOwnWriterProp::StaticClass(), 0xB5, 0);
  }
  TNodName PropertyName(int32_t index) const override {
    static const char* const names[] = {"",      "Long",  "Text",  "Flag",   "Toggle", "Blob",
                                        "Fixed", "Small", "Short", "Double", "Own"};
    // The table has eleven entries, with an empty one at 0 so that index 1 gives "Long" and 10
    // gives "Own". The check keeps other indexes, such as 77, from reading outside the table.
    return index >= 1 && index <= 10 ? names[index] : "";
  }

 protected:
  TPropsOwner() = default;
};
inline BRIXY_NOD_CLASS_DEFINE(TPropsOwner, TNodMajor)

std::string Italic(const std::string& text) {
  // The expected markup of a value shown as text. The text goes in unchanged, so callers pass it
  // already escaped, for example "a&lt;b&nbsp;c" for "a<b c".
  return "<span style=\"font-size:12px;font-style:italic;\"><nobr>" + text + "</nobr></span>";
}
std::string Bold(const std::string& text) {
  return "<span style=\"font-size:12px;font-weight:Bold;\"><nobr>" + text + "</nobr></span>";
}
std::string Row(const std::string& label, const std::string& value) {
  // The label is wrapped in bold here but the value is not, because it may be italic text, an
  // input or nothing. Row("C", "") therefore describes a row whose value cell is empty.
  return "<tr><td align=left width=\"1%\">" + Bold(label) + "</td><td style=\"left:0px;\">" +
         value + "</td></tr>";
}

// Gives each test a fresh owner node with a few known values and makes it the page's node.
// Properties not set here keep their defaults, which the number cases expect to be 0.
class PropsTest : public PageFixture {
 protected:
  void SetUp() override {
    PageFixture::SetUp();
    // The parent folder and the name "Owner" show up in the expected web addresses, as in
    // "/brix/Folder1/Owner-2", so renaming the node breaks the upload and frame test.
    owner = folder->AddChild(TPropsOwner::StaticClass(), "Owner", true);
    P(kLong)->SetLong(5);
    P(kText)->SetText("a<b c");
    P(kFlag)->SetBoolean(true);
    // A direct set works on this property although it is not settable: the tests later read 3
    // back. Being not settable only makes the page show it as text.
    P(kFixedSmall)->SetSmall(3);
    // The property rows take just an index and look it up on this node. Without it they write
    // nothing, as LabelRows checks at its end.
    page->PageNode = owner;
  }
  TNod* P(int32_t n) const { return owner->PropertyNode(n); }
  // The full path is also the name of the value's input, which lets a posted pair be resolved back
  // to its node. The result of P is used without a null check, so pass declared indexes only.
  std::string Path(int32_t n) const { return P(n)->FullPath(); }

  TNod* owner = nullptr;
};

// An input appears only when the property is settable, CanEdit is true and the caller asks for an
// editor; if one of these fails, the value becomes italic text. A BLOB shows the same marker
// either way.
TEST_F(PropsTest, ValueWriterByTypeEditAndSettable) {
  struct Case {
    int32_t prop;
    bool can_edit, edit;
    // Number inputs are given 0 here and still come out with a size that depends on their type: 10
    // for long and double, 3 for small, 5 for short. For text the width is used but capped, so 300
    // becomes 255 and 40 stays 40.
    int32_t width;
    std::string expected;
  };
  const std::string in = "\r<input type=\"text\" name=\"";
  // Escaping differs by form. "a<b c" keeps its blank inside an input's value, while as text the
  // blank turns into &nbsp;.
  const Case cases[] = {
      {kLong, true, true, 0, in + Path(kLong) + "\" value=\"5\" size=\"10\">"},
      {kLong, false, true, 0, Italic("5")},
      {kLong, true, false, 0, Italic("5")},
      {kDouble, true, true, 0, in + Path(kDouble) + "\" value=\"0\" size=\"10\">"},
      {kSmall, true, true, 0, in + Path(kSmall) + "\" value=\"0\" size=\"3\">"},
      {kShort, true, true, 0, in + Path(kShort) + "\" value=\"0\" size=\"5\">"},
      {kText, true, true, 300, in + Path(kText) + "\" value=\"a&lt;b c\" size=\"255\">"},
      {kText, true, true, 40, in + Path(kText) + "\" value=\"a&lt;b c\" size=\"40\">"},
      {kText, false, true, 40, Italic("a&lt;b&nbsp;c")},
      {kFixedSmall, true, true, 0, Italic("3")},  // not settable: text
      {kBlob, true, true, 0, "<i>BLOB</i>"},
      {kBlob, false, false, 0, "<i>BLOB</i>"},
      {kOwnWriter, true, true, 0, "[own editor]"},  // nothing else, not even BLOB
      {kOwnWriter, false, true, 0, "[own text]"},
  };
  for (const Case& c : cases) {
    // The comparison covers the whole output, so what the previous case wrote must go first.
    ClearOut();
    page->CanEdit = c.can_edit;
    page->WriteNodValue(P(c.prop), c.edit, c.width);
    EXPECT_EQ(Out(), c.expected) << c.prop << " " << c.can_edit << c.edit;
  }
  ClearOut();
  // Editing is requested and a width is given, so the empty output comes from the null node alone.
  page->WriteNodValue(nullptr, true, 10);
  EXPECT_EQ(Out(), "");
}

TEST_F(PropsTest, BooleansAreCheckBoxesOrTogglesEnabledOnlyForEditors) {
  page->WriteNodValue(P(kFlag), true, 0);
  std::string out = Out();
  EXPECT_NE(out.find("type=\"checkbox\" checked"), std::string::npos) << out;
  // The visible box is paired with a hidden input that carries the property's path. Its value is
  // the opposite of the current state: 0 for the flag that is true, and 1 for the unset toggle
  // further down.
  EXPECT_NE(out.find("name=\"" + Path(kFlag) + "\" value=\"0\" style=\"display:none;\">"),
            std::string::npos);

  ClearOut();
  page->CanEdit = false;
  page->WriteNodValue(P(kFlag), true, 0);
  // Without edit rights the box is disabled and has no name, and the exact match shows that the
  // hidden input is gone too, so the browser has nothing to send for it.
  EXPECT_EQ(Out(), "\r<input type=\"checkbox\" checked disabled>");

  ClearOut();
  page->CanEdit = true;
  page->WriteNodValue(P(kToggle), true, 0);
  out = Out();
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test. The script after onclick is left unchecked.
  EXPECT_EQ(out.rfind("\r<input type=\"image\" src=\"" + LibFileURLOfKind(12880, 2) + "\" onclick=", 0), 0u);
  EXPECT_NE(out.find("name=\"" + Path(kToggle) + "\" value=\"1\" style=\"display:none;\">"),
            std::string::npos);

  ClearOut();
  // CanEdit is still true here, so the caller's false is enough to take away the onclick and the
  // hidden input and to dim the image.
  page->WriteNodValue(P(kToggle), false, 0);
  EXPECT_EQ(Out(), "\r<input type=\"image\" src=\"" + LibFileURLOfKind(12880, 2) +
                       "\" style=\"opacity: 0.2;\">");
}

TEST_F(PropsTest, LabelRows) {
  struct Case {
    std::function<void(THTMLBuffer&)> write;
    std::string expected;
  };
  // The row kinds treat a missing property differently: a text row shows an empty value, a choice
  // row keeps an empty cell, and input and linked rows write nothing. A choice row with no options
  // writes nothing even for a declared property. Field codes 1 and 2 become the name C_00010002,
  // four digits each, which is the ten-character form NextCommand splits again.
  const Case cases[] = {
      {[](THTMLBuffer& p) { p.WriteTextRow("L<", "v&"); }, Row("L&lt;", Italic("v&amp;"))},
      {[](THTMLBuffer& p) { p.WritePropTextRow("T", kText); }, Row("T", Italic("a&lt;b&nbsp;c"))},
      {[](THTMLBuffer& p) { p.WritePropTextRow("T", 77); }, Row("T", Italic(""))},
      {[](THTMLBuffer& p) { p.WritePropInputRow("I", 77, 10); }, ""},
      {[](THTMLBuffer& p) { p.WritePropChoiceRow("C", kSmall, "", 10); }, ""},
      {[](THTMLBuffer& p) { p.WritePropChoiceRow("C", 77, "0=A", 10); }, Row("C", "")},
      {[](THTMLBuffer& p) { p.WritePropLinkedRowId(0, 77, 10); }, ""},
      {[](THTMLBuffer& p) { p.WriteRuleRow(); }, "<tr><td colspan=100><hr></td></tr>"},
      {[](THTMLBuffer& p) { p.WriteSectionRow("S<"); },
       "<tr><td><hr></td><td><nobr><Font style=\"font-size:12px; font-weight:bold; "
       "font-style:italic; color:#606060\">S&lt;</Font></nobr></td></tr>"},
      // The caption row escapes its title like every other row.
      {[](THTMLBuffer& p) { p.WriteCaptionRow("<script>x</script>"); },
       "<tr><td colspan=\"100\"><nobr><font style=\"font-size:12px;font-weight:Bold;font-style:"
       "italic;color:#606060\">&lt;script&gt;x&lt;/script&gt;</font></nobr></td></tr>"},
      {[](THTMLBuffer& p) { p.WriteFieldInputRowId(4824, 1, 2, "x\"", false, 10); },
       Row("Name", "<i>x&quot;</i>")},
      {[](THTMLBuffer& p) { p.WriteFieldInputRowId(4824, 1, 2, "x\"", true, 10); },
       Row("Name", "\r<input type=\"text\" name=\"C_00010002\" value=\"x&quot;\" size=\"10\">")},
  };
  for (const Case& c : cases) {
    ClearOut();
    c.write(*page);
    EXPECT_EQ(Out(), c.expected);
  }
  // Without page node the property rows write nothing at all.
  ClearOut();
  page->PageNode = nullptr;
  page->WritePropTextRow("T", kText);
  page->WritePropInputRow("I", kText, 10);
  EXPECT_EQ(Out(), "");
}

TEST_F(PropsTest, LinkedAndPathRows) {
  // A label id of 0 leaves out the label cell, so the row consists of the value cell alone.
  page->WritePropLinkedRowId(0, kLong, 10);
  EXPECT_EQ(Out(), "<tr><td>\r<input type=\"text\" name=\"" + Path(kLong) +
                       "\" value=\"5\" size=\"10\"></td></tr>");
  ClearOut();
  page->WritePathPropRowId(4824, kText, 10);  // no explorer: an empty value cell
  EXPECT_EQ(Out(), Row("Name", ""));
  // The writer is installed through a free function and not on the page, so it would outlive this
  // test. It has to be set back to null before other tests write path rows.
  SetHtmlNodPathEditorWriter([](THTMLBuffer& p, TNod* node, int32_t width) {
    p.WriteMarkup("[" + node->FullPath() + " " + std::to_string(width) + "]");
  });
  ClearOut();
  page->WritePathPropRowId(4824, kText, 10);
  // The missing property adds no row, which is why the expected output holds just one.
  page->WritePathPropRowId(4824, 77, 10);
  SetHtmlNodPathEditorWriter(nullptr);
  EXPECT_EQ(Out(), Row("Name", "[" + Path(kText) + " 10]"));
  // The picker hands on its icon, branches and label; without the explorer
  // the value's own editor stands in.
  SetHtmlNodPickerWriter([](THTMLBuffer& p, TNod* node, uint32_t picture, uint32_t flags,
                            int32_t width, std::string_view prompt) {
    // Echoes each argument, so the comparison below shows that picture, flags and width arrive
    // unchanged and that the row's label is also passed as the prompt.
    p.WriteMarkup("[" + node->FullPath() + " " + std::to_string(picture) + " " +
                  std::to_string(flags) + " " + std::to_string(width) + " " +
                  std::string(prompt) + "]");
  });
  ClearOut();
  page->WritePickerPropRowId(4824, kText, 281086, 16384, 40);
  page->WritePickerPropRowId(4824, 77, 281086, 16384, 40);
  SetHtmlNodPickerWriter(nullptr);
  EXPECT_EQ(Out(), Row("Name", "[" + Path(kText) + " 281086 16384 40 Name]"));
  ClearOut();
  page->WritePickerPropRowId(4824, kText, 281086, 16384, 40);
  EXPECT_NE(Out().find("<input type=\"text\" name=\"" + Path(kText) + "\""), std::string::npos)
      << Out();
}

TEST_F(PropsTest, ChoiceRowSelectsTheMarkedOption) {
  // The '#' decides which option is selected, not the property: kSmall was never set and is 0, yet
  // option 2 is expected.
  page->WritePropChoiceRow("C", kSmall, "1=One|#2=Two|3=Three", 80);
  const std::string out = Out();
  EXPECT_NE(out.find("<select name=\"" + Path(kSmall) + "\" size=\"1\" style=\"width:80px;\">"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("<option value=\"2\" selected>Two</option>"), std::string::npos);
  // The first and last occurrence coincide, so the word appears once; the check above has already
  // ruled out that it is absent.
  EXPECT_EQ(out.find("selected"), out.rfind("selected"));
}

TEST_F(PropsTest, ButtonRows) {
  page->WriteButtonRow("B", "Go", 0, 5);
  std::string out = Out();
  EXPECT_EQ(out.rfind("<tr><td align=left width=\"1%\">" + Bold("B") + "</td><td style=\"left:0px;\">", 0), 0u);
  // The button number becomes the posted key BP_5, from which CommandOfKey reads command 5 when
  // the form comes back.
  EXPECT_NE(out.find("Ip.name='BP_5'"), std::string::npos);
  EXPECT_EQ(out.substr(out.size() - 10), "</td></tr>");

  ClearOut();
  page->WriteTwoButtonRow("B", 0, 1, "A", 2, "B");
  out = Out();
  EXPECT_NE(out.find("<table><tr><td>"), std::string::npos);
  EXPECT_NE(out.find("Ip.name='BP_2'"), std::string::npos);
  EXPECT_NE(out.find("</td></tr></table></td></tr>"), std::string::npos);
}

TEST_F(PropsTest, FieldsRowWithEditorsUsesCells) {
  page->BeginFieldsRow("F", 1);
  // The last two arguments ask for an editor and end the row. Here the value is text because no
  // editor is asked for, although the row is laid out in cells.
  page->WritePropField("A", kLong, false, false);
  page->WriteInfoField(4824, "i<", false);
  page->WritePropField("", 77, true, false);  // missing: nothing
  // The final true ends the row, so this call also has to close the table that BeginFieldsRow
  // opened. Its empty label still takes a cell, which keeps the columns in step.
  page->WriteSubmitButtonField(3, "Go", "", 0, 0, 1, true);
  const std::string out = Out();
  const std::string spacer = "<td>&nbsp;&nbsp;&nbsp;&nbsp;</td>";
  EXPECT_EQ(out.rfind("<tr><td align=left width=\"1%\" valign=\"top\">" + Bold("F") +
                          "</td><td style=\"left:0px;\"><table  cellpadding=\"1\" cellspacing=\"0\" "
                          "style=\"border-collapse:collapse;\"><tr><td>" + Bold("A") +
                          "&nbsp;</td><td>" + Italic("5") + "</td>" + spacer + "<td>" +
                          Bold("Name:") + "&nbsp;</td><td><span style=\"font-size:12px;\"><nobr>i&lt;"
                          "</nobr></span></td>" + spacer + "<td></td><td>",
                      0),
            0u)
      << out;
  EXPECT_NE(out.find("Ip.name='BP_3'"), std::string::npos);
  EXPECT_EQ(out.substr(out.size() - 36), "</TABLE></td></tr></table></td></tr>");
  // A depth of 0 shows that the tables opened for the row were counted as closed again.
  EXPECT_EQ(page->TableDepth, 0);
}

TEST_F(PropsTest, FieldsRowWithoutEditorsIsInline) {
  page->CanEdit = false;
  page->BeginFieldsRow("F", 0);
  page->WritePropField("A", kLong, true, false);
  page->WriteScriptButtonField("x();", "Go", "", 0, 0, false);  // nothing
  page->WriteSubmitButtonField(3, "Go", "", 0, 0, 1, true);     // nothing, ends the row
  // Without edit rights there is no inner table: label and value stand side by side, followed by
  // four blanks. An editor was asked for, but the value still comes out as text.
  EXPECT_EQ(Out(), "<tr><td align=left width=\"1%\">" + Bold("F") +
                       "</td><td style=\"left:0px;\">" + Bold("A") + "&nbsp;" + Italic("5") +
                       "&nbsp;&nbsp;&nbsp;&nbsp;</td></tr>");

  ClearOut();
  page->BeginFieldsRow("F", 0);
  page->WritePropField("A", 77, true, true);  // missing but last: still ends the row
  EXPECT_EQ(Out(), "<tr><td align=left width=\"1%\">" + Bold("F") +
                       "</td><td style=\"left:0px;\"></td></tr>");
}

TEST_F(PropsTest, IsPostedMatchesImageButtonsAndIgnoresCase) {
  // The page buffer doubles as the posted body, so the test writes the body straight into it and
  // sets PostValid itself instead of running ScanRequest.
  page->WriteMarkup("a=1&BP_5.x=3&BP_5.y=4&c_00010002=v%26w&Name=n");
  page->PostValid = true;
  // Position 4 lies just after "a=1&". Starting away from 0 lets the later check tell a restored
  // position from a rewound one.
  page->Seek(4);
  std::string value;
  // An image button posts its click position as two pairs. The bare key matches BP_5.x, the first
  // of them, and gives 3 rather than the 4 of BP_5.y.
  EXPECT_TRUE(page->IsPosted("bp_5", value));
  EXPECT_EQ(value, "3");
  // The two numbers build the key C_00010002, which matches despite the lower-case c. The %26 is
  // decoded after the pairs are split, so the & stays inside the value.
  EXPECT_TRUE(page->IsFieldKeyPosted(1, 2, value));
  EXPECT_EQ(value, "v&w");
  EXPECT_TRUE(page->IsPosted("NAME", value));
  EXPECT_EQ(value, "n");
  EXPECT_FALSE(page->IsPosted("BP_6", value));
  EXPECT_EQ(page->Position(), 4u);  // read position kept
  // A maximum length of 0 still reports the key as found and only cuts the value to nothing.
  EXPECT_TRUE(page->IsPosted("name", value, 0));
  EXPECT_EQ(value, "");

  page->PostValid = false;  // a void post answers nothing
  // The body does contain "a=1", so the refusal comes from PostValid alone. ScanRequest leaves it
  // false in the same way when the cancel button was posted.
  EXPECT_FALSE(page->IsPosted("a", value));
}

TEST_F(PropsTest, UploadFormAndNodFrame) {
  page->WriteUploadForm(0, owner, 2, "", 100, false, 1, 0, 2, 0);
  std::string out = Out();
  // The node's web path and the argument 2 form the target, "Owner-2". The multipart encoding is
  // what ExtractUpload needs to find the file, and it goes by the part's file name, not by the
  // field name UpLoad.
  EXPECT_EQ(out.rfind("<form method=\"post\" name=\"upform\" action=\"/brix/Folder1/Owner-2\" "
                      "enctype=\"multipart/form-data\" onSubmit=\"return HideAllBp();\">"
                      "<table border=\"0\" cellpadding=\"2\" cellspacing=\"0\"><tr><td "
                      "style=\"left:0;\"><input type=\"file\" size=\"20\" name=\"UpLoad\" "
                      "style=\"max-width: 100px;\"></td><td>",
                      0),
            0u)
      << out;
  EXPECT_NE(out.find("Record"), std::string::npos);
  EXPECT_EQ(out.find("BP_2"), std::string::npos);  // one button
  EXPECT_EQ(out.substr(out.size() - 28), "</td></tr></table></td></tr>");
  // The form's onSubmit calls this function, so the script must be written along with the form or
  // submitting would fail in the browser.
  EXPECT_NE(std::string(ScriptSlot(0)->View()).find("function HideAllBp()"), std::string::npos);

  ClearOut();
  page->WriteNodFrame(owner, 1, 300, "", 0);
  out = Out();
  // The frame takes its id and name from the node. The width of 300 is used as given, while the
  // height passed as 0 comes out as 25px.
  EXPECT_NE(out.find("<tr><td>\r<IFRAME marginwidth=\"0\" marginheight=\"0\"  id=\"Owner\" "
                     "name=\"Owner\" src=\"/brix/Folder1/Owner-1\" allowtransparency=\"true\" "
                     "scrolling=\"no\" frameborder=\"0\" style=\"pointer-events: "
                     "all;width:300px;height:25px;\">\r</IFRAME></td></tr></table>"),
            std::string::npos)
      << out;
  ClearOut();
  // With a title the frame gets an extra row with an image that carries the text as its tooltip.
  page->WriteNodFrame(owner, 1, 300, "T", 0);
  EXPECT_NE(Out().find("</td><td><img align=\"middle\" src=\"" + LibFileURL(22008) +
                       "\" Border=\"0\"  title=\"T\"></td></tr>"),
            std::string::npos)
      << Out();
}

}  // namespace
