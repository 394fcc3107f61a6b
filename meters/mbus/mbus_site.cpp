/*
 * Models one M-Bus meter as a site in the node tree, with an address property for each of its
 * points. Property reads and writes go to a table first and to the base class when the table does
 * not serve the index; change hooks keep derived state such as the disconnect delay in step. Cycle
 * raises read_request_ when next_read_ is reached. Decoded records come in through
 * MBusStoreRecord, which finds or creates the point, writes its address and stores the value.
 * Header fields should be set through SetHeader or SetRadioHeader, which also work out
 * letter_form_ again.
 */
#include "meters/mbus/mbus_site.h"

#include <algorithm>
#include <cmath>

#include "kernel/lib/clock.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "links/core/connexion.h"
#include "meters/mbus/mbus_driver.h"
#include "meters/mbus/mbus_frame.h"
#include "meters/mbus/mbus_ids.h"
#include "meters/mbus/mbus_site_ids.h"
#include "meters/mbus/mbus_texts.h"
#include "remote/core/ie_point_analog.h"
#include "remote/core/ie_point_digital.h"
#include "remote/core/ie_point_text.h"
#include "resources/ress_folder.h"
#include "resources/ress_ids.h"
#include "tree/core/node_props.h"
#include "tree/core/root.h"
#include "tree/journal/jrnl_event.h"
#include "tree/system/system_node.h"
#include "tree/values/pins.h"
#include "tree/values/typed_props.h"

BRIXY_NOD_CLASS_DEFINE(TNodPropIEAddressMBus, TNodPropIEAddress)
BRIXY_NOD_CLASS_DEFINE(TNodRessIESiteMBus, TNodRessIESite)

namespace {

constexpr uint8_t kFlags = kPropFlagsStored;
constexpr size_t kTitleMax = 63;

bool ReadSecAddress(TNodRessIESiteMBus& site, TVODRecord& rec) {
  MakeValueString(rec, IntToHexText(site.SecAddress(), 8));
  return true;
}

// Reports success whatever the text holds. SetSecAddress ignores an unchanged identifier, so
// writing the same address again does not mark the site for a rebuild.
bool WriteSecAddress(TNodRessIESiteMBus& site, int32_t, const TVODRecord& rec) {
  site.SetSecAddress(MBusHexTextToIdent(ValueAsText(rec)));
  return true;
}

// The address can be up to 48 bits wide, more than a 32-bit long holds, while a double keeps whole
// numbers exact up to 2^53.
bool ReadReceiverAddr(TNodRessIESiteMBus& site, TVODRecord& rec) {
  MakeValueDouble(rec, site.ReceiverAddr());
  return true;
}

// A number (the structure file, a module's records, the driver) is the
// value itself; a text is read in the form the site shows.
bool WriteReceiverAddr(TNodRessIESiteMBus& site, int32_t, const TVODRecord& rec) {
  if (rec.ValueType == kVtString) {
    site.SetReceiverAddrText(ValueAsText(rec));
  } else {
    site.SetReceiverAddr(ValueAsDouble(rec));
  }
  return true;
}

// The cast to uint8_t matters where char is signed: a degree sign, 0xB0, would otherwise compare
// as below 0x20 and turn into a space.
std::string PointTitle(std::string_view description) {
  std::string title(description.substr(0, kTitleMax));
  for (char& c : title) {
    if (uint8_t(c) < 0x20) c = ' ';
  }
  return title;
}

}  // namespace

// ---------------------------------------------------------------------------
// TNodPropIEAddressMBus

void TNodPropIEAddressMBus::Describe(TNodDescriptor& d) { NodDescribe(d, kVtString, 0); }

