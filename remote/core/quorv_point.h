// TNodRessIEQuorV (657, "Quorv resource"): one variable of a QuorV station,
// described by four sub-values that the station sends as one text
// "kind|class|code|value|info": QVKind (46), the resource's Class (7),
// QVCode (48, one character), QVValue (47) and QVInfo (49). Its alarm holds
// while QVCode is "A", "-" or "+". A point of kind 769 (a remote control
// output) also exports: the text of its InLink pin (43) goes to the station
// as Input (44) whenever it changes.
//
// TNodPropIEAddressQuorV: the address of every point of a QuorV site. On the
// appointment point it follows the exchange the point is making
// (quorv_appointment.h) and cannot be written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "remote/core/ie_point.h"
#include "remote/core/tele_site.h"

class TNodPropIOInString;

enum : int32_t {
  kQuorVPropKind = 46,
  kQuorVPropValue = 47,
  kQuorVPropCode = 48,
  kQuorVPropInfo = 49,
};

inline constexpr int32_t kClassIdRessIEQuorV = 657;
// The kinds of variable with a label of their own; 769 exports.
inline constexpr int16_t kQuorVKindFirst = 768;
inline constexpr int16_t kQuorVKindOutput = 769;
inline constexpr int16_t kQuorVKindLast = 773;
inline constexpr size_t kQuorVTextMax = 63;
// The "Simulation" tab of installers (level 4).
inline constexpr int32_t kQuorVSecSimulation = 38;

class TNodRessIEQuorV : public TNodRessIEProcessClass {
  BRIXY_NOD_CLASS(TNodRessIEQuorV)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void ChildRemoved(TNod* child) override;
  void Cycle() override;
  void ApplyKind() override;
  char ActiveChar() override { return code_ == 0 ? ' ' : code_; }
  // HyperStatus expanded (^1 QVValue, ^2 QVCode, ^3 QVInfo); "^1 ^3" when
  // it is empty.
  std::string ValueText() override;
  using TNodRessImportExport_::StatusValueText;
  void StatusValueText(TCaretArgs& tags) override;
  std::string ValueText16() override;
  void WriteOutputText(bool raw, std::string_view text) override;
  uint8_t ValueKind() const override { return 3; }
  TIEValue WireValue(bool exported) override;
  // "kind|class|code|value|info", after the import is completed.
  bool StoreImportValue(const TIEValue& value, uint16_t number) override;
  void SetStatusTags(TRessPage& page) override;
  void HtmlPageTabs(TRessPage& page) override;
  void HtmlPageSection(TRessPage& page) override;

  // The label of the kind (768..773 their own, else the class's).
  uint32_t KindLabelId() const;
  static bool Raises(char code) { return code == '+' || code == '-' || code == 'A'; }

  int16_t QVKind() const { return qv_kind_; }
  char QVCode() const { return code_; }
  const std::string& QVValue() const { return value_; }
  const std::string& QVInfo() const { return info_; }
  const std::string& InputText() const { return input_; }

 protected:
  TNodRessIEQuorV() = default;

 private:
  static const TPropTable<TNodRessIEQuorV>& Props();
  static bool ReadCode(TNodRessIEQuorV& point, TVODRecord& rec);
  static bool WriteCode(TNodRessIEQuorV& point, int32_t index, const TVODRecord& rec);
  void ApplyQVKind();

  int16_t qv_kind_ = 0;
  std::string value_;
  char code_ = 0;
  std::string info_;
  std::string input_;
  TNodPropIOInString* in_link_ = nullptr;
};

class TNodPropIEAddressQuorV : public TNodPropIEAddressVOP {
  BRIXY_NOD_CLASS(TNodPropIEAddressQuorV)

 public:
  static void Describe(TNodDescriptor& d);
  // On an appointment point, the exchange it is making (also stored).
  std::string AddressText() const override;
  void SetAddressText(std::string_view text) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;

 protected:
  TNodPropIEAddressQuorV() = default;

 private:
  bool OnAppointment() const;
};
