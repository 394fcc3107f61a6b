// TNodRessIEModBusMOT16B (648): a 16-bit Modbus word seen as 16 bit points
// (WBIT00 .. WBIT15, bit 0 the least significant), the points of the range
// kinds 8 and 9. The word keeps its own import and export values
// (properties 47 "Import" and 46 "Export"); a bit point that changes marks
// the word, which builds its export value from the bits on its next cycle
// and asks for an export of the whole word; a word read hands each bit to
// its bit point.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "remote/core/ie_point_analog.h"
#include "remote/core/ie_point_text.h"
#include "tree/core/prop_table.h"

class TNodRessIEModBusMOT16BDigital;

inline constexpr int kModbusWordBits = 16;

class TNodRessIEModBusMOT16B : public TNodRessImportExport_ {
  BRIXY_NOD_CLASS(TNodRessIEModBusMOT16B)

 public:
  // Boolean, class id 648, label "Variable Modbus Word of 16 Bits", fixed.
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Changed(TNod* node) override;
  void ChildRemoved(TNod* child) override;
  void Cycle() override;
  char ActiveChar() override { return '.'; }
  // The import value as 16 characters '0' or '1' (empty for Kind 2).
  std::string ValueText16() override;
  // The export and import values as two groups of 8 bits ("00000000.00001000"):
  // ^1 the export (Kind 2), the import (Kind 1), or for Kind 0 the export,
  // followed by " > " and the import when they differ; ^4 the export
  // (Kind 0 and 2), ^5 the import (Kind 0 and 1).
  using TNodRessImportExport_::StatusValueText;
  void StatusValueText(TCaretArgs& tags) override;
  void SetStatusTags(TRessPage& page) override;
  // Decimal texts: the import unless Kind 2, the export unless Kind 1.
  std::string ImportValueText() override;
  std::string ExportValueText() override;
  // The picture by Kind (IconId): import, export, or both ways.
  void AdjustIconRecord(TRessIconRecord& rec) override;

  // The word's values as whole numbers; an imported value is read as one
  // (a text loosely: "12abc" is 12).
  TIEValue WireValue(bool exported) override { return TIEValue::Int(exported ? export_ : import_); }
  bool StoreImportValue(const TIEValue& value, uint16_t number) override;
  bool ExportDone(uint16_t number) override;

  int32_t ImportValue() const { return import_; }
  int32_t ExportValue() const { return export_; }
  TNodRessIEModBusMOT16BDigital* Bit(int n) const { return bits_[size_t(n) & 15]; }
  void MarkBitsChanged() { bits_changed_ = true; }

 protected:
  TNodRessIEModBusMOT16B() = default;

 private:
  int32_t import_ = 0;
  int32_t export_ = 0;
  bool bits_changed_ = true;
  std::array<TNodRessIEModBusMOT16BDigital*, kModbusWordBits> bits_{};

  static const TPropTable<TNodRessIEModBusMOT16B>& Props();
};

// A bit of a word: no address of its own; its requests go to its word.
class TNodRessIEModBusMOT16BDigital : public TNodRessIEDigital {
  BRIXY_NOD_CLASS(TNodRessIEModBusMOT16BDigital)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  void RequestImport() override;
  void RequestExport() override;

 protected:
  TNodRessIEModBusMOT16BDigital() = default;

 private:
  TNodRessIEModBusMOT16B* Word() const;
};
