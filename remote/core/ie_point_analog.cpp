/*
 * Computes the analog values of an exchange point that can export, import or do both. Each cycle
 * reads the input pin, turns it into Export through scale, hysteresis, rounding and limits, then
 * turns the last received Import into Output the same way, and lastly feeds the watched value to
 * the threshold state. The shared base owns the cycle, the import side, the thresholds, the texts
 * and the pages. The integer and real classes supply the export step, its settings, the number
 * texts and the wire format. Property calls try the derived table first, then the base table, then
 * the parent class.
 */
#include "remote/core/ie_point_analog.h"

#include <algorithm>
#include <cmath>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "remote/core/ie_page_widths.h"
#include "remote/core/ie_stored_flags.h"
#include "remote/core/remote_ids.h"
#include "resources/ress_ids.h"
#include "resources/ress_page.h"
#include "tree/core/node_props.h"
#include "tree/core/root.h"
#include "tree/values/pins.h"
#include "tree/values/typed_props.h"
#include "web/toolkit/html_buffer.h"

BRIXY_NOD_CLASS_DEFINE(TNodRessIEAnalog_, TNodRessIEStandard_)
BRIXY_NOD_CLASS_DEFINE(TNodRessIEInteger, TNodRessIEAnalog_)
BRIXY_NOD_CLASS_DEFINE(TNodRessIEReal, TNodRessIEAnalog_)

namespace {

constexpr uint8_t kFlagsThreshold = 0xF7;
constexpr uint8_t kFlagsHysteresis = 0xBF;
// Fourteen nines stay below 2^53, so a double still holds every whole number inside this range
// exactly.
constexpr double kLimit = 99999999999999.0;
constexpr int32_t kIntMax = 2147483647;
constexpr size_t kUnitMax = 15;
constexpr size_t kArgMax = 63;
constexpr size_t kSummaryMax = 65;
// Caps the export half of the combined summary. With the total at 65, at least 31 characters
// remain for the import half, however long the export text is.
constexpr size_t kSummaryLeftMax = 34;

// Turns NaN and infinities into 0. This matters for the held work values: once one became NaN,
// every later hysteresis comparison against it would be false and the value would never move
// again.
double Finite(double v) { return std::isfinite(v) ? v : 0; }

}  // namespace

// ---------------------------------------------------------------------------
// TNodRessIEAnalog_

