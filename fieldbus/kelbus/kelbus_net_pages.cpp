/*
 * Draws the sections of a master network's page and carries out the commands posted from them. The
 * grid gives each site a numbered tick box, and a posted command walks the same folder with the
 * same count to find its site again, so the two walks must stay alike. ParseParameter gathers the
 * posted fields and passes them to the command's helper or straight to the network or site.
 * Adding, changing an ID, copying and replacing yield a text id, 0 for success, which the network
 * keeps and the buttons' rows show at the next drawing.
 */
#include "fieldbus/kelbus/kelbus_net_pages.h"

#include <cstdio>
#include <string>

#include "fieldbus/kelbus/kelbus_catalogue.h"
#include "fieldbus/kelbus/kelbus_folder.h"
#include "fieldbus/kelbus/kelbus_net.h"
#include "fieldbus/kelbus/kelbus_site.h"
#include "fieldbus/kelbus/kelbus_texts.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/vod_record.h"
#include "web/pages/net_pages.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"

namespace {

constexpr uint32_t kTextFormat = 74101;
constexpr uint32_t kTextSpeed = 92764;
constexpr uint32_t kTextCommunication = 75637;
constexpr uint32_t kNetTextExpension = 92435;
constexpr uint32_t kTextKind = 9458;
constexpr uint32_t kTextLegend = 6981;
constexpr uint32_t kTextLabel = 346151;
constexpr uint32_t kTextUpdating = 4759;
constexpr uint32_t kTextStatistics = 423151;
// The site's statistics pop-up and the picture of a module with errors.
constexpr int32_t kKelBusSiteStatisticsPage = 1041;
constexpr int32_t kKelBusSiteMainView = 1;
constexpr uint32_t kPicKelBusErrors = 22008;
constexpr uint32_t kTextAdd = 16846;
constexpr uint32_t kTextDelete = 16749;
constexpr uint32_t kTextReplace = 11453;           // "Replace"
constexpr uint32_t kTextStatisticsClear = 226808;  // "Statistics clear"

// The site picked on the grid: the first ticked row.
TNodRessKelBusSite* PickedSite(TNodRessKelBusFolder& folder, THTMLBuffer& page) {
  // Counts sites, not children: a child of another class takes no number. With children A, a
  // non-site and B, the keys are 1 and 2, so a tick on key 2 finds B.
  uint16_t row = 0;
  for (TNod* n = folder.FirstChild(); n != nullptr; n = n->NextSibling()) {
    auto* site = NodCast<TNodRessKelBusSite>(n);
    if (site == nullptr) continue;
    std::string value;
    // An unticked box posts "0" (its twin), a ticked one "1".
    if (page.IsFieldKeyPosted(kKelBusFieldPick, ++row, value) && value == "1") return site;
  }
  return nullptr;
}

// Refuses in a fixed order: an unreadable or zero VID, a VID already in the folder, then a bad
// kind. The factory runs only when all three tests pass, and its own refusal is shown as a kind
// error.
uint32_t AddModule(TNodRessKelBusFolder& folder, std::string_view vid_text,
                   std::string_view kind_text) {
  uint32_t vid = 0;
  if (!KelBusVIDFromText(vid_text, vid) || vid == 0) return kTextKelBusIDError;
  if (folder.SiteOfVID(vid) != nullptr) return kTextKelBusIDExists;
  int kind = -1;
  if (!kind_text.empty() && kind_text.size() <= 2) {
    // One or two digits are read as a decimal number: "12" gives 1, then 12. Another character
    // drops the value to -1000, and a digit after it leaves at most -9991, so the range check
    // refuses both. Empty or longer text leaves kind at -1, which is refused as well.
    kind = 0;
    for (char c : kind_text) kind = c >= '0' && c <= '9' ? kind * 10 + (c - '0') : -1000;
  }
  // The lower bound also keeps a negative kind from becoming a huge index in the cast to size_t
  // that follows.
  if (kind < 1 || kind > static_cast<int>(kKelBusOfferedLast)) return kTextKelBusKindError;
  if (KelBusSiteFactory(folder, KelBusIdentityOf(static_cast<size_t>(kind), vid)) == nullptr) {
    return kTextKelBusKindError;
  }
  return 0;
}

uint32_t ChangeId(TNodRessKelBusFolder& folder, TNodRessKelBusSite* site,
                  std::string_view vid_text) {
  uint32_t vid = 0;
  if (site == nullptr || !KelBusVIDFromText(vid_text, vid) || vid == 0) return kTextKelBusIDError;
  if (folder.SiteOfVID(vid) != nullptr) return kTextKelBusIDExists;
  // Only the VID changes; the rest of the identity, the type code included, is carried over from
  // the site.
  TKelBusIdentity identity = site->Identity();
  identity.SetVID(vid);
  site->ApplyIdentity(identity);
  return 0;
}

// The other site of a copy or a replacement: the one of the VID typed, never
// the picked one; nil (and the error to show) otherwise.
TNodRessKelBusSite* OtherSite(TNodRessKelBusFolder& folder, TNodRessKelBusSite* picked,
                              std::string_view vid_text, uint32_t& error) {
  uint32_t vid = 0;
  TNodRessKelBusSite* other = nullptr;
  // A site on its way out (a "..._Kill" row) gives nothing and takes nothing.
  if (picked != nullptr && !picked->DeletePending() && KelBusVIDFromText(vid_text, vid) &&
      vid != 0) {
    other = folder.SiteOfVID(vid);
  }
  // A VID that no site has and the picked site's own VID end alike: a module is neither copied
  // onto itself nor replaced by itself.
  if (other == nullptr || other == picked) {
    error = kTextKelBusIDError;
    return nullptr;
  }
  error = 0;
  return other;
}

}  // namespace