const TPropTable<TNodPropIEAddressMBus>& TNodPropIEAddressMBus::Props() {
  using P = TProps<TNodPropIEAddressMBus>;
  using T = TNodPropIEAddressMBus;
  constexpr auto kLong = &TNodPropVirtualLong::StaticClass;
  static constexpr TPropRow<T> kRows[] = {
      P::Long({kMBusAddrPropMode, kLong, kFlags, kTextMBusAddrMode}, &T::mode_),
      P::Long({kMBusAddrPropTarif, kLong, kFlags, kTextMBusAddrTarif}, &T::tarif_),
      P::Long({kMBusAddrPropNumStock, kLong, kFlags, kTextMBusAddrNumStock}, &T::num_stock_),
      P::Long({kMBusAddrPropUnit, kLong, kFlags, kTextMBusAddrUnit}, &T::unit_),
      P::Short({kMBusAddrPropVarNum, &TNodPropVirtualShort::StaticClass, kFlags, kTextMBusAddrVarNum},
               &T::var_num_),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

void TNodPropIEAddressMBus::Action(int action) {
  TNodPropIEAddress::Action(action);
  if (action == kActCreate) Props().Declare(*this);
}

bool TNodPropIEAddressMBus::GetProperty(int32_t index, TVODRecord& rec) {
  // An empty result means the table does not serve this index, and the base class is asked. A
  // result holding false is the table's own answer and is returned as it is. SetProperty and the
  // site's two methods follow the same pattern.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodPropIEAddress::GetProperty(index, rec);
}

bool TNodPropIEAddressMBus::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodPropIEAddress::SetProperty(index, rec);
}

std::string TNodPropIEAddressMBus::AddressText() const { return IntToText(var_num_); }

// The number is limited to 0 to 32767 because VarNum is 16 bits wide, so 40000 is stored as 32767.
// PointForRecord looks for points by this VarNum.
void TNodPropIEAddressMBus::SetFromRecord(const MBusRecord& record, int number) {
  StoreLong(kMBusAddrPropMode, int32_t(record.mode), mode_);
  StoreLong(kMBusAddrPropTarif, int32_t(record.tariff), tarif_);
  StoreLong(kMBusAddrPropNumStock, int32_t(record.storage), num_stock_);
  StoreLong(kMBusAddrPropUnit, int32_t(record.device_unit), unit_);
  StoreShort(kMBusAddrPropVarNum, int16_t(std::clamp(number, 0, 32767)), var_num_);
}

// ---------------------------------------------------------------------------
// TNodRessIESiteMBus

void TNodRessIESiteMBus::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdMBusSite, kIconMBusSite, kTextMBusSiteLabel);
}