const TPropTable<TNodRessIEAnalog_>& TNodRessIEAnalog_::Props() {
  using P = TProps<TNodRessIEAnalog_>;
  using T = TNodRessIEAnalog_;
  constexpr auto kDbl = &TNodPropVirtualDouble::StaticClass;
  constexpr auto kStr = &TNodPropVirtualString::StaticClass;
  // Rows made with PropByHand serve reads and writes here, but their pins are created by
  // NodDeclarePin in Action. The ranges passed to Declare there therefore stop before these rows
  // and resume after them, so a new row must fall inside one of those ranges or be declared
  // separately.
  static constexpr TPropRow<T> kRows[] = {
      P::Text({kIEAnaPropUnit, kStr, kFlags, kTextIEUnit}, &T::unit_, kUnitMax),
      P::Double({kIEAnaPropWMin, kDbl, kFlagsThreshold, kTextIEWMin},
                [](T& n) -> double& { return n.thresholds_.Low; }, -kLimit, kLimit),
      P::Double({kIEAnaPropWMax, kDbl, kFlagsThreshold, kTextIEWMax},
                [](T& n) -> double& { return n.thresholds_.High; }, -kLimit, kLimit),
      // Stored as its absolute value, without a change report.
      P::Double({kIEAnaPropWHysteresis, kDbl, kFlagsHysteresis, kTextIEWHysteresis},
                [](T& n) -> double& { return n.thresholds_.Hysteresis; })
          .WrittenBy([](T& n, int32_t, const TVODRecord& rec) {
            n.thresholds_.Hysteresis = std::fabs(SanitizeDouble(ValueAsDouble(rec)));
            return true;
          }),
      P::Double(PropByHand(kIEPropInput), &T::input_).ReadOnly(),
      P::Text({kIEAnaPropInFArg, kStr, kFlags, kTextIEInFArg}, &T::in_farg_, kArgMax),
      P::Double({kIEAnaPropInFA, kDbl, kFlags, kTextIEInFA}, &T::in_fa_),
      P::Double({kIEAnaPropInFB, kDbl, kFlags, kTextIEInFB}, &T::in_fb_),
      // Written Export and Import stand until the next cycle recomputes them.
      P::Double(PropByHand(kIEAnaPropExport), &T::export_),
      P::Double(PropByHand(kIEAnaPropImport), &T::import_),
      P::Text({kIEAnaPropOutFArg, kStr, kFlags, kTextIEOutFArg}, &T::out_farg_, kArgMax),
      P::Double({kIEAnaPropOutFA, kDbl, kFlags, kTextIEOutFA}, &T::out_fa_),
      P::Double({kIEAnaPropOutFB, kDbl, kFlags, kTextIEOutFB}, &T::out_fb_),
      P::Double({kIEAnaPropOutHyst, kDbl, kFlags, kTextIEOutHyst}, &T::out_hyst_, 0, kLimit),
      P::Double({kIEAnaPropOutMVal, kDbl, kFlags, kTextIEOutMVal}, &T::out_mval_),
      P::Double({kIEAnaPropOutLMin, kDbl, kFlags, kTextIEOutLMin}, &T::out_lmin_),
      P::Double({kIEAnaPropOutLMax, kDbl, kFlags, kTextIEOutLMax}, &T::out_lmax_)
          .WrittenBy([](T& n, int32_t index, const TVODRecord& rec) {
            // Keeps the upper limit from being written below the lower one: with a lower limit of
            // 10, writing 4 stores 10. The check runs only when the upper limit is written, so
            // raising the lower limit later can still cross it, and ImportChain allows for that.
            TVODRecord clamped;
            MakeValueDouble(clamped,
                            std::clamp(SanitizeDouble(ValueAsDouble(rec)), n.out_lmin_, kLimit));
            n.PutDouble(index, clamped, n.out_lmax_);
            return true;
          }),
      P::Double(PropByHand(kIEAnaPropOutput), &T::output_).ReadOnly(),
      P::Declared({kIEAnaPropInteger, &TNodPropIntegerCount::StaticClass, kFlags,
                   kTextIEIntegerCount}),
      P::Declared({kIEAnaPropDecimal, &TNodPropDecimalCount::StaticClass, kFlags,
                   kTextIEDecimalCount}),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

// Handles creation and start around the parent's own handling. The group option is set before the
// parent sees the create action, while the child nodes are declared after it.
void TNodRessIEAnalog_::Action(int action) {
  if (action == kActCreate) SetOptions(uint16_t(Options() | kRessOptGroupCommands));
  TNodRessIEStandard_::Action(action);
  if (action == kActStart) {
    // Forgetting the input makes the Cycle below treat it as changed, so Export is computed at
    // start even if the input equals the stored value.
    input_seen_ = false;
    Cycle();
  }
  if (action != kActCreate) return;
  const auto& props = Props();
  props.Declare(*this, kIEAnaPropUnit, kIEAnaPropWHysteresis);
  // A point flagged this way gets neither the link pin nor the Input pin. Cycle then works with an
  // input of 0, and WriteOutputText does nothing.
  if ((PointFlags() & kIEPointNoInLink) == 0) {
    in_link_ = NodCast<TNodPropIOInAnalog>(NodDeclarePin(
        this, kIEPropInLink, TNodPropIOInAnalog::StaticClass(), kTextIEInLink, true, true, 6));
    NodDeclarePin(this, kIEPropInput, TNodPropIOOutVirtualAnalog::StaticClass(), kTextIEInput,
                  false, true, 18);
  }
  props.Declare(*this, kIEAnaPropInFArg, kIEAnaPropInFB);
  // The derived class adds its own hysteresis, manual value and limits here, as long or double
  // properties, so that they come between the scale settings and the Export pin.
  DeclareInChain();
  // Only Export and Import follow the whole-number type. Output stays analog even on an integer
  // point, because its scale factors are doubles.
  const TNodClass& pin = Whole() ? TNodPropIOOutVirtualInteger::StaticClass()
                                 : TNodPropIOOutVirtualAnalog::StaticClass();
  NodDeclarePin(this, kIEAnaPropExport, pin, kTextIEExport, false, true, 16);
  NodDeclarePin(this, kIEAnaPropImport, pin, kTextIEImport, false, true, 10);
  props.Declare(*this, kIEAnaPropOutFArg, kIEAnaPropOutLMax);
  NodDeclarePin(this, kIEAnaPropOutput, TNodPropIOOutVirtualAnalog::StaticClass(), kTextIEOutput,
                true, true, 6);
  // These two nodes are kept as pointers because the digit counts are read each time a value is
  // rounded or formatted.
  integer_ = NodCast<TNodPropSmall>(props.Declare(*this, kIEAnaPropInteger));
  decimal_ = NodCast<TNodPropSmall>(props.Declare(*this, kIEAnaPropDecimal));
  last_char_ = '=';
  DeclareWitnessModes(kTextIEWitnessAnalog);
}

// Clears the cached pointer when its node goes away, so later calls fall back to their null
// handling instead of using a removed child.
void TNodRessIEAnalog_::ChildRemoved(TNod* child) {
  TNodRessIEStandard_::ChildRemoved(child);
  if (child == in_link_) in_link_ = nullptr;
  if (child == integer_) integer_ = nullptr;
  if (child == decimal_) decimal_ = nullptr;
}

bool TNodRessIEAnalog_::GetProperty(int32_t index, TVODRecord& rec) {
  // The table answers with an optional. An empty one means the index is not in the table and goes
  // to the parent, while a served false is a final answer and is returned as it is.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRessIEStandard_::GetProperty(index, rec);
}

bool TNodRessIEAnalog_::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRessIEStandard_::SetProperty(index, rec);
}

int TNodRessIEAnalog_::IntegerDigits() const { return integer_ != nullptr ? integer_->Value() : 0; }

int TNodRessIEAnalog_::Decimals() const {
  return decimal_ != nullptr ? decimal_->Value() : kDecimalCountUnset;
}

double TNodRessIEAnalog_::RoundToDecimals(double value) const {
  return RoundFloat(Decimals(), value);
}

std::string TNodRessIEAnalog_::FixedText(double value) const {
  // Counts not set: the plain text.
  if (Decimals() >= kDecimalCountUnset && IntegerDigits() == 0) return FloatToTextTrim(value);
  return FloatToTextWidth(IntegerDigits(), std::min(Decimals(), 8), value);
}

void TNodRessIEAnalog_::ApplyKind() {
  TNodRessIEStandard_::ApplyKind();
  EnableDirectionPins(kIEAnaPropExport, kIEAnaPropImport, kIEAnaPropOutput);
}

// The order matters: Export and Output are brought up to date before the thresholds are evaluated,
// so the witness reacts to this cycle's values and not to the previous ones.
void TNodRessIEAnalog_::Cycle() {
  TNodRessIEStandard_::Cycle();
  if (Exports() && (Root() == nullptr || !Root()->Loading())) {
    const double input = in_link_ != nullptr ? Finite(in_link_->Value()) : 0;
    // StoreDouble has to stay on the left of the ||. With the operands swapped, the first cycle
    // would short-circuit and leave the new input unstored.
    const bool changed = StoreDouble(kIEPropInput, input, input_) || !input_seen_;
    input_seen_ = true;
    // Manual mode recomputes in every cycle, because the forced value can be edited while the
    // input stands still.
    if (changed || InManual() != 0) {
      if (StoreDouble(kIEAnaPropExport, ExportStep(changed), export_)) RequestExport();
    }
  }
  if (Imports()) ImportChain();
  const uint8_t watched = Watched();
  // Anything other than the export or import choice watches Output.
  const double v = watched == kIEWatchExport   ? export_
                   : watched == kIEWatchImport ? import_
                                               : output_;
  SetWitnessInput(UpdateThresholdState(thresholds_, v));
}

// Derives Output from Import. The last result is kept in out_work_ and serves as the reference for
// the hysteresis, so a small move leaves Output where it was.
void TNodRessIEAnalog_::ImportChain() {
  double work = out_work_;
  if (OutManual() != 0) {
    // The forced value skips scale, hysteresis and rounding, but still passes through the limits
    // below.
    work = out_mval_;
  } else {
    const double b = Finite(import_ * out_fa_ + out_fb_);
    // The factor 2 makes the setting the full width of a band centred on the held value. With a
    // hysteresis of 4 and 10 held, 11.5 gives 3 and is ignored, while 12 gives 4 and is taken. A
    // setting of 0 lets every value through. Rounding comes after the test, so the comparison uses
    // the unrounded result.
    if (2 * std::fabs(b - work) >= out_hyst_) work = RoundToDecimals(b);
  }
  // Both limits at 0 mean no limiting. The inner max keeps the upper bound from falling below the
  // lower one, which std::clamp does not allow: limits of 5 and 3 act as 5 and 5.
  if (out_lmin_ != 0 || out_lmax_ != 0) work = std::clamp(work, out_lmin_, std::max(out_lmin_, out_lmax_));
  out_work_ = work;
  StoreDouble(kIEAnaPropOutput, work, output_);
}

std::string TNodRessIEAnalog_::ImportValueText() {
  return Imports() ? NumberText(import_) : std::string();
}

std::string TNodRessIEAnalog_::ExportValueText() {
  // Tests the kind rather than Exports(), so the text is empty for an import point alone.
  return Kind() == kIEKindImport ? std::string() : NumberText(export_);
}

// ImportDone decides first whether this reply is accepted, and a refusal leaves Import untouched.
// An accepted NaN also keeps the old value, yet the call still returns true.
bool TNodRessIEAnalog_::StoreImportNumber(double value, uint16_t number) {
  if (!ImportDone(number)) return false;
  if (!std::isnan(value)) StoreDouble(kIEAnaPropImport, value, import_);
  return true;
}

bool TNodRessIEAnalog_::StateFlag(bool& out) {
  out = InManual() != 0 || OutManual() != 0;
  return true;
}

char TNodRessIEAnalog_::ActiveChar() {
  // While the raw and the reported witness differ, the previous sign is kept, so the character
  // does not run ahead of the witness.
  if (RawWitness() != Witness()) return last_char_;
  last_char_ = thresholds_.State == kThresholdHigh  ? '+'
               : thresholds_.State == kThresholdLow ? '-'
                                                    : '=';
  return last_char_;
}

// Builds a line of at most 16 characters: the state sign, a blank, three unit characters and a
// colon take six, which leaves ten for the value. With the unit "bar" and no alarm it starts "=
// bar:".
std::string TNodRessIEAnalog_::ValueText16() {
  std::string unit = unit_.substr(0, 3);
  for (char& c : unit) {
    // Plain ASCII is left alone. Without this, a character that is its own base would be turned
    // into a blank by the test below. The cast is needed because char may be signed, which would
    // make the high bytes compare as negative.
    if (static_cast<unsigned char>(c) < 0x80) continue;
    const char base = CharBase1252(c);
    // A symbol (the degree sign) has no base letter: a blank.
    c = base == c ? ' ' : base;
  }
  std::string text(1, ActiveChar());
  text += ' ';
  text += StrPadRight(unit, 3);
  text += ':';
  // A point working in both directions shows Output here, not Export.
  const double value = Kind() == kIEKindExport ? export_ : output_;
  text += FormatRealText10(std::min(Decimals(), 8), value);
  return text.substr(0, 16);
}

// Fills the status entries by position. Entries that do not apply to the point's kind, and the
// alarm entry while no threshold is passed, are not written.
void TNodRessIEAnalog_::StatusValueText(TCaretArgs& tags) {
  const TIEValueTexts t = ValueTexts();
  if (Kind() == kIEKindImport) {
    tags[0] = t.Import;
  } else if (Kind() == kIEKindExport || StrSameText(t.Export, t.Import)) {
    tags[0] = t.Export;
  } else {
    // Exports "12" and imports "15" give "12 > 15", while equal texts are shown once by the branch
    // above. The cut applies to the left part including its separator, so a very long export text
    // can lose the " > ".
    tags[0] = (t.Export + " > ").substr(0, kSummaryLeftMax) + t.Import;
    tags[0].resize(std::min(tags[0].size(), kSummaryMax));
  }
  // Picks the side by the same test on the kind as ValueTexts uses for Forced. The two must stay
  // in step, or the manual state of one direction would appear with the value of the other.
  tags[1] = ForcingText(Kind() == kIEKindImport ? OutManual() : InManual(), t.Forced);
  if (Imports()) tags[2] = t.Output;
  if (Exports()) tags[3] = t.Export;
  if (Imports()) tags[4] = t.Import;
  if (thresholds_.State == kThresholdHigh)
    tags[5] = Lang(kTextIEMaxAlarm) + " (" + FloatToTextTrim(thresholds_.High) + ")";
  else if (thresholds_.State == kThresholdLow)
    tags[5] = Lang(kTextIEMinAlarm) + " (" + FloatToTextTrim(thresholds_.Low) + ")";
  tags[6] = unit_;
  if (Exports()) tags[7] = FloatToTextTrim(input_);
}

void TNodRessIEAnalog_::SetStatusTags(TRessPage& page) {
  TNodRessIEStandard_::SetStatusTags(page);
  THTMLBuffer& html = page.Html;
  // The markers count from 1 and the entries in StatusValueText from 0, so "^6" shows tags[5], the
  // threshold state. Moving an entry there means changing the number here.
  html.WriteTextRow("^6", GetLangText(kTextIEThresholdState));
  html.WriteTextRow("^7", GetLangText(kTextIEUnitValue));
  if (Exports()) html.WriteTextRow("^8", GetLangText(kTextIEValueInput));
}

// Sets the value on the input link, so it becomes the input of a later Cycle and goes through the
// export scaling. A linked pin is left alone, since its value comes from the link.
void TNodRessIEAnalog_::WriteOutputText(bool raw, std::string_view text) {
  if (raw || in_link_ == nullptr || in_link_->IsLinked()) return;
  TVODRecord rec;
  MakeValueDouble(rec, Whole() ? double(TextToIntLoose(text)) : TextToFloatLoose(text));
  in_link_->SetValue(rec);
}

bool TNodRessIEAnalog_::TraceSettings(TRessTraceSettings& out) {
  return OutputTrace(out, kIEAnaPropOutput, 2, 0, 6, 5000);
}

// ---------------------------------------------------------------------------
// Pages

void TNodRessIEAnalog_::HtmlPageTabs(TRessPage& page) {
  TNodRessIEStandard_::HtmlPageTabs(page);
  if (!page.Installer()) return;
  const uint32_t caption = Kind() == kIEKindImport   ? kTextIEImport
                           : Kind() == kIEKindExport ? kTextIEExport
                                                     : kTextIEKindBoth;
  page.Html.WriteTabId(caption, this, kIESecChain, 0, {});
}

void TNodRessIEAnalog_::ForcingRow(TRessPage& page, bool export_side) {
  // The manual value of the export side is declared by the derived class as long or double, so the
  // node is looked up by index rather than through a typed member.
  page.ForcingRowAnalog(PropertyNode(export_side ? kIEPropInManual : kIEPropOutManual),
                        PropertyNode(export_side ? kIEAnaPropInMVal : kIEAnaPropOutMVal), unit_);
}

void TNodRessIEAnalog_::HtmlPageSection(TRessPage& page) {
  TNodRessIEStandard_::HtmlPageSection(page);
  THTMLBuffer& html = page.Html;
  // The rows below refer to properties by index on the buffer's current node. The previous node is
  // put back at the end so that the caller's later rows still address their own node.
  TNod* saved = html.PageNode;
  html.PageNode = this;
  if (page.Section() == kIESecStatus) {
    html.WriteRuleRow();
    html.WritePropInputRowId(kTextIEMaxThreshold, kIEAnaPropWMax, kValueWidth);
    html.WritePropInputRowId(kTextIEMinThreshold, kIEAnaPropWMin, kValueWidth);
    html.WritePropTextRowId(kTextIEThresholdHyst, kIEAnaPropWHysteresis);
  } else if (page.Section() == kIESecParameters && page.Installer()) {
    html.WriteSectionRowId(kTextIEOperationValue);
    html.WritePropInputRowId(kTextIEUnit, kIEAnaPropUnit, int32_t(kUnitMax));
    html.WritePropInputRowId(kTextIEIntegerDigits, kIEAnaPropInteger, 3);
    html.WritePropInputRowId(kTextIEDecimalDigits, kIEAnaPropDecimal, 3);
  }
  html.PageNode = saved;
}

void TNodRessIEAnalog_::HtmlWitnessSection(TRessPage& page, bool editable) {
  THTMLBuffer& html = page.Html;
  TNod* saved = html.PageNode;
  html.PageNode = this;
  // The threshold rows come before the parent's part here, whereas HtmlPageSection lets the parent
  // write first.
  html.WritePropInputRowId(kTextIEMinThreshold, kIEAnaPropWMin, kValueWidth);
  html.WritePropInputRowId(kTextIEMaxThreshold, kIEAnaPropWMax, kValueWidth);
  html.WritePropInputRowId(kTextIEThresholdHyst, kIEAnaPropWHysteresis, kValueWidth);
  html.PageNode = saved;
  TNodRessIEStandard_::HtmlWitnessSection(page, editable);
}

// ---------------------------------------------------------------------------
// TNodRessIEInteger

void TNodRessIEInteger::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdRessIEInteger, kIconIEPoint, kTextIELabelInteger);
}

