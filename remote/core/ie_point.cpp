/*
 * Keeps the exchange state of one import/export point and turns it into Fault and Synchro.
 * Requests advance a number, drivers close it through the Done and Rejected calls, and Cycle
 * compares the numbers and reads the error flags. Import slots of every wire type meet in
 * StoreImportValue, and the getters convert what WireValue gives, so a typed point can serve all
 * types by overriding those two. The site is told of each change of Synchro, including when a
 * pending point moves or is released.
 */
#include "remote/core/ie_point.h"

#include <algorithm>
#include <cmath>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "remote/core/ie_site.h"
#include "remote/core/ie_stored_flags.h"
#include "remote/core/remote_ids.h"
#include "resources/pages/ress_page_texts.h"
#include "resources/ress_ids.h"
#include "resources/ress_sprite.h"
#include "tree/core/node_props.h"
#include "tree/system/process_node.h"
#include "tree/values/pins.h"
#include "tree/values/typed_props.h"

BRIXY_NOD_CLASS_DEFINE(TNodRessImportExport_, TNodRess)

namespace {

constexpr size_t kIEStatusMax = 255;

}  // namespace

// 59999 gives 60000 and 60000 gives 1, so a request never brings back the 0 that ResetStatus sets.
uint16_t IENextNumber(uint16_t number) { return number < 60000 ? uint16_t(number + 1) : 1; }

int32_t IEIncCounter(int32_t counter) { return counter < kIECountMax ? counter + 1 : counter; }

// Kind is the one row with a change handler: a change made through the property also updates the
// pins and the picture.
const TPropTable<TNodRessImportExport_>& TNodRessImportExport_::Props() {
  using P = TProps<TNodRessImportExport_>;
  using T = TNodRessImportExport_;
  constexpr auto kSmall = &TNodPropVirtualSmall::StaticClass;
  static constexpr TPropRow<T> kRows[] = {
      P::Small({kIEPropKind, kSmall, kFlags, kTextIEKind}, &T::kind_, 0, 2)
          .OnChange(&T::ApplyKindChange),
      P::Long({kIEPropMode, &TNodPropVirtualLong::StaticClass, kFlags, kTextIEMode}, &T::mode_),
      P::Small({kIEPropInManual, kSmall, kFlags, kTextIEInManual}, &T::in_manual_, 0, 2),
      P::Small({kIEPropOutManual, kSmall, kFlags, kTextIEOutManual}, &T::out_manual_, 0, 2),
      P::Text({kIEPropHyperStatus, &TNodPropVirtualString::StaticClass, kFlags,
               kTextIEHyperStatus},
              &T::hyper_status_, kIEStatusMax),
      P::Long({kIEPropImportCpt, &TNodPropVirtualLong::StaticClass, kPropFlagsShown,
               kTextIEImportCpt},
              &T::import_count_),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

void TNodRessImportExport_::Action(int action) {
  TNodRess::Action(action);
  if (action == kActCreate) {
    // The site must be known before AttachAddress runs below, since the site names the address
    // class.
    site_ = NodCast<TNodRessIESite>(AncestorOfClass(TNodRessIESite::StaticClass()));
    NodSetPinState(this, kRessPropFault, false, true, 12);
    NodSetPinState(this, kRessPropSynchro, false, true, 14);
    // The table is declared in ranges so that the address and the pins, which are not rows of it,
    // come in the order of their numbers: 35 to 38, 39, 40, 41, 42, then 45.
    Props().Declare(*this, kIEPropKind, kIEPropOutManual);
    AttachAddress();
    Props().Declare(*this, kIEPropHyperStatus, kIEPropHyperStatus);
    if (point_flags_ & kIEPointDoExport) {
      NodDeclarePin(this, kIEPropDoExport, TNodPropIOInBoolean::StaticClass(), kTextIEDoExport,
                    false, true, 1);
    }
    if (point_flags_ & kIEPointDoImport) {
      NodDeclarePin(this, kIEPropDoImport, TNodPropIOInBoolean::StaticClass(), kTextIEDoImport,
                    false, true, 3);
    }
    Props().Declare(*this, kIEPropImportCpt, kIEPropImportCpt);
  } else if (action == kActStart) {
    ApplyKindChange();
  } else if (action == kActStop) {
    // The pointer is only borrowed from the tree, so dropping it frees nothing.
    address_ = nullptr;
  } else if (action == kActRelease) {
    // A point freed while it waits must not keep its site's Synchro up.
    if (Synchro() && site_ != nullptr) site_->SynchroChanged(this, false);
    if (site_ != nullptr) site_->ForgetBuiltPoint(this);
  }
}

void TNodRessImportExport_::AttachAddress() {
  // Picks up an address node that is already in the tree, even for a point that has no site.
  if (address_ == nullptr) address_ = NodCast<TNodPropIEAddress>(PropertyNode(kIEPropAddress));
  if (site_ == nullptr || (point_flags_ & kIEPointNoAddress) != 0) return;
  const TNodClass& cls = site_->AddressClass();
  if (&cls == &TNodPropIEAddress::StaticClass()) return;
  // The classes are compared for identity, so an address of a class derived from the wanted one is
  // replaced too.
  if (address_ != nullptr && &address_->Class() == &cls) return;
  address_ = NodCast<TNodPropIEAddress>(
      DeclareProperty(kIEPropAddress, cls, kPropFlagsShown, kTextIEAddress));
}

void TNodRessImportExport_::Moved() {
  TNodRess::Moved();
  TNodRessIESite* old = site_;
  site_ = NodCast<TNodRessIESite>(AncestorOfClass(TNodRessIESite::StaticClass()));
  // A pending point that changed sites: the site it left may be done, the
  // one it joined is not.
  if (old != site_ && Synchro()) {
    if (old != nullptr) old->SynchroChanged(this, false);
    if (site_ != nullptr) site_->SynchroChanged(this, true);
  }
  // Comes after site_ has been updated, because the address class is taken from the new site.
  AttachAddress();
}

void TNodRessImportExport_::ChildRemoved(TNod* child) {
  TNodRess::ChildRemoved(child);
  // Without this, address_ would point to a node that has left the point.
  if (child == address_) address_ = nullptr;
}

bool TNodRessImportExport_::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRess::GetProperty(index, rec);
}

bool TNodRessImportExport_::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRess::SetProperty(index, rec);
}