// The hooks named here run code that a plain store into the member would skip. Frequence starts at
// 1 because a period of 0 would make a read due on every cycle. Refresh is marked as made by hand,
// since Action declares its pin itself between the two spans of table rows.
const TPropTable<TNodRessIESiteMBus>& TNodRessIESiteMBus::Props() {
  using P = TProps<TNodRessIESiteMBus>;
  using T = TNodRessIESiteMBus;
  constexpr auto kShort = &TNodPropVirtualShort::StaticClass;
  constexpr auto kLong = &TNodPropVirtualLong::StaticClass;
  constexpr auto kBool = &TNodPropVirtualBoolean::StaticClass;
  constexpr auto kStr = &TNodPropVirtualString::StaticClass;
  constexpr uint8_t kShown = kPropFlagsShown;
  static constexpr TPropRow<T> kRows[] = {
      P::Short({kMBusPropPrimAddress, kShort, kFlags, kTextMBusPrimAddress}, &T::prim_address_, 0, 255)
          .OnChange(&T::OnAddressChanged),
      P::Computed({kMBusPropSecAddress, kStr, kFlags, kTextMBusSecAddress}, &ReadSecAddress,
                  &WriteSecAddress),
      P::Computed({kMBusPropReceiverAddr, &TNodPropVirtualDouble::StaticClass, kFlags, kTextMBusReceiverAddr},
                  &ReadReceiverAddr, &WriteReceiverAddr),
      P::Long({kMBusPropManufacturer, kLong, kFlags, kTextMBusManufacturerProp}, &T::manufacturer_, 0,
              0xFFFF),
      P::Long({kMBusPropMedium, kLong, kFlags, kTextMBusMediumProp}, &T::medium_, 0, 255),
      P::Long({kMBusPropVersion, kLong, kFlags, kTextMBusVersionProp}, &T::version_, 0, 255),
      P::Short({kMBusPropStatusMB, kShort, kShown, kTextMBusStatusMBProp}, &T::status_mb_, 0, 255),
      P::Long({kMBusPropRadioConstr, kLong, kFlags, kTextMBusRadioConstr}, &T::radio_constr_, 0,
              0xFFFF),
      P::Short({kMBusPropRadioMedium, kShort, kFlags, kTextMBusRadioMedium}, &T::radio_medium_, 0, 255),
      P::Short({kMBusPropRadioVersion, kShort, kFlags, kTextMBusRadioVersion}, &T::radio_version_, 0,
               255)
          .OnChange(&T::OnRadioVersionChanged),
      P::Long({kMBusPropCountAccess, kLong, kFlags, kTextMBusCountAccess}, &T::count_access_, 0,
              0xFFFF),
      P::Long({kMBusPropId, kLong, kFlags, kTextMBusIdProp}, &T::id_),
      P::Bool({kMBusPropReset, kBool, kFlags, kTextMBusResetProp}, &T::reset_),
      P::Short({kMBusPropNewPrimAddress, kShort, kFlags, kTextMBusNewPrimAddress}, &T::new_prim_address_,
               0, 251),
      P::Bool({kMBusPropForceSecMode, kBool, kFlags, kTextMBusForceSecMode}, &T::force_sec_mode_),
      P::Short({kMBusPropTempo, kShort, kFlags, kTextMBusTempo}, &T::tempo_, 1, 255),
      P::Long({kMBusPropFrequence, kLong, kFlags, kTextMBusFrequence}, &T::frequence_, 1, 86400 * 31)
          .OnChange(&T::OnFrequenceChanged),
      P::Declared(PropByHand(kMBusPropRefresh)),
      P::Bool({kMBusPropPresetValues, kBool, kFlags, kTextMBusPresetValues}, &T::preset_values_),
      P::Bool({kMBusPropIsRadio, kBool, kFlags, kTextMBusIsRadio}, &T::is_radio_)
          .OnChange(&T::OnIsRadioChanged),
      // The key reads as empty except into the structure file: its editor is
      // write-only, and no trace or page shows it.
      P::Text({kMBusPropKeyEncode, &TNodPropSecretString::StaticClass, kFlags, kTextMBusKeyEncode}, &T::key_,
              kMBusKeyMax)
          .OnChange(&T::OnKeyChanged),
      P::Bool({kMBusPropSendRst, kBool, kFlags, kTextMBusSendRst}, &T::send_rst_),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

void TNodRessIESiteMBus::Action(int action) {
  // The flags are set before the base class handles creation, while the declarations below wait
  // until it is done.
  if (action == kActCreate) SetSiteFlags(kIESiteNeedExport | kIESiteDoExport | kIESiteDoImport);
  TNodRessIESite::Action(action);
  if (action == kActCreate) {
    Props().Declare(*this, kMBusPropPrimAddress, kMBusPropFrequence);
    NodDeclarePin(this, kMBusPropRefresh, TNodPropIOInBoolean::StaticClass(), kTextMBusRefresh, true,
                  true, 6);
    Props().Declare(*this, kMBusPropPresetValues, kMBusPropSendRst);
    // A new site asks for a read at once instead of waiting for its first period to pass.
    read_request_ = true;
  }
  // letter_form_ has no property of its own, so it is worked out again from the radio version and
  // manufacturer at each start. The first timed read then falls one full period later.
  if (action == kActStart) {
    letter_form_ = MBusIsLetterForm(uint8_t(radio_version_), uint16_t(manufacturer_));
    next_read_ = UptimeSecs() + frequence_;
    UpdateDisconnectDelay();
  }
}

bool TNodRessIESiteMBus::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRessIESite::GetProperty(index, rec);
}

bool TNodRessIESiteMBus::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRessIESite::SetProperty(index, rec);
}

