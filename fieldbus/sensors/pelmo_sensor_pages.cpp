// The sensor pages: the release rows, wink and firmware rows of every
// sensor; the measure, network and maintenance sections of the current
// sensors. Every change is a tokened POST that asks the page toolkit's one
// access check; the installer's settings need level 3.
#include <string>

#include "fieldbus/sensors/ov_sensor.h"
#include "fieldbus/sensors/pelmo_sensor.h"
#include "fieldbus/sensors/sensor_texts.h"
#include "kernel/flash/flash_store.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "tree/core/root.h"
#include "web/pages/flash_grid.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"

namespace {

constexpr int32_t kPelmoSectionMain = 1;
constexpr int32_t kPelmoSectionStatus = 10;
constexpr int32_t kPelmoSectionParameters = 38;
constexpr int32_t kSectionMaintenance = 39;
constexpr int32_t kPelmoLabelWidth = 300;
constexpr uint32_t kPelmoFlashKindZR31HEX = 11;
constexpr uint32_t kPicInitStats = 15990;

// Codes of the posted buttons. Code 25 serves two of them: with the main section as argument it
// toggles the firmware update, with the maintenance section it asks for the statistics reset, so a
// handler has to test the argument as well as the code.
enum : uint8_t {
  kActionUpdate = 25,
  kActionReplace = 26,
  kActionInitStats = 39,
};

// Walks the tree depth first, the node itself before its children, and returns the first flash
// store it meets. A null node or a subtree without a store gives null, and the sensor page then
// leaves out the firmware select.
TNodFlashDisk* FlashStoreBelow(TNod* node) {
  if (node == nullptr) return nullptr;
  if (auto* store = NodCast<TNodFlashDisk>(node)) return store;
  for (TNod* child = node->FirstChild(); child != nullptr; child = child->NextSibling()) {
    if (TNodFlashDisk* store = FlashStoreBelow(child)) return store;
  }
  return nullptr;
}

// Builds one item of a choice list, with # in front of the item selected now: value 2 gives
// "#2=caption" when current is 2 and "2=caption" when it is 1.
std::string Choice(int value, const std::string& caption, int current) {
  return (value == current ? "#" : "") + std::to_string(value) + "=" + caption;
}

// "a|b|c" of a list text as choices from first on.
std::string Choices(uint32_t list, int first, int count, int current, int first_field = 1) {
  std::string out;
  // Values and text fields count from separate starts: with first 1 and first_field 2, as the
  // range row asks, value 1 takes field 2 and value 4 takes field 5.
  for (int i = 0; i < count; ++i) {
    if (!out.empty()) out += "|";
    out += Choice(first + i, PelmoTextField(list, first_field + i), current);
  }
  return out;
}

}  // namespace

TNodFlashDisk* PelmoFlashStore(TNod* node) { return FlashStoreBelow(node); }

// ---- Every sensor -------------------------------------------------------------------

void TNodRessPelmoBasic::HtmlPageTabs(TRessPage& page) {
  TNodRess::HtmlPageTabs(page);
  // Class 157, the number TNodRessPelmo105 gives in its Describe, has no parameters tab. The
  // classes derived from it have numbers of their own and keep the tab.
  if (page.Installer() && ClassID() != 157) {
    page.Html.WriteTabId(kTextPelmoParameters, this, kPelmoSectionParameters, 0, {});
  }
}

void TNodRessPelmoBasic::HtmlToolButtons(TRessPage& page) {
  TNodRess::HtmlToolButtons(page);
  if (page.Installer() && page.Editable()) {
    page.Html.AddTitleSubmitButton(kPicInitStats, Lang(kTextPelmoInitStats), kActionInitStats);
  }
}

