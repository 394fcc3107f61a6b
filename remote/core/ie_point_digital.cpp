/*
 * Runs the on/off point and the base it shares with the number points. On each cycle the digital
 * point copies its InLink pin to Input, derives Export from Input or the forcing, turns Import
 * into Output through Reverse, the forcing and the output delays, and last hands one of these
 * values to the witness. Import holds what StoreImportValue last stored, so the cycle keeps
 * working on the latest received value. The base keeps the watched value in step with Kind, and
 * draws the status page's forcing rows through the derived class's ForcingRow.
 */
#include "remote/core/ie_point_digital.h"

#include <cmath>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "remote/core/ie_page_widths.h"
#include "remote/core/ie_stored_flags.h"
#include "remote/core/remote_ids.h"
#include "resources/ress_ids.h"
#include "resources/ress_page.h"
#include "tree/core/node_props.h"
#include "tree/values/pins.h"
#include "tree/values/typed_props.h"
#include "web/toolkit/html_buffer.h"

BRIXY_NOD_CLASS_DEFINE(TNodRessIEStandard_, TNodRessImportExport_)
BRIXY_NOD_CLASS_DEFINE(TNodRessIEDigital, TNodRessIEStandard_)

namespace {

// Used for both the stored legends and their page inputs, so the editor and the property accept
// the same length.
constexpr size_t kLegendMax = 31;
// 365 * 24 * 3600 = 31536000, so the delays are in seconds.
constexpr int32_t kDelayMax = 31536000;  // one year

}  // namespace

// ---------------------------------------------------------------------------
// TNodRessIEStandard_

void TNodRessIEStandard_::Action(int action) {
  // Set before the base handles the create action, so the base's own create step already runs with
  // this option.
  if (action == kActCreate) SetOptions(uint16_t(Options() | kRessOptWMode));
  TNodRessImportExport_::Action(action);
  // A template that is already set is kept. Kind 2 gets "^1" because a default such as "^5" names
  // the import value, which the digital point leaves unfilled when it only exports.
  if (action == kActStart && HyperStatus().empty()) {
    TVODRecord rec;
    MakeValueString(rec, Kind() == kIEKindExport ? "^1" : DefaultStatus());
    SetProperty(kIEPropHyperStatus, rec);
  }
}

// Captions are found by arithmetic: modes 0, 1 and 2 take first_caption, first_caption + 128 and
// first_caption + 256, so the texts of a derived class must keep that spacing.
void TNodRessIEStandard_::DeclareWitnessModes(uint32_t first_caption) {
  constexpr uint32_t kCaptionStep = 128;
  for (uint8_t mode = kIEWatchExport; mode <= kIEWatchOutput; ++mode)
    AddWitnessMode(mode, first_caption + mode * kCaptionStep, mode == kIEWatchImport);
}

// Goes through SetProperty, so a correction made by ApplyKind takes the same path as any other
// write of the witness mode.
void TNodRessIEStandard_::SetWatched(uint8_t mode) {
  TVODRecord rec;
  MakeValueSmall(rec, int8_t(mode));
  SetProperty(kRessPropWMode, rec);
}

// Adds to the status section alone. A side gets its heading and row when the kind serves it and
// Forces allows it, export before import.
void TNodRessIEStandard_::HtmlPageSection(TRessPage& page) {
  TNodRessImportExport_::HtmlPageSection(page);
  if (page.Section() != kIESecStatus) return;
  THTMLBuffer& html = page.Html;
  TNod* saved = html.PageNode;
  html.PageNode = this;
  for (const bool export_side : {true, false}) {
    if (!(export_side ? Exports() : Imports()) || !Forces(export_side)) continue;
    html.WriteSectionRowId(export_side ? kTextIEExport : kTextIEImport);
    ForcingRow(page, export_side);
  }
  html.PageNode = saved;
}

// A Kind 1 point whose mode is still Export gets the import picture, so the icon is right even
// before ApplyKind has moved the mode. A mode outside the three also falls back to the import
// picture.
uint32_t TNodRessIEStandard_::IconId() {
  if (Kind() == kIEKindExport) return kPictureIEExport;
  switch (Watched()) {
    case kIEWatchOutput: return kPictureIEOutput;
    case kIEWatchExport: return Kind() == kIEKindImport ? kPictureIEImport : kPictureIEExport;
    default: return kPictureIEImport;
  }
}

