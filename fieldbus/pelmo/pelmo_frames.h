// The energy meter's frames on the field bus, as bytes: the poll reply and
// its measurement blocks, the configuration, labels, presets and Bluetooth
// frames, and the firmware file's header. Pure functions, bounded by the
// bytes they are given; the site (pelmo_meter.h) owns the state.
//
// Multi-byte numbers are little-endian. Energies travel as 5-byte two's
// complement integers (bit 39 the sign).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fieldbus/energy/energy_channels.h"

// Frame types (the KelBUS command of the frame).
inline constexpr uint8_t kPelmoPoll = 4;
inline constexpr uint8_t kPelmoRead = 10;
inline constexpr uint8_t kPelmoWrite = 11;
inline constexpr uint8_t kPelmoFirmware = 31;
// First payload byte of the write and read frames.
inline constexpr uint8_t kPelmoConfigFrame = 128;
inline constexpr uint8_t kPelmoPresetsFrame = 129;
inline constexpr uint8_t kPelmoLabelsFrame = 130;
inline constexpr uint8_t kPelmoBluetoothFrame = 131;

// Bits of the poll request byte and of its echo.
inline constexpr uint8_t kPelmoNoData = 0x10;
// The protocol of the module's serial port when it reads a PME-PMI meter.
inline constexpr uint8_t kPelmoPortProtocol = 39;
inline constexpr uint8_t kPelmoPmePmi = 0x20;
inline constexpr uint8_t kPelmo3U = 0x40;
inline constexpr uint8_t kPelmoEchoMask = 0x1F;

// Bits of the module status byte.
inline constexpr uint8_t kPelmoConfigError = 0x01;
inline constexpr uint8_t kPelmoBleRunning = 0x02;
inline constexpr uint8_t kPelmoBleConnected = 0x04;

inline constexpr size_t kPelmoChannelBlock = 35;
inline constexpr size_t kPelmoLabelMax = 20;
inline constexpr size_t kPelmoCaptionMax = 15;
inline constexpr size_t kPelmoTitleMax = 31;
// A labels frame, counted from its type byte, stops before passing this.
inline constexpr size_t kPelmoLabelsFrameMax = 252;

// The 40-bit counter at data (5 bytes), sign-extended.
int64_t PelmoEnergy40(std::string_view five);
double Energy40AsDouble(std::string_view five);
// The value truncated toward zero, saturated to 64 bits, its low 5 bytes.
void PelmoAppendEnergy40(std::string& out, double value);
// 43, 82 or 121 bytes by block kind (0 three-phase, 1..3 channels).
size_t PelmoBlockSize(uint8_t kind);

struct TPelmoPollReply {
  uint8_t Echo = 0;
  uint8_t Status = 0;
  bool HasDates = false;  // a group 0..2 was answered
  int32_t ConfigDate = 0;
  int32_t LabelsDate = 0;
  uint16_t StatusWord = 0;
  bool HasRecord = false;
  TEnergyRecord Record;
  size_t PortDataAt = 0;  // payload offset of the serial port's bytes
  uint8_t Group() const { return uint8_t((Echo >> 2) & 3); }
  uint8_t Kind() const { return uint8_t(Echo & 3); }
};
// The payload of a poll reply (after the address). False when it is too
// short to be one (the echo and status, and the dates of a group).
bool PelmoDecodePollReply(std::string_view payload, TPelmoPollReply& out);

// The configuration block of the module.
struct TPelmoGroupConfig {
  std::array<uint8_t, 3> Loop{};  // 0 90 A, 1 500 A, 2 2000 A
  uint8_t Network = 0;            // 0 not used, 1 three-phase, 2 single-phase
  uint8_t Phases = 1;             // 1..3 (3 for a three-phase group)
  std::array<uint8_t, 3> Reference{};  // 0 U1, 1 U2, 2 U3
};
struct TPelmoConfig {
  uint8_t VirtualVoltage = 0;
  std::array<TPelmoGroupConfig, 3> Groups{};
};

// The write-configuration payload: 128, date, zone hours, summer flag,
// network types, group bytes, loop types, the caption (15) counted.
std::string PelmoConfigPayload(const TPelmoConfig& config, int32_t date, int8_t zone_hours,
                               bool summer, std::string_view caption);
// A read reply of the configuration (first byte 128, at least 18 bytes).
bool PelmoDecodeConfigReply(std::string_view payload, int32_t& date, TPelmoConfig& config,
                            std::string& caption);
// The read-request payload of the configuration (128) or labels (130).
std::string PelmoReadPayload(uint8_t which, int32_t now, int8_t zone_hours, bool summer);

struct TPelmoLabel {
  uint8_t Index = 0;  // bits 2-3 group, bits 0-1 place
  std::string Text;
};
// A read reply of the labels (first byte 130, at least 5 bytes): the date
// and the entries; each text cut to 31 characters.
bool PelmoDecodeLabelsReply(std::string_view payload, int32_t& date,
                            std::vector<TPelmoLabel>& labels);

// The firmware file: "PELMOV2.Z9APP" at 0, the version at 31.
inline constexpr std::string_view kPelmoFirmwareMagic = "PELMOV2.Z9APP";
inline constexpr size_t kPelmoFirmwareHeader = 39;
inline constexpr size_t kPelmoFirmwareBlock = 130;
inline constexpr uint32_t kPelmoFirmwareAbortOffset = 0x40000;
// True when the file can be sent: the magic text, a header of 39 bytes,
// and fewer bytes than the abort offset (a block at that offset would read
// as a cancel); version gets the field at 31.
bool PelmoCheckFirmware(std::string_view file, uint32_t& version);
