/*
 * Computes three regulation blocks: a smoothed copy of an analog input, a lookup in a table of
 * points, and a PID step. Each declares its pins when Action gets kActCreate; its Compute then
 * reads the inputs, updates the members that carry state between calls and publishes the result.
 * GetProperty and SetProperty ask the class's Props table first and the base class after. A
 * changed setting is not computed at once: the integrator and the linearisation raise a flag,
 * start_ or points_changed_, that the next Compute consumes, while PID settings go straight into
 * pid_ for the next PidStep.
 */
#include "logic/blocks/fnct_regul.h"

#include <algorithm>
#include <utility>

#include "tree/values/variables.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"

using namespace virtual_prop_classes;

BRIXY_NOD_CLASS_DEFINE(TNodFnctIntegrAnalog, TNodFnct)
BRIXY_NOD_CLASS_DEFINE(TNodFnctLinearisation, TNodFnct)
BRIXY_NOD_CLASS_DEFINE(TNodFnctPID, TNodFnct)

// ---------------------------------------------------------------------------
// Analog integrator

void TNodFnctIntegrAnalog::Describe(TNodDescriptor& d) { FnctDescribe(d, 607); }

// Supplies PropertyName from the names in Props. The linearisation writes its own instead, because
// the names of its points are built from the index.
BRIXY_FNCT_NAMES(TNodFnctIntegrAnalog, TNodFnct)

const TPropTable<TNodFnctIntegrAnalog>& TNodFnctIntegrAnalog::Props() {
  using P = TProps<TNodFnctIntegrAnalog>;
  using T = TNodFnctIntegrAnalog;
  // A write that changes either setting calls Restart, so the next Compute reloads Out from In
  // rather than go on from a value built with the old setting. StepCount starts at 2 because a
  // count of 1 would make Out equal In at each step. The Declared rows give an index its name but
  // tie it to no member of the block.
  static constexpr P::Row kRows[] = {
      P::Small({kPropStepTime, kVSmall, kFnctParamFlags, 0}, &T::step_time_, 0, 2)
          .OnChange(&T::Restart).Named("StepTime"),
      P::Long({kPropStepCount, kVLong, kFnctParamFlags, 0}, &T::step_count_, 2, 1000000)
          .OnChange(&T::Restart).Named("StepCount"),
      P::Double(PropByHand(kPropOut), &T::out_).Named("Out"),
      P::Declared(PropByHand(kPropIn)).Named("In"),
      P::Declared(PropByHand(kPropReset)).Named("Reset"),
  };
  static constexpr TPropTable<TNodFnctIntegrAnalog> kTable(kRows);
  return kTable;
}

bool TNodFnctIntegrAnalog::GetProperty(int32_t index, TVODRecord& rec) {
  // The table's answer has three cases: no value means the index is not handled here and goes to
  // the base class, while a true or a false is final and is returned as it is.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodFnct::GetProperty(index, rec);
}

bool TNodFnctIntegrAnalog::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodFnct::SetProperty(index, rec);
}

void TNodFnctIntegrAnalog::Action(int action) {
  // A started block takes up In at its first Compute instead of smoothing away from an old Out.
  if (action == kActStart) start_ = true;
  TNodFnct::Action(action);
  if (action == kActCreate) {
    Props().Declare(*this);
    DeclarePin(kPropOut, TNodPropIOOutVirtualAnalog::StaticClass(), 1);
    DeclarePin(kPropIn, TNodPropIOInAnalog::StaticClass(), -1);
    DeclarePin(kPropReset, TNodPropIOInBoolean::StaticClass(), -1);
  }
}

