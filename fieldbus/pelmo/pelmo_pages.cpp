// The energy meter's page: the firmware row on the main section, the
// Bluetooth link and the PIN on "Bluetooth", the voltage source and the
// three measuring groups on "Parameters". Every change is a tokened POST
// asked of the page toolkit's one access check; the PIN's field is a
// password field that is never filled in.
#include <string>

#include "fieldbus/energy/energy_node.h"
#include "fieldbus/energy/energy_texts.h"
#include "fieldbus/pelmo/pelmo_meter.h"
#include "fieldbus/pelmo/pelmo_texts.h"
#include "kernel/flash/flash_store.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "tree/core/root.h"
#include "web/pages/flash_grid.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"
#include "web/toolkit/page_access.h"

namespace {

// Section and action numbers travel through the page and come back in HandleFormAction, which
// matches the pair, so a number changed here changes the tabs, the buttons and the handler
// together.
constexpr int32_t kSectionMain = 1;
constexpr int32_t kSectionBluetooth = 11;
constexpr int32_t kSectionParameters = 13;
constexpr int32_t kLabelWidth = 300;
constexpr uint32_t kFlashKindZ9App = 27;

enum : uint8_t {
  kActionUpdate = 25,
  kActionToggle = 26,
  kActionPin = 27,
};
constexpr uint16_t kKeyPin = 1;

// Searches depth first and returns the node itself or the first store met below it. A null node,
// or a tree without a store, gives null, which the firmware row is then handed as it is.
TNodFlashDisk* FlashStoreBelow(TNod* node) {
  if (node == nullptr) return nullptr;
  if (auto* store = NodCast<TNodFlashDisk>(node)) return store;
  for (TNod* child = node->FirstChild(); child != nullptr; child = child->NextSibling()) {
    if (TNodFlashDisk* store = FlashStoreBelow(child)) return store;
  }
  return nullptr;
}

// Builds one entry of a choice list, with "#" in front of the current one: value 1, caption "U2"
// and current 1 give "#1=U2", while current 0 gives "1=U2". Callers join the entries with "|".
std::string Choice(int value, const std::string& caption, int current) {
  return (value == current ? "#" : "") + std::to_string(value) + "=" + caption;
}

// A property that cannot be read counts as 0, so the first choice is then the marked one.
int Small(TNod& node, int32_t index) {
  TVODRecord rec;
  return node.GetProperty(index, rec) ? ValueAsLong(rec) : 0;
}

// A select of property n inside an open label row, or its caption alone.
void PropSelect(THTMLBuffer& html, TNod& owner, int32_t n, const std::string& choices, bool enabled) {
  TNod* prop = owner.PropertyNode(n);
  if (prop == nullptr) return;
  if (enabled) {
    html.WriteNodChoiceSelect(choices, 170, prop);
    return;
  }
  // The selected caption as text.
  const size_t mark = choices.find('#');
  std::string shown;
  // In "0=U1|#1=U2|2=U3" the mark is at 5, its "=" at 7 and the next "|" at 10, so two characters
  // from 8 give "U2". The last entry has no "|" after it and runs to the end; a list without a
  // mark leaves the text empty.
  if (mark != std::string::npos) {
    const size_t eq = choices.find('=', mark);
    const size_t bar = choices.find('|', mark);
    shown = choices.substr(eq + 1, bar == std::string::npos ? std::string::npos : bar - eq - 1);
  }
  html.WriteLabel(shown, false, true);
  html.WriteMarkup(" ");
}

}  // namespace

void TNodRessKelBusPelmo::HtmlPageTabs(TRessPage& page) {
  TNodRessKelBusSite::HtmlPageTabs(page);
  page.Html.WriteTabId(kTextPelmoBluetooth, this, kSectionBluetooth, 0, {});
  // HtmlPageSection tests for the installer again, because a section number can be asked for
  // without its tab being drawn.
  if (page.Installer()) {
    page.Html.WriteTabId(kTextEnergyParameters, this, kSectionParameters, 0, {});
  }
}

