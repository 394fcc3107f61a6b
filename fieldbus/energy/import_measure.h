// Imported measurements: resources that publish one electrical quantity that
// an energy node (energy_node.h) measured. The node creates them as its own
// children in its "Resources" mode and hands each of them its channel's raw
// value (FeedValue) once per measurement record; nothing else feeds them.
//
// Two families:
// - counters (TNodRessImportMC: active, reactive, apparent energy) keep the
//   raw counter as "Index", publish it scaled and rounded as "Value", and
//   on each rising "Top" store the energy since the previous Top as
//   "Delta"; the witness is on while Delta is above "Threshold";
// - instant values (TNodRessImportMI: powers, current, voltage, cos phi,
//   frequency) keep the raw value as "Measure", publish "Value" and drive
//   the witness from a low/high band with hysteresis.
//
// Display rounding: the scaled value goes through FloatToTextWidth with the
// "Integer" and "Decimal" counts and back through TextToFloatLoose, so the
// published value is exactly what the page shows. Forcing ("Manual" not 0)
// publishes "ManualVal" through the same rounding while fed values are
// still stored.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "resources/ress_base.h"
#include "resources/ress_toolbox.h"
#include "tree/core/prop_table.h"

// Measurement kinds (the leaf classes set them).
enum TImportKind : uint8_t {
  kImportActiveEnergy = 0,
  kImportReactiveEnergy = 1,
  kImportApparentEnergy = 2,
  kImportActivePower = 3,
  kImportReactivePower = 4,
  kImportApparentPower = 5,
  kImportCurrent = 6,
  kImportVoltage = 7,
  kImportCosPhi = 8,
  kImportFrequency = 9,
};
inline constexpr int kImportKindCount = 10;

enum : int32_t {
  kImportPropValue = 35,
  kImportPropWeight = 36,
  kImportPropDecimal = 37,
  kImportPropInteger = 38,
  kImportPropManual = 39,
  kImportPropManualVal = 40,
  // Counters.
  kImportPropTop = 41,
  kImportPropDelta = 42,
  kImportPropIndex = 43,
  kImportPropHyperStatus = 44,
  kImportPropThreshold = 45,
  // Instant values.
  kImportPropMeasure = 41,
  kImportPropWMin = 42,
  kImportPropWMax = 43,
  kImportPropWHysteresis = 44,
};

inline constexpr int32_t kClassIdImportMCEA = 384;
inline constexpr int32_t kClassIdImportMIFreq = 393;

// The unit text of a kind at a weight (0 unit, 1 kilo, 2 mega); empty for
// the multiples a kind does not have.
std::string ImportUnitText(int kind, int weight);
// 1, 1000 or 1000000.
double ImportDivisor(int weight);
// The display text of a value and its rounding read back.
std::string ImportDisplayText(int integers, int decimals, double value);
double ImportDisplayRound(int integers, int decimals, double value);

class TNodRessImportMesure : public TNodRess {
  BRIXY_NOD_CLASS(TNodRessImportMesure)

 public:
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  bool StateFlag(bool& out) override {
    out = manual_ != 0;
    return true;
  }

  // Pages (import_measure_pages.cpp).
  void HtmlPageTabs(TRessPage& page) override;
  void HtmlPageSection(TRessPage& page) override;

  // The raw value of the channel, in the base unit (Wh, W, A, ...).
  virtual void FeedValue(double raw) { (void)raw; }
  // The unit and format row of the parameters page.
  virtual void HtmlUnitRow(TRessPage& page);
  // The family's rows after the forcing row of the parameters page.
  virtual void HtmlParameterRows(TRessPage& page) { (void)page; }

  TImportKind Kind() const { return kind_; }
  double Value() const { return value_; }
  int Weight() const { return weight_; }
  int Decimals() const;
  int Integers() const;
  bool Forced() const { return manual_ != 0; }
  std::string Unit() const { return ImportUnitText(kind_, weight_); }
  double Divisor() const { return ImportDivisor(weight_); }
  // x scaled by the weight's divisor (or the manual value), rounded for
  // display, stored into "Value".
  void PublishScaled(double raw);
  std::string DisplayText(double value) const {
    return ImportDisplayText(Integers(), Decimals(), value);
  }
  void SetKind(TImportKind kind) { kind_ = kind; }

 protected:
  TNodRessImportMesure() = default;
  void DescribeImport(TNodDescriptor& d);
  void ChildRemoved(TNod* child) override;
  // The "Integer" count (counters and powers).
  void DeclareInteger();
  // " (Manual)" while forced.
  std::string ForcedSuffix() const;

  double value_ = 0;
  int8_t weight_ = 0;
  int8_t manual_ = 0;
  double manual_value_ = 0;
  TImportKind kind_ = kImportActiveEnergy;

