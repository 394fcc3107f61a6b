#include "remote/core/ie_point.h"

#include <cmath>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "remote/core/ie_site.h"
#include "remote/core/remote_ids.h"
#include "resources/pages/ress_page_texts.h"
#include "resources/ress_page.h"
#include "tree/core/node_props.h"
#include "tree/values/pins.h"
#include "tree/values/typed_props.h"
#include "web/toolkit/html_buffer.h"

BRIXY_NOD_CLASS_DEFINE(TNodRessImportExport_, TNodRess)
BRIXY_NOD_CLASS_DEFINE(TNodRessIEDigital, TNodRessImportExport_)
BRIXY_NOD_CLASS_DEFINE(TNodRessIEAnalog_, TNodRessImportExport_)
BRIXY_NOD_CLASS_DEFINE(TNodRessIEInteger, TNodRessIEAnalog_)
BRIXY_NOD_CLASS_DEFINE(TNodRessIEReal, TNodRessIEAnalog_)
BRIXY_NOD_CLASS_DEFINE(TNodRessIEString, TNodRessImportExport_)

namespace {

constexpr uint8_t kFlags = kPropFlagsStored;

int32_t IncCounter(int32_t counter) { return counter < kIECountMax ? counter + 1 : counter; }

constexpr size_t kIEStatusMax = 255;
constexpr int32_t kIEStatusInputWidth = 70;

}  // namespace

uint16_t IENextNumber(uint16_t number) { return number < 60000 ? uint16_t(number + 1) : 1; }

// ---------------------------------------------------------------------------
// TNodRessImportExport_

