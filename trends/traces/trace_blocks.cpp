/*
 * Implements the function blocks that record digital or analogue values over time in a trace held
 * in memory and saved as an image file. Acquisition blocks decide in Compute whether a sample is
 * due, by a clock period, a command or a change of the input; import blocks are given values with
 * their times. Both set the current value and time first, then append a record, then announce it
 * and count it. The trace is made at start or when the step changes and dropped at release, so the
 * code here must expect it to be null. A flag marks samples not yet in the file, for the periodic
 * save and for SaveChangedTraces.
 */
#include "trends/traces/trace_blocks.h"

#include <cmath>
#include <new>

#include "kernel/host/hard.h"
#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "resources/ress_folder.h"
#include "tree/core/class_registry.h"
#include "tree/core/root.h"
#include "trends/traces/trace_export.h"
#include "trends/traces/trace_export_prop.h"
#include "trends/traces/trace_ids.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"

using namespace virtual_prop_classes;

BRIXY_NOD_ABSTRACT_CLASS_DEFINE(TNodFnctTrace, TNodFnct)
BRIXY_NOD_ABSTRACT_CLASS_DEFINE(TNodFnctTraceAcq, TNodFnctTrace)
BRIXY_NOD_ABSTRACT_CLASS_DEFINE(TNodFnctTraceIE, TNodFnctTrace)
BRIXY_NOD_CLASS_DEFINE(TNodFnctTraceDigital, TNodFnctTraceAcq)
BRIXY_NOD_CLASS_DEFINE(TNodFnctTraceAnalog, TNodFnctTraceAcq)
BRIXY_NOD_CLASS_DEFINE(TNodFnctTraceIEDigital, TNodFnctTraceIE)
BRIXY_NOD_CLASS_DEFINE(TNodFnctTraceIEAnalog, TNodFnctTraceIE)

namespace {

constexpr size_t kTitleMax = 63;
constexpr size_t kDefaultTitleMax = 39;
constexpr size_t kAddressMax = 255;
constexpr size_t kImportKeyMax = 7;
constexpr size_t kFileNameMax = 127;
// The remote sites make these blocks by their ids (ress_function_block.h).
static_assert(kClassIdFnctTraceIEDigital == kClassIdRessImportTraceDigital);
static_assert(kClassIdFnctTraceIEAnalog == kClassIdRessImportTraceAnalog);
// Codes 0 to 13: 0 is no period, the others are the cases of PeriodBucket.
constexpr int32_t kPeriodCodes = 14;
// Flags of "Export": readable, never saved nor set.
constexpr uint8_t kExportFlags = kNodDeclared | kNodReadable | kNodAlwaysSet;

void DescribeTrace(TNodDescriptor& d, int32_t class_id, uint32_t icon, uint32_t label) {
  NodDescribeEx(d, kVtString, class_id, icon, label);
}

void TraceIconRecord(const TNodFnct& block, TFnctIconRecord& rec, uint32_t picture) {
  // The base version is named explicitly, because the overrides of IconRecord call this helper: a
  // virtual call would come back here without end.
  block.TNodFnct::IconRecord(rec);
  rec.BoxPicture = picture;
  rec.Label = kTextHistorical;
}

}  // namespace

// ---------------------------------------------------------------------------
// TNodFnctTrace

void TNodFnctTrace::Describe(TNodDescriptor& d) { FnctDescribe(d, 0); }

BRIXY_FNCT_NAMES(TNodFnctTrace, TNodFnct)

// The captions of the pins and parameters on the block page (dictionary
// ids); the address of an import/export trace is pin 11, where an
// acquisition trace has its top.
uint32_t TNodFnctTrace::PinCaptionId(int32_t index) const {
  struct TCaption {
    int32_t Index;
    uint32_t Text;
  };
  static constexpr TCaption kCaptions[] = {
      {kPropTitle, 101893}, {kPropId, 101907},      {kPropExport, 101938},
      {kPropStep, 101954},  {kPropClear, 101993},   {kPropTotal, 102026},
      {kPropCount, 102076}, {kPropReset, 102139},   {kPropTop, 102177},
      {kPropChanged, 102221}, {kPropHysteresis, 102267}, {kPropDelta, 102291},
      {kPropIn, 102335},    {kPropCmd, 102350},     {kPropHold, 102389}};
  if (index == kPropAddress && IsA(TNodFnctTraceIE::StaticClass())) return 102437;
  for (const TCaption& c : kCaptions) {
    if (c.Index == index) return c.Text;
  }
  // No caption in this table for the index.
  return 0;
}