 protected:
  static const TPropTable<TNodRessImportMesure>& Props();

 private:
  double rounded_from_ = 0;
  int rounded_integers_ = 0;
  int rounded_decimals_ = 0;
  double rounded_ = 0;
  // The format's property children, read on every cycle.
  TNod* decimal_node_ = nullptr;
  TNod* integer_node_ = nullptr;
};

// ---- Counters ------------------------------------------------------------

class TNodRessImportMC : public TNodRessImportMesure {
  BRIXY_NOD_CLASS(TNodRessImportMC)

 public:
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Changed(TNod* node) override;
  void Cycle() override;
  // "Energie cumulée = 1234,57 kWh", the partial energy with status format
  // 1, the alarm and the forced mark.
  std::string ValueText() override;
  std::string ValueText16() override;
  void IconRecord(TRessIconRecord& out) override;
  void AdjustIconRecord(TRessIconRecord& rec) override { rec.Width = 25; }
  void HtmlPageSection(TRessPage& page) override;
  void HtmlWitnessSection(TRessPage& page, bool editable) override;
  void HtmlParameterRows(TRessPage& page) override;
  void FeedValue(double raw) override { StoreDouble(kImportPropIndex, raw, index_); }

  double Index() const { return index_; }
  double Delta() const { return delta_; }
  double Threshold() const { return threshold_; }

 protected:
  TNodRessImportMC() = default;

 private:
  void TakeTop();

  double delta_ = 0;
  double index_ = 0;
  int8_t status_format_ = 0;
  double threshold_ = 0;
  double reference_ = 0;
  bool top_ = false;
  static const TPropTable<TNodRessImportMC>& Props();
};

#define BRIXY_IMPORT_LEAF(Name, Base)           \
  class Name : public Base {                    \
    BRIXY_NOD_CLASS(Name)                       \
                                                \
   public:                                      \
    static void Describe(TNodDescriptor& d);    \
    void Action(int action) override;           \
                                                \
   protected:                                   \
    Name() = default;                           \
  };

BRIXY_IMPORT_LEAF(TNodRessImportMCEA, TNodRessImportMC)
BRIXY_IMPORT_LEAF(TNodRessImportMCER, TNodRessImportMC)
BRIXY_IMPORT_LEAF(TNodRessImportMCEAp, TNodRessImportMC)

// ---- Instant values --------------------------------------------------------

class TNodRessImportMI : public TNodRessImportMesure {
  BRIXY_NOD_CLASS(TNodRessImportMI)

 public:
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Cycle() override;
  std::string ValueText() override;
  std::string ValueText16() override;
  char ActiveChar() override;
  void IconRecord(TRessIconRecord& out) override;
  void HtmlPageSection(TRessPage& page) override;
  void HtmlWitnessSection(TRessPage& page, bool editable) override;
  void FeedValue(double raw) override { StoreDouble(kImportPropMeasure, raw, measure_); }

  double Measure() const { return measure_; }
  const ThresholdRecord& Thresholds() const { return thresholds_; }
  // Written once by the energy node that made the resource.
  void SetRange(double minimum, double maximum) {
    range_min_ = minimum;
    range_max_ = maximum;
  }
  double RangeMin() const { return range_min_; }
  double RangeMax() const { return range_max_; }

 protected:
  TNodRessImportMI() = default;

 private:
  double measure_ = 0;
  ThresholdRecord thresholds_{0, 0, 1.0, kThresholdNormal};
  double range_min_ = 0;
  double range_max_ = 0;
  char status_letter_ = '=';

 protected:
  static const TPropTable<TNodRessImportMI>& Props();
};

// Powers: adds the "Integer" count.
class TNodRessImportMIP : public TNodRessImportMI {
  BRIXY_NOD_CLASS(TNodRessImportMIP)

 public:
  void Action(int action) override;

 protected:
  TNodRessImportMIP() = default;
};

BRIXY_IMPORT_LEAF(TNodRessImportMIPA, TNodRessImportMIP)
BRIXY_IMPORT_LEAF(TNodRessImportMIPR, TNodRessImportMIP)
BRIXY_IMPORT_LEAF(TNodRessImportMIPAp, TNodRessImportMIP)
BRIXY_IMPORT_LEAF(TNodRessImportMICourant, TNodRessImportMI)
BRIXY_IMPORT_LEAF(TNodRessImportMITension, TNodRessImportMI)
BRIXY_IMPORT_LEAF(TNodRessImportMICosPhi, TNodRessImportMI)
BRIXY_IMPORT_LEAF(TNodRessImportMIFreq, TNodRessImportMI)

#undef BRIXY_IMPORT_LEAF

// The leaf class of a kind.
const TNodClass& ImportClassOfKind(int kind);
void RegisterImportMeasureClasses();