void TNodRessKelBusPelmo::HtmlPageSection(TRessPage& page) {
  TNodRessKelBusSite::HtmlPageSection(page);
  THTMLBuffer& html = page.Html;
  html.PageNode = this;
  // Installer settings use this flag; the Bluetooth switch below asks only for page.Editable(), as
  // it is open to other users too.
  const bool editable = page.Installer() && page.Editable();
  switch (page.Section()) {
    case kSectionMain: {
      // An outcome is shown until the page is opened again.
      PageShown();
      if (!page.Installer()) return;
      TFlashFileSelectOptions options;
      options.CaptionId = kTextEnergyStart;
      options.Caption2Id = kTextEnergyCancel;
      // One button both starts and cancels: its caption follows the pending request, and its
      // single action ends in ToggleUpdate.
      options.UseCaption2 = fw_request_;
      options.Button = kActionUpdate;
      options.WithButton = editable;
      // Kinds is a bit mask, so kind 27 is passed as bit 27 and other kinds of file stay out of
      // the list.
      options.Kinds = 1u << kFlashKindZ9App;
      options.Current = file_upd_;
      HTMLFlashFileSelect(html, FlashStoreBelow(Root()), kTextPelmoUpdate, kPelmoPropFileUpd,
                          options);
      return;
    }
    case kSectionBluetooth:
      html.BeginFormTable(kLabelWidth, 0);
      // State and switch are shown only while the meter is connected; the PIN field below stays
      // visible without a connection, but its button does not.
      if (Connected()) {
        html.WriteSectionRowId(kTextPelmoConnection);
        html.WriteTextRowId(kTextEnergyStatus, Lang(run_ble_ ? kTextPelmoOn : kTextPelmoOff));
        if (page.Editable()) {
          html.WriteButtonRow({}, Lang(run_ble_ ? kTextPelmoSwitchOff : kTextPelmoSwitchOn), 150,
                              kActionToggle);
        }
      }
      if (page.Installer()) {
        html.WriteSectionRowId(kTextPelmoPin);
        // Write-only: the field starts empty whatever waits to be sent.
        html.BeginLabelRow(Lang(kTextPelmoNewPin), 0);
        // HandleFormAction looks the PIN up under this same pair of key and property, so the two
        // places must change together.
        html.WriteLabelledInput(6, true, {}, FieldKey(kKeyPin, uint16_t(kPelmoPropCode)), {},
                                !editable);
        html.EndLabelRow();
        if (editable && Connected()) html.WriteButtonRow({}, Lang(kTextPelmoModify), 150, kActionPin);
      }
      html.EndTable();
      return;
    case kSectionParameters:
      // HtmlParametersSection tests only whether the page is editable, so the installer test has
      // to stay here.
      if (page.Installer()) HtmlParametersSection(page);
      return;
    default:
      return;
  }
}