// Moves Out once per change of the clock field chosen by step_time_, however many times it is
// called in between. last_clock_ holds the field of the last step taken.
void TNodFnctIntegrAnalog::Compute() {
  int32_t b = FnctClockField(*this, step_time_);
  if (b < 0) b = 0;
  const double in = ChildDouble(kPropIn);
  double out = out_;
  // Start and Reset copy In without smoothing and note the present field, so the first smoothing
  // step waits for the next change of the clock. While Reset stays on, Out follows In at each
  // call.
  if (start_ || ChildBoolean(kPropReset)) {
    start_ = false;
    last_clock_ = b;
    out = in;
  } else if (b != last_clock_) {
    last_clock_ = b;
    // With StepCount 4, In 8 and Out 0, the first step gives 0 + 8 / 4 = 2 and the second 2 + 6 /
    // 4 = 3.5. Out closes a fixed share of the remaining gap, so the steps get smaller as it nears
    // In. The max keeps the divisor at 1 or more.
    out += (in - out) / std::max(step_count_, int32_t(1));
  }
  StoreDouble(kPropOut, out, out_);
}

void TNodFnctIntegrAnalog::HtmlValueCell(THTMLBuffer& page, TNod* node, bool editable) {
  if (node->PropertyIndex() == kPropStepTime) {
    HtmlTimeBaseSelect(page, node, false);
    return;
  }
  TNodFnct::HtmlValueCell(page, node, editable);
}

// ---------------------------------------------------------------------------
// Linearization

void TNodFnctLinearisation::Describe(TNodDescriptor& d) { FnctDescribe(d, 623); }

const TPropTable<TNodFnctLinearisation>& TNodFnctLinearisation::Props() {
  using P = TProps<TNodFnctLinearisation>;
  static constexpr P::Row kRows[] = {
      P::Declared(PropByHand(kPropIn)).Named("In"),
      P::Declared(PropByHand(kPropOut)).Named("Out"),
      P::Declared(PropByHand(kPropError)).Named("Error"),
      // The number of points: setting it declares or frees their pins.
      P::Computed(
           PropByHand(kPropCount),
           [](TNodFnctLinearisation& b, TVODRecord& rec) {
             MakeValueSmall(rec, b.points_);
             return true;
           },
           [](TNodFnctLinearisation& b, int32_t, const TVODRecord& rec) {
             b.SetPoints(ValueAsLong(rec));
             return true;
           })
          .Named("DynVarCount"),
  };
  static constexpr TPropTable<TNodFnctLinearisation> kTable(kRows);
  return kTable;
}

// Point pins alternate X and Y from kPropFirstPoint: index 6 is X1, 7 is Y1, 8 is X2, and 21 is
// Y8. Indexes outside that range take their name from the table, then from the base class.
TNodName TNodFnctLinearisation::PropertyName(int32_t index) const {
  if (index >= kPropFirstPoint && index < kPropFirstPoint + 2 * kPointsMax) {
    const int k = (index - kPropFirstPoint) / 2 + 1;
    std::string name((index - kPropFirstPoint) % 2 == 0 ? "X" : "Y");
    name += std::to_string(k);
    return TNodName(name);
  }
  const std::string_view name = Props().Name(index);
  return name.empty() ? TNodFnct::PropertyName(index) : TNodName(name);
}

void TNodFnctLinearisation::Action(int action) {
  if (action == kActStart) points_changed_ = true;
  TNodFnct::Action(action);
  if (action == kActCreate) {
    DeclarePin(kPropIn, TNodPropIOInAnalog::StaticClass(), -1);
    DeclarePin(kPropOut, TNodPropIOOutAnalog::StaticClass(), 0);
    DeclarePin(kPropError, TNodPropIOOutDigital::StaticClass(), 2);
    DeclareProperty(kPropCount, TNodPropVirtualSmall::StaticClass(), kFnctParamFlags, 0);
    // A new block gets the smallest table that can hold a segment, two points.
    SetPoints(2);
  }
}

// Brings the point pins in line with a count held within 2 to kPointsMax. Going from 3 points to 2
// frees slots 4 and 5, which are X3 and Y3; pins that stay keep their values. PropertyNode may
// answer with the block itself, which counts as having no pin and must not be freed.
void TNodFnctLinearisation::SetPoints(int n) {
  n = std::clamp(n, 2, kPointsMax);
  for (int slot = 0; slot < 2 * kPointsMax; ++slot) {
    const int32_t index = kPropFirstPoint + slot;
    TNod* var = PropertyNode(index);
    if (slot >= 2 * n) {
      if (var != nullptr && var != this) TNod::Free(var);
    } else if (var == nullptr || var == this) {
      TNod* made = DeclareProperty(index, TNodVarDouble::StaticClass(), kFnctParamFlags, 0);
      // A pin added when the block is past kNodBuilt is given kActStart by hand.
      if (made != nullptr && State() != kNodBuilt) made->ApplyAction(kActStart);
    }
  }
  if (points_ != n) {
    points_ = int8_t(n);
    NotifyChildChange(kPropCount);
  }
  // Raised even when the count is unchanged, so the next Compute sorts and searches again.
  points_changed_ = true;
}

