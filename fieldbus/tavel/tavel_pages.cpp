// The pages of the interface module (its stack on the "Configuration" tab
// with the search button, the interface module's firmware row) and of the
// modules (release, firmware row, and for I/O modules the channel kinds on
// their "Configuration" tab). Every change is a tokened POST, asked of the
// page toolkit's one access check, by an installer: the stack and the
// channels are an installer's work.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fieldbus/kelbus/kelbus_site.h"
#include "fieldbus/tavel/tavel_interface.h"
#include "fieldbus/tavel/tavel_models.h"
#include "fieldbus/tavel/tavel_module.h"
#include "fieldbus/tavel/tavel_points.h"
#include "fieldbus/tavel/tavel_texts.h"
#include "kernel/lib/dictionary.h"
#include "tree/core/root.h"
#include "web/pages/flash_grid.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"
#include "web/toolkit/page_access.h"

namespace {

constexpr int32_t kSectionMain = 1;
constexpr int32_t kSectionStatus = 10;
constexpr int32_t kSectionModuleConfig = 13;
constexpr int32_t kSectionStack = 38;

enum : uint8_t {
  kButtonToggle = 25,  // search (stack) or update (main section)
  kButtonApply = 26,
};

constexpr uint16_t kFormPlace = 1;
constexpr uint16_t kFormCarrier = 2;

constexpr int32_t kLabelWidth = 300;
constexpr uint32_t kPicSearch = 15990;
// The flash store's file kinds of firmware: the interface module's
// (ZR31APP) and the modules' (Z9APP).
constexpr int kFileKindInterface = 10;
constexpr int kFileKindModule = 27;

// The firmware row: "---" and the store's files of that kind, the chosen
// one selected; with a file chosen that the store holds, Start. A running
// update can always be cancelled, even when its file has left the store.
void FirmwareFileRow(TRessPage& page, TNod& node, int32_t index, int kind,
                     const std::string& current, bool requested, bool with_button) {
  TFlashFileSelectOptions options;
  options.CaptionId = kTextTavelStart;
  options.Button = kButtonToggle;
  options.WithButton = with_button && !requested;
  options.Kinds = 1u << kind;
  options.Current = current;
  page.Html.PageNode = &node;
  HTMLFlashFileSelect(page.Html, FlashStoreUnder(node.Root()), kTextTavelTavelUpdate, index,
                      options);
  if (with_button && requested) {
    page.Html.WriteButtonRow({}, Lang(kTextTavelCancel), 100, kButtonToggle);
  }
}

bool MayChange(TRessPage& page, const TNod& node) {
  // The page decided whether the post is genuine (page_access) while its
  // body was there; the stack and the channels are an installer's work,
  // above the node's own edit level.
  return page.Installer() && page.Tokened() && page.UserLevel() >= int(node.EditLevel()) &&
         page_access::MayView(page.Html, node);
}

// The posted value of a form key, when posted.
bool Posted(THTMLBuffer& html, uint16_t a, uint16_t b, std::string& value) {
  const std::string key = FieldKey(a, b);
  std::string name;
  // The page walks its posted commands meanwhile: its place is kept.
  const uint32_t kept = html.Position();
  html.Seek(0);
  bool found = false;
  while (html.NextPair(name, value)) {
    if (name == key) {
      found = true;
      break;
    }
  }
  html.Seek(kept);
  return found;
}

std::string ClassLabel(int32_t class_id) {
  const TNodClass* cls = TavelPointClass(class_id);
  if (cls == nullptr) return {};
  return Lang(cls->Descriptor().Label);
}

// The module-kind select of a place: "---", then the kinds of the given
// categories in the select's order.
void ModuleKindSelect(THTMLBuffer& html, uint8_t place, uint8_t current, uint32_t categories) {
  html.BeginSelect(1, 300, false, {}, false, FieldKey(kFormPlace, place));
  html.WriteOption("0", "---", {}, current == 0);
  for (uint8_t code : kTavelKindSelectOrder) {
    if (TavelModuleClass(code) == nullptr) continue;
    if ((categories & (1u << TavelModuleCategory(code))) == 0) continue;
    html.WriteOption(std::to_string(code), Lang(kTextTavelModelLabel[code]), {}, code == current);
  }
  html.EndSelect();
}

void PlaceRow(THTMLBuffer& html, const std::string& label, uint8_t place, uint8_t current,
              uint32_t categories, bool editable) {
  html.BeginLabelRow(label, 0);
  if (editable) {
    ModuleKindSelect(html, place, current, categories);
  } else {
    html.WriteText(current != 0 ? Lang(kTextTavelModelLabel[current]) : std::string("---"));
  }
  html.EndLabelRow();
}

std::string IOPlaceLabel(uint8_t n) {
  return Lang(kTextTavelIOPlace) + std::to_string(n);
}

}  // namespace

