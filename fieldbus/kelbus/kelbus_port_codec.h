// The bytes a module's serial port adds to the field-bus frames: the line
// configuration a port sends (command 9) and the port part of a module's
// answer. Plain functions, no node: the port node (kelbus_port.h) and the
// fuzz target use them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "kernel/lib/serial_settings.h"

// Control byte bits of a port request.
enum : uint8_t {
  kKelBusPortControlPort2 = 0x80,
  kKelBusPortControlAck = 0x40,
  kKelBusPortControlAllFits = 0x20,
  kKelBusPortControlData = 0x01,
};

// Status byte bits of a port answer.
enum : uint8_t {
  kKelBusPortStatusPort2 = 0x80,
  kKelBusPortStatusToggle = 0x40,
  kKelBusPortStatusConfigure = 0x10,
  kKelBusPortStatusFull = 0x08,
  kKelBusPortStatusConfigure2Com = 0x02,
};

inline constexpr size_t kKelBusPortConfigSize = 8;

// The module's code of a baud code: 110 0x11, 300 0x44, 600 0x55, 1200
// 0x66, 2400 0x88, 4800 0x99, 9600 0xBB, 19200 0xCC; any other 0xBB.
uint8_t KelBusPortSpeedCode(uint8_t baud_code);
// Data bits and parity (plus 0x40 for two stop bits).
uint8_t KelBusPortFormatCode(const TSerialSpec& line);
// Whether the modules take this baud code as it is (else 9600).
bool KelBusPortRateKept(uint8_t baud_code);

struct TKelBusPortConfig {
  uint8_t Port = 1;  // 1 or 2
  TSerialSpec Line;
  bool ModbusRtu = false;
  bool RS485 = false;
  std::array<uint8_t, 4> Options = {0, 0, 0, 0};
};

// The eight data bytes of a configuration request: control, speed,
// format, options, option bytes 1 to 4.
std::string KelBusPortConfigBytes(const TKelBusPortConfig& config);

// The port part of an answer, from position up to end (one past the last
// data byte). False when the answer does not reach position.
struct TKelBusPortAnswer {
  uint8_t Status = 0;
  uint8_t Port = 1;  // from bit 7 of the status
  std::string_view Data;
};
bool KelBusReadPortAnswer(std::string_view frame, size_t end, size_t position,
                          TKelBusPortAnswer& out);
