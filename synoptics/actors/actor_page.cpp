// The actor's property page, opened in its own window from the layout
// layer of its synoptic page.
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "synoptics/actors/actor_base.h"
#include "synoptics/actors/actor_ids.h"
#include "synoptics/actors/actor_nod.h"
#include "web/gui/gui_texts.h"
#include "web/gui/web_styles.h"
#include "web/toolkit/html_frame.h"
#include "web/toolkit/html_text.h"

namespace {

constexpr int32_t kPageWidth = 650;
constexpr int32_t kPageHeight = 860;

// Enter or the validation button posts the form and reloads the window
// that opened the page.
constexpr std::string_view kScriptLines[] = {
    "window.focus();\rwindow.onkeydown=checkKeycode;",
    "function checkKeycode(e) { ",
    "var event = window.getEvent(e);",
    "if((event.key != null && event.key === \"Enter\") || (e.keyCode != null && event.keyCode "
    "=== 13)) {",
    "ValidPage();  event.preventDefault(); return false;",
    "} }",
    "function ValidPage(){",
    "document.WFORM.submit();",
    "try {window.opener.location.href=window.opener.location.href;}catch(e){}}",
};

// The 1 is widened to 64 bits before the shift, so n may run from 0 to 63; the form's Bit(8) |
// Bit(10) | Bit(12) gives 256 + 1024 + 4096 = 5376.
uint64_t Bit(int n) { return uint64_t(1) << n; }

}  // namespace

void TNodWebActeur::HtmlPage(THTMLBuffer& page) {
  // Opened on its own, the actor takes its number on its page here.
  uint16_t n = 0;
  // Counts the actors among the parent's children up to this one, so numbers start at 1 and other
  // nodes take none: after one plain node and one actor, this actor gets 2. Without a parent the
  // index stays as it was.
  for (TNod* c = Parent() != nullptr ? Parent()->FirstChild() : nullptr; c != nullptr;
       c = c->NextSibling()) {
    if (c->IsA(TNodWebActeur::StaticClass())) ++n;
    if (c == this) SetIndex(n);
  }
  page.LastCommand();
  // Posted values are taken in before any row is written, so the form below shows them as they now
  // stand. The scripts and the form have to come after Clear.
  HandlePosted(page);
  page.Clear();
  page.AddScriptLine(1, "self.resizeTo(" + IntToText(kPageWidth) + "," + IntToText(kPageHeight) +
                            ");");
  page.SetSessVarNod("ActLastParam", this);
  page.SetCompact();
  for (std::string_view line : kScriptLines) page.AddScriptBlockLine(line);
  page.Action12Script = "ValidPage();";
  const std::string title = std::string(GetLangText(kTextComponent)) + " " +
                            NodClassLabel(Class()) + " \"" + GetCaption() + "\"";
  page.LabelsRight = true;
  page.BeginForm(title, IconID(), false, true, Bit(8) | Bit(10) | Bit(12), page.Arg, this);
  page.BeginFullHeightTable(0, 0, false, "");
  page.WriteMarkup("<tr><td><table><col" + HtmlWidthAttrText(150) + " align=\"right\">");
  page.WriteTextRow(GetLangText(kTextActId), IntToText(Index()) + " (" + GetName().Str() + ")");
  page.WritePropInputRowId(kTextActLegend, kActPropIdentity, 63);
  if ((Hidden() & kActHideHint) == 0) page.WritePropInputRowId(kTextHint, kActPropHint, 50);
  // The last argument of WritePropFieldId ends the row that BeginFieldsRowId opened, so just the
  // final field of a row passes true. The pop-up field exists for node-bound actors alone, hence
  // Enabled ends the row for the others; in the same way Top ends its row when the size is hidden.
  const bool nod = IsA(TNodWebActNOD::StaticClass());
  page.BeginFieldsRowId(kTextActAttribute, 0);
  page.WritePropFieldId(kTextVisible, 0, true, false);
  page.WritePropFieldId(kTextActEnabled, kActPropEnabled, true, !nod);
  if (nod) page.WritePropFieldId(kTextPopUpLinkage, kActPropPopUpLink, true, true);
  const bool sized = (Hidden() & kActHideSize) == 0;
  page.BeginFieldsRowId(kTextPositionPx, 0);
  page.WritePropFieldId(kTextLeft, kActPropLeft, true, false);
  page.WritePropFieldId(kTextTop, kActPropTop, true, !sized);
  if (sized) {
    page.WritePropFieldId(kTextWidth, kActPropWidth, true, false);
    page.WritePropFieldId(kTextHeight, kActPropHeight, true, true);
  }
  if ((Hidden() & kActHideStyle) == 0) WriteStyleSelectRow(page, kTextStyle, PropertyNode(kActPropStyle));
  if ((Hidden() & (kActHideLibAlign | kActHideLegendRow)) == 0)
    WritePositionSelectRow(page, kTextActLegend, PropertyNode(kActPropLibAlign), true);
  if ((Hidden() & kActHideStates) == 0) {
    for (int i = 0; i < 3; ++i) StateFlag(i);
    page.WritePropLinkedRowId(kTextActAlarm, kActPropAlarm, 30);
    page.WritePropLinkedRowId(kTextActFault, kActPropFault, 30);
    page.WritePropLinkedRowId(kTextSyncroDot, kActPropSyncro, 30);
  }
  // Derived classes add their own rows through this virtual call. The table is still open here and
  // its closing tags follow at once, so they must write whole rows.
  EditRows(page);
  page.WriteMarkup("</table></td></tr>");
  page.EndFullHeightTable();
}
