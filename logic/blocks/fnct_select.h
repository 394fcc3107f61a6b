// Selection, ramp, generator, trend and dimmer blocks: multiplexers and
// demultiplexers over 2 to 8 pins, the one-of-X control, the rate limiter
// (ramp), the trapezoid ramp generator, the sine, square and triangle
// generators (one sample per uptime second), the trend variable and the
// push-button dimmer. The selection families compute by the class id.
#pragma once

#include "logic/blocks/fnct_base.h"

// Digital 578, analog 580, text 652: Out := input number Index.
class TNodFnctMultiplexeur : public TNodFnctDynIO {
  BRIXY_NOD_CLASS(TNodFnctMultiplexeur)

 public:
  TNodName PropertyName(int32_t index) const override;
  enum : int32_t { kPropIndex = 3, kPropOut = 4 };
  void Action(int action) override;
  void Compute() override;

 protected:
  TNodFnctMultiplexeur() = default;
 private:
  static const TPropTable<TNodFnctMultiplexeur>& Props();
};
BRIXY_FNCT_SUBCLASS(TNodFnctMultiplexeurLogic, TNodFnctMultiplexeur)
BRIXY_FNCT_SUBCLASS(TNodFnctMultiplexeurAnalog, TNodFnctMultiplexeur)
BRIXY_FNCT_SUBCLASS(TNodFnctMultiplexeurStr, TNodFnctMultiplexeur)

// Digital 644, analog 645, text 653: output number Index := Input.
class TNodFnctDemulti : public TNodFnctDynIO {
  BRIXY_NOD_CLASS(TNodFnctDemulti)

 public:
  TNodName PropertyName(int32_t index) const override;
  enum : int32_t { kPropIndex = 3, kPropInput = 4 };
  void Action(int action) override;
  void Compute() override;

 protected:
  TNodFnctDemulti() = default;
 private:
  static const TPropTable<TNodFnctDemulti>& Props();
};
BRIXY_FNCT_SUBCLASS(TNodFnctDemultiLogic, TNodFnctDemulti)
BRIXY_FNCT_SUBCLASS(TNodFnctDemultiAnalog, TNodFnctDemulti)
BRIXY_FNCT_SUBCLASS(TNodFnctDemultiStr, TNodFnctDemulti)

// Output number Index true, the others false.
class TNodFnctComBool : public TNodFnctDynIO {
  BRIXY_NOD_CLASS(TNodFnctComBool)

 public:
  enum : int32_t { kPropIndex = 3 };
  static void Describe(TNodDescriptor& d);
  TNodName PropertyName(int32_t index) const override;
  void Action(int action) override;
  void Compute() override;

 protected:
  TNodFnctComBool() = default;

 private:
  static const TPropTable<TNodFnctComBool>& Props();
  bool clear_once_ = true;
};

// Out follows In at most at Velocity per second, minute or hour.
class TNodFnctRampe : public TNodFnct {
  BRIXY_NOD_CLASS(TNodFnctRampe)

 public:
  enum : int32_t { kPropIn = 2, kPropReset = 3, kPropStepTime = 4, kPropVelocity = 5, kPropOut = 6 };
  static void Describe(TNodDescriptor& d);
  TNodName PropertyName(int32_t index) const override;
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Compute() override;
  void HtmlValueCell(THTMLBuffer& page, TNod* node, bool editable) override;

 protected:
  TNodFnctRampe() = default;

 private:
  double out_ = 0;
  int8_t step_time_ = 0;
  double velocity_ = 0;
  uint16_t stamp_ = 0;
  bool settled_ = false;
  static const TPropTable<TNodFnctRampe>& Props();
};

// Falls from Maximum to Minimum over FallingTime and rises back over
// RisingTime seconds, again and again.
class TNodFnctGRampe : public TNodFnct {
  BRIXY_NOD_CLASS(TNodFnctGRampe)