// A change of the Refresh pin ends here and is not passed to the base class. Because the request
// is toggled, a second change before the read takes the first one back.
void TNodRessIESiteMBus::Changed(TNod* node) {
  // Each change of the Refresh input turns the pending read over.
  if (node != nullptr && node->Parent() == this && node->PropertyIndex() == kMBusPropRefresh) {
    read_request_ = !read_request_;
    return;
  }
  TNodRessIESite::Changed(node);
}

void TNodRessIESiteMBus::Cycle() {
  TNodRessIESite::Cycle();
  // A site whose connection text is empty has no line to be connected on, so a leftover connected
  // state is cleared.
  if (ConnexionText().empty() && Connected()) MarkDisconnected();
  if (UptimeSecs() - next_read_ >= 0) {
    read_request_ = true;
    // Counts from now and not from the time that was due, so a late cycle does not bring a burst
    // of reads. With a period of 3600, a read due at 7200 but seen at 7205 puts the next one at
    // 10805.
    next_read_ = UptimeSecs() + frequence_;
  }
}

const TNodClass& TNodRessIESiteMBus::AddressClass() const { return TNodPropIEAddressMBus::StaticClass(); }

// SetSecAddress calls this itself, because the secondary address is a computed row without a
// change hook.
void TNodRessIESiteMBus::OnSecAddressChanged() {
  rebuild_ = true;
  StoreLong(kMBusPropRadioConstr, 0, radio_constr_);
}

void TNodRessIESiteMBus::OnRadioVersionChanged() {
  letter_form_ = MBusIsLetterForm(uint8_t(radio_version_), uint16_t(manufacturer_));
}

// The new period starts now, whatever was left of the old one. The disconnect delay is built from
// the period and has to follow it.
void TNodRessIESiteMBus::OnFrequenceChanged() {
  next_read_ = UptimeSecs() + frequence_;
  UpdateDisconnectDelay();
}

// A meter read every Frequence seconds is not lost between two reads: the
// site falls unconnected when two reads and their retries pass silent, or
// when the driver gives up on it (three time-outs in a row).
void TNodRessIESiteMBus::UpdateDisconnectDelay() {
  // With Frequence at 3600 and Tempo() at 5 this gives 7200 + 20 = 7220.
  SetDisconnectDelay(2 * frequence_ + 4 * Tempo());
}

// Lets the hooks tell a change made in operation from a value read back while the tree loads. A
// running node without a root counts as settled.
bool TNodRessIESiteMBus::Settled() { return State() == kNodRunning && !(Root() != nullptr && Root()->Loading()); }

void TNodRessIESiteMBus::OnIsRadioChanged() {
  // A saved radio site read back sets IsRadio after its meter's address and
  // maker: they stay.
  if (!Settled()) return;
  // Clears the identity and then the points, which were made for the meter known so far.
  // StoreDouble is used directly, so the OnAddressChanged call in StoreReceiverAddr is not made
  // here.
  StoreLong(kMBusPropManufacturer, 0, manufacturer_);
  StoreDouble(kMBusPropReceiverAddr, 0, receiver_addr_);
  StoreLong(kMBusPropRadioConstr, 0, radio_constr_);
  StoreShort(kMBusPropRadioMedium, 0, radio_medium_);
  StoreShort(kMBusPropRadioVersion, 0, radio_version_);
  letter_form_ = false;
  DeletePoints();
}

void TNodRessIESiteMBus::OnKeyChanged() {
  // A key read back while loading is not a change and leaves no journal entry.
  if (!Settled()) return;
  // Journaled whatever the site's journal settings: a key change matters.
  NewJournalEntry(kJrnlSystem, GetLangText(kTextMBusKeyChanged), false);
}

// Goes through SetProperty so that the row's kMBusKeyMax and the OnKeyChanged hook apply, as for a
// write from outside.
void TNodRessIESiteMBus::SetKeyEncode(std::string_view key) {
  TVODRecord rec;
  MakeValueString(rec, key);
  SetProperty(kMBusPropKeyEncode, rec);
}

