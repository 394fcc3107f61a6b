// Record-table texts come from uploads (a structure file of a flow), from
// the structure file and, later, from a data centre. Every reader must stay
// within its text and keep each field within its width; a field table read
// and written again must read back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "kernel/lib/buffer.h"
#include "services/records/vca_text.h"

namespace {

// Bytes 1..9 stand for pieces of a field-table text, so that the fuzzer
// reaches whole lines quickly; every other byte stands for itself.
constexpr std::string_view kPieces[] = {
    "",  "#",   "\t", "\r", "Double\t", "Str31\t", "LABEL\tKIND\tVUM\tVUSE\tIDENTITY\tBMIN\tBMAX",
    "%", "NodPath", "=",
};

std::string Expand(const uint8_t* data, size_t size) {
  std::string text;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] > 0 && data[i] < 10) {
      text += kPieces[data[i]];
    } else {
      text.push_back(char(data[i]));
    }
  }
  return text;
}

void Check(bool ok) {
  if (!ok) std::abort();
}

void CheckTable(const TVCAFieldTable& t) {
  Check(t.Count >= kVCAFixedFields && t.Count <= kVCAFieldMax);
  for (int n = 1; n <= t.Count; ++n) {
    const TVCAField& f = t.Field(n);
    Check(!f.Name.empty() && f.Name.size() <= kVCANameMax);
    Check(f.Kind < kVCAKindCount);
    Check(f.Caption.size() <= kVCACaptionMax);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text = Expand(data, size);
  TVCAFieldTable table;
  VCAFieldsFromString(text, table);
  CheckTable(table);
  // Written again (fields from the 4th get options 15 on reading), it reads
  // back the same.
  for (int n = kVCAFixedFields + 1; n <= table.Count; ++n) table.Field(n).Options = 15;
  TBuffer written;
  VCAFieldsToText(&written, table, true);
  TVCAFieldTable again;
  VCAFieldsFromText(&written, again);
  for (int n = 1; n <= table.Count; ++n) {
    // Notes and format values are cut to 255 on reading only.
    again.Field(n).Note = table.Field(n).Note;
    again.Field(n).FormatValue = table.Field(n).FormatValue;
  }
  Check(again == table);

  TBuffer buffer;
  buffer.AppendStr(text);
  TSoftHeader soft;
  SoftHeaderFromText(&buffer, soft);
  for (int k = 0; k < kSoftKeyCount; ++k) Check(soft.Values[size_t(k)].size() <= 255);
  TPointDescription point;
  PointDescriptionFromText(&buffer, point);
  Check(point.Label.size() <= 255 && point.Text.size() <= 255);
  TSourceId source;
  SourceIdFromText(text, source);
  Check(source.Path.size() <= 127 && source.Field.size() <= kVCANameMax);
  (void)PTCKeyFromText(text);
  Check(PTModeFromText(text) >= 0 && PTModeFromText(text) <= 99);
  (void)CompactTextToTime(text.substr(0, 64));
  Check(TransferStatusFromText(text) <= 16);
  return 0;
}
