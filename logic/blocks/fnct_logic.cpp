/*
 * Computes the digital logic blocks and the comparisons. On kActCreate, Action builds a block's
 * pins; Compute then reads the inputs and writes the outputs. One Compute serves a whole family
 * and picks its function from ClassID(). The gates and NOT depend on the present inputs only,
 * while the flip-flops and comparisons carry earlier inputs, the last output or a zone from pass
 * to pass, so for them each call of Compute counts. Where a class has a property table and
 * overrides GetProperty and SetProperty, the table is asked first and the base class second.
 */
#include "logic/blocks/fnct_logic.h"

#include <cmath>

using namespace virtual_prop_classes;

// The number in a subclass line is the class id that Compute tests, so both places must change
// together. A gate whose id matches none of the tests would be computed as XOR, the last branch.
BRIXY_NOD_CLASS_DEFINE(TNodFnctLogic, TNodFnctDynIO)
BRIXY_FNCT_SUBCLASS_DEFINE(TNodFnctLogicAND, TNodFnctLogic, 588)
BRIXY_FNCT_SUBCLASS_DEFINE(TNodFnctLogicOR, TNodFnctLogic, 589)
BRIXY_FNCT_SUBCLASS_DEFINE(TNodFnctLogicNAND, TNodFnctLogic, 592)
BRIXY_FNCT_SUBCLASS_DEFINE(TNodFnctLogicNOR, TNodFnctLogic, 593)
BRIXY_FNCT_SUBCLASS_DEFINE(TNodFnctLogicXOR, TNodFnctLogic, 594)
BRIXY_NOD_CLASS_DEFINE(TNodFnctLogicNOT, TNodFnct)
BRIXY_NOD_CLASS_DEFINE(TNodFnctLogicRise, TNodFnct)
BRIXY_FNCT_SUBCLASS_DEFINE(TNodFnctLogicD, TNodFnctLogicRise, 591)
BRIXY_FNCT_SUBCLASS_DEFINE(TNodFnctLogicRS, TNodFnctLogicRise, 590)
BRIXY_NOD_CLASS_DEFINE(TNodFnctCompare, TNodFnctDynIO)
BRIXY_FNCT_SUBCLASS_DEFINE(TNodFnctCompareSup, TNodFnctCompare, 599)
BRIXY_FNCT_SUBCLASS_DEFINE(TNodFnctCompareEgal, TNodFnctCompare, 600)
BRIXY_FNCT_SUBCLASS_DEFINE(TNodFnctCompareDiff, TNodFnctCompare, 601)
BRIXY_FNCT_SUBCLASS_DEFINE(TNodFnctCompareInf, TNodFnctCompare, 602)
BRIXY_FNCT_SUBCLASS_DEFINE(TNodFnctCompareInfEgal, TNodFnctCompare, 603)
BRIXY_FNCT_SUBCLASS_DEFINE(TNodFnctCompareSupEgal, TNodFnctCompare, 604)

// ---------------------------------------------------------------------------
// Gates

const TPropTable<TNodFnctLogic>& TNodFnctLogic::Props() {
  using P = TProps<TNodFnctLogic>;
  static constexpr P::Row kRows[] = {
      P::Declared(PropByHand(kPropOut)).Named("Out"),
  };
  static constexpr TPropTable<TNodFnctLogic> kTable(kRows);
  return kTable;
}

BRIXY_FNCT_NAMES(TNodFnctLogic, TNodFnctDynIO)

void TNodFnctLogic::Action(int action) {
  TNodFnctDynIO::Action(action);
  if (action == kActCreate) {
    DeclarePin(kPropOut, TNodPropIOOutDigital::StaticClass(), 1);
    // 4 is the index of In1, right after Out at 3. The kind of pin is set up before SetInputCount,
    // which then gives a new gate the smallest number of inputs.
    SetDynPins(TNodPropIOInBoolean::StaticClass(), 4, 2, 2);
    SetInputCount(DynMin());
  }
}

void TNodFnctLogic::Compute() {
  const int32_t id = ClassID();
  const bool inverted = id == 592 || id == 593;
  bool result = false;
  for (int i = 1; i <= kDynMax; ++i) {
    TNodPropIO* pin = InputByIndex(i);
    // The first missing pin ends the scan, so the inputs must be numbered without gaps. With no
    // pin at all the result stays false, and NAND and NOR then give true.
    if (pin == nullptr) break;
    const bool x = pin->AsBoolean();
    if (i == 1) {
      result = x;
    } else if (id == 588 || id == 592) {
      result = result && x;
    } else if (id == 589 || id == 593) {
      result = result || x;
    } else {
      // XOR over more than two inputs is odd parity: true, true, true runs true, false, true,
      // while true, true, false ends at false. It needs all the inputs, so it has no early stop.
      result = result != x;
    }
    // AND stops at the first false, OR at the first true.
    if ((id == 588 || id == 592) && !result) break;
    if ((id == 589 || id == 593) && result) break;
  }
  // NAND and NOR run as AND and OR and are inverted only here, which is why the early stops above
  // test the result before inversion.
  SetChildBoolean(kPropOut, inverted ? !result : result);
}