void TNodRessImportExport_::Changed(TNod* node) {
  if (node != nullptr && node != this && node->Parent() == this) {
    const int32_t index = node->PropertyIndex();
    if (index == kIEPropDoExport || index == kIEPropDoImport) {
      TVODRecord rec;
      // A pin that reads true makes one request; its return to false makes none. In both cases the
      // event ends here and does not reach the base class.
      if (node->GetValue(rec) && ValueAsBoolean(rec)) {
        if (index == kIEPropDoExport) RequestExport();
        if (index == kIEPropDoImport) RequestImport();
      }
      return;
    }
  }
  TNodRess::Changed(node);
}

void TNodRessImportExport_::ApplyKindChange() {
  ApplyKind();
  // The picture follows Kind through IconId, so the sprite has to be told.
  if (TRessSprite* sprite = SpriteChild()) sprite->NotifyChange();
}

void TNodRessImportExport_::ApplyKind() {
  // The export chain's input serves no import-only point.
  NodEnablePin(this, kIEPropInLink, kind_ != kIEKindImport);
  NodEnablePin(this, kIEPropInput, kind_ != kIEKindImport);
}

uint32_t TNodRessImportExport_::IconId() {
  switch (kind_) {
    case kIEKindImport: return kPictureIEImport;
    case kIEKindExport: return kPictureIEExport;
    default: return kPictureIEExchange;
  }
}

// Goes through the property so that the change handler runs; writing kind_ directly would leave
// the pins and the picture as they were.
void TNodRessImportExport_::SetKind(uint8_t kind) {
  TVODRecord rec;
  MakeValueSmall(rec, int8_t(kind));
  SetProperty(kIEPropKind, rec);
}

void TNodRessImportExport_::SetSynchro(bool flag) {
  // The site hears of real changes only, not of every cycle that confirms the same state.
  if (flag == Synchro()) return;
  TNodRess::SetSynchro(flag);
  if (site_ != nullptr) site_->SynchroChanged(this, flag);
}

// Both flags are worked out afresh from the error flags and the numbers, so a request made between
// two cycles shows in Synchro at the next one. ImportPending needs a place for its number, which
// is not used here.
void TNodRessImportExport_::Cycle() {
  SetFault(import_error_ || export_error_);
  uint16_t number = 0;
  SetSynchro(ExportPending() || ImportPending(number));
}

void TNodRessImportExport_::RunStateChanged() {
  if (!Running()) ResetStatus();
}

std::string TNodRessImportExport_::ValueText() { return ExpandStatus(); }

std::string TNodRessImportExport_::ExpandStatus() {
  TCaretArgs tags;
  // Cleared first because StatusValueText may leave some tags unfilled.
  ClearCaretArgs(tags);
  StatusValueText(tags);
  return ExpandCaretText(hyper_status_.empty() ? std::string_view("^5 ^7") : hyper_status_, tags);
}

std::string TNodRessImportExport_::ForcingText(uint8_t manual, std::string_view forced) {
  // Any value other than 0 counts as forced, 1 as well as 2.
  if (manual == 0) return Lang(kTxtRessAutomatic);
  return Lang(kTxtRessForcedManual) + ": " + std::string(forced);
}