const TPropTable<TNodFnctTrace>& TNodFnctTrace::Props() {
  using P = TProps<TNodFnctTrace>;
  static constexpr P::Row kRows[] = {
      P::Text({kPropTitle, kVString, kFnctParamFlags, 0}, &TNodFnctTrace::title_, kTitleMax)
          .Named("Title"),
      P::Short({kPropId, kVShort, kFnctParamFlags, 0}, &TNodFnctTrace::id_, 0, 999).Named("Id"),
      P::Computed({kPropExport, &TNodPropTraceExport::StaticClass, kExportFlags, 0},
                  [](TNodFnctTrace& self, TVODRecord& rec) {
                    return TraceExportValue(self, rec);
                  })
          .Named("Export"),
      P::Long({kPropStep, kVLong, kFnctParamFlags, 0}, &TNodFnctTrace::step_, kStepMin, kStepMax)
          .Named("Step"),
      P::Computed({kPropTotal, nullptr, 0, 0},
                  [](TNodFnctTrace& self, TVODRecord& rec) {
                    // Worked out from the trace at each read and stored nowhere, so code that
                    // changes the number of samples has to announce the pin itself, as CountSample
                    // and Compute do.
                    MakeValueLong(rec, self.SampleCount());
                    return true;
                  },
                  // Accepted and ignored.
                  [](TNodFnctTrace&, int32_t, const TVODRecord&) { return true; })
          .Named("Total"),
      P::Long({kPropCount, nullptr, 0, 0}, &TNodFnctTrace::count_).Named("Count"),
      // Pins the blocks declare themselves.
      P::Declared(PropByHand(kPropClear)).Named("Clear"),
      P::Declared(PropByHand(kPropReset)).Named("Reset"),
  };
  static constexpr TPropTable<TNodFnctTrace> kTable(kRows);
  return kTable;
}

bool TNodFnctTrace::GetProperty(int32_t index, TVODRecord& rec) {
  // The table answers first. An empty result means that it has no such property and the base class
  // is asked; a result of false is an answer and is not passed on.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodFnct::GetProperty(index, rec);
}

bool TNodFnctTrace::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodFnct::SetProperty(index, rec);
}

void TNodFnctTrace::Action(int action) {
  // The kind is fixed from the class before anything else is created: EnsureTrace picks the store
  // by it, and the acquisition class picks the type of its input pin by it.
  if (action == kActCreate) {
    trace_.reset();
    step_ = kStepDefault;
    kind_ = IsA(TNodFnctTraceAnalog::StaticClass()) || IsA(TNodFnctTraceIEAnalog::StaticClass())
                ? kTraceKindAnalog
                : kTraceKindDigital;
  }
  // A block computes when it starts; a trace block must not record then (its
  // trace is not there yet, and the first pass decides the first sample).
  if (action == kActStart)
    TNodMajor::Action(action);
  else
    TNodFnct::Action(action);
  switch (action) {
    case kActCreate: {
      const TNod* parent = Parent();
      // The default title joins the parent's name and the block's: "Pump" and "T1" give "Pump.T1",
      // cut to 39 characters. Without a parent it is ".T1".
      title_ = Cut((parent != nullptr ? std::string(parent->GetName().View()) : std::string()) +
                       "." + std::string(GetName().View()),
                   kDefaultTitleMax);
      Props().Declare(*this);
      DeclarePin(kPropClear, TNodPropIOInBoolean::StaticClass(), 1);
      DeclarePin(kPropTotal, TNodPropIOOutVirtualAnalog::StaticClass(), 1);
      DeclarePin(kPropCount, TNodPropIOOutVirtualAnalog::StaticClass(), 1);
      DeclarePin(kPropReset, TNodPropIOInBoolean::StaticClass(), 1);
      SetPublic(true);
      break;
    }
    case kActStart:
      // The trace has to exist before the image is loaded, since LoadImage does nothing without
      // one.
      EnsureTrace(step_);
      ConvertTitle();
      LoadImage();
      // What is in memory now came from the file, so there is nothing to save yet.
      image_changed_ = false;
      // Spread the periodic saves of many blocks over a minute.
      next_save_ = UptimeSecs() + kSavePeriodSecs + (NodId() & 63);
      break;
    case kActRelease:
      // Nothing is saved here: samples recorded since the last SaveImage go with the trace.
      trace_.reset();
      break;
    default:
      break;
  }
}