const TPropTable<TNodRessImportExport_>& TNodRessImportExport_::Props() {
  using P = TProps<TNodRessImportExport_>;
  using T = TNodRessImportExport_;
  static constexpr TPropRow<T> kRows[] = {
      P::Small({kIEPropKind, &TNodPropVirtualSmall::StaticClass, kFlags, kTextIEKind}, &T::kind_,
               0, 2)
          .OnChange(&T::ApplyKindChange),
      P::Text({kIEPropHyperStatus, &TNodPropVirtualString::StaticClass, kFlags,
               kTextIEHyperStatus},
              &T::hyper_status_, kIEStatusMax),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

void TNodRessImportExport_::Action(int action) {
  TNodRess::Action(action);
  if (action == kActCreate) {
    site_ = NodCast<TNodRessIESite>(AncestorOfClass(TNodRessIESite::StaticClass()));
    Props().Declare(*this);
    AttachAddress();
  } else if (action == kActStart) {
    ApplyKind();
  } else if (action == kActStop) {
    address_ = nullptr;
  }
}

void TNodRessImportExport_::AttachAddress() {
  if (address_ == nullptr) address_ = NodCast<TNodPropIEAddress>(PropertyNode(kIEPropAddress));
  if (site_ == nullptr || (point_flags_ & kIEPointNoAddress) != 0) return;
  const TNodClass& cls = site_->AddressClass();
  if (&cls == &TNodPropIEAddress::StaticClass()) return;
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
  AttachAddress();
}

void TNodRessImportExport_::ChildRemoved(TNod* child) {
  TNodRess::ChildRemoved(child);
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

void TNodRessImportExport_::Changed(TNod* node) { TNodRess::Changed(node); }

void TNodRessImportExport_::ApplyKindChange() { ApplyKind(); }

void TNodRessImportExport_::SetKind(uint8_t kind) {
  TVODRecord rec;
  MakeValueSmall(rec, int8_t(kind));
  SetProperty(kIEPropKind, rec);
}

void TNodRessImportExport_::SetSynchro(bool flag) {
  if (flag == Synchro()) return;
  TNodRess::SetSynchro(flag);
  if (site_ != nullptr) site_->SynchroChanged(this, flag);
}

void TNodRessImportExport_::Cycle() {
  SetFault(import_error_ || export_error_);
  uint16_t number = 0;
  SetSynchro(ExportPending() || ImportPending(number));
}

void TNodRessImportExport_::HtmlPageSection(TRessPage& page) {
  TNodRess::HtmlPageSection(page);
  if (page.Section() == kIESecStatusFormat && page.UserLevel() >= kIELevelInstaller) {
    THTMLBuffer& html = page.Html;
    TNod* saved = html.PageNode;
    html.PageNode = this;
    html.WriteSectionRowId(kTextIEStatusFormat);
    if (TNod* prop = PropertyNode(kIEPropHyperStatus)) {
      html.BeginLabelRow(GetLangText(kTextIEStatusHyperText), 0);
      html.WriteNodValue(prop, page.Editable(), kIEStatusInputWidth);
      html.EndLabelRow();
    }
    html.WriteSectionRowId(kTextIEAvailableTags);
    SetStatusTags(page);
    html.PageNode = saved;
    return;
  }
  if (page.Section() != kRessSecStatus || address_ == nullptr) return;
  TNod* saved = page.Html.PageNode;
  page.Html.PageNode = address_;
  address_->HtmlAddressSection(page);
  page.Html.PageNode = saved;
}

void TNodRessImportExport_::HtmlPageTabs(TRessPage& page) {
  TNodRess::HtmlPageTabs(page);
  if (page.UserLevel() >= kIELevelInstaller) {
    page.Html.WriteTabId(kTextIEStatusFormat, this, kIESecStatusFormat, 0, {});
  }
}

std::string TNodRessImportExport_::ValueText() { return ExpandStatus(); }

std::string TNodRessImportExport_::ExpandStatus() {
  TCaretArgs tags;
  ClearCaretArgs(tags);
  StatusValueText(tags);
  return ExpandCaretText(hyper_status_.empty() ? std::string_view("^5 ^7") : hyper_status_, tags);
}

void TNodRessImportExport_::SetStatusTags(TRessPage& page) {
  THTMLBuffer& html = page.Html;
  html.WriteTextRow("^1", GetLangText(kTextIESummaryValue));
  html.WriteTextRow("^2", GetLangText(Kind() == kIEKindBoth ? kTextIEValueAutoManualExport
                                                            : kTextIEValueAutoManual));
  if (Imports()) html.WriteTextRow("^3", GetLangText(kTextIEValueOutput));
  if (Exports()) html.WriteTextRow("^4", GetLangText(kTextIEValueExport));
  if (Imports()) html.WriteTextRow("^5", GetLangText(kTextIEValueImport));
}

void TNodRessImportExport_::RunStateChanged() {
  if (!Running()) ResetStatus();
}

bool TNodRessImportExport_::ImportPending(uint16_t& number) const {
  number = import_request_no_;
  return Imports() && import_request_no_ != import_done_no_;
}

bool TNodRessImportExport_::ExportPending() const {
  return Exports() && export_change_no_ != export_ack_no_;
}

bool TNodRessImportExport_::ImportDone(uint16_t number) {
  if (!Imports()) return false;
  import_done_no_ = number;
  import_error_ = false;
  import_count_ = IncCounter(import_count_);
  return true;
}

bool TNodRessImportExport_::ImportFailed() {
  if (!Imports()) return false;
  import_error_ = true;
  import_errors_ = IncCounter(import_errors_);
  return true;
}

bool TNodRessImportExport_::ExportFailed() {
  if (!Exports()) return false;
  export_error_ = true;
  export_errors_ = IncCounter(export_errors_);
  return true;
}

void TNodRessImportExport_::RequestImport() {
  if (Imports()) import_request_no_ = IENextNumber(import_request_no_);
}

void TNodRessImportExport_::RequestExport() {
  if (Exports()) export_change_no_ = IENextNumber(export_change_no_);
}

void TNodRessImportExport_::ExportDone(uint16_t number) {
  if (!Exports()) return;
  export_ack_no_ = number;
  export_error_ = false;
  export_count_ = IncCounter(export_count_);
}

void TNodRessImportExport_::ExportRejected(uint16_t number) {
  if (!Exports()) return;
  export_ack_no_ = number;
  export_error_ = true;
  export_errors_ = IncCounter(export_errors_);
}

void TNodRessImportExport_::ResetImportStats() {
  import_count_ = import_errors_ = 0;
}

void TNodRessImportExport_::ResetStatus() {
  export_change_no_ = export_ack_no_ = import_request_no_ = import_done_no_ = 0;
  export_count_ = export_errors_ = import_count_ = import_errors_ = 0;
  export_error_ = import_error_ = false;
  SetFault(false);
  SetSynchro(false);
}

bool TNodRessImportExport_::StoreImportBool(bool, uint16_t number) { return ImportDone(number); }
bool TNodRessImportExport_::StoreImportInt(int32_t, uint16_t number) { return ImportDone(number); }
bool TNodRessImportExport_::StoreImportReal(double, uint16_t number) { return ImportDone(number); }

bool TNodRessImportExport_::StoreImportText(std::string_view text, uint16_t number) {
  return StoreImportReal(TextToFloatLoose(text), number);
}

bool TNodRessImportExport_::ExportText(std::string& value, uint16_t& number) {
  double v = 0;
  const bool pending = ExportReal(v, number);
  value = FloatToTextTrimDot(v);
  return pending;
}

bool TNodRessImportExport_::ExportRecord(TVODRecord& rec, uint16_t& number, std::string& address) {
  ClearVODRecord(rec);
  number = export_change_no_;
  address = ExportAddressText().substr(0, kIEAddressTextMax);
  return ExportPending();
}

bool TNodRessImportExport_::ImportedText(std::string& value, size_t max, uint16_t& number) {
  double v = 0;
  const bool pending = ImportedReal(v, number);
  value = FloatToTextTrimDot(v).substr(0, max);
  return pending;
}

bool TNodRessImportExport_::ExportBool(bool& value, uint16_t& number) {
  value = false;
  number = export_change_no_;
  return ExportPending();
}
bool TNodRessImportExport_::ExportInt(int32_t& value, uint16_t& number) {
  value = 0;
  number = export_change_no_;
  return ExportPending();
}
bool TNodRessImportExport_::ExportReal(double& value, uint16_t& number) {
  value = 0;
  number = export_change_no_;
  return ExportPending();
}
bool TNodRessImportExport_::ImportedBool(bool& value, uint16_t& number) {
  return ExportBool(value, number);
}
bool TNodRessImportExport_::ImportedInt(int32_t& value, uint16_t& number) {
  return ExportInt(value, number);
}
bool TNodRessImportExport_::ImportedReal(double& value, uint16_t& number) {
  return ExportReal(value, number);
}

// ---------------------------------------------------------------------------
// TNodRessIEDigital

void TNodRessIEDigital::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdRessIEDigital, kIconIEPoint, kTextIELabelDigital);
}

const TPropTable<TNodRessIEDigital>& TNodRessIEDigital::Props() {
  using P = TProps<TNodRessIEDigital>;
  using T = TNodRessIEDigital;
  static constexpr TPropRow<T> kRows[] = {
      P::Bool(PropByHand(kIEDigPropExport), &T::export_).ReadOnly(),
      P::Bool(PropByHand(kIEDigPropImport), &T::import_).ReadOnly(),
      P::Bool(PropByHand(kIEDigPropOutput), &T::output_).ReadOnly(),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

void TNodRessIEDigital::Action(int action) {
  TNodRessImportExport_::Action(action);
  if (action != kActCreate) return;
  in_link_ = NodCast<TNodPropIOInBoolean>(NodDeclarePin(
      this, kIEPropInLink, TNodPropIOInBoolean::StaticClass(), kTextIEInLink, true, true, 6));
  const TNodClass& pin = TNodPropIOOutVirtualDigital::StaticClass();
  NodDeclarePin(this, kIEDigPropExport, pin, kTextIEExport, false, true, 16);
  NodDeclarePin(this, kIEDigPropImport, pin, kTextIEImport, false, true, 10);
  NodDeclarePin(this, kIEDigPropOutput, pin, kTextIEOutput, true, true, 6);
}

void TNodRessIEDigital::ChildRemoved(TNod* child) {
  TNodRessImportExport_::ChildRemoved(child);
  if (child == in_link_) in_link_ = nullptr;
}

bool TNodRessIEDigital::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRessImportExport_::GetProperty(index, rec);
}

bool TNodRessIEDigital::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRessImportExport_::SetProperty(index, rec);
}

void TNodRessIEDigital::ApplyKind() {
  NodEnablePin(this, kIEDigPropExport, Kind() != kIEKindImport);
  NodEnablePin(this, kIEDigPropImport, Kind() != kIEKindExport);
  NodEnablePin(this, kIEDigPropOutput, Kind() != kIEKindExport);
}

void TNodRessIEDigital::Cycle() {
  TNodRessImportExport_::Cycle();
  if (Exports()) {
    const bool input = in_link_ != nullptr && in_link_->Value();
    if (StoreBoolean(kIEDigPropExport, input, export_)) RequestExport();
  }
  if (Imports()) StoreBoolean(kIEDigPropOutput, import_, output_);
  SetWitnessInput(Kind() == kIEKindExport ? export_ : import_);
}

void TNodRessIEDigital::StatusValueText(TCaretArgs& tags) {
  auto text = [](bool v) { return std::string(v ? "ON" : "OFF"); };
  tags[0] = text(Kind() == kIEKindExport ? export_ : import_);
  tags[1] = std::string(GetLangText(kTextIEAutomatic));
  if (Imports()) tags[2] = text(output_);
  if (Exports()) tags[3] = text(export_);
  if (Imports()) tags[4] = text(import_);
}

bool TNodRessIEDigital::StoreImportBool(bool value, uint16_t number) {
  if (!ImportDone(number)) return false;
  StoreBoolean(kIEDigPropImport, value, import_);
  return true;
}
bool TNodRessIEDigital::StoreImportInt(int32_t value, uint16_t number) {
  return StoreImportBool(value > 0, number);
}
bool TNodRessIEDigital::StoreImportReal(double value, uint16_t number) {
  return StoreImportBool(std::isfinite(value) && value > 0, number);
}
bool TNodRessIEDigital::StoreImportText(std::string_view text, uint16_t number) {
  return StoreImportBool(TextToBoolLoose(text), number);
}
bool TNodRessIEDigital::ExportRecord(TVODRecord& rec, uint16_t& number, std::string& address) {
  const bool pending = TNodRessImportExport_::ExportRecord(rec, number, address);
  MakeValueBoolean(rec, export_);
  return pending;
}
bool TNodRessIEDigital::ExportBool(bool& value, uint16_t& number) {
  const bool pending = TNodRessImportExport_::ExportBool(value, number);
  value = export_;
  return pending;
}
bool TNodRessIEDigital::ExportInt(int32_t& value, uint16_t& number) {
  const bool pending = TNodRessImportExport_::ExportInt(value, number);
  value = export_ ? 1 : 0;
  return pending;
}
bool TNodRessIEDigital::ExportReal(double& value, uint16_t& number) {
  const bool pending = TNodRessImportExport_::ExportReal(value, number);
  value = export_ ? 1 : 0;
  return pending;
}
bool TNodRessIEDigital::ImportedBool(bool& value, uint16_t& number) {
  const bool pending = TNodRessImportExport_::ExportBool(value, number);
  value = import_;
  return pending;
}
bool TNodRessIEDigital::ImportedInt(int32_t& value, uint16_t& number) {
  const bool pending = TNodRessImportExport_::ExportInt(value, number);
  value = import_ ? 1 : 0;
  return pending;
}
bool TNodRessIEDigital::ImportedReal(double& value, uint16_t& number) {
  const bool pending = TNodRessImportExport_::ExportReal(value, number);
  value = import_ ? 1 : 0;
  return pending;
}

// ---------------------------------------------------------------------------
// TNodRessIEAnalog_

constexpr size_t kIEUnitMax = 15;

const TPropTable<TNodRessIEAnalog_>& TNodRessIEAnalog_::Props() {
  using P = TProps<TNodRessIEAnalog_>;
  using T = TNodRessIEAnalog_;
  static constexpr TPropRow<T> kRows[] = {
      P::Double(PropByHand(kIEAnaPropExport), &T::export_).ReadOnly(),
      P::Double(PropByHand(kIEAnaPropImport), &T::import_).ReadOnly(),
      P::Double(PropByHand(kIEAnaPropOutput), &T::output_).ReadOnly(),
      P::Text({kIEAnaPropUnit, &TNodPropVirtualString::StaticClass, kPropFlagsStored, kTextIEUnit},
              &T::unit_, kIEUnitMax),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

void TNodRessIEAnalog_::Action(int action) {
  TNodRessImportExport_::Action(action);
  if (action != kActCreate) return;
  in_link_ = NodCast<TNodPropIOInAnalog>(NodDeclarePin(
      this, kIEPropInLink, TNodPropIOInAnalog::StaticClass(), kTextIEInLink, true, true, 6));
  const TNodClass& pin = TNodPropIOOutVirtualAnalog::StaticClass();
  NodDeclarePin(this, kIEAnaPropExport, pin, kTextIEExport, false, true, 16);
  NodDeclarePin(this, kIEAnaPropImport, pin, kTextIEImport, false, true, 10);
  NodDeclarePin(this, kIEAnaPropOutput, pin, kTextIEOutput, true, true, 6);
  Props().Declare(*this, kIEAnaPropUnit, kIEAnaPropUnit);
}

void TNodRessIEAnalog_::ChildRemoved(TNod* child) {
  TNodRessImportExport_::ChildRemoved(child);
  if (child == in_link_) in_link_ = nullptr;
}

bool TNodRessIEAnalog_::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRessImportExport_::GetProperty(index, rec);
}

bool TNodRessIEAnalog_::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRessImportExport_::SetProperty(index, rec);
}

void TNodRessIEAnalog_::ApplyKind() {
  NodEnablePin(this, kIEAnaPropExport, Kind() != kIEKindImport);
  NodEnablePin(this, kIEAnaPropImport, Kind() != kIEKindExport);
  NodEnablePin(this, kIEAnaPropOutput, Kind() != kIEKindExport);
}

double TNodRessIEAnalog_::Keep(double value) const {
  if (!std::isfinite(value)) return 0;
  return Whole() ? double(FloatToIntSat(value)) : value;
}

void TNodRessIEAnalog_::Cycle() {
  TNodRessImportExport_::Cycle();
  if (Exports()) {
    const double input = in_link_ != nullptr ? Keep(in_link_->Value()) : 0;
    if (StoreDouble(kIEAnaPropExport, input, export_)) RequestExport();
  }
  if (Imports()) StoreDouble(kIEAnaPropOutput, import_, output_);
}

void TNodRessIEAnalog_::StatusValueText(TCaretArgs& tags) {
  tags[0] = FloatToTextTrimDot(Kind() == kIEKindExport ? export_ : import_);
  tags[1] = std::string(GetLangText(kTextIEAutomatic));
  if (Imports()) tags[2] = FloatToTextTrimDot(output_);
  if (Exports()) tags[3] = FloatToTextTrimDot(export_);
  if (Imports()) tags[4] = FloatToTextTrimDot(import_);
}

bool TNodRessIEAnalog_::StoreImportReal(double value, uint16_t number) {
  if (!ImportDone(number)) return false;
  StoreDouble(kIEAnaPropImport, Keep(value), import_);
  return true;
}
bool TNodRessIEAnalog_::StoreImportBool(bool value, uint16_t number) {
  return StoreImportReal(value ? 1 : 0, number);
}
bool TNodRessIEAnalog_::StoreImportInt(int32_t value, uint16_t number) {
  return StoreImportReal(value, number);
}
bool TNodRessIEAnalog_::ExportRecord(TVODRecord& rec, uint16_t& number, std::string& address) {
  const bool pending = TNodRessImportExport_::ExportRecord(rec, number, address);
  if (Whole())
    MakeValueLong(rec, FloatToIntSat(export_));
  else
    MakeValueDouble(rec, export_);
  return pending;
}
bool TNodRessIEAnalog_::ExportBool(bool& value, uint16_t& number) {
  const bool pending = TNodRessImportExport_::ExportBool(value, number);
  value = export_ > 0;
  return pending;
}
bool TNodRessIEAnalog_::ExportInt(int32_t& value, uint16_t& number) {
  const bool pending = TNodRessImportExport_::ExportInt(value, number);
  value = FloatToIntSat(export_);
  return pending;
}
bool TNodRessIEAnalog_::ExportReal(double& value, uint16_t& number) {
  const bool pending = TNodRessImportExport_::ExportReal(value, number);
  value = export_;
  return pending;
}
bool TNodRessIEAnalog_::ImportedBool(bool& value, uint16_t& number) {
  const bool pending = TNodRessImportExport_::ExportBool(value, number);
  value = import_ > 0;
  return pending;
}
bool TNodRessIEAnalog_::ImportedInt(int32_t& value, uint16_t& number) {
  const bool pending = TNodRessImportExport_::ExportInt(value, number);
  value = FloatToIntSat(import_);
  return pending;
}
bool TNodRessIEAnalog_::ImportedReal(double& value, uint16_t& number) {
  const bool pending = TNodRessImportExport_::ExportReal(value, number);
  value = import_;
  return pending;
}

void TNodRessIEInteger::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdRessIEInteger, kIconIEPoint, kTextIELabelInteger);
}