// Gives the module of the typed VID a duplicate of the picked site in place of its own. The picked
// site may be null, since OtherSite then returns nil before it is used. The old site is only
// marked for deletion, so its VID, wink state and position can still be read for the copy.
uint32_t KelBusCopyModule(TNodRessKelBusFolder& folder, TNodRessKelBusSite* from,
                          std::string_view vid_text) {
  uint32_t error = 0;
  TNodRessKelBusSite* to = OtherSite(folder, from, vid_text, error);
  if (to == nullptr) return error;
  // The name is copied out before the rename, as it is needed again for the duplicate and for
  // undoing a failed copy.
  const std::string name(to->GetName().View());
  // The duplicate takes the old name, so the old site has to give it up first. Cutting at 19
  // characters and adding the 5 of "_Kill" keeps the temporary name within 24: a name of 22 loses
  // its last 3. A refused rename ends the copy before the site is marked for deletion.
  if (!to->Rename(name.substr(0, 19) + "_Kill")) return kTextKelBusIDError;
  to->DeleteLater(true);
  auto* copy = NodCast<TNodRessKelBusSite>(from->Duplicate(name));
  if (copy == nullptr) {
    // Nothing copied: the module keeps its own site.
    to->DeleteLater(false);
    to->Rename(name);
    return kTextKelBusIDError;
  }
  TKelBusIdentity identity = from->Identity();
  identity.SetVID(to->VID());
  copy->ApplyIdentity(identity);
  // Wink tells a module apart on the bus: the copy winks as the module it
  // now serves did, not as the one whose settings it took.
  if (copy->Wink() != to->Wink()) {
    TVODRecord wink;
    MakeValueBoolean(wink, to->Wink());
    copy->SetProperty(kKelBusSitePropWink, wink);
  }
  // The copy takes the old site's place, which is also its place in the polling order; polling is
  // then reset because the list has changed.
  copy->MoveToPositionOf(to);
  folder.ResetPolling();
  return 0;
}