void TNodFnctTrace::ConvertTitle() {
  // Splits a title that carries the trace number, as "Boiler|12": the number becomes 12 and the
  // title "Boiler". A block that already has a number, or a title without the bar, is left alone.
  if (id_ != 0 || StrFieldCount(title_, '|') < 2) return;
  const std::string number = StrField(title_, 2, '|');
  // A second part with other characters, as in "Boiler|A2", is not a number, and the title stays
  // whole.
  if (number.empty() || StrKeepNumberChars(number) != number) return;
  // Held to the range of the Id property, so "Boiler|1500" gives 999. The title is shortened last,
  // because the number is read from it.
  id_ = int16_t(std::clamp(TextToIntLoose(number), 0, 999));
  title_ = StrField(title_, 1, '|');
}

void TNodFnctTrace::EnsureTrace(int32_t capacity) {
  // An existing trace is kept only if its capacity is the one asked for; otherwise it is dropped
  // with its samples and an empty one is made.
  if (trace_ && (trace_->Kind() == 0 || trace_->TraceCapacity() != uint32_t(capacity))) {
    trace_.reset();
  }
  if (trace_ || capacity <= 0) return;
  // If there is no memory for the object the pointer stays null, and the block goes on without
  // storing samples.
  if (kind_ == kTraceKindAnalog)
    trace_.reset(new (std::nothrow) TTraceAnalog(this, uint32_t(capacity)));
  else
    trace_.reset(new (std::nothrow) TTraceDigital(this, uint32_t(capacity)));
}

// The name follows the block's path, with dots replaced: a path "A.B" gives "Traces&A_B.BIN". A
// block that is renamed or moved therefore looks for another file.
std::string TNodFnctTrace::ImageFileName() const {
  TNodFolderRessource* folder = TNodFolderRessource::Instance();
  std::string path = folder != nullptr && IsWithin(folder) ? PathBetween(folder, false) : FullPath();
  for (char& c : path)
    if (c == '.') c = '_';
  return Cut("Traces&" + path + ".BIN", kFileNameMax);
}

void TNodFnctTrace::LoadImage() {
  THard* hard = Hard();
  if (!trace_ || hard == nullptr) return;
  TBuffer image;
  // The restored samples end where the image's last offered time is: the
  // exports read up to it.
  if (hard->FileRead(ImageFileName(), &image) && trace_->LoadFromBuffer(&image))
    current_time_ = trace_->LastOfferedTime();
}

bool TNodFnctTrace::SaveImage() {
  THard* hard = Hard();
  // An empty trace is not written and counts as not saved, which is why Compute lowers the flag
  // itself in that case.
  if (!trace_ || trace_->Count() == 0 || hard == nullptr) return false;
  std::unique_ptr<TBuffer> image = trace_->SaveToBuffer();
  if (!image || !hard->FileWrite(ImageFileName(), image.get())) return false;
  // Lowered only after a successful write, so a failed one leaves the trace marked for a later
  // attempt.
  image_changed_ = false;
  return true;
}

int32_t TNodFnctTrace::OldestSampleTime() const {
  return trace_ && trace_->Count() > 0 ? trace_->OldestTime() : 0;
}

