// TNodRessIEModBusAddRange (617): consecutive Modbus addresses of one kind
// under a Modbus site. A range makes and names its own points (BIT000,
// WORD000, FLOAT000, LONG000 ...) by its Kind and Count, drives their read
// cycle (ImportDelay) and write cycle (ExportDelay) while a master polls
// it, and shows the outcome of its last exchange in Status and Fault.
//
// Points are indexed 1..Count by their property index (16-bit: a bit range
// holds up to 1000 points and every one has its address and synchro bit).
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

#include "resources/ress_base.h"
#include "tree/core/prop_table.h"

class TNodRessImportExport_;

// What a range's Kind means.
struct TModbusKindInfo {
  uint8_t ReadFunction;
  uint8_t WriteFunction;  // 0: none
  uint8_t RegistersPerPoint;
  uint16_t MaxCount;
  char Prefix;  // 'B' BIT, 'W' WORD, 'F' FLOAT, 'L' LONG
  uint8_t PointClass;  // 0 bit, 1 word, 2 analog
};
inline constexpr int kModbusKindCount = 14;
const TModbusKindInfo& ModbusKindInfo(int kind);
// BIT, WORD, FLOAT or LONG.
std::string_view ModbusPointPrefix(char prefix);

inline constexpr int32_t kModbusPointsMax = 1000;
// 1 for BIT000, WORD000 ...; 0 for a name of no point.
int32_t ModbusPointIndexOf(std::string_view name);

class TNodRessIEModBusAddRange : public TNodRess {
  BRIXY_NOD_CLASS(TNodRessIEModBusAddRange)

 public:
  // Boolean, class id 617, label "Modbus address range".
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void ChildRemoved(TNod* child) override;
  void Cycle() override;
  // The caption of Status.
  std::string ValueText() override;

  // ---- Page (modbus_pages.cpp) -------------------------------------------------
  // Status (10), parameters (13, installers), the memory map (38) and, for
  // experts, the management buttons (39: actions 37 to 40).
  void HtmlPageTabs(TRessPage& page) override;
  bool HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) override;
  void HtmlPageSection(TRessPage& page) override;

  // Rebuilds the points after a change of Kind, Format or Count.
  void ApplyKind();
  // In service, the address inside the range, and a bit kind exactly when
  // the function is a bit function.
  bool Accepts(int32_t address, uint8_t function) const;
  // The point at an address; nil outside.
  TNodRessImportExport_* PointAt(int32_t address) const;
  // Point 1..Count; nil when missing.
  TNodRessImportExport_* Point(int32_t index) const;

  uint8_t Kind() const { return uint8_t(kind_); }
  uint8_t Format() const { return uint8_t(format_); }
  uint16_t Start() const { return start_; }
  int32_t Count() const { return count_; }
  bool IsSigned() const { return signed_; }
  bool IsBitKind() const { return kind_ <= 1; }
  uint8_t RegistersPerPoint() const { return ModbusKindInfo(kind_).RegistersPerPoint; }
  uint8_t Status() const { return uint8_t(status_); }
  bool InService() const { return Running(); }

  // The master poll's side.
  bool MasterFlag() const { return master_flag_; }
  void SetMasterFlag(bool on) { master_flag_ = on; }
  bool ReadHoldDone() const;
  bool WriteHoldDone() const;
  void HoldReads();
  void HoldWrites();
  void SetStatus(uint8_t status);
  void SetException(bool on) { exception_ = on; }
  void SetSynchroBit(int32_t index, bool on);
  bool AnySynchroBit() const;

  void SetKind(uint8_t kind);
  void SetFormat(uint8_t format);
  void SetStart(uint16_t start);
  void SetCount(int32_t count);

 protected:
  TNodRessIEModBusAddRange() = default;

 private:
  void RebuildTable();
  void DelaysChanged();
  void HoldChanged();
  bool SetAddressText(std::string_view text);

  int8_t kind_ = 0;
  int8_t format_ = 0;
  int8_t status_ = 0;
  bool signed_ = false;
  bool master_flag_ = true;
  bool exception_ = false;
  uint16_t start_ = 0;
  int32_t count_ = 1;
  int32_t import_delay_ = 10;
  int32_t export_delay_ = 0;
  int32_t hold_delay_ = 10;
  int32_t read_cycle_ = 0;
  int32_t write_cycle_ = 0;
  int32_t read_hold_ = 0;
  int32_t write_hold_ = 0;
  std::bitset<kModbusPointsMax> synchro_;
  std::vector<TNodRessImportExport_*> points_ = std::vector<TNodRessImportExport_*>(kModbusPointsMax + 1);

  static const TPropTable<TNodRessIEModBusAddRange>& Props();
};
