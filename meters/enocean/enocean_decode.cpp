/*
 * Converts between raw telegram bytes and the values the device nodes hold. A telegram type is
 * first reduced to its ESP2 code and matched to a class row; the class id then picks the byte
 * formula, and manual forcing, inversion, offset or fall-back are applied to the result in a
 * separate step. Apart from TEnOceanRocker, which keeps button states and pulse deadlines, the
 * functions hold no state: the 4BS contact decoder updates variables owned by its caller. The
 * valve functions work both ways, encoding a command and decoding a status.
 */
#include "meters/enocean/enocean_decode.h"

#include <algorithm>

#include "kernel/lib/number_text.h"

namespace {

// Some labels are split into adjacent literals because a hex escape takes every hex digit that
// follows: "\xE9" directly before "e", or "\xB0" before "C", would be read as one longer escape.
// Keep the splits when editing.
constexpr TEnOceanClassRow kClasses[] = {
    {kEnOceanRocker, "TNodRessIEEOM_BrixClick", "(F6-02-03) Interrupteur \xE0 bascule", 5, EEnOceanFamily::Rocker},
    {kEnOceanContact1bs, "TNodRessIEEOM_SRW01", "(D5-00-01) Entr\xE9" "e contact simple", 6, EEnOceanFamily::Contact},
    {kEnOceanTemp0to40, "TNodRessIEEOM_SR04", "(A5-02-05) Sonde de temp\xE9rature 0...40\xB0" "C", 7,
     EEnOceanFamily::Temperature},
    {kEnOceanTempMinus20, "TNodRessIEEOM_SR65", "(A5-02-14) Sonde de temp\xE9rature -20...60\xB0" "C", 7,
     EEnOceanFamily::Temperature},
    {kEnOceanTemp10to90, "TNodRessIEEOM_SR65VFG", "(A5-02-17) Sonde de temp\xE9rature 10...90\xB0" "C", 7,
     EEnOceanFamily::Temperature},
    {kEnOceanLight, "TNodRessIEEOM_SR65LI", "(A5-06-01) Sonde de luminosit\xE9 300...60000lx", 7,
     EEnOceanFamily::Light},
    {kEnOceanContact4bs, "TNodRessIEEOM_SR65DI", "(A5-30-01) Entr\xE9" "e contact simple", 7, EEnOceanFamily::Contact},
    {kEnOceanTempHumidity, "TNodRessIEEOM_SR04rh", "(A5-04-01) Sonde de temp\xE9rature 0...40\xB0" "C et humidit\xE9", 7,
     EEnOceanFamily::Temperature},
    {kEnOceanTempSetPoint, "TNodRessIEEOM_SR04P", "(A5-10-01) Sonde de temp\xE9rature & Consigne", 7,
     EEnOceanFamily::Temperature},
    {kEnOceanMotion, "TNodRessIEEOM_SRMDS", "(A5-08-01) Sonde de luminosit\xE9 et pr\xE9sence", 7,
     EEnOceanFamily::Contact},
    {kEnOceanTempCo2, "TNodRessIEEOM_SR04CO2", "(A5-09-04) Sonde de temp\xE9rature et CO2", 7,
     EEnOceanFamily::Temperature},
    {kEnOceanTempCo2Rh, "TNodRessIEEOM_SR04CO2rH", "(A5-09-04) Sonde de temp\xE9rature, humidit\xE9 et CO2", 7,
     EEnOceanFamily::Temperature},
};

// Index 3 is the most significant byte; the cast drops everything above the wanted eight bits. For
// 0x0A1B2C3D, index 2 gives 0x1B.
uint8_t Db(uint32_t data, int index) { return static_cast<uint8_t>(data >> (8 * index)); }

}  // namespace

std::span<const TEnOceanClassRow> EnOceanClasses() { return kClasses; }

// The pointer refers to the static table, so it stays valid and callers must not free it; null
// means an unknown id.
const TEnOceanClassRow* EnOceanClassById(uint16_t classId) {
  for (const TEnOceanClassRow& row : kClasses)
    if (row.classId == classId) return &row;
  return nullptr;
}

// ESP3 and ESP2 codes of one telegram kind fold into the ESP2 code, so a class row needs a single
// expected value whichever protocol the receiver speaks.
uint8_t EnOceanOrgOf(uint8_t type) {
  switch (type) {
    case kEnOceanRps:
    case kEnOceanEsp2Rps: return kEnOceanEsp2Rps;
    case kEnOcean1bs:
    case kEnOceanEsp21bs: return kEnOceanEsp21bs;
    case kEnOcean4bs:
    case kEnOceanEsp24bs: return kEnOceanEsp24bs;
    default: return 0;
  }
}