void TNodRessIEReal::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdRessIEReal, kIconIEPoint, kTextIELabelReal);
}

// ---------------------------------------------------------------------------
// TNodRessIEString

namespace {
constexpr size_t kIETextMax = 255;
}  // namespace

void TNodRessIEString::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdRessIEString, kIconIEPoint, kTextIELabelString);
}

const TPropTable<TNodRessIEString>& TNodRessIEString::Props() {
  using P = TProps<TNodRessIEString>;
  using T = TNodRessIEString;
  static constexpr TPropRow<T> kRows[] = {
      P::Text(PropByHand(kIEDigPropExport), &T::export_, kIETextMax).ReadOnly(),
      P::Text(PropByHand(kIEDigPropImport), &T::import_, kIETextMax).ReadOnly(),
      P::Text(PropByHand(kIEDigPropOutput), &T::output_, kIETextMax).ReadOnly(),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

void TNodRessIEString::Action(int action) {
  TNodRessImportExport_::Action(action);
  if (action == kActStart) in_link_changed_ = true;
  if (action != kActCreate) return;
  in_link_ = NodCast<TNodPropIOInString>(NodDeclarePin(
      this, kIEPropInLink, TNodPropIOInString::StaticClass(), kTextIEInLink, true, true, 6));
  const TNodClass& pin = TNodPropIOOutVirtualString::StaticClass();
  NodDeclarePin(this, kIEDigPropExport, pin, kTextIEExport, false, true, 16);
  NodDeclarePin(this, kIEDigPropImport, pin, kTextIEImport, false, true, 10);
  NodDeclarePin(this, kIEDigPropOutput, pin, kTextIEOutput, true, true, 6);
}

void TNodRessIEString::ChildRemoved(TNod* child) {
  TNodRessImportExport_::ChildRemoved(child);
  if (child == in_link_) in_link_ = nullptr;
}

void TNodRessIEString::Changed(TNod* node) {
  if (node != nullptr && node == in_link_) in_link_changed_ = true;
  TNodRessImportExport_::Changed(node);
}

bool TNodRessIEString::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRessImportExport_::GetProperty(index, rec);
}

bool TNodRessIEString::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRessImportExport_::SetProperty(index, rec);
}

