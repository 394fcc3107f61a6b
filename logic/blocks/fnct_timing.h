// Timing blocks: the free-running and the clock-synchronised pulse
// generators, the temporization (retriggerable monostable), the telebreaker
// (impulse relay with automatic release), the digital trigger (on/off delay
// filter), the digital and analog signal delays, the chronometer and the
// chrono-proportional output.
//
// Delays counted in seconds are second timers on the uptime; the signal
// delays step when a field of the root's local clock changes; the
// synchronised generator reads the local time in kernel seconds, so its tops
// follow the local clock across daylight-saving changes.
#pragma once

#include <memory>

#include "kernel/lib/fifo.h"
#include "logic/blocks/fnct_base.h"

class TNodFnctGPulse : public TNodFnct {
  BRIXY_NOD_CLASS(TNodFnctGPulse)

 public:
  enum : int32_t { kPropTempoTrue = 2, kPropTempoFalse = 3, kPropOut = 4, kPropReset = 5 };
  static void Describe(TNodDescriptor& d);
  TNodName PropertyName(int32_t index) const override;
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Compute() override;

 protected:
  TNodFnctGPulse() = default;

 private:
  int32_t tempo_true_ = 1;
  int32_t tempo_false_ = 1;
  bool state_ = false;
  int32_t timer_ = 0;
  static const TPropTable<TNodFnctGPulse>& Props();
};

class TNodFnctGPulseSync : public TNodFnct {
  BRIXY_NOD_CLASS(TNodFnctGPulseSync)

 public:
  enum : int32_t {
    kPropReset = 2,
    kPropOffset = 3,
    kPropPeriod = 4,
    kPropTopUnit = 5,
    kPropTopValue = 6,
    kPropOut = 7
  };
  static constexpr int32_t kNoWait = 1893455999;
  static void Describe(TNodDescriptor& d);
  TNodName PropertyName(int32_t index) const override;
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Changed(TNod* node) override;
  void Compute() override;
  void HtmlValueCell(THTMLBuffer& page, TNod* node, bool editable) override;

  int32_t TopPeriod() const { return top_period_; }
  int32_t AppliedOffset() const { return offset_; }
  // The value of a TopValue choice for the unit (0 outside the table).
  static int32_t TopValueOf(int8_t unit, int8_t choice);

 protected:
  TNodFnctGPulseSync() = default;

 private:
  int32_t period_ = 1;
  int8_t top_unit_ = 0;
  int8_t top_value_ = 1;
  bool state_ = false;
  int32_t sec_timer_ = 0;
  uint16_t ms_timer_ = kMsTimerStopped;
  int32_t top_period_ = 31536000;
  int32_t offset_ = 0;
  int32_t last_second_ = -1;
  int32_t last_wait_ = kNoWait;
  bool clock_changed_ = false;

  // Recomputes TopPeriod; lowers Period below it when lower_period.
  void UpdateTop(bool lower_period);
  void ApplyOffset();
  int32_t WaitUntilTop(int32_t t) const;
  static bool SetPeriod(TNodFnctGPulseSync& self, int32_t index, const TVODRecord& rec);
  static bool SetTopUnit(TNodFnctGPulseSync& self, int32_t index, const TVODRecord& rec);
  static bool SetTopValue(TNodFnctGPulseSync& self, int32_t index, const TVODRecord& rec);
  static const TPropTable<TNodFnctGPulseSync>& Props();
};

// A true period of Tempo seconds from each rising edge of any input
// (Temporization 581), or a toggle on each rising edge with a release after
// MaxDelay seconds (Telebreaker 518).
class TNodFnctTemporisateur : public TNodFnctDynIO {
  BRIXY_NOD_CLASS(TNodFnctTemporisateur)

 public:
  enum : int32_t { kPropTempo = 3, kPropOut = 4 };
  static void Describe(TNodDescriptor& d);
  TNodName PropertyName(int32_t index) const override;
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Changed(TNod* node) override;
  void Compute() override;

 protected:
  TNodFnctTemporisateur() = default;
  bool IsTelebreaker() const { return ClassID() == 518; }

 private:
  int32_t tempo_ = 0;  // Tempo, or MaxDelay of the telebreaker
  bool out_ = false;
  int32_t timer_ = 0;
  bool trigger_ = false;
  static bool SetTempo(TNodFnctTemporisateur& self, int32_t index, const TVODRecord& rec);
  static const TPropTable<TNodFnctTemporisateur>& Props();
};