bool EnOceanClassAccepts(const TEnOceanClassRow& row, uint8_t telegramType) {
  return row.expectedOrg != 0 && EnOceanOrgOf(telegramType) == row.expectedOrg;
}

// Takes 64 bits so that a value too large for int32_t is clamped before the narrowing cast instead
// of wrapping.
int32_t EnOceanClampWatchDog(int64_t seconds) {
  return static_cast<int32_t>(std::clamp<int64_t>(seconds, kEnOceanWatchDogMin, kEnOceanWatchDogMax));
}

std::string EnOceanAddressText(uint32_t id) { return IntToHexText(id, 8); }

uint32_t EnOceanAddressFromText(std::string_view text) { return HexTextToInt(text); }

std::string EnOceanRadioLevelText(int level) {
  if (level == kEnOceanNoRadioLevel) return "?";
  return "-" + std::to_string(level) + " dBm";
}

bool EnOceanUnconnected(uint32_t lastRxUtc, int32_t watchDog, uint32_t nowUtc) {
  // The sum is made in 64 bits so that it cannot wrap. The comparison is strict: with a watchdog
  // of 600, a point is still connected at exactly 600 s and unconnected at 601.
  return static_cast<int64_t>(lastRxUtc) + watchDog < static_cast<int64_t>(nowUtc);
}

int EnOceanRockerButton(uint8_t dataByte, uint8_t status) {
  if ((status & 0x30) != 0x30) return -1;
  switch (dataByte) {
    case 0x30: return 0;
    case 0x10: return 1;
    case 0x70: return 2;
    case 0x50: return 3;
    default: return -1;
  }
}

void TEnOceanRocker::Press(int button, uint32_t uptimeS) {
  if (button < 0 || button > 3) return;
  const size_t b = static_cast<size_t>(button);
  switch (mode) {
    case kEnOceanPulse1s:
    case kEnOceanPulse5s:
      on[b] = true;
      // Uptime counts whole seconds, so a press may come late within its second. The extra second
      // guarantees the full pulse: a 1 s press at 100 is due at 102, which is between 1 and 2 s
      // later.
      dueS[b] = uptimeS + (mode == kEnOceanPulse1s ? 2 : 6);
      return;
    case kEnOceanOneOfFour:
      // Clearing all four before the pressed one is set means a repeated press leaves its button
      // on rather than toggling it.
      on.fill(false);
      break;
    default:
      on[b ^ 1] = false;  // A with B, C with D
      break;
  }
  on[b] = true;
  // Zero disarms the deadline, so Tick leaves this button on until another press or a mode change.
  dueS[b] = 0;
}

bool TEnOceanRocker::Tick(uint32_t uptimeS) {
  bool fell = false;
  for (size_t b = 0; b < 4; ++b) {
    if (dueS[b] == 0 || uptimeS < dueS[b]) continue;
    dueS[b] = 0;
    // Accumulates over the loop, since several pulses can end in one tick and a later button must
    // not hide an earlier one.
    fell = fell || on[b];
    on[b] = false;
  }
  return fell;
}

void TEnOceanRocker::SetMode(uint8_t newMode) {
  // Modes above the last one become the pairs mode; states and deadlines are cleared so that no
  // pulse from the old mode survives.
  mode = std::min<uint8_t>(newMode, kEnOceanPairsAbCd);
  on.fill(false);
  dueS.fill(0);
}

bool EnOceanContact1bsOpen(uint8_t dataByte) { return (dataByte & 0x01) == 0; }

// Values inside a dead band match neither comparison and leave the caller's variable as it was.
// The caller must therefore pass the previous states in, not fresh ones: DB1 196 stays open after
// 197 but stays closed after 194.
void EnOceanContact4bsDecode(uint32_t data, bool& open, bool& lowBattery) {
  if (Db(data, 2) > 120) lowBattery = false;
  if (Db(data, 2) < 120) lowBattery = true;
  if (Db(data, 1) > 196) open = true;
  if (Db(data, 1) < 195) open = false;
}

bool EnOceanMotionDetected(uint32_t data) { return (Db(data, 0) & 0x02) == 0; }
double EnOceanMotionBrightness(uint32_t data) { return Db(data, 2) * 512.0 / 255.0; }
double EnOceanMotionSupplyVolts(uint32_t data) { return Db(data, 3) * 512.0 / 255.0 / 100.0; }

bool EnOceanContactValue(uint8_t manual, bool invert, bool raw) {
  if (manual == kEnOceanForcedOn) return true;
  if (manual == kEnOceanForcedOff) return false;
  // Inequality acts as a conditional inversion; the forced values above are returned before it and
  // are never inverted.
  return raw != invert;
}

