/*
 * Splits a number into bit pins or joins bit pins into a number, in plain binary or Gray code, and
 * adds up a volume from a flow rate. ToBits and IsGray select the direction and the code, so four
 * classes share one Compute. Numeric and fault results are stored in fields that the property
 * tables serve on the output pins, while split bits are written straight to their pins. The volume
 * block also carries a time stamp from one call to the next.
 */
#include "logic/blocks/fnct_conv.h"

#include <cmath>

#include "kernel/lib/clock.h"

using namespace virtual_prop_classes;

BRIXY_NOD_CLASS_DEFINE(TNodFnctConv, TNodFnctDynIO)
BRIXY_FNCT_SUBCLASS_DEFINE(TNodFnctConvAnaBin, TNodFnctConv, 634)
BRIXY_FNCT_SUBCLASS_DEFINE(TNodFnctConvBinAna, TNodFnctConv, 635)
BRIXY_FNCT_SUBCLASS_DEFINE(TNodFnctConvAnaGray, TNodFnctConv, 637)
BRIXY_FNCT_SUBCLASS_DEFINE(TNodFnctConvGrayAna, TNodFnctConv, 636)
BRIXY_NOD_CLASS_DEFINE(TNodFnctConvDebVol, TNodFnct)

// ---------------------------------------------------------------------------
// Bits

// The code is computed on the spot: cheaper than a shared table to keep.
uint8_t TNodFnctConv::Gray(uint8_t v) { return uint8_t(v ^ (v >> 1)); }

// XORs v with each of its right shifts down to zero, which undoes Gray: 6 (110) gives 110 ^ 011 ^
// 001 = 100, that is 4, and Gray(4) is 6.
uint8_t TNodFnctConv::GrayInverse(uint8_t v) {
  uint8_t n = v;
  for (uint8_t shift = v >> 1; shift != 0; shift >>= 1) n ^= shift;
  return n;
}

TNodName TNodFnctConv::PropertyName(int32_t index) const {
  // Pin 3 is the coded input of a block that splits a value into bits and
  // the coded output of one that joins bits into a value.
  if (ToBits()) {
    if (index == kPropInput) return TNodName("Input");
    if (index == kPropFault) return TNodName("Fault");
  } else if (index == kPropOutput) {
    return TNodName("Output");
  }
  return TNodFnctDynIO::PropertyName(index);
}

std::string TNodFnctConv::InputName(int i) const {
  // The number is the bit's position, so pin 1 is B0 or G0 and carries weight 1.
  return std::string(IsGray() ? "G" : "B") + std::to_string(i - 1);
}

void TNodFnctConv::Action(int action) {
  TNodFnctDynIO::Action(action);
  if (action == kActCreate) {
    if (ToBits()) {
      DeclarePin(kPropInput, TNodPropIOInAnalog::StaticClass(), 1);
      DeclarePin(kPropFault, TNodPropIOOutVirtualDigital::StaticClass(), 1);
      SetDynPins(TNodPropIOOutDigital::StaticClass(), 5, 1, 3);
      SetDynTexts(kTextFnctIn, kTextFnctAddOutput, kTextFnctRemoveOutput);
    } else {
      DeclarePin(kPropOutput, TNodPropIOOutVirtualAnalog::StaticClass(), 1);
      SetDynPins(TNodPropIOInBoolean::StaticClass(), 4, 1, 1);
    }
    // Has no effect before SetDynPins has given a pin class, so it comes last.
    SetInputCount(DynMin());
  }
}

// Pin 3 of a block that splits a value into bits is its coded input, a pin
// node of its own; of one that joins bits, the coded output. Pin 4 is the
// splitter's fault output and the joiner's first bit input.
const TPropTable<TNodFnctConv>& TNodFnctConv::Props() {
  using P = TProps<TNodFnctConv>;
  using T = TNodFnctConv;
  // The conditions keep output_ from answering for the splitter's input at index 3, and fault_
  // from answering for the joiner's first bit at index 4.
  static constexpr P::Row kRows[] = {
      P::Double(PropByHand(kPropOutput), &T::output_)
          .ServedIf([](const T& t) { return !t.ToBits(); }),
      P::Bool(PropByHand(kPropFault), &T::fault_).ServedIf([](const T& t) { return t.ToBits(); }),
  };
  static constexpr TPropTable<T> kTable(kRows);
  return kTable;
}

bool TNodFnctConv::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodFnctDynIO::GetProperty(index, rec);
}

bool TNodFnctConv::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodFnctDynIO::SetProperty(index, rec);
}

