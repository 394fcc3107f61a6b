/*
 * Decides from a telegram's bits whether it may announce a device, which profile it announces and
 * how that profile reads as text. The functions keep no state and share only the constant tables.
 * EnOceanKeepForLearning relies on the candidate test, and the profile filled by
 * EnOceanTeachInProfile is what EnOceanProfileText looks up. A candidate need not carry a profile:
 * an RPS telegram passes the first test but yields none.
 */
#include "meters/enocean/enocean_learning.h"

#include "meters/enocean/enocean_decode.h"

namespace {

struct TNamed {
  uint32_t id;
  const char* name;
};

// A 4BS teach-in gives eleven bits, at most 0x7FF, so the 0xFFFF row can only match a UTE profile,
// whose manufacturer has two bytes.
constexpr TNamed kManufacturers[] = {
    {0x001, "Peha"},           {0x002, "Thermokon"},          {0x003, "Servodan"},
    {0x004, "EchoFlex Solutions"}, {0x005, "Omnio AG"},       {0x006, "Hardmeier electronics"},
    {0x007, "Regulvar Inc."},  {0x008, "Ad Hoc Electronics"}, {0x009, "Distech Controls"},
    {0x062, "PMDM GmbH"},      {0x06D, "Nexelec"},            {0xFFFF, "---"},
};

constexpr TNamed kGasTypes[] = {{0x01, "CO"}, {0x04, "CO2"}, {0x08, "O2"}, {0x0C, "Propane"}};
constexpr TNamed kPanelTypes[] = {
    {0x01, "Temperature, Setpoint, Turn-switch, Pushbutton"},
    {0x02, "Temperature, Setpoint, Turn-switch, Slide-switch"},
    {0x03, "Temperature, Setpoint"},
    {0x04, "Temperature, Setpoint, Turn-switch"},
    {0x05, "Temperature, Setpoint, Pushbutton"},
    {0x06, "Temperature, Setpoint, Slide-switch"},
    {0x07, "Temperature, Turn-switch"},
    {0x08, "Temperature, Turn-switch, Pushbutton"},
    {0x09, "Temperature, Turn-switch, Slide-switch"},
    {0x10, "Temperature, Humidity, Setpoint, Pushbutton"},
    {0x11, "Temperature, Humidity, Setpoint, Slide-switch"},
    {0x12, "Temperature, Humidity, Setpoint"},
    {0x13, "Temperature, Humidity, Pushbutton"},
    {0x14, "Temperature, Humidity, Slide-switch"},
};
constexpr TNamed kHvacTypes[] = {{0x01, "Battery powered actuator (BI-DIR)"}};
constexpr TNamed kVldSensorTypes[] = {
    {0x30, "Sensor for Smoke, Air quality, Hygrothermal comfort, Temperature and Humidity"}};

// The span only points at a type table, which must therefore live as long as the row. An empty
// span means that no type of this function has a name.
struct TFunction {
  uint32_t func;
  const char* name;
  std::span<const TNamed> types;
};

constexpr TFunction k4bsFunctions[] = {
    {0x02, "Temperature Sensor", {}},
    {0x04, "Temperature & Humidity Sensor", {}},
    {0x05, "Pressure Sensor", {}},
    {0x06, "Light Sensor", {}},
    {0x07, "Occupancy Sensor", {}},
    {0x08, "Light, Temperature & Occupancy Sensor", {}},
    {0x09, "Gas sensor", kGasTypes},
    {0x10, "Room Operating Panel", kPanelTypes},
    {0x20, "HVAC Components", kHvacTypes},
    {0x30, "Digital-Input", {}},
    {0x38, "Central Command", {}},
    {0x3F, "Universal", {}},
};
constexpr TFunction kVldFunctions[] = {{0x14, "Multi Function Sensors", kVldSensorTypes}};

// Returns the first match, so an id should stand once per table. Null means unknown, and the
// callers then leave the name out.
const char* Find(std::span<const TNamed> table, uint32_t id) {
  for (const TNamed& row : table)
    if (row.id == id) return row.name;
  return nullptr;
}

}  // namespace

