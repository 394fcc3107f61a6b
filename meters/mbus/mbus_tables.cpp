/*
 * Turns one value information code into a description, a scale and a unit, or for a VIFE into a
 * unit suffix and a factor. Each of the four public lookups first drops bit 7, so the raw byte
 * with its extension bit may be passed. The primary and FB lookups choose by code ranges and share
 * the temperature groups, while the FD lookup joins a description table built at compile time with
 * a unit and a scale worked out apart. No state is kept, and the texts returned are views of
 * constants that live as long as the program. The descriptions are also the keys of the dictionary
 * rows in mbus_texts.cpp, so a text changed here must change there too.
 */
#include "meters/mbus/mbus_tables.h"

#include <array>
#include <cmath>

namespace {

constexpr std::string_view kReserved = "Reserved";
constexpr std::string_view kCubicMetre = "m\xB3";
// The literal is split because C is a hex digit: written as one, the escape would swallow it.
// "m\xB3/h" needs no split, since a slash ends the escape.
constexpr std::string_view kCelsius = "\xB0" "C";
// The order is the code's bits 1-0, from 0 for seconds to 3 for days.
constexpr std::array<std::string_view, 4> kDurationUnits{"Sec.", "Min.", "H.", "/Day"};

double Pow10(int n) { return std::pow(10.0, n); }
// n: the code's bits 2-0 in groups of eight, bits 1-0 in groups of four.
int N8(uint8_t code) { return code & 7; }
int N4(uint8_t code) { return code & 3; }

// Takes only codes 0x58 to 0x67, which both callers check first; any higher code would come out as
// an outside temperature. Each quantity has four codes, from thousandths to units: 0x5A has bits
// 1-0 equal to 2, so the scale is 0.1 and a raw 212 reads 21.2.
TMBusVifEntry Temperatures(uint8_t code) {
  const double scale = Pow10(N4(code) - 3);
  if (code < 0x5C) return {"Temperature", scale, kCelsius};
  if (code < 0x60) return {"Return Temperature", scale, kCelsius};
  if (code < 0x64) return {"Temperature Difference", scale, "K"};
  return {"Outside temperature", scale, kCelsius};
}

}  // namespace

// Each test gives only the upper bound of its range and relies on the tests above having taken the
// lower codes, so the order of the lines matters.
TMBusVifEntry MBusPrimaryVif(uint8_t code) {
  code &= 0x7F;
  if (code < 0x08) return {"Energy", Pow10(N8(code) - 3), "Wh"};
  if (code < 0x10) return {"Energy", Pow10(N8(code)), "J"};
  // Code 0x13 has bits 2-0 equal to 3, so the scale is 10^-3 and a raw 10000 is 10 cubic metres.
  if (code < 0x18) return {"Volume", Pow10(N8(code) - 6), kCubicMetre};
  if (code < 0x20) return {"Mass", Pow10(N8(code) - 3), "Kg"};
  if (code < 0x24) return {"Duration", 1, kDurationUnits[N4(code)]};
  // Operating time in minutes is "Min." like every other duration, not the
  // "Minimum" of a statistics label.
  if (code < 0x28) return {"Operating Time", 1, kDurationUnits[N4(code)]};
  if (code < 0x30) return {"Power", Pow10(N8(code) - 3), "W"};
  if (code < 0x38) return {"Power", Pow10(N8(code)), "J/h"};
  if (code < 0x40) return {"Volume Flow", Pow10(N8(code) - 6), "m\xB3/h"};
  if (code < 0x48) return {"Volume Flow", Pow10(N8(code) - 7), "m\xB3/min"};
  if (code < 0x50) return {"Volume Flow", Pow10(N8(code) - 9), "m\xB3/s"};
  if (code < 0x58) return {"Mass Flow", Pow10(N8(code) - 3), "Kg/h"};
  if (code < 0x68) return Temperatures(code);
  if (code < 0x6C) return {"Pressure", Pow10(N4(code) - 3), "Bar"};
  if (code < 0x6E) return {"Date", 1, {}};
  if (code == 0x6E) return {"H.C.A.", 1, {}};
  // Only 0x6F gets here, as 0x6E has returned just above.
  if (code < 0x70) return {kReserved, 1, {}};
  if (code < 0x74) return {"Average Duration", 1, kDurationUnits[N4(code)]};
  if (code < 0x78) return {"Current Duration", 1, kDurationUnits[N4(code)]};
  if (code == 0x78) return {"Fabrication number", 1, {}};
  if (code == 0x7A) return {"Address", 1, {}};
  // Left for 0x79 and 0x7B to 0x7F. The extension marks 0xFB and 0xFD land here once masked, so
  // the code that follows them has to go to MBusFbVif or MBusFdVif instead.
  return {kReserved, 1, {}};
}

