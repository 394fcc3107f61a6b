// What the enOcean device classes read from a telegram, apart from the
// nodes that hold the results: the class catalogue with the telegram type
// each accepts, the byte formulas of the sensors, the rocker switch's
// buttons and modes, the contact hysteresis, forcing and fall-back, and the
// device point's address, watchdog and radio-level texts.
//
// Data bytes are DB3..DB0 of a 4BS telegram (TEnOceanTelegram::Db); the
// single byte of an RPS or 1BS telegram is DB3.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "meters/enocean/enocean_frame.h"

// Class ids, stored in trees: never renumber.
enum EEnOceanClassId : uint16_t {
  kEnOceanRocker = 360,        // F6-02-03
  kEnOceanContact1bs = 361,    // D5-00-01
  kEnOceanTemp0to40 = 362,     // A5-02-05
  kEnOceanTempMinus20 = 363,   // A5-02-14
  kEnOceanTemp10to90 = 364,    // A5-02-17
  kEnOceanLight = 365,         // A5-06-01
  kEnOceanContact4bs = 366,    // A5-30-01
  kEnOceanTempHumidity = 368,  // A5-04-01
  kEnOceanTempSetPoint = 369,  // A5-10-01
  kEnOceanMotion = 370,        // A5-08-01
  kEnOceanTempCo2 = 373,       // A5-09-04
  kEnOceanTempCo2Rh = 374,     // A5-09-04 with humidity
};

enum class EEnOceanFamily : uint8_t { Rocker, Contact, Temperature, Light };

struct TEnOceanClassRow {
  uint16_t classId;
  const char* className;
  const char* label;    // the class's caption (French, Windows-1252)
  uint8_t expectedOrg;  // ESP2 type code of what it accepts: 5 RPS, 6 1BS, 7 4BS
  EEnOceanFamily family;
};

std::span<const TEnOceanClassRow> EnOceanClasses();
const TEnOceanClassRow* EnOceanClassById(uint16_t classId);
// The ESP2 type code of a telegram of either protocol; 0 when none.
uint8_t EnOceanOrgOf(uint8_t type);
// Whether a class takes telegrams of this type (what learning offers).
bool EnOceanClassAccepts(const TEnOceanClassRow& row, uint8_t telegramType);

// Device point -------------------------------------------------------------
inline constexpr int32_t kEnOceanWatchDogDefault = 2400;
inline constexpr int32_t kEnOceanWatchDogMin = 600;
inline constexpr int32_t kEnOceanWatchDogMax = 31536000;
inline constexpr uint8_t kEnOceanNoRadioLevel = 255;
int32_t EnOceanClampWatchDog(int64_t seconds);
std::string EnOceanAddressText(uint32_t id);
uint32_t EnOceanAddressFromText(std::string_view text);
// "?" without a level, else "-67 dBm".
std::string EnOceanRadioLevelText(int level);
// Unconnected once WatchDog seconds have passed since the last telegram.
bool EnOceanUnconnected(uint32_t lastRxUtc, int32_t watchDog, uint32_t nowUtc);

// Rocker switch ------------------------------------------------------------
enum EEnOceanSwitchMode : uint8_t {
  kEnOceanPulse1s = 0,
  kEnOceanPulse5s = 1,
  kEnOceanOneOfFour = 2,
  kEnOceanPairsAbCd = 3,
};

// The button a pressed telegram names (0 A .. 3 D), or -1 for none (a
// release, or a telegram without both status bits 0x20 and 0x10).
int EnOceanRockerButton(uint8_t dataByte, uint8_t status);

struct TEnOceanRocker {
  std::array<bool, 4> on{};
  std::array<uint32_t, 4> dueS{};  // uptime second a pulse ends; 0 disarmed
  uint8_t mode = kEnOceanPulse1s;

  void Press(int button, uint32_t uptimeS);
  // Ends the pulses that are due; true when a button went off.
  bool Tick(uint32_t uptimeS);
  void SetMode(uint8_t newMode);
  bool AnyOn() const { return on[0] || on[1] || on[2] || on[3]; }
};

// Contacts -----------------------------------------------------------------
enum EEnOceanManual : uint8_t { kEnOceanAuto = 0, kEnOceanForcedOn = 1, kEnOceanForcedOff = 2 };

// The raw contact state of the 1BS input: closed reports bit 0 set.
bool EnOceanContact1bsOpen(uint8_t dataByte);
// The 4BS input moves only outside its dead bands (DB1 195..196 for the
// contact, DB2 120 for the battery).
void EnOceanContact4bsDecode(uint32_t data, bool& open, bool& lowBattery);
bool EnOceanMotionDetected(uint32_t data);
double EnOceanMotionBrightness(uint32_t data);
double EnOceanMotionSupplyVolts(uint32_t data);
bool EnOceanContactValue(uint8_t manual, bool invert, bool raw);

// Temperature sensors ------------------------------------------------------
// The measured temperature of a temperature class; 0 for other classes.
double EnOceanMeasuredTemperature(uint16_t classId, uint32_t data);
double EnOceanSetPoint(double spMin, double spMax, uint32_t data);
// Humidity of A5-04-01 (DB2) or of the CO2 sensor with humidity (DB3).
double EnOceanHumidity(uint16_t classId, uint32_t data);
int32_t EnOceanCo2(uint32_t data);
// Forced, then the linked fall-back while unconnected, then measure +
// offset; rounded to one decimal.
struct TEnOceanAnalogInputs {
  uint8_t manual = kEnOceanAuto;
  double manualValue = 0;
  bool unconnected = false;
  bool fallbackLinked = false;
  double fallback = 0;
  double measured = 0;
  double offset = 0;
};
double EnOceanTemperatureValue(const TEnOceanAnalogInputs& in);

// Light sensor ---------------------------------------------------------------
double EnOceanIlluminance(uint32_t data);

// Valve actuator (A5-20-01) ---------------------------------------------------
// The humidity fall-back input of the CO2 sensor with humidity: stored in
// trees, so fixed once (62, 63 and 64 are rH, CO2 and CO2Fault).
inline constexpr int32_t kEnOceanPropRhFaultOfCo2Rh = 65;

// The teach-in response: function 0x20, type 0x01, manufacturer 0x002,
// learn accepted.
inline constexpr std::array<uint8_t, 4> kEnOceanValveTeachInAnswer{0x80, 0x08, 0x02, 0xF0};

struct TEnOceanValveCommand {
  bool spKind = true;  // the set point is a temperature (else a position, %)
  double setPoint = 21.0;
  bool hasMeasure = false;
  double measure = 0;
  uint8_t manuPos = 0;  // 1: bits 0x21, 2: bits 0x11
  bool summerMode = false;
  bool changeOver = false;
};
// DB3..DB0 of the regular command. A set point or measure outside its range
// (0..40 °C, a position 0..255) is clamped before it is encoded, instead of
// wrapping to its low 8 bits.
std::array<uint8_t, 4> EnOceanValveCommandBytes(const TEnOceanValveCommand& command);

struct TEnOceanValveStatus {
  int valve = 0;  // %, 0..100
  bool lowBattery = false;
  bool windowOpen = false;
  bool valveFault = false;
  bool tempFault = false;
  double temperature = 0;
};
TEnOceanValveStatus EnOceanValveStatus(uint32_t data);

// The lowest sender offset 0..127 that no sibling uses; kNone (128) when
// all are taken.
uint8_t EnOceanFirstFreeOffset(std::span<const uint8_t> used);