// Works the other way round from a copy: the picked site stays and takes the typed module's VID,
// while the site that module had is deleted. Both refusals come before the first change, so a
// refused replacement leaves the two sites as they were.
uint32_t KelBusReplaceModule(TNodRessKelBusFolder& folder, TNodRessKelBusSite* site,
                             std::string_view vid_text) {
  uint32_t error = 0;
  TNodRessKelBusSite* module = OtherSite(folder, site, vid_text, error);
  if (module == nullptr) return error;
  const size_t from = site->TypeIndex();
  const size_t to = module->TypeIndex();
  const auto within = [](size_t index, size_t first, size_t last) {
    return index >= first && index <= last;
  };
  TKelBusIdentity identity = site->Identity();
  // Kinds 30 and 31 can take each other's place, and so can 52 to 54, by adopting the new module's
  // type code. From 30 to 31 the code is swapped before the kinds are compared; from 30 to 52
  // nothing is swapped, the index stays 30 and the replacement is refused.
  if ((within(from, 30, 31) && within(to, 30, 31)) ||
      (within(from, 52, 54) && within(to, 52, 54))) {
    identity.Bytes[TKelBusIdentity::kTypeCode] = module->Identity().TypeCode();
  }
  // The index is worked out again from the changed identity, so the swapped type code must really
  // lead to the module's kind.
  if (KelBusTypeIndex(identity) != to) return kTextKelBusDifferentKind;
  identity.SetVID(module->VID());
  // The old site is marked before the picked one takes its VID, so two unmarked sites do not hold
  // the same VID at any point.
  module->DeleteLater(true);
  site->ApplyIdentity(identity);
  site->TellWinkToNewModule(module->Wink());
  site->TookOverModule();
  folder.ResetPolling();
  return 0;
}