void TNodFnctTrace::SetTraceNumber(int16_t number) {
  TVODRecord rec;
  MakeValueShort(rec, number);
  // Goes through the property and not straight to the member, so the limits given in the Id row
  // apply.
  SetProperty(kPropId, rec);
}

void TNodFnctTrace::Changed(TNod* node) {
  if (node != nullptr && node->Parent() == this) {
    if (node->PropertyIndex() == kPropTitle) {
      if (trace_) trace_->TitleChanged();
      return;
    }
    if (node->PropertyIndex() == kPropStep) {
      // The step is the number of samples the trace can hold. A new value replaces the trace and
      // loses its samples; an equal one changes nothing.
      EnsureTrace(step_);
      return;
    }
  }
  TNodFnct::Changed(node);
}

bool TNodFnctTrace::GetValue(TVODRecord& rec) {
  // The block's value is the text of its last sample, the time and the value with a bar between
  // them, as RecordedSample builds it.
  MakeValueString(rec, status_);
  return true;
}

bool TNodFnctTrace::NewestSample(TRessTraceSample& out) const {
  out.Digital = kind_ == kTraceKindDigital;
  // The sample the block took last, whether or not its store kept it (the
  // store refuses samples in the station's first seconds).
  out.Time = !status_.empty() || SampleCount() > 0 ? current_time_ : 0;
  out.Value = out.Digital ? (current_digital_ ? "True" : "False") : FloatToTextTrim(current_analog_);
  return true;
}

void TNodFnctTrace::RecordedSample(bool stored, std::string_view value_text) {
  // The flag is only raised here. A refused sample must not lower it, because earlier samples may
  // still wait to be saved; the status text shows the sample in either case.
  if (stored) image_changed_ = true;
  status_ = FormatSecs(current_time_, kTraceTimeFormat) + "|" + std::string(value_text);
  NotifyChange();
}

// Count goes up for each sample taken, even one the store refused, whereas Total is the number the
// trace holds. The two may therefore differ, and Reset affects only Count.
void TNodFnctTrace::CountSample() {
  NotifyChildChange(kPropTotal);
  ++count_;
  NotifyChildChange(kPropCount);
}

void TNodFnctTrace::Compute() {
  // The pin acts by its level: while it is true the count returns to 0 at each pass. The test for
  // a count other than 0 avoids announcing a change that did not happen.
  if (PropertyNode(kPropReset) != nullptr && ChildBoolean(kPropReset) && count_ != 0) {
    count_ = 0;
    NotifyChildChange(kPropCount);
  }
  // Also by level, so the trace is emptied again at each pass while the pin stays true. The
  // running count is not touched.
  if (PropertyNode(kPropClear) != nullptr && ChildBoolean(kPropClear) && trace_) {
    trace_->Clear();
    image_changed_ = true;
    NotifyChildChange(kPropTotal);
  }
  // The periodic save: only a changed trace, only while the store is idle.
  if (image_changed_ && State() == kNodRunning && UptimeSecs() >= next_save_) {
    THard* hard = Hard();
    if (hard != nullptr && !hard->StorageBusy()) {
      // The next time is set before the attempt, so a failed write waits a full period instead of
      // being repeated at each pass. While the storage is busy the time stays, and the next pass
      // tries again.
      next_save_ = UptimeSecs() + kSavePeriodSecs;
      // A trace that was cleared has nothing to write, so the flag is simply lowered.
      if (trace_ && trace_->Count() == 0) image_changed_ = false;
      else SaveImage();
    }
  }
}

void TNodFnctTrace::HtmlDiagramHeader(THTMLBuffer& page) {
  page.WriteMarkup("<tr><td colspan=\"3\" height=\"5px\"></td></tr>");
}

void TNodFnctTrace::HtmlValueCell(THTMLBuffer& page, TNod* node, bool editable) {
  if (node != nullptr && node->Parent() == this && node->PropertyIndex() == kPropExport) return;
  TNodFnct::HtmlValueCell(page, node, editable);
}

