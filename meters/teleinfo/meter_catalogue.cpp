/*
 * Answers lookups on constant tables of meter types, option names and display order. Lookups by
 * type go through MeterType, which clamps the number, so kTypes is indexed in one place only. The
 * variable rows are defined apart and seen through spans whose lengths are the variable counts. An
 * option number is tested as a bit, against a row's mask in MeterVariableAllowed and against the
 * type's mask in MeterValidOption.
 */
#include "meters/teleinfo/meter_catalogue.h"

#include "meters/teleinfo/teleinfo_ids.h"

#include <array>
#include <iterator>

namespace meter_catalogue_tables {
// These bounds must equal the definitions': the spans in kTypes take their lengths from them.
extern const TMeterVariable kTableA[32], kTableB[23], kTableC[31], kTableD[11], kTableE[172], kTableF[61],
    kTableG[225], kTableH[71], kTableI[18], kTableJ[32], kTableK[16], kTableL[13], kTableM[18], kTableN[36];
}  // namespace meter_catalogue_tables

namespace {

using namespace meter_catalogue_tables;

// Option n becomes bit n, so {0, 3} gives 1 + 8 = 9; options must stay below 32 for the shift to
// be defined.
constexpr uint32_t Bits(std::initializer_list<int> options) {
  uint32_t mask = 0;
  for (int option : options) mask |= 1u << option;
  return mask;
}

// The position is the type number, which other code names outright (12, 16, 17), so rows must not
// be reordered. Where options are offered, the default must be one of them, since MeterValidOption
// returns it untested.
const std::array<TMeterType, kMeterTypeCount> kTypes = {{
    {kTextTypeCJE, kMeterGroupTeleinfo, Bits({0, 3}), 0, kTableA},
    {kTextTypeCBEMM, kMeterGroupTeleinfo, Bits({0, 3, 8, 9}), 0, kTableB},
    {kTextTypeCBETM, kMeterGroupTeleinfo, Bits({0, 3, 8, 9}), 0, kTableC},
    {kTextTypeMAEC, kMeterGroupTeleinfo, 0, 0, kTableD},
    // The two-quadrant meter reads the first 113 variables of the table.
    {kTextTypeICE2Q, kMeterGroupTeleinfo, Bits({1, 2, 4, 5, 6}), 1, std::span<const TMeterVariable>(kTableE, 113)},
    {kTextTypeICE4Q, kMeterGroupTeleinfo, Bits({1, 2, 4, 5}), 1, kTableE},
    {kTextTypeCBE, kMeterGroupEuridis, 0, 0, kTableI},
    {kTextTypeEGE, kMeterGroupEuridis, 0, 0, kTableJ},
    {kTextTypeElec, kMeterGroupEuridis, 0, 0, kTableK},
    {kTextTypeGas, kMeterGroupEuridis, 0, 0, kTableL},
    {kTextTypeMAECv2, kMeterGroupEuridis, 0, 0, kTableM},
    {kTextTypeMAECv3, kMeterGroupEuridis, 0, 0, kTableN},
    {kTextTypePmePmi, kMeterGroupPmePmi, Bits({10, 11}), 10, kTableF},
    {kTextTypeLinkyMonoHist, kMeterGroupTeleinfo, Bits({0, 3, 8, 9}), 0, kTableB},
    {kTextTypeLinkyTriHist, kMeterGroupTeleinfo, Bits({0, 3, 8, 9}), 0, kTableC},
    {kTextTypeSaphir, kMeterGroupTeleinfo, Bits({12, 13, 14, 15}), 12, kTableG},
    {kTextTypeLinkyMonoStd, kMeterGroupTeleinfo, Bits({10, 11}), 10, kTableH},
    {kTextTypeLinkyTriStd, kMeterGroupTeleinfo, Bits({10, 11}), 10, kTableH},
}};

const std::array<uint32_t, 16> kOptionNames = {
    kTextOptBase, kTextOptA5Base, kTextOptA8Base, kTextOptEJP, kTextOptA5EJP, kTextOptA8EJP, kTextOptA8Mod, kTextOptInjection,
    kTextOptHC, kTextOptBBR, kTextOptSoutirage, kTextOptSoutInj, kTextOptConsShort, kTextOptConsLong, kTextOptProdShort, kTextOptProdLong};

const std::array<uint8_t, kMeterTypeCount> kDisplayOrder = {1, 2, 4, 5, 15, 0, 13, 14, 16, 17, 3, 6, 7, 8, 9, 10, 11, 12};

constexpr int kSinglePhaseStandard = 16;

}  // namespace

const TMeterType& MeterType(int type) {
  if (type < 0) type = 0;
  if (type >= kMeterTypeCount) type = kMeterTypeCount - 1;
  return kTypes[size_t(type)];
}

uint32_t MeterOptionNameId(int option) {
  if (option < 0 || option >= int(kOptionNames.size())) return 0;
  return kOptionNames[size_t(option)];
}

int MeterVariableCount(int type) { return int(MeterType(type).variables.size()); }

// Null means an empty table, never a bad index: a wrong index quietly reads the first or last row.
const TMeterVariable* MeterVariable(int type, int index) {
  const auto& variables = MeterType(type).variables;
  if (variables.empty()) return nullptr;
  if (index < 0) index = 0;
  if (index >= int(variables.size())) index = int(variables.size()) - 1;
  return &variables[size_t(index)];
}

bool MeterVariableAllowed(int type, int option, int index) {
  if (index < 0 || index >= MeterVariableCount(type)) return false;
  const uint32_t mask = MeterType(type).variables[size_t(index)].mask;
  // Tested before the options, because a three-phase row that names no option would otherwise be
  // allowed by the next test.
  if (type == kSinglePhaseStandard && (mask & kMeterVarThreePhase) != 0) return false;
  // Drops the timestamp and three-phase flags, so that a row carrying only those still counts as
  // open to every option.
  const uint32_t options = mask & 0xFFFFu;
  if (options == 0) return true;
  return option >= 0 && option <= 31 && (options & (1u << option)) != 0;
}

int MeterValidOption(int type, int option) {
  const TMeterType& t = MeterType(type);
  if (t.options == 0) return option;
  // The range is checked before the shift, which is undefined from 32 up. Type 12 offers 10 and
  // 11: asked for 11 it keeps it, asked for 0 it gives 10.
  if (option >= 0 && option <= 31 && (t.options & (1u << option)) != 0) return option;
  return t.default_option;
}

bool MeterStandardMode(int type) { return type == 16 || type == 17; }

std::span<const uint8_t> MeterTypeDisplayOrder() { return kDisplayOrder; }