const TPropTable<TNodRessIEInteger>& TNodRessIEInteger::Props() {
  using P = TProps<TNodRessIEInteger>;
  using T = TNodRessIEInteger;
  constexpr auto kLong = &TNodPropVirtualLong::StaticClass;
  // These rows also cover Export and Import, which the base table serves as doubles. Because this
  // table is asked first, an integer point answers both with whole values.
  static constexpr TPropRow<T> kRows[] = {
      P::Long({kIEAnaPropInHyst, kLong, kFlags, kTextIEInHyst}, &T::in_hyst_, 0, kIntMax),
      P::Long({kIEAnaPropInMVal, kLong, kFlags, kTextIEInMVal}, &T::in_mval_),
      P::Long({kIEAnaPropInLMin, kLong, kFlags, kTextIEInLMin}, &T::in_lmin_),
      P::Long({kIEAnaPropInLMax, kLong, kFlags, kTextIEInLMax}, &T::in_lmax_)
          .WrittenBy([](T& n, int32_t index, const TVODRecord& rec) {
            TVODRecord clamped;
            // Same rule as for the output limits: with a lower limit of 10, writing 4 stores 10.
            MakeValueLong(clamped, std::max(ValueAsLong(rec), n.in_lmin_));
            n.PutLong(index, clamped, n.in_lmax_);
            return true;
          }),
      // Export and Import read and store whole values.
      P::Computed(PropByHand(kIEAnaPropExport), &T::GetWhole<&T::export_>,
                  &T::SetWhole<&T::export_>),
      P::Computed(PropByHand(kIEAnaPropImport), &T::GetWhole<&T::import_>,
                  &T::SetWhole<&T::import_>),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

void TNodRessIEInteger::DeclareInChain() {
  Props().Declare(*this, kIEAnaPropInHyst, kIEAnaPropInLMax);
}

bool TNodRessIEInteger::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRessIEAnalog_::GetProperty(index, rec);
}

bool TNodRessIEInteger::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRessIEAnalog_::SetProperty(index, rec);
}