// Saves the changed traces from the given node downwards, that node included. The result counts
// only the images actually written; a failed one stays marked, and a null node gives 0.
int32_t SaveChangedTraces(TNod* top) {
  int32_t saved = 0;
  for (TNod* n = top; n != nullptr; n = n->NextInTree(top, false)) {
    auto* block = NodCast<TNodFnctTrace>(n);
    if (block != nullptr && block->ImageChanged() && block->SaveImage()) ++saved;
  }
  return saved;
}

// ---------------------------------------------------------------------------
// Acquisition

const TPropTable<TNodFnctTraceAcq>& TNodFnctTraceAcq::Props() {
  using P = TProps<TNodFnctTraceAcq>;
  static constexpr P::Row kRows[] = {
      P::Small({kPropTop, kVSmall, kFnctParamFlags, 0}, &TNodFnctTraceAcq::top_, 0,
               kPeriodCodes - 1)
          .Named("Top"),
      P::Bool({kPropChanged, kVBool, kFnctParamFlags, 0}, &TNodFnctTraceAcq::changed_)
          .Named("Changed"),
      P::Computed(
          {kPropHysteresis, kVDouble, kFnctParamFlags, 0},
          [](TNodFnctTraceAcq& self, TVODRecord& rec) {
            MakeValueDouble(rec, self.hysteresis_);
            return true;
          },
          [](TNodFnctTraceAcq& self, int32_t index, const TVODRecord& rec) {
            // Kept without its sign, since SampleDue compares it with an absolute difference: -0.5
            // is stored as 0.5. NaN is dropped, because no difference is greater than NaN and
            // changes would never be recorded again.
            const double v = std::fabs(ValueAsDouble(rec));
            if (std::isnan(v) || v == self.hysteresis_) return true;
            self.hysteresis_ = v;
            self.NotifyChildChange(index);
            return true;
          })
          .Named("Hysteresis"),
      P::Bool({kPropDelta, kVBool, kFnctParamFlags, 0}, &TNodFnctTraceAcq::delta_).Named("Delta"),
      // Pins the block declares itself.
      P::Declared(PropByHand(kPropIn)).Named("In"),
      P::Declared(PropByHand(kPropCmd)).Named("Cmd"),
      P::Declared(PropByHand(kPropHold)).Named("Hold"),
  };
  static constexpr TPropTable<TNodFnctTraceAcq> kTable(kRows);
  return kTable;
}
BRIXY_FNCT_NAMES(TNodFnctTraceAcq, TNodFnctTrace)

bool TNodFnctTraceAcq::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodFnctTrace::GetProperty(index, rec);
}

bool TNodFnctTraceAcq::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodFnctTrace::SetProperty(index, rec);
}

void TNodFnctTraceAcq::Action(int action) {
  // Comes first because it sets kind_, which decides the pins below.
  TNodFnctTrace::Action(action);
  if (action == kActCreate) {
    hysteresis_ = 0;
    Props().Declare(*this, kPropTop, kPropChanged);
    DeclarePin(kPropCmd, TNodPropIOInBoolean::StaticClass(), 1);
    DeclarePin(kPropHold, TNodPropIOInBoolean::StaticClass(), 1);
    if (kind_ == kTraceKindAnalog) {
      // Only an analogue block gets a hysteresis and a difference mode; a digital one has no use
      // for them.
      Props().Declare(*this, kPropHysteresis, kPropDelta);
      DeclarePin(kPropIn, TNodPropIOInAnalog::StaticClass(), 1);
    } else {
      DeclarePin(kPropIn, TNodPropIOInBoolean::StaticClass(), 1);
    }
  } else if (action == kActStart) {
    // Primes the current value (or the reference); records nothing.
    SampleDue(true);
  }
}

// Numbers the period that contains the given time, and a new number means that a new period has
// begun. With code 2, second 29 gives 2 and second 30 gives 3. Periods follow the clock and not
// the start of the block: code 10 changes at 0, 4, 8, 12, 16 and 20 hours.
int32_t TNodFnctTraceAcq::PeriodBucket(int8_t code, const TDateRec& now) {
  switch (code) {
    case 1: return now.second;
    case 2: return now.second / 10;
    case 3: return now.second / 15;
    case 4: return now.second / 30;
    case 5: return now.minute;
    case 6: return now.minute / 10;
    case 7: return now.minute / 15;
    case 8: return now.minute / 30;
    case 9: return now.hour;
    case 10: return now.hour / 4;
    case 11: return now.hour / 6;
    case 12: return now.hour / 12;
    case 13: return now.day;
    default: return 0;
  }
}