// Starts from a fresh record, so nothing the caller left in it survives. Without a node for the
// output property the path is empty, yet the result is still true.
bool TNodRessIEStandard_::OutputTrace(TRessTraceSettings& out, int32_t output, uint8_t kind,
                                      uint8_t sampling, uint8_t mode, int32_t period_ms) {
  out = TRessTraceSettings{};
  out.Kind = kind;
  out.Sampling = sampling;
  out.Mode = mode;
  out.PeriodMs = period_ms;
  TNod* node = PropertyNode(output);
  out.Path = node != nullptr ? node->FullPath() : std::string();
  out.Label = GetCaption().substr(0, kRessTitleMax);
  return true;
}

// Moves the witness off a value the kind does not serve. Kind 1 watching Export goes to Import,
// while Kind 1 watching Output stays; Kind 2 watching Import or Output goes to Export; Kind 0
// keeps its choice.
void TNodRessIEStandard_::ApplyKind() {
  TNodRessImportExport_::ApplyKind();
  if (Kind() == kIEKindImport && Watched() == kIEWatchExport) SetWatched(kIEWatchImport);
  if (Kind() == kIEKindExport && Watched() != kIEWatchExport) SetWatched(kIEWatchExport);
}

// Kind 0 enables all three pins, Kind 1 the import and output pins, Kind 2 the export pin alone.
void TNodRessIEStandard_::EnableDirectionPins(int32_t export_pin, int32_t import_pin,
                                              int32_t output_pin) {
  NodEnablePin(this, export_pin, Kind() != kIEKindImport);
  NodEnablePin(this, import_pin, Kind() != kIEKindExport);
  NodEnablePin(this, output_pin, Kind() != kIEKindExport);
}

// ---------------------------------------------------------------------------
// TNodRessIEDigital

void TNodRessIEDigital::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdRessIEDigital, kIconIEPoint, kTextIELabelDigital);
}

