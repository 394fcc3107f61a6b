// The page of "VDCServer": its switch and the units that callers created,
// which an operator may remove (a caller with valid birth parameters makes
// a unit of its own, so the list is where such units are found again).
#include <string>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ids.h"
#include "kernel/lib/vod_record.h"
#include "services/records/vca_text.h"
#include "services/vep/vdc_nodes.h"
#include "services/vep/vep_texts.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"
#include "web/toolkit/page_access.h"

namespace {

// These numbers go out with the button rows and come back through LastCommand(); both sides must
// use the same ones.
constexpr int kButtonRemove = 1;
constexpr int kButtonRecord = 2;
// Start of each tick box's name. Unit 501 is posted as VID501, and ApplyPost cuts the prefix off
// to get the number back.
constexpr std::string_view kUnitField = "VID";

// The posted changes: the switch, and the ticked units removed.
void ApplyPost(TNodVDC_Server& node, THTMLBuffer& page) {
  // A post without the right to change is ignored, and the page is then drawn as for a plain view.
  if (!page_access::MayPostChange(page, node)) return;
  // One button decides how the whole post is read: ticks sent along with Record remove nothing,
  // and a switch value sent along with Remove is not set.
  const uint8_t command = page.LastCommand();
  const std::string switch_name = node.FullPath();
  std::string name, value;
  page.Seek(0);
  while (page.NextPair(name, value)) {
    // Setting the switch takes MaySet on top of the right to post.
    if (command == kButtonRecord && name == switch_name && page_access::MaySet(page, node)) {
      TVODRecord rec;
      MakeValueString(rec, value);
      node.SetValueIfSettable(rec);
    }
    if (command == kButtonRemove && name.starts_with(kUnitField) && value == "1") {
      // If the unit has gone since the page was drawn, RemoveUnit returns false and nothing
      // changes.
      node.Server().RemoveUnit(uint32_t(TextToInt64Loose(name.substr(kUnitField.size()))));
    }
  }
  page.Seek(0);
}

}  // namespace

void TNodVDC_Server::HtmlPage(THTMLBuffer& page) {
  if (!page_access::MayView(page, *this)) {
    page.Clear();
    return;
  }
  // The post is applied before anything is drawn, so the count and the list below already lack the
  // removed units. It must also precede Clear(), because the posted body is still in the same
  // buffer.
  ApplyPost(*this, page);
  const bool editable = page_access::MayChange(page, *this);
  page.Clear();
  page.PageNode = this;
  page.BeginPage(GetLangText(kTextVdcServer), 18, false, 3);
  page.WriteMarkup("<form method=\"post\" action=\"" +
                   HtmlAttrEscapeRaw(page.NodURL(this, page.Arg, {})) + "\">");
  // Has to be inside the form: a post that does not bring the token back changes nothing.
  page.WriteSessionTokenInput();
  page.BeginFormTable(260, 0);
  page.BeginLabelRow(GetLangText(kTextVdcServer), 0);
  page.WriteNodValue(this, editable && IsSettable(), 10);
  page.EndLabelRow();
  if (editable) page.WriteButtonRow({}, GetLangText(kTextRecord), 0, kButtonRecord);
  page.WriteTextRowId(kTextVepUnitCount, IntToText(int32_t(server_.UnitCount())));
  // These pointers hold only while no unit is removed, so the list is fetched after ApplyPost and
  // used for this one drawing.
  const auto units = server_.UnitsMadeByCallers();
  page.BeginLabelRow(GetLangText(kTextVepCallerUnits), 0);
  if (units.empty()) page.WriteText("---");
  page.EndLabelRow();
  for (TVepUnit* unit : units) {
    page.BeginLabelRow(unit->Title(), 0);
    const std::string caption = SerialToText(unit->VID()) + " - " +
                                Lang(kTextVepLastExchange) + " " +
                                TimeToCompactText(unit->DateExchange());
    page.WriteCheckBox(std::string(kUnitField) + CardinalToText(unit->VID()), caption, editable,
                       false);
    page.EndLabelRow();
  }
  // Without a listed unit there is nothing to tick, so the button is left out.
  if (editable && !units.empty()) {
    page.WriteButtonRow({}, GetLangText(kTextVepRemoveUnits), 0, kButtonRemove);
  }
  page.EndTable();
  page.WriteMarkup("</form>");
  page.EndPage();
}