bool TNodFnctLinearisation::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodFnct::GetProperty(index, rec);
}

bool TNodFnctLinearisation::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodFnct::SetProperty(index, rec);
}

// A change to a coordinate marks the table as unsorted and the stored segment as out of date. The
// work is left to Compute, so several points can be edited for the price of one sort.
void TNodFnctLinearisation::Changed(TNod* node) {
  if (node != nullptr && node->Parent() == this && node->PropertyIndex() >= kPropFirstPoint &&
      node->PropertyIndex() < kPropFirstPoint + 2 * kPointsMax) {
    points_changed_ = true;
  }
  TNodFnct::Changed(node);
}

// Works on the pins themselves, so the user sees the points reordered. (20, 150), (0, 0), (10,
// 100) becomes (0, 0), (10, 100), (20, 150) in the first pass. Equal X values are not swapped and
// keep their order.
void TNodFnctLinearisation::SortPoints() {
  // A bubble sort by X: a swap moves both X and Y.
  for (int pass = 0; pass < points_; ++pass) {
    for (int k = 1; k < points_; ++k) {
      const double xa = X(k);
      const double xb = X(k + 1);
      if (xa > xb) {
        const double ya = Y(k);
        const double yb = Y(k + 1);
        // Index of X(k); the next three are Y(k), X(k + 1) and Y(k + 1). All four values are read
        // before the first write, so none is lost in the swap.
        const int32_t a = kPropFirstPoint + 2 * (k - 1);
        SetChildDouble(a, xb);
        SetChildDouble(a + 1, yb);
        SetChildDouble(a + 2, xa);
        SetChildDouble(a + 3, ya);
      }
    }
  }
}

// Stores the ends of the segment that holds x, for Interpolate to use in later calls. It needs
// sorted points. The loop does not stop at a match, so an x on a shared point takes the later
// segment: with X at 0, 10 and 20, x = 10 gives 10 to 20. With no match the stored segment stays
// and Error is set.
void TNodFnctLinearisation::SearchSegment(double x) {
  bool error = true;
  for (int k = 1; k < points_; ++k) {
    const double xa = X(k);
    const double xb = X(k + 1);
    if (xa <= x && x <= xb) {
      x1_ = xa, x2_ = xb, y1_ = Y(k), y2_ = Y(k + 1);
      error = xa == xb;
    }
  }
  SetChildBoolean(kPropError, error);
}

// Uses the stored segment only. Two points with the same X have no slope, so Out keeps its value
// and Error is set instead of dividing by 0.
void TNodFnctLinearisation::Interpolate(double x) {
  if (x1_ == x2_) {
    SetChildBoolean(kPropError, true);
    return;
  }
  // Slope times x plus the intercept. Between (10, 100) and (20, 150), x = 15 gives 15 * 50 / 10 +
  // (100 * 20 - 150 * 10) / 10 = 75 + 50 = 125.
  SetChildDouble(kPropOut, x * (y2_ - y1_) / (x2_ - x1_) + (y1_ * x2_ - y2_ * x1_) / (x2_ - x1_));
  // Back inside the segment after leaving the table, the output is good
  // again: the error it showed outside goes.
  SetChildBoolean(kPropError, false);
}

void TNodFnctLinearisation::Compute() {
  const double x = ChildDouble(kPropIn);
  if (points_changed_) {
    SortPoints();
    // Cleared after the sort, so that a flag raised through Changed by the sort's own writes does
    // not cause another sort at the next call.
    points_changed_ = false;
    SearchSegment(x);
    if (!ChildBoolean(kPropError)) Interpolate(x);
    return;
  }
  // Leaving the stored segment costs one call: this one finds the new segment, the next one
  // interpolates in it. Outside the table the search repeats at each call and Out holds its last
  // value.
  if (x < x1_ || x > x2_) {
    SearchSegment(x);
  } else {
    Interpolate(x);
  }
}

