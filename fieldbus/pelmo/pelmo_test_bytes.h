// Bytes of the meter's frames for the tests: channel blocks, measurement
// blocks, the head of a poll reply and synthetic firmware files.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>

#include "fieldbus/pelmo/pelmo_frames.h"

namespace pelmo_test {

inline void AppendFloat(std::string& out, double value) {
  const float f = float(value);
  uint32_t bits = 0;
  std::memcpy(&bits, &f, sizeof bits);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
}

inline void AppendU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// One 35-byte channel block.
inline std::string Channel(double current, double cos_phi, double p, double q, double s,
                           double ea, double er, double es) {
  std::string out;
  for (double v : {current, cos_phi, p, q, s}) AppendFloat(out, v);
  for (double e : {ea, er, es}) PelmoAppendEnergy40(out, e);
  return out;
}

// A measurement block: the voltages of the channels, the frequency, the
// channel blocks.
inline std::string Block(uint8_t kind, std::initializer_list<double> voltages, double frequency,
                         std::initializer_list<std::string> channels) {
  (void)kind;
  std::string out;
  for (double u : voltages) AppendFloat(out, u);
  AppendFloat(out, frequency);
  for (const std::string& c : channels) out += c;
  return out;
}

// Echo, status, the two dates and the status word.
inline std::string PollHead(uint8_t echo, uint8_t status, int32_t config_date,
                            int32_t labels_date, uint16_t word) {
  std::string out;
  out.push_back(static_cast<char>(echo));
  out.push_back(static_cast<char>(status));
  AppendU32(out, uint32_t(config_date));
  AppendU32(out, uint32_t(labels_date));
  out.push_back(static_cast<char>(word & 0xFF));
  out.push_back(static_cast<char>(word >> 8));
  return out;
}

// "PELMOV2.Z9APP", the version at 31, then counting bytes up to size.
inline std::string FirmwareFile(size_t size, uint32_t version) {
  std::string out(kPelmoFirmwareMagic);
  while (out.size() < 31) out.push_back(static_cast<char>(out.size()));
  AppendU32(out, version);
  while (out.size() < size) out.push_back(static_cast<char>(out.size() & 0xFF));
  out.resize(size);
  return out;
}

}  // namespace pelmo_test