 public:
  enum : int32_t {
    kPropRisingTime = 2,
    kPropFallingTime = 3,
    kPropMaximum = 4,
    kPropMinimum = 5,
    kPropOut = 6,
    kPropReset = 7,
    kPropRiseFirst = 8,
    kPropOffset = 9
  };
  static void Describe(TNodDescriptor& d);
  TNodName PropertyName(int32_t index) const override;
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Compute() override;

 protected:
  TNodFnctGRampe() = default;

 private:
  double maximum_ = 1;
  double minimum_ = 0;
  double offset_ = 0;
  double value_ = 0;
  int32_t timer_ = 0;
  int32_t last_second_ = -1;
  bool fall_next_ = true;
  bool rise_next_ = false;
  bool falling_ = false;
  bool rising_ = false;
  bool previous_reset_ = false;
  static const TPropTable<TNodFnctGRampe>& Props();
};

// Sine 631, square 633, triangle 632: one sample of the wave per second.
class TNodFnctGenerateurs : public TNodFnct {
  BRIXY_NOD_CLASS(TNodFnctGenerateurs)

 public:
  TNodName PropertyName(int32_t index) const override;
  enum : int32_t { kPropGain = 2, kPropPeriod = 3, kPropReset = 4, kPropOut = 5, kPropOffset = 6 };
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Compute() override;
  // The next sample for a period of n samples, advancing the phase.
  virtual double Wave(int32_t n, double gain);

 protected:
  TNodFnctGenerateurs() = default;

 private:
  double phase_ = 0;
  bool falling_ = false;
  int32_t last_second_ = -1;
  double offset_ = 0;
  static const TPropTable<TNodFnctGenerateurs>& Props();
};
BRIXY_FNCT_SUBCLASS(TNodFnctGSinus, TNodFnctGenerateurs)
BRIXY_FNCT_SUBCLASS(TNodFnctGCarre, TNodFnctGenerateurs)
BRIXY_FNCT_SUBCLASS(TNodFnctGTriangle, TNodFnctGenerateurs)

// A value moved up and down by Coef each second by commands.
class TNodFnctVTendance : public TNodFnct {
  BRIXY_NOD_CLASS(TNodFnctVTendance)

 public:
  enum : int32_t {
    kPropSet = 2,
    kPropUp = 3,
    kPropDown = 4,
    kPropClear = 5,
    kPropMaximum = 6,
    kPropMinimum = 7,
    kPropCoef = 8,
    kPropOut = 9
  };
  static void Describe(TNodDescriptor& d);
  TNodName PropertyName(int32_t index) const override;
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Compute() override;

 protected:
  TNodFnctVTendance() = default;

 private:
  double maximum_ = 0;
  double minimum_ = 0;
  double coef_ = 0;
  double out_ = 0;
  int32_t last_second_ = -1;
  static const TPropTable<TNodFnctVTendance>& Props();
};

// A push-button dimmer: a click switches, a hold dims (0..100 %).
class TNodFnctDimmer : public TNodFnct {
  BRIXY_NOD_CLASS(TNodFnctDimmer)

 public:
  enum : int32_t {
    kPropIn = 2,
    kPropOn = 3,
    kPropOff = 4,
    kPropMinimum = 5,
    kPropSetPoint = 6,
    kPropDelay = 7,
    kPropOut = 8
  };
  static void Describe(TNodDescriptor& d);
  TNodName PropertyName(int32_t index) const override;
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Compute() override;

 protected:
  TNodFnctDimmer() = default;

 private:
  int32_t level_ = 0;
  int8_t delay_ = 10;
  uint16_t ms_timer_ = kMsTimerStopped;
  uint8_t button_ = 0;  // 0 idle, 1 pressed, 2 dimming, 3 switched on
  int32_t start_level_ = 0;
  int32_t dim_elapsed_ms_ = 0;  // since the hold was recognised
  uint16_t dim_stamp_ = 0;
  int32_t down_ = 1;
  static const TPropTable<TNodFnctDimmer>& Props();
};
