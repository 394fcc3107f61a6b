// The number points: TNodRessIEAnalog_ (what both share), TNodRessIEInteger
// (639: Export, Import and the export chain's settings are 32-bit
// integers) and TNodRessIEReal (613: doubles).
//
// Chains, on every cycle:
//   export (Kind 0, 2; not while the structure loads), only when Input
//     changed or while InManual is set:
//       Input := the InLink pin; work := InMVal while forced, else
//       e := Input * InFA + InFB (integer: truncated and saturated; real:
//       rounded to Decimal decimals) taken when 2 * |e - work| >= InHyst;
//       InLMin..InLMax unless both are 0; Export := work, a change
//       requests an export;
//   import (Kind 0, 1), always:
//       work := OutMVal while forced, else b := Import * OutFA + OutFB
//       rounded to Decimal decimals (half away from zero), taken when
//       2 * |b - work| >= OutHyst; OutLMin..OutLMax unless both are 0;
//       Output := work;
//   witness: the threshold state (WMin, WMax, WHysteresis) of Export,
//     Import or Output by the witness mode.
#pragma once

#include <cstdint>
#include <string>

#include "remote/core/ie_point_digital.h"
#include "resources/ress_toolbox.h"

class TNodPropIOInAnalog;
class TNodPropSmall;

enum : int32_t {
  kIEAnaPropWMin = 47,
  kIEAnaPropWMax = 48,
  kIEAnaPropWHysteresis = 49,
  kIEAnaPropInFArg = 50,
  kIEAnaPropInFA = 51,
  kIEAnaPropInFB = 52,
  kIEAnaPropInHyst = 53,
  kIEAnaPropInMVal = 54,
  kIEAnaPropInLMin = 55,
  kIEAnaPropInLMax = 56,
  kIEAnaPropOutFArg = 59,
  kIEAnaPropOutFA = 60,
  kIEAnaPropOutFB = 61,
  kIEAnaPropOutHyst = 62,
  kIEAnaPropOutMVal = 63,
  kIEAnaPropOutLMin = 64,
  kIEAnaPropOutLMax = 65,
  kIEAnaPropInteger = 67,
  kIEAnaPropDecimal = 68,
};

// The texts of the current values (ValueTexts).
struct TIEValueTexts {
  std::string Export, Import, Forced, Output;
};

class TNodRessIEAnalog_ : public TNodRessIEStandard_ {
  BRIXY_NOD_CLASS(TNodRessIEAnalog_)

 public:
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void ChildRemoved(TNod* child) override;
  void Cycle() override;
  // ^1 summary, ^2 forcing, ^3 output, ^4 export, ^5 import, ^6 threshold
  // alarm, ^7 unit, ^8 input (exporting points).
  using TNodRessImportExport_::StatusValueText;
  void StatusValueText(TCaretArgs& tags) override;
  void SetStatusTags(TRessPage& page) override;
  void ApplyKind() override;
  uint8_t ValueKind() const override { return 2; }
  bool StateFlag(bool& out) override;
  // '+', '-' or '=' by the threshold state; the last one while the witness
  // delay runs.
  char ActiveChar() override;
  // ActiveChar, a blank, the unit's first three letters (accents removed,
  // padded), ":" and the value on 10 characters: always 16 characters.
  std::string ValueText16() override;
  const TNodClass* SpriteClass() const override;
  void UpdateSprite(THTMLBuffer& page) override;
  void HtmlPageTabs(TRessPage& page) override;
  void HtmlPageSection(TRessPage& page) override;
  void ForcingRow(TRessPage& page, bool export_side) override;
  void HtmlWitnessSection(TRessPage& page, bool editable) override;
  // A chain with its editors in place (ie_point_chain.cpp).
  void DrawChainDiagram(TRessPage& page, int32_t x, int32_t y, uint8_t direction) override;
  void WriteOutputText(bool raw, std::string_view text) override;
  // An analog trace of Output, 5000 ms, mode 6.
  bool TraceSettings(TRessTraceSettings& out) override;
  virtual TIEValueTexts ValueTexts() { return {}; }
  // Import and Export in the class's own number text.
  std::string ImportValueText() override;
  std::string ExportValueText() override;

