/*
 * Turns small codes and records into texts, and some texts back into codes. Enumeration names are
 * looked up in the dictionary and shortened by one helper, while page splits and file extensions
 * come from constant tables indexed by the value. Version texts are parsed into a record that is
 * formatted separately, so a record can be compared or stored without its text. The file holds no
 * changeable data of its own.
 */
#include "kernel/lib/id_texts.h"

#include <algorithm>
#include <array>

#include "kernel/lib/date_text.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ids.h"
#include "kernel/lib/text_ops.h"

namespace {

constexpr size_t kEnumNameMax = 15;
constexpr int kVersionDateFormat = 4;  // DD/MM/YYYY

// The position is the file kind, so entries must not be reordered. Too many entries fail to
// compile; too few would leave empty views at the end, and an empty extension would then match one
// of them.
constexpr std::array<std::string_view, kFileKindLast + 1> kFileKindExts = {
    "*",       "VZ4",     "VZ6",   "PZ6",   "BZ6",   "Z7PAR", "Z4APP", "Z6APP", "Z7APP", "Z7HEX",
    "ZR31APP", "ZR31HEX", "Z6PCK", "OSPCK", "APPCK", "Z7PCK", "VPF",   "BIN",   "BI_",   "SH",
    "SO",      "EXE",     "ELF",   "Z6ELF", "INI",   "BAK",   "Z8APP", "Z9APP", "Z8PCK"};

// Page split names with their own translations, in dictionary column order.
constexpr std::array<std::string_view, 4> kSplitModes = {
    "50%/50%", "70%/30%", "Minimum|Minimum|Minimum|Minimo|M\xEDnimo|M\xEDnim",
    "Maximum|Maximum|Maximum|Massimo|M\xE1ximo|M\xE0xim"};

// The cut is a shorter view of the dictionary's text: nothing is copied, and the result is valid
// only as long as that text.
std::string_view EnumName(uint32_t id, int value) {
  const std::string_view name = GetDictTextOfValue(id, value);
  return name.substr(0, std::min(name.size(), kEnumNameMax));
}

// count must stay below 32, since shifting 1u by 32 is undefined. Bits(0x00090609, 8, 8) shifts to
// 0x0906 and masks to 6.
uint32_t Bits(uint32_t code, int first, int count) {
  return (code >> first) & ((1u << count) - 1);
}

}  // namespace

std::string VilIdentifier(int16_t number) {
  std::string text = "/VIL";
  text.append(IntToTextPadded(number, 4));
  return text;
}

bool PictureFilterMatch(uint32_t code, const TPictureFilter& filter) {
  const uint8_t size = filter.VIFSize;
  // Filter values start at 1 so that 0 can mean no choice; the code's classes start at 0, so
  // VIFSize 2 asks for class 1.
  if (size >= 1 && size <= 4 && Bits(code, 0, 2) != uint32_t{size} - 1u) return false;
  const bool animated = Bits(code, 2, 1) != 0;
  if ((filter.VIFMovie == 1 && animated) || (filter.VIFMovie == 2 && !animated)) return false;
  const uint8_t wiz = filter.VIFWIZ;
  if (wiz >= 1 && wiz <= 3 && Bits(code, 3, 3) != uint32_t{wiz} - 1u) return false;
  if (filter.VIFKind != 0 && Bits(code, 8, 8) != filter.VIFKind) return false;
  // One common bit is enough: a code with 0x0009 passes a filter of 0x0008.
  if (filter.VIFDomain != 0 && (Bits(code, 16, 16) & filter.VIFDomain) == 0) return false;
  return true;
}

void ClearVersion(TVersionRec& rec) {
  rec = TVersionRec{};
}

// Every field is set, so rec needs no clearing first. The clamp comes before the narrowing cast:
// 300 becomes 255, where the cast alone would give 44.
void VersionFromTexts(std::string_view date, std::string_view version, uint8_t kind,
                      TVersionRec& rec) {
  rec.Date = ParseSecs(date, kVersionDateFormat);
  rec.Kind = kind;
  rec.Major = static_cast<uint8_t>(TextToIntClamp(StrField(version, 1, '.'), 0, 255));
  rec.Minor = static_cast<uint8_t>(TextToIntClamp(StrField(version, 2, '.'), 0, 255));
  rec.Patch = static_cast<uint8_t>(TextToIntClamp(StrField(version, 3, '.'), 0, 255));
}

std::string VersionText(const TVersionRec& rec, bool omit_empty_date) {
  // Appends, not operator+ chains: GCC 12 warns falsely (-Wrestrict) on those.
  std::string text = "v";
  text.append(IntToText(rec.Major)).append(".");
  text.append(IntToText(rec.Minor)).append(".");
  text.append(IntToText(rec.Patch));
  if (rec.Kind == kReleaseAlpha) text += 'A';
  if (rec.Kind == kReleaseBeta) text += 'B';
  // Date 0 is a real day to FormatSecs and would print as 01/01/2000.
  if (!(omit_empty_date && rec.Date == 0)) {
    text += ' ';
    text.append(FormatSecs(rec.Date, kVersionDateFormat));
  }
  return text;
}

TVersionRec ProgramVersion() {
  TVersionRec rec;
  VersionFromTexts("14/09/2023", "10.2.3", kRelease, rec);
  return rec;
}

std::string MacText(std::span<const uint8_t, 6> mac) {
  std::string text;
  for (size_t i = 0; i < mac.size(); ++i) {
    if (i == 3) text += '-';
    text += ByteToHex(mac[i]);
  }
  return text;
}

std::string_view RunStateText(int value) {
  return EnumName(kTextRunStateNames, value);
}
std::string_view ComStatusText(int code) {
  return EnumName(kTextComStatusNames, code);
}
std::string_view MediaKindText(int value) {
  return EnumName(kTextMediaKindNames, value);
}

std::string_view SplitModeText(int value) {
  // The range is tested while the value is signed; a negative one cast to size_t would index far
  // past the table.
  if (value < 0 || value >= static_cast<int>(kSplitModes.size())) return {};
  return PickLangField(kSplitModes[static_cast<size_t>(value)]);
}

std::string_view FileKindExt(int kind) {
  if (kind < 0 || kind > kFileKindLast) return {};
  return kFileKindExts[static_cast<size_t>(kind)];
}

int FileKindFromExt(std::string_view ext) {
  // Starting at 1 keeps the wildcard from being found as a kind and leaves 0 free for unknown
  // extensions.
  for (int kind = 1; kind <= kFileKindLast; ++kind) {
    if (StrSameText(ext, kFileKindExts[static_cast<size_t>(kind)])) return kind;
  }
  return 0;
}

bool NotifyHook(uint8_t, int32_t, std::string_view) {
  return false;
}