void TNodFnctTraceAcq::Compute() {
  // Runs before the sampling, so that a clear in the same pass empties the trace first and the new
  // sample stays in it.
  TNodFnctTrace::Compute();
  TNodRoot* root = Root();
  bool force = false;
  if (top_ != 0 && root != nullptr) {
    // Brings the root's clock up to date before its date is read.
    root->RefreshClock();
    const int32_t bucket = PeriodBucket(top_, root->LocalDate());
    if (bucket != last_bucket_) {
      last_bucket_ = bucket;
      force = true;
    }
  }
  if (PropertyNode(kPropCmd) != nullptr) {
    const bool cmd = ChildBoolean(kPropCmd);
    // Only the change from false to true forces a sample. The fall is remembered too, or the next
    // rise would go unnoticed.
    if (cmd != last_cmd_) {
      last_cmd_ = cmd;
      if (cmd) force = true;
    }
  }
  // SampleDue must be asked first, as it also takes over the input value. A change during a hold
  // is thus used up: it is not recorded, and no sample makes up for it when the hold ends.
  if (!SampleDue(force) || Trace() == nullptr) return;
  if (PropertyNode(kPropHold) != nullptr && ChildBoolean(kPropHold)) return;
  current_time_ = root != nullptr ? root->LocalTime() : LocalNow();
  // Recorded before it is counted, so a reader told of the new Total finds the sample already in
  // the trace.
  RecordSample();
  CountSample();
}

void TNodFnctTraceAcq::HtmlValueCell(THTMLBuffer& page, TNod* node, bool editable) {
  if (node != nullptr && node->Parent() == this && node->PropertyIndex() == kPropTop) {
    std::string_view captions[kPeriodCodes];
    // The position in the list is the period code that PeriodBucket takes, so the captions must
    // follow the order of its cases.
    for (int32_t i = 0; i < kPeriodCodes; ++i)
      captions[i] = GetLangText(kTextTracePeriodFirst + uint32_t(i) * kTextTracePeriodStep);
    HtmlCaptionSelect(page, node, captions);
    return;
  }
  TNodFnctTrace::HtmlValueCell(page, node, editable);
}

void TNodFnctTraceDigital::Describe(TNodDescriptor& d) {
  DescribeTrace(d, kClassIdFnctTraceDigital, kIconTraceDigital, kTextTraceDigital);
}

void TNodFnctTraceDigital::IconRecord(TFnctIconRecord& rec) const {
  TraceIconRecord(*this, rec, kPictureTraceDigital);
}

bool TNodFnctTraceDigital::SampleDue(bool force) {
  const bool v = ChildBoolean(kPropIn);
  // The comparison is with the value last taken. If that is false and the input turns true, a
  // sample is due and true is kept, so the next pass with the same input gives none. With Changed
  // off only a forced sample is taken.
  const bool due = force || (changed_ && v != current_digital_);
  if (due) current_digital_ = v;
  return due;
}

void TNodFnctTraceDigital::RecordSample() {
  bool stored = false;
  // Without a trace the record is skipped, but the status below still shows the value.
  if (TTrace* trace = Trace()) {
    uint8_t rec[kTraceRecordDigital];
    TraceMakeDigital(rec, current_time_, current_digital_);
    stored = trace->Append(rec);
  }
  RecordedSample(stored, current_digital_ ? "True" : "False");
}

void TNodFnctTraceAnalog::Describe(TNodDescriptor& d) {
  DescribeTrace(d, kClassIdFnctTraceAnalog, kIconTraceAnalog, kTextTraceAnalog);
}

void TNodFnctTraceAnalog::IconRecord(TFnctIconRecord& rec) const {
  TraceIconRecord(*this, rec, kPictureTraceAnalog);
}