void TNodRessPelmoBasic::HtmlPageSection(TRessPage& page) {
  TNodRess::HtmlPageSection(page);
  THTMLBuffer& html = page.Html;
  html.PageNode = this;
  if (page.Section() == kPelmoSectionStatus) {
    html.BeginFormTable(kPelmoLabelWidth, 0);
    html.WriteTextRowId(kTextPelmoStatus, StatusValueText());
    html.EndTable();
    return;
  }
  // A VID of -1 is the initial value, before a sensor was identified; there is no release, wink or
  // firmware row to show then.
  if (page.Section() != kPelmoSectionMain || vid_ == -1) return;
  // The status section has returned above without this call, so drawing that section does not make
  // a finished firmware result disappear.
  PageShown();
  html.BeginFormTable(kPelmoLabelWidth, 0);
  html.WriteSectionRowId(kTextPelmoRelease);
  html.WriteTextRowId(kTextPelmoVID, SerialToText(uint32_t(vid_)));
  if (!boot_mode_) {
    html.WriteTextRowId(kTextPelmoRelease, PelmoVersionText(firmware_version_) + " (" +
                                               Lang(PelmoTypeLabelId(type_code_)) + ")");
  }
  const bool editable = page.Editable();
  if (connected_) {
    html.WritePropChoiceRow(Lang(kTextPelmoWink), kPelmoPropWink,
                            Choice(0, "---", wink_ ? 1 : 0) + "|" + Choice(1, Lang(kTextPelmoWink), wink_ ? 1 : 0),
                            120);
  }
  html.EndTable();
  if (connected_ && page.Installer()) {
    if (TNodFlashDisk* store = FlashStoreBelow(Root())) {
      TFlashFileSelectOptions options;
      options.CaptionId = kTextPelmoStart;
      options.Caption2Id = kTextPelmoCancel;
      // While an update is requested the button carries the cancel caption. The posted action is
      // the same in both cases, and HandleFormAction reverses the request.
      options.UseCaption2 = firmware_requested_;
      options.Button = kActionUpdate;
      options.WithButton = editable;
      // Kinds is a bit mask with one bit per file kind: 1 shifted left by 11 gives 2048, which
      // selects this one kind.
      options.Kinds = 1u << kPelmoFlashKindZR31HEX;
      options.Current = file_upd_;
      HTMLFlashFileSelect(html, store, kTextPelmoUpdateSensor, kPelmoPropFileUpd, options);
    }
  }
}

bool TNodRessPelmoBasic::HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) {
  if (TNodRess::HandleFormAction(page, argument, code)) return true;
  // The counter reset does not test the argument, since its button is a tool button of the page
  // and not part of a section. The firmware action below is taken from the main section only.
  if (code == kActionInitStats && page.MayPostSetting(*this, 3)) {
    StoreLong(kPelmoPropCountExchange, 0, count_exchange_);
  } else if (argument == kPelmoSectionMain && code == kActionUpdate && page.MayPostSetting(*this, 3)) {
    // Asks for the opposite of the present state: a post while an update is requested cancels it,
    // otherwise the file chosen in file_upd_ is requested.
    RequestFirmware(!firmware_requested_, file_upd_);
  }
  return false;
}

// ---- Current sensors ------------------------------------------------------------------

void TNodRessOVSensor::HtmlPageTabs(TRessPage& page) {
  TNodRessPelmoBasic::HtmlPageTabs(page);
  if (page.Installer()) page.Html.WriteTabId(kTextPelmoMaintenance, this, kSectionMaintenance, 0, {});
}

void TNodRessOVSensor::HtmlEventSection(TRessPage& page, bool editable) {
  TNodRessPelmoBasic::HtmlEventSection(page, editable);
  THTMLBuffer& html = page.Html;
  html.PageNode = this;
  html.BeginFormTable(kPelmoLabelWidth, 0);
  html.WriteSectionRowId(kTextPelmoOtherEvents);
  // Here n is the property the row stands for, with 0 as off and 1 as on; HandleFormAction has no
  // action code for these switches.
  const auto toggle = [&](uint32_t label, int32_t n, bool on) {
    html.WritePropChoiceRow(Lang(label), n, Choice(0, "---", on ? 1 : 0) + "|" + Choice(1, "OK", on ? 1 : 0), 80);
  };
  toggle(kTextPelmoEvQuality, kOvPropEvStepState, ev_step_state_);
  toggle(kTextPelmoEvStats, kOvPropEvCptError, ev_cpt_error_);
  html.EndTable();
}

