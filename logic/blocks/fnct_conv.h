// Conversion blocks: a number to its binary (634) or Gray-code (637) bits
// and back (635, 636) over 1 to 8 bits, and the integration of a flow rate
// into a volume (658).
#pragma once

#include "logic/blocks/fnct_base.h"

class TNodFnctConv : public TNodFnctDynIO {
  BRIXY_NOD_CLASS(TNodFnctConv)

 public:
  // Analog to bits: 3 "Input", 4 "Fault", bits at 5..12. Bits to analog:
  // 3 "Output", bits at 4..11.
  enum : int32_t { kPropInput = 3, kPropFault = 4, kPropOutput = 3 };
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Compute() override;
  std::string InputName(int i) const override;

  // gray(v) = v xor (v >> 1) and its inverse, for v = 0..255.
  static uint8_t Gray(uint8_t v);
  static uint8_t GrayInverse(uint8_t v);

 protected:
  TNodFnctConv() = default;
  bool ToBits() const { return ClassID() == 634 || ClassID() == 637; }
  bool IsGray() const { return ClassID() == 636 || ClassID() == 637; }

 private:
  bool fault_ = false;
  double output_ = 0;
  static const TPropTable<TNodFnctConv>& Props();
};
BRIXY_FNCT_SUBCLASS(TNodFnctConvAnaBin, TNodFnctConv)
BRIXY_FNCT_SUBCLASS(TNodFnctConvBinAna, TNodFnctConv)
BRIXY_FNCT_SUBCLASS(TNodFnctConvAnaGray, TNodFnctConv)
BRIXY_FNCT_SUBCLASS(TNodFnctConvGrayAna, TNodFnctConv)

// Volume := Volume + FlowRate x the elapsed time, in steps of a little over
// 2 seconds.
class TNodFnctConvDebVol : public TNodFnct {
  BRIXY_NOD_CLASS(TNodFnctConvDebVol)

 public:
  enum : int32_t { kPropFlowRate = 2, kPropClear = 3, kPropVolume = 4, kPropUnit = 5 };
  static void Describe(TNodDescriptor& d);
  TNodName PropertyName(int32_t index) const override;
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Compute() override;
  void HtmlValueCell(THTMLBuffer& page, TNod* node, bool editable) override;

 protected:
  TNodFnctConvDebVol() = default;

 private:
  double volume_ = 0;
  int8_t unit_ = 0;
  bool started_ = false;
  int32_t accumulated_ms_ = 0;
  uint16_t stamp_ = 0;
  static const TPropTable<TNodFnctConvDebVol>& Props();
};
