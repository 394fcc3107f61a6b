/*
 * Writes the field lines of descriptions and value reports and reads single fields of a command
 * body. The digit, date, float and text writers turn their value into text and pass it to PtcLine,
 * which alone fixes the field order. Everything is appended to the caller's string, so calls must
 * come in the order the lines are to appear. Labels are written as given, while text values lose
 * their control characters, which would otherwise act as separators.
 */
#include "services/reflections/ptc_lines.h"

#include <algorithm>

#include "kernel/lib/buffer.h"
#include "kernel/lib/number_text.h"
#include "services/codes/vum_code.h"
#include "services/records/pt_codes.h"
#include "services/records/vca_text.h"
#include "services/reflections/ptc_control_chars.h"

namespace {

// A present but empty text still writes its TAB; only nullopt writes CAN, and then no TAB follows.
void Field(std::string& out, std::optional<std::string_view> text) {
  if (!text) {
    out += kCan;
    return;
  }
  out += *text;
  out += kTab;
}

}  // namespace

int32_t PtcFieldUnit(int32_t kind, int n, int32_t function) {
  TPTField f;
  if (!PTField(kind, n, f)) return 0;
  // Zero counts as an override; only a negative function keeps the table's own.
  const int32_t fn = function >= 0 ? function : f.UnitFunction;
  return VumEncode(uint32_t(f.UnitKind), uint32_t(fn), uint32_t(f.UnitKey),
                   uint32_t(f.UnitMaterial), false);
}

void PtcLine(std::string& out, std::optional<std::string_view> value, int32_t unit,
             std::optional<std::string_view> label) {
  Field(out, value);
  out += IntToText(unit);
  out += kTab;
  out += kCan;
  Field(out, label);
  out += kCr;
}

void PtcDigitLine(std::string& out, int digit, std::optional<std::string_view> label,
                  int32_t unit) {
  // Clamping keeps the value to one character: 12 is written as "9" and -1 as "0".
  const std::string value(1, char('0' + std::clamp(digit, 0, 9)));
  PtcLine(out, value, unit, label);
}

void PtcDateLine(std::string& out, int32_t time, int32_t unit) {
  const std::string text = TimeToCompactText(time);
  PtcLine(out, text.empty() ? std::nullopt : std::optional<std::string_view>(text), unit,
          std::nullopt);
}

void PtcFloatLine(std::string& out, int decimals, std::optional<std::string_view> label,
                  int32_t unit, double number) {
  const std::string text = PtcFloatText(decimals, number);
  PtcLine(out, text, unit, label);
}

void PtcTextLine(std::string& out, std::string_view text, std::optional<std::string_view> label,
                 int32_t unit) {
  // A text made up only of control characters ends up as no value, just like an empty one.
  const std::string clean = PtcWithoutCtrl(text);
  PtcLine(out, clean.empty() ? std::nullopt : std::optional<std::string_view>(clean), unit,
          label);
}

void PtcValue(std::string& out, std::string_view text) {
  out += PtcWithoutCtrl(text);
  out += kTab;
}

void PtcNoValue(std::string& out) { out += kCan; }

void PtcDateValue(std::string& out, int32_t time) { PtcValue(out, TimeToCompactText(time)); }

std::string PtcFloatText(int decimals, double number) {
  return FloatToTextCore(number, std::clamp(decimals, 0, 8), ',', false);
}

std::string PtcWithoutCtrl(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // The cast matters where char is signed: bytes from 128 up would compare as negative and be
    // dropped.
    if (static_cast<unsigned char>(c) >= 32) out += c;
  }
  return out;
}

std::optional<TPtcField> PtcCommandField(std::string_view body, int n) {
  TBuffer buffer;
  buffer.AppendStr(body);
  TPtcField field;
  if (!buffer.GetTabField(n, field.EndedByTab, field.Text)) return std::nullopt;
  return field;
}