namespace {

void Move(TNodRessKelBusFolder& folder, TNodRessKelBusSite* site, bool up) {
  if (site == nullptr) return;
  TNodRessKelBusSite* before = nullptr;
  TNodRessKelBusSite* after = nullptr;
  bool seen = false;
  // One pass finds both neighbours: before is overwritten until the picked site is met, after is
  // set once behind it. In A, B, C, D with C picked, they end as B and D. Children that are not
  // sites are stepped over.
  for (TNod* n = folder.FirstChild(); n != nullptr; n = n->NextSibling()) {
    auto* s = NodCast<TNodRessKelBusSite>(n);
    if (s == nullptr) continue;
    if (s == site) {
      seen = true;
    } else if (!seen) {
      before = s;
    } else if (after == nullptr) {
      after = s;
    }
  }
  // The first site does not move up, nor the last down.
  if (up && before != nullptr) site->MoveToPositionOf(before);
  if (!up && after != nullptr) site->MoveAfter(after);
  folder.ResetPolling();
}

std::string StatsText(TNodRessKelBusSite& site) {
  // Eight digits is a minimum width, not a limit. Two 32-bit counters of ten digits make 27
  // characters and the closing zero, which fits in 48.
  char text[48];
  std::snprintf(text, sizeof text, "Tx:%08u Rx:%08u", site.Stats().TX, site.Stats().RX);
  return text;
}

std::string KindChoices() {
  std::string choices;
  // Builds "index=text" pairs joined by "|" for the select. The index comes back as the posted
  // kind, and index 0 is left out because AddModule refuses it.
  for (size_t index : KelBusOfferedKinds(false)) {
    if (index == 0) continue;
    if (!choices.empty()) choices += '|';
    choices += std::to_string(index) + "=" + KelBusKindText(index);
  }
  return choices;
}

// The modules' grid: one row per site in polling order, a tick to pick the
// row the buttons act on.
void ModulesGrid(TNodRessKelBusFolder& folder, THTMLBuffer& page) {
  page.WriteMarkup("<tr><td colspan=\"2\">");
  static const THTMLBuffer::TGridColumn kColumns[] = {{20, 2, 0},
                                                      {24, 2, 0},
                                                      {90, 1, kTextKelBusId},
                                                      {160, 1, kTextKind},
                                                      {160, 1, kTextLegend},
                                                      {80, 1, kTextLabel},
                                                      {80, 1, kTextCommunication},
                                                      {140, 1, kTextUpdating},
                                                      {200, 1, kTextStatistics},
                                                      {24, 2, 0}};
  // The 10 is the number of entries in kColumns, and each row below writes ten cells in that
  // order; a new column needs all three changed together.
  page.BeginGridTable(kColumns, 10, false, 21, 20, 23);
  uint16_t row = 0;
  for (TNod* n = folder.FirstChild(); n != nullptr; n = n->NextSibling()) {
    auto* site = NodCast<TNodRessKelBusSite>(n);
    if (site == nullptr) continue;
    page.BeginRow(0, 16);
    // The count must advance here exactly when it does in PickedSite, or the buttons would act on
    // a neighbouring row.
    HtmlCheckBoxTd(page, kKelBusFieldPick, ++row, false);
    // The module's state, leading to its page.
    page.WriteMarkup("<td align=\"center\">");
    page.WriteNodLink(site, kKelBusSiteMainView, {}, {}, {}, site->StatePictureId(),
                      site->StateTextId());
    page.WriteMarkup("</td>");
    HtmlTextTd(page, KelBusVIDText(site->VID()));
    HtmlTextTd(page, KelBusKindText(site->TypeIndex()));
    HtmlTextTd(page, site->GetCaption());
    HtmlTextTd(page, std::string(site->GetName().View()));
    HtmlTextTd(page, site->Connected() ? Lang(kTextKelBusConnected) : Lang(kTextKelBusUnconnected));
    // The local time of the last exchange (date-time format 2).
    HtmlTextTd(page, FormatSecs(LocalNow() - (UptimeSecs() - site->LastExchange()), 2));
    HtmlTextTd(page, StatsText(*site));
    // The module's statistics in a small window; the warning picture while
    // errors are counted.
    page.WriteMarkup("<td>");
    page.WriteNodPopupLink(site, kKelBusSiteStatisticsPage, {}, {},
                           "Info_" + std::string(site->GetName().View()),
                           site->HasErrors() ? kPicKelBusErrors : site->IconId(), kTextStatistics,
                           320, 350, true, true);
    page.WriteMarkup("</td>");
    page.WriteMarkup("</tr>\r");
  }
  page.EndTable();
  page.WriteMarkup("</td></tr>");
}

// The rows that act on the picked module and the row that adds one.
void ModulesButtons(TNodNetKlBMaster& net, THTMLBuffer& page) {
  page.BeginFieldsRowId(kNetTextExpension, 0);
  page.WriteSubmitButtonField(kKelBusCmdUp, Lang(kTextKelBusUp), {}, 0, 90, 0, false);
  page.WriteSubmitButtonField(kKelBusCmdDown, Lang(kTextKelBusDown), {}, 0, 90, 0, false);
  page.WriteSubmitButtonField(kKelBusCmdWink, Lang(kTextKelBusWink), {}, 0, 90, 0, false);
  page.WriteSubmitButtonField(kKelBusCmdDelete, Lang(kTextDelete), Lang(kTextDelete) + " ?", 0, 90,
                              0, true);
  // The VID and kind fields use key 0, and ParseParameter must read them under the same key.
  page.WriteFieldInputRowId(kTextKelBusId, kKelBusFieldVID, 0, {}, true, 16);
  page.BeginFieldsRowId(kTextKelBusKindLabel, 0);
  page.WriteChoiceSelect(KindChoices(), 260, FieldKey(kKelBusFieldKind, 0));
  page.WriteSubmitButtonField(kKelBusCmdAdd, Lang(kTextAdd), {}, 0, 90, 0, true);
  // What the VID typed does with the picked module.
  page.BeginFieldsRow({}, 0);
  page.WriteSubmitButtonField(kKelBusCmdChangeId, Lang(kTextKelBusChangeId), {}, 0, 120, 0, false);
  page.WriteSubmitButtonField(kKelBusCmdCopy, Lang(kTextKelBusCopy), {}, 0, 90, 0, false);
  page.WriteSubmitButtonField(kKelBusCmdReplace, Lang(kTextReplace), {}, 0, 90, 0, true);
  page.BeginFieldsRow({}, 0);
  page.WriteSubmitButtonField(kKelBusCmdFind, Lang(kTextKelBusFind), {}, 0, 90, 0, false);
  page.WriteSubmitButtonField(kKelBusCmdResetStats, Lang(kTextStatisticsClear), {}, 0, 160, 0,
                              true);
  // The text stays until the next add, ID change, copy or replacement overwrites it, with 0 when
  // that one succeeds; the other commands leave it as it is.
  if (net.PageError() != 0) page.WriteTextRow(" ### ", Lang(net.PageError()));
}

// The modules' tab: the grid once the bus has its folder, and the buttons
// for a user who may edit the network.
void ModulesTab(TNodNetKlBMaster& net, THTMLBuffer& page) {
  if (TNodRessKelBusFolder* folder = net.Folder()) ModulesGrid(*folder, page);
  // The buttons do not depend on the folder: without one, the add button is still needed to make
  // the first module.
  if (page.CanEdit) ModulesButtons(net, page);
}

// One shared object serves all master networks, so it holds no state; its methods get the network
// as an argument.
class TKelBusMasterSections : public TNetPageSections {
 public:
  void HtmlTabs(TNodNet& net, THTMLBuffer& page) const override {
    page.WriteTabId(kNetTextExpension, &net, kKelBusTabModules, 0, {});
    TNetPageSections::HtmlTabs(net, page);
  }