// In letter form the address packs version, medium and identifier from the low bits up, 48 bits in
// all. Version 0x01, medium 0x07 and identifier 0x12345678 give 0x123456780701. Otherwise the
// identifier alone is converted.
void TNodRessIESiteMBus::ChooseRadioMeter(const TMBusRadioEntry& entry) {
  const bool letter = letter_form_ && entry.manufacturer == kMBusLetterFormManufacturer;
  const uint64_t letter_value = uint64_t(entry.version) | uint64_t(entry.medium) << 8 | uint64_t(entry.ident) << 16;
  // This uses the letter form as it stood on entry, since SetHeader on the next line works
  // letter_form_ out again.
  SetReceiverAddr(letter ? double(letter_value) : MBusIdentToNumeric(entry.ident));
  SetHeader(entry.manufacturer, entry.version, entry.medium);
  // The points go even when the same meter is chosen again.
  DeletePoints();
}

void TNodRessIESiteMBus::ClearReset() { StoreBoolean(kMBusPropReset, false, reset_); }

// Writes through SetProperty so that the table's range of 0 to 255 and its OnAddressChanged hook
// apply. SetNewPrimAddress does the same for its range of 0 to 251.
void TNodRessIESiteMBus::SetPrimAddress(int address) {
  TVODRecord rec;
  MakeValueShort(rec, int16_t(address));
  SetProperty(kMBusPropPrimAddress, rec);
}

void TNodRessIESiteMBus::SetNewPrimAddress(int address) {
  TVODRecord rec;
  MakeValueShort(rec, int16_t(address));
  SetProperty(kMBusPropNewPrimAddress, rec);
}

// The early return keeps an unchanged address from causing a rebuild. The field is set directly,
// so the change has to be announced by hand, after the new value is in place.
void TNodRessIESiteMBus::SetSecAddress(uint32_t ident) {
  if (ident == sec_address_) return;
  sec_address_ = ident;
  NotifyChildChange(kMBusPropSecAddress);
  OnSecAddressChanged();
}

void TNodRessIESiteMBus::SetHeader(uint16_t manufacturer, uint8_t version, uint8_t medium) {
  StoreLong(kMBusPropManufacturer, manufacturer, manufacturer_);
  StoreLong(kMBusPropVersion, version, version_);
  StoreLong(kMBusPropMedium, medium, medium_);
  // Has to follow the store of the manufacturer, because the test reads the member.
  letter_form_ = MBusIsLetterForm(uint8_t(radio_version_), uint16_t(manufacturer_));
}

void TNodRessIESiteMBus::SetRadioHeader(uint16_t manufacturer, uint8_t medium, uint8_t version) {
  StoreLong(kMBusPropRadioConstr, manufacturer, radio_constr_);
  StoreShort(kMBusPropRadioMedium, medium, radio_medium_);
  StoreShort(kMBusPropRadioVersion, version, radio_version_);
  // Called once the version is stored, since it reads radio_version_ to work out the letter form.
  OnRadioVersionChanged();
}

void TNodRessIESiteMBus::SetStatus(uint8_t status) { StoreShort(kMBusPropStatusMB, status, status_mb_); }

void TNodRessIESiteMBus::SetAccess(uint8_t access) { StoreLong(kMBusPropCountAccess, access, count_access_); }

void TNodRessIESiteMBus::SetReceiverAddr(double value) { StoreReceiverAddr(value); }

void TNodRessIESiteMBus::StoreReceiverAddr(double value) {
  // Addresses are whole numbers of at most 48 bits.
  value = (value >= 0 && value < 281474976710656.0) ? std::floor(value) : 0;
  // By now a NaN, a negative value or one of 2^48 and above has become 0, and a fraction has been
  // cut off. OnAddressChanged runs only if StoreDouble returns true.
  if (StoreDouble(kMBusPropReceiverAddr, value, receiver_addr_)) OnAddressChanged();
}