// ---- The interface module ---------------------------------------------------------

void TNodRessTAVEL507::HtmlPageTabs(TRessPage& page) {
  TNodRessKelBusSite::HtmlPageTabs(page);
  if (page.Installer()) page.Html.WriteTabId(kTextTavelConfiguration, this, kSectionStack, 0, {});
}

void TNodRessTAVEL507::HtmlToolButtons(TRessPage& page) {
  TNodRessKelBusSite::HtmlToolButtons(page);
  if (page.Section() != kSectionStack || !page.Installer() || !page.Editable()) return;
  // While the search runs the page follows the places as they answer.
  if (search_requested_) page.Html.RefreshSecs = 4;
  page.Html.AddTitleSubmitButton(
      kPicSearch, Lang(search_requested_ ? kTextTavelStopSearch : kTextTavelLaunchSearch),
      kButtonToggle);
}

void TNodRessTAVEL507::HtmlPageSection(TRessPage& page) {
  TNodRessKelBusSite::HtmlPageSection(page);
  THTMLBuffer& html = page.Html;
  html.PageNode = this;
  const bool editable = page.Installer() && page.Editable();
  // Sections 1 and 10 go on in the table the base's rows opened.
  // A TAVEL507 takes its firmware from release 2.0 of its software on.
  const bool updatable =
      Model() != 8 || Identity().Bytes[TKelBusIdentity::kVersion] >= 0x20;
  if (page.Section() == kSectionMain && page.Installer() && updatable) {
    html.WriteSectionRow(Lang(kTextTavelUpdateOf) + " " + UpToDateName());
    FirmwareFileRow(page, *this, kTavelIfPropFileUpd, kFileKindInterface, file_upd_,
                    update_requested_, editable);
    if (fw_result_ != 0) {
      html.WriteTextRowId(kTextTavelFirmwareResult,
                          TavelFirmwareResultText(fw_result_, UpToDateName()));
    }
    return;
  }
  if (page.Section() != kSectionStack || !page.Installer()) return;
  // The search is the title bar's button (HtmlToolButtons).
  html.BeginFormTable(kLabelWidth, 0);
  html.WriteSectionRowId(kTextTavelPlaces);
  html.BeginLabelRow(Lang(kTextTavelFixedConnector), 0);
  if (carrier_reported_ && Connected()) {
    html.WriteText(TavelCarrierName(MotherKind()));
  } else if (editable) {
    html.BeginSelect(1, 300, false, {}, false, FieldKey(kFormCarrier, 0));
    html.WriteOption("0", "---", {}, MotherKind() == 0);
    for (uint8_t c : kTavelCarrierSelectOrder) {
      html.WriteOption(std::to_string(c), TavelCarrierName(c), {}, c == MotherKind());
    }
    html.EndSelect();
  } else {
    html.WriteText(TavelCarrierName(MotherKind()));
  }
  html.EndLabelRow();
  const TTavelConfig codes = Config();
  const uint8_t carrier = MotherKind();
  const bool power_place = carrier == 1 || carrier == 3 || carrier == 4 || carrier == 6 ||
                           carrier == 8 || !CarrierKnown() || carrier == 0 || carrier == 2;
  html.WriteTextRowId(kTextTavelInterface, Lang(kTextTavelInterfaceLabel));
  if (carrier == 1) {
    PlaceRow(html, Lang(kTextTavelExtra2), 8, codes[7], 0, editable);
    PlaceRow(html, Lang(kTextTavelExtra1), 9, codes[8],
             (1u << kTavelCategorySecondaryPower), editable);
  }
  if (power_place) {
    PlaceRow(html, Lang(kTextTavelPowerPlace), kTavelPowerPlace, codes[9],
             (1u << kTavelCategoryPower), editable);
  }
  for (uint8_t p = 1; p <= TavelCarrierPlaces(carrier); ++p) {
    PlaceRow(html, IOPlaceLabel(p), p, codes[p - 1], (1u << kTavelCategoryIO), editable);
  }
  if (editable) html.WriteButtonRow({}, Lang(kTextTavelApply), 100, kButtonApply);
  html.EndTable();
}

bool TNodRessTAVEL507::HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) {
  if (TNodRessKelBusSite::HandleFormAction(page, argument, code)) return true;
  if (!MayChange(page, *this)) return false;
  if (argument == kSectionMain && code == kButtonToggle) {
    update_requested_ = !update_requested_;
  } else if (argument == kSectionStack && code == kButtonToggle) {
    ToggleSearch();
  } else if (argument == kSectionStack && code == kButtonApply) {
    std::string value;
    if (Posted(page.Html, kFormCarrier, 0, value)) {
      TVODRecord rec;
      MakeValueLong(rec, std::clamp(std::atoi(value.c_str()), 0, int{kTavelCarrierMax}));
      SetProperty(kTavelIfPropMotherKind, rec);
    }
    for (uint8_t p = 1; p <= kTavelPlaces; ++p) {
      if (!Posted(page.Html, kFormPlace, p, value)) continue;
      EnsureModule(p, static_cast<uint8_t>(std::clamp(std::atoi(value.c_str()), 0, 255)), true);
    }
  }
  return false;
}

