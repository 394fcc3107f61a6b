/*
 * Describes the shared point kinds in constant tables and answers lookups in them. A kind code
 * leads to its class row, the row to its properties, and a record's field number to the property
 * it fills. Property numbers start again at 41 in each kind that has any, so a number means
 * something only together with its kind. Lookups that find nothing answer null, 0 or an empty
 * target, which callers have to check.
 */
#include "services/vep/pts_kinds.h"

#include <array>

namespace {

using T = TPtsPropType;

// For a text property the upper bound is a length: TSharedPoint::Store cuts these two at 63
// characters, and at 255 where the bound is 0.
constexpr TPtsProp kDigital[] = {
    {41, "_Value", T::Bool},
    {42, "_ValueDate", T::Date},
    {43, "_ValueCmd", T::Bool, {}, 0, 0, true},
    {44, "_Value_TextFalse", T::Text, "OFF", 0, 63},
    {45, "_Value_TextTrue", T::Text, "ON", 0, 63},
};

// A negative _LimitDecimal switches rounding off; 0 to 8 is the number of decimals kept.
constexpr TPtsProp kAnalog[] = {
    {41, "_Value", T::Double},
    {42, "_ValueDate", T::Date},
    {43, "_ValueCmd", T::Double, {}, 0, 0, true},
    {44, "_LimitMax", T::Double},
    {45, "_LimitMin", T::Double},
    {46, "_LimitDecimal", T::Int, "1", -1, 8},
    {47, "_Unit", T::Text, {}, 0, 15},
};

constexpr TPtsProp kPlanningQ[] = {
    {41, "_Index", T::Int, "0", 0, 100},
    {42, "_Day", T::Text},
    {43, "_DayDate", T::Date},
    {44, "_DayCmd", T::Text, {}, 0, 0, true},
    {45, "_IndexCmd", T::Int, "0", 0, 100, true},
    {46, "_Index_Text", T::Text, kPtsPlanningModeNames},
};

// Both zone kinds share the numbers 41 to 54, which lets them share kZonePins as well. The bounds
// act on the commands: 30 written to _ConfortSPCmd is stored as 28. The last entry has no comma,
// so the user of the macro adds it.
#define PTS_ZONE_COMMON                                         \
  {41, "_ConfortSP", T::Double}, {42, "_ConfortSPDate", T::Date}, \
      {43, "_ReducedSP", T::Double}, {44, "_ReducedSPDate", T::Date}, \
      {45, "_ShiftCoef", T::Double}, {46, "_ShiftCoefDate", T::Date}, \
      {47, "_TAmb", T::Double}, {48, "_SetPoint", T::Double},       \
      {49, "_EcoSP", T::Double}, {50, "_EcoSPDate", T::Date},       \
      {51, "_ConfortSPCmd", T::Double, "21", 13, 28, true},         \
      {52, "_ReducedSPCmd", T::Double, "19", 13, 28, true},         \
      {53, "_ShiftCoefCmd", T::Double, "1", 0.1, 3, true},          \
      {54, "_EcoSPCmd", T::Double, "17", 13, 28, true}

// No record field leads to 56 or 57. The status text 56 is derived in TSharedPoint::Changed from
// the mode 55 and the names 57.
constexpr TPtsProp kZoneFP[] = {
    PTS_ZONE_COMMON,
    {55, "_FPMode", T::Int, "0", 0, 5},
    {56, "_FPModeStatus", T::Text},
    {57, "_FPMode_Text", T::Text, kPtsFPModeNames},
};

constexpr TPtsProp kZoneTOR[] = {
    PTS_ZONE_COMMON,
    {55, "_BackValue", T::Bool},
    {56, "_Hyst", T::Int, "1", 1, 10},
    {57, "_HystDate", T::Date},
    {58, "_HystCmd", T::Int, "2", 1, 10, true},
    {59, "_HystMode", T::Int, "0", 0, 3},
    {60, "_HystModeDate", T::Date},
    {61, "_HystModeCmd", T::Int, "0", 0, 3, true},
    {62, "_Cycle", T::Int, "10", 10, 3600},
    {63, "_CycleDate", T::Date},
    {64, "_CycleCmd", T::Int, "60", 10, 3600, true},
    {65, "_InvDO", T::Bool},
    {66, "_InvDOInv", T::Bool, "0", 0, 0, true},
};

#undef PTS_ZONE_COMMON

// The kinds without properties refuse every numbered field of a record.
constexpr TPtsKind kKinds[] = {
    {kPtsKindDigital, "TNodRessPTS_Digital", 704, kDigital},
    {kPtsKindAnalog, "TNodRessPTS_Analog", 705, kAnalog},
    {kPtsKindPlanningQ, "TNodRessPTS_PlanningQ", 706, kPlanningQ},
    {kPtsKindZoneFP, "TNodRessPTS_ZoneDTFP", 707, kZoneFP},
    {kPtsKindText, "TNodRessPTS_Text", 708, {}},
    {kPtsKindEtat, "TNodRessPTS_Etat", 709, {}},
    {kPtsKindZoneTOR, "TNodRessPTS_ZoneDTTOR", 710, kZoneTOR},
};

// Field n (6..28) of the zone kinds; a negative entry is "units only".
constexpr std::array<int8_t, 23> kZoneFPFields = {41, 42, -51, 43, 44, -52, 45, 46, -53, 47, 48,
                                                  55, 49, 50, -54, 0,  0,   0,  0,  0,   0,  0, 0};
// The index is the field number less 6: field 8 is entry 2, -51, so it carries just the unit and
// usage word of property 51. The two maps part at field 17, which is 55 in the first and 49 here.
constexpr std::array<int8_t, 23> kZoneTORFields = {41, 42, -51, 43, 44,  -52, 45, 46, -53, 47,  48, 49,
                                                   50, -54, 56, -58, 59, -61, 62, -64, 65, -66, 55};

struct TPtsPin {
  uint8_t N;
  int16_t Position;
};

constexpr TPtsPin kValuePins[] = {{41, 9}, {42, 11}, {43, 9}};
constexpr TPtsPin kPlanningPins[] = {{41, 8}, {42, 11}, {43, 14}, {45, 9}};
// A value and its command share a position, one as output pin and one as input pin, such as 41 and
// 51 at 6.
constexpr TPtsPin kZonePins[] = {{41, 6},  {42, 8},  {43, 11}, {44, 13}, {45, 21},
                                  {46, 23}, {47, 26}, {48, 28}, {49, 16}, {50, 18},
                                  {51, 6},  {52, 11}, {53, 21}, {54, 16}};

int16_t Position(std::span<const TPtsPin> pins, int n) {
  for (const TPtsPin& pin : pins) {
    if (pin.N == n) return pin.Position;
  }
  return 0;
}

}  // namespace