TMBusVifEntry MBusFbVif(uint8_t code) {
  code &= 0x7F;
  // Picks the decade within a pair of codes: 0x00 counts in 0.1 MWh and 0x01 in whole MWh, 0x10 in
  // 100 cubic metres and 0x11 in 1000.
  const int n1 = code & 1;
  switch (code) {
    case 0x00: case 0x01: return {"Energy", Pow10(n1 - 1), "MWh"};
    case 0x08: case 0x09: return {"Energy", Pow10(n1 - 1), "GJ"};
    case 0x10: case 0x11: return {"Volume", Pow10(n1 + 2), kCubicMetre};
    case 0x18: case 0x19: return {"Mass", Pow10(n1 + 2), "T"};
    case 0x21: return {"Volume", 0.1, "feet\xB3"};
    case 0x22: return {"Volume", 0.1, "Gallon"};
    case 0x23: return {"Flow", 1, "Gallon"};
    case 0x24: return {"Volume", 0.001, "Gallon/Min"};
    case 0x25: return {"Volume", 1, "Gallon/Min"};
    case 0x26: return {"Volume", 1, "Gallon/H"};
    case 0x28: case 0x29: return {"Power", Pow10(n1 - 1), "MW"};
    case 0x30: case 0x31: return {"Power", Pow10(n1 - 1), "GJ/h"};
    default: break;
  }
  // The switch has no case from 0x58 up, so these ranges are reached through its default. Codes
  // between them, such as 0x68 to 0x6F, end as reserved.
  if (code >= 0x58 && code < 0x68) return Temperatures(code);
  if (code >= 0x70 && code < 0x74) return {"Temperature Limit", Pow10(N4(code) - 3), "\xB0" "F"};
  if (code >= 0x74 && code < 0x78) return {"Temperature Limit", Pow10(N4(code) - 3), kCelsius};
  // No upper bound is needed, because the mask keeps the code at 0x7F or below.
  if (code >= 0x78) return {"Cumul count max power", Pow10(N8(code) - 3), "W"};
  return {kReserved, 1, {}};
}

namespace {

// Filled with the reserved text first, so a code that no line below names still has a description.
// As it is evaluated at compile time, an index past 0x7F stops the build.
constexpr std::array<std::string_view, 0x80> kFdDescriptions = [] {
  std::array<std::string_view, 0x80> d{};
  for (auto& text : d) text = kReserved;
  auto range = [&d](int from, int to, std::string_view text) {
    for (int i = from; i <= to; ++i) d[static_cast<size_t>(i)] = text;
  };
  range(0x00, 0x03, "Credit");
  range(0x04, 0x07, "Flow");
  constexpr std::string_view singles[] = {
      "Number of accesses", "Medium", "Manufacturer", "Parameter Set Identification", "Release",
      "Hardware Version", "Firmware Version", "Software Version", "Customer Location", "User",
      "User Access Code", "Operator Access Code", "System Operator Access Code", "Developer Access Code",
      "Password", "Error Flags", "Error Mask"};
  // The position in the list is the code: 17 texts fill 0x08 to 0x18, with "Password" at index 14
  // giving 0x16. A text inserted in the middle would shift the meaning of those after it.
  for (size_t i = 0; i < std::size(singles); ++i) d[0x08 + i] = singles[i];
  d[0x1A] = "Output";
  d[0x1B] = "Input";
  d[0x1C] = "BaudRate";
  d[0x1D] = "Response Delay Time";
  d[0x20] = "First Storage Number";
  d[0x21] = "Last Storage Number";
  d[0x22] = "Size of Storage block";
  range(0x24, 0x29, "Storage Interval");
  range(0x2C, 0x2F, "Duration since last stockage");
  d[0x30] = "Start of tariff";
  range(0x31, 0x33, "Duration of tariff");
  range(0x34, 0x39, "Period of tariff");
  range(0x40, 0x4F, "Tension");
  range(0x50, 0x5F, "Intensity");
  constexpr std::string_view counters[] = {
      "Reset Counter", "Cumulation Counter", "Control Signal", "Day", "Week Number",
      "Time point of day change", "State of Parameter Activation", "Special supplier information"};
  // Eight texts fill 0x60 to 0x67, right up to the range that starts at 0x68.
  for (size_t i = 0; i < std::size(counters); ++i) d[0x60 + i] = counters[i];
  range(0x68, 0x6B, "Duration since last cumulation");
  range(0x6C, 0x6F, "Operating Time battery");
  d[0x70] = "Date of battery change";
  d[0x71] = "Puissance signal radio";
  d[0x74] = "Dur\xE9" "e de vie r\xE9" "siduelle";
  return d;
}();

// Each array is indexed from the first code of its range, so a range and the length of its array
// must change together. Codes without a unit give an empty view, as do 0x24 and 0x29 at the ends
// of the storage intervals.
std::string_view FdUnit(uint8_t code) {
  static constexpr std::string_view kStorage[] = {{}, "Sec.", "Min.", "H.", "/Day", {}};
  static constexpr std::string_view kTariff[] = {"Min.", "H.", "/Day"};
  static constexpr std::string_view kPeriod[] = {"Sec.", "Min.", "H.", "/Day", "/Month", "/Year"};
  static constexpr std::string_view kLong[] = {"H.", "/Day", "/Month", "/Year"};
  if (code < 0x08) return "$";
  if (code >= 0x24 && code <= 0x29) return kStorage[code - 0x24];
  if (code >= 0x2C && code <= 0x2F) return kDurationUnits[code - 0x2C];
  if (code >= 0x31 && code <= 0x33) return kTariff[code - 0x31];
  if (code >= 0x34 && code <= 0x39) return kPeriod[code - 0x34];
  if (code >= 0x40 && code <= 0x4F) return "V";
  if (code >= 0x50 && code <= 0x5F) return "A";
  // Two quantities of four codes share this array. Both start on a multiple of four, so bits 1-0
  // select the unit: 0x69 and 0x6D are both in days.
  if (code >= 0x68 && code <= 0x6F) return kLong[code & 3];
  if (code == 0x71) return "dBm";
  return {};
}

// Voltages start at 10^-9 and currents at 10^-12, one decade per code: 0x46 is 10^-3 V, 0x49 is 1
// V, and 0x5C is 1 A.
double FdScale(uint8_t code) {
  if (code < 0x08) return Pow10(N4(code) - 3);
  if (code >= 0x40 && code <= 0x4F) return Pow10((code & 0xF) - 9);
  if (code >= 0x50 && code <= 0x5F) return Pow10((code & 0xF) - 12);
  return 1;
}

}  // namespace

