// The share service's pages. The share resource: its status and, for
// installers, the connection it posts through. A domain: its status with
// the broadcast commands, its parameters (level 3) and the peer table
// ("UTL", level 2) where a level-4 user edits the peers' addresses.
//
// Every command is taken from a tokened post through the resource page's
// one check (MayPostSetting) with the level the command needs.
#include <string>

#include "kernel/lib/clock.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "services/share/share_nodes.h"
#include "services/share/share_text_ops.h"
#include "services/share/share_texts.h"
#include "tree/values/pins.h"
#include "web/toolkit/html_buffer.h"

namespace {

// Section numbers close the page path and come back as the argument of HandleFormAction, so a
// button and its check must use the same one.
constexpr int32_t kSecStatus = 10;
constexpr int32_t kSecParameters = 13;
constexpr int32_t kSecUnits = 38;
constexpr int32_t kButtonWidth = 200;

// Codes of the submit buttons. HandleFormAction tests kActAllData to kActSync (26 to 28) as a
// range, so a code placed between them would take level 3 on the status section without a line of
// its own.
enum : uint8_t {
  kActStructures = 25,
  kActAllData = 26,
  kActSuspend = 27,
  kActSync = 28,
  kActResetStatistics = 29,
  kActRecordAddresses = 30,
};

// Prefix of the address fields' names. WritePeers appends the peer's number counted from 1 and
// TakePeerAddresses cuts it off again, so "BSA1" is the peer at Peers()[0].
constexpr std::string_view kAddressField = "BSA";

// Zero means the event has not happened yet and gives dashes instead of the date of second zero.
std::string LocalDate(uint32_t utc) {
  return utc == 0 ? std::string("---") : FormatSecs(UTCToLocal(int32_t(utc)), 0);
}

void Heading(THTMLBuffer& html, uint32_t id) {
  html.WriteRuleRow();
  html.WriteItalicTextRow(Text(id), {});
}

void ButtonRow(THTMLBuffer& html, uint32_t caption, uint8_t code) {
  html.BeginLabelRow({}, 0);
  html.WriteSubmitButtonStr(code, Text(caption), {}, kButtonWidth, 1);
  html.EndLabelRow();
}

// Writes a property's caption and value as one row. A property without a node gives no row at all,
// so no caption is left standing alone.
void NodeRow(THTMLBuffer& html, TNod* owner, int32_t index, const std::string& caption, bool edit,
             int32_t width) {
  TNod* node = owner->PropertyNode(index);
  if (node == nullptr) return;
  html.BeginLabelRow(caption, 0);
  html.WriteNodValue(node, edit, width);
  html.EndLabelRow();
}

}  // namespace

// ---------------------------------------------------------------------------
// The share resource

void TNodRessBShare::HtmlPageTabs(TRessPage& page) {
  TNodRess::HtmlPageTabs(page);
  // Leaving out the tab only hides the way in. The section can still be asked for by its number,
  // so HtmlPageSection tests the level again.
  if (page.UserLevel() >= 3) page.Html.WriteTabId(kBSTextParameters, this, kSecParameters, 0, {});
}

void TNodRessBShare::HtmlPageSection(TRessPage& page) {
  TNodRess::HtmlPageSection(page);
  THTMLBuffer& html = page.Html;
  html.PageNode = this;
  if (page.Section() == kSecStatus) {
    html.WriteTextRowId(kBSTextStatus, ValueText());
  } else if (page.Section() == kSecParameters && page.UserLevel() >= 3) {
    Heading(html, kBSTextCommunication);
    NodeRow(html, this, kBSharePropCnx, Text(kBSTextCommunication), page.Editable(), 40);
  }
}

// The share resource has no command of its own, so each post goes to the base class.
bool TNodRessBShare::HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) {
  return TNodRess::HandleFormAction(page, argument, code);
}

// ---------------------------------------------------------------------------
// The domain

void TNodRessBShareDomain::HtmlPageTabs(TRessPage& page) {
  TNodRess::HtmlPageTabs(page);
  if (page.UserLevel() >= 3) page.Html.WriteTabId(kBSTextParameters, this, kSecParameters, 0, {});
  if (page.UserLevel() >= 2) page.Html.WriteTabId(kBSTextUnits, this, kSecUnits, 0, {});
}

// The levels repeat those of HtmlPageTabs and must be changed together with them: 3 for the
// parameters, 2 for the peer table. An unknown section adds nothing to what the base class wrote.
void TNodRessBShareDomain::HtmlPageSection(TRessPage& page) {
  TNodRess::HtmlPageSection(page);
  page.Html.PageNode = this;
  switch (page.Section()) {
    case kSecStatus: WriteStatus(page); break;
    case kSecParameters:
      if (page.UserLevel() >= 3) WriteParameters(page);
      break;
    case kSecUnits:
      if (page.UserLevel() >= 2) WritePeers(page);
      break;
    default: break;
  }
}