std::string TNodRessIESiteMBus::ReceiverAddrText() const {
  // On a wired site 0 means that there is no address and shows as empty text, while a radio site
  // shows its zero through MBusIdentToText.
  if (receiver_addr_ == 0 && !is_radio_) return {};
  return MBusIdentToText(receiver_addr_, LetterAddress());
}

void TNodRessIESiteMBus::SetReceiverAddrText(std::string_view text) {
  // Writing back the text on show changes nothing. Any other text is read by the site's current
  // form, so the radio flag and header must be set first; a site that is neither letter form nor
  // radio stores 0 whatever the text says.
  if (text == ReceiverAddrText()) return;
  if (LetterAddress()) {
    StoreReceiverAddr(MBusLetterTextToIdent(text));
  } else if (is_radio_) {
    StoreReceiverAddr(MBusTextToIdent(text, radio_version_ >= kMBusLetterFormMinVersion));
  } else {
    StoreReceiverAddr(0);
  }
}

int32_t TNodRessIESiteMBus::CountPoints() {
  int32_t count = 0;
  ForEachIEPoint(this, [&count](TNodRessImportExport_*) { ++count; });
  return count;
}

// Takes the previous sibling before DeleteChild, since c cannot be used afterwards. Children that
// are not points, such as the Refresh pin, stay.
void TNodRessIESiteMBus::DeletePoints() {
  TNod* c = LastChild();
  while (c != nullptr) {
    TNod* previous = c->PrevSibling();
    if (NodCast<TNodRessImportExport_>(c) != nullptr) DeleteChild(c);
    c = previous;
  }
}

// Kinds 2 to 4 make an integer point, 5 and 6 a real one. The result is null for a kind outside 1
// to 7, for a missing resource folder, or when the point cannot be made with an M-Bus address.
TNodRessImportExport_* TNodRessIESiteMBus::CreatePoint(uint8_t point_kind, std::string_view description,
                                                       bool writable) {
  const TNodClass* cls = nullptr;
  std::string_view prefix;
  if (point_kind == kMBusPointDigital) {
    cls = &TNodRessIEDigital::StaticClass();
    prefix = "BIT";
  } else if (point_kind >= 2 && point_kind <= 4) {
    cls = &TNodRessIEInteger::StaticClass();
    prefix = "LONG";
  } else if (point_kind == 5 || point_kind == 6) {
    cls = &TNodRessIEReal::StaticClass();
    prefix = "FLOAT";
  } else if (point_kind == kMBusPointText) {
    cls = &TNodRessIEString::StaticClass();
    prefix = "STRING";
  }
  TNodFolderRessource* folder = TNodFolderRessource::Instance();
  if (cls == nullptr || folder == nullptr) return nullptr;
  // The number runs over points of every kind, not per prefix: a real point made after three
  // others is named FLOAT004.
  const std::string name = std::string(prefix) + IntToTextPadded(CountPoints() + 1, 3);
  auto* point = NodCast<TNodRessImportExport_>(folder->GetOrCreateChild(*cls, this, name));
  if (point == nullptr) return nullptr;
  // SetFromRecord and the search by VarNum both need this address type, so a point without it is
  // removed again.
  if (NodCast<TNodPropIEAddressMBus>(point->AddressProperty()) == nullptr) {
    DeleteChild(point);
    return nullptr;
  }
  point->SetKind(writable ? kIEKindBoth : kIEKindImport);
  TVODRecord rec;
  MakeValueString(rec, PointTitle(MBusText(description)));
  point->SetProperty(kRessPropTitle, rec);
  return point;
}

