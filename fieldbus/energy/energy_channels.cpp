/*
 * Describes the energy meter channels by number and reads their values out of a decoded record.
 * The channel number is the row in one constant table, and the value and range functions work out
 * quantity and phase from that number by arithmetic instead of reading the row. Table order and
 * arithmetic must therefore change together. Captions and the renaming of old channel names do
 * read the rows. Nothing here keeps state: results depend on the arguments and the constant
 * tables, and captions also on the dictionary.
 */
#include "fieldbus/energy/energy_channels.h"

#include <cmath>

#include "fieldbus/energy/energy_texts.h"
#include "kernel/lib/dictionary.h"

namespace {

// Rows 0 to 34 come in blocks of five per quantity: single phase, L1, L2, L3, total. Voltage (35
// to 38) and cos phi (39 to 42) have no total, so their blocks hold four, and frequency stands
// alone at 43. Inserting or moving a row shifts the meaning of every later number.
constexpr TEnergyChannel kChannels[kEnergyChannelCount] = {
    {"Active_Energy", 0, 0, 41, 5, 0, kEnergySingle, 0, "Wh"},  // 0
    {"Active_Energy_1", 0, 1, 41, 0, 5, kEnergyThree, 0, "Wh_L1"},  // 1
    {"Active_Energy_2", 0, 2, 50, 0, 6, kEnergyThree, 0, "Wh_L2"},  // 2
    {"Active_Energy_3", 0, 3, 59, 0, 7, kEnergyThree, 0, "Wh_L3"},  // 3
    {"Active_Energy", 0, 4, 69, 0, 8, kEnergyThree, 6, "Wh_Total"},  // 4
    {"Reactive_Energy", 1, 0, 42, 6, 0, kEnergySingle, 0, "varh"},  // 5
    {"Reactive_Energy_1", 1, 1, 42, 0, 10, kEnergyThree, 0, "varh_L1"},  // 6
    {"Reactive_Energy_2", 1, 2, 51, 0, 11, kEnergyThree, 0, "varh_L2"},  // 7
    {"Reactive_Energy_3", 1, 3, 60, 0, 12, kEnergyThree, 0, "varh_L3"},  // 8
    {"Reactive_Energy", 1, 4, 70, 0, 13, kEnergyThree, 8, "varh_Total"},  // 9
    {"Apparent_Energy", 2, 0, 43, 7, 0, kEnergySingle, 0, "VAh"},  // 10
    {"Apparent_Energy_1", 2, 1, 43, 0, 15, kEnergyThree, 0, "VAh_L1"},  // 11
    {"Apparent_Energy_2", 2, 2, 52, 0, 16, kEnergyThree, 0, "VAh_L2"},  // 12
    {"Apparent_Energy_3", 2, 3, 61, 0, 17, kEnergyThree, 0, "VAh_L3"},  // 13
    {"Apparent_Energy", 2, 4, 71, 0, 18, kEnergyThree, 10, "VAh_Total"},  // 14
    {"Active_Power", 3, 0, 46, 9, 0, kEnergySingle, 0, "W"},  // 15
    {"Active_Power_1", 3, 1, 46, 0, 20, kEnergyThree, 0, "W_L1"},  // 16
    {"Active_Power_2", 3, 2, 55, 0, 21, kEnergyThree, 0, "W_L2"},  // 17
    {"Active_Power_3", 3, 3, 64, 0, 22, kEnergyThree, 0, "W_L3"},  // 18
    {"Active_Power", 3, 4, 72, 0, 23, kEnergyThree, 12, "W_Total"},  // 19
    {"Reactive_Power", 4, 0, 47, 10, 0, kEnergySingle, 0, "var"},  // 20
    {"Reactive_Power_1", 4, 1, 47, 0, 25, kEnergyThree, 0, "var_L1"},  // 21
    {"Reactive_Power_2", 4, 2, 56, 0, 26, kEnergyThree, 0, "var_L2"},  // 22
    {"Reactive_Power_3", 4, 3, 65, 0, 27, kEnergyThree, 0, "var_L3"},  // 23
    {"Reactive_Power", 4, 4, 73, 0, 28, kEnergyThree, 14, "var_Total"},  // 24
    {"Apparent_Power", 5, 0, 48, 11, 0, kEnergySingle, 0, "VA"},  // 25
    {"Apparent_Power_1", 5, 1, 48, 0, 30, kEnergyThree, 0, "VA_L1"},  // 26
    {"Apparent_Power_2", 5, 2, 57, 0, 31, kEnergyThree, 0, "VA_L2"},  // 27
    {"Apparent_Power_3", 5, 3, 66, 0, 32, kEnergyThree, 0, "VA_L3"},  // 28
    {"Apparent_Power", 5, 4, 74, 0, 33, kEnergyThree, 16, "VA_Total"},  // 29
    {"Current", 6, 0, 45, 13, 0, kEnergySingle, 0, "A"},  // 30
    {"Current_1", 6, 1, 45, 0, 35, kEnergyThree, 0, "A_L1"},  // 31
    {"Current_2", 6, 2, 54, 0, 36, kEnergyThree, 0, "A_L2"},  // 32
    {"Current_3", 6, 3, 63, 0, 37, kEnergyThree, 0, "A_L3"},  // 33
    {"Current", 6, 4, 68, 0, 38, kEnergyThree, 18, "A_Total"},  // 34
    {"Voltage", 7, 0, 44, 14, 0, kEnergySingle, 0, "V"},  // 35
    {"Voltage_1", 7, 1, 44, 0, 40, kEnergyThree, 20, "V_L1"},  // 36
    {"Voltage_2", 7, 2, 53, 0, 41, kEnergyThree, 0, "V_L2"},  // 37
    {"Voltage_3", 7, 3, 62, 0, 42, kEnergyThree, 22, "V_L3"},  // 38
    {"Cos_Phi", 8, 0, 49, 15, 0, kEnergySingle, 0, "CosPhi"},  // 39
    {"Cos_Phi_1", 8, 1, 49, 0, 44, kEnergyThree, 0, "CosPhi_L1"},  // 40
    {"Cos_Phi_2", 8, 2, 58, 0, 45, kEnergyThree, 0, "CosPhi_L2"},  // 41
    {"Cos_Phi_3", 8, 3, 67, 0, 46, kEnergyThree, 0, "CosPhi_L3"},  // 42
    {"Frequency", 9, 0, 40, 16, 48, kEnergyBoth, 24, "Hz"},  // 43
};

// Indexed directly by a row's Kind, so the order must follow the second column of the channel
// table, and Kind must stay within 0 to 9.
constexpr uint32_t kCaptionOfKind[10] = {
    kTextNemEa, kTextNemEr, kTextNemEs, kTextNemPa,  kTextNemPr,
    kTextNemPs, kTextNemI,  kTextNemU,  kTextNemCos, kTextNemFreq,
};

// Maxima of the range table by row (below) and column (sensor types 1..5,
// meter loops 0..2); every minimum is 0 but the frequency's.
enum TRangeRow { kRowPower, kRowTotalPower, kRowCurrent, kRowTotalCurrent, kRowCount };
// The total rows are three times the phase rows, e.g. 8500 gives 25500 and 32 gives 96; change
// them in pairs. Columns 5 to 7 repeat the powers of columns 1 to 3, but not all of their
// currents.
constexpr double kRangeMax[kRowCount][8] = {
    {8500, 18600, 66300, 530000, 530000, 18600, 66300, 530000},
    {25500, 55800, 198900, 1590000, 1590000, 55800, 198900, 1590000},
    {32, 70, 250, 2000, 2000, 90, 500, 2000},
    {96, 210, 750, 6000, 6000, 270, 1500, 6000},
};

// The length check comes first so that b[i] stays in range. Only a to z are folded, whatever the
// locale; other bytes must match exactly.
bool SameIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'a' && x <= 'z') x = char(x - 32);
    if (y >= 'a' && y <= 'z') y = char(y - 32);
    if (x != y) return false;
  }
  return true;
}