bool TNodFnctTraceAnalog::SampleDue(bool force) {
  const double v = ChildDouble(kPropIn);
  // Measured from the value last taken and not from the previous pass, so a slow drift adds up.
  // With a hysteresis of 0.5 and a reference of 20, an input of 20.5 is not due, while 20.6 is due
  // and becomes the new reference.
  const double d = v - reference_;
  // No sample is due in the first seconds of the station, not even a forced one. The reference
  // follows the input meanwhile, so the first change is measured from the last value seen in that
  // time.
  const bool started = UptimeSecs() > kTraceStartDelaySecs;
  const bool due = (force || (changed_ && std::fabs(d) > hysteresis_)) && started;
  if (due) {
    reference_ = v;
    if (delta_) {
      if (!first_delta_) {
        // In difference mode the first due pass only sets the reference, since there is nothing
        // yet to subtract from. If that was 10 and the input is 13 at the next sample, 3 is
        // recorded.
        first_delta_ = true;
        return false;
      }
      // The difference was computed before the reference moved, so it is still the distance from
      // the earlier value.
      current_analog_ = d;
    } else {
      current_analog_ = v;
    }
  } else if (!started) {
    reference_ = v;
  }
  return due;
}

void TNodFnctTraceAnalog::RecordSample() {
  bool stored = false;
  if (TTrace* trace = Trace()) {
    uint8_t rec[kTraceRecordAnalog];
    TraceMakeAnalog(rec, current_time_, current_analog_);
    stored = trace->Append(rec);
  }
  RecordedSample(stored, FloatToTextTrim(current_analog_));
}

// ---------------------------------------------------------------------------
// Import/export

const TPropTable<TNodFnctTraceIE>& TNodFnctTraceIE::Props() {
  using P = TProps<TNodFnctTraceIE>;
  static constexpr P::Row kRows[] = {
      P::Text({kPropAddress, kVString, kFnctParamFlags, 0}, &TNodFnctTraceIE::address_,
              kAddressMax)
          .Named("Address"),
  };
  static constexpr TPropTable<TNodFnctTraceIE> kTable(kRows);
  return kTable;
}
BRIXY_FNCT_NAMES(TNodFnctTraceIE, TNodFnctTrace)

bool TNodFnctTraceIE::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodFnctTrace::GetProperty(index, rec);
}

bool TNodFnctTraceIE::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodFnctTrace::SetProperty(index, rec);
}

void TNodFnctTraceIE::Action(int action) {
  TNodFnctTrace::Action(action);
  if (action == kActCreate) {
    Props().Declare(*this);
    TVODRecord rec;
    MakeValueString(rec, "");
    // Removes the default title that the base class built from the names, so that TakeImportTitle
    // finds an empty one and accepts the imported title.
    TNodFnctTrace::SetProperty(kPropTitle, rec);
  }
}

void TNodFnctTraceIE::HtmlValueCell(THTMLBuffer& page, TNod* node, bool editable) {
  if (node != nullptr && node->Parent() == this && node->PropertyIndex() == kPropAddress) {
    // The address is shown but cannot be typed here. Path and address are escaped because they
    // stand inside quoted attributes.
    page.WriteMarkup("<input type=\"text\" size=\"15\" name=\"" + HtmlAttrEscapeRaw(node->FullPath()) +
                     "\" value=\"" + HtmlAttrEscapeRaw(address_) +
                     "\" readonly style=\"color:gray;\">");
    return;
  }
  TNodFnctTrace::HtmlValueCell(page, node, editable);
}

void TNodFnctTraceIE::SetImportAddress(std::string_view address) {
  TVODRecord rec;
  MakeValueString(rec, address.substr(0, kAddressMax));
  SetProperty(kPropAddress, rec);
}

void TNodFnctTraceIE::TakeImportTitle(std::string_view title) {
  const std::string& own = Title();
  // An imported title replaces only an empty one or one that contains a question mark: "Pump ?"
  // gives way to "Pump 1", while "Pump" stays. An equal title is not written again.
  if (!title.empty() && (own.empty() || own.find('?') != std::string::npos) && own != title) {
    TVODRecord rec;
    MakeValueString(rec, title.substr(0, kTitleMax));
    SetProperty(kPropTitle, rec);
  }
}