// ---------------------------------------------------------------------------
// NOT

void TNodFnctLogicNOT::Describe(TNodDescriptor& d) { FnctDescribe(d, 605); }

const TPropTable<TNodFnctLogicNOT>& TNodFnctLogicNOT::Props() {
  using P = TProps<TNodFnctLogicNOT>;
  static constexpr P::Row kRows[] = {
      P::Declared(PropByHand(kPropOut)).Named("Out"),
      P::Declared(PropByHand(kPropIn)).Named("In"),
  };
  static constexpr TPropTable<TNodFnctLogicNOT> kTable(kRows);
  return kTable;
}

BRIXY_FNCT_NAMES(TNodFnctLogicNOT, TNodFnct)

void TNodFnctLogicNOT::Action(int action) {
  TNodFnct::Action(action);
  if (action == kActCreate) {
    DeclarePin(kPropOut, TNodPropIOOutDigital::StaticClass(), 1);
    DeclarePin(kPropIn, TNodPropIOInBoolean::StaticClass(), -1);
  }
}

void TNodFnctLogicNOT::Compute() { SetChildBoolean(kPropOut, !ChildBoolean(kPropIn)); }

// ---------------------------------------------------------------------------
// Flip-flops

TNodName TNodFnctLogicRise::PropertyName(int32_t index) const {
  // The inputs are R and S on the RS flip-flop (590), D and C on the D one.
  const bool rs = ClassID() == 590;
  if (index == kPropIn1) return TNodName(rs ? "R" : "D");
  if (index == kPropIn2) return TNodName(rs ? "S" : "C");
  // An empty name means that the table has no name for the index, and the base class is asked
  // instead.
  const std::string_view name = Props().Name(index);
  return name.empty() ? TNodFnct::PropertyName(index) : TNodName(name);
}

const TPropTable<TNodFnctLogicRise>& TNodFnctLogicRise::Props() {
  using P = TProps<TNodFnctLogicRise>;
  static constexpr P::Row kRows[] = {
      P::Bool({kPropRise, kVBool, kFnctParamFlags, 0}, &TNodFnctLogicRise::rise_).Named("Rise"),
      P::Declared(PropByHand(kPropOut)).Named("Out"),
      P::Declared(PropByHand(kPropNotOut)).Named("NotOut"),
  };
  static constexpr TPropTable<TNodFnctLogicRise> kTable(kRows);
  return kTable;
}

void TNodFnctLogicRise::Action(int action) {
  // A C already true at start is no edge.
  if (action == kActStart) previous_2_ = ChildBoolean(kPropIn2);
  TNodFnct::Action(action);
  if (action == kActCreate) {
    Props().Declare(*this);
    DeclarePin(kPropOut, TNodPropIOOutDigital::StaticClass(), 1);
    DeclarePin(kPropNotOut, TNodPropIOOutDigital::StaticClass(), 3);
    // NotOut starts true so that it is the opposite of a false Out before the first Write.
    SetChildBoolean(kPropNotOut, true);
    DeclarePin(kPropIn1, TNodPropIOInBoolean::StaticClass(), 1);
    DeclarePin(kPropIn2, TNodPropIOInBoolean::StaticClass(), 3);
  }
}

bool TNodFnctLogicRise::GetProperty(int32_t index, TVODRecord& rec) {
  // The table's answer is in two layers: no value means the index is not in the table, while a
  // contained false is a final answer and must not be passed on to the base class.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodFnct::GetProperty(index, rec);
}

bool TNodFnctLogicRise::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodFnct::SetProperty(index, rec);
}

// Compute changes the outputs only through here, which keeps NotOut the opposite of Out. A pass
// that does not call it leaves both as they were, and that is the block's memory.
void TNodFnctLogicRise::Write(bool out) {
  SetChildBoolean(kPropOut, out);
  SetChildBoolean(kPropNotOut, !out);
}

