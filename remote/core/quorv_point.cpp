/*
 * Turns the text a station sends for one variable into kind, class, code, value and info, and
 * shows them on pins, pages and in status texts. StoreImportValue writes each part through
 * SetProperty, so the property table and its change handler apply; a new kind then decides through
 * ApplyQVKind whether the point also exports. Cycle works the other way: it carries the InLink
 * text into input_, asks for an export when that text changed, and derives the alarm from code_.
 * The address class gives the appointment point's current exchange address and refuses writes
 * there.
 */
#include "remote/core/quorv_point.h"

#include <algorithm>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/encodings.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "remote/core/ie_import_text.h"
#include "remote/core/quorv_appointment.h"
#include "remote/core/quorv_texts.h"
#include "remote/core/remote_ids.h"
#include "resources/ress_ids.h"
#include "resources/ress_page.h"
#include "tree/core/class_registry.h"
#include "tree/values/pins.h"
#include "tree/values/typed_props.h"
#include "web/toolkit/html_buffer.h"

BRIXY_NOD_CLASS_DEFINE(TNodRessIEQuorV, TNodRessIEProcessClass)
BRIXY_NOD_CLASS_DEFINE(TNodPropIEAddressQuorV, TNodPropIEAddressVOP)

namespace {

// The ceiling lies within int16_t, so a number clamped to it can be narrowed without wrapping.
constexpr int16_t kQVKindMax = 10000;
constexpr int32_t kClassMax = 9;
constexpr size_t kText16 = 16;

// Padded with blanks or cut to n characters.
std::string Fit(std::string_view text, int n) {
  return StrPadRight(Cut(text, size_t(n)), n);
}

}  // namespace

// ---------------------------------------------------------------------------
// TNodRessIEQuorV

void TNodRessIEQuorV::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdRessIEQuorV, kIconIEPoint, kTextQuorVPointLabel);
}

bool TNodRessIEQuorV::ReadCode(TNodRessIEQuorV& point, TVODRecord& rec) {
  // A code of 0 means none has been written yet; it reads as an empty text rather than as a text
  // holding one zero character.
  MakeValueString(rec, point.code_ == 0 ? std::string() : std::string(1, point.code_));
  return true;
}

bool TNodRessIEQuorV::WriteCode(TNodRessIEQuorV& point, int32_t, const TVODRecord& rec) {
  const std::string text = ValueAsText(rec);
  // An empty text is stored as a blank, not as 0, so clearing the code does not bring back the
  // state before the first write.
  const char code = text.empty() ? ' ' : text[0];
  if (code != point.code_) {
    point.code_ = code;
    point.NotifyChildChange(kQuorVPropCode);
  }
  return true;
}