void TNodRessOVSensor::HtmlPageSection(TRessPage& page) {
  TNodRessPelmoBasic::HtmlPageSection(page);
  THTMLBuffer& html = page.Html;
  html.PageNode = this;
  if (!page.Installer()) return;
  if (page.Section() == kPelmoSectionParameters) {
    // Sector type 0 gets the mode row below instead of a phase count row, so drawing this section
    // puts the count back to 3 whatever was chosen under type 1.
    if (sector_type_ == 0) phase_count_ = 3;
    html.BeginFormTable(kPelmoLabelWidth, 0);
    html.WriteSectionRowId(kTextPelmoMeasure);
    html.WritePropChoiceRow(Lang(kTextPelmoCycle), kPelmoPropCycleKind,
                            Choices(kTextPelmoCycleKinds, 1, 3, CycleKind()), 170);
    html.WriteSectionRowId(kTextPelmoNetwork);
    html.WritePropChoiceRow(Lang(kTextPelmoType), kOvPropSectorType,
                            Choices(kTextPelmoSectors, 0, 2, sector_type_), 170);
    if (sector_type_ == 1) {
      html.WritePropChoiceRow(Lang(kTextPelmoPhaseCount), kOvPropPhaseCount,
                              Choice(1, "1", phase_count_) + "|" + Choice(2, "2", phase_count_) + "|" +
                                  Choice(3, "3", phase_count_),
                              80);
    } else {
      html.WritePropChoiceRow(Lang(kTextPelmoMode), kOvPropMode, Choices(kTextPelmoModes, 0, 2, mode_), 170);
    }
    if (TypeCode() == 4) {
      html.WritePropChoiceRow(Lang(kTextPelmoRange), kOvPropRange,
                              Choices(kTextPelmoRanges, 1, 4, range_, 2), 170);
    }
    html.EndTable();
  } else if (page.Section() == kSectionMaintenance) {
    html.BeginFormTable(kPelmoLabelWidth, 0);
    html.WriteSectionRowId(kTextPelmoIndicators);
    // Name i labels Indicator(i), so this order must follow the indicators. With a larger
    // kOvIndicatorCount the array would still compile and leave label id 0 for the added rows.
    static constexpr uint32_t kNames[kOvIndicatorCount] = {
        kTextPelmoInd1, kTextPelmoInd2, kTextPelmoInd3, kTextPelmoInd4,
        kTextPelmoInd5, kTextPelmoInd6, kTextPelmoInd7};
    for (int i = 0; i < kOvIndicatorCount; ++i) {
      html.WriteTextRow(Lang(kNames[i]), std::to_string(Indicator(i)));
    }
    const bool editable = page.Editable();
    // The reset needs a connected sensor whose firmware level is at least kOvStatsResetFirmware.
    // RefreshSecs is set while the request waits, so that the page follows it.
    if (Connected() && PelmoVersionLevel(FirmwareVersion()) >= kOvStatsResetFirmware && editable) {
      if (stats_init_request_) html.RefreshSecs = 2;
      html.WriteButtonRow({}, Lang(kTextPelmoInitialize), 150, kActionUpdate);
    }
    // Replacement is offered only while the sensor is neither connected nor in boot mode. In
    // replace mode the heading changes to waiting for a new one and the same button cancels.
    if (!BootMode() && !Connected()) {
      html.WriteSectionRowId(replace_mode_ ? kTextPelmoWaitNew : kTextPelmoReplace);
      if (replace_mode_) html.RefreshSecs = 2;
      if (editable) {
        html.WriteButtonRow({}, Lang(replace_mode_ ? kTextPelmoCancel : kTextPelmoEnable), 150,
                            kActionReplace);
      }
    }
    html.EndTable();
  }
}

bool TNodRessOVSensor::HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) {
  // A post from this section ends here once access is granted, so code 25 does not reach the base.
  // A refused post goes on to the base, whose firmware action wants the main section as argument
  // and so does not run.
  if (argument == kSectionMaintenance && page.MayPostSetting(*this, 3)) {
    if (code == kActionUpdate) stats_init_request_ = true;
    if (code == kActionReplace) replace_mode_ = !replace_mode_;
    return false;
  }
  return TNodRessPelmoBasic::HandleFormAction(page, argument, code);
}

// ---- Host routines ------------------------------------------------------------------------

void PelmoHtmlChannelTable(TRessPage& page, TPelmoSlots& slots, int channel_count, int type_count) {
  THTMLBuffer& html = page.Html;
  const bool editable = page.Editable();
  // TPelmoSlots has six places, so the rows stop at channel 6 even when channel_count is larger.
  for (int channel = 1; channel <= channel_count && channel <= 6; ++channel) {
    int slot = channel;
    TNodRessPelmoBasic* sensor = nullptr;
    for (int i = 1; i <= 6; ++i) {
      // Rows follow the channel a sensor is on, which can differ from its slot: a sensor of slot 2
      // on channel 5 appears in row 5, and its field key carries slot 2. If two sensors report the
      // same channel, the lower slot is shown.
      if (slots.At(i) != nullptr && slots.At(i)->Channel() == channel) {
        slot = i;
        sensor = slots.At(i);
        break;
      }
    }
    // Type 0 stands for an empty channel and also for a sensor whose type code is still 0; both
    // select the "---" choice.
    const int current = sensor != nullptr ? sensor->TypeCode() : 0;
    html.BeginLabelRow(Lang(kTextPelmoChannel) + " " + std::to_string(channel), 0);
    if (editable) {
      std::string choices = Choice(0, "---", current);
      for (int t = 1; t <= type_count; ++t) choices += "|" + Choice(t, Lang(PelmoTypeLabelId(uint8_t(t))), current);
      html.WriteChoiceSelect(choices, 300, FieldKey(1, uint16_t(slot)));
    } else {
      html.WriteLabel(current == 0 ? std::string("---") : Lang(PelmoTypeLabelId(uint8_t(current))), false, true);
    }
    if (sensor != nullptr) {
      if (sensor->TypeState() == 2) {
        html.WriteMarkup(" ");
        html.WriteLabel("(" + Lang(kTextPelmoTypeMismatch) + ")", false, true);
      }
      html.WriteMarkup(" ");
      html.WriteLabel(sensor->GetCaption(), false, true);
    }
    html.EndLabelRow();
  }
}