// One table drives declaring, reading and writing. Rows made with PropByHand belong to the pins
// that Action declares itself; the other rows carry what Declare needs. The delay rows reach into
// delays_ through a lambda because a member pointer cannot name a field of a nested record.
const TPropTable<TNodRessIEDigital>& TNodRessIEDigital::Props() {
  using P = TProps<TNodRessIEDigital>;
  using T = TNodRessIEDigital;
  constexpr auto kLong = &TNodPropVirtualLong::StaticClass;
  constexpr auto kStr = &TNodPropVirtualString::StaticClass;
  static constexpr TPropRow<T> kRows[] = {
      P::Bool(PropByHand(kIEPropInput), &T::input_).ReadOnly(),
      P::Text({kIEDigPropTrueStr, kStr, kFlags, kTextIETrueStr}, &T::true_str_, kLegendMax),
      P::Text({kIEDigPropFalseStr, kStr, kFlags, kTextIEFalseStr}, &T::false_str_, kLegendMax),
      // Written Export stands until the next cycle recomputes it.
      P::Bool(PropByHand(kIEDigPropExport), &T::export_),
      P::Bool(PropByHand(kIEDigPropImport), &T::import_).ReadOnly(),
      P::Bool(PropByHand(kIEDigPropOutput), &T::output_).ReadOnly(),
      P::Long({kIEDigPropOutUpDelay, kLong, kFlags, kTextIEOutUpDelay},
              [](T& n) -> int32_t& { return n.delays_.UpDelay; }, 0, kDelayMax),
      P::Long({kIEDigPropOutDownDelay, kLong, kFlags, kTextIEOutDownDelay},
              [](T& n) -> int32_t& { return n.delays_.DownDelay; }, 0, kDelayMax),
      P::Long({kIEDigPropOutMinDelay, kLong, kFlags, kTextIEOutMinDelay},
              [](T& n) -> int32_t& { return n.delays_.MinTrue; }, 0, kDelayMax),
      P::Long({kIEDigPropOutMaxDelay, kLong, kFlags, kTextIEOutMaxDelay},
              [](T& n) -> int32_t& { return n.delays_.MaxTrue; }, 0, kDelayMax),
      P::Bool({kIEDigPropReverse, &TNodPropVirtualBoolean::StaticClass, kFlags, kTextIEReverse},
              &T::reverse_),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

void TNodRessIEDigital::Action(int action) {
  if (action == kActCreate) SetOptions(uint16_t(Options() | kRessOptGroupCommands));
  TNodRessIEStandard_::Action(action);
  if (action != kActCreate) return;
  // With kIEPointNoInLink there is neither an InLink nor an Input pin; in_link_ stays null and an
  // exporting point then reads its input as false.
  if ((PointFlags() & kIEPointNoInLink) == 0) {
    in_link_ = NodCast<TNodPropIOInBoolean>(NodDeclarePin(
        this, kIEPropInLink, TNodPropIOInBoolean::StaticClass(), kTextIEInLink, true, true, 6));
    NodDeclarePin(this, kIEPropInput, TNodPropIOOutVirtualDigital::StaticClass(), kTextIEInput,
                  false, true, 18);
  }
  // Declare takes a first and a last index, so the table supplies the legends here and the delays
  // through Reverse further down, with the value pins declared by hand in between.
  Props().Declare(*this, kIEDigPropTrueStr, kIEDigPropFalseStr);
  const TNodClass& pin = TNodPropIOOutVirtualDigital::StaticClass();
  NodDeclarePin(this, kIEDigPropExport, pin, kTextIEExport, false, true, 16);
  NodDeclarePin(this, kIEDigPropImport, pin, kTextIEImport, false, true, 10);
  NodDeclarePin(this, kIEDigPropOutput, pin, kTextIEOutput, true, true, 6);
  Props().Declare(*this, kIEDigPropOutUpDelay, kIEDigPropReverse);
  DeclareWitnessModes(kTextIEWitnessDigital);
}

void TNodRessIEDigital::ChildRemoved(TNod* child) {
  TNodRessIEStandard_::ChildRemoved(child);
  // in_link_ is a plain pointer to a child; clearing it keeps Cycle and WriteOutputText from using
  // a removed pin.
  if (child == in_link_) in_link_ = nullptr;
}

bool TNodRessIEDigital::GetProperty(int32_t index, TVODRecord& rec) {
  // An empty result means the table has no such index and the base is asked. A result holding
  // false is a final answer and is returned without trying the base.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRessIEStandard_::GetProperty(index, rec);
}

bool TNodRessIEDigital::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRessIEStandard_::SetProperty(index, rec);
}

void TNodRessIEDigital::ApplyKind() {
  TNodRessIEStandard_::ApplyKind();
  EnableDirectionPins(kIEDigPropExport, kIEDigPropImport, kIEDigPropOutput);
}

void TNodRessIEDigital::Cycle() {
  TNodRessIEStandard_::Cycle();
  if (Exports()) {
    StoreBoolean(kIEPropInput, in_link_ != nullptr && in_link_->Value(), input_);
    // Forcing replaces Input but leaves it visible: with InManual 2 and Input true, Export is
    // false. Only a changed Export requests an export, so a steady value sends nothing from here.
    const bool value = InManual() == 0 ? input_ : InManual() == 1;
    if (StoreBoolean(kIEDigPropExport, value, export_)) RequestExport();
  }
  if (Imports()) {
    // Reverse acts on the received value, not on a forced one. With Import true and Reverse set
    // the request is false, but OutManual 1 makes it true whatever Reverse says.
    bool request = reverse_ ? !import_ : import_;
    if (OutManual() != 0) request = OutManual() == 1;
    // The forced request passes through the delays too, so forcing does not switch Output at once
    // when a delay is set. The previous Output goes in as the state to delay from.
    StoreBoolean(kIEDigPropOutput, OutputDelay(request, output_, delays_), output_);
  }
  // Comes after both chains so that the witness sees the values of this cycle, not those of the
  // one before.
  const uint8_t watched = Watched();
  SetWitnessInput(watched == kIEWatchExport   ? export_
                  : watched == kIEWatchImport ? import_
                                              : output_);
}

bool TNodRessIEDigital::StateFlag(bool& out) {
  out = InManual() != 0 || OutManual() != 0;
  return true;
}

void TNodRessIEDigital::StatusValueText(TCaretArgs& tags) {
  // With both directions the summary is a single legend while the sides agree; otherwise export
  // comes first, for example "ON > OFF" for Export true and Import false.
  if (Kind() == kIEKindImport) {
    tags[0] = Legend(import_);
  } else if (Kind() == kIEKindExport || export_ == import_) {
    tags[0] = Legend(export_);
  } else {
    tags[0] = Legend(export_) + " > " + Legend(import_);
  }
  // A point of both directions reports the export side's forcing here; forcing of its output does
  // not appear in ^2.
  const uint8_t manual = Kind() == kIEKindImport ? OutManual() : InManual();
  tags[1] = ForcingText(manual, manual == 1 ? true_str_ : false_str_);
  if (Imports()) tags[2] = Legend(output_);
  if (Exports()) tags[3] = Legend(export_);
  if (Imports()) tags[4] = Legend(import_);
}

void TNodRessIEDigital::WriteOutputText(bool raw, std::string_view text) {
  // Writes the input pin, not Output: the next cycle carries the value to Input and, unless
  // forced, to Export. A linked pin is left alone because its link supplies the value.
  if (in_link_ == nullptr || in_link_->IsLinked()) return;
  bool value = false;
  if (raw)
    value = !text.empty() && (text[0] == '1' || text[0] == 'A' || text[0] == 'a');
  else
    value = TextToBoolLoose(text);
  TVODRecord rec;
  MakeValueBoolean(rec, value);
  in_link_->SetValue(rec);
}

bool TNodRessIEDigital::TraceSettings(TRessTraceSettings& out) {
  return OutputTrace(out, kIEDigPropOutput, 1, 1, 0, 1000);
}

std::string TNodRessIEDigital::ImportValueText() {
  if (!Imports()) return {};
  return Lang(import_ ? kTextIETrue : kTextIEFalse);
}

std::string TNodRessIEDigital::ExportValueText() {
  if (Kind() == kIEKindImport) return {};
  return Lang(export_ ? kTextIETrue : kTextIEFalse);
}

bool TNodRessIEDigital::StoreImportValue(const TIEValue& value, uint16_t number) {
  // ImportDone decides first; when it refuses the number, Import keeps its old value.
  if (!ImportDone(number)) return false;
  StoreBoolean(kIEDigPropImport, value.AsBool(), import_);
  return true;
}

// ---------------------------------------------------------------------------
// Pages

void TNodRessIEDigital::HtmlPageTabs(TRessPage& page) {
  TNodRessIEStandard_::HtmlPageTabs(page);
  if (Imports() && page.Installer())
    page.Html.WriteTabId(kTextIEOutputProcessing, this, kIESecOutputProcessing, 0, {});
}

void TNodRessIEDigital::ForcingRow(TRessPage& page, bool export_side) {
  // The false legend goes before the true one, the reverse of the order in which the properties
  // are declared.
  page.ForcingRowDigital(PropertyNode(export_side ? kIEPropInManual : kIEPropOutManual), false_str_,
                         true_str_);
}

void TNodRessIEDigital::HtmlPageSection(TRessPage& page) {
  TNodRessIEStandard_::HtmlPageSection(page);
  THTMLBuffer& html = page.Html;
  TNod* saved = html.PageNode;
  // The rows below name properties by index alone, so the page must point at this node while they
  // are written; the previous node is put back at the end.
  html.PageNode = this;
  if (page.Section() == kIESecParameters && page.Installer()) {
    html.WriteSectionRowId(kTextIEOperationValue);
    html.WritePropInputRowId(kTextIETrueLegend, kIEDigPropTrueStr, kLegendMax);
    html.WritePropInputRowId(kTextIEFalseLegend, kIEDigPropFalseStr, kLegendMax);
  } else if (page.Section() == kIESecOutputProcessing && page.Installer()) {
    html.WriteSectionRowId(kTextIEOutputProcessing);
    html.WritePropInputRowId(kTextIEReverseRow, kIEDigPropReverse, kSecondsWidth);
    html.WritePropInputRowId(kTextIEDelayUp, kIEDigPropOutUpDelay, kSecondsWidth);
    html.WritePropInputRowId(kTextIEDelayDown, kIEDigPropOutDownDelay, kSecondsWidth);
    html.WritePropInputRowId(kTextIEMinTrue, kIEDigPropOutMinDelay, kSecondsWidth);
    html.WritePropInputRowId(kTextIEMaxTrue, kIEDigPropOutMaxDelay, kSecondsWidth);
  }
  html.PageNode = saved;
}
