// The typed points' common base TNodRessIEStandard_ (the witness that
// watches Export, Import or Output) and the digital point TNodRessIEDigital
// (612).
//
// Digital chains, on every cycle:
//   export (Kind 0, 2): Input := the InLink pin; Export := Input, or true
//     (InManual 1) or false (InManual 2); a change of Export requests an
//     export;
//   import (Kind 0, 1): the request := Import, inverted with Reverse, or
//     (OutManual = 1) while OutManual is set; Output := the request through
//     the output delays (OutUpDelay delays a rise, OutDownDelay a fall,
//     OutMinDelay holds true at least, OutMaxDelay ends true), counted on
//     the uptime clock;
//   witness := Export (mode 0), Import (mode 1) or Output (mode 2).
#pragma once

#include <cstdint>
#include <string>

#include "remote/core/ie_point.h"
#include "resources/ress_toolbox.h"

class TNodPropIOInBoolean;

enum : int32_t {
  kIEDigPropTrueStr = 46,
  kIEDigPropFalseStr = 47,
  kIEDigPropOutUpDelay = 51,
  kIEDigPropOutDownDelay = 52,
  kIEDigPropOutMinDelay = 53,
  kIEDigPropOutMaxDelay = 54,
  kIEDigPropReverse = 55,
};

// The witness modes of the typed points.
enum : uint8_t {
  kIEWatchExport = 0,
  kIEWatchImport = 1,
  kIEWatchOutput = 2,
};

class TNodRessIEStandard_ : public TNodRessImportExport_ {
  BRIXY_NOD_CLASS(TNodRessIEStandard_)

 public:
  // Start: an empty template becomes "^1" (Kind 2) or the class's default.
  void Action(int action) override;
  // Kind 1 watches Import or Output, Kind 2 watches Export.
  void ApplyKind() override;
  // The picture of what the witness watches: Export the export picture,
  // Import the import picture, Output the output picture (Kind 2 always
  // watches Export, Kind 1 never).
  uint32_t IconId() override;
  // Section 10: under "Export" and "Import", the forcing of each direction
  // the point serves and forces (ForcingRow).
  void HtmlPageSection(TRessPage& page) override;
  uint8_t Watched() const { return uint8_t(WMode()); }

 protected:
  // The value pins of each direction: export and import shown as the kind
  // serves them, the output with any kind that imports.
  void EnableDirectionPins(int32_t export_pin, int32_t import_pin, int32_t output_pin);
  TNodRessIEStandard_() = default;
  // The three witness captions, 128 apart from the first.
  void DeclareWitnessModes(uint32_t first_caption);
  virtual const char* DefaultStatus() const { return "^5"; }
  // Whether the side (export or import) has a forcing of its own.
  virtual bool Forces(bool export_side) const {
    (void)export_side;
    return true;
  }
  // The status section's forcing row of the side.
  virtual void ForcingRow(TRessPage& page, bool export_side) { (void)page, (void)export_side; }
  void SetWatched(uint8_t mode);
  // The trend service's record of a trace of the Output pin (its property
  // index): the kind, options and period the class gives, the pin's path
  // and the caption as title.
  bool OutputTrace(TRessTraceSettings& out, int32_t output, uint8_t kind, uint8_t sampling,
                   uint8_t mode, int32_t period_ms);
};

class TNodRessIEDigital : public TNodRessIEStandard_ {
  BRIXY_NOD_CLASS(TNodRessIEDigital)

 public:
  // Boolean, class id 612, label "Digital Import/Export".
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void ChildRemoved(TNod* child) override;
  void Cycle() override;
  // ^1 the summary (legends), ^2 the forcing, ^3 output, ^4 export, ^5 import.
  using TNodRessImportExport_::StatusValueText;
  void StatusValueText(TCaretArgs& tags) override;
  void ApplyKind() override;
  uint8_t ValueKind() const override { return 1; }
  bool StateFlag(bool& out) override;
  // The import/export sprite: the point's input, export, import and
  // output values, the one shown chosen on the sprite.
  const TNodClass* SpriteClass() const override;
  void UpdateSprite(THTMLBuffer& page) override;
  // Sections 13 (legends) and 39 (output processing); the status
  // section's forcing rows by ForcingRow.
  void HtmlPageTabs(TRessPage& page) override;
  void HtmlPageSection(TRessPage& page) override;
  void ForcingRow(TRessPage& page, bool export_side) override;
  // Raw: '1', 'A' or 'a' first; else the loose Boolean rule.
  void WriteOutputText(bool raw, std::string_view text) override;
  std::string ImportValueText() override;
  std::string ExportValueText() override;
  // A Boolean trace of Output, 1000 ms.
  bool TraceSettings(TRessTraceSettings& out) override;

  TIEValue WireValue(bool exported) override { return TIEValue::Flag(exported ? export_ : import_); }
  // Import := the value as a flag ("INAC" / "FALS" first false, "TRUE" /
  // "ACTI" true, else a number > 0).
  bool StoreImportValue(const TIEValue& value, uint16_t number) override;

  bool InputValue() const { return input_; }
  bool ExportValue() const { return export_; }
  bool ImportValue() const { return import_; }
  bool OutputValue() const { return output_; }
  bool Reverse() const { return reverse_; }
  const std::string& TrueStr() const { return true_str_; }
  const std::string& FalseStr() const { return false_str_; }
  const OutputDelayRecord& Delays() const { return delays_; }
  TNodPropIOInBoolean* InLink() const { return in_link_; }
  const std::string& Legend(bool value) const { return value ? true_str_ : false_str_; }

 protected:
  TNodRessIEDigital() = default;

 private:
  void ClampMaxDelay();

  std::string true_str_ = "ON";
  std::string false_str_ = "OFF";
  bool input_ = false;
  bool export_ = false;
  bool import_ = false;
  bool output_ = false;
  bool reverse_ = false;
  OutputDelayRecord delays_;
  TNodPropIOInBoolean* in_link_ = nullptr;

  static const TPropTable<TNodRessIEDigital>& Props();
};
