/*
 * Converts record-table structures and related small records to and from text. Field tables travel
 * as lines ended by CR with TAB between columns, so free text in them is escaped first. The same
 * field lines go into the header block, whose checksum becomes the schema key. Software and point
 * descriptions are read from a buffer that is first rewound, and flags record which entries were
 * present. The rest are small codecs for identifiers, modes, times and status codes, in which
 * out-of-range numbers are clamped or mapped to a fallback.
 */
#include "services/records/vca_text.h"

#include <algorithm>

#include "kernel/lib/buffer.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "kernel/lib/vod_record.h"
#include "services/codes/id_code.h"
#include "services/codes/vum_code.h"
#include "services/records/record_block.h"

namespace {

constexpr char kTab = '\t';
constexpr char kCR = '\r';
constexpr std::string_view kHeaderLine =
    "LABEL\tKIND\tIDENTITY\tVUM\tVUSE\tFORMAT_KIND\tFORMAT_VALUE\t";
constexpr std::string_view kLegacyMark = "LABEL\tKIND\tVUM\tVUSE\tIDENTITY\tBMIN\tBMAX";
constexpr std::string_view kNodPath = "NodPath";
constexpr std::array<std::string_view, 3> kFixed = {"StepTime", "StepKind", "StepLevel"};

// Keeps TAB and CR out of a column, since they separate columns and lines. A TAB (9) becomes "%I"
// (73) and a CR (13) becomes "%M" (77). The second character is between 64 and 95 for control
// characters, so it can't be confused with the doubled "%".
std::string Escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    const auto b = uint8_t(c);
    if (b == '%') {
      out += "%%";
    } else if (b < 32) {
      out.push_back('%');
      out.push_back(char(b + 64));
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// "%%" reads as "%", "%" b as b - 64; a last lone "%" ends the text.
std::string Unescaped(std::string_view text, size_t max) {
  std::string out;
  // The limit counts decoded bytes, so an escape pair uses up one byte of max.
  for (size_t k = 0; k < text.size() && out.size() < max; ++k) {
    uint8_t b = uint8_t(text[k]);
    if (b == '%') {
      if (++k >= text.size()) break;
      b = text[k] == '%' ? '%' : uint8_t(uint8_t(text[k]) - 64);
    }
    out.push_back(char(b));
  }
  return out;
}

// The TAB-separated columns of a line (the text after the last TAB counts
// as one more column).
std::string_view Column(std::string_view line, int n) {
  // Columns count from 1. For "a\tb", column 2 is "b" and column 3 is empty, so a short line reads
  // as if its missing columns were blank.
  size_t from = 0;
  for (int i = 1; i < n; ++i) {
    const size_t tab = line.find(kTab, from);
    if (tab == std::string_view::npos) return {};
    from = tab + 1;
  }
  const size_t tab = line.find(kTab, from);
  return line.substr(from, tab == std::string_view::npos ? line.size() - from : tab - from);
}

bool IsFixedName(std::string_view name) {
  return std::any_of(kFixed.begin(), kFixed.end(),
                     [&](std::string_view f) { return StrSameText(f, name); });
}

// One line of either form into the table; false when the table is full.
bool ReadFieldLine(std::string_view line, bool legacy, TVCAFieldTable& table) {
  std::string first = StrRemoveCtrlChars(Column(line, 1));
  // Lines that don't describe a usable field return true, so the caller skips them and goes on;
  // only a full table returns false.
  if (first.empty()) return true;
  if (!legacy && first[0] != '#') return true;
  const std::string name = CleanNodName(first).substr(0, kVCANameMax);
  // VCAFieldsToText writes the fixed fields as well, so their names are passed over here rather
  // than added again as user fields.
  if (name.empty() || IsFixedName(name)) return true;
  const uint8_t kind = KindFromName(Column(line, 2));
  if (kind == 0) return true;
  if (table.Count >= kVCAFieldMax) return false;
  // Fields are numbered from 1, so the raised count is the new field's number. The slot is then
  // reset, so columns that aren't read keep their defaults.
  table.Count++;
  TVCAField& f = table.Field(table.Count);
  f = TVCAField{};
  f.Name = name;
  f.Kind = kind;
  f.Options = kVCAOptUnitParts;
  // The legacy form has its caption in column 5, and nothing else is taken from the line beyond
  // name and kind.
  if (legacy) {
    f.Caption = Unescaped(Column(line, 5), kVCACaptionMax);
    return true;
  }
  f.Caption = Unescaped(Column(line, 3), kVCACaptionMax);
  f.Unit = uint32_t(VumFromText(Column(line, 4)));
  f.Use = VuseFromText(Column(line, 5));
  f.Level = uint8_t(std::clamp(TextToIntLoose(Column(line, 6)), 0, 255));
  f.Note = Unescaped(Column(line, 7), kVCANoteMax);
  f.FormatKind = StrSameText(Column(line, 8), kNodPath) ? 1 : 0;
  f.FormatValue = Unescaped(Column(line, 9), kVCANoteMax);
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Field table

bool VCAFieldsToText(TBuffer* buffer, const TVCAFieldTable& table, bool with_header) {
  if (buffer == nullptr) return false;
  std::string out;
  if (with_header) {
    out += kHeaderLine;
    out += kCR;
  }
  bool any = false;
  const int count = std::min<int>(table.Count, kVCAFieldMax);
  for (int n = 1; n <= count; ++n) {
    const TVCAField& f = table.Field(n);
    // The limit of 20 includes the "#", which leaves 19 characters for the name. The mark is what
    // ReadFieldLine uses to tell a field from other lines in the current form.
    out += ("#" + f.Name).substr(0, 20);
    out += kTab;
    out += KindName(f.Kind);
    out += kTab;
    out += Escaped(f.Caption);
    out += kTab;
    // The unit is written as a signed 32-bit number: 0xFFFFFFFF becomes -1.
    out += Int64ToText(int64_t(int32_t(f.Unit)));
    out += kTab;
    out += IntToText(f.Use);
    out += kTab;
    out += IntToText(f.Level);
    out += kTab;
    out += Escaped(f.Note);
    out += kTab;
    if (f.FormatKind == 1) out += kNodPath;
    out += kTab;
    out += Escaped(f.FormatValue);
    out += kTab;
    out += kCR;
    any = true;
  }
  buffer->AppendStr(out);
  return any;
}

void VCAFieldsFromString(std::string_view text, TVCAFieldTable& table) {
  VCAFieldTableDefault(table);
  // The form is decided once from the start of the text and holds for every line.
  const bool legacy = text.substr(0, kLegacyMark.size()) == kLegacyMark;
  size_t from = 0;
  while (from < text.size()) {
    const size_t cr = text.find(kCR, from);
    if (cr == std::string_view::npos) break;  // a last line without CR
    // A full table ends the reading, and the fields read so far stay.
    if (!ReadFieldLine(text.substr(from, cr - from), legacy, table)) break;
    from = cr + 1;
  }
}

bool VCAFieldsFromText(const TBuffer* buffer, TVCAFieldTable& table) {
  if (buffer == nullptr) return false;
  VCAFieldsFromString(buffer->View(), table);
  return true;
}

// ---------------------------------------------------------------------------
// Header and data blocks

bool VCAHeaderToText(TVCAHeader& header, TBuffer* buffer) {
  if (buffer == nullptr) return false;
  buffer->Clear();
  header.SchemaKey.clear();
  std::string out = "[VCAH]\t" + IntToVciCode(header.TableId) + kCR;
  if (!header.Full) return buffer->AppendStr(out);
  out += "VID\t" + SerialToText(header.Station) + kCR;
  out += "VCIP\t" + (header.ParentId != 0 ? IntToVciCode(header.ParentId) : std::string()) + kCR;
  // The identity is cut before escaping, so the cut can't split an escape pair; the escaped text
  // may be longer than 255.
  out += "IDENT\t" + Escaped(header.Identity.substr(0, 255)) + kCR;
  out += "CLASS\t" + IntToText(header.PTClass) + kCR;
  out += "PERIOD\t" + IntToText(header.Period) + kCR;
  if (!buffer->AppendStr(out)) return false;
  // The fields must be in the buffer before the checksum is taken, or a changed field would leave
  // the key as it was.
  VCAFieldsToText(buffer, header.Fields, false);
  // Any change of identity, class, period or fields gives a new key.
  header.SchemaKey = "VSKIS_" + IntToHexText(buffer->Crc32(), 8);
  return true;
}

// The kind decides how many bytes are read from at, so the caller must pass the kind the data was
// stored with. An unknown kind gives empty text.
std::string VCADataValue(const uint8_t* at, uint8_t kind) {
  switch (kind) {
    case kVCAKindBoolean:
      return at[0] != 0 ? "1" : "0";
    case kVCAKindByte:
      return IntToText(at[0]);
    case kVCAKindInteger:
      return IntToText(VCAReadInt(at));
    case kVCAKindDouble:
      return FloatToTextTrim(VCAReadDouble(at));
    case kVCAKindStr31:
    case kVCAKindStr255:
      return VCAReadStr31(at);
    case kVCAKindDate:
    case kVCAKindVDate:
      return TimeToCompactText(VCAReadInt(at));
    case kVCAKindDateTime:
      // One value per recorded field: the date-time as compact text too.
      return FormatDateTimeMsCompact(VCAReadDouble(at));
    default:
      return {};
  }
}

// ---------------------------------------------------------------------------
// Software description

namespace {

enum TSoftType : uint8_t { kSoftInt, kSoftText, kSoftTime, kSoftBool, kSoftByte };

struct TSoftRow {
  std::string_view Key;
  TSoftType Type;
  size_t Max;
};

// TSoftKey values index this table directly, so rows must stay in the order of that enumeration.
// Max limits only the text rows.
constexpr TSoftRow kSoftRows[kSoftKeyCount] = {
    {"SoftClass", kSoftInt, 0},     {"SoftName", kSoftText, 31},
    {"SoftVersion", kSoftText, 15}, {"SoftDate", kSoftTime, 0},
    {"SoftProfil", kSoftText, 255}, {"Identity", kSoftText, 127},
    {"Label", kSoftText, 31},       {"URL", kSoftText, 127},
    {"GMTOffset", kSoftInt, 0},     {"WinSum", kSoftBool, 0},
    {"MaxFrame", kSoftInt, 0},      {"StartDate", kSoftTime, 0},
    {"DomainLevel", kSoftByte, 0},  {"NextCall", kSoftTime, 0},
    {"LastComStatus", kSoftByte, 0}, {"LastComMedia", kSoftText, 31},
};

// Brings a value into one fixed spelling before it is stored, so 300 in a byte row becomes "255".
// TSoftHeader::Int depends on the exact word "True" for booleans.
std::string SoftCanonical(const TSoftRow& row, std::string_view value) {
  switch (row.Type) {
    case kSoftInt:
      return IntToText(TextToIntLoose(value));
    case kSoftByte:
      return IntToText(std::clamp(TextToIntLoose(value), 0, 255));
    case kSoftBool:
      return TextToBoolLoose(value) ? "True" : "False";
    case kSoftTime:
      return TimeToCompactText(CompactTextToTime(value));
    case kSoftText:
      return std::string(value.substr(0, row.Max));
  }
  return {};
}

}  // namespace

std::string_view SoftKeyName(TSoftKey key) {
  return key < kSoftKeyCount ? kSoftRows[key].Key : std::string_view();
}

void TSoftHeader::Set(TSoftKey key, std::string_view value) {
  if (key >= kSoftKeyCount) return;
  Values[key] = SoftCanonical(kSoftRows[key], value);
  Present[key] = true;
}

int32_t TSoftHeader::Int(TSoftKey key) const {
  // A key that was not set reads as 0, the same as a stored zero; Present tells them apart.
  if (key >= kSoftKeyCount || !Present[key]) return 0;
  if (kSoftRows[key].Type == kSoftTime) return CompactTextToTime(Values[key]);
  if (kSoftRows[key].Type == kSoftBool) return Values[key] == "True" ? 1 : 0;
  return TextToIntLoose(Values[key]);
}

bool SoftHeaderToText(TBuffer* buffer, const TSoftHeader& record) {
  if (buffer == nullptr) return false;
  buffer->Clear();
  for (int k = 0; k < kSoftKeyCount; ++k) {
    if (record.Present[size_t(k)]) buffer->AppendTabNameValue(kSoftRows[k].Key, record.Values[size_t(k)]);
  }
  return true;
}

bool SoftHeaderFromText(TBuffer* buffer, TSoftHeader& record) {
  record = TSoftHeader{};
  if (buffer == nullptr || buffer->Count() == 0) return false;
  buffer->Seek(0);
  bool ended_by_tab = false;
  std::string name, value;
  while (buffer->ReadTabNameValue(ended_by_tab, name, value)) {
    for (int k = 0; k < kSoftKeyCount; ++k) {
      // Unknown names are ignored, and when a name comes twice the later value replaces the
      // earlier one.
      if (StrSameText(name, kSoftRows[k].Key)) record.Set(TSoftKey(k), value);
    }
  }
  return true;
}

// ---------------------------------------------------------------------------
// Point description

bool PointDescriptionFromText(TBuffer* buffer, TPointDescription& record) {
  record = TPointDescription{};
  if (buffer == nullptr || buffer->Count() == 0) return false;
  buffer->Seek(0);
  bool ended_by_tab = false;
  std::string field;
  for (int i = 0; i < 4; ++i) {
    // A field counts only when a TAB ends it, so "Flow\t12\t3" gives the label and unit but leaves
    // the use unset. The Has flags show how far the reading came.
    if (!buffer->ReadTabField(ended_by_tab, field) || !ended_by_tab) break;
    switch (i) {
      case 0:
        record.Label = field;
        record.HasLabel = true;
        break;
      case 1:
        record.Unit = TextToIntLoose(field);
        record.HasUnit = true;
        break;
      case 2:
        record.Use = uint16_t(TextToIntLoose(field));
        record.HasUse = true;
        break;
      default:
        record.Text = field;
        record.HasText = true;
        break;
    }
  }
  return true;
}

// ---------------------------------------------------------------------------
// Source identifiers

std::string SourceIdToText(const TSourceId& record) {
  if (record.Kind == 1 && !record.Path.empty()) return "TRA_" + record.Path;
  if (record.Kind == 2 && record.TableId > 0 && !record.Field.empty()) {
    // The whole identifier is cut to 39 characters, so a long field name loses its end.
    return StrLeft("VCI_" + IntToText(record.TableId) + "_" + CleanNodName(record.Field), 39);
  }
  return {};
}

void SourceIdFromText(std::string_view text, TSourceId& record) {
  record = TSourceId{};
  const size_t bar = text.find('_');
  const std::string_view prefix = text.substr(0, bar);
  // Without this test, npos + 1 would wrap to 0 and the prefix would be taken again as the rest.
  const std::string_view rest = bar == std::string_view::npos ? std::string_view() : text.substr(bar + 1);
  if (StrSameText(prefix, "TRA")) {
    record.Kind = 1;
    record.Path = std::string(rest.substr(0, kVODPathMax));
    return;
  }
  // Any prefix other than TRA is read as a table source. "VCI_12_Flow_In" gives table 12 and field
  // "Flow_In", since only the first underscore after the number separates.
  record.Kind = 2;
  if (rest.empty()) return;
  const size_t bar2 = rest.find('_');
  record.TableId = TextToIntLoose(rest.substr(0, bar2));
  if (bar2 != std::string_view::npos) record.Field = std::string(rest.substr(bar2 + 1, kVCANameMax));
}

// ---------------------------------------------------------------------------
// Small codecs

std::string PTCKeyToText(int32_t number) {
  // Zero stands for no key and becomes empty text, which PTCKeyFromText reads back as 0.
  return number == 0 ? std::string() : StrLeft("PTCK" + IntToText(number), 19);
}

int32_t PTCKeyFromText(std::string_view text) {
  // Skips the four prefix characters, so "PTCK42" gives 42.
  return text.size() <= 4 ? 0 : TextToIntLoose(text.substr(4, 20));
}

int PTModeFromText(std::string_view text) { return std::clamp(TextToIntLoose(text), 0, 99); }
std::string PTModeToText(int32_t value) { return IntToText(std::clamp(value, 0, 99)); }

// Groups modes by range: 9 gives 1, 10 gives 2, 20 gives 3, and a value outside 0 to 99 gives 0.
int PTModeClass(int32_t value) {
  if (value >= 0 && value <= 9) return 1;
  if (value >= 10 && value <= 19) return 2;
  if (value >= 20 && value <= 99) return 3;
  return 0;
}

// Time 0 means no time and is written as empty text; CompactTextToTime turns that back into 0.
std::string TimeToCompactText(int32_t time) { return time == 0 ? std::string() : FormatSecs(time, 8); }
int32_t CompactTextToTime(std::string_view text) { return text.empty() ? 0 : ParseSecs(text, 8); }

namespace {

// Indexed by status code, so the order matters. The accented letters are single bytes, and some
// literals are split after \xE9 because a following "c" or "e" would be read as another hex digit.
constexpr std::string_view kStatusTexts[17] = {
    "---",
    "OK",
    "Refus\xE9",
    "En attente",
    "Fin",
    "Invalide",
    "D\xE9" "connect\xE9",
    "D\xE9lai d\xE9pass\xE9",
    "Erreur param\xE9tre",
    "Erreur authentification",
    "Sch\xE9ma n\xE9" "cessaire",
    "Erreur d'identifiant",
    "Erreur de taille",
    "Erreur m\xE9moire",
    "Abandon",
    "Erreur",
    "Demande des donn\xE9" "es",
};

}  // namespace

uint8_t TransferStatusClamp(int32_t code) {
  // Codes 0 to 16 match the 17 texts; others, such as -1 or 17, become kVCAStatusError.
  return code >= 0 && code <= 16 ? uint8_t(code) : kVCAStatusError;
}

std::string TransferStatusText(int32_t code) {
  return StrLeft(kStatusTexts[TransferStatusClamp(code)], 31);
}

uint8_t TransferStatusFromText(std::string_view text) {
  return TransferStatusClamp(TextToIntLoose(text));
}
