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

 private:
  TNodKelBUS_COM* port_ = nullptr;
  std::string last_sub_;
};

class TNodRessTAVELMBus : public TNodRessTAVELCom {
  BRIXY_NOD_CLASS(TNodRessTAVELMBus)

 public:
  static constexpr uint8_t kProtocolMBus = 31;
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  // A module that comes (back) is sent the line settings.
  void Changed(TNod* node) override;

 protected:
  TNodRessTAVELMBus() = default;
};
