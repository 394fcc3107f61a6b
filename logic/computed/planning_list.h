// The dated action list of an action schedule: 36-byte records in
// increasing order of moment, at most one per moment, numbered from 1.
//
// Record layout (the list's stored bytes):
//   offset 0, 4 bytes: moment, unsigned seconds since 2000-01-01 00:00 in
//                      station local time, little-endian;
//   offset 4, 32 bytes: counted text "legend=value", length byte then up to
//                      31 characters, the rest zero.
//
// The list's text form (export, and the property's value): a header line of
// the words Year, Month, Day, Hour, Minute, Second, Legend=Value and Index,
// then one line per record: year (4 digits), month, day, hour, minute,
// second (2 digits each), text and number, TAB-separated, each line ended
// by CR LF.
//
// Import merges such a text: the first line is the header and is skipped,
// empty lines too; an empty date field takes the value of the line before.
// The whole text is checked before anything is stored: a line with fewer
// than seven fields, a date field that is no number or a date that does not
// exist refuses the import with the number of the first bad line, and the
// list stays as it was. A record of the same moment is replaced.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/lib/buffer.h"

inline constexpr uint32_t kPlanningRecordSize = 36;
inline constexpr size_t kPlanningTextMax = 31;
// A list beyond this many records is refused (1 MB of records).
inline constexpr uint32_t kPlanningMaxRecords = 29127;

struct TPlanningRecord {
  uint32_t Moment = 0;
  std::string Text;

  bool operator==(const TPlanningRecord&) const = default;
};

// The result of a merge: the records stored, or the first bad line
// (1-based; 0 when the text was whole).
struct TPlanningImport {
  uint32_t Stored = 0;
  uint32_t BadLine = 0;
  bool Ok() const { return BadLine == 0; }
};

class TPlanningList {
 public:
  TPlanningList();

  uint32_t Count() const { return bytes_->Count() / kPlanningRecordSize; }
  // Record n (1-based); false and a cleared record for 0 or beyond Count.
  bool Item(uint32_t n, TPlanningRecord& out) const;
  // The number of the record with the greatest moment not after the given
  // one (0 when none), and that record.
  uint32_t FindAt(uint32_t moment, TPlanningRecord* out = nullptr) const;
  // Replaces the record of the same moment or inserts it in order.
  bool Store(const TPlanningRecord& record);
  void Clear();
  // The stored bytes (Count() x 36).
  const TBuffer& Bytes() const { return *bytes_; }

  // The text form, header words in the current language.
  std::string ExportText() const;
  // Merges a text (see the file comment); nothing is stored when it fails.
  TPlanningImport Import(std::string_view text);

 private:
  std::unique_ptr<TBuffer> bytes_;

  TPlanningRecord RecordAt(uint32_t index) const;
  void WriteRecord(uint8_t (&out)[kPlanningRecordSize], const TPlanningRecord& record) const;
};

// Reads the import text into records without storing them; false with the
// first bad line in bad_line.
bool ParsePlanningText(std::string_view text, std::vector<TPlanningRecord>& out,
                       uint32_t& bad_line);
// The legend (first "="-field) and the value (second) of an action text.
std::string PlanningCaption(std::string_view text);
std::string PlanningValue(std::string_view text);
