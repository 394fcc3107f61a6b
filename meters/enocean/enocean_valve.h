// Two-way enOcean devices: TNodRessIEEOM_TxXXX, a device point the station
// answers at once after each telegram (enocean_link.h serves it through
// TEnOceanDeviceRef), and the battery-powered valve actuator of profile
// A5-20-01, TNodRessIEEOM_SAB05 (375).
//
// Pairing: the station talks to a device under the gateway's base ID plus
// the point's sender offset (0..127; 128 = not paired). The offset is taken
// when the device's teach-in query is heard: the lowest one no transmitting
// sibling under the same site uses. A point that finds at its start an
// earlier sibling with its own offset becomes unpaired.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "meters/enocean/enocean_link.h"
#include "meters/enocean/enocean_point.h"

class TNodRessIEEOM_TxXXX : public TNodRessIEEOM {
  BRIXY_NOD_CLASS(TNodRessIEEOM_TxXXX)

 public:
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  // The base text, then " (Not paired)" while the offset is 128.
  std::string ValueText() override;
  TEnOceanDeviceRef* DeviceRef() override { return &ref_; }
  void TeachInHeard() override { AssignSenderOffset(); }

  // Keeps the offset when it is unique under the site; else, or without
  // one, takes the lowest free one (stays 128 when all are taken).
  void AssignSenderOffset();
  // The type byte then DB3..DB0 of the answer; gives the export number.
  virtual int16_t BuildTelegramData(bool teach_in, uint8_t type_byte, std::array<uint8_t, 5>& out);
  uint8_t SenderOffset() const { return uint8_t(sender_offset_); }

 protected:
  TNodRessIEEOM_TxXXX() = default;

 private:
  // What the gateway session sees of the point.
  class TRef final : public TEnOceanDeviceRef {
   public:
    explicit TRef(TNodRessIEEOM_TxXXX& point) : point_(point) {}
    uint8_t Kind() const override { return point_.Kind(); }
    bool Transmitting() const override { return true; }
    uint8_t SenderOffset() const override { return point_.SenderOffset(); }
    int16_t BuildTelegramData(bool teach_in, uint8_t type_byte, std::array<uint8_t, 5>& out) override {
      return point_.BuildTelegramData(teach_in, type_byte, out);
    }
    void ExportDone(int16_t number) override { point_.ExportDone(uint16_t(number)); }

   private:
    TNodRessIEEOM_TxXXX& point_;
  };

  // Offsets of the other transmitting points under the same parent.
  std::vector<uint8_t> SiblingOffsets() const;

  int16_t sender_offset_ = kEnOceanNoSenderOffset;
  TRef ref_{*this};

  static const TPropTable<TNodRessIEEOM_TxXXX>& Props();
};

class TNodRessIEEOM_SAB05 : public TNodRessIEEOM_TxXXX {
  BRIXY_NOD_CLASS(TNodRessIEEOM_SAB05)

 public:
  static void Describe(TNodDescriptor& d);
  uint16_t DeviceClassId() const override { return 375; }
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Changed(TNod* node) override;
  void Cycle() override;
  uint8_t ExpectedOrg() const override { return kEnOceanEsp24bs; }
  bool DecodeTelegram(const TEnOceanTelegram& telegram) override;
  int16_t BuildTelegramData(bool teach_in, uint8_t type_byte, std::array<uint8_t, 5>& out) override;
  void StatusArgs(TCaretArgs& tags) override;
  void SetStatusTags(TRessPage& page) override;
  void HtmlPageSection(TRessPage& page) override;
  // The event rows, then "On low battery" (the journal entry when the
  // battery becomes low).
  void HtmlEventSection(TRessPage& page, bool editable) override;
  // One page picture for each kind of setpoint.
  uint32_t IconId() override;
  void HtmlDeviceParams(TRessPage& page) override;
  bool StateFlag(bool& out) override {
    out = manu_pos_ != 0;
    return true;
  }

  int Valve() const { return valve_; }
  double ReportedTemp() const { return temp_; }
  bool LowBatt() const { return low_batt_; }
  bool WindowOpen() const { return window_open_; }
  bool ValveFault() const { return valve_fault_; }
  bool TempFault() const { return temp_fault_; }

 protected:
  TNodRessIEEOM_SAB05() = default;

 private:
  // The Measure input exists only while the set point is a temperature.
  void MatchMeasurePin();
  double InputValue(int32_t index) const;
  bool InputOn(int32_t index) const;

  double temp_ = 0;
  int8_t valve_ = 0;
  bool low_batt_ = false;
  bool window_open_ = false;
  bool valve_fault_ = false;
  bool temp_fault_ = false;
  bool sp_kind_ = true;
  int8_t manu_pos_ = 0;
  bool one_shot_low_batt_ = true;
  int32_t save_watchdog_ = 600;
  bool seen_low_batt_ = false;

  static const TPropTable<TNodRessIEEOM_SAB05>& Props();
};

void RegisterEnOceanValveClass();