class TNodFnctTeleBreaker : public TNodFnctTemporisateur {
  BRIXY_NOD_CLASS(TNodFnctTeleBreaker)

 public:
  static void Describe(TNodDescriptor& d);

 protected:
  TNodFnctTeleBreaker() = default;
};

// Out follows a rise of In that lasted Rise seconds and a fall that lasted
// Fall seconds.
class TNodFnctTriggerDigital : public TNodFnct {
  BRIXY_NOD_CLASS(TNodFnctTriggerDigital)

 public:
  enum : int32_t { kPropRise = 2, kPropFall = 3, kPropIn = 4, kPropOut = 5 };
  static void Describe(TNodDescriptor& d);
  TNodName PropertyName(int32_t index) const override;
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Compute() override;

 protected:
  TNodFnctTriggerDigital() = default;

 private:
  int32_t rise_ = 0;
  int32_t fall_ = 0;
  bool out_ = false;
  int32_t timer_ = 0;
  bool first_ = true;
  static const TPropTable<TNodFnctTriggerDigital>& Props();
};

// Out := In sampled Delay steps of the time base earlier (digital 642,
// analog 643).
class TNodFnctDelayAbstract : public TNodFnct {
  BRIXY_NOD_CLASS(TNodFnctDelayAbstract)

 public:
  TNodName PropertyName(int32_t index) const override;
  enum : int32_t { kPropClear = 2, kPropStepTime = 3, kPropDelay = 4, kPropIn = 5, kPropOut = 6 };
  // The FIFO holds at most this many samples, so that a large Delay cannot
  // take the station's memory.
  static constexpr int32_t kDelayMax = 1000000;
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Compute() override;
  void HtmlValueCell(THTMLBuffer& page, TNod* node, bool editable) override;

  virtual void DelayStep(bool step);
  virtual void RebuildFifo();
  bool HasFifo() const { return fifo_ != nullptr; }

 protected:
  TNodFnctDelayAbstract() = default;
  bool IsAnalog() const { return ClassID() == 643; }

 private:
  int8_t step_time_ = 0;
  int32_t delay_ = 10;
  std::unique_ptr<TFIFO> fifo_;
  int32_t last_clock_ = -1;
  bool stepped_ = false;
  bool out_digital_ = false;
  double out_analog_ = 0;
  void WriteOut(double v);
  static const TPropTable<TNodFnctDelayAbstract>& Props();
};
BRIXY_FNCT_SUBCLASS(TNodFnctDelayDigital, TNodFnctDelayAbstract)
BRIXY_FNCT_SUBCLASS(TNodFnctDelayAnalog, TNodFnctDelayAbstract)

// Counts the seconds during which Run is true.
class TNodFnctChrono : public TNodFnct {
  BRIXY_NOD_CLASS(TNodFnctChrono)

 public:
  enum : int32_t { kPropRun = 3, kPropClear = 4, kPropValue = 5 };
  static void Describe(TNodDescriptor& d);
  TNodName PropertyName(int32_t index) const override;
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Compute() override;

 protected:
  TNodFnctChrono() = default;

 private:
  int32_t value_ = 0;
  int32_t last_ = -1;
  static const TPropTable<TNodFnctChrono>& Props();
};

// Out true for In's share (Minimum..Maximum) of every Period.
class TNodFnctChronoProp : public TNodFnct {
  BRIXY_NOD_CLASS(TNodFnctChronoProp)

 public:
  enum : int32_t {
    kPropMaximum = 2,
    kPropMinimum = 3,
    kPropPeriod = 4,
    kPropPercentage = 5,
    kPropOut = 6,
    kPropIn = 7,
    kPropStop = 8
  };
  static void Describe(TNodDescriptor& d);
  TNodName PropertyName(int32_t index) const override;
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Compute() override;

 protected:
  TNodFnctChronoProp() = default;

 private:
  double maximum_ = 100;
  double minimum_ = 0;
  int32_t period_ = 5;
  uint8_t percentage_ = 0;
  bool out_ = false;
  int32_t timer_ = 0;
  int32_t off_time_ = 0;
  void KeepMinimumBelowMaximum();
  static const TPropTable<TNodFnctChronoProp>& Props();
};