TMBusVifEntry MBusFdVif(uint8_t code) {
  code &= 0x7F;
  // The mask above keeps the index inside the table's 0x80 entries.
  return {kFdDescriptions[code], FdScale(code), FdUnit(code)};
}

TMBusVifeEntry MBusVife(uint8_t code) {
  static constexpr std::string_view kSuffixes[] = {
      "/sec", "/min", "/h", "/Day", "/Week", "/Month", "/Year", "/measure",
      "(Input pulse on canal 0)", "(Input pulse on canal 1)", "(Output pulse on canal 0)",
      "(Output pulse on canal 1)", "/L", "/m\xB3", "/Kg", "/K", "/kWh", "/GJ", "/kWh", "/K*L", "/V", "/A",
      "*sek", "*sek/V", "*sek/A", "(Date of beginning)"};
  // The empty places hold 0x44, 0x45, 0x4C and 0x4D, so that the texts after them stay at their
  // codes; these four add no suffix.
  static constexpr std::string_view kLimits[] = {
      "(Low limit)", "(Number of underflows)", "(Date of start of first underflow)",
      "(Date of end of first underflow)", {}, {}, "(Date of start of last underflow)",
      "(Date of end of last underflow)", "(High limit)", "(Number of overflows)",
      "(Date of start of first overflow)", "(Date of end of first overflow)", {}, {},
      "(Date of start of last overflow)", "(Date of end os last overflow)"};
  static constexpr std::string_view kLengths[] = {
      "(Length of first underflow)", "(Length of last underflow)", "(Length of first overflow)",
      "(Length of last overflow)"};
  code &= 0x7F;
  if (code >= 0x20 && code <= 0x39) return {kSuffixes[code - 0x20], 1};
  if (code >= 0x40 && code <= 0x4F) return {kLimits[code - 0x40], 1};
  // Four codes in a row share a text: 0x5A is 10 past the start, and 10 / 4 gives index 2, the
  // first overflow.
  if (code >= 0x50 && code <= 0x5F) return {kLengths[(code - 0x50) / 4], 1};
  if (code >= 0x60 && code <= 0x67) return {"Duration", 1};
  if (code >= 0x6A && code <= 0x6D) return {"Date", 1};
  // These codes only rescale and add no suffix: 0x73 multiplies by 10^-3, and 0x76 by 1.
  if (code >= 0x70 && code <= 0x77) return {{}, Pow10(N8(code) - 6)};
  if (code >= 0x78 && code <= 0x7B) return {{}, Pow10(N4(code) - 3)};
  if (code == 0x7D) return {{}, 1000};
  // An unknown code gives an empty suffix and the default factor 1, which leaves unit and scale as
  // they were.
  return {};
}
