// The tele-backup agent's tabs: "Connection" (the watched link and the
// backup call) and, for a backup on discrimination, "Discriminant groups".
#include "alarms/core/tele_pages.h"
#include "alarms/phone/backup_texts.h"
#include "alarms/phone/tele_backup.h"
#include "kernel/lib/dictionary.h"
#include "web/toolkit/html_text.h"
#include "links/core/net_ip.h"
#include "links/core/protocol_registry.h"
#include "remote/vop/vop_publication.h"
#include "tree/groups/attribute_model.h"
#include "tree/users/rights_set.h"
#include "tree/values/links.h"
#include "web/pages/attrib_pages.h"
#include "web/pages/connexion_pages.h"
#include "web/pages/value_editors.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/page_access.h"

namespace {
// Writes the agent's own two tabs and answers the button that copies the watched connection's
// address. HtmlPageSection picks the section by page.Arg, settles the edit right once and leaves
// it in page.CanEdit, which both section writers read to choose between inputs and plain text.
// What the page shows follows the agent's state: publication_ narrows the choice of connection and
// fixes the silence, and r_only_on_change_ adds the groups tab and a delay row. HandleAction is
// the way back, for the groups' ticks and the copy button.
constexpr int32_t kBackupLabelWidth = 340;
constexpr int32_t kFieldWidth = 20;
constexpr int32_t kButtonWidth = 240;
constexpr int32_t kMatrixRows = 20;
constexpr uint32_t kBackupTextSave = 424151;  // "Save"
constexpr uint8_t kBackupCmdSave = 12;
// Protocol n is bit n of the set, so this one admits protocols 2, 3 and 29. The 1 is typed before
// the shift so that the shift is done in the set's own width.
constexpr TProtocolSet kWatchedProtocols =
    (TProtocolSet{1} << 2) | (TProtocolSet{1} << 3) | (TProtocolSet{1} << 29);
constexpr TProtocolSet kPublicationProtocols = TProtocolSet{1} << 3;
}  // namespace

void TNodAgentTeleSecours::HtmlTabs(THTMLBuffer& page) {
  page.WriteTabId(kTextBackupConnection, this, kBackupTabConnection, 0, {});
  if (r_only_on_change_) page.WriteTabId(kTextBackupGroups, this, kBackupTabGroups, 0, {});
}

// On the groups tab the whole post is handed on as the matrix's ticks, whatever the code.
// Elsewhere only the field key (kBackupFieldSameAsCnx, 0) does something; it must stay the pair
// WriteConnectionSection gives its button.
void TNodAgentTeleSecours::HandleAction(THTMLBuffer& page, uint8_t code) {
  if (page.Arg == kBackupTabGroups) {
    HtmlAttribSetPost(page, PropertyNode(kBackupPropGroup));
    return;
  }
  if (code != kCmdFieldKey || page.FieldCodeA != kBackupFieldSameAsCnx || page.FieldCodeB != 0)
    return;
  // The backup reaches the address and port the LAN connection reaches.
  auto* tcp = NodCast<TNodConnexionTCP>(cnx_);
  // Without a TCP connection there is nothing to copy, and both settings keep their values.
  if (tcp == nullptr) return;
  TVODRecord rec;
  MakeValueString(rec, IPToText(tcp->DestAddress()));
  SetProperty(kBackupPropDestIP, rec);
  NotifyChildChange(kBackupPropDestIP);
  MakeValueLong(rec, tcp->DestPort());
  SetProperty(kBackupPropDestPort, rec);
  NotifyChildChange(kBackupPropDestPort);
}

void TNodAgentTeleSecours::HtmlPageSection(THTMLBuffer& page) {
  if (page.Arg != kBackupTabConnection && page.Arg != kBackupTabGroups) {
    TNodAgentTelegestion::HtmlPageSection(page);
    return;
  }
  // These tabs edit the agent too: by the one access check the post that
  // applies them asks.
  const bool saved_can_edit = page.CanEdit;
  // The caller's flag is put aside and raised first, so MayChange is asked with true and not with
  // what the caller left there.
  page.CanEdit = true;
  page.CanEdit = page_access::MayChange(page, *this);
  if (page.Arg == kBackupTabConnection) {
    WriteConnectionSection(page);
  } else {
    WriteGroupsSection(page);
  }
  // The rest of the page gets its own flag back. A return added between the change and this line
  // would have to restore it too.
  page.CanEdit = saved_can_edit;
}