// ---------------------------------------------------------------------------
// The exchange state

bool TNodRessImportExport_::ImportPending(uint16_t& number) const {
  number = import_request_no_;
  return Imports() && import_request_no_ != import_done_no_;
}

bool TNodRessImportExport_::ExportPending() const {
  return Exports() && export_change_no_ != export_ack_no_;
}

bool TNodRessImportExport_::ImportDone(uint16_t number) {
  if (!Imports()) return false;
  // The number of the answered request is stored, not the current one. If 6 was requested while 5
  // was being read, ImportDone(5) leaves 6 pending.
  import_done_no_ = number;
  import_error_ = false;
  import_status_ = kIEStatusOk;
  // This count is a property, so it is changed through StoreLong; the other counters are plain
  // fields.
  StoreLong(kIEPropImportCpt, IEIncCounter(import_count_), import_count_);
  return true;
}

bool TNodRessImportExport_::ImportFailed() {
  if (!Imports()) return false;
  // The flag reaches Fault at the next Cycle and stays up until a later import succeeds or the
  // state is reset. The numbers are left alone, which is what keeps the request pending.
  import_error_ = true;
  import_status_ = kIEStatusFailed;
  import_errors_ = IEIncCounter(import_errors_);
  return true;
}

bool TNodRessImportExport_::ExportFailed() {
  if (!Exports()) return false;
  export_error_ = true;
  export_status_ = kIEStatusFailed;
  export_errors_ = IEIncCounter(export_errors_);
  return true;
}

bool TNodRessImportExport_::ExportRejected(uint16_t number) {
  // Counts the error and sets the status first; closing the number does not clear them. If the
  // value has changed again since, say number 9 after a refused 8, the new value is still pending.
  if (!ExportFailed()) return false;
  export_ack_no_ = number;
  return true;
}

void TNodRessImportExport_::RequestImport() {
  // Requests made before an answer merge: two of them take 3 to 5, and one ImportDone(5) settles
  // both.
  if (Imports()) import_request_no_ = IENextNumber(import_request_no_);
}

void TNodRessImportExport_::RequestExport() {
  if (!Exports()) return;
  export_change_no_ = IENextNumber(export_change_no_);
  if (site_ != nullptr && (mode_ & kIEModeRaiseNeedExport) != 0) site_->SetNeedExport(true);
}

bool TNodRessImportExport_::ExportDone(uint16_t number) {
  if (!Exports()) return false;
  // With change number 7 sent and acknowledged, both numbers are 7 and nothing is pending. A
  // change to 8 in the meantime leaves 8 against 7, so the point exports again.
  export_ack_no_ = number;
  export_error_ = false;
  export_status_ = kIEStatusOk;
  export_count_ = IEIncCounter(export_count_);
  if (site_ != nullptr && (mode_ & kIEModeClearNeedExport) != 0) site_->SetNeedExport(false);
  return true;
}

// Clears the counts only: the error flag, the status and any pending request stay.
void TNodRessImportExport_::ResetImportStats() {
  StoreLong(kIEPropImportCpt, 0, import_count_);
  import_errors_ = 0;
}

void TNodRessImportExport_::ResetStatus() {
  // Equal numbers mean nothing is pending in either direction, whatever was under way.
  export_change_no_ = export_ack_no_ = import_request_no_ = import_done_no_ = 0;
  export_count_ = export_errors_ = import_errors_ = 0;
  export_error_ = import_error_ = false;
  export_status_ = import_status_ = kIEStatusOk;
  StoreLong(kIEPropImportCpt, 0, import_count_);
  SetFault(false);
  // Also tells the site, if the point was pending, that it no longer is.
  SetSynchro(false);
}

bool TNodRessImportExport_::StoreImportRecord(const TVODRecord& rec, uint16_t number) {
  switch (rec.ValueType) {
    case kVtBoolean:
      return StoreImportBool(ValueAsBoolean(rec), number);
    case kVtSmall:
    case kVtShort:
    case kVtLong:
    case kVtSingle:
    case kVtDouble:
      // All numeric types share the Real slot; a 32-bit integer passes through a double without
      // loss.
      return StoreImportReal(ValueAsDouble(rec), number);
    case kVtString:
      return StoreImportText(rec.Text(), number);
    default:
      // No number is touched, so a request answered with another type stays pending.
      return false;
  }
}

