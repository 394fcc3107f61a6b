// The trace function blocks: each owns one sample store (TTrace) and
// records one quantity into it.
//
// - Acquisition blocks (608 digital, 609 analog) sample their "In" pin when
//   the bucket of the local clock named by "Top" changes, on change (with
//   the analog "Hysteresis"), and on a rising edge of "Cmd"; "Hold" consumes
//   decisions without recording; the analog "Delta" records differences.
// - Import/export blocks (627, 628) take the samples a remote site hands
//   them (ImportSample) under their "Address".
//
// The samples live in the store only; its image is written into the flash
// store under ImageFileName (through the host, which queues the write so a
// tick never waits): by the resources folder's "TraceBackUp" procedure,
// every ten minutes when the trace changed and the store is idle, and for
// every changed trace when the station stops (SaveChangedTraces). The
// image is read back when the block starts.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "logic/blocks/fnct_base.h"
#include "resources/ress_function_block.h"
#include "trends/traces/trace_store.h"

class TNodFnctTrace : public TNodFnct, public TRessTraceBlock {
  BRIXY_NOD_CLASS(TNodFnctTrace)

 public:
  enum : int32_t {
    kPropTitle = 2,
    kPropId = 3,
    kPropExport = 4,
    kPropStep = 5,
    kPropClear = 6,
    kPropTotal = 7,
    kPropCount = 8,
    kPropReset = 9,
    kPropTop = 11,
    kPropAddress = 11,
    kPropChanged = 12,
    kPropHysteresis = 13,
    kPropDelta = 14,
    kPropIn = 15,
    kPropCmd = 16,
    kPropHold = 17,
  };
  static constexpr int32_t kStepMin = 10;
  static constexpr int32_t kStepMax = 100000;
  static constexpr int32_t kStepDefault = 100;
  // Seconds between two saves of a changed trace.
  static constexpr int32_t kSavePeriodSecs = 600;

  static void Describe(TNodDescriptor& d);
  TNodName PropertyName(int32_t index) const override;
  uint32_t PinCaptionId(int32_t index) const override;
  void Action(int action) override;
  std::string GetCaption() const override { return title_; }
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Changed(TNod* node) override;
  bool GetValue(TVODRecord& rec) override;
  void Compute() override;
  void HtmlValueCell(THTMLBuffer& page, TNod* node, bool editable) override;
  void HtmlDiagramHeader(THTMLBuffer& page) override;
  TRessTraceBlock* TraceBlock() override { return this; }
  void SaveTrace() override { SaveImage(); }
  void SetTraceNumber(int16_t number) override;
  bool NewestSample(TRessTraceSample& out) const override;

  // Records the current sample (see the file comment).
  virtual void RecordSample() {}

  TTrace* Trace() const { return trace_.get(); }
  uint8_t Kind() const { return kind_; }
  const std::string& Title() const { return title_; }
  int16_t Id() const { return id_; }
  int32_t Step() const { return step_; }
  int32_t Count() const { return count_; }
  const std::string& StatusText() const { return status_; }

  // A new trace of the capacity unless one of it is there (the samples of
  // another capacity are lost).
  void EnsureTrace(int32_t capacity);
  bool SaveImage();
  // "Traces&" + the path below the resources folder, "." made "_", ".BIN".
  std::string ImageFileName() const;
  int32_t LastSampleTime() const { return trace_ ? current_time_ : 0; }
  int32_t OldestSampleTime() const;
  int32_t SampleCount() const { return trace_ ? int32_t(trace_->Count()) : 0; }
  void SetSamplePeriod(double seconds) {
    if (trace_) trace_->SetPeriod(seconds);
  }
  int32_t PeriodsSinceLast() const { return trace_ ? trace_->PeriodsSinceLast() : 0; }
  std::string UnitText() const { return {}; }
  // Samples stored since the image was last written.
  bool ImageChanged() const { return image_changed_; }

 protected:
  TNodFnctTrace() = default;
  // After a sample: the status text, the change notices and Count.
  void RecordedSample(bool stored, std::string_view value_text);
  void CountSample();

  uint8_t kind_ = kTraceKindDigital;
  int32_t current_time_ = 0;
  bool current_digital_ = false;
  double current_analog_ = 0;

 private:
  void ConvertTitle();
  void LoadImage();
  static const TPropTable<TNodFnctTrace>& Props();

  std::unique_ptr<TTrace> trace_;
  std::string status_;
  std::string title_;
  int16_t id_ = 0;
  int32_t step_ = kStepDefault;
  int32_t count_ = 0;
  bool image_changed_ = false;
  int32_t next_save_ = 0;
};

