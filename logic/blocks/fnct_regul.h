// Integrator, linearisation and PID blocks: a first-order smoothing stepped
// on the local clock, a piecewise-linear conversion through 2 to 8 points,
// and the resource toolbox's regulator step wrapped as a block.
#pragma once

#include "logic/blocks/fnct_base.h"
#include "resources/ress_toolbox.h"

// Out := Out + (In - Out) / StepCount at each step of the time base.
class TNodFnctIntegrAnalog : public TNodFnct {
  BRIXY_NOD_CLASS(TNodFnctIntegrAnalog)

 public:
  enum : int32_t { kPropStepTime = 2, kPropStepCount = 3, kPropOut = 4, kPropIn = 5, kPropReset = 6 };
  static void Describe(TNodDescriptor& d);
  TNodName PropertyName(int32_t index) const override;
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Compute() override;
  void HtmlValueCell(THTMLBuffer& page, TNod* node, bool editable) override;

 protected:
  TNodFnctIntegrAnalog() = default;

 private:
  int8_t step_time_ = 0;
  int32_t step_count_ = 2;
  double out_ = 0;
  bool start_ = true;
  int32_t last_clock_ = -1;
  void Restart() { start_ = true; }
  static const TPropTable<TNodFnctIntegrAnalog>& Props();
};

// Out interpolated in the table of points (X1, Y1) .. (X8, Y8) sorted by X.
class TNodFnctLinearisation : public TNodFnct {
  BRIXY_NOD_CLASS(TNodFnctLinearisation)

 public:
  enum : int32_t { kPropIn = 2, kPropOut = 3, kPropError = 4, kPropCount = 5, kPropFirstPoint = 6 };
  static constexpr int kPointsMax = 8;
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  TNodName PropertyName(int32_t index) const override;
  void Changed(TNod* node) override;
  void Compute() override;
  void HandleFormAction(THTMLBuffer& page, uint8_t code, std::string_view value) override;
  void HtmlDiagramHeader(THTMLBuffer& page) override;

  int Points() const { return points_; }
  void SetPoints(int n);

 protected:
  TNodFnctLinearisation() = default;

 private:
  static const TPropTable<TNodFnctLinearisation>& Props();
  bool points_changed_ = true;
  int8_t points_ = 0;
  double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
  double X(int k) { return ChildDouble(kPropFirstPoint + 2 * (k - 1)); }
  double Y(int k) { return ChildDouble(kPropFirstPoint + 2 * (k - 1) + 1); }
  void SortPoints();
  void SearchSegment(double x);
  void Interpolate(double x);
};

// The regulator step of the resource toolbox, published once per LoopTime.
class TNodFnctPID : public TNodFnct {
  BRIXY_NOD_CLASS(TNodFnctPID)

 public:
  enum : int32_t {
    kPropSetPoint = 2,
    kPropMeasure = 3,
    kPropReverse = 4,
    kPropCommand = 5,
    kPropMore = 6,
    kPropTendency = 7,
    kPropLess = 8,
    kPropKind = 9,
    kPropCoefP = 10,
    kPropCoefI = 11,
    kPropCoefD = 12,
    kPropLoopTime = 13,
    kPropMaximum = 14,
    kPropMinimum = 15
  };
  static void Describe(TNodDescriptor& d);
  TNodName PropertyName(int32_t index) const override;
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Compute() override;
  void HtmlValueCell(THTMLBuffer& page, TNod* node, bool editable) override;

  const PidState& Pid() const { return pid_; }

 protected:
  TNodFnctPID() = default;

 private:
  PidState pid_;
  double command_ = 0;
  bool more_ = false;
  double tendency_ = 0;
  bool less_ = false;
  static const TPropTable<TNodFnctPID>& Props();
};
