// The byte and text layouts of the maker's sensors and of their hosts, as
// pure functions over bytes (no node): the sensor type table, the reply
// header a host leaves in a sensor's exchange buffer, the identification,
// the current sensors' configuration and measurement answers, the room
// sensors' answers, the firmware text lines and the LAN hub's "CPT" lines.
//
// Every reader takes outside bytes: each is bounded by its input and never
// reads past it (fuzz/sensor_*_fuzz.cpp).
//
// Numbers are little-endian throughout.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "fieldbus/energy/energy_channels.h"

// ---- Sensor types -------------------------------------------------------------

inline constexpr uint8_t kPelmoTypeCount = 7;
// Current sensors are types 1..5, room sensors 6 and 7.
inline constexpr uint8_t kPelmoCurrentTypeCount = 5;

struct TPelmoIdentity {
  uint32_t Serial = 0;
  uint32_t Version = 0;
  uint32_t TypeKey = 0;
};

// Type code 1..7 of an identification's type key; 0 when none matches.
uint8_t PelmoTypeOfKey(uint32_t key);
uint32_t PelmoKeyOfType(uint8_t code);
// Class id for type codes 1..7; 0 otherwise.
int32_t PelmoClassIDOfType(uint8_t code);
// Type code of a class id; 0 when not in the table.
uint8_t PelmoTypeOfClassID(int32_t id);
// Dictionary text of the type's label; 0 for code 0 or past 7.
uint32_t PelmoTypeLabelId(uint8_t code);

// ---- Reply header ---------------------------------------------------------------

inline constexpr size_t kPelmoReplyHeader = 6;
inline constexpr uint8_t kPelmoStatusDone = 15;  // firmware, wink and preset replies

// Reads [status][length][serial 4] from the front of the buffer and cuts
// the bytes read (up to 6). False for an empty buffer; with check and a
// received serial other than 0, whether it equals expected. The status
// keeps its low 4 bits. The length byte is not compared with the content.
bool PelmoReplyHeader(std::string& buffer, bool check, int32_t expected, uint8_t& status,
                      uint32_t* serial = nullptr);
// A reply as a host leaves it: [status][n + 4][serial][payload].
std::string PelmoReplyBytes(uint8_t status, uint32_t serial, std::string_view payload);

// An identification payload: 24 bytes (serial, version, type key, 12
// unused) or 4 (serial only: type 1, version 0). False for any other size.
bool PelmoDecodeIdentity(std::string_view payload, TPelmoIdentity& out);
std::string PelmoIdentityBytes(const TPelmoIdentity& identity);

// Version word as "major.minor.revision" and " Alpha" / " Beta".
std::string PelmoVersionText(uint32_t version);
// The word compared with firmware thresholds: the stage nibble cleared.
inline uint32_t PelmoVersionLevel(uint32_t version) { return version & 0xFFFFFFF0u; }

// ---- Little-endian helpers --------------------------------------------------------

uint32_t PelmoU32(std::string_view bytes, size_t at);
uint16_t PelmoU16(std::string_view bytes, size_t at);
void PelmoPutU32(std::string& out, uint32_t value);
void PelmoPutU16(std::string& out, uint16_t value);
// Five bytes, two's complement, bit 39 the sign (FF FF FF FF FF is -1).
int64_t PelmoInt40(std::string_view bytes, size_t at);
void PelmoPutInt40(std::string& out, int64_t value);
// A single whose exponent bits are all ones (infinity, not-a-number) reads 0.
float PelmoFinite(std::string_view bytes, size_t at);

// ---- Current sensors --------------------------------------------------------------

inline constexpr int kOvIndicatorCount = 7;
inline constexpr size_t kOvConfigAnswer = 30;
inline constexpr size_t kOvMeasureAnswer = 123;
inline constexpr uint32_t kOvQualityFirmware = 0x270;  // 123-byte answers from here
inline constexpr uint32_t kOvFullMeasureFirmware = 0x330;
inline constexpr uint32_t kOvStatsResetFirmware = 0x130;