template <double TNodRessIEAnalog_::*Value>
bool TNodRessIEInteger::GetWhole(TNodRessIEInteger& n, TVODRecord& rec) {
  // The field stays a double in the base class, and only the value handed out is whole. The member
  // pointer as template argument lets one body serve both Export and Import.
  MakeValueLong(rec, FloatToIntSat(n.*Value));
  return true;
}

// Written as the analog row would, once cut to a whole number: until the
// next cycle recomputes it.
template <double TNodRessIEAnalog_::*Value>
bool TNodRessIEInteger::SetWhole(TNodRessIEInteger& n, int32_t index, const TVODRecord& rec) {
  TVODRecord whole;
  MakeValueDouble(whole, double(FloatToIntSat(ValueAsDouble(rec))));
  n.PutDouble(index, whole, n.*Value);
  return true;
}

// Computes Export from the input and keeps the result in export_work_ as the reference for the
// next call. A forced value replaces the scaling but is still limited.
double TNodRessIEInteger::ExportStep(bool input_changed) {
  if (InManual() != 0) {
    export_work_ = in_mval_;
  } else if (input_changed) {
    // With input 7, factor 2 and offset 1 the result is 15. If 12 was held, the gap is 6, so a
    // hysteresis of 6 accepts 15 and one of 7 keeps 12.
    const int32_t e = FloatToIntSat(InputValue() * in_fa_ + in_fb_);
    // The subtraction is done in double because the distance between two 32-bit values may not fit
    // in 32 bits: from -2000000000 to 2000000000 it is 4000000000, even before doubling.
    const int32_t gap = FloatToIntSat(2 * std::fabs(double(e) - double(export_work_)));
    if (gap >= in_hyst_) export_work_ = e;
  }
  if (in_lmin_ != 0 || in_lmax_ != 0)
    export_work_ = std::clamp(export_work_, in_lmin_, std::max(in_lmin_, in_lmax_));
  return export_work_;
}

