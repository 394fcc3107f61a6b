// The kinds of shared points: the class of each point kind, the properties
// each kind declares after the forty of the base, and the map from the
// numbered fields of PTPAR and PTVAL records to those properties.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

inline constexpr uint16_t kPtsKindDigital = 1;
inline constexpr uint16_t kPtsKindAnalog = 2;
inline constexpr uint16_t kPtsKindPlanningQ = 3;
inline constexpr uint16_t kPtsKindZoneFP = 4;
inline constexpr uint16_t kPtsKindText = 5;
inline constexpr uint16_t kPtsKindEtat = 6;
inline constexpr uint16_t kPtsKindZoneTOR = 9;
// A point-type code whose kind (bits 0-15) is this or more is invalid.
inline constexpr uint16_t kPtsKindLimit = 23;
inline constexpr uint32_t kPtsCommandableBit = 1u << 24;

enum class TPtsPropType : uint8_t { Bool, Double, Int, Text, Date };

struct TPtsProp {
  uint8_t N;
  std::string_view Name;
  TPtsPropType Type;
  std::string_view Default = {};
  double Min = 0, Max = 0;  // a clamp when Max > Min
  bool Command = false;     // an input pin: a value to send
};

struct TPtsKind {
  uint16_t Kind;
  std::string_view ClassName;
  int32_t ClassId;
  std::span<const TPtsProp> Props;
};

// The display position of a kind's pin: its values are output pins, its
// values to send input pins; 0 for a property that is no pin.
int16_t PtsPinPosition(uint16_t kind, int n);

// The kind's class; nil for a kind without a shared point class.
const TPtsKind* PtsKind(uint16_t kind);
const TPtsProp* PtsProp(const TPtsKind& kind, int n);
bool PtsIsZone(uint16_t kind);

// Where field n of a record goes: a property, or only that property's unit
// and usage word; Prop 0 when the kind refuses the field.
struct TPtsFieldTarget {
  uint8_t Prop = 0;
  bool UnitsOnly = false;
};
TPtsFieldTarget PtsFieldTarget(uint16_t kind, int n);

// Default mode names of the pilot-wire zone and of the daily planning.
inline constexpr std::string_view kPtsFPModeNames = "Confort|R\xE9" "duit|Hors-Gel|Arr\xEAt|Confort-1|Confort-2";
inline constexpr std::string_view kPtsPlanningModeNames = "Mode A|Mode B";