void TNodFnctLinearisation::HandleFormAction(THTMLBuffer& page, uint8_t code,
                                             std::string_view value) {
  TNodFnct::HandleFormAction(page, code, value);
  // Only user level 3 and above may change the number of points. Codes 25 and 26 are those of the
  // buttons in HtmlDiagramHeader, and SetPoints limits the count, so a request beyond either end
  // changes no pin.
  if (page.UserLevel < 3) return;
  if (code == 25) SetPoints(points_ + 1);
  if (code == 26) SetPoints(points_ - 1);
}

void TNodFnctLinearisation::HtmlDiagramHeader(THTMLBuffer& page) {
  page.WriteMarkup("<tr><td colspan=\"3\" align=\"right\" style=\"height:30px\"><table><tr><td>");
  page.WriteImageButton(25, kPictureFnctAdd, points_ < kPointsMax, kTextFnctAddPoint);
  page.WriteMarkup("</td><td>");
  page.WriteImageButton(26, kPictureFnctRemove, points_ > 2, kTextFnctRemovePoint);
  page.WriteMarkup("</td><td></td><td></td></tr></table></td></tr>");
}

// ---------------------------------------------------------------------------
// PID

void TNodFnctPID::Describe(TNodDescriptor& d) { FnctDescribe(d, 630); }

BRIXY_FNCT_NAMES(TNodFnctPID, TNodFnct)

void TNodFnctPID::Action(int action) {
  TNodFnct::Action(action);
  if (action == kActCreate) {
    // The regulator state is initialised before the settings are declared, since their rows read
    // and write pid_ directly.
    PidStateInit(pid_);
    DeclarePin(kPropSetPoint, TNodPropIOInAnalog::StaticClass(), 1);
    DeclarePin(kPropMeasure, TNodPropIOInAnalog::StaticClass(), 3);
    DeclarePin(kPropReverse, TNodPropIOInBoolean::StaticClass(), 5);
    DeclarePin(kPropCommand, TNodPropIOOutVirtualAnalog::StaticClass(), 0);
    DeclarePin(kPropMore, TNodPropIOOutVirtualDigital::StaticClass(), 2);
    DeclarePin(kPropTendency, TNodPropIOOutVirtualAnalog::StaticClass(), 4);
    DeclarePin(kPropLess, TNodPropIOOutVirtualDigital::StaticClass(), 6);
    Props().Declare(*this, kPropKind, kPropMinimum);
  }
}

