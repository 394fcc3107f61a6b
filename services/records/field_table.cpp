/*
 * Defines the field kinds and the basic operations on a field table: reset, check, search, naming
 * and comparison. Kind lookups go through one row function that accepts out-of-range numbers. Name
 * searches share VCAFieldFind, so the test for a taken name and the generated names follow the
 * same case-blind comparison. Field numbers start at 1 while Entries starts at 0; Field(n) makes
 * the shift, and callers must keep n within 1 to 103.
 */
#include "services/records/field_table.h"

#include <algorithm>

#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"

namespace {

// The position of a row is the kind's number, so the order must match the enum in the header. Row
// 0 is the empty answer for unknown kinds.
constexpr TVCAKindRow kKinds[kVCAKindCount] = {
    {"", 0, 0, "", 0},
    {"Boolean", 1, 1, "BIT", 104},
    {"Byte", 4, 1, "TINYINT", 48},
    {"Integer", 4, 4, "INT", 56},
    {"Double", 6, 8, "FLOAT(53)", 62},
    {"Str31", 7, 32, "CHAR(31)", 175},
    // Takes 32 bytes like Str31: the text is cut to 31 when recorded.
    {"Str255", 7, 32, "VARCHAR(255)", 167},
    {"Blob", 8, 0, "IMAGE", 34},
    {"Date", 7, 4, "DateTime", 61},
    {"VDate", 7, 4, "CHAR(14)", 175},
    {"VID", 7, 0, "CHAR(11)", 175},
    {"VSK", 7, 0, "CHAR(15)", 175},
    {"VLabel", 7, 0, "CHAR(19)", 175},
    {"DateTime", 7, 8, "DateTime", 61},
};

// Names and kinds pair up by position: StepTime is a Date, the other two are Bytes.
constexpr std::string_view kFixedNames[kVCAFixedFields] = {"StepTime", "StepKind", "StepLevel"};
constexpr uint8_t kFixedKinds[kVCAFixedFields] = {kVCAKindDate, kVCAKindByte, kVCAKindByte};

}  // namespace

const TVCAKindRow& VCAKindRow(uint8_t kind) { return kKinds[kind < kVCAKindCount ? kind : 0]; }
std::string_view KindName(uint8_t kind) { return VCAKindRow(kind).Name; }
uint8_t KindValueType(uint8_t kind) { return VCAKindRow(kind).ValueType; }
uint8_t KindBytes(uint8_t kind) { return VCAKindRow(kind).Bytes; }

uint8_t KindFromName(std::string_view text) {
  const std::string trimmed = StrTrim(text);
  if (trimmed.empty()) return 0;
  // Starts at 1 because row 0 has no name to match.
  for (uint8_t k = 1; k < kVCAKindCount; ++k) {
    if (StrSameText(trimmed, kKinds[k].Name)) return k;
  }
  return 0;
}

void VCAFieldTableClear(TVCAFieldTable& table) { table = TVCAFieldTable{}; }

void VCAFieldTableDefault(TVCAFieldTable& table) {
  VCAFieldTableClear(table);
  table.Count = kVCAFixedFields;
  for (int i = 0; i < kVCAFixedFields; ++i) {
    table.Entries[size_t(i)].Name = std::string(kFixedNames[i]);
    table.Entries[size_t(i)].Kind = kFixedKinds[i];
  }
}

bool VCAFieldTableCheck(TVCAFieldTable& table) {
  // A count out of range fails before the loop reads an entry.
  bool valid = table.Count >= kVCAFixedFields && table.Count <= kVCAFieldMax;
  for (int i = 0; valid && i < kVCAFixedFields; ++i) {
    const TVCAField& f = table.Entries[size_t(i)];
    valid = StrSameText(f.Name, kFixedNames[i]) && f.Kind == kFixedKinds[i];
  }
  // A failed check replaces the whole table, so the user fields go too.
  if (!valid) VCAFieldTableDefault(table);
  return valid;
}

bool VCAFieldTableHas(const TVCAFieldTable& table, std::string_view name) {
  return VCAFieldFind(table, name, 0) != 0;
}

int VCAFieldFind(const TVCAFieldTable& table, std::string_view name, uint8_t kind) {
  // Count is a byte and can hold up to 255, so it is capped to keep Field inside Entries.
  const int count = std::min<int>(table.Count, kVCAFieldMax);
  for (int n = 1; n <= count; ++n) {
    const TVCAField& f = table.Field(n);
    if (StrSameText(f.Name, name) && (kind == 0 || f.Kind == kind)) return n;
  }
  return 0;
}

std::string VCAFieldUniqueName(const TVCAFieldTable& table, std::string_view base) {
  const std::string trimmed = StrTrim(base);
  // With F001 taken, base " F " tries F001, then returns F002.
  for (int i = 1; i <= 100; ++i) {
    std::string name = trimmed + IntToTextPadded(i, 3);
    if (!VCAFieldTableHas(table, name)) return name;
  }
  return trimmed + "100";
}

std::string VCAFieldLabel(const TVCAFieldTable& table, int n) {
  if (n < 1 || n > kVCAFieldMax) return {};
  const TVCAField& f = table.Field(n);
  return StrLeft(f.Caption.empty() ? f.Name : f.Caption, int(kVCACaptionMax));
}

uint32_t VCAFieldUnit(const TVCAFieldTable& table, int n) {
  if (n < 1 || n > table.Count || n > kVCAFieldMax) return 0;
  return table.Field(n).Unit;
}

// Captions, units and options may differ; only what is compared here makes the layout.
bool VCASameLayout(const TVCAFieldTable& a, const TVCAFieldTable& b) {
  if (a.Count != b.Count) return false;
  for (int n = 1; n <= a.Count && n <= kVCAFieldMax; ++n) {
    if (a.Field(n).Name != b.Field(n).Name || a.Field(n).Kind != b.Field(n).Kind) return false;
  }
  return true;
}
