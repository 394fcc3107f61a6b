// The lines a point reflection writes and the command fields it reads.
//
// A PT field line has four fields: the value and a TAB (or CAN alone for no
// value), the measurement-unit code in decimal and a TAB, CAN for the
// usage (always empty here), the label and a TAB (or CAN alone), then CR.
// Value fields of a PTVAL line are each followed by a TAB, or CAN alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The unit code of the n-th field of a PT kind in the PT field table; 0 when
// the kind has fewer fields. function overrides the field's own function
// when not negative.
int32_t PtcFieldUnit(int32_t kind, int n, int32_t function = -1);

// One PT field line; a nullopt value or label is written as CAN alone.
void PtcLine(std::string& out, std::optional<std::string_view> value, int32_t unit,
             std::optional<std::string_view> label);
void PtcDigitLine(std::string& out, int digit, std::optional<std::string_view> label,
                  int32_t unit);
// The time in fourteen digits (no value for 0); its label is CAN.
void PtcDateLine(std::string& out, int32_t time, int32_t unit);
void PtcFloatLine(std::string& out, int decimals, std::optional<std::string_view> label,
                  int32_t unit, double number);
void PtcTextLine(std::string& out, std::string_view text, std::optional<std::string_view> label,
                 int32_t unit);

// Value fields of a PTVAL line.
void PtcValue(std::string& out, std::string_view text);
void PtcNoValue(std::string& out);
void PtcDateValue(std::string& out, int32_t time);

// "," as separator, decimals clamped to 0..8.
std::string PtcFloatText(int decimals, double number);
// The text without its control characters (below 32).
std::string PtcWithoutCtrl(std::string_view text);

// Field n (from 1) of a command body: its text and whether a TAB ended it;
// nullopt when the body has fewer fields.
struct TPtcField {
  std::string Text;
  bool EndedByTab = false;
};
std::optional<TPtcField> PtcCommandField(std::string_view body, int n);
