/*
 * Moves a text through an import/export point on each cycle. The InLink pin's text, cut to Len,
 * becomes Input and then Export unless a forced text replaces it; an imported text is cut the same
 * way into Output. Changed acts on the pins that report a change: Export raises an export request,
 * and the watched text writes a journal pulse. Property reads and writes go to the table in Props
 * first and reach the base class when the table does not serve them.
 */
#include "remote/core/ie_point_text.h"

#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "remote/core/ie_stored_flags.h"
#include "remote/core/remote_ids.h"
#include "resources/ress_ids.h"
#include "resources/ress_page.h"
#include "tree/core/node_props.h"
#include "tree/journal/jrnl_event.h"
#include "tree/values/pins.h"
#include "tree/values/typed_props.h"
#include "web/toolkit/html_buffer.h"

BRIXY_NOD_CLASS_DEFINE(TNodRessIEString, TNodRessIEStandard_)

namespace {

// The storage limit of the texts, separate from Len. ManualVal and Import keep up to 255
// characters and Cycle applies Len to copies, so raising Len again brings the rest back.
constexpr size_t kTextMax = 255;
constexpr int32_t kLenWidth = 5;

}  // namespace

void TNodRessIEString::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdRessIEString, kIconIEPoint, kTextIELabelString);
}