const TPropTable<TNodFnctPID>& TNodFnctPID::Props() {
  using P = TProps<TNodFnctPID>;
  using T = TNodFnctPID;
  // The coefficients stay above 0: the regulator divides by them.
  constexpr double kCoefMin = 0.0000000001;
  constexpr uint8_t kF = kFnctParamFlags;
  static constexpr P::Row kRows[] = {
      // The outputs, on the pins the block declares.
      P::Double(PropByHand(kPropCommand), &T::command_).ReadOnly().Named("Command"),
      P::Bool(PropByHand(kPropMore), &T::more_).ReadOnly().Named("More"),
      P::Double(PropByHand(kPropTendency), &T::tendency_).ReadOnly().Named("Tendency"),
      P::Bool(PropByHand(kPropLess), &T::less_).ReadOnly().Named("Less"),
      // The regulator's settings.
      P::Computed({kPropKind, kVSmall, kF, 0},
                  [](T& b, TVODRecord& rec) {
                    MakeValueSmall(rec, int8_t(b.pid_.Kind));
                    return true;
                  },
                  [](T& b, int32_t index, const TVODRecord& rec) {
                    // Kind is unsigned in pid_ while the property is a signed small, so the write
                    // goes through a local copy, bounded to 0 to 5, and back.
                    int8_t kind = int8_t(b.pid_.Kind);
                    b.PutSmallClamped(index, rec, kind, 5, 0);
                    b.pid_.Kind = uint8_t(kind);
                    return true;
                  })
          .Named("Kind"),
      P::Double({kPropCoefP, kVDouble, kF, 0}, [](T& b) -> double& { return b.pid_.CoefP; },
                kCoefMin, kFnctValueLimit).Named("CoefP"),
      P::Double({kPropCoefI, kVDouble, kF, 0}, [](T& b) -> double& { return b.pid_.CoefI; },
                kCoefMin, kFnctValueLimit).Named("CoefI"),
      P::Double({kPropCoefD, kVDouble, kF, 0}, [](T& b) -> double& { return b.pid_.CoefD; },
                kCoefMin, kFnctValueLimit).Named("CoefD"),
      P::Short({kPropLoopTime, kVShort, kF, 0}, [](T& b) -> int16_t& { return b.pid_.LoopTime; },
               1, 3600).Named("LoopTime"),
      // Maximum and minimum bound each other.
      P::Small({kPropMaximum, kVSmall, kF, 0}, [](T& b) -> int8_t& { return b.pid_.Maximum; })
          .WrittenBy([](T& b, int32_t index, const TVODRecord& rec) {
            // The floor is the present Minimum, as the ceiling of Minimum is the present Maximum.
            // To move a range of 10 to 40 up to 50 to 80, Maximum must be written first; to move
            // it down, Minimum first.
            b.PutSmallClamped(index, rec, b.pid_.Maximum, 100, b.pid_.Minimum);
            return true;
          })
          .Named("Maximum"),
      P::Small({kPropMinimum, kVSmall, kF, 0}, [](T& b) -> int8_t& { return b.pid_.Minimum; })
          .WrittenBy([](T& b, int32_t index, const TVODRecord& rec) {
            b.PutSmallClamped(index, rec, b.pid_.Minimum, b.pid_.Maximum, 0);
            return true;
          }).Named("Minimum"),
      P::Declared(PropByHand(kPropSetPoint)).Named("SetPoint"),
      P::Declared(PropByHand(kPropMeasure)).Named("Measure"),
      P::Declared(PropByHand(kPropReverse)).Named("Reverse"),
  };
  static constexpr TPropTable<T> kTable(kRows);
  return kTable;
}

bool TNodFnctPID::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodFnct::GetProperty(index, rec);
}

bool TNodFnctPID::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodFnct::SetProperty(index, rec);
}

// Feeds the pins to PidStep at each call but publishes only when it returns true; until then the
// outputs keep the values of the last step. More and Less come from the sign of Delta, so they are
// never both on, and both are off when it is 0.
void TNodFnctPID::Compute() {
  pid_.Reverse = ChildBoolean(kPropReverse) ? 1 : 0;
  if (!PidStep(pid_, ChildDouble(kPropSetPoint), ChildDouble(kPropMeasure))) return;
  StoreDouble(kPropCommand, pid_.Output, command_);
  StoreBoolean(kPropMore, pid_.Delta > 0, more_);
  StoreDouble(kPropTendency, pid_.Delta, tendency_);
  StoreBoolean(kPropLess, pid_.Delta < 0, less_);
}

void TNodFnctPID::HtmlValueCell(THTMLBuffer& page, TNod* node, bool editable) {
  switch (node->PropertyIndex()) {
    case kPropKind: {
      std::string markup = "<select name=\"" + HtmlAttrEscapeRaw(node->FullPath()) + "\">";
      for (int kind = 0; kind <= 5; ++kind) {
        markup += "<option value=\"" + std::to_string(kind) + "\"";
        if (kind == pid_.Kind) markup += " selected";
        markup += ">" + HtmlEscapeText(PidKindText(kind)) + "</option>";
      }
      page.WriteMarkup(markup + "</select>");
      return;
    }
    case kPropCoefI:
      if (pid_.Kind == 0 || pid_.Kind == 3) {
        page.WriteText("---");
        return;
      }
      break;
    case kPropCoefD:
      if (pid_.Kind != 2 && pid_.Kind != 5) {
        page.WriteText("---");
        return;
      }
      break;
    default:
      break;
  }
  TNodFnct::HtmlValueCell(page, node, editable);
}