void TNodFnctConv::Compute() {
  const int n = DynCount();
  // With 1 to 8 pins, top runs from 1 to 255, so the byte casts below lose nothing.
  const int32_t top = (int32_t(1) << n) - 1;
  if (ToBits()) {
    // Truncation goes toward zero: with 3 pins 7.9 is taken as 7 and -0.5 as 0, neither a fault.
    const int32_t a = FnctTruncLong(ChildDouble(kPropInput));
    const bool fault = a > top || a < 0;
    // Out of range, a Gray block leaves its bits as they were, while a binary block still writes
    // the low bits: 9 on 3 pins gives 001 and Fault.
    if (IsGray() && fault) {
      StoreBoolean(kPropFault, true, fault_);
      return;
    }
    const int32_t bits = IsGray() ? Gray(uint8_t(a)) : a;
    for (int i = 0; i < n; ++i) {
      if (TNodPropIO* out = InputByIndex(i + 1)) out->SetBoolean(((bits >> i) & 1) != 0);
    }
    StoreBoolean(kPropFault, fault, fault_);
    return;
  }
  int32_t p = 0;
  for (int i = 0; i < n; ++i) {
    TNodPropIO* in = InputByIndex(i + 1);
    // A missing pin counts as 0. Bits 0 and 2 set give 5 in binary and 6 in Gray.
    if (in != nullptr && in->AsBoolean()) p |= int32_t(1) << i;
  }
  StoreDouble(kPropOutput, IsGray() ? GrayInverse(uint8_t(p)) : p, output_);
}

// ---------------------------------------------------------------------------
// Flow rate to volume

void TNodFnctConvDebVol::Describe(TNodDescriptor& d) { FnctDescribe(d, 658); }

BRIXY_FNCT_NAMES(TNodFnctConvDebVol, TNodFnct)

const TPropTable<TNodFnctConvDebVol>& TNodFnctConvDebVol::Props() {
  using P = TProps<TNodFnctConvDebVol>;
  using T = TNodFnctConvDebVol;
  static constexpr P::Row kRows[] = {
      P::Double(PropByHand(kPropVolume), &T::volume_).Named("Volume"),
      P::Small({kPropUnit, kVSmall, kFnctParamFlags, 0}, &T::unit_, 0, 2).Named("Unit"),
      P::Declared(PropByHand(kPropFlowRate)).Named("FlowRate"),
      P::Declared(PropByHand(kPropClear)).Named("Clear"),
  };
  static constexpr TPropTable<TNodFnctConvDebVol> kTable(kRows);
  return kTable;
}

bool TNodFnctConvDebVol::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodFnct::GetProperty(index, rec);
}

bool TNodFnctConvDebVol::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodFnct::SetProperty(index, rec);
}

void TNodFnctConvDebVol::Action(int action) {
  TNodFnct::Action(action);
  if (action == kActCreate) {
    DeclarePin(kPropFlowRate, TNodPropIOInAnalog::StaticClass(), 1);
    DeclarePin(kPropClear, TNodPropIOInBoolean::StaticClass(), 3);
    DeclarePin(kPropVolume, TNodPropIOOutVirtualAnalog::StaticClass(), 1);
    // Declares the rows not marked by hand, here Unit; the pins were declared above.
    Props().Declare(*this);
  }
}

void TNodFnctConvDebVol::Compute() {
  if (!started_) {
    started_ = true;
    MsTimerLap(stamp_);
    accumulated_ms_ = 0;
  }
  if (ChildBoolean(kPropClear)) {
    // Restarting the stamp while Clear is held keeps that time out of the volume after release.
    MsTimerLap(stamp_);
    accumulated_ms_ = 0;
    StoreDouble(kPropVolume, 0, volume_);
    return;
  }
  const int32_t lap = MsTimerLap(stamp_);
  accumulated_ms_ += lap < 0 ? 65535 : lap;
  // Time is kept, not lost, until it exceeds 2000 ms; the present flow rate is then applied to the
  // whole stretch. At 60 per minute (unit 1), 2100 ms add 60 * 2100 / 60000 = 2.1.
  if (accumulated_ms_ <= 2000) return;
  const double d = unit_ == 1 ? 60000 : unit_ == 2 ? 3600000 : 1000;
  StoreDouble(kPropVolume, volume_ + ChildDouble(kPropFlowRate) * accumulated_ms_ / d, volume_);
  accumulated_ms_ = 0;
}

void TNodFnctConvDebVol::HtmlValueCell(THTMLBuffer& page, TNod* node, bool editable) {
  if (node->PropertyIndex() == kPropUnit) {
    HtmlTimeBaseSelect(page, node, true);
    return;
  }
  TNodFnct::HtmlValueCell(page, node, editable);
}