void TNodRessImportExport_::StoreRemoteImport(std::string_view value, std::string_view label,
                                              std::string_view caption, bool error,
                                              bool keep_kind) {
  // Done before the value is stored, since an export-only point would refuse it. With keep_kind
  // such a point stays as it is and the value is dropped below.
  if (!keep_kind && kind_ != kIEKindImport) SetKind(kIEKindImport);
  // A title without a question mark is kept; one with a question mark anywhere in it is replaced
  // by the caption, cut to kRessTitleMax.
  if (!caption.empty() && (Title().empty() || Title().find('?') != std::string::npos)) {
    TVODRecord rec;
    MakeValueString(rec, caption.substr(0, kRessTitleMax));
    SetProperty(kRessPropTitle, rec);
  }
  const TNodProcess* process = ProcessNode();
  if (!label.empty() && process != nullptr && process->Option(kProcOptVumoNet)) {
    TVODRecord rec;
    MakeValueString(rec, label);
    SetProperty(kRessPropVNVarLabel, rec);
  }
  // Using the current request number means that an announced value also closes an import that was
  // waiting.
  if (Imports()) StoreImportText(value, import_request_no_);
  // Must follow the store, because ImportDone clears the flag. A value announced with an error is
  // therefore stored and counted, and still raises Fault at the next Cycle.
  import_error_ = error;
}

// ---------------------------------------------------------------------------
// Slots and getters: the point's WireValue in the wire types

bool TNodRessImportExport_::StoreImportValue(const TIEValue&, uint16_t number) {
  // Only completes the import; the value itself is not kept at this level. An override sees the
  // values of all four slots below, already wrapped as TIEValue.
  return ImportDone(number);
}
bool TNodRessImportExport_::StoreImportBool(bool value, uint16_t number) {
  return StoreImportValue(TIEValue::Flag(value), number);
}
bool TNodRessImportExport_::StoreImportInt(int32_t value, uint16_t number) {
  return StoreImportValue(TIEValue::Int(value), number);
}
bool TNodRessImportExport_::StoreImportReal(double value, uint16_t number) {
  return StoreImportValue(TIEValue::Real(value), number);
}
bool TNodRessImportExport_::StoreImportText(std::string_view text, uint16_t number) {
  return StoreImportValue(TIEValue::Text(text), number);
}

bool TNodRessImportExport_::ExportBool(bool& value, uint16_t& number) {
  // The value and its number are read in the same call, so they belong together. Both are filled
  // in even when the result says that nothing is pending.
  value = WireValue(true).AsBool();
  number = export_change_no_;
  return ExportPending();
}
bool TNodRessImportExport_::ExportInt(int32_t& value, uint16_t& number) {
  value = WireValue(true).AsInt();
  number = export_change_no_;
  return ExportPending();
}
bool TNodRessImportExport_::ExportReal(double& value, uint16_t& number) {
  value = WireValue(true).AsReal();
  number = export_change_no_;
  return ExportPending();
}
bool TNodRessImportExport_::ExportText(std::string& value, uint16_t& number) {
  const TIEValue v = WireValue(true);
  if (v.Kind() != TIEValue::Type::kNone) {
    value = v.AsText();
    number = export_change_no_;
    return ExportPending();
  }
  double real = 0;
  // A virtual call, so a class that overrides only the real getter supplies the value, the number
  // and the pending flag here.
  const bool pending = ExportReal(real, number);
  value = FloatToTextTrimDot(real);
  return pending;
}
bool TNodRessImportExport_::ExportRecord(TVODRecord& rec, uint16_t& number, std::string& address) {
  WireValue(true).ToRecord(rec);
  number = export_change_no_;
  // A longer address is cut without notice: of 130 characters the first 127 remain.
  address = ExportAddressText().substr(0, kIEAddressTextMax);
  return ExportPending();
}

// The imported getters answer with the export's number and pending flag.
bool TNodRessImportExport_::ImportedBool(bool& value, uint16_t& number) {
  value = WireValue(false).AsBool();
  number = export_change_no_;
  return ExportPending();
}
bool TNodRessImportExport_::ImportedInt(int32_t& value, uint16_t& number) {
  value = WireValue(false).AsInt();
  number = export_change_no_;
  return ExportPending();
}
bool TNodRessImportExport_::ImportedReal(double& value, uint16_t& number) {
  value = WireValue(false).AsReal();
  number = export_change_no_;
  return ExportPending();
}
bool TNodRessImportExport_::ImportedText(std::string& value, size_t max, uint16_t& number) {
  const TIEValue v = WireValue(false);
  bool pending = false;
  if (v.Kind() != TIEValue::Type::kNone) {
    value = v.AsText();
    number = export_change_no_;
    pending = ExportPending();
  } else {
    double real = 0;
    pending = ImportedReal(real, number);
    value = FloatToTextTrimDot(real);
  }
  // Applies to both branches. The min matters because resize alone would pad a short text: "ABC"
  // with a max of 8 would gain five null characters.
  value.resize(std::min(value.size(), max));
  return pending;
}