// Draws the voltage source, then for each group its network, its phase count when single-phase,
// its loop types and its voltage references. The stored settings decide which rows follow, so a
// changed choice shows its dependent rows when the page is next drawn. Per-channel properties lie
// at base + 3 * g + k: group index 2, channel index 1 is base + 7.
void TNodRessKelBusPelmo::HtmlParametersSection(TRessPage& page) {
  THTMLBuffer& html = page.Html;
  const bool editable = page.Editable();
  html.BeginFormTable(kLabelWidth, 0);
  html.WritePropChoiceRow(Lang(kTextPelmoVoltageSource), kPelmoPropVirtVolt,
                          Choice(0, Lang(kTextPelmo3U), virtual_voltage_ ? 1 : 0) + "|" +
                              Choice(1, Lang(kTextPelmoVirtual), virtual_voltage_ ? 1 : 0),
                          200);
  const std::string loops[3] = {Lang(kTextPelmoLoop90), Lang(kTextPelmoLoop500),
                                Lang(kTextPelmoLoop2000)};
  // Stays true until a three-phase group has drawn its references. Only that first group may edit
  // them; later three-phase groups show theirs as text.
  bool first_three = true;
  for (int g = 0; g < 3; ++g) {
    // Group index 1 gives a = 4, hence the heading "(I4, I5, I6)".
    const int a = 3 * g + 1;
    html.WriteSectionRow(Lang(kTextPelmoGroup) + " " + IntToText(g + 1) + " (I" + IntToText(a) +
                         ", I" + IntToText(a + 1) + ", I" + IntToText(a + 2) + ")");
    const int network = network_[size_t(g)];
    html.WritePropChoiceRow(Lang(kTextPelmoNetwork), kPelmoPropSectorType + g,
                            Choice(0, Lang(kTextPelmoUnused), network) + "|" +
                                Choice(1, Lang(kTextPelmoThree), network) + "|" +
                                Choice(2, Lang(kTextPelmoSingle), network),
                            200);
    if (network == 0) continue;
    // A three-phase group takes all three channels whatever phase count is stored; a single-phase
    // group takes the stored count.
    const int used = network == 1 ? 3 : phases_[size_t(g)];
    if (network == 2) {
      const int count = phases_[size_t(g)];
      html.WritePropChoiceRow(Lang(kTextPelmoPhases), kPelmoPropPhaseCount + g,
                              Choice(1, "1", count) + "|" + Choice(2, "2", count) + "|" +
                                  Choice(3, "3", count),
                              80);
    }
    html.BeginLabelRow(Lang(kTextPelmoLoopType), 0);
    for (int k = 0; k < used; ++k) {
      const int32_t n = kPelmoPropSensorType + 3 * g + k;
      const int current = Small(*this, n);
      std::string choices;
      // The group's first loop decides what the others may be: with type 0 first they offer only
      // type 0, otherwise only types 1 and 2. This keeps the two families from being mixed within
      // a group.
      if (k == 0) {
        choices = Choice(0, loops[0], current) + "|" + Choice(1, loops[1], current) + "|" +
                  Choice(2, loops[2], current);
      } else if (loop_[size_t(3 * g)] == 0) {
        choices = Choice(0, loops[0], current);
      } else {
        choices = Choice(1, loops[1], current) + "|" + Choice(2, loops[2], current);
      }
      // In a three-phase group only the first loop can be edited and the others appear as
      // captions; single-phase loops are each editable.
      PropSelect(html, *this, n, choices, editable && (k == 0 || network == 2));
    }
    html.EndLabelRow();
    // With the virtual source there is no measured voltage to refer to. Skipping first_three here
    // does no harm, since no group draws references in that case.
    if (virtual_voltage_) continue;
    html.BeginLabelRow(Lang(kTextPelmoReference), 0);
    const bool references = network == 2 || first_three;
    for (int k = 0; k < used; ++k) {
      const int32_t n = kPelmoPropMapU + 3 * g + k;
      const int current = Small(*this, n);
      PropSelect(html, *this, n,
                 Choice(0, "U1", current) + "|" + Choice(1, "U2", current) + "|" +
                     Choice(2, "U3", current),
                 editable && references);
    }
    html.EndLabelRow();
    if (network == 1) first_three = false;
  }
  html.EndTable();
}

bool TNodRessKelBusPelmo::HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) {
  // The base class gets the post first, and what it takes never reaches the actions below.
  if (TNodRessKelBusSite::HandleFormAction(page, argument, code)) return true;
  // This one check stands before all three actions, so a new action belongs below it.
  if (!page_access::MayPostChange(page.Html, *this)) return false;
  if (argument == kSectionMain && code == kActionUpdate && page.Installer()) {
    ToggleUpdate();
  } else if (argument == kSectionBluetooth && code == kActionToggle) {
    // No installer test, in step with the button, which is drawn for any user with an editable
    // page.
    RequestBluetoothToggle();
  } else if (argument == kSectionBluetooth && code == kActionPin && page.Installer()) {
    // The PIN is an installer's setting.
    std::string value;
    // An empty field means no new PIN, so pressing the button with nothing typed neither clears
    // the stored one nor starts a send.
    if (page.Html.IsFieldKeyPosted(kKeyPin, uint16_t(kPelmoPropCode), value) && !value.empty()) {
      TVODRecord rec;
      MakeValueString(rec, value);
      // The PIN is stored before the send is requested, so the request never goes ahead of its
      // value.
      SetProperty(kPelmoPropCode, rec);
      RequestPinSend();
    }
  }
  return false;
}