const TPropTable<TNodRessIEQuorV>& TNodRessIEQuorV::Props() {
  using T = TNodRessIEQuorV;
  using P = TProps<T>;
  using namespace virtual_prop_classes;
  // Only the kind has a change handler, because it alone decides the direction of exchange. The
  // Input row carries no name here, so PropertyName leaves that one to the inherited class.
  static constexpr P::Row kRows[] = {
      P::Short({kQuorVPropKind, kVShort, kPropFlagsStored, 0}, &T::qv_kind_)
          .OnChange(&T::ApplyQVKind)
          .Named("QVKind"),
      P::Text(PropByHand(kQuorVPropValue), &T::value_, kQuorVTextMax).Named("QVValue"),
      P::Computed(PropByHand(kQuorVPropCode), &T::ReadCode, &T::WriteCode).Named("QVCode"),
      P::Text(PropByHand(kQuorVPropInfo), &T::info_, kQuorVTextMax).Named("QVInfo"),
      P::Text(PropByHand(kIEPropInput), &T::input_, kQuorVTextMax),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

TNodName TNodRessIEQuorV::PropertyName(int32_t index) const {
  const std::string_view name = Props().Name(index);
  if (!name.empty()) return TNodName(name);
  return TNodRessIEProcessClass::PropertyName(index);
}

bool TNodRessIEQuorV::GetProperty(int32_t index, TVODRecord& rec) {
  // A result that is present, even false, means the table dealt with the index; only an absent one
  // goes on to the inherited class.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRessIEProcessClass::GetProperty(index, rec);
}

bool TNodRessIEQuorV::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRessIEProcessClass::SetProperty(index, rec);
}

void TNodRessIEQuorV::Action(int action) {
  if (action == kActCreate) {
    // These options are set before the inherited create action so that it already runs with them.
    SetOptions(uint16_t(Options() | kRessOptNoJrnl | kRessOptNoWitnessDelays));
    SetPageFlags(uint8_t(PageFlags() | kIEPageNoModeBlock));
    SetActivationTextId(kTextQuorVPointWitness);
  }
  TNodRessIEProcessClass::Action(action);
  if (action == kActCreate) {
    Props().Declare(*this, kQuorVPropKind, kQuorVPropKind);
    const TNodClass& text = TNodPropIOOutVirtualString::StaticClass();
    NodDeclarePinNamed(this, kQuorVPropValue, text, "QVValue", true, true, 6);
    NodDeclarePinNamed(this, kQuorVPropCode, text, "QVCode", false, true, 8);
    NodDeclarePinNamed(this, kQuorVPropInfo, text, "QVInfo", false, true, 10);
    // With this flag neither InLink nor Input gets a pin, and in_link_ stays null; Cycle then
    // takes the input text as empty.
    if ((PointFlags() & kIEPointNoInLink) == 0) {
      in_link_ = NodCast<TNodPropIOInString>(NodDeclarePin(
          this, kIEPropInLink, TNodPropIOInString::StaticClass(), kTextIEInLink, true, true, 6));
      NodDeclarePin(this, kIEPropInput, text, kTextIEInput, false, true, 18);
    }
    NodSetPinState(this, kRessPropFault, false, true, 13);
    NodSetPinState(this, kRessPropSynchro, false, true, 15);
    ApplyQVKind();
  } else if (action == kActStart) {
    // The pointer is only a cache of the pin. A point whose create action did not fill it looks
    // the pin up when it starts.
    if (in_link_ == nullptr) in_link_ = NodCast<TNodPropIOInString>(PropertyNode(kIEPropInLink));
  }
}

void TNodRessIEQuorV::ChildRemoved(TNod* child) {
  TNodRessIEProcessClass::ChildRemoved(child);
  // Cycle and WriteOutputText use this pointer without a new lookup, so it must be dropped with
  // the pin.
  if (child == in_link_) in_link_ = nullptr;
}

void TNodRessIEQuorV::ApplyQVKind() {
  SetKind(qv_kind_ == kQuorVKindOutput ? kIEKindBoth : kIEKindImport);
}

void TNodRessIEQuorV::ApplyKind() {
  TNodRessIEProcessClass::ApplyKind();
  NodEnablePin(this, kRessPropSynchro, Kind() != kIEKindImport);
}

void TNodRessIEQuorV::Cycle() {
  TNodRessIEProcessClass::Cycle();
  if (Kind() == kIEKindBoth || Kind() == kIEKindExport) {
    // The text is cut before the comparison because input_ holds the cut form; comparing an uncut
    // text of 70 characters would find a change and request an export on every cycle.
    const std::string text =
        Cut(in_link_ != nullptr ? in_link_->AsText() : std::string(), kQuorVTextMax);
    if (text != input_) {
      // input_ is updated before the export is requested, since WireValue reads it as the text to
      // send.
      input_ = text;
      NotifyChildChange(kIEPropInput);
      RequestExport();
    }
  }
  // The alarm is refreshed here for every kind of point, so a code just imported or typed in shows
  // in it from the next cycle.
  SetWitnessInput(Raises(code_));
}

void TNodRessIEQuorV::WriteOutputText(bool raw, std::string_view text) {
  // A linked pin takes its text from its link, so only an unlinked one is written. The text is not
  // exported here: the next Cycle finds it on the pin.
  if (raw || in_link_ == nullptr || in_link_->IsLinked()) return;
  in_link_->SetText(text);
}

TIEValue TNodRessIEQuorV::WireValue(bool exported) {
  return TIEValue::Text(exported ? input_ : value_);
}

bool TNodRessIEQuorV::StoreImportValue(const TIEValue& value, uint16_t number) {
  // When the request number is refused, nothing is parsed and the earlier values stay.
  if (!ImportDone(number)) return false;
  const std::string text = ImportText(value);
  TVODRecord rec;
  // Clamping precedes the cast, so "99999|-2|N|v|i" gives kind 10000 and class 0 instead of
  // wrapped numbers.
  MakeValueShort(
      rec, int16_t(std::clamp(TextToIntLoose(StrField(text, 1, '|')), 0, int32_t(kQVKindMax))));
  SetProperty(kQuorVPropKind, rec);
  MakeValueSmall(rec, int8_t(std::clamp(TextToIntLoose(StrField(text, 2, '|')), 0, kClassMax)));
  SetProperty(kRessPropClassNo, rec);
  // A field the text lacks is written as empty, so no value of an earlier import survives:
  // "772|1|+" clears both value and info.
  MakeValueString(rec, StrField(text, 3, '|'));
  SetProperty(kQuorVPropCode, rec);
  MakeValueString(rec, StrField(text, 4, '|'));
  SetProperty(kQuorVPropValue, rec);
  MakeValueString(rec, StrField(text, 5, '|'));
  SetProperty(kQuorVPropInfo, rec);
  return true;
}

std::string TNodRessIEQuorV::ValueText() {
  if (!HyperStatus().empty()) return ExpandStatus();
  TCaretArgs tags;
  ClearCaretArgs(tags);
  StatusValueText(tags);
  return ExpandCaretText("^1 ^3", tags);
}

void TNodRessIEQuorV::StatusValueText(TCaretArgs& tags) {
  tags[0] = value_;
  tags[1] = code_ == 0 ? std::string() : std::string(1, code_);
  tags[2] = info_;
}

std::string TNodRessIEQuorV::ValueText16() {
  const std::string code = code_ == 0 ? std::string() : std::string(1, code_);
  std::string text;
  // The parts are sized to fill 16 characters: 13+1+2 for 770, 1+1+3+1+10 for 771 and 773, 5+1+10
  // for 772. With info "Info", value "42" and code "A", kind 771 gives "A Inf:42" and eight
  // blanks.
  switch (qv_kind_) {
    case 768:
    case 769:
      text = info_;
      break;
    case 770:
      text = Fit(info_, 13) + ":" + Fit(value_, 2);
      break;
    case 771:
    case 773:
      text = code + " " + Fit(info_, 3) + ":" + Fit(value_, 10);
      break;
    case 772:
      text = Fit(info_, 5) + ":" + Fit(value_, 10);
      break;
    default:
      text = value_ + " " + info_;
      break;
  }
  // The last Fit brings every branch to exactly 16 characters, also when the code is still 0 or
  // the default text is longer.
  return Fit(StrRemoveAccents(text), int(kText16));
}

uint32_t TNodRessIEQuorV::KindLabelId() const {
  static constexpr uint32_t kLabels[] = {kTextQuorVKind768, kTextQuorVKind769, kTextQuorVKind770,
                                         kTextQuorVKind771, kTextQuorVKind772, kTextQuorVKind773};
  // This test keeps the index inside the table: 771 takes entry 3, while 5 gets the general label.
  // The table must stay in step with the first and last kind.
  if (qv_kind_ < kQuorVKindFirst || qv_kind_ > kQuorVKindLast) return kTextQuorVPointLabel;
  return kLabels[qv_kind_ - kQuorVKindFirst];
}

void TNodRessIEQuorV::SetStatusTags(TRessPage& page) {
  THTMLBuffer& html = page.Html;
  html.WriteTextRow("^1", Lang(kTextQuorVTagValue));
  html.WriteTextRow("^2", Lang(kTextQuorVTagCode));
  html.WriteTextRow("^3", Lang(kTextQuorVTagInfo));
  html.WriteTextRow("^T", Lang(kTextQuorVTagTab));
}

void TNodRessIEQuorV::HtmlPageTabs(TRessPage& page) {
  TNodRessIEProcessClass::HtmlPageTabs(page);
  if (page.UserLevel() >= 4)
    page.Html.WriteTabId(kTextQuorVSimulationTab, this, kQuorVSecSimulation, 0, {});
}

void TNodRessIEQuorV::HtmlPageSection(TRessPage& page) {
  TNodRessIEProcessClass::HtmlPageSection(page);
  THTMLBuffer& html = page.Html;
  if (page.Section() == kIESecStatus) {
    html.WriteTextRowId(kTextIEKind, Lang(KindLabelId()));
    return;
  }
  if (page.Section() != kQuorVSecSimulation || page.UserLevel() < 3) return;
  // The input rows name only a property, so PageNode has to point here while they are written. It
  // is put back for whatever is written next.
  TNod* saved = html.PageNode;
  html.PageNode = this;
  html.WriteSectionRowId(kTextQuorVForcing);
  html.WritePropInputRow("QVValue", kQuorVPropValue, 40);
  html.WritePropInputRow("QVCode", kQuorVPropCode, 4);
  html.WritePropInputRow("QVInfo", kQuorVPropInfo, 40);
  html.PageNode = saved;
}

// ---------------------------------------------------------------------------
// TNodPropIEAddressQuorV

void TNodPropIEAddressQuorV::Describe(TNodDescriptor& d) {
  NodDescribe(d, kVtString, 0);
}

bool TNodPropIEAddressQuorV::OnAppointment() const {
  return NodCast<TNodRessIEQuorVAppointment>(Parent()) != nullptr;
}

std::string TNodPropIEAddressQuorV::AddressText() const {
  if (auto* point = NodCast<TNodRessIEQuorVAppointment>(Parent()))
    return point->ImportAddressText();
  return TNodPropIEAddressVOP::AddressText();
}

void TNodPropIEAddressQuorV::SetAddressText(std::string_view text) {
  if (!OnAppointment()) TNodPropIEAddressVOP::SetAddressText(text);
}

bool TNodPropIEAddressQuorV::SetProperty(int32_t index, const TVODRecord& rec) {
  // The appointment point's exchange decides its address.
  if (OnAppointment()) return false;
  return TNodPropIEAddressVOP::SetProperty(index, rec);
}
