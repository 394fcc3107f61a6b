// Point-template (PT) codes and the built-in PT field table: what a point
// reflection object or a shared point of each PT kind publishes.
//
// PT code: bits 0-15 the PT kind (0..22 valid), bits 16-23 and 24-30 two
// further bytes (bit 24 is set afterwards on points that accept remote
// commands), bit 31 always 0.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr int kPTKindMax = 22;

struct TPTField {
  int32_t PTKind = 0;
  uint8_t Listed = 0;
  std::string_view ShortName;  // the name without its "VPTF_" prefix
  uint8_t Kind = 0;            // record-table field kind
  uint8_t ValueClass = 0;      // 0 none, 1 two-state or index, 2 number, 3 text
  uint8_t State = 0;
  uint8_t Command = 0;
  int32_t UnitKind = 0, UnitFunction = 0, UnitKey = 0, UnitMaterial = 0;
};

uint32_t PTCode(int32_t kind, uint8_t byte2, uint8_t byte3);
int32_t PTCodeKind(uint32_t code);
uint32_t PTCodeValid(uint32_t code);
uint32_t PTCodeFromText(std::string_view text);
std::string PTCodeToText(uint32_t code);
// Class ids of the command (reflection) object and of the shared point of
// the code's kind; 0 for a kind above 22 and for kinds without one.
int32_t PTCommandClassId(uint32_t code);
int32_t PTSharedClassId(uint32_t code);
// The rank-th field (from 1) of a PT kind; false when it has fewer.
bool PTField(int32_t kind, int rank, TPTField& out);
// "VPTF_" + short name; with short_form, the short name with its first
// letter made lower case (A-Z only). Empty when missing.
std::string PTFieldName(int32_t kind, int rank, bool short_form);
// Number of entries of the whole table (176).
int PTFieldTableSize();