void TNodRessBShareDomain::WriteStatus(TRessPage& page) {
  THTMLBuffer& html = page.Html;
  html.WriteTextRowId(kBSTextStatus, ValueText());
  if (!domain_.Configured()) html.WriteItalicTextRow(Text(kBSTextNotConfigured), {});
  // From here on there are only command buttons, so a read-only page ends with the status.
  if (!page.Editable()) return;
  const int level = page.UserLevel();
  if (level >= 3) {
    Heading(html, kBSTextBroadcastCommand);
    // Structures go out from the reference only. HandleFormAction tests both conditions again,
    // since a post does not prove that this button was drawn.
    if (level >= 4 && domain_.Settings.RefUTL) ButtonRow(html, kBSTextSendStructures, kActStructures);
    ButtonRow(html, kBSTextSendAll, kActAllData);
    ButtonRow(html, kBSTextSuspend, kActSuspend);
    // Once the sync input is linked, the request is driven from there and the manual button goes
    // away. A missing or unlinked input keeps it.
    auto* sync = NodCast<TNodPropIOIn>(PropertyNode(kBSDomPropSyncUTL));
    if (sync == nullptr || !sync->IsLinked()) {
      Heading(html, kBSTextSyncRequest);
      ButtonRow(html, kBSTextSync, kActSync);
    }
  }
}

void TNodRessBShareDomain::WriteParameters(TRessPage& page) {
  THTMLBuffer& html = page.Html;
  const bool edit = page.Editable();
  const TBShareSettings& s = domain_.Settings;
  NodeRow(html, this, kBSDomPropDomain, Text(kBSTextDomainName), edit, 31);
  NodeRow(html, this, kBSDomPropAccount, Text(kBSTextDomainCode), edit, 10);
  Heading(html, kBSTextSecurity);
  NodeRow(html, this, kBSDomPropSchemaLocked, Text(kBSTextSchemaLocked), edit, 4);
  // The save option is offered only while the schema is not locked.
  if (!s.SchemaLocked) NodeRow(html, this, kBSDomPropSaveSync, Text(kBSTextSaveSync), edit, 4);
  Heading(html, kBSTextPermissions);
  NodeRow(html, this, kBSDomPropRefUTL, Text(kBSTextReference), edit, 4);
  // One wording serves both rows below: with RefUTL set they say that this station sends
  // structures, otherwise that it accepts them.
  const std::string structures = Text(s.RefUTL ? kBSTextSendsStructures : kBSTextAcceptsStructures);
  NodeRow(html, this, kBSDomPropBSUTL, Text(kBSTextUnitList) + " (" + structures + ")", edit, 4);
  NodeRow(html, this, kBSDomPropBSGCEZ, Text(kBSTextGCEZ) + " (" + structures + ")", edit, 4);
  NodeRow(html, this, kBSDomPropBSEKey,
          Text(kBSTextKeyBox) + " (" + Text(s.RefUTL ? kBSTextKeysReference : kBSTextKeysPeer) + ")",
          edit, 4);
  Heading(html, kBSTextCommunication);
  NodeRow(html, this, kBSDomPropWatchDog, Text(kBSTextWatchDog), edit, 6);
  NodeRow(html, this, kBSDomPropMinSleep, Text(kBSTextMinSleep), edit, 6);
  NodeRow(html, this, kBSDomPropTenta, Text(kBSTextTenta), edit, 4);
}