  void HtmlConfigSection(TNodNet& base, THTMLBuffer& page) const override {
    auto* net = NodCast<TNodNetKlBMaster>(&base);
    if (net == nullptr) return;
    if (page.Arg == kKelBusTabModules) {
      ModulesTab(*net, page);
      return;
    }
    if (page.Arg != kNetTabMain) return;
    // The property rows that follow pass a property index and no node, so the page's node is set
    // first.
    page.PageNode = net;
    page.WritePropInputRowId(kTextFormat, kKelBusNetPropFormat, 25);
    // The speed list edits the same Format property as the text row above, offering ready-made
    // values for it.
    page.WritePropChoiceRow(
        Lang(kTextSpeed), kKelBusNetPropFormat,
        "V_9600 Bauds=9600 Bauds|V_19200 Bauds=19200 Bauds|V_96000 Bauds=96000 Bauds", 120);
    page.WriteTextRowId(kTextCommunication, net->StatusText());
    if (net->Monitor()) {
      const uint32_t filter = net->TraceFilter();
      page.WriteFieldInputRowId(kTextKelBusTraceFilter, kKelBusFieldTraceFilter, 1,
                                filter != 0 ? KelBusVIDText(filter) : std::string(), true, 16);
    }
    // Shown as connected over total, such as "3/5"; a network that has no folder yet shows "0/0".
    int32_t sites = 0;
    int32_t connected = 0;
    if (TNodRessKelBusFolder* folder = net->Folder()) {
      for (TNod* n = folder->FirstChild(); n != nullptr; n = n->NextSibling()) {
        if (NodCast<TNodRessKelBusSite>(n) != nullptr) ++sites;
      }
      connected = folder->CountOk();
    }
    page.WriteTextRowId(kTextKelBusQuantity,
                        std::to_string(connected) + "/" + std::to_string(sites));
  }