void TNodAgentTeleSecours::WriteConnectionSection(THTMLBuffer& page) {
  page.BeginFormTable(kBackupLabelWidth, 24);
  page.WriteSectionRowId(kTextBackupMonitoring);
  if (TNodAlias* alias = AliasOf(kBackupPropCnx)) {
    // A publication leaves only protocol 3 to choose from.
    HtmlConnexionSelect(page, kTextBackupConnection, alias,
                        publication_ != nullptr ? kPublicationProtocols : kWatchedProtocols,
                        TNodConnexion::StaticClass(), 0, false);
  }
  // With a publication the silence comes from its watchdog, so it is shown as text: a watchdog of
  // 30 reads "45s". Without one the agent's own delay is used and can be typed.
  if (publication_ != nullptr) {
    page.WriteTextRowId(kTextBackupPublication, std::to_string(silence_) + "s");
  } else {
    page.WritePropInputRowId(kTextBackupSilence, kBackupPropLineOffDelay, 6);
  }
  if (r_only_on_change_) page.WritePropRowId(kTextBackupLanOnChange, kBackupPropLOnlyOnChange);
  // The primary: another backup agent beside this one that is not
  // supervised by it.
  page.BeginLabelRow(Lang(kTextBackupPrimary), 0);
  TNodAlias* supervise = AliasOf(kBackupPropASupervise);
  if (!page.CanEdit || supervise == nullptr) {
    page.WriteText(primary_ != nullptr ? primary_->GetCaption() : "---");
  } else {
    // The list is named by the alias's full path, which ties the posted choice to that property.
    // The empty first option stands for no primary.
    page.WriteMarkup("<select class=\"PrimarySelect\" name=\"" +
                     HtmlAttrEscapeRaw(supervise->FullPath()) +
                     "\" size=\"1\"><option value=\"\">---</option>");
    TNod* cursor = nullptr;
    // A null cursor starts at the first child, and each call moves it on. An agent without a
    // parent gets only the "---" option.
    while (Parent() != nullptr && Parent()->NextChildOfClass(cursor, StaticClass())) {
      auto* other = NodCast<TNodAgentTeleSecours>(cursor);
      // If B already has A as its primary, A's list leaves B out, so the two cannot be made to
      // wait for each other from here.
      if (other == nullptr || other == this || other->primary_ == this) continue;
      // Without the selected mark a browser would show the first option, and the next save would
      // post it.
      page.WriteMarkup("<option value=\"" + HtmlAttrEscapeRaw(other->FullPath()) + "\"" +
                       (other == primary_ ? " selected" : "") + ">");
      page.WriteText(other->GetCaption());
      page.WriteMarkup("</option>");
    }
    page.WriteMarkup("</select>");
  }
  page.EndLabelRow();

  page.WriteSectionRowId(kTextBackupRescue);
  page.WritePropInputRowId(kTextBackupPhone, kBackupPropPhoneNumber, kFieldWidth);
  page.WritePropInputRowId(kTextBackupUser, kBackupPropUser, kFieldWidth);
  // Write-only: the field is always empty and posts only what is typed.
  page.BeginLabelRow(Lang(kTextBackupPassword), 0);
  if (TNod* psw = PropertyNode(kBackupPropPSW)) WriteSecretTextEditor(*psw, page, page.CanEdit);
  page.EndLabelRow();
  // The backup call runs the watched connection's protocol, so it is shown, not chosen.
  if (publication_ == nullptr)
    page.WriteTextRowId(kTextBackupProtocol, cnx_ != nullptr ? ProtocolName(CnxProtocol()) : "---");
  page.BeginLabelRow(Lang(kTextBackupDestAddress), 0);
  page.WriteNodValue(PropertyNode(kBackupPropDestIP), page.CanEdit, kFieldWidth);
  if (page.CanEdit) {
    page.WriteMarkup(" ");
    page.WriteFieldButton(kBackupFieldSameAsCnx, 0, kButtonWidth, 0, Lang(kTextBackupSameAsCnx));
  }
  page.EndLabelRow();
  page.WritePropInputRowId(kTextBackupDestPort, kBackupPropDestPort, 6);
  page.WritePropRowId(kTextBackupPstnOnChange, kBackupPropROnlyOnChange);
  // The row follows the stored setting: ticking the box above brings it only after a save.
  if (r_only_on_change_)
    page.WritePropInputRowId(kTextBackupDelayDiscr, kBackupPropDelayDiscr, 6);
  page.EndTable();
  if (page.CanEdit) {
    page.BeginButtonBar();
    // HandleAction has no case for this code. The inputs travel in the same form under names of
    // their own, as the tests do with a field and BP_12=1.
    page.WriteSubmitButtonStr(kBackupCmdSave, Lang(kBackupTextSave), {}, 0, 0);
    page.EndButtonBar();
  }
}

void TNodAgentTeleSecours::WriteGroupsSection(THTMLBuffer& page) {
  auto* groups = TNodAttribFolderGroup::Instance();
  auto* property = NodCast<TNodPropAttribSet>(PropertyNode(kBackupPropGroup));
  // Without the group folder or the set property nothing is written, not even the save button.
  if (groups == nullptr || property == nullptr) return;
  // In a cell of its own: the matrix takes the whole height of what holds
  // it, which on its own would push the save button out of sight.
  page.WriteMarkup("<table width=\"100%\"><tr><td>");
  HtmlMemberMatrix(page, groups, property, Lang(kTextBackupGroups), kMatrixRows, page.CanEdit,
                   false);
  page.WriteMarkup("</td></tr></table>");
  // The ticks are stored together, by the save button.
  if (page.CanEdit) {
    page.BeginButtonBar();
    page.WriteSubmitButtonStr(kBackupCmdSave, Lang(kBackupTextSave), {}, 0, 0);
    page.EndButtonBar();
  }
}
