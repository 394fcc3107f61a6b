// Arithmetic and analog blocks: the four operations and minimum, maximum and
// mean over 2 to 8 inputs, F(x) = A x + B, the difference between two
// sampling edges (Delta), the sampled minimum/maximum/average (MMM) and the
// limiter. The dynamic families compute by the class id of the instance.
#pragma once

#include "logic/blocks/fnct_base.h"

// Addition 595, subtraction 596, multiplication 597, division 598: In1 ..
// In8 (indices 4..11) combined in turn; a divisor of 0 makes the result 0.
class TNodFnctArithmetic : public TNodFnctDynIO {
  BRIXY_NOD_CLASS(TNodFnctArithmetic)

 public:
  TNodName PropertyName(int32_t index) const override;
  static constexpr int32_t kPropOut = 3;
  void Action(int action) override;
  void Compute() override;

 protected:
  TNodFnctArithmetic() = default;
 private:
  static const TPropTable<TNodFnctArithmetic>& Props();
};
BRIXY_FNCT_SUBCLASS(TNodFnctArithmeticPlus, TNodFnctArithmetic)
BRIXY_FNCT_SUBCLASS(TNodFnctArithmeticMoins, TNodFnctArithmetic)
BRIXY_FNCT_SUBCLASS(TNodFnctArithmeticMul, TNodFnctArithmetic)
BRIXY_FNCT_SUBCLASS(TNodFnctArithmeticDiv, TNodFnctArithmetic)

// Out := X * A + B.
class TNodFnctF2X : public TNodFnct {
  BRIXY_NOD_CLASS(TNodFnctF2X)

 public:
  enum : int32_t { kPropA = 2, kPropB = 3, kPropOut = 4, kPropX = 5 };
  static void Describe(TNodDescriptor& d);
  TNodName PropertyName(int32_t index) const override;
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Compute() override;

 protected:
  TNodFnctF2X() = default;

 private:
  double a_ = 1;
  double b_ = 0;
  static const TPropTable<TNodFnctF2X>& Props();
};

// Minimum 582, maximum 583, average 584 of In1 .. In8.
class TNodFnctAna : public TNodFnctDynIO {
  BRIXY_NOD_CLASS(TNodFnctAna)

 public:
  TNodName PropertyName(int32_t index) const override;
  static constexpr int32_t kPropOut = 3;
  void Action(int action) override;
  void Compute() override;

 protected:
  TNodFnctAna() = default;
 private:
  static const TPropTable<TNodFnctAna>& Props();
};
BRIXY_FNCT_SUBCLASS(TNodFnctAnaMin, TNodFnctAna)
BRIXY_FNCT_SUBCLASS(TNodFnctAnaMax, TNodFnctAna)
BRIXY_FNCT_SUBCLASS(TNodFnctAnaMoy, TNodFnctAna)

// On each rising edge of Rise: Delta := In - the previous sample, Shot := In.
class TNodFnctDelta : public TNodFnct {
  BRIXY_NOD_CLASS(TNodFnctDelta)

 public:
  enum : int32_t { kPropIn = 2, kPropRise = 3, kPropDelta = 4, kPropShot = 5 };
  static void Describe(TNodDescriptor& d);
  TNodName PropertyName(int32_t index) const override;
  void Action(int action) override;
  void Changed(TNod* node) override;

 protected:
  TNodFnctDelta() = default;

 private:
  static const TPropTable<TNodFnctDelta>& Props();
  double previous_ = 0;
};

// Minimum, maximum and average of In sampled once per uptime second; a
// rising edge of Rise restarts them from the present In.
class TNodFnctMMM : public TNodFnct {
  BRIXY_NOD_CLASS(TNodFnctMMM)

 public:
  enum : int32_t { kPropIn = 2, kPropRise = 3, kPropMax = 4, kPropAverage = 5, kPropMin = 6 };
  static void Describe(TNodDescriptor& d);
  TNodName PropertyName(int32_t index) const override;
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Changed(TNod* node) override;
  void Compute() override;

 protected:
  TNodFnctMMM() = default;

 private:
  double max_ = 0;
  double average_ = 0;
  double min_ = 0;
  int32_t last_second_ = -1;
  double sum_ = 0;
  int32_t count_ = 0;
  static const TPropTable<TNodFnctMMM>& Props();
};

// Out := In within Minimum..Maximum, with the limit reached shown.
class TNodFnctLimiteur : public TNodFnct {
  BRIXY_NOD_CLASS(TNodFnctLimiteur)

 public:
  enum : int32_t {
    kPropHighLimit = 2,
    kPropOut = 3,
    kPropLowLimit = 4,
    kPropMaximum = 5,
    kPropMinimum = 6,
    kPropIn = 7
  };
  static void Describe(TNodDescriptor& d);
  TNodName PropertyName(int32_t index) const override;
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Compute() override;

 protected:
  TNodFnctLimiteur() = default;

 private:
  double maximum_ = 0;
  double minimum_ = 0;
  static const TPropTable<TNodFnctLimiteur>& Props();
};
