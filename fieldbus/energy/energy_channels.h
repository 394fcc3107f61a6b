// The 44 channels of an energy node, the measurement record a measuring
// device hands to its energy nodes, and the fixed tables that go with them
// (ranges of the instant values, names of older structure files).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr int kEnergyChannelCount = 44;
inline constexpr size_t kEnergyChannelNameMax = 19;

enum : uint8_t {
  kEnergySingle = 1,  // applies to a single-phase node
  kEnergyThree = 2,   // applies to a three-phase node
  kEnergyBoth = 3,
};

struct TEnergyChannel {
  std::string_view Name;
  uint8_t Kind;       // the imported measurement's kind (import_measure.h)
  uint8_t Phase;      // caption suffix: 0 none, 1..3 " Ln", 4 the total
  int32_t Property;   // the node's property number
  int16_t PosSingle;  // pin position in a single-phase node
  int16_t PosThree;   // pin position in a three-phase node
  uint8_t AppliesTo;  // kEnergySingle, kEnergyThree or kEnergyBoth
  int16_t PosDelta;   // pin position under delta wiring; 0: not offered there
  std::string_view OldName;
};

const TEnergyChannel& EnergyChannel(int n);
// "Energie Active L1", "Energie Active Totale", ... in the user's language.
std::string EnergyChannelCaption(int n);
bool EnergyChannelIsEnergy(int n);

// One phase of a measurement record.
struct TEnergyPhaseBlock {
  double ActiveEnergy = 0;    // Wh
  double ReactiveEnergy = 0;  // varh
  double ApparentEnergy = 0;  // VAh
  double Voltage = 0;         // V
  double Current = 0;         // A
  double ActivePower = 0;     // W
  double ReactivePower = 0;   // var
  double ApparentPower = 0;   // VA
  double CosPhi = 0;
};

// What a measuring device hands to its energy nodes per exchange. The
// flags of phase p are bits 4p (CT reversed), 4p+1 (current absent) and
// 4p+2 (voltage fault) of Status.
struct TEnergyRecord {
  uint8_t Quality = 0;
  uint16_t Status = 0;
  double Frequency = 0;
  double TotalCurrent = 0;
  std::array<double, 3> TotalEnergy{};  // active, reactive, apparent
  std::array<double, 3> TotalPower{};   // active, reactive, apparent
  std::array<TEnergyPhaseBlock, 3> Phases{};
};

// Phase status codes (properties 37..39 of a node).
enum : uint8_t {
  kPhaseOk = 0,
  kPhaseVoltageFault = 1,
  kPhaseCurrentAbsent = 2,
  kPhaseCtReversed = 3,
};
// For the status word shifted right by 4(p-1): a voltage fault wins over a
// missing current, which wins over a reversed current transformer.
uint8_t PhaseStatusCode(uint16_t shifted);
uint32_t PhaseStatusTextId(uint8_t code);

// The raw value of channel n in a record; phase (1..3) selects the block of
// a single-phase node's channels.
double EnergyChannelValue(const TEnergyRecord& record, int n, int phase);

// The measuring range of an instant-value channel (15..43) for a range
// column: 0..4 the current sensor types 1..5, 5..7 the meter's loop types
// 0..2. False (0, 0) for energies and columns outside 0..7.
bool EnergyChannelRange(int n, int column, double& minimum, double& maximum);

// The current name of a channel of older structure files, the name
// compared without ASCII case (up to 19 characters); false when the name
// is not an old one.
bool EnergyRenameOldChannel(std::string_view name, std::string& current);