double PhaseQuantity(const TEnergyPhaseBlock& b, int quantity) {
  switch (quantity) {
    case 0:
      return b.ActiveEnergy;
    case 1:
      return b.ReactiveEnergy;
    case 2:
      return b.ApparentEnergy;
    case 3:
      return b.ActivePower;
    case 4:
      return b.ReactivePower;
    case 5:
      return b.ApparentPower;
    case 6:
      return b.Current;
    case 7:
      return b.Voltage;
    default:
      return b.CosPhi;
  }
}

}  // namespace

// A number out of range yields row 0 rather than an error, so a caller that must tell the two
// apart has to check the number itself.
const TEnergyChannel& EnergyChannel(int n) {
  return kChannels[n >= 0 && n < kEnergyChannelCount ? n : 0];
}

// Channel 7 has kind 1 and phase 2, so it gets the kTextNemEr text followed by " L2". Phase 0 adds
// no suffix.
std::string EnergyChannelCaption(int n) {
  const TEnergyChannel& c = EnergyChannel(n);
  std::string caption = Lang(kCaptionOfKind[c.Kind]);
  if (c.Phase >= 1 && c.Phase <= 3) {
    caption += " L" + std::to_string(c.Phase);
  } else if (c.Phase == 4) {
    caption += " " + Lang(kTextNemTotale);
  }
  return caption;
}