// ---- Modules --------------------------------------------------------------------

void TNodRessTAVEL::HtmlPageSection(TRessPage& page) {
  TNodRess::HtmlPageSection(page);
  THTMLBuffer& html = page.Html;
  html.PageNode = this;
  if (page.Section() == kSectionStatus) {
    page.StatusRow(*this, true);
    // Rows of the table the base's status row opened.
    if (identification_.Version != 0 || connected_) {
      html.WriteTextRowId(kTextTavelVID, KelBusVIDText(identification_.VID));
      html.WriteTextRowId(identification_.BootMode() ? kTextTavelBoot : kTextTavelSoftware,
                          TavelVersionText(identification_.Version));
    }
    return;
  }
  if (page.Section() != kSectionMain || identification_.Version == 0) return;
  html.WriteSectionRowId(kTextTavelRelease);
  html.WriteTextRowId(kTextTavelVID, KelBusVIDText(identification_.VID));
  html.WriteTextRowId(identification_.BootMode() ? kTextTavelBoot : kTextTavelSoftware,
                      TavelVersionText(identification_.Version));
  if (fw_result_ != 0) {
    html.WriteTextRowId(kTextTavelFirmwareResult, TavelFirmwareResultText(fw_result_, {}));
  }
  FirmwareResultSeen();
  if (update_allowed_ && page.Installer()) {
    FirmwareFileRow(page, *this, kTavelPropFileUpd, kFileKindModule, file_upd_,
                    update_requested_, connected_ && page.Editable());
  }
}

bool TNodRessTAVEL::HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) {
  if (TNodRess::HandleFormAction(page, argument, code)) return true;
  if (argument == kSectionMain && code == kButtonToggle && MayChange(page, *this)) {
    update_requested_ = !update_requested_;
  }
  return false;
}

void TNodRessTAVELIO::HtmlPageTabs(TRessPage& page) {
  TNodRessTAVEL::HtmlPageTabs(page);
  if (page.Installer()) {
    page.Html.WriteTabId(kTextTavelConfiguration, this, kSectionModuleConfig, 0, {});
  }
}

void TNodRessTAVELIO::HtmlPageSection(TRessPage& page) {
  TNodRessTAVEL::HtmlPageSection(page);
  if (page.Section() != kSectionModuleConfig || !page.Installer()) return;
  THTMLBuffer& html = page.Html;
  html.PageNode = this;
  const bool editable = page.Editable();
  html.BeginFormTable(kLabelWidth, 0);
  html.WriteSectionRowId(kTextTavelResourceKind);
  for (size_t n = 1; n <= layout_.Count; ++n) {
    const TTavelChannel& c = layout_.Channels[n - 1];
    if (IsThreePoint(n - 1)) {
      html.WriteTextRow(Lang(kTextTavelIO) + std::to_string(n), "---");
      continue;
    }
    const std::string label =
        c.Point != nullptr ? std::string(c.Point->GetName().View())
                           : Lang(kTextTavelIO) + std::to_string(n);
    html.BeginLabelRow(label, 0);
    if (!editable) {
      html.WriteText(c.Chosen != 0 ? ClassLabel(c.Chosen) : std::string("---"));
      html.EndLabelRow();
      continue;
    }
    html.BeginSelect(1, 300, false, {}, false, FieldKey(kFormPlace, static_cast<uint16_t>(n)));
    html.WriteOption("0", "---", {}, c.Chosen == 0);
    for (int32_t id : c.Candidates) {
      if (id == 0 || TavelPointClass(id) == nullptr) continue;
      int32_t one = id;
      std::string value = TavelIOKindText(&one, 1);
      value.pop_back();  // the "|"
      html.WriteOption(value, ClassLabel(id), {}, id == c.Chosen);
    }
    html.EndSelect();
    html.EndLabelRow();
  }
  if (editable) html.WriteButtonRow({}, Lang(kTextTavelApply), 100, kButtonApply);
  html.EndTable();
}

bool TNodRessTAVELIO::HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) {
  if (TNodRessTAVEL::HandleFormAction(page, argument, code)) return true;
  if (argument != kSectionModuleConfig || code != kButtonApply || !MayChange(page, *this)) {
    return false;
  }
  std::string value;
  for (size_t n = 1; n <= layout_.Count; ++n) {
    if (!Posted(page.Html, kFormPlace, static_cast<uint16_t>(n), value)) continue;
    ChooseChannel(n, TavelIOKindField(value, 0));
  }
  return false;
}