class TNodFnctTraceAcq : public TNodFnctTrace {
  BRIXY_NOD_CLASS(TNodFnctTraceAcq)

 public:
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Compute() override;
  void HtmlValueCell(THTMLBuffer& page, TNod* node, bool editable) override;
  // The sampling decision; force primes or forces a sample.
  virtual bool SampleDue(bool force) = 0;

  int8_t PeriodCode() const { return top_; }
  // The bucket of the local clock a period code watches; 0 for none.
  static int32_t PeriodBucket(int8_t code, const TDateRec& now);

 protected:
  TNodFnctTraceAcq() = default;
  static const TPropTable<TNodFnctTraceAcq>& Props();

  int8_t top_ = 0;
  bool changed_ = false;
  double hysteresis_ = 0;
  bool delta_ = false;
  int32_t last_bucket_ = 0;
  bool last_cmd_ = false;
  bool first_delta_ = false;
};

class TNodFnctTraceIE : public TNodFnctTrace, public TRessImportTrace {
  BRIXY_NOD_CLASS(TNodFnctTraceIE)

 public:
  TRessImportTrace* ImportTrace() override { return this; }
  const std::string& ImportAddress() const override { return address_; }
  bool ImportDigital() const override { return Kind() == kTraceKindDigital; }
  int32_t ImportLastTime() const override { return SampleCount() > 0 ? LastSampleTime() : 0; }
  int32_t ImportSampleCount() const override { return SampleCount(); }
  double ImportPeriod() const override { return Trace() != nullptr ? Trace()->SamplePeriod() : 0; }
  void SetImportPeriod(double seconds) override { SetSamplePeriod(seconds); }
  int32_t ImportPeriodsDue() const override { return PeriodsSinceLast(); }
  bool AppendImported(std::string_view value, int32_t time) override;
  void SetImportAddress(std::string_view address) override;
  void TakeImportTitle(std::string_view title) override;
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void HtmlValueCell(THTMLBuffer& page, TNod* node, bool editable) override;
  // A sample handed by a remote site (see the file comment).
  void ImportSample(std::string_view value, std::string_view title, int32_t time);
  const std::string& Address() const { return address_; }

 protected:
  TNodFnctTraceIE() = default;
  // The value of the sample from its text.
  virtual void TakeValue(std::string_view value) = 0;
  static const TPropTable<TNodFnctTraceIE>& Props();

 private:
  std::string address_;
};

class TNodFnctTraceDigital : public TNodFnctTraceAcq {
  BRIXY_NOD_CLASS(TNodFnctTraceDigital)

 public:
  static void Describe(TNodDescriptor& d);
  void IconRecord(TFnctIconRecord& rec) const override;
  void RecordSample() override;
  bool SampleDue(bool force) override;

 protected:
  TNodFnctTraceDigital() = default;
};

class TNodFnctTraceAnalog : public TNodFnctTraceAcq {
  BRIXY_NOD_CLASS(TNodFnctTraceAnalog)

 public:
  static void Describe(TNodDescriptor& d);
  void IconRecord(TFnctIconRecord& rec) const override;
  void RecordSample() override;
  bool SampleDue(bool force) override;

 protected:
  TNodFnctTraceAnalog() = default;

 private:
  double reference_ = 0;
};

class TNodFnctTraceIEDigital : public TNodFnctTraceIE {
  BRIXY_NOD_CLASS(TNodFnctTraceIEDigital)

 public:
  static void Describe(TNodDescriptor& d);
  void IconRecord(TFnctIconRecord& rec) const override;
  void RecordSample() override;

 protected:
  TNodFnctTraceIEDigital() = default;
  void TakeValue(std::string_view value) override;
};

class TNodFnctTraceIEAnalog : public TNodFnctTraceIE {
  BRIXY_NOD_CLASS(TNodFnctTraceIEAnalog)

 public:
  static void Describe(TNodDescriptor& d);
  void IconRecord(TFnctIconRecord& rec) const override;
  void RecordSample() override;

 protected:
  TNodFnctTraceIEAnalog() = default;
  void TakeValue(std::string_view value) override;
};

// Among the import/export blocks directly under the folder, the first whose
// address equals the key cut to 7 characters (letter case ignored).
TNodFnctTraceIE* FindImportTrace(TNod* folder, std::string_view key);
// Writes the image of every trace block under top whose samples changed
// since its last save (the station's stop).
int32_t SaveChangedTraces(TNod* top);

void RegisterTraceBlockClasses();