  double InputValue() const { return input_; }
  double ExportValue() const { return export_; }
  double ImportValue() const { return import_; }
  double OutputValue() const { return output_; }
  const ThresholdRecord& Thresholds() const { return thresholds_; }
  TNodPropIOInAnalog* InLink() const { return in_link_; }
  // The unit text (property 46, at most 15 characters).
  const std::string& Unit() const { return unit_; }
  int IntegerDigits() const;
  int Decimals() const;

 protected:
  TNodRessIEAnalog_() = default;
  // Integer points keep whole values.
  virtual bool Whole() const { return false; }
  // A value as the page's import and export texts show it.
  virtual std::string NumberText(double value) const { return FixedText(value); }
  const char* DefaultStatus() const override { return "^5 ^7"; }
  // The export chain's new work value from Input (input_changed) or the
  // forced value; the class's own types.
  virtual double ExportStep(bool input_changed) { return input_changed ? input_ : export_; }
  // Declares InHyst, InMVal, InLMin, InLMax (53-56) of the class's type.
  virtual void DeclareInChain() {}
  // Stores a received value into Import (reported); not-a-number never.
  bool StoreImportNumber(double value, uint16_t number);
  std::string FixedText(double value) const;
  // Rounded to Decimal decimals (none when unset).
  double RoundToDecimals(double value) const;

  double export_ = 0;
  double import_ = 0;

 private:
  void ImportChain();

  std::string unit_;
  double input_ = 0;
  bool input_seen_ = false;
  std::string in_farg_;
  double in_fa_ = 1;
  double in_fb_ = 0;
  std::string out_farg_;
  double out_fa_ = 1;
  double out_fb_ = 0;
  double out_hyst_ = 0;
  double out_mval_ = 0;
  double out_lmin_ = 0;
  double out_lmax_ = 0;
  double output_ = 0;
  double out_work_ = 0;
  ThresholdRecord thresholds_{};
  char last_char_ = '=';
  TNodPropSmall* integer_ = nullptr;
  TNodPropSmall* decimal_ = nullptr;
  TNodPropIOInAnalog* in_link_ = nullptr;

  friend class TNodRessIEInteger;
  friend class TNodRessIEReal;
  static const TPropTable<TNodRessIEAnalog_>& Props();
};

class TNodRessIEInteger : public TNodRessIEAnalog_ {
  BRIXY_NOD_CLASS(TNodRessIEInteger)

 public:
  // Boolean, class id 639, label "Integer Import/Export".
  static void Describe(TNodDescriptor& d);
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  TIEValueTexts ValueTexts() override;

  TIEValue WireValue(bool exported) override;
  bool StoreImportValue(const TIEValue& value, uint16_t number) override;

 protected:
  TNodRessIEInteger() = default;
  void DeclareInChain() override;
  bool Whole() const override { return true; }
  double ExportStep(bool input_changed) override;
  // Whole numbers.
  std::string NumberText(double value) const override;

 private:
  int32_t in_hyst_ = 0;
  int32_t in_mval_ = 0;
  int32_t in_lmin_ = 0;
  int32_t in_lmax_ = 0;
  int32_t export_work_ = 0;

  template <double TNodRessIEAnalog_::*Value>
  static bool GetWhole(TNodRessIEInteger& n, TVODRecord& rec);
  template <double TNodRessIEAnalog_::*Value>
  static bool SetWhole(TNodRessIEInteger& n, int32_t index, const TVODRecord& rec);
  static const TPropTable<TNodRessIEInteger>& Props();
};

class TNodRessIEReal : public TNodRessIEAnalog_ {
  BRIXY_NOD_CLASS(TNodRessIEReal)

 public:
  // Boolean, class id 613, label "Real Import/Export".
  static void Describe(TNodDescriptor& d);
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  TIEValueTexts ValueTexts() override;

  TIEValue WireValue(bool exported) override;
  // Not-a-number completes the import and leaves Import as it is.
  bool StoreImportValue(const TIEValue& value, uint16_t number) override;

 protected:
  TNodRessIEReal() = default;
  void DeclareInChain() override;
  double ExportStep(bool input_changed) override;
  std::string NumberText(double value) const override;

 private:
  double in_hyst_ = 0;
  double in_mval_ = 0;
  double in_lmin_ = 0;
  double in_lmax_ = 0;
  double export_work_ = 0;

  static const TPropTable<TNodRessIEReal>& Props();
};