const TPropTable<TNodRessIEString>& TNodRessIEString::Props() {
  using P = TProps<TNodRessIEString>;
  using T = TNodRessIEString;
  static constexpr TPropRow<T> kRows[] = {
      P::Text(PropByHand(kIEPropInput), &T::input_, kTextMax),
      P::Short({kIEStrPropLen, &TNodPropVirtualShort::StaticClass, kFlags, kTextIELen}, &T::len_,
               0, 255),
      P::Text({kIEStrPropManualVal, &TNodPropVirtualString::StaticClass, kFlags,
               kTextIEManualVal},
              &T::manual_val_, kTextMax),
      // Written Export and Output stand until the next cycle recomputes them.
      P::Text(PropByHand(kIEDigPropExport), &T::export_, kTextMax),
      P::Text(PropByHand(kIEDigPropImport), &T::import_, kTextMax),
      P::Text(PropByHand(kIEDigPropOutput), &T::output_, kTextMax),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

void TNodRessIEString::Action(int action) {
  // The point writes its own journal event (Changed); no witness delays.
  if (action == kActCreate)
    SetOptions(uint16_t(Options() | kRessOptWitnessNoJrnl | kRessOptJrnlPulses |
                        kRessOptNoWitnessDelays));
  TNodRessIEStandard_::Action(action);
  if (action != kActCreate) return;
  // With kIEPointNoInLink neither pin is declared and in_link_ stays null; Cycle then takes an
  // empty text as the input.
  if ((PointFlags() & kIEPointNoInLink) == 0) {
    in_link_ = NodCast<TNodPropIOInString>(NodDeclarePin(
        this, kIEPropInLink, TNodPropIOInString::StaticClass(), kTextIEInLink, true, true, 6));
    NodDeclarePin(this, kIEPropInput, TNodPropIOOutVirtualString::StaticClass(), kTextIEInput,
                  false, true, 18);
  }
  Props().Declare(*this, kIEStrPropLen, kIEStrPropManualVal);
  const TNodClass& pin = TNodPropIOOutVirtualString::StaticClass();
  NodDeclarePin(this, kIEDigPropExport, pin, kTextIEExport, false, true, 16);
  NodDeclarePin(this, kIEDigPropImport, pin, kTextIEImport, false, true, 10);
  NodDeclarePin(this, kIEDigPropOutput, pin, kTextIEOutput, true, true, 6);
  DeclareWitnessModes(kTextIEWitnessText);
}

void TNodRessIEString::ChildRemoved(TNod* child) {
  TNodRessIEStandard_::ChildRemoved(child);
  // Cycle and WriteOutputText test in_link_ for null, so it must not outlive the pin.
  if (child == in_link_) in_link_ = nullptr;
}

void TNodRessIEString::Changed(TNod* node) {
  if (node != nullptr && node != this && node->Parent() == this) {
    const int32_t index = node->PropertyIndex();
    if (index == kIEDigPropExport) RequestExport();
    // The watch mode is used as an offset from Export, so the property indexes of Export, Import
    // and Output must keep the order of the watch modes.
    const int32_t watched = kIEDigPropExport + Watched();
    if (index == watched) JournalEvent(kJrnlPulse, JrnlMode(), StatusValueText(), 0, false);
    // Changes of the three value pins end here; the base class sees those of other nodes.
    if (index >= kIEDigPropExport && index <= kIEDigPropOutput) return;
  }
  TNodRessIEStandard_::Changed(node);
}

bool TNodRessIEString::GetProperty(int32_t index, TVODRecord& rec) {
  // An answer of false from the table is final too; the base class is asked just when the table
  // has no answer.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRessIEStandard_::GetProperty(index, rec);
}

bool TNodRessIEString::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRessIEStandard_::SetProperty(index, rec);
}

void TNodRessIEString::ApplyKind() {
  TNodRessIEStandard_::ApplyKind();
  EnableDirectionPins(kIEDigPropExport, kIEDigPropImport, kIEDigPropOutput);
}

void TNodRessIEString::Cycle() {
  TNodRessIEStandard_::Cycle();
  if (Exports()) {
    const std::string text = in_link_ != nullptr ? in_link_->AsText() : std::string();
    // Input is stored before Export, which copies it in the same cycle when nothing is forced.
    // With Len 3, "abcdef" gives "abc", and a ManualVal of "forced" exports "for".
    StoreString(kIEPropInput, Cut(text), input_, kTextMax);
    StoreString(kIEDigPropExport, InManual() != 0 ? Cut(manual_val_) : input_, export_, kTextMax);
  }
  if (Imports()) StoreString(kIEDigPropOutput, Cut(import_), output_, kTextMax);
  const uint8_t watched = Watched();
  // Set after the stores, so that the witness follows the texts of this cycle.
  SetWitnessInput(!(watched == kIEWatchExport   ? export_
                    : watched == kIEWatchImport ? import_
                                                : output_)
                       .empty());
}

void TNodRessIEString::StatusValueText(TCaretArgs& tags) {
  // A point of both directions shows "export > import", shortened to one text when StrSameText
  // finds the two equal.
  if (Kind() == kIEKindImport) {
    tags[0] = import_;
  } else if (Kind() == kIEKindExport || StrSameText(export_, import_)) {
    tags[0] = export_;
  } else {
    tags[0] = export_ + " > " + import_;
  }
  if (Exports()) tags[1] = ForcingText(InManual(), manual_val_);
  if (Imports()) tags[2] = output_;
  if (Exports()) tags[3] = export_;
  if (Imports()) tags[4] = import_;
}

void TNodRessIEString::WriteOutputText(bool raw, std::string_view text) {
  // A linked InLink pin keeps its text; the write reaches an unlinked one.
  if (raw || in_link_ == nullptr || in_link_->IsLinked()) return;
  in_link_->SetText(text);
}

std::string TNodRessIEString::ImportValueText() { return Imports() ? import_ : std::string(); }

std::string TNodRessIEString::ExportValueText() {
  return Kind() == kIEKindImport ? std::string() : export_;
}

bool TNodRessIEString::StoreImportValue(const TIEValue& value, uint16_t number) {
  // A number that ImportDone refuses leaves Import as it was.
  if (!ImportDone(number)) return false;
  const std::string text = value.AsText();
  StoreString(kIEDigPropImport, std::string_view(text).substr(0, kTextMax), import_, kTextMax);
  return true;
}

void TNodRessIEString::SetStatusTags(TRessPage& page) {
  THTMLBuffer& html = page.Html;
  html.WriteTextRow("^1", GetLangText(kTextIESummaryValue));
  if (Exports()) html.WriteTextRow("^2", GetLangText(kTextIEValueAutoManualExport));
  if (Imports()) html.WriteTextRow("^3", GetLangText(kTextIEValueOutput));
  if (Exports()) html.WriteTextRow("^4", GetLangText(kTextIEValueExport));
  if (Imports()) html.WriteTextRow("^5", GetLangText(kTextIEValueImport));
}

void TNodRessIEString::ForcingRow(TRessPage& page, bool export_side) {
  if (export_side)
    page.ForcingRowAnalog(PropertyNode(kIEPropInManual), PropertyNode(kIEStrPropManualVal), {});
}

void TNodRessIEString::HtmlPageSection(TRessPage& page) {
  TNodRessIEStandard_::HtmlPageSection(page);
  THTMLBuffer& html = page.Html;
  // The rows below are written for this point, so PageNode is switched to it and then given back
  // to the caller.
  TNod* saved = html.PageNode;
  html.PageNode = this;
  if (page.Section() == kIESecParameters && page.Installer()) {
    html.WriteSectionRowId(kTextIEOperationValue);
    html.WritePropInputRowId(kTextIEMaxLength, kIEStrPropLen, kLenWidth);
  }
  html.PageNode = saved;
}
