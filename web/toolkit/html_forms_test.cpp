/*
 * Checks the markup that the form writers of THTMLBuffer produce, mostly byte for byte against
 * literal strings, so blanks, letter case and the order of attributes count. Nearly all tests run
 * a writer through Written(), which empties the shared page, calls the writer and hands back what
 * it added. Settings on the page and values in the fixture's nodes last until the end of a test,
 * so the steps inside one test depend on their order. GoogleTest builds a new fixture for each
 * test, so such changes do not carry over. Larger groups are tables of cases, run in a loop on one
 * page.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tree/values/links.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"
#include "web/toolkit/page_test_support.h"

namespace {

using page_test::PageFixture;

// Adds one helper to the shared page fixture. The fixture supplies the page and the nodes used
// below: folder, with text, number and flag addressed under it as :brix.Folder1.Text, .Number and
// .Flag.
class Forms : public PageFixture {
 protected:
  // What one writer call adds to an empty buffer.
  std::string Written(const std::function<void()>& write) {
    // Clearing comes first because generated ids contain the length of the body, so leftover text
    // would shift them. It empties the text but not the page's state: a fieldset begun in one
    // Written() call can be ended in the next.
    ClearOut();
    write();
    return Out();
  }
};

// The two edge pictures of a plain text button. The blank before the closing bracket belongs to
// the tag as it is written.
const std::string kLeft = "<img align=\"middle\" src=\"/WEB/LIB.gif-42704\" Border=\"0\" >";
const std::string kRight = "<img align=\"middle\" src=\"/WEB/LIB.gif-43021\" Border=\"0\" >";

// Builds the expected table of a plain script button. Arguments go in unchanged, so a caller has
// to pass the script and caption already escaped, and an empty caption as &nbsp;.
std::string ScriptButton(const std::string& width, const std::string& onclick,
                         const std::string& caption) {
  // The mix of upper and lower case tags, such as a closing td after an opening TD, has to stay,
  // since the result is compared as bytes.
  return "<TABLE WClass=\"WBP\" cellSpacing=\"0\" cellPadding=\"0\" border=\"0\" width=\"" + width +
         "\"><TR OnClick=\"" + onclick +
         "\" style=\"font-size:10px;cursor:pointer;\"><TD width=\"4\">" + kLeft +
         "</td><TH style=\"white-space:nowrap;background-image:url(/WEB/LIB.gif-42836);\">" +
         caption + "</TH><TD width=\"4\">" + kRight + "</TD></TR></TABLE>";
}

// ---- check boxes, radios, toggles ------------------------------------------------

TEST_F(Forms, CheckBoxes) {
  // The id is "vID" + the body length when it is made: 23 after the open tag.
  const std::string open = "\r<input type=\"checkbox\"";
  // A browser posts a box only when it is ticked, so an enabled box gets a hidden twin of the same
  // name that holds 0. The click script flips the twin along with the visible box, which keeps
  // exactly one of the two ticked and posts either 1 or 0.
  struct Case {
    const char* what;
    // The writer gets the buffer as an argument, so a case captures the fixture only when it needs
    // one of its nodes.
    std::function<void(THTMLBuffer&)> write;
    // The ids follow from the length: the open tag has 23 bytes, and " checked" adds 8, which
    // gives vID31 for a ticked box. The image toggle takes its id before it writes anything, hence
    // vID0.
    std::string out;
  } cases[] = {
      {"enabled, not ticked: the twin posts 0",
       [](THTMLBuffer& p) { p.WriteCheckBox(":a.b", {}, true, false); },
       open + " id=\"vID23\" name=\":a.b\" value=\"1\" onclick=\"var "
              "el=document.getElementById('vID23_'); if(el){el.checked=!el.checked;}\">" +
           open + " id=\"vID23_\" name=\":a.b\" checked value=\"0\" style=\"display:none;\">"},
      {"enabled, ticked: the twin is not ticked",
       [](THTMLBuffer& p) { p.WriteCheckBox(":a.b", {}, true, true); },
       open + " checked id=\"vID31\" name=\":a.b\" value=\"1\" onclick=\"var "
              "el=document.getElementById('vID31_'); if(el){el.checked=!el.checked;}\">" +
           open + " id=\"vID31_\" name=\":a.b\" value=\"0\" style=\"display:none;\">"},
      {"disabled: no name, no twin",
       [](THTMLBuffer& p) { p.WriteCheckBox(":a.b", "On", false, true); },
       open + " checked disabled><span style=\"font-size:12px;\"><nobr>On</nobr></span>"},
      {"radios: False first",
       [](THTMLBuffer& p) { p.WriteBoolRadios("R", "Yes", true, "No"); },
       "\r<input type=\"radio\" name=\"R\" value=\"False\">No\r<input type=\"radio\" name=\"R\" "
       "value=\"True\" checked>Yes"},
      {"image toggle disabled: only the dimmed picture",
       [this](THTMLBuffer& p) { p.WriteNodImageToggle(false, flag, 0); },
       "\r<input type=\"image\" src=\"/WEB/LIB.gif-12880\" style=\"opacity: 0.2;\">"},
      {"image toggle enabled: flips its hidden box and posts",
       [this](THTMLBuffer& p) { p.WriteNodImageToggle(true, flag, 0); },
       "\r<input type=\"image\" src=\"/WEB/LIB.gif-12880\" onclick=\"vID0.checked=!vID0.checked;"
       "event.getTarget().getForm().submit();\">\r<input type=\"checkbox\" id=\"vID0\" "
       "name=\":brix.Folder1.Flag\" value=\"1\" style=\"display:none;\">"},
      {"shaded submit input",
       [](THTMLBuffer& p) { p.WriteShadedSubmitInput("C_00010002", "Go", 80, 1); },
       "\r<input type=\"submit\" name=\"C_00010002\" value=\"Go\" "
       "style=\"background-color:#ADADD1;width:80px;\">"},
  };
  // The name of the case is printed on failure, because all cases share this one line.
  for (const auto& c : cases) EXPECT_EQ(Written([&] { c.write(*page); }), c.out) << c.what;
}

TEST_F(Forms, NodeCheckBoxIsAnEditorOnlyWhenAllowed) {
  // With the flag set the visible box is ticked and the twin is not, but the twin is still written
  // with its value 0.
  flag->SetBoolean(true);
  const std::string editable = Written([&] { page->WriteNodCheckBox(true, flag); });
  EXPECT_NE(editable.find("name=\":brix.Folder1.Flag\""), std::string::npos);
  EXPECT_NE(editable.find("value=\"0\""), std::string::npos);  // the twin
  // Without edit rights the box is shown disabled and has neither a name nor a twin, so it posts
  // nothing.
  page->CanEdit = false;
  EXPECT_EQ(Written([&] { page->WriteNodCheckBox(true, flag); }),
            "\r<input type=\"checkbox\" checked disabled>");
  // The rights come back before the node loses its settable bit, so the second disabled box is due
  // to the node alone. Both conditions are needed for an editor.
  page->CanEdit = true;
  // The complement is computed as int, so the result is cast back to the byte that holds the
  // flags.
  flag->SetFlags(uint8_t(flag->RawFlags() & ~kNodSettable));
  EXPECT_EQ(Written([&] { page->WriteNodCheckBox(true, flag); }),
            "\r<input type=\"checkbox\" checked disabled>");
  // A row for a null node is left out altogether, label included.
  EXPECT_EQ(Written([&] { page->WriteNodCheckBoxRow("L", true, nullptr); }), "");
}

// ---- node inputs and value rows ------------------------------------------------------

TEST_F(Forms, NodeInput) {
  struct Case {
    const char* what;
    // Cases that change the page must put it back themselves, since the next case runs on the same
    // page.
    std::function<void(THTMLBuffer&)> write;
    // The node's text is a<b, which has to appear as a&lt;b both in the value attribute and in the
    // label that replaces the input.
    std::string out;
  } cases[] = {
      {"plain", [this](THTMLBuffer& p) { p.WriteNodInput(10, false, {}, false, {}, {}, text); },
       "\r<input type=\"text\" name=\":brix.Folder1.Text\" value=\"a&lt;b\" size=\"10\">"},
      {"all parts",
       [this](THTMLBuffer& p) {
         // Every optional part is given here to fix the order of the attributes: autocomplete,
         // disabled, placeholder, size, style. In the plain case the empty ones leave no attribute
         // behind.
         p.WriteNodInput(5, false, "Type here", true, "off", "color:red;", number);
       },
       "\r<input type=\"text\" name=\":brix.Folder1.Number\" value=\"42\" autocomplete=\"off\" "
       "disabled=\"disabled\" placeholder=\"Type here\" size=\"5\" style=\"color:red;\">"},
      {"nil node", [](THTMLBuffer& p) { p.WriteNodInput(5, false, {}, false, {}, {}, nullptr); },
       ""},
      {"not allowed: the value as an italic label",
       [this](THTMLBuffer& p) {
         // Without rights the writer falls back from an input to a label, which has no name and so
         // cannot post.
         p.CanEdit = false;
         p.WriteNodInput(10, false, {}, false, {}, {}, text);
         // Switched on again for the cases that follow.
         p.CanEdit = true;
       },
       "<span style=\"font-size:12px;font-style:italic;\"><nobr>a&lt;b</nobr></span>"},
      {"labelled input",
       [](THTMLBuffer& p) { p.WriteLabelledInput(8, true, "v", "C_00010001", "User", true); },
       "User\r<input type=\"password\" name=\"C_00010001\" readonly  value=\"v\" size=\"8\">"},
  };
  for (const auto& c : cases) EXPECT_EQ(Written([&] { c.write(*page); }), c.out) << c.what;
}

TEST_F(Forms, NextInputWidthServesOneInputOnly) {
  // A width set in advance replaces the size argument of the next input: 30 is written although
  // the call asks for 10.
  page->NextInputWidth = 30;
  const std::string first = Written([&] { page->WriteNodInput(10, false, {}, false, {}, {}, text); });
  EXPECT_NE(first.find("size=\"30\""), std::string::npos);
  // The writer sets the field back to 0 once it has used it, so the second input gets its own 10
  // again.
  EXPECT_EQ(page->NextInputWidth, 0);
  const std::string second = Written([&] { page->WriteNodInput(10, false, {}, false, {}, {}, text); });
  EXPECT_NE(second.find("size=\"10\""), std::string::npos);
}

TEST_F(Forms, SecretsNeverReachThePage) {
  // A text that cannot occur in the markup by chance, so finding it would mean that the value was
  // written.
  text->SetText("hunter2");
  const std::string editor =
      Written([&] { page->WriteNodValueRow("Pw", 10, {}, false, {}, {}, {}, text, true, true); });
  // The editor is written without the current value, so neither the page nor its source shows it.
  EXPECT_EQ(editor.find("hunter2"), std::string::npos);
  // Named only once typed into, so an untouched editor posts nothing.
  EXPECT_EQ(editor.find(" name="), std::string::npos);
  // The node's address is kept in a data attribute, which a browser does not post. The search for
  // " name=" above starts with a blank, so it does not match the end of data-wname.
  EXPECT_NE(editor.find("data-wname=\":brix.Folder1.Text\""), std::string::npos);
  EXPECT_NE(editor.find("type=\"password\""), std::string::npos);
  // The same row without rights takes the other path, where the value is shown instead of edited.
  page->CanEdit = false;
  const std::string shown =
      Written([&] { page->WriteNodValueRow("Pw", 10, {}, false, {}, {}, {}, text, true, true); });
  // Seven 0x95 bytes, the bullet in Windows-1252, stand in place of the text. The page is a byte
  // string, so they are compared as single bytes and not as UTF-8.
  EXPECT_NE(shown.find("<i>\x95\x95\x95\x95\x95\x95\x95</i>"), std::string::npos);
  EXPECT_EQ(shown.find("hunter2"), std::string::npos);
}

TEST_F(Forms, ValueRows) {
  // The part that these rows have in common: a narrow bold label cell, then the opened value cell.
  const std::string row = "<tr><td align=left width=\"1%\"><span style=\"font-size:12px;"
                          "font-weight:Bold;\"><nobr>L</nobr></span></td><td style=\"left:0px;\">";
  const std::string end = "</td></tr>";
  // In display mode the value and its unit become two italic pieces, and the gap between them is a
  // &nbsp; so that they do not break apart.
  page->CanEdit = false;
  EXPECT_EQ(Written([&] {
              page->WriteNodValueRow("L", 10, {}, false, {}, {}, "kWh", number, true, false);
            }),
            row + "<i>42</i><i>&nbsp;kWh</i>" + end);
  // Blanks in a shown text become &nbsp; as well, unlike blanks in a value that is posted.
  EXPECT_EQ(Written([&] { page->WriteItalicTextRow("L", "x y"); }), row + "<i>x&nbsp;y</i>" + end);
  page->CanEdit = true;
  // An empty value leaves out the value attribute instead of writing an empty one.
  EXPECT_EQ(Written([&] { page->WriteInputRow("L", "C_00010001", false, 4, ""); }),
            row + "\r<input type=\"text\" name=\"C_00010001\" size=\"4\">" + end);
}

// ---- selects -------------------------------------------------------------------------------

TEST_F(Forms, ChoiceSelects) {
  // Width 0 adds no width, and the page has no style of its own here, so the style attribute is
  // present but empty.
  const std::string open = "<select name=\"n\" size=\"1\" style=\"\">";
  struct Case {
    // Items are separated by a bar and have the form value=caption; a leading # marks the chosen
    // one and is not part of the value. An empty item ends the list, so "a=A||b=B" gives only a.
    // An item with an empty value is skipped and the list goes on, so "=X|b=B" gives b.
    std::string choice;
    std::string options;
  } cases[] = {
      {"#2=Two|1=One",
       "<option value=\"2\" selected>Two</option>\r<option value=\"1\">One</option>\r"},
      {"a=A||b=B", "<option value=\"a\">A</option>\r"},
      {"=X|b=B", "<option value=\"b\">B</option>\r"},
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Written([&] { page->WriteChoiceSelect(c.choice, 0, "n"); }),
              open + c.options + "</select>")
        << c.choice;
}

// A list written again gives the same bytes, and each of its inputs (the
// choice, the width, the name, the page's style) changes them: the kept
// markup of an earlier list is never written for another.
TEST_F(Forms, ChoiceSelectsWrittenAgainFollowEveryInput) {
  // Changes one input at a time against the first list, so a comparison that overlooked an input
  // would bring back the wrong markup.
  auto select = [&](const std::string& choice, int32_t width, const std::string& name) {
    return Written([&] { page->WriteChoiceSelect(choice, width, name); });
  };
  const std::string first = select("#2=Two|1=One", 0, "n");
  EXPECT_EQ(select("#2=Two|1=One", 0, "n"), first);
  // The same items with the mark moved: the choice text as a whole decides, not just its values
  // and captions.
  EXPECT_EQ(select("2=Two|#1=One", 0, "n"),
            "<select name=\"n\" size=\"1\" style=\"\"><option value=\"2\">Two</option>\r"
            "<option value=\"1\" selected>One</option>\r</select>");
  EXPECT_EQ(select("#2=Two|1=One", 50, "n"),
            "<select name=\"n\" size=\"1\" style=\"width:50px;\"><option value=\"2\" "
            "selected>Two</option>\r<option value=\"1\">One</option>\r</select>");
  EXPECT_TRUE(select("#2=Two|1=One", 0, "m").starts_with("<select name=\"m\" size"));
  // The page's style is not an argument of the call, but it ends up in the tag, so it has to count
  // as an input too.
  page->StyleCss = "font-size:10px;";
  EXPECT_TRUE(select("#2=Two|1=One", 0, "n")
                  .starts_with("<select name=\"n\" size=\"1\" style=\"font-size:10px;\"><opt"));
  // Back to the style of the first list, otherwise the last comparison could not match.
  page->StyleCss.clear();
  // More lists than are kept, then the first again.
  for (int i = 0; i < 6; ++i) select("#" + std::to_string(i) + "=X", 0, "n");
  // Holds whether the first list was still kept or had to be built anew after the six others.
  EXPECT_EQ(select("#2=Two|1=One", 0, "n"), first);
}

TEST_F(Forms, SelectParts) {
  // Stays set for the whole test. It shows up in the select below but not in the options.
  page->StyleCss = "font-size:10px;";
  // The style is put together from the caller's part, the page's part and the width, in that
  // order. In CSS the later declaration wins, so the width argument overrides a width given
  // earlier.
  EXPECT_EQ(Written([&] { page->BeginSelect(3, 100, true, "x:y;", true, "S"); }),
            "<select name=\"S\" size=\"3\" onChange=\"this.form.submit()\" disabled=\"true\"  "
            "style=\"x:y;font-size:10px;width:100px;\">");
  // The colour is appended to the option's own style as a background, here index 6 as #FF0000.
  EXPECT_EQ(Written([&] { page->WriteOptionColor("v", "C", "a:b;", true, 6, false); }),
            "<option style=\"a:b;background:#FF0000\" value=\"v\">C</option>\r");
  // The empty value is written out on purpose: for an option without a value attribute a browser
  // posts the caption instead.
  EXPECT_EQ(Written([&] { page->WriteOption("", "C", {}, true); }),
            "<option value=\"\" selected>C</option>\r");
  // The value posts back as written: blanks stay blanks (not &nbsp;, which
  // a browser posts as 0xA0), quotes are escaped; the caption is text.
  EXPECT_EQ(Written([&] { page->WriteOption("Pump 1 \"A\"", "Pump 1", {}, false); }),
            "<option value=\"Pump 1 &quot;A&quot;\">Pump&nbsp;1</option>\r");
}

TEST_F(Forms, NodeChoiceSelectShowsTheChosenCaptionWithoutRights) {
  const std::string editor = Written([&] { page->WriteNodChoiceSelect("0=Off|#1=On", 0, number); });
  // rfind with position 0 can match only at the very start, so this asks whether the output begins
  // with the select.
  EXPECT_EQ(editor.rfind("<select name=\":brix.Folder1.Number\"", 0), 0u);
  page->CanEdit = false;
  // The caption comes from the item marked with #, not from the node: the node holds 42, which is
  // no item of this list, and On is shown.
  EXPECT_EQ(Written([&] { page->WriteNodChoiceSelect("0=Off|#1=On", 0, number); }),
            "<span style=\"font-size:12px;font-style:italic;\"><nobr>On</nobr></span>");
  EXPECT_EQ(Written([&] { page->WriteNodChoiceSelect("0=Off", 0, nullptr); }), "");
}

TEST_F(Forms, ComboInput) {
  // A text input with a list beside it. Picking a non-empty item copies it into the input; the
  // select has no name, so only the input posts. The output ends with the select still open, ready
  // for its options.
  EXPECT_EQ(Written([&] { page->WriteNodComboInput(number, 6); }),
            "\r<input type=\"text\" id=\"vID0\" name=\":brix.Folder1.Number\" value=\"42\" "
            "size=\"6\">&nbsp;<img align=\"middle\" src=\"/WEB/LIB.gif-42630\" Border=\"0\" "
            ">&nbsp;<select id=\"vID0_\" size=\"1\" style=\"background-color:#C0C0C0;\" "
            "onchange=\"if(vID0_.value!=''){vID0.value=vID0_.value;}\">");
  // Without rights both parts remain visible, the input read-only and the select disabled, and
  // neither has a name to post under.
  page->CanEdit = false;
  const std::string shown = Written([&] { page->WriteNodComboInput(number, 6); });
  EXPECT_EQ(shown.find("name="), std::string::npos);
  EXPECT_NE(shown.find(" readonly"), std::string::npos);
  EXPECT_NE(shown.find("disabled=\"true\""), std::string::npos);
}

// ---- text areas -----------------------------------------------------------------------------

TEST_F(Forms, TextAreas) {
  // A text with a line break, because a text area has to keep the break as it is, where a label
  // could not show it.
  text->SetText("l1\r\nl2");
  struct Case {
    const char* what;
    // The field name joins two numbers of four digits each: the arguments 2 and 1 give C_00010002,
    // the later argument coming first.
    std::function<void(THTMLBuffer&)> write;
    // A maximum of 0 means the default of 255, and 80 is written as 80. The BLOB writer treats 0
    // differently and writes no maxlength at all.
    std::string out;
  } cases[] = {
      {"read-only", [](THTMLBuffer& p) { p.WriteReadOnlyTextArea(20, 2, "a b"); },
       "<textarea cols=\"20\" rows=\"2\"  maxlength=\"255\" "
       "style=\"background-color:transparent;overflow:hidden;\" readonly>a b</textarea>"},
      {"field, editable",
       [](THTMLBuffer& p) { p.WriteFieldTextArea(30, 3, "auto", true, "t", 2, 1, 0); },
       "<textarea id=\"C_00010002\" name=\"C_00010002\" cols=\"30\" rows=\"3\" "
       "maxlength=\"255\" style=\"overflow:auto;\">t</textarea>"},
      {"field, read-only",
       [](THTMLBuffer& p) { p.WriteFieldTextArea(30, 3, "auto", false, "t", 2, 1, 80); },
       "<textarea id=\"C_00010002\" name=\"C_00010002\" cols=\"30\" rows=\"3\" maxlength=\"80\" "
       "style=\"background-color:transparent;overflow:auto;\" readonly>t</textarea>"},
      {"node: line breaks kept",
       [this](THTMLBuffer& p) { p.WriteNodTextArea(30, 3, "auto", true, text, 0); },
       "<textarea name=\":brix.Folder1.Text\" cols=\"30\" rows=\"3\" maxlength=\"255\" "
       "style=\"overflow:auto;\">l1\r\nl2</textarea>"},
      {"node not settable is read-only",
       [this](THTMLBuffer& p) {
         // The call itself asks for an editable area; the missing right overrides that and makes
         // it read-only.
         p.CanEdit = false;
         p.WriteNodTextArea(30, 3, "auto", true, text, 0);
         p.CanEdit = true;
       },
       "<textarea name=\":brix.Folder1.Text\" cols=\"30\" rows=\"3\" maxlength=\"255\" "
       "style=\"background-color:transparent;overflow:auto;\" readonly>l1\r\nl2</textarea>"},
      {"BLOB: no maxlength without maximum",
       [this](THTMLBuffer& p) { p.WriteNodBlobTextArea(30, 3, "auto", true, text, 0); },
       "<textarea name=\":brix.Folder1.Text\" cols=\"30\" rows=\"3\" style=\"overflow:auto\">"
       "l1\r\nl2</textarea>"},
      {"nil node", [](THTMLBuffer& p) { p.WriteNodTextArea(30, 3, "auto", true, nullptr, 0); },
       ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Written([&] { c.write(*page); }), c.out) << c.what;
}

// ---- fieldsets, boxes, divisions ---------------------------------------------------------

TEST_F(Forms, FieldsetsAndBoxes) {
  // With no fieldset open the end is ignored, so a surplus call cannot put a stray closing tag
  // into the page.
  EXPECT_EQ(Written([&] { page->EndFieldset(); }), "");
  // Without a picture the legend has no <img> (an empty source is a broken picture).
  EXPECT_EQ(Written([&] { page->BeginFieldset("Cap", 0); }),
            "<fieldset style=\"border:2px solid #8D8DB1;padding:4;\"><legend><b><i>"
            "Cap</i></b></legend>");
  // Closes the fieldset of the check above, so that the depth below counts just the next one.
  page->EndFieldset();
  EXPECT_NE(Written([&] { page->BeginFieldset("Cap", 20470); }).find("src=\"/WEB/LIB.gif-20470\""),
            std::string::npos);
  // The depth survives the clearing of the text, which is why the following call still writes a
  // closing tag.
  EXPECT_EQ(page->FieldsetDepth, 1);
  EXPECT_EQ(Written([&] { page->EndFieldset(); }), "</fieldset>");
  // The compact form has a thinner border and less padding. It stays on for the rest of this test.
  page->Compact = true;
  EXPECT_EQ(Written([&] { page->BeginFieldset("", 0); }).rfind(
                "<fieldset style=\"border:1px solid #8D8DB1;padding:2;\">", 0),
            0u);
  // Without a caption the cells are filled with &nbsp; and carry no pictures. In both forms the
  // table ends inside a new row after two empty cells, left open for the content.
  EXPECT_EQ(Written([&] { page->BeginCaptionBox({}, 0); }),
            "<table border=\"0\" width=\"100%\" cellpadding=\"0\" cellspacing=\"0\" "
            "style=\"font-size:12px;font-weight:Bold;\"><tr><td align=\"right\" "
            "width=\"5\">&nbsp;</td><td width=\"20\">&nbsp;</td><td height=\"18\" align=\"left\" "
            "colspan=\"2\">&nbsp;</td><td width=\"5\">&nbsp;</td></tr><tr><td></td><td></td>");
  EXPECT_EQ(Written([&] { page->BeginCaptionBox("Cap", 0); }),
            "<table border=\"0\" width=\"100%\" cellpadding=\"0\" cellspacing=\"0\" "
            "style=\"font-size:12px;font-weight:Bold;\"><tr><td align=\"right\" width=\"5\"><img "
            "align=\"middle\" src=\"/WEB/LIB.gif-6974\" Border=\"0\" ></td><td width=\"10\" "
            "style=\"background-image:url(/WEB/LIB.gif-6865);\"></td><td height=\"18\" "
            "align=\"left\" colspan=\"2\" "
            "style=\"background-image:url(/WEB/LIB.gif-6865);\">&nbsp;Cap</td><td width=\"5\"><img "
            "align=\"middle\" src=\"/WEB/LIB.gif-7180\" Border=\"0\" ></td></tr><tr><td></td><td></td>");
  // The arguments are id, click script, style, class, mouse-out script and mouse-over script,
  // which is not the order of the attributes. Id and class stand in double quotes, the others in
  // single quotes.
  EXPECT_EQ(Written([&] { page->WriteDivOpen("d", "c()", "s:1", "k", "o()", "m()"); }),
            "<div id=\"d\" class=\"k\" onmouseover='m()' onmouseout='o()' onClick='c()' "
            "style='s:1'>");
  // Empty parts leave no attribute, so nothing but the bare tag remains.
  EXPECT_EQ(Written([&] { page->WriteDivOpen({}, {}, {}, {}, {}, {}); }), "<div>");
}

// ---- pictures -------------------------------------------------------------------------------

TEST_F(Forms, Pictures) {
  // The common rule is that a writer without a picture writes nothing, be it an empty URL or
  // picture 0. The confirming submit image also needs its question: without one it is left out and
  // does not submit unasked.
  struct Case {
    const char* what;
    // A plain img does not post, so the confirming image has its script add a hidden input named
    // BP_5 before submitting. An action image without a script is an input of type image instead,
    // which the browser submits by itself.
    std::function<void(THTMLBuffer&)> write;
    // Sizes above 0 are pixels and negative ones are percent, so 16 gives 16px and -100 gives
    // 100%. The positioned image takes the vertical number first in both pairs: 16, 20, 5, 7
    // become height 16, width 20, top 5, left 7.
    std::string out;
  } cases[] = {
      {"img tag", [](THTMLBuffer& p) { p.WriteImgTag("/x.gif", 16, 0, -100); },
       "\r<img align=\"middle\" Border=\"0\" src=\"/x.gif\" width=\"16px\" height=\"100%\">"},
      {"img tag without URL", [](THTMLBuffer& p) { p.WriteImgTag({}, 16, 0, 16); }, ""},
      {"styled", [](THTMLBuffer& p) { p.WriteLibImage(14080, "margin:0;"); },
       "<img align=\"middle\" src=\"/WEB/LIB.gif-14080\" Border=\"0\" style=\"margin:0;\" >"},
      {"hint", [](THTMLBuffer& p) { p.WriteLibImageHint(14080, "Ask"); },
       "<img align=\"middle\" src=\"/WEB/LIB.gif-14080\" Border=\"0\"  title=\"Ask\">"},
      {"drag image", [](THTMLBuffer& p) { p.WriteDragImage(4272, ":a"); },
       "<img align=\"middle\" src=\"/WEB/LIB.gif-4272\" Border=\"0\"  value=\":a\" class=\"WDD\" "
       "ondragover=\"return WDD2(event);\" ondrop=\"return WDD3(event);\">"},
      {"click image with question",
       [](THTMLBuffer& p) { p.WriteClickImage(14080, "go();", "T", "Sure?"); },
       "<img align=\"middle\" src=\"/WEB/LIB.gif-14080\" Border=\"0\" style=\"cursor:pointer;\" "
       "title=\"T\" OnClick=\"if (confirm('Sure?')==true){go();}\">"},
      {"click image of picture 0", [](THTMLBuffer& p) { p.WriteClickImage(0, "go();", "T", ""); },
       ""},
      {"confirm submit image",
       [](THTMLBuffer& p) { p.WriteConfirmSubmitImage(5, 13896, "Del", "Sure?"); },
       "<img align=\"middle\" src=\"/WEB/LIB.gif-13896\" Border=\"0\" style=\"cursor:pointer;\" "
       "title=\"Del\"\r OnClick=\"if (confirm('Sure?')==true)\r{var "
       "Ip=document.createElement('input')\r Ip.type='hidden';\r Ip.name='BP_5';\r var "
       "Fm=this.getForm();\r Fm.appendChild(Ip);\r Fm.submit();\r}\r\">"},
      {"confirm submit image without question",
       [](THTMLBuffer& p) { p.WriteConfirmSubmitImage(5, 13896, "Del", ""); }, ""},
      {"confirm submit image of picture 0",
       [](THTMLBuffer& p) { p.WriteConfirmSubmitImage(5, 0, "Del", "Sure?"); }, ""},
      {"action image, script",
       [](THTMLBuffer& p) { p.WriteActionImage("go();", 3, "x:1;", true, true, "T", "/u.gif"); },
       "\r<img onclick=\"go();\" src=\"/u.gif\" name=\"BP_3\" align=\"middle\" width=\"20\" "
       "height=\"20\" title=\"T\" style=\"cursor:pointer;x:1;\">"},
      {"action image, submit input",
       [](THTMLBuffer& p) { p.WriteActionImage({}, 3, {}, false, true, {}, "/u.gif"); },
       "\r<input type=\"image\" src=\"/u.gif\" name=\"BP_3\" align=\"middle\">"},
      {"action image, disabled",
       [](THTMLBuffer& p) { p.WriteActionImage("go();", 3, {}, true, false, "T", "/u.gif"); },
       "\r<img src=\"/u.gif\" name=\"BP_3\" align=\"middle\" style=\"opacity: 0.2;\">"},
      {"script image input",
       [](THTMLBuffer& p) { p.WriteScriptImageInput("go();", 2, true, true, "T", "/u.gif"); },
       "\r<input type=\"image\"onclick=\"go();\" src=\"/u.gif\" name=\"BP_2\" align=\"middle\" "
       "width=\"20\" height=\"20\" title=\"T\">"},
      {"positioned action image",
       [](THTMLBuffer& p) { p.WritePositionedActionImage("go();", 2, 16, 20, 5, 7, "", "/u.gif"); },
       "\r<img onclick=\"go();\" src=\"/u.gif\" name=\"BP_2\" "
       "style=\"cursor:pointer;position:absolute;left:7px;top:5px;width:20px;height:16px;\">"},
      {"image button", [](THTMLBuffer& p) { p.WriteImageButton(4, 14080, true, 0); },
       "\r<input type=\"image\" src=\"/WEB/LIB.gif-14080\" name=\"BP_4\">"},
      {"image button disabled", [](THTMLBuffer& p) { p.WriteImageButton(4, 14080, false, 0); },
       "<img src=\"/WEB/LIB.gif-14080\" style=\"opacity: 0.2;\">"},
  };
  for (const auto& c : cases) EXPECT_EQ(Written([&] { c.write(*page); }), c.out) << c.what;
}

TEST_F(Forms, PictureTitlesAreLeftOutOnSmallScreens) {
  // The same call as the hint case above, now without the title attribute.
  page->SmallScreen = true;
  EXPECT_EQ(Written([&] { page->WriteLibImageHint(14080, "Ask"); }),
            "<img align=\"middle\" src=\"/WEB/LIB.gif-14080\" Border=\"0\" >");
}

TEST_F(Forms, DragLinkOnlyWhenNoLinkIsOpen) {
  // The page number 2 becomes the suffix of the path, and the & of the query is escaped inside the
  // attribute. Link and picture both carry the drop handlers, so a drop on either one is handled.
  EXPECT_EQ(Written([&] { page->WriteDragNodLink("K", 4272, ":v", {}, "A=1&", 2, text, 0); }),
            "<a draggable=\"false\" id=\"K\" name=\"K\" value=\":v\" "
            "href=\"/brix/Folder1/Text-2?A=1&amp;\" class=\"WDD\" ondragover=\"return "
            "WDD2(event);\" ondrop=\"return WDD3(event);\"><img align=\"middle\" "
            "src=\"/WEB/LIB.gif-4272\" Border=\"0\"  id=\"K\" name=\"K\" value=\":v\" class=\"WDD\" "
            "ondragover=\"return WDD2(event);\" ondrop=\"return WDD3(event);\"></a>");
  // The writer closes its own link, so the next one may open.
  EXPECT_FALSE(page->LinkOpen);
  // HTML does not allow a link inside a link, so with one open the writer adds nothing, not even
  // the picture.
  page->LinkOpen = true;
  EXPECT_EQ(Written([&] { page->WriteDragNodLink("K", 4272, ":v", {}, {}, 0, text, 0); }), "");
  // Reset first, so that the empty result below comes from the null node and not from the open
  // link.
  page->LinkOpen = false;
  EXPECT_EQ(Written([&] { page->WriteDragNodLink("K", 4272, ":v", {}, {}, 0, nullptr, 0); }), "");
}

// ---- buttons --------------------------------------------------------------------------------

TEST_F(Forms, ScriptButtonWidths) {
  struct Case {
    // Width 0 stands for the default of 110. Other widths are raised to at least 20, so 5 and -3
    // both give 20, while 150 is kept.
    int32_t width;
    std::string table_width;
  } cases[] = {{0, "110"}, {5, "20"}, {-3, "20"}, {150, "150"}};
  for (const auto& c : cases)
    EXPECT_EQ(Written([&] { page->WriteScriptButton("go();", "OK", {}, c.width); }),
              ScriptButton(c.table_width, "go();", "OK"))
        << c.width;
  // Inside a bar the button is wrapped in a cell of its own. An empty caption becomes &nbsp;,
  // which keeps the middle cell from collapsing.
  page->BeginButtonBar();
  EXPECT_EQ(Written([&] { page->WriteScriptButton("go();", "", {}, 0); }),
            "<TD align=\"center\">" + ScriptButton("110", "go();", "&nbsp;") + "</TD>");
  page->EndButtonBar();
}

TEST_F(Forms, ScriptImageButtonAndQuestion) {
  // The picture tag for a given number. The image button uses other edge pictures than the text
  // button, so the constants above do not fit here.
  const auto img = [](int id) {
    return "<img align=\"middle\" src=\"/WEB/LIB.gif-" + std::to_string(id) +
           "\" Border=\"0\" >";
  };
  // A question wraps the script in a confirm, so go() runs only after a yes. The semicolon after
  // the closing brace belongs to the button's form; the click image writes the same condition
  // without it.
  const std::string image_button =
      "<TABLE WClass=\"WBP\" cellSpacing=\"0\" cellPadding=\"0\" border=\"0\" width=\"90\">"
      "<TR OnClick=\"if (confirm('Sure?')==true){go();};\" "
      "style=\"font-size:10px;cursor:pointer;\"><TD width=\"4\">" +
      img(43154) +
      "</td><TH style=\"white-space:nowrap;background-image:url(/WEB/LIB.gif-43291);\">" +
      img(12700) + "<span style=\"margin-left:3px; vertical-align:middle;\">Go</span></TH>"
      "<TD width=\"4\">" + img(43394) + "</TD></TR></TABLE>";
  EXPECT_EQ(Written([&] { page->WriteScriptImageButton("go();", "Go", "Sure?", 12700, 90); }),
            image_button);
  // The cell around an image button is written without quotes at align, unlike the cell around a
  // text button.
  page->BeginButtonBar();
  EXPECT_EQ(Written([&] { page->WriteScriptImageButton("go();", "Go", "Sure?", 12700, 90); }),
            "<TD align=center>" + image_button + "</TD>");
  page->EndButtonBar();
  // The text button asks the same way.
  EXPECT_EQ(Written([&] { page->WriteScriptButton("go();", "OK", "Sure?", 0); }),
            ScriptButton("110", "if (confirm('Sure?')==true){go();};", "OK"));
}

TEST_F(Forms, ButtonBar) {
  // Begun and ended twice, the bar still gives a single table. The new row inside closes one row
  // and opens the next, and the call after the end adds nothing.
  EXPECT_EQ(Written([&] {
              page->BeginButtonBar();
              page->BeginButtonBar();
              page->NewButtonBarRow();
              page->EndButtonBar();
              page->EndButtonBar();
              page->NewButtonBarRow();
            }),
            "<Table cellSpacing=\"2\" cellPadding=\"2\" border=\"0\" ><TR></TR><TR></TR></Table>");
}

TEST_F(Forms, SubmitButtons) {
  // The button is a table row and not a form control, so its script climbs the parents up to the
  // form and adds a hidden input there. The name BP_7 tells the receiver which button was pressed.
  const std::string walk =
      "var Ip=document.createElement('input');Ip.type='hidden';Ip.name='BP_7';var "
      "Fm=this.parentNode;while(Fm.tagName!='FORM')Fm=Fm.parentNode;Fm.appendChild(Ip);";
  struct Case {
    // The mode picks what follows the common part. Mode 1 submits and takes the hidden input out
    // again, so a later post from the same page does not carry it. Mode 3 submits and closes the
    // window, mode 2 resets the form, and an unknown mode such as 9 adds nothing.
    int mode;
    std::string tail;
  } cases[] = {{1, "HideAllBp();Fm.submit();Ip.remove();"},
               {2, "reset();"},
               {3, "HideAllBp();Fm.submit();WThisWinDoClose();"},
               {9, ""}};
  for (const auto& c : cases)
    EXPECT_EQ(Written([&] { page->WriteSubmitButtonStr(7, "Save", {}, 0, c.mode); }),
              ScriptButton("110", walk + c.tail, "Save"))
        << c.mode;
  // HideAllBp goes into the page's script block once.
  const std::string block(ScriptSlot(0)->View());
  // Equal first and last positions rule out a second copy, although modes 1 and 3 both call the
  // function.
  EXPECT_EQ(block.find("function HideAllBp()"), block.rfind("function HideAllBp()"));
  EXPECT_NE(block.find("MyImg.src=\"/WEB/LIB.gif-24126\""), std::string::npos);

  // The confirm encloses the whole script, so after a no there is no hidden input left behind in
  // the form.
  EXPECT_EQ(Written([&] { page->WriteSubmitButtonStr(7, "Del", "Sure?", 0, 1); }),
            ScriptButton("110", "if (confirm('Sure?')==true){" + walk +
                                    "HideAllBp();Fm.submit();Ip.remove();};",
                         "Del"));
  EXPECT_EQ(Written([&] { page->WriteFieldButton(1, 2, 0, 1, "F"); }),
            ScriptButton("110",
                         "var MyIn=document.createElement('input');MyIn.type='hidden';MyIn.name="
                         "'C_00010002';document.forms[0].appendChild(MyIn);event.getTarget()."
                         "getForm().submit();",
                         "F"));
  // The image variant is checked in pieces. The closing quote in the second search shows that the
  // script ends with the submit, without the removal that the text button has in mode 1.
  const std::string image = Written([&] { page->WriteSubmitImageButtonStr(7, "I", {}, 14080, 0, 1); });
  EXPECT_NE(image.find("var Fm=parentNode;"), std::string::npos);
  EXPECT_NE(image.find("Fm.appendChild(Ip);HideAllBp();Fm.submit();\""), std::string::npos);
  EXPECT_NE(image.find("/WEB/LIB.gif-43154"), std::string::npos);
  EXPECT_NE(image.find("<span style=\"margin-left:3px; vertical-align:middle;\">I</span>"),
            std::string::npos);
}

TEST_F(Forms, WindowScripts) {
  // Page 0 adds no suffix to the path, and without a height or width the call has no third
  // argument, so the browser chooses the size.
  EXPECT_EQ(page->WindowOpenScript(folder, 0, false, 0, 0, "W", {}),
            "window.open('/brix/Folder1','W').focus();");
  // Height comes before width in the arguments, so 200 and 300 give width=300,height=200. The flag
  // turns on both resizing and scroll bars.
  EXPECT_EQ(page->WindowOpenScript(folder, 3, true, 200, 300, "W", "A=1&"),
            "window.open('/brix/Folder1-3?A=1&','W','width=300,height=200,resizable=yes,"
            "scrollbars=yes,top=300,left=400').focus();");
  // One size is enough to bring in the list of features with its fixed position; the missing width
  // is simply left out.
  EXPECT_EQ(page->WindowOpenScript(folder, 0, false, 200, 0, "W", {}),
            "window.open('/brix/Folder1','W','height=200,resizable=no,top=300,left=400')"
            ".focus();");
  // Without a node there is no address to open, so the script is empty and the button is not
  // written either.
  EXPECT_EQ(page->WindowOpenScript(nullptr, 0, false, 0, 0, "W", {}), "");
  EXPECT_EQ(Written([&] { page->WriteWindowButton(nullptr, 0, 0, 0, 0, "B", "W", {}); }), "");
}

// ---- rows bound to nodes ----------------------------------------------------------------------

TEST_F(Forms, NodeAndPropertyRows) {
  EXPECT_EQ(Written([&] { page->WriteNodRow("L", nullptr, false); }), "");
  // The editor's own markup is tested elsewhere, so this looks just at the frame of the row and
  // the name of its input.
  const std::string row = Written([&] { page->WriteNodRow("L", text, false); });
  EXPECT_EQ(row.rfind("<tr><td align=left", 0), 0u);
  EXPECT_NE(row.find("name=\":brix.Folder1.Text\""), std::string::npos);
  // The two closing tags are 10 characters long. A shorter row would make substr throw, which also
  // fails the test.
  EXPECT_EQ(row.substr(row.size() - 10), "</td></tr>");
  // A node with children gets the explorer link in place of the label.
  const std::string explore = Written([&] { page->WriteNodRow("L", folder, true); });
  EXPECT_NE(explore.find("/brix/Folder1?Explore"), std::string::npos);
  EXPECT_EQ(explore.find(">L<"), std::string::npos);
  EXPECT_EQ(Written([&] { page->WritePropRow("L", 77); }), "");
}

TEST_F(Forms, WritersFillTheBufferTheyAreCalledOn) {
  // The page is the request in flight; the writers leave that record alone.
  SetCurrentPageBuffer(page.get());
  // A second buffer that is not the current page, to show that writers use the object they are
  // called on.
  THTMLBuffer other;
  // Written() does not fit here, since it returns the text of the page and not that of the other
  // buffer.
  ClearOut();
  other.WriteCheckBox(":a.b", {}, true, false);
  other.WriteNodInput(10, false, {}, false, {}, {}, nullptr);
  EXPECT_EQ(Out(), "");
  EXPECT_EQ(CurrentPageBuffer(), page.get());
  EXPECT_NE(std::string(other.View()).find("name=\":a.b\" value=\"1\""), std::string::npos);
  // The record is set through a free function and would outlive the page, so it must not keep
  // pointing at it after the test.
  SetCurrentPageBuffer(nullptr);
}

TEST_F(Forms, ValueAndLinkGoThroughTheInstalledLinkEditor) {
  // Static, so that the lambda below can use it without a capture.
  static std::string calls;
  // A static keeps its contents when the test is repeated in the same process.
  calls.clear();
  // Notes the node's name and the mode, then writes a marker, so that both the calls and the place
  // of the editor in the markup can be checked.
  SetHtmlLinkEditorWriter([](THTMLBuffer& p, TNod* node, bool link_mode) {
    calls += node->GetName().Str() + (link_mode ? "+" : "-");
    p.WriteMarkup("[editor]");
  });
  // For an alias the editor takes the place of the value and is called with link mode off, which
  // gives "Alias-".
  TNod* alias = folder->AddChild(TNodAlias::StaticClass(), "Alias", false);
  EXPECT_EQ(Written([&] { page->WriteNodValueAndLink(alias, 0); }), "[editor]");
  // The link child is what makes number a linked value. The editor then gets the child with link
  // mode on, and stands in a cell before the normal input.
  TNod* link = number->AddChild(TNodLinkR::StaticClass(), "Link", false);
  const std::string linked = Written([&] { page->WriteNodValueAndLink(number, 5); });
  EXPECT_EQ(calls, "Alias-Link+");
  EXPECT_NE(linked.find("<tr><td>[editor]</td><td>"), std::string::npos);
  EXPECT_NE(linked.find("name=\":brix.Folder1.Number\""), std::string::npos);
  // The three closing tags have 18 characters. Together with the depth of 0 below they show that
  // the table is closed again.
  EXPECT_EQ(linked.substr(linked.size() - 18), "</td></tr></table>");
  EXPECT_EQ(page->TableDepth, 0);
  (void)link;
  // The writer is installed outside the fixture, so it would stay in place for later tests.
  // Without one, an alias writes nothing.
  SetHtmlLinkEditorWriter(nullptr);
  EXPECT_EQ(Written([&] { page->WriteNodValueAndLink(alias, 0); }), "");
  EXPECT_EQ(Written([&] { page->WriteNodValueAndLink(nullptr, 0); }), "");
}

// ---- escaping ----------------------------------------------------------------------------------

TEST_F(Forms, OutsideTextsCannotBreakOut) {
  // As a string this is a double quote and a bracket, which would end an attribute and its tag,
  // then a script element. The single quotes and the two backslashes inside matter where a text
  // lands in a script string.
  const std::string evil = "\"><script>x('\\\\')</script>";
  text->SetText(evil);
  // The default for these cases, so that the value row takes the path that prints the text.
  page->CanEdit = false;
  struct Case {
    const char* what;
    // There are no expected strings here: the loop below looks for what must not appear in the
    // output.
    std::function<void(THTMLBuffer&)> write;
  } cases[] = {
      {"value row",
       [this](THTMLBuffer& p) { p.WriteNodValueRow("L", 5, {}, false, {}, {}, {}, text, false, false); }},
      {"node text area", [this](THTMLBuffer& p) { p.WriteNodTextArea(5, 5, "auto", true, text, 0); }},
      {"field text area",
       [&](THTMLBuffer& p) { p.WriteFieldTextArea(5, 5, evil, true, "</textarea>" + evil, 1, 2, 0); }},
      {"caption box", [&](THTMLBuffer& p) { p.BeginCaptionBox(evil, 0); }},
      {"division", [&](THTMLBuffer& p) { p.WriteDivOpen(evil, evil, evil, evil, evil, evil); }},
      {"placeholder",
       [&](THTMLBuffer& p) {
         // With rights the writer gives a real input, so the text passes through the placeholder
         // and the other attributes. Without them it would be just a label.
         p.CanEdit = true;
         p.WriteNodInput(5, false, evil, false, evil, evil, text);
         p.CanEdit = false;
       }},
      {"option", [&](THTMLBuffer& p) { p.WriteOptionColor(evil, evil, evil, true, 3, true); }},
      {"select", [&](THTMLBuffer& p) { p.BeginSelect(1, 0, false, evil, false, evil); }},
      {"script button",
       [&](THTMLBuffer& p) { p.WriteScriptButton("a(\"1\");", evil, evil, 0); }},
      {"click image", [&](THTMLBuffer& p) { p.WriteClickImage(14080, "go();", evil, evil); }},
      {"window script",
       [&](THTMLBuffer& p) { p.WriteWindowButton(folder, 0, 0, 0, 0, evil, evil, {}); }},
  };
  // Each output is searched for an unescaped script tag and for the text in its raw form, wherever
  // the writer put it.
  for (const auto& c : cases) {
    const std::string out = Written([&] { c.write(*page); });
    EXPECT_EQ(out.find("<script>"), std::string::npos) << c.what;
    EXPECT_EQ(out.find("</textarea><"), std::string::npos) << c.what;
    EXPECT_EQ(out.find(evil), std::string::npos) << c.what;
  }
  // The attribute of the script button's row closes where it should.
  const std::string button = Written([&] { page->WriteScriptButton("a(\"1\");", "B", {}, 0); });
  // The quotes inside the script are written as &quot;, so the attribute ends at its own quote and
  // style follows. The browser turns them back before it runs the script.
  EXPECT_NE(button.find("OnClick=\"a(&quot;1&quot;);\" style="), std::string::npos);
}

}  // namespace