void TNodRessIEString::ApplyKind() {
  NodEnablePin(this, kIEDigPropExport, Kind() != kIEKindImport);
  NodEnablePin(this, kIEDigPropImport, Kind() != kIEKindExport);
  NodEnablePin(this, kIEDigPropOutput, Kind() != kIEKindExport);
}

void TNodRessIEString::Cycle() {
  TNodRessImportExport_::Cycle();
  if (Exports() && in_link_ != nullptr && in_link_changed_) {
    // The pin announces each new text; it is read only then.
    in_link_changed_ = false;
    TVODRecord rec;
    if (in_link_->GetValue(rec) && rec.ValueType == kVtString &&
        StoreString(kIEDigPropExport, rec.Text(), export_, kIETextMax)) {
      RequestExport();
    }
  }
  if (Imports()) StoreString(kIEDigPropOutput, import_, output_, kIETextMax);
  SetWitnessInput(!(Kind() == kIEKindExport ? export_ : import_).empty());
}

void TNodRessIEString::StatusValueText(TCaretArgs& tags) {
  tags[0] = Kind() == kIEKindExport ? export_ : import_;
  if (Exports()) tags[1] = std::string(GetLangText(kTextIEAutomatic));
  if (Imports()) tags[2] = output_;
  if (Exports()) tags[3] = export_;
  if (Imports()) tags[4] = import_;
}