TNodRessImportExport_* TNodRessIESiteMBus::PointForRecord(const MBusRecord& record, int number, bool create,
                                                           bool writable) {
  // Creation does not look for a point that already matches; callers that want to update one must
  // pass create as false.
  if (create) {
    TNodRessImportExport_* point = CreatePoint(record.point_kind, record.description, writable);
    // The unit is set only on point types that have a unit property.
    if (point != nullptr && point->PropertyNode(kIEAnaPropUnit) != nullptr) {
      TVODRecord rec;
      MakeValueString(rec, record.unit);
      point->SetProperty(kIEAnaPropUnit, rec);
    }
    return point;
  }
  // By VarNum when the points carry theirs, else the n-th point.
  TNodRessImportExport_* found = nullptr;
  TNodRessImportExport_* first = nullptr;
  int seen = 0;
  // The first point decides for the whole site: if its VarNum is not 0, points are matched by
  // VarNum, otherwise by position. With a first VarNum of 3, record 3 finds that point, not the
  // third one. The walk is not cut short, so after a match the remaining calls return at once.
  ForEachIEPoint(this, [&](TNodRessImportExport_* p) {
    if (found != nullptr) return;
    if (first == nullptr) first = p;
    ++seen;
    auto* address = NodCast<TNodPropIEAddressMBus>(p->AddressProperty());
    auto* first_address = NodCast<TNodPropIEAddressMBus>(first->AddressProperty());
    const bool by_number = first_address != nullptr && first_address->VarNum() != 0;
    if (by_number ? (address != nullptr && address->VarNum() == number) : seen == number) found = p;
  });
  return found;
}

void TNodRessIESiteMBus::SetConnexionPath(std::string_view path) {
  // A path that leads to no node leaves the current connection as it is.
  if (TNod* cnx = FindByPath(path)) SetConnexion(cnx);
}

// ---------------------------------------------------------------------------

void MBusStoreRecord(TNodRessIESiteMBus& site, const MBusRecord& record, int number, bool create, bool writable) {
  // Without create, a record that matches no point is dropped and the others are not affected.
  TNodRessImportExport_* point = site.PointForRecord(record, number, create, writable);
  if (point == nullptr) return;
  // The address is rewritten with every record stored, not just when the point is created.
  if (auto* address = NodCast<TNodPropIEAddressMBus>(point->AddressProperty())) {
    address->SetFromRecord(record, number);
  }
  uint16_t request = 0;
  // Must come before the store calls below, which all take the request value it fills in.
  point->ImportPending(request);
  switch (record.value_kind) {
    case EMBusValueKind::Bcd:
    case EMBusValueKind::Binary:
    case EMBusValueKind::Real:
      // Numeric kinds are stored after scaling; text and both date kinds fall to the default
      // branch and are stored as text.
      point->StoreImportReal(MBusScaledValue(record), request);
      break;
    case EMBusValueKind::Boolean:
      point->StoreImportBool(MBusDecodeValue(record).flag, request);
      break;
    default:
      point->StoreImportText(MBusDecodeValue(record).text, request);
      break;
  }
}

// A subscriber is a method whose data is a node below the site, so the site is that node's parent.
// The result is null for a missing connection, an empty method, data that is not a node, or a
// parent of another class.
TNodRessIESiteMBus* MBusSubscriberSite(TNod* connection, int32_t position) {
  const TMethode m = connection != nullptr ? connection->SubscriberAt(position) : TMethode{};
  if (m.IsNil() || m.data == nullptr) return nullptr;
  auto* node = dynamic_cast<TNod*>(static_cast<TObject*>(m.data));
  return node != nullptr ? NodCast<TNodRessIESiteMBus>(node->Parent()) : nullptr;
}

bool MBusPrimaryAddressFree(TNodRessIESiteMBus& site, int address) {
  TNodConnexion* cnx = site.Connexion();
  // Without a connection there are no other subscribers to clash with, so the address counts as
  // free.
  if (cnx == nullptr) return true;
  const int32_t count = cnx->SubscriberCount();
  // Positions run from 1 up to and including count. The site itself is passed over, so its present
  // address counts as free for it.
  for (int32_t i = 1; i <= count; ++i) {
    TNodRessIESiteMBus* other = MBusSubscriberSite(cnx, i);
    if (other != nullptr && other != &site && other->PrimAddress() == address) return false;
  }
  return true;
}