void TNodRessBShareDomain::WritePeers(TRessPage& page) {
  THTMLBuffer& html = page.Html;
  const int level = page.UserLevel();
  // Governs the input fields and the record button alike, so neither appears without the other.
  const bool edit_addresses = page.Editable() && level >= 4;
  html.WriteMarkup("<tr><td colspan=\"2\">");
  // Eleven columns, in the order of the cells written in the loop; a column added here needs its
  // cell at the same place there. The second has no caption and marks the reference.
  static constexpr THTMLBuffer::TGridColumn kColumns[] = {
      {30, 1, kBSTextColId},          {20, 1, 0},
      {120, 0, kBSTextColLabel},      {160, 0, kBSTextColSoftware},
      {150, 0, kBSTextColAddress},    {70, 2, kBSTextColSuccesses},
      {70, 2, kBSTextColFailures},    {120, 1, kBSTextColLastBroadcast},
      {70, 2, kBSTextColCalls},       {120, 1, kBSTextColLastCall},
      {80, 1, kBSTextColStatus},
  };
  html.BeginGridTable(kColumns, int(std::size(kColumns)), false, 0, 0, 0);
  // Peers are numbered from 1 on the page and in the field names, while the array starts at 0.
  for (int i = 1; i <= kBSPeerCount; ++i) {
    const TBSPeer& p = domain_.Peers()[size_t(i - 1)];
    // Empty places are shown from level 4 up, so that a new peer's address can be typed into one.
    if (!p.HasAddress() && level < 4) continue;
    html.BeginRow(0, 0);
    html.WriteTextCell(IntToTextPadded(i, 2), true);
    html.WriteTextCell(p.Reference ? Text(kBSTextReference) : std::string(), true);
    html.WriteTextCell(p.Name, true);
    html.WriteTextCell(p.Software, true);
    const std::string address = p.HasAddress() ? BSAddressText(p.Address, p.Port) : std::string();
    if (edit_addresses) {
      html.WriteMarkup("<td><input type=\"text\" size=\"22\" maxlength=\"21\" name=\"" +
                       std::string(kAddressField) + IntToText(i) + "\" value=\"");
      html.WriteAttrValue(address);
      html.WriteMarkup("\"></td>");
    } else {
      html.WriteTextCell(address, true);
    }
    html.WriteTextCell(IntToText(p.Successes), true);
    html.WriteTextCell(IntToText(p.Failures), true);
    html.WriteTextCell(LocalDate(p.LastSuccess), true);
    html.WriteTextCell(IntToText(p.Calls), true);
    html.WriteTextCell(LocalDate(p.LastCall), true);
    html.WriteTextCell(p.Reception == kBSReceptionCalling   ? Text(kBSTextCalling)
                       : p.Reception == kBSReceptionMissing ? Text(kBSTextMissing)
                                                            : std::string("---"),
                       true);
    html.WriteMarkup("</tr>");
  }
  html.EndTable();
  html.WriteMarkup("</td></tr>");
  if (edit_addresses) ButtonRow(html, kBSTextRecord, kActRecordAddresses);
  // Needs level 3 only, so a level-3 user gets this button without the address fields.
  if (page.Editable() && level >= 3) ButtonRow(html, kBSTextResetStatistics, kActResetStatistics);
}

// Walks all the posted pairs and hands each address field to the domain, whatever their order;
// pairs with other names are passed over.
bool TNodRessBShareDomain::TakePeerAddresses(TRessPage& page) {
  THTMLBuffer& html = page.Html;
  std::string name, value;
  // Starts at the first pair, wherever an earlier reader stopped; the second Seek leaves the form
  // rewound for the next one.
  html.Seek(0);
  while (html.NextPair(name, value)) {
    if (!name.starts_with(kAddressField)) continue;
    // The digits after the prefix are the peer's number: "BSA12" gives 12.
    const int index = TextToIntLoose(std::string_view(name).substr(kAddressField.size()));
    domain_.SetPeerAddress(index, value);
  }
  html.Seek(0);
  return true;
}

// Section and code together select a command: section 10 with code 26 needs level 3, while section
// 38 with code 26 matches nothing and keeps level 0.
bool TNodRessBShareDomain::HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) {
  // The level each command needs, beside the page's one check.
  int level = 0;
  if (argument == kSecStatus && code == kActStructures) level = 4;
  if (argument == kSecStatus && code >= kActAllData && code <= kActSync) level = 3;
  if (argument == kSecUnits && code == kActResetStatistics) level = 3;
  if (argument == kSecUnits && code == kActRecordAddresses) level = 4;
  // Level 0 means the post is not one of these commands, and MayPostSetting is then not called. A
  // refused command takes the same way to the base class, so nothing below runs without the check.
  if (level == 0 || !page.MayPostSetting(*this, level)) {
    return TNodRess::HandleFormAction(page, argument, code);
  }
  switch (code) {
    case kActStructures:
      // RefUTL may have been switched off since the page was drawn. The request is then dropped,
      // and the user still returns to the page.
      if (domain_.Settings.RefUTL) domain_.RequestBroadcast(kBSKindStructures);
      break;
    case kActAllData: domain_.RequestAllData(); break;
    case kActSuspend: domain_.Abort(); break;
    case kActSync: domain_.AskSync(); break;
    case kActResetStatistics: domain_.ResetStatistics(); break;
    case kActRecordAddresses: TakePeerAddresses(page); break;
    default: break;
  }
  // Answering with a redirect to the same section keeps a browser reload from posting the command
  // again.
  page.Html.WriteRedirect(page.Html.FormNode != nullptr ? page.Html.FormNode : this, argument, {});
  return true;
}
