// The text point TNodRessIEString (614).
//
// Chains, on every cycle (texts of at most Len characters, 0..255):
//   export (Kind 0, 2): Input := the InLink pin's text; Export := ManualVal
//     while InManual is set, else Input; a change of Export requests an
//     export;
//   import (Kind 0, 1): Output := Import (no import-side forcing);
//   witness := the watched text (Export, Import or Output) is not empty; a
//     change of the watched text writes a journal event of the point.
#pragma once

#include <cstdint>
#include <string>

#include "remote/core/ie_point_digital.h"

class TNodPropIOInString;

enum : int32_t {
  kIEStrPropLen = 46,
  kIEStrPropManualVal = 47,
};

class TNodRessIEString : public TNodRessIEStandard_ {
  BRIXY_NOD_CLASS(TNodRessIEString)

 public:
  // Boolean, class id 614, label "String Import/Export".
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Changed(TNod* node) override;
  void ChildRemoved(TNod* child) override;
  void Cycle() override;
  // ^1 the summary, ^2 the forcing (exporting points), ^3 output, ^4
  // export, ^5 import.
  using TNodRessImportExport_::StatusValueText;
  void StatusValueText(TCaretArgs& tags) override;
  void ApplyKind() override;
  uint8_t ValueKind() const override { return 3; }
  const TNodClass* SpriteClass() const override;
  void UpdateSprite(THTMLBuffer& page) override;
  // Section 13 (maximum length); the forcing row of the export side only.
  void HtmlPageSection(TRessPage& page) override;
  void ForcingRow(TRessPage& page, bool export_side) override;
  bool Forces(bool export_side) const override { return export_side; }
  // Not raw: the InLink pin's text.
  void WriteOutputText(bool raw, std::string_view text) override;
  std::string ImportValueText() override;
  std::string ExportValueText() override;

  TIEValue WireValue(bool exported) override { return TIEValue::Text(exported ? export_ : import_); }
  // Import := the value as text, cut to 255 characters.
  bool StoreImportValue(const TIEValue& value, uint16_t number) override;
  // "^2": exporting points only.
  void SetStatusTags(TRessPage& page) override;

  int16_t Len() const { return len_; }
  const std::string& InputValue() const { return input_; }
  const std::string& ExportValue() const { return export_; }
  const std::string& ImportValue() const { return import_; }
  const std::string& OutputValue() const { return output_; }
  TNodPropIOInString* InLink() const { return in_link_; }

 protected:
  TNodRessIEString() = default;

 private:
  std::string Cut(std::string_view text) const { return std::string(text.substr(0, size_t(len_))); }

  int16_t len_ = 20;
  std::string manual_val_;
  std::string export_;
  std::string import_;
  std::string output_;
  std::string input_;
  TNodPropIOInString* in_link_ = nullptr;

  static const TPropTable<TNodRessIEString>& Props();
};
