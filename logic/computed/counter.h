// The up/down counter (307, "Counter/Deductor"): counts the edges of a
// Boolean input (rising or falling) or the increases of an analog input (a
// meter's index), each times Coef; down while Countdown is on, never below
// 0. Clear, Set (preset to SetPoint) and Inhibition act through inputs; a
// rising edge of Rise takes a snapshot (Shot) and the difference from the
// previous one (Delta). Witness: Value >= SetPoint.
#pragma once

#include <string>

#include "resources/ress_base.h"
#include "tree/core/prop_table.h"

class TNodPropIOIn;
class TNodPropSmall;

class TNodRessCptDcpt : public TNodRess {
  BRIXY_NOD_CLASS(TNodRessCptDcpt)

 public:
  enum : int32_t {
    kPropIn = 35,
    kPropCountdown = 36,
    kPropInhibition = 37,
    kPropClear = 38,
    kPropSet = 39,
    kPropRise = 40,
    kPropValue = 41,
    kPropDelta = 42,
    kPropShot = 43,
    kPropCoef = 44,
    kPropSetPoint = 45,
    kPropFall = 46,
    kPropUnit = 47,
    kPropInteger = 48,
    kPropDecimal = 49,
    kPropKind = 50,
  };
  // Counting kinds (property 46).
  enum : int8_t { kRisingEdge = 0, kFallingEdge = 1, kAnalogValue = 2 };

  // Boolean, class id 307, icon 2305437, label "Counter/Deductor".
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Changed(TNod* node) override;
  void ChildRemoved(TNod* child) override;
  void AfterCopy(TNod* from) override;

  void Cycle() override;
  // Value with the digit counts, then Unit (46).
  std::string ValueText() override;
  char ActiveChar() override;
  std::string ValueText16() override;
  std::string StatusLetter(int mode) override;
  void WriteOutputText(bool raw, std::string_view text) override;
  bool TraceSettings(TRessTraceSettings& out) override;
  void IconRecord(TRessIconRecord& out) override;
  // The synoptics' counter sprite: value, unit, shot, delta and commands.
  const TNodClass* SpriteClass() const override;
  void UpdateSprite(THTMLBuffer& page) override;

  void HtmlPageTabs(TRessPage& page) override;
  void HtmlPageSection(TRessPage& page) override;

  double Value() const { return value_; }
  double Delta() const { return delta_; }
  double Shot() const { return shot_; }
  int8_t Fall() const { return fall_; }
  TNodPropIOIn* In() const { return in_; }

 protected:
  TNodRessCptDcpt() = default;

 private:
  double value_ = 0;
  double delta_ = 0;
  double shot_ = 0;
  double coef_ = 1;
  double set_point_ = 0;
  int8_t fall_ = kRisingEdge;
  std::string unit_;
  int8_t kind_ = 0;
  bool last_state_ = false;
  double last_analog_ = 0;
  bool last_rise_ = false;
  bool first_cycle_ = true;
  TNodPropIOIn* in_ = nullptr;
  TNodPropSmall* integer_ = nullptr;
  TNodPropSmall* decimal_ = nullptr;

  void RebuildIn();
  int Digits() const;
  int Decimals() const;
  static const TPropTable<TNodRessCptDcpt>& Props();
};

// Value + increment, clamped to 0..14 nines and rounded through its text
// form (at most 8 decimals), so that repeated fractional steps stay exact.
double CounterStep(double value, double increment);