void TNodFnctLogicRise::Compute() {
  if (ClassID() == 590) {
    const bool r = ChildBoolean(kPropIn1);
    const bool s = ChildBoolean(kPropIn2);
    // Reset wins in both modes.
    if (rise_) {
      // In edge mode reset wins only when both inputs rise in the same pass. An R that stays true
      // does not hold the output: if S rises in a later pass, Out becomes true.
      if (r && !previous_1_) {
        Write(false);
      } else if (s && !previous_2_) {
        Write(true);
      }
    } else if (r) {
      Write(false);
    } else if (s) {
      Write(true);
    }
    // Both levels are saved in level mode too, so that switching Rise on does not take an input
    // that was already true for a new edge.
    previous_1_ = r;
    previous_2_ = s;
    return;
  }
  const bool c = ChildBoolean(kPropIn2);
  // In level mode Out follows D for as long as C is true. In edge mode D is read only in the pass
  // where C goes from false to true, and later changes of D wait for the next rise.
  if (c && (!rise_ || !previous_2_)) Write(ChildBoolean(kPropIn1));
  previous_2_ = c;
}

// ---------------------------------------------------------------------------
// Comparisons

BRIXY_FNCT_NAMES(TNodFnctCompare, TNodFnctDynIO)

const TPropTable<TNodFnctCompare>& TNodFnctCompare::Props() {
  using P = TProps<TNodFnctCompare>;
  static constexpr P::Row kRows[] = {
      P::Bool(PropByHand(kPropOut), &TNodFnctCompare::out_).Named("Out"),
      P::Double({kPropHysteresis, kVDouble, kFnctParamFlags, 0}, &TNodFnctCompare::hysteresis_)
          .Named("Hysteresis"),
  };
  static constexpr TPropTable<TNodFnctCompare> kTable(kRows);
  return kTable;
}

void TNodFnctCompare::Action(int action) {
  TNodFnctDynIO::Action(action);
  if (action == kActCreate) {
    DeclarePin(kPropOut, TNodPropIOOutVirtualDigital::StaticClass(), 1);
    Props().Declare(*this);
    SetDynPins(TNodPropIOInAnalog::StaticClass(), 5, 2, 1);
    // Compute reads In1 and In2 only, so the page offers no buttons to change the number of
    // inputs.
    ShowCountButtons(false);
    zone_ = 0;
    SetInputCount(DynMin());
  }
}

bool TNodFnctCompare::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodFnctDynIO::GetProperty(index, rec);
}

bool TNodFnctCompare::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodFnctDynIO::SetProperty(index, rec);
}

void TNodFnctCompare::Compute() {
  TNodPropIO* in1 = InputByIndex(1);
  TNodPropIO* in2 = InputByIndex(2);
  const double p = in1 != nullptr ? in1->AsDouble() : 0;
  const double q = in2 != nullptr ? in2->AsDouble() : 0;
  // A negative hysteresis would swap the on and off thresholds. It is put back to 0 in the
  // property itself, and the change is notified.
  if (hysteresis_ < 0) {
    hysteresis_ = 0;
    NotifyChildChange(kPropHysteresis);
  }
  const double h = hysteresis_ / 2;
  // The last output picks the threshold. With hysteresis 2 and q = 10, h is 1: Higher turns on
  // above 11 and, once on, stays on until p is 9 or less.
  bool r = out_;
  switch (ClassID()) {
    case 599: r = r ? p + h > q : p - h > q; break;
    case 604: r = r ? p + h >= q : p - h >= q; break;
    case 602: r = r ? p - h < q : p + h < q; break;
    case 603: r = r ? p - h <= q : p + h <= q; break;
    default: {
      // The equal zone is left by more than half the hysteresis and entered
      // only by reaching or crossing q.
      if (zone_ < 0) {
        if (p > q) {
          r = false;
        } else if (p + h >= q) {
          r = true, zone_ = 0;
        } else {
          r = false, zone_ = 1;
        }
      } else if (zone_ == 0) {
        // With q = 10 and h = 1, 11 is still equal and 11.5 moves to zone -1. From there 10.5
        // stays unequal and 10 is equal again, while a jump to 8 goes straight to zone 1.
        if (std::fabs(p - q) <= h) {
          r = true;
        } else if (p + h >= q) {
          r = false, zone_ = -1;
        } else {
          r = false, zone_ = 1;
        }
      } else {
        if (p < q) {
          r = false;
        } else if (p - h <= q) {
          r = true, zone_ = 0;
        } else {
          r = false, zone_ = -1;
        }
      }
      // Different shares the zones of Equal and is inverted last, so the two always switch at the
      // same points.
      if (ClassID() == 601) r = !r;
    }
  }
  StoreBoolean(kPropOut, r, out_);
}