  // Reached only from a POST with the session's token by a user at the
  // network's edit level (net_pages.h).
  bool ParseParameter(TNodNet& base, THTMLBuffer& page, std::string_view value,
                      uint8_t code) const override {
    (void)value;
    auto* net = NodCast<TNodNetKlBMaster>(&base);
    if (net == nullptr) return false;
    // Adding the first module by hand makes the folder.
    TNodRessKelBusFolder* folder = code == kKelBusCmdAdd ? net->EnsureFolder() : net->Folder();
    if (folder == nullptr) return false;
    std::string vid_text;
    std::string kind_text;
    // The filter is read on every post that carries it, whichever button was pressed. An empty
    // text switches it off.
    if (page.IsFieldKeyPosted(kKelBusFieldTraceFilter, 1, vid_text)) {
      uint32_t vid = 0;
      // A text that is no VID leaves the filter as it was.
      if (vid_text.empty()) {
        net->SetTraceFilter(0);
      } else if (KelBusVIDFromText(vid_text, vid)) {
        net->SetTraceFilter(vid);
      }
      // The string is used again for the module's VID; without the clearing, a filter text could
      // be taken for that VID when no VID field was posted.
      vid_text.clear();
    }
    page.IsFieldKeyPosted(kKelBusFieldVID, 0, vid_text);
    page.IsFieldKeyPosted(kKelBusFieldKind, 0, kind_text);
    switch (code) {
      case kKelBusCmdAdd:
        net->SetPageError(AddModule(*folder, vid_text, kind_text));
        break;
      case kKelBusCmdChangeId:
        // PickedSite gives null when no box is ticked. The ID change, copy and replacement turn
        // that into an ID error, while moving, winking and deleting then do nothing.
        net->SetPageError(ChangeId(*folder, PickedSite(*folder, page), vid_text));
        break;
      case kKelBusCmdCopy:
        net->SetPageError(KelBusCopyModule(*folder, PickedSite(*folder, page), vid_text));
        break;
      case kKelBusCmdReplace:
        net->SetPageError(KelBusReplaceModule(*folder, PickedSite(*folder, page), vid_text));
        break;
      case kKelBusCmdFind:
        // This only raises a flag that the master acts on at its next request, so the page does
        // not disturb an exchange under way.
        net->RequestInit();
        break;
      case kKelBusCmdUp:
      case kKelBusCmdDown:
        Move(*folder, PickedSite(*folder, page), code == kKelBusCmdUp);
        break;
      case kKelBusCmdWink:
        if (TNodRessKelBusSite* site = PickedSite(*folder, page)) {
          TVODRecord on;
          MakeValueBoolean(on, true);
          site->SetProperty(kKelBusSitePropWink, on);
        }
        break;
      case kKelBusCmdDelete:
        // The deletion is deferred, so the site can still be in the folder for a while; OtherSite
        // therefore tests for a pending deletion.
        if (TNodRessKelBusSite* site = PickedSite(*folder, page)) site->DeleteLater(true);
        break;
      case kKelBusCmdResetStats:
        // The network's counters and those of its sites are separate, so both are cleared.
        net->ResetStatistics();
        for (TNod* n = folder->FirstChild(); n != nullptr; n = n->NextSibling()) {
          if (auto* site = NodCast<TNodRessKelBusSite>(n)) site->ClearStatistics();
        }
        break;
      default:
        break;
    }
    // The result is false whether or not the command worked; a refusal reaches the user through
    // the page error instead.
    return false;
  }

  void MonitorPageHook(TNodNet& base, THTMLBuffer& page) const override {
    // The cast is to the shared base class, as the filter belongs to it and not to the master.
    if (auto* net = NodCast<TNodNetKlB>(&base)) net->HtmlTraceFilter(page);
  }
};

}  // namespace

void TNodNetKlB::HtmlTraceFilter(THTMLBuffer& page) const {
  if (trace_filter_ == 0) return;
  std::string text = KelBusVIDText(trace_filter_);
  // The cast away from const is there only to look the class up; nothing is changed through the
  // pointer. A network that is not a master has no folder here, so its row shows the VID without a
  // caption.
  const auto* master = NodCast<TNodNetKlBMaster>(const_cast<TNodNetKlB*>(this));
  if (TNodRessKelBusFolder* folder = master != nullptr ? master->Folder() : nullptr) {
    if (TNodRessKelBusSite* site = folder->SiteOfVID(trace_filter_)) {
      text += " (" + site->GetCaption() + ")";
    }
  }
  page.WriteTextRowId(kTextKelBusTraceFilter, text);
}

void RegisterKelBusNetPages() {
  // The registration receives a pointer, so the object is static and outlives this call.
  static const TKelBusMasterSections master;
  RegisterNetPageSections(TNodNetKlBMaster::StaticClass(), &master);
}