TIEValueTexts TNodRessIEInteger::ValueTexts() {
  TIEValueTexts t;
  t.Export = std::to_string(FloatToIntSat(export_));
  t.Import = std::to_string(FloatToIntSat(import_));
  // Output and its forced value are doubles on an integer point too, so they follow the configured
  // digits, while the export and import texts are plain whole numbers.
  t.Output = FixedText(OutputValue());
  t.Forced = Kind() == kIEKindImport ? FixedText(out_mval_) : std::to_string(in_mval_);
  return t;
}

std::string TNodRessIEInteger::NumberText(double value) const {
  return std::to_string(FloatToIntSat(value));
}

TIEValue TNodRessIEInteger::WireValue(bool exported) {
  return TIEValue::Int(FloatToIntSat(exported ? export_ : import_));
}
bool TNodRessIEInteger::StoreImportValue(const TIEValue& value, uint16_t number) {
  return StoreImportNumber(value.AsInt(), number);
}

// ---------------------------------------------------------------------------
// TNodRessIEReal

void TNodRessIEReal::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdRessIEReal, kIconIEPoint, kTextIELabelReal);
}

const TPropTable<TNodRessIEReal>& TNodRessIEReal::Props() {
  using P = TProps<TNodRessIEReal>;
  using T = TNodRessIEReal;
  constexpr auto kDbl = &TNodPropVirtualDouble::StaticClass;
  static constexpr TPropRow<T> kRows[] = {
      P::Double({kIEAnaPropInHyst, kDbl, kFlags, kTextIEInHyst}, &T::in_hyst_, 0, kLimit),
      P::Double({kIEAnaPropInMVal, kDbl, kFlags, kTextIEInMVal}, &T::in_mval_),
      P::Double({kIEAnaPropInLMin, kDbl, kFlags, kTextIEInLMin}, &T::in_lmin_),
      P::Double({kIEAnaPropInLMax, kDbl, kFlags, kTextIEInLMax}, &T::in_lmax_)
          .WrittenBy([](T& n, int32_t index, const TVODRecord& rec) {
            TVODRecord clamped;
            // Replaces an upper limit below the lower one by the lower one, as the base table does
            // for the output side.
            MakeValueDouble(clamped,
                            std::clamp(SanitizeDouble(ValueAsDouble(rec)), n.in_lmin_, kLimit));
            n.PutDouble(index, clamped, n.in_lmax_);
            return true;
          }),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

void TNodRessIEReal::DeclareInChain() { Props().Declare(*this, kIEAnaPropInHyst, kIEAnaPropInLMax); }

bool TNodRessIEReal::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRessIEAnalog_::GetProperty(index, rec);
}

bool TNodRessIEReal::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRessIEAnalog_::SetProperty(index, rec);
}