void TNodFnctTraceIE::ImportSample(std::string_view value, std::string_view title, int32_t time) {
  TakeValue(value);
  TakeImportTitle(title);
  // Value and title are taken before this test, so a call without a valid time still updates them
  // but records nothing.
  if (time < 1) return;
  current_time_ = time;
  RecordSample();
  CountSample();
}

// Adds a sample only if it is later than the newest one held: after time 100, another 100 is
// refused and 101 accepted, so a batch offered twice is not stored twice. True means that the
// sample was passed on, not that the store kept it.
bool TNodFnctTraceIE::AppendImported(std::string_view value, int32_t time) {
  if (time < 1 || Trace() == nullptr || (SampleCount() > 0 && time <= LastSampleTime()))
    return false;
  // The empty title leaves the block's own title as it is.
  ImportSample(value, {}, time);
  return true;
}

void TNodFnctTraceIEDigital::Describe(TNodDescriptor& d) {
  DescribeTrace(d, kClassIdFnctTraceIEDigital, kIconTraceIEDigital, kTextTraceIEDigital);
}

void TNodFnctTraceIEDigital::IconRecord(TFnctIconRecord& rec) const {
  TraceIconRecord(*this, rec, kPictureTraceIEDigital);
}

void TNodFnctTraceIEDigital::TakeValue(std::string_view value) {
  current_digital_ = TextToBoolLoose(value);
}

void TNodFnctTraceIEDigital::RecordSample() {
  bool stored = false;
  if (TTrace* trace = Trace()) {
    uint8_t rec[kTraceRecordDigital];
    TraceMakeDigital(rec, current_time_, current_digital_);
    stored = trace->Append(rec);
  }
  RecordedSample(stored, current_digital_ ? "True" : "False");
}

void TNodFnctTraceIEAnalog::Describe(TNodDescriptor& d) {
  DescribeTrace(d, kClassIdFnctTraceIEAnalog, kIconTraceIEAnalog, kTextTraceIEAnalog);
}

void TNodFnctTraceIEAnalog::IconRecord(TFnctIconRecord& rec) const {
  TraceIconRecord(*this, rec, kPictureTraceIEAnalog);
}

void TNodFnctTraceIEAnalog::TakeValue(std::string_view value) {
  // Only the current value is set here; ImportSample records it afterwards if the time is valid.
  current_analog_ = TextToFloatLoose(value);
}

void TNodFnctTraceIEAnalog::RecordSample() {
  bool stored = false;
  if (TTrace* trace = Trace()) {
    uint8_t rec[kTraceRecordAnalog];
    TraceMakeAnalog(rec, current_time_, current_analog_);
    stored = trace->Append(rec);
  }
  RecordedSample(stored, FloatToTextTrim(current_analog_));
}

TNodFnctTraceIE* FindImportTrace(TNod* folder, std::string_view key) {
  if (folder == nullptr) return nullptr;
  // The key is cut to 7 characters but the address is compared whole: "ABCDEFGH" finds the block
  // with the address "ABCDEFG". Only direct children are searched, and the first match is
  // returned.
  const std::string_view wanted = key.substr(0, kImportKeyMax);
  for (TNod* c = folder->FirstChild(); c != nullptr; c = c->NextSibling()) {
    auto* block = NodCast<TNodFnctTraceIE>(c);
    if (block != nullptr && StrSameText(block->Address(), wanted)) return block;
  }
  return nullptr;
}

void RegisterTraceBlockClasses() {
  // Lists the four concrete classes; the abstract ones between them and TNodFnct are not
  // registered here.
  const TNodClass* const classes[] = {
      &TNodFnctTraceDigital::StaticClass(), &TNodFnctTraceAnalog::StaticClass(),
      &TNodFnctTraceIEDigital::StaticClass(), &TNodFnctTraceIEAnalog::StaticClass()};
  for (const TNodClass* cls : classes) RegisterNodClass(*cls);
}
