// Logic and comparison blocks: AND, OR, NAND, NOR and XOR over 2 to 8
// inputs, NOT, the D and RS flip-flops, and the six comparisons of In1 with
// In2 with a hysteresis. The gates and the comparisons compute by the class
// id of the instance.
#pragma once

#include "logic/blocks/fnct_base.h"

// AND 588, OR 589, NAND 592, NOR 593, XOR 594 of In1 .. In8 (4..11).
class TNodFnctLogic : public TNodFnctDynIO {
  BRIXY_NOD_CLASS(TNodFnctLogic)

 public:
  TNodName PropertyName(int32_t index) const override;
  static constexpr int32_t kPropOut = 3;
  void Action(int action) override;
  void Compute() override;

 protected:
  TNodFnctLogic() = default;
 private:
  static const TPropTable<TNodFnctLogic>& Props();
};
BRIXY_FNCT_SUBCLASS(TNodFnctLogicAND, TNodFnctLogic)
BRIXY_FNCT_SUBCLASS(TNodFnctLogicOR, TNodFnctLogic)
BRIXY_FNCT_SUBCLASS(TNodFnctLogicNAND, TNodFnctLogic)
BRIXY_FNCT_SUBCLASS(TNodFnctLogicNOR, TNodFnctLogic)
BRIXY_FNCT_SUBCLASS(TNodFnctLogicXOR, TNodFnctLogic)

class TNodFnctLogicNOT : public TNodFnct {
  BRIXY_NOD_CLASS(TNodFnctLogicNOT)

 public:
  enum : int32_t { kPropOut = 2, kPropIn = 3 };
  static void Describe(TNodDescriptor& d);
  TNodName PropertyName(int32_t index) const override;
  void Action(int action) override;
  void Compute() override;

 protected:
  TNodFnctLogicNOT() = default;
 private:
  static const TPropTable<TNodFnctLogicNOT>& Props();
};

// The flip-flops: D 591 (D, C) and RS 590 (R, S), in level or edge mode
// (Rise).
class TNodFnctLogicRise : public TNodFnct {
  BRIXY_NOD_CLASS(TNodFnctLogicRise)

 public:
  enum : int32_t { kPropRise = 2, kPropOut = 3, kPropNotOut = 4, kPropIn1 = 5, kPropIn2 = 6 };
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Compute() override;

 protected:
  TNodFnctLogicRise() = default;

 private:
  bool rise_ = false;
  bool previous_1_ = false;  // R (RS)
  bool previous_2_ = false;  // C (D) or S (RS)
  void Write(bool out);
  static const TPropTable<TNodFnctLogicRise>& Props();
};
BRIXY_FNCT_SUBCLASS(TNodFnctLogicD, TNodFnctLogicRise)
BRIXY_FNCT_SUBCLASS(TNodFnctLogicRS, TNodFnctLogicRise)

// Higher 599, Equal 600, Different 601, Lower 602, Lower or Equal 603,
// Higher or Equal 604 of In1 with In2 (5, 6), with a hysteresis.
class TNodFnctCompare : public TNodFnctDynIO {
  BRIXY_NOD_CLASS(TNodFnctCompare)

 public:
  TNodName PropertyName(int32_t index) const override;
  enum : int32_t { kPropOut = 3, kPropHysteresis = 4 };
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Compute() override;

 protected:
  TNodFnctCompare() = default;

 private:
  bool out_ = false;
  double hysteresis_ = 0;
  int16_t zone_ = 0;  // -1 above, 0 equal, 1 below
  static const TPropTable<TNodFnctCompare>& Props();
};
BRIXY_FNCT_SUBCLASS(TNodFnctCompareSup, TNodFnctCompare)
BRIXY_FNCT_SUBCLASS(TNodFnctCompareEgal, TNodFnctCompare)
BRIXY_FNCT_SUBCLASS(TNodFnctCompareDiff, TNodFnctCompare)
BRIXY_FNCT_SUBCLASS(TNodFnctCompareInf, TNodFnctCompare)
BRIXY_FNCT_SUBCLASS(TNodFnctCompareInfEgal, TNodFnctCompare)
BRIXY_FNCT_SUBCLASS(TNodFnctCompareSupEgal, TNodFnctCompare)