bool EnergyChannelIsEnergy(int n) { return n >= 0 && n < 15; }

// Expects the phase's flags already shifted down to bits 4 to 6. One code is returned, the highest
// set bit winning: 0x30 gives current absent, not CT reversed.
uint8_t PhaseStatusCode(uint16_t shifted) {
  if (shifted & 0x40) return kPhaseVoltageFault;
  if (shifted & 0x20) return kPhaseCurrentAbsent;
  if (shifted & 0x10) return kPhaseCtReversed;
  return kPhaseOk;
}

uint32_t PhaseStatusTextId(uint8_t code) {
  switch (code) {
    case kPhaseVoltageFault:
      return kTextNemVoltageFault;
    case kPhaseCurrentAbsent:
      return kTextNemCurrentAbsent;
    case kPhaseCtReversed:
      return kTextNemCtReversed;
    default:
      return kTextNemPhaseOk;
  }
}

// The phase argument counts only for single-phase channels; the others carry their phase in the
// number. Channel 22 gives quantity 22 / 5 = 4 and sub 22 % 5 = 2, the reactive power of phase 2,
// held in Phases[1]. Unknown channels and phases read as 0.
double EnergyChannelValue(const TEnergyRecord& record, int n, int phase) {
  if (n == 43) return record.Frequency;
  if (n < 0 || n > 43) return 0;
  int quantity = 0;
  int sub = 0;  // 0 the single phase, 1..3 a phase, 4 the total
  if (n < 35) {
    quantity = n / 5;
    sub = n % 5;
  } else if (n < 39) {
    quantity = 7;
    sub = n - 35;
  } else {
    quantity = 8;
    sub = n - 39;
  }
  // Only the blocks of five reach sub 4, so quantity is 0 to 6 here. Powers start at quantity 3,
  // hence the offset: channel 24 has quantity 4 and reads TotalPower[1].
  if (sub == 4) {
    if (quantity <= 2) return record.TotalEnergy[size_t(quantity)];
    if (quantity <= 5) return record.TotalPower[size_t(quantity - 3)];
    return record.TotalCurrent;
  }
  const int p = sub == 0 ? phase : sub;
  if (p < 1 || p > 3) return 0;
  return PhaseQuantity(record.Phases[size_t(p - 1)], quantity);
}

// Both bounds are zeroed before the checks, so they are 0 when false is returned, as for the
// energy channels, which have no range. Channel 19 in column 1 leaves 4 modulo 5, takes the total
// power row and gets 55800.
bool EnergyChannelRange(int n, int column, double& minimum, double& maximum) {
  minimum = maximum = 0;
  if (n < 15 || n > 43 || column < 0 || column > 7) return false;
  if (n == 43) {
    minimum = 49;
    maximum = 51;
  } else if (n >= 39) {
    maximum = 1;
  } else if (n >= 35) {
    // The tests run from the highest number down, each relying on those above it; the total
    // current, 34, must be caught before the phase currents from 30.
    maximum = 265;
  } else if (n == 34) {
    maximum = kRangeMax[kRowTotalCurrent][column];
  } else if (n >= 30) {
    maximum = kRangeMax[kRowCurrent][column];
  } else {
    maximum = kRangeMax[n % 5 == 4 ? kRowTotalPower : kRowPower][column];
  }
  return true;
}

// The name is cut to the maximum length before comparing, and the result is cut to the same
// length. The first matching row wins, and current is left untouched when none matches.
bool EnergyRenameOldChannel(std::string_view name, std::string& current) {
  name = name.substr(0, kEnergyChannelNameMax);
  for (const TEnergyChannel& c : kChannels) {
    if (SameIgnoringAsciiCase(name, c.OldName)) {
      current = std::string(c.Name.substr(0, kEnergyChannelNameMax));
      return true;
    }
  }
  return false;
}
