// The analog points: TNodRessBasicAnalog_ and its abstract input and
// output bases TNodRessAI_ and TNodRessAO_, and the local variable
// TNodRessAnalog (class id 559) whose input comes from its "InLink" pin.
//
// Cycle (every 100 ms while the point runs):
//   x := ManualVal while forced, else Input * InFA + InFB;
//   x rounded to Decimal decimals; a change of at most Hysteresis / 2 is
//   ignored; outside MinLimit..MaxLimit (unless both are 0) x is clamped,
//   MinLevel or MaxLevel is set and Fault raised (else Fault follows
//   InputFault); Value := x; Output := Value * OutFA + OutFB, within the
//   output range when it has one; the witness input is the threshold state
//   (WMin, WMax, WHysteresis; UpdateThresholdState) or InputFault.
#pragma once

#include <string>

#include "resources/points/basic_point.h"
#include "resources/ress_toolbox.h"
#include "tree/core/prop_table.h"

class TNodPropIOInAnalog;
class TNodPropSmall;
struct TRessAnalogCommand;

class TNodRessBasicAnalog_ : public TNodRessBasic {
  BRIXY_NOD_CLASS(TNodRessBasicAnalog_)

 public:
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Changed(TNod* node) override;
  void ChildRemoved(TNod* child) override;

  void Cycle() override;
  // Value with Integer digits and Decimal decimals, the unit, the threshold
  // alarm, "(Manual)" while forced.
  std::string ValueText() override;
  bool Forced() const override { return manual_ != 0; }
  // The last character while the witness is changing; else '+', '-' or
  // '=' for the threshold state.
  char ActiveChar() override;
  // ActiveChar, a blank, the unit's first three letters, ":" and Value on
  // ten characters; exactly 16.
  std::string ValueText16() override;
  const TNodClass* SpriteClass() const override;
  void UpdateSprite(THTMLBuffer& page) override;
  void CreatePTC() override;
  int32_t PTCKind() override;
  uint8_t CommandKind() override { return Forced() ? 10 : 3; }
  bool AcceptsPTClass(int32_t class_id, bool& commandable) const override;
  // A reflection with thresholds takes commands through this class.
  bool HasPTC() const override { return PTChild() != nullptr; }
  // ManualVal, "#" first while forced; 2.
  int EditValueText(std::string& out, size_t length) override;
  // "#" + value forces it, any other text sets automatic mode and the
  // forced value; then the cycle at once.
  void ApplyEditValueText(std::string_view text) override;
  // Analog trace of "Output", 5000 ms, mode 6.
  bool TraceSettings(TRessTraceSettings& out) override;
  // TextToFloatLoose into InLink unless it is linked; nothing in raw mode.
  void WriteOutputText(bool raw, std::string_view text) override;

  // Sections 10 (status, forcing, thresholds), 38 (conversion, unit,
  // limits) and 39 (output conversion).
  void HtmlPageSection(TRessPage& page) override;
  // The threshold fields before the base's witness rows.
  void HtmlWitnessSection(TRessPage& page, bool editable) override;

  double Input() const { return input_; }
  double Value() const { return val_; }
  double Output() const { return output_; }
  int8_t Manual() const { return manual_; }
  double ManualVal() const { return manual_val_; }
  const std::string& Unit() const { return unit_; }
  double MinLimit() const { return min_limit_; }
  double MaxLimit() const { return max_limit_; }
  bool MinLevel() const { return min_level_; }
  bool MaxLevel() const { return max_level_; }
  const ThresholdRecord& Thresholds() const { return thresholds_; }
  double OutMin() const { return out_min_; }
  double OutMax() const { return out_max_; }
  bool InputFault() const { return input_fault_; }
  int IntegerDigits() const;
  int Decimals() const;
  TNodPropIOInAnalog* InLink() const { return in_link_; }

 protected:
  TNodRessBasicAnalog_() = default;
  void DeclareInLink(int16_t position);
  // A remote command of a reflection with thresholds (and forcing).
  void ApplyDeviceCommand(const TRessAnalogCommand& command);
  void ReadInLink();
  void StoreInput(double value) { StoreDouble(kInputIndex, value, input_); }
  // Descendants whose acquisition failed.
  void SetInputFault(bool on) { input_fault_ = on; }
  void SetOutputRange(double min, double max) {
    out_min_ = min;
    out_max_ = max;
  }

 private:
  static constexpr int32_t kInputIndex = 35;

  double input_ = 0;
  double val_ = 0;
  double output_ = 0;
  double in_fa_ = 1.0;
  double in_fb_ = 0;
  int8_t manual_ = 0;
  double manual_val_ = 0;
  double hysteresis_ = 0;
  std::string unit_;
  double min_limit_ = 0;
  double max_limit_ = 0;
  bool min_level_ = false;
  bool max_level_ = false;
  ThresholdRecord thresholds_{0, 0, 1.0, kThresholdNormal};
  double out_fa_ = 1.0;
  double out_fb_ = 0;
  double out_min_ = 0;
  double out_max_ = 0;
  bool input_fault_ = false;
  char last_char_ = '=';
  TNodPropSmall* integer_ = nullptr;
  TNodPropSmall* decimal_ = nullptr;
  TNodPropIOInAnalog* in_link_ = nullptr;

  // Its own properties (tree/core/prop_table.h).
  static const TPropTable<TNodRessBasicAnalog_>& Props();
};

// Analog input point of a field device: it acquires Input in ReadInput.
class TNodRessAI_ : public TNodRessBasicAnalog_ {
  BRIXY_NOD_CLASS(TNodRessAI_)

 protected:
  TNodRessAI_() = default;
};

// Analog output point: created out of service with the output range
// 0..100, pins moved (Output 9, Value 11), commanded through InLink
// (position 6).
class TNodRessAO_ : public TNodRessBasicAnalog_ {
  BRIXY_NOD_CLASS(TNodRessAO_)

 public:
  void Action(int action) override;
  // Input := InLink: the command an output point follows.
  void ReadInput() override { ReadInLink(); }

 protected:
  TNodRessAO_() = default;
};

// The local analog variable: Input := InLink (position 6).
class TNodRessAnalog : public TNodRessBasicAnalog_ {
  BRIXY_NOD_CLASS(TNodRessAnalog)

 public:
  // Boolean, class id 559, icon 2209261, label "Analogue variable".
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  void ReadInput() override { ReadInLink(); }
  uint8_t CommandKind() override { return Forced() ? 10 : 1; }
  // "Beginning Value": the InLink pin's edit row.
  void HtmlInputSection(TRessPage& page) override;

 protected:
  TNodRessAnalog() = default;
  uint32_t RecordPicture() const override;
};