double EnOceanMeasuredTemperature(uint16_t classId, uint32_t data) {
  const double db1 = Db(data, 1);
  switch (classId) {
    case kEnOceanTemp0to40:
    // These sensors count downwards: DB1 255 is the bottom of the range and 0 the top, so 128
    // gives 127 * 40 / 255, about 19.9. The humidity and CO2 classes below count upwards.
    case kEnOceanTempSetPoint: return (255 - db1) * 40.0 / 255.0;
    case kEnOceanTempMinus20: return -20 + (255 - db1) * 80.0 / 255.0;
    case kEnOceanTemp10to90: return 10 + (255 - db1) * 80.0 / 255.0;
    case kEnOceanTempHumidity: return db1 * 40.0 / 250.0;
    case kEnOceanTempCo2:
    case kEnOceanTempCo2Rh: return db1 * 51.0 / 255.0;
    default: return 0;
  }
}

double EnOceanSetPoint(double spMin, double spMax, uint32_t data) {
  return spMin + (spMax - spMin) * Db(data, 2) / 255.0;
}

double EnOceanHumidity(uint16_t classId, uint32_t data) {
  if (classId == kEnOceanTempCo2Rh) return Db(data, 3) * 100.0 / 200.0;
  return Db(data, 2) * 100.0 / 250.0;
}

int32_t EnOceanCo2(uint32_t data) { return FloatToIntSat(Db(data, 2) * 2550.0 / 255.0); }

double EnOceanTemperatureValue(const TEnOceanAnalogInputs& in) {
  double value = in.measured + in.offset;
  // Any nonzero manual code forces the value here, unlike contacts, where on and off differ. The
  // offset corrects only the measurement, not a forced or fall-back value.
  if (in.manual != kEnOceanAuto)
    value = in.manualValue;
  else if (in.unconnected && in.fallbackLinked)
    value = in.fallback;
  return RoundFloat(1, value);
}

double EnOceanIlluminance(uint32_t data) {
  // DB1 carries the wide range and wins whenever it is nonzero; only at zero is DB2's finer range
  // used.
  if (Db(data, 1) != 0) return 600 + Db(data, 1) * 59400.0 / 255.0;
  return 300 + Db(data, 2) * 29700.0 / 255.0;
}

std::array<uint8_t, 4> EnOceanValveCommandBytes(const TEnOceanValveCommand& c) {
  std::array<uint8_t, 4> db{};
  const auto temperatureByte = [](double celsius) {
    // 21.0 scales to 133.875, plus 0.5 is 134.375, giving byte 134. At 40.0 the sum is 255.5, and
    // the outer clamp keeps the result within a byte.
    return static_cast<uint8_t>(std::clamp(FloatToIntSat(std::clamp(celsius, 0.0, 40.0) * 255.0 / 40.0 + 0.5), 0, 255));
  };
  db[0] = c.spKind ? temperatureByte(c.setPoint) : static_cast<uint8_t>(std::clamp(FloatToIntSat(c.setPoint), 0, 255));
  // The measure is sent inverted: 20.0 encodes as 128 and goes out as 127. Without a measure the
  // byte is 255, the same as for 0 degrees.
  db[1] = c.hasMeasure ? static_cast<uint8_t>(255 - temperatureByte(c.measure)) : 255;
  uint8_t bits = 0;
  if (c.spKind) bits |= 0x04;
  if (c.manuPos == 1) bits |= 0x21;
  if (c.manuPos == 2) bits |= 0x11;
  if (c.summerMode) bits |= 0x08;
  if (c.changeOver) bits |= 0x02;
  db[2] = bits;
  db[3] = 0x08;
  return db;
}

TEnOceanValveStatus EnOceanValveStatus(uint32_t data) {
  TEnOceanValveStatus s;
  s.valve = std::min<int>(Db(data, 3), 100);
  // This bit reports a good battery, so its absence means low; the other flags are set when their
  // condition holds.
  s.lowBattery = (Db(data, 2) & 0x10) == 0;
  s.windowOpen = (Db(data, 2) & 0x02) != 0;
  s.valveFault = (Db(data, 2) & 0x01) != 0;
  s.tempFault = (Db(data, 2) & 0x04) != 0;
  s.temperature = Db(data, 1) * 40.0 / 255.0;
  return s;
}

uint8_t EnOceanFirstFreeOffset(std::span<const uint8_t> used) {
  std::array<bool, 128> taken{};
  for (uint8_t u : used)
    if (u < taken.size()) taken[u] = true;
  for (size_t i = 0; i < taken.size(); ++i)
    if (!taken[i]) return static_cast<uint8_t>(i);
  return 128;
}