bool TNodRessIEString::StoreImportText(std::string_view text, uint16_t number) {
  if (!ImportDone(number)) return false;
  StoreString(kIEDigPropImport, text, import_, kIETextMax);
  return true;
}
bool TNodRessIEString::StoreImportBool(bool value, uint16_t number) {
  return StoreImportText(value ? "1" : "0", number);
}
bool TNodRessIEString::StoreImportInt(int32_t value, uint16_t number) {
  return StoreImportText(std::to_string(value), number);
}
bool TNodRessIEString::StoreImportReal(double value, uint16_t number) {
  return StoreImportText(FloatToTextTrimDot(value), number);
}
bool TNodRessIEString::ExportBool(bool& value, uint16_t& number) {
  const bool pending = TNodRessImportExport_::ExportBool(value, number);
  value = TextToBoolLoose(export_);
  return pending;
}
bool TNodRessIEString::ExportInt(int32_t& value, uint16_t& number) {
  const bool pending = TNodRessImportExport_::ExportInt(value, number);
  value = TextToIntLoose(export_);
  return pending;
}
bool TNodRessIEString::ExportReal(double& value, uint16_t& number) {
  const bool pending = TNodRessImportExport_::ExportReal(value, number);
  value = TextToFloatLoose(export_);
  return pending;
}
bool TNodRessIEString::ExportText(std::string& value, uint16_t& number) {
  double ignored = 0;
  const bool pending = TNodRessImportExport_::ExportReal(ignored, number);
  value = export_;
  return pending;
}
bool TNodRessIEString::ExportRecord(TVODRecord& rec, uint16_t& number, std::string& address) {
  const bool pending = TNodRessImportExport_::ExportRecord(rec, number, address);
  MakeValueString(rec, export_);
  return pending;
}
bool TNodRessIEString::ImportedText(std::string& value, size_t max, uint16_t& number) {
  double ignored = 0;
  const bool pending = TNodRessImportExport_::ExportReal(ignored, number);
  value = import_.substr(0, max);
  return pending;
}

void TNodRessIEString::SetStatusTags(TRessPage& page) {
  THTMLBuffer& html = page.Html;
  html.WriteTextRow("^1", GetLangText(kTextIESummaryValue));
  if (Exports()) html.WriteTextRow("^2", GetLangText(kTextIEValueAutoManualExport));
  if (Imports()) html.WriteTextRow("^3", GetLangText(kTextIEValueOutput));
  if (Exports()) html.WriteTextRow("^4", GetLangText(kTextIEValueExport));
  if (Imports()) html.WriteTextRow("^5", GetLangText(kTextIEValueImport));
}