struct TOvConfig {
  int32_t Time = 0;
  uint8_t SectorType = 1;
  uint8_t PhaseCount = 1;
  bool ResetStats = false;
  uint8_t Mode = 0;
  uint8_t Range = 0;
};
// The payload of command 2: time, sector type, phase count, 4 zero
// bytes, flags and range (12 bytes).
std::string OvConfigPayload(const TOvConfig& config);

struct TOvIndicators {
  std::array<uint32_t, kOvIndicatorCount> Values{};
  uint16_t PhaseStatus = 0;
};
// The 30-byte answer of command 2; false for any other size.
bool OvDecodeConfig(std::string_view payload, TOvIndicators& out);

struct TOvMeasure {
  std::array<double, 9> Counters{};  // 3(p-1)+c: active, reactive, apparent
  std::array<float, 19> Values{};
  uint8_t Quality = 0;
};
// The 1-byte payload of command 4.
uint8_t OvMeasureRequest(uint32_t firmware);
// The answer of command 4: exactly 123 bytes, or 122 below firmware 0x270
// (then quality 0).
bool OvDecodeMeasure(std::string_view payload, uint32_t firmware, TOvMeasure& out);
// The record the energy nodes take.
void OvMakeRecord(const TOvMeasure& m, uint16_t phase_status, TEnergyRecord& out);

// Register of preset entry 1..9 (phase p, counter c: 0xE400 + 6c + p - 1).
uint16_t OvPresetRegister(int entry);
// The 7-byte payload of command 13: register, then the value truncated
// toward zero as 40 bits.
std::string OvPresetPayload(int entry, double value);

// ---- Room sensors ------------------------------------------------------------------

inline constexpr uint8_t kRoomFormatCode = 2;

struct TRoomAnswer {
  uint8_t Format = 0;
  float Temp = 0;
  uint8_t Shift = 0;  // bits 0-2 of the wheel byte (106, 107)
  uint8_t Fan = 0;    // bits 0-2 of the fan byte (107)
};
// The answer of command 6 for model 105, 106 or 107: 6, 7 or 8 bytes.
bool RoomDecodeAnswer(int model, std::string_view payload, TRoomAnswer& out);
// The request byte of a wheel (value -2..2, clamped) or a fan selector
// (-1..3, clamped): value + offset in bits 0-2, mark in 4-6, force bit 7.
uint8_t RoomShiftByte(int32_t value, uint8_t mark, bool force);
uint8_t RoomFanByte(int32_t value, uint8_t mark, bool force);

// ---- Firmware text lines -------------------------------------------------------------

// The line at position (up to the line feed, which is passed), carriage
// returns removed, cut at 255 characters; false at the end of the image.
bool FirmwareNextLine(std::string_view image, size_t& position, std::string& line);
// Characters first..first+count-1 (counted from 1) read as hexadecimal;
// false when the line is shorter or one of them is not a digit.
bool FirmwareHexField(std::string_view line, size_t first, size_t count, uint32_t& out);
// The line opens with the prefix, letter case ignored.
bool FirmwareLineOpens(std::string_view line, std::string_view prefix);
// Checks the whole image before anything is sent: every line ends (a last
// line may lack its line feed), holds printable text and fits 255
// characters.
bool FirmwareImageSound(std::string_view image);

// ---- LAN hub lines ----------------------------------------------------------------------

inline constexpr size_t kHubPayloadMax = 251;
inline constexpr size_t kHubLineMax = 1024;  // an answer line longer than this is dropped

// "CPT! ch lllll-hhhhh C payload\r": the payload in hex pairs, or as text
// for command 5.
std::string HubRequestLine(uint8_t channel, int32_t serial, uint8_t command,
                           std::string_view payload);
// Converts an answer line ("CPT= ch serial status payload") into the reply
// layout; false (and an empty reply) when the first word is not "CPT=",
// the channel differs, the status is above FF or the payload above 251
// bytes or not hexadecimal.
bool HubAnswerToReply(std::string_view line, uint8_t channel, std::string& reply);