int16_t PtsPinPosition(uint16_t kind, int n) {
  switch (kind) {
    case kPtsKindDigital:
    case kPtsKindAnalog: return Position(kValuePins, n);
    case kPtsKindPlanningQ: return Position(kPlanningPins, n);
    case kPtsKindZoneFP:
      // Numbers above 54 differ between the zone kinds, so they are handled outside the shared
      // table: 56 is a pin here but not for kPtsKindZoneTOR.
      if (n == 55) return 30;
      if (n == 56) return 32;
      return Position(kZonePins, n);
    case kPtsKindZoneTOR:
      if (n == 55) return 30;
      return Position(kZonePins, n);
    default: return 0;
  }
}

const TPtsKind* PtsKind(uint16_t kind) {
  for (const TPtsKind& k : kKinds) {
    if (k.Kind == kind) return &k;
  }
  // Reached for 7 and 8 too: a code below kPtsKindLimit need not have a class.
  return nullptr;
}

const TPtsProp* PtsProp(const TPtsKind& kind, int n) {
  for (const TPtsProp& p : kind.Props) {
    if (p.N == n) return &p;
  }
  return nullptr;
}

bool PtsIsZone(uint16_t kind) { return kind == kPtsKindZoneFP || kind == kPtsKindZoneTOR; }

TPtsFieldTarget PtsFieldTarget(uint16_t kind, int n) {
  const auto plain = [](int prop) { return TPtsFieldTarget{static_cast<uint8_t>(prop), false}; };
  const auto units = [](int prop) { return TPtsFieldTarget{static_cast<uint8_t>(prop), true}; };
  switch (kind) {
    case kPtsKindDigital:
    case kPtsKindAnalog:
      if (n == 6) return plain(41);
      if (n == 7) return plain(42);
      if (n == 8) return units(43);
      return {};
    case kPtsKindPlanningQ:
      // Fields 6, 7 and 8 go to properties 41, 42 and 43.
      if (n >= 6 && n <= 8) return plain(35 + n);
      if (n == 9) return units(44);
      return {};
    case kPtsKindZoneFP:
    case kPtsKindZoneTOR: {
      // Keeps n - 6 within 0 to 22, the bounds of both maps.
      if (n < 6 || n > 28) return {};
      const int8_t entry = (kind == kPtsKindZoneFP ? kZoneFPFields : kZoneTORFields)[n - 6];
      if (entry == 0) return {};
      return entry < 0 ? units(-entry) : plain(entry);
    }
    default:
      return {};
  }
}
