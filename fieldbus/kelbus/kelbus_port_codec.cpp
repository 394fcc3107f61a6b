/*
 * Turns a port's line settings into configuration bytes and splits the port part of an answer into
 * status, port number and data, keeping no state between calls.
 */
#include "fieldbus/kelbus/kelbus_port_codec.h"

#include <algorithm>

uint8_t KelBusPortSpeedCode(uint8_t baud_code) {
  switch (baud_code) {
    case 0: return 0x11;
    case 1: return 0x44;
    case 2: return 0x55;
    case 3: return 0x66;
    case 4: return 0x88;
    case 5: return 0x99;
    case 6: return 0xBB;
    case 8: return 0xCC;
    // An unknown code gets the same byte as code 6.
    default: return 0xBB;
  }
}

bool KelBusPortRateKept(uint8_t baud_code) {
  // 14400 and 38400 to 256000 are not run by the modules.
  return baud_code != 7 && (baud_code < 9 || baud_code > 15);
}

uint8_t KelBusPortFormatCode(const TSerialSpec& line) {
  // Both tables are indexed by parity, with out-of-range values first reset to none. Seven bits,
  // parity 2 and two stop bits give 0x02 | 0x40 = 0x42.
  static constexpr uint8_t kEight[] = {0x04, 0x01, 0x00, 0x06, 0x05};
  static constexpr uint8_t kSeven[] = {0x07, 0x03, 0x02, 0x09, 0x08};
  size_t parity = line.Parity;
  if (parity > kParitySpace) parity = kParityNone;
  uint8_t code = line.EightBits != 0 ? kEight[parity] : kSeven[parity];
  if (line.TwoStopBits != 0) code |= 0x40;
  return code;
}

std::string KelBusPortConfigBytes(const TKelBusPortConfig& config) {
  std::string out(kKelBusPortConfigSize, '\0');
  uint8_t control = kKelBusPortControlAllFits;
  if (config.Port == 2) control |= kKelBusPortControlPort2;
  out[0] = static_cast<char>(control);
  out[1] = static_cast<char>(KelBusPortSpeedCode(config.Line.BaudCode));
  out[2] = static_cast<char>(KelBusPortFormatCode(config.Line));
  // Modbus RTU together with RS485 gives 0x38.
  out[3] = static_cast<char>((config.ModbusRtu ? 0x30 : 0x00) | (config.RS485 ? 0x08 : 0x00));
  out[4] = 0;
  out[5] = static_cast<char>(config.ModbusRtu ? 3 : 0);
  out[6] = static_cast<char>(config.Options[2]);
  out[7] = static_cast<char>(config.Options[3]);
  return out;
}

bool KelBusReadPortAnswer(std::string_view frame, size_t end, size_t position,
                          TKelBusPortAnswer& out) {
  end = std::min(end, frame.size());
  // Without at least a status byte, out is left unchanged.
  if (position >= end) return false;
  out.Status = static_cast<uint8_t>(frame[position]);
  out.Port = (out.Status & kKelBusPortStatusPort2) != 0 ? 2 : 1;
  // A view into frame, valid only as long as its buffer. Position 3 and end 8 give the status at 3
  // and four data bytes.
  out.Data = frame.substr(position + 1, end - position - 1);
  return true;
}
