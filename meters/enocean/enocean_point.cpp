/*
 * Holds what radio device points have in common: the sender address, when and how often the device
 * was heard, its radio level and its profile. DecodeTelegram stores the level of a telegram and
 * CountReception the time and count; Cycle then compares that time with the watchdog to decide
 * whether the device is unconnected, and raises the fault if needed. Property access tries the
 * Props table first and falls back to the import/export base class. The page methods add their
 * rows after those of the base class.
 */
#include "meters/enocean/enocean_point.h"

#include <algorithm>

#include "kernel/lib/clock.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/dictionary.h"
#include "meters/enocean/enocean_address.h"
#include "meters/enocean/enocean_decode.h"
#include "meters/enocean/enocean_node_ids.h"
#include "resources/ress_ids.h"
#include "resources/ress_page.h"
#include "tree/core/node_props.h"
#include "tree/values/pins.h"
#include "tree/values/typed_props.h"
#include "web/toolkit/html_buffer.h"

BRIXY_NOD_CLASS_DEFINE(TNodRessIEEOM, TNodRessImportExport_)

namespace {

constexpr uint8_t kFlags = kPropFlagsStored;
// Used both to write the reception date and to parse it back, so the two directions have to keep
// the same format.
constexpr int kDateFormat = 8;
constexpr int32_t kCountMax = 2147483647;
// Import/export options 0x10 and 0x200 (Part of the point's contract).
constexpr int32_t kEnoIEMode = 0x10 | 0x200;

std::string Hashed(uint32_t text_id) { return "#" + Lang(text_id) + "#"; }

}  // namespace

// Builds the choice list of an input, numbering captions from 0 and putting # before the current
// one. Captions Off and On with current 1 give "0=Off|#1=On". A current value outside the list
// marks none.
std::string EnOceanChoices(std::initializer_list<std::string> captions, int current) {
  std::string choices;
  int value = 0;
  for (const std::string& caption : captions) {
    if (!choices.empty()) choices += '|';
    if (value == current) choices += '#';
    choices += std::to_string(value++) + "=" + caption;
  }
  return choices;
}