bool EnOceanTeachInCandidate(const TEnOceanTelegram& t) {
  switch (t.type) {
    case kEnOceanEsp2Rps:
    case kEnOceanRps:
    case kEnOceanVld:
    case kEnOceanUte: return true;
    case kEnOceanEsp21bs:
    // The single data byte of 1BS sits in DB3, the top byte: 0x09000000 has 0x09 there, bit 3 is
    // set, and the telegram is plain data.
    case kEnOcean1bs: return (t.Db(3) & 0x08) == 0;
    case kEnOceanEsp24bs:
    case kEnOcean4bs: return (t.Db(0) & 0x08) == 0;
    default: return false;
  }
}

bool EnOceanKeepForLearning(uint8_t searchMode, bool slotEmpty, const TEnOceanTelegram& telegram) {
  // A filled slot wins over every search mode, so the first telegram kept is not overwritten by
  // later ones.
  if (!slotEmpty) return false;
  return searchMode == kEnOceanSearchAny || (searchMode == kEnOceanSearchTeachIn && EnOceanTeachInCandidate(telegram));
}

bool EnOceanTeachInProfile(const TEnOceanTelegram& t, TEnOceanProfile& profile) {
  if (EnOceanIsTeachInQuery(t)) {
    // Function, type and manufacturer take 6, 7 and 11 bits and cross byte borders. For
    // 0x08280B80, DB3 0x08 >> 2 gives function 0x02, DB2 0x28 >> 3 gives type 0x05, and DB1 gives
    // manufacturer 0x00B. The ESP2 code is stored even for a telegram of type 0xA5, so profiles
    // from both protocols compare equal.
    profile = {kEnOceanEsp24bs, static_cast<uint32_t>(t.Db(3) >> 2),
               static_cast<uint32_t>(((t.Db(3) & 3) << 5) | (t.Db(2) >> 3)),
               static_cast<uint32_t>(((t.Db(2) & 7) << 8) | t.Db(1))};
    return true;
  }
  if (t.type == kEnOceanUte && t.varData.size() >= 7) {
    // Counts payload bytes from 1, so byte(7) is index 6 and needs the length check above.
    const auto byte = [&t](size_t n) { return static_cast<uint8_t>(t.varData[n - 1]); };
    profile = {byte(7), byte(6), byte(5), static_cast<uint32_t>(byte(4) * 256 + byte(3))};
    return true;
  }
  // The caller's profile is left unchanged here.
  return false;
}

std::string EnOceanProfileText(const TEnOceanProfile& profile, std::string_view manufacturerLabel,
                               std::string_view kindLabel) {
  std::string text;
  if (const char* name = Find(kManufacturers, profile.manufacturer)) {
    text.append(manufacturerLabel).append(": ").append(name);
  }
  const std::span<const TFunction> functions =
      profile.rorg == kEnOceanVld ? std::span<const TFunction>(kVldFunctions) : std::span<const TFunction>(k4bsFunctions);
  for (const TFunction& f : functions) {
    if (f.func != profile.func) continue;
    // The separator is needed only when a manufacturer was written before it.
    if (!text.empty()) text += ",  ";
    const char* type = Find(f.types, profile.type);
    // An unknown type adds nothing, but the space after the function name stays.
    text.append(kindLabel).append(": ").append(f.name).append(" ").append(type != nullptr ? type : "");
    break;
  }
  return text;
}

std::string_view EnOceanRadioLevelColour(int level) {
  // Must come first: the marker for "no level" is a high number and would otherwise end up red.
  if (level == kEnOceanNoRadioLevel) return {};
  if (level <= 75) return "00FF00";
  if (level <= 79) return "D5D500";
  return "FF0000";
}
