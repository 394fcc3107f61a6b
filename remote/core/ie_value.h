// TIEValue: one value of an import/export point in the wire type a driver
// hands it or asks for it (flag, integer, real or text), read in any other
// type by the one set of rules every point shares:
//
//   from \ as  flag                int                 real            text
//   flag       itself              1 / 0               1.0 / 0.0       "True" / "False"
//   int        > 0                 itself              itself          decimal
//   real       finite and > 0      saturated, cut      itself          FloatToTextTrimDot
//   text       TextToBoolLoose     TextToIntLoose      TextToFloatLoose  itself
//
// A text value views the caller's characters: it is read at once, never kept.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kernel/lib/vod_record.h"

class TIEValue {
 public:
  enum class Type : uint8_t { kNone, kFlag, kInt, kReal, kText };

  TIEValue() = default;
  static TIEValue Flag(bool value);
  static TIEValue Int(int32_t value);
  static TIEValue Real(double value);
  static TIEValue Text(std::string_view value);

  Type Kind() const { return type_; }
  bool AsBool() const;
  int32_t AsInt() const;
  double AsReal() const;
  std::string AsText() const;
  // A Boolean, Long, Double or String value record (cleared: none).
  void ToRecord(TVODRecord& rec) const;

 private:
  Type type_ = Type::kNone;
  bool flag_ = false;
  int32_t int_ = 0;
  double real_ = 0;
  std::string_view text_;
};