const TPropTable<TNodRessIEEOM>& TNodRessIEEOM::Props() {
  using P = TProps<TNodRessIEEOM>;
  using T = TNodRessIEEOM;
  constexpr auto kLong = &TNodPropVirtualLong::StaticClass;
  static constexpr TPropRow<T> kRows[] = {
      P::Computed(PropByHand(kEnoPropRxDate),
                  [](T& n, TVODRecord& rec) {
                    // Zero stands for never heard and is shown as an empty text. The time is kept
                    // in UTC and turned into local time only for the text.
                    MakeValueString(rec, n.last_rx_ == 0 ? std::string()
                                                         : FormatSecsOrEmpty(UTCToLocal(n.last_rx_), kDateFormat));
                    return true;
                  },
                  // Read back from the structure file only: a restarted
                  // station still knows when each device last spoke.
                  [](T& n, int32_t index, const TVODRecord& rec) {
                    // The stored text is local time, so it is converted back to UTC. A text that
                    // does not parse to a time above zero is stored as 0, which is never heard.
                    const int32_t local = ParseSecs(ValueAsText(rec), kDateFormat);
                    TVODRecord secs;
                    MakeValueLong(secs, local > 0 ? LocalToUTC(local) : 0);
                    n.PutLong(index, secs, n.last_rx_);
                    return true;
                  }),
      P::Long(PropByHand(kEnoPropRxCount), &T::rx_count_, 0, kCountMax),
      P::Long({kEnoPropWatchDog, kLong, kFlags, kTextEnoPropWatchDog}, &T::watchdog_, kEnOceanWatchDogMin,
              kEnOceanWatchDogMax),
      P::Long({kEnoPropTProfile, kLong, kFlags, kTextEnoPropTProfile}, &T::tprofile_, 0, 255),
      P::Long({kEnoPropTType, kLong, kFlags, kTextEnoPropTType}, &T::ttype_, 0, 255),
      P::Long({kEnoPropTManufacturer, kLong, kFlags, kTextEnoPropTManufacturer}, &T::tmanufacturer_, 0, 2047),
      P::Short({kEnoPropRadioLevel, &TNodPropVirtualShort::StaticClass, kFlags, kTextEnoPropRadioLevel},
               &T::radio_level_, 0, 255),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

namespace {

// Gives the position of the class in kEnoPictureOrder, or -1 if it is not listed. Both picture
// functions count from this position, so moving an entry changes the icon and the page picture of
// the classes after it.
int PictureIndex(int32_t class_id) {
  int n = 0;
  for (int32_t id : kEnoPictureOrder) {
    if (id == class_id) return n;
    ++n;
  }
  return -1;
}

}  // namespace

// The class at position 2 gets kPicEnoIconFirst plus twice kEnoClassImageStep; a class not in the
// order gets 0, meaning no icon of its own.
uint32_t EnOceanClassIcon(int32_t class_id) {
  const int n = PictureIndex(class_id);
  return n < 0 ? 0 : kPicEnoIconFirst + uint32_t(n) * kEnoClassImageStep;
}

uint32_t EnOceanClassPicture(int32_t class_id) {
  const int n = PictureIndex(class_id);
  return n < 0 ? 0 : kPicEnoRecordFirst + uint32_t(n) * kEnoClassImageStep;
}

uint32_t TNodRessIEEOM::IconId() {
  const uint32_t picture = EnOceanClassPicture(ClassID());
  return picture != 0 ? picture : TNodRessImportExport_::IconId();
}

void TNodRessIEEOM::Action(int action) {
  TNodRessImportExport_::Action(action);
  if (action == kActCreate) {
    KeepAddress();
    NodDeclarePin(this, kEnoPropRxDate, TNodPropIOOutVirtualString::StaticClass(), kTextEnoPropRxDate, true,
                  true, 7);
    NodDeclarePin(this, kEnoPropRxCount, TNodPropIOOutVirtualInteger::StaticClass(), kTextEnoPropRxCount, true,
                  true, 9);
    // Declares the table's rows from the watchdog to the radio level. The date and count were
    // declared by hand just above, as output pins.
    Props().Declare(*this, kEnoPropWatchDog, kEnoPropRadioLevel);
    NodSetPinState(this, kRessPropFault, false, true, 5);
    NodSetPinState(this, kRessPropSynchro, false, false, 0);
    SetKind(kIEKindImport);
    // What the site hears of a device is on its status tab (RxDate,
    // RxCount): the points have no statistics tab.
    SetPageFlags(uint8_t(PageFlags() | kIEPageNoStatistics));
    TVODRecord mode;
    // The options are added to the mode the base class has already set, so its other bits are
    // kept.
    MakeValueLong(mode, Mode() | kEnoIEMode);
    SetProperty(kIEPropMode, mode);
  }
  if (action == kActStart) {
    SetKind(kIEKindImport);
    // A level from before the restart says nothing about reception now, so it is forgotten, while
    // the last reception time and the count stay.
    radio_level_ = kEnOceanNoRadioLevel;
    received_ = false;
  }
}

bool TNodRessIEEOM::GetProperty(int32_t index, TVODRecord& rec) {
  // An empty result means that the index is not in the table. A served index returns its own
  // answer, even false, without asking the base class.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRessImportExport_::GetProperty(index, rec);
}

bool TNodRessIEEOM::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRessImportExport_::SetProperty(index, rec);
}

void TNodRessIEEOM::Moved() {
  TNodRessImportExport_::Moved();
  KeepAddress();
}

void TNodRessIEEOM::KeepAddress() {
  // The ID is the address node's own value: settable, so that the
  // structure file keeps it.
  if (TNod* address = AddressProperty()) address->SetFlags(uint8_t(address->RawFlags() | kNodSettable));
}

void TNodRessIEEOM::SetWatchDog(int32_t seconds) {
  StoreLong(kEnoPropWatchDog, EnOceanClampWatchDog(seconds), watchdog_);
}

void TNodRessIEEOM::SetCreateTexts(std::string_view status_template, uint32_t witness_text) {
  TVODRecord rec;
  MakeValueString(rec, std::string(status_template));
  SetProperty(kIEPropHyperStatus, rec);
  SetActivationTextId(witness_text);
}

void TNodRessIEEOM::Cycle() {
  // The old state is saved before the new one is computed; in the other order both would be equal
  // and a change could not be seen.
  was_unconnected_ = unconnected_;
  unconnected_ = EnOceanUnconnected(uint32_t(last_rx_), watchdog_, uint32_t(UTCNow()));
  TNodRessImportExport_::Cycle();
  // Comes after the base cycle, so a device fault has the last word. The fault is only raised
  // here, not cleared.
  if (DeviceFault()) SetFault(true);
}

bool TNodRessIEEOM::DecodeTelegram(const TEnOceanTelegram& telegram) {
  StoreShort(kEnoPropRadioLevel, int16_t(telegram.radioLevel), radio_level_);
  return true;
}

// The time is written straight to the field, so its pin has to be told of the change. The count
// stops at 2147483647 instead of overflowing.
void TNodRessIEEOM::CountReception() {
  received_ = true;
  last_rx_ = UTCNow();
  if (TNod* pin = PropertyNode(kEnoPropRxDate)) pin->NotifyChange();
  if (rx_count_ < kCountMax) StoreLong(kEnoPropRxCount, rx_count_ + 1, rx_count_);
}

// Each value is cut to the upper limit of its property row, so an oversized func of 300 is stored
// as 255.
void TNodRessIEEOM::StoreProfile(const TEnOceanProfile& profile) {
  StoreLong(kEnoPropTProfile, int32_t(std::min<uint32_t>(profile.func, 255)), tprofile_);
  StoreLong(kEnoPropTType, int32_t(std::min<uint32_t>(profile.type, 255)), ttype_);
  StoreLong(kEnoPropTManufacturer, int32_t(std::min<uint32_t>(profile.manufacturer, 2047)), tmanufacturer_);
}

void TNodRessIEEOM::ResetReceptionCount() {
  ResetImportStats();
  StoreLong(kEnoPropRxCount, 0, rx_count_);
}

bool TNodRessIEEOM::HasAddress() const { return NodCast<TNodRessIEEnOceanAdd>(AddressProperty()) != nullptr; }

// Gives 0 both without an address node and for an address of 0; HasAddress tells the two apart.
// SetSenderId does nothing when there is no address node.
uint32_t TNodRessIEEOM::SenderId() const {
  auto* address = NodCast<TNodRessIEEnOceanAdd>(AddressProperty());
  return address != nullptr ? address->Id() : 0;
}

void TNodRessIEEOM::SetSenderId(uint32_t id) {
  if (auto* address = NodCast<TNodRessIEEnOceanAdd>(AddressProperty())) address->SetId(id);
}

// tags[0] and tags[1] fill the marks ^1 and ^2 that SetStatusTags lists, so both methods must keep
// the same numbering and the same test of bit 0 for the battery. StatusArgs runs last and can
// still add to or replace these.
void TNodRessIEEOM::StatusValueText(TCaretArgs& tags) {
  if (unconnected_) tags[0] = Hashed(kTextEnoUnconnected);
  if ((device_flags_ & 1) != 0 && low_battery_) tags[1] = Hashed(kTextEnoLowBattery);
  StatusArgs(tags);
}

void TNodRessIEEOM::SetStatusTags(TRessPage& page) {
  page.Html.WriteTextRow("^1", Lang(kTextEnoDisconnection));
  if ((device_flags_ & 1) != 0) page.Html.WriteTextRow("^2", Lang(kTextEnoLowBattery));
}

void TNodRessIEEOM::HtmlPageSection(TRessPage& page) {
  TNodRessImportExport_::HtmlPageSection(page);
  page.Html.PageNode = this;
  if (page.Section() == kIESecStatus) {
    page.Html.WriteSectionRowId(kTextEnoRadioReception);
    page.Html.WriteTextRowId(kTextEnoReceptionLevel, EnOceanRadioLevelText(radio_level_));
  }
  // The device parameters are written only for an installer; the reception rows above have no such
  // condition.
  if (page.Section() == kIESecParameters && page.Installer()) {
    HtmlDeviceParams(page);
  }
}

void TNodRessIEEOM::HtmlDeviceParams(TRessPage& page) {
  page.Html.WritePropInputRowId(kTextEnoWatchDogRow, kEnoPropWatchDog, 10);
}
