/*
 * Builds a value in one of four types and converts it only when it is read. Each factory fills
 * type_ and the one field that goes with it, and the readers switch on type_ to pick that field.
 * Text is therefore parsed again at each typed read, and a default-made value reads as false or
 * zero.
 */
#include "remote/core/ie_value.h"

#include <cmath>

#include "kernel/lib/number_text.h"

TIEValue TIEValue::Flag(bool value) {
  TIEValue v;
  v.type_ = Type::kFlag;
  v.flag_ = value;
  return v;
}

TIEValue TIEValue::Int(int32_t value) {
  TIEValue v;
  v.type_ = Type::kInt;
  v.int_ = value;
  return v;
}

TIEValue TIEValue::Real(double value) {
  TIEValue v;
  v.type_ = Type::kReal;
  v.real_ = value;
  return v;
}

TIEValue TIEValue::Text(std::string_view value) {
  TIEValue v;
  v.type_ = Type::kText;
  v.text_ = value;
  return v;
}

bool TIEValue::AsBool() const {
  switch (type_) {
    case Type::kFlag: return flag_;
    case Type::kInt: return int_ > 0;
    // Positive infinity would pass the comparison alone, so the finite test is what makes it read
    // as false.
    case Type::kReal: return std::isfinite(real_) && real_ > 0;
    case Type::kText: return TextToBoolLoose(text_);
    case Type::kNone: break;
  }
  return false;
}

int32_t TIEValue::AsInt() const {
  switch (type_) {
    case Type::kFlag: return flag_ ? 1 : 0;
    case Type::kInt: return int_;
    case Type::kReal: return FloatToIntSat(real_);
    case Type::kText: return TextToIntLoose(text_);
    case Type::kNone: break;
  }
  return 0;
}

double TIEValue::AsReal() const {
  switch (type_) {
    case Type::kFlag: return flag_ ? 1.0 : 0.0;
    case Type::kInt: return double(int_);
    case Type::kReal: return real_;
    case Type::kText: return TextToFloatLoose(text_);
    case Type::kNone: break;
  }
  return 0;
}

std::string TIEValue::AsText() const {
  switch (type_) {
    case Type::kFlag: return flag_ ? "True" : "False";
    case Type::kInt: return std::to_string(int_);
    case Type::kText: return std::string(text_);
    case Type::kReal:
    case Type::kNone: break;
  }
  // Reached for kReal and for kNone. An empty value still has real_ at 0, so it gives the text
  // form of zero and not an empty string.
  return FloatToTextTrimDot(real_);
}

void TIEValue::ToRecord(TVODRecord& rec) const {
  switch (type_) {
    case Type::kFlag: MakeValueBoolean(rec, flag_); return;
    case Type::kInt: MakeValueLong(rec, int_); return;
    case Type::kReal: MakeValueDouble(rec, real_); return;
    case Type::kText: MakeValueString(rec, text_); return;
    case Type::kNone: break;
  }
  ClearVODRecord(rec);
}