// Works like the integer step but in doubles, and rounds to the configured decimals only after a
// value has been accepted.
double TNodRessIEReal::ExportStep(bool input_changed) {
  if (InManual() != 0) {
    export_work_ = in_mval_;
  } else if (input_changed) {
    const double d = Finite(InputValue() * in_fa_ + in_fb_);
    // With 20 held and a hysteresis of 1, an input result of 20.3 gives 0.6 and is ignored, while
    // 20.5 gives 1 and is taken. The rounded value then becomes the next reference.
    if (2 * std::fabs(d - export_work_) >= in_hyst_) export_work_ = RoundToDecimals(d);
  }
  if (in_lmin_ != 0 || in_lmax_ != 0)
    export_work_ = std::clamp(export_work_, in_lmin_, std::max(in_lmin_, in_lmax_));
  return export_work_;
}

TIEValueTexts TNodRessIEReal::ValueTexts() {
  TIEValueTexts t;
  t.Export = FixedText(export_);
  t.Import = FixedText(import_);
  t.Output = FixedText(OutputValue());
  t.Forced = FixedText(Kind() == kIEKindImport ? out_mval_ : in_mval_);
  return t;
}

// Uses the trimmed text without the configured digits, unlike the status texts from FixedText.
std::string TNodRessIEReal::NumberText(double value) const { return FloatToTextTrim(value); }

TIEValue TNodRessIEReal::WireValue(bool exported) {
  return TIEValue::Real(exported ? export_ : import_);
}
bool TNodRessIEReal::StoreImportValue(const TIEValue& value, uint16_t number) {
  // A real value can arrive as NaN. StoreImportNumber then keeps the last Import but still reports
  // the reply as handled.
  return StoreImportNumber(value.AsReal(), number);
}

