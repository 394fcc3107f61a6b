// The TAVEL modules that give the station a serial line through the field
// bus:
// - TNodRessTAVELCom: a module whose fixed child "COM1" is a module port
//   (fieldbus/kelbus/kelbus_port.h). The port writes the module's data
//   sub-frame (line settings, or the bytes its network wrote) and reads
//   the module's replies; a sub-frame the interface module's frame did not
//   take goes again as it was, so no byte of the line is lost;
// - TNodRessTAVELMBus: the M-Bus master interfaces (models 524, 525, 528,
//   529): the port's network runs the M-Bus line (2400 baud, even parity)
//   and its connection the M-Bus protocol, started automatically; meter
//   sites bound to that connection read their meters through the module.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "fieldbus/tavel/tavel_module.h"

class TNodKelBUS_COM;

class TNodRessTAVELCom : public TNodRessTAVEL {
  BRIXY_NOD_CLASS(TNodRessTAVELCom)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  void ChildRemoved(TNod* child) override;
  // The port's sub-frame; empty without a port.
  void BuildData(std::string& sub, size_t budget) override;
  // The port's reading of a reply; refused without a port.
  bool DecodeData(std::string_view sub) override;
  // The line's bytes do not wait for an absent module.
  void AbsentHook() override;

  TNodKelBUS_COM* Port() const { return port_; }

 protected:
  TNodRessTAVELCom() = default;
  // A model's last word on a new sub-frame before it is kept for sending
  // (and sent again as it is when the frame did not take it).
  virtual void FinishSub(std::string& sub, size_t budget) { (void)sub, (void)budget; }

 private:
  TNodKelBUS_COM* port_ = nullptr;
  std::string last_sub_;
};

// Pins and properties of the M-Bus modules.
enum : int32_t {
  kTavelMBusPropCount = 37,
  kTavelMBusPropCountOk = 38,
  kTavelMBusPropBusError = 39,
  kTavelMBusPropPower = 40,       // 524 and 525
  kTavelMBusPropRescuedBat = 41,  // 524 and 525
};

// The class id of the meter sites made under an M-Bus module (meters/mbus).
inline constexpr int32_t kClassIdMBusSiteTavel = 695;

// Whether a place going from one type code to the other is an M-Bus module
// replaced by its newer or older model (524 and 528, 525 and 529): the
// module's line and meter sites move into the new model's node.
bool TavelMBusModelPair(uint8_t a, uint8_t b);

class TNodRessTAVELMBus : public TNodRessTAVELCom {
  BRIXY_NOD_CLASS(TNodRessTAVELMBus)

 public:
  static constexpr uint8_t kProtocolMBus = 31;
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  // A module that comes (back) is sent the line settings, and so is a
  // change of RescuedBat.
  void Changed(TNod* node) override;
  // Once a second: meters past the limit are freed, one at a time; the
  // others counted.
  void Cycle() override;
  // The port's reading, then the line status of byte 3.
  bool DecodeData(std::string_view sub) override;

  // ---- Pages (tavel_com_pages.cpp) -----------------------------------------
  // "Add an M-Bus meter" for an installer while the module has room.
  void HtmlToolButtons(TRessPage& page) override;
  // "Parameters" (524 and 525): the battery backup.
  void HtmlPageTabs(TRessPage& page) override;
  void HtmlPageSection(TRessPage& page) override;
  bool HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) override;
  // The module's meter sites.
  uint8_t MeterCount() const;

  // The 524 and 525 have the power and battery-backup items.
  bool HasPowerItems() const { return ClassID() == 212 || ClassID() == 213; }
  uint8_t MeterLimit() const { return ClassID() == 212 ? 5 : 30; }
  uint8_t Count() const { return count_; }
  uint8_t CountOk() const { return count_ok_; }
  uint8_t BusError() const { return bus_error_; }
  bool Power() const { return power_; }

 protected:
  TNodRessTAVELMBus() = default;
  // A configuration gets the battery-backup byte; without room for it and
  // its check sum, it waits for the next cycle.
  void FinishSub(std::string& sub, size_t budget) override;

 private:
  void Store(uint8_t& field, uint8_t value, int32_t index);

  uint8_t count_ = 0;
  uint8_t count_ok_ = 0;
  uint8_t bus_error_ = 0;
  bool power_ = false;
  bool rescued_bat_ = false;
  int32_t last_second_ = -1;

  static const TPropTable<TNodRessTAVELMBus>& Props();
};
