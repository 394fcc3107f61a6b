/*
 * Keeps dated actions as fixed-size records in one byte buffer, ordered by moment, with no moment
 * stored twice. Store keeps that order, and the binary search in FindAt depends on it, both to
 * find the action in force and to place new records. Import parses the whole text into a vector
 * and checks the cap before the first record is stored. Export writes a header line and then the
 * fields in the order the parser reads back. Positions given to callers count from 1, with 0 for
 * none, while byte offsets count from 0.
 */
#include "logic/computed/planning_list.h"

#include <algorithm>

#include "kernel/lib/clock.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "logic/computed/computed_ids.h"

namespace {

// 100 records a growth step.
constexpr uint32_t kPlanningGranule = 3600;

std::string PaddedTwoDigits(int value) { return StrPadLeft(IntToText(value), 2, '0'); }

// A field of the date: empty keeps the previous value; otherwise digits
// only (blanks around them allowed).
bool ReadDateField(std::string_view field, int& value) {
  const std::string text = StrTrim(field);
  if (text.empty()) return true;
  // Digits only, so a sign is refused, and at most four of them, so the conversion can't overflow.
  // On failure the value is left as it was.
  if (text.size() > 4 || !std::all_of(text.begin(), text.end(),
                                      [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  value = TextToIntLoose(text);
  return true;
}

// The order of the tests matters: DaysInMonth is called only once year and month are known to be
// in range. Hours, minutes and seconds need no lower bound, as the fields hold digits only.
bool DateExists(const int (&f)[6]) {
  return f[0] >= kCalendarFirstYear && f[0] <= kCalendarLastYear && f[1] >= 1 && f[1] <= 12 && f[2] >= 1 &&
         f[2] <= DaysInMonth(f[0], f[1]) && f[3] <= 23 && f[4] <= 59 && f[5] <= 59;
}

// Returns the n-th TAB-separated field, counted from 1. A missing field reads as empty, the same
// as one left blank, and the last field runs to the end of the line.
std::string_view Field(std::string_view line, int n) {
  size_t start = 0;
  for (int i = 1; i < n; ++i) {
    const size_t tab = line.find('\t', start);
    if (tab == std::string_view::npos) return {};
    start = tab + 1;
  }
  const size_t tab = line.find('\t', start);
  return line.substr(start, tab == std::string_view::npos ? tab : tab - start);
}

// The same walk on '='. "Heat=21" gives "Heat" for 1 and "21" for 2; without a '=' the second is
// empty, and text after a second '=' belongs to neither.
std::string_view EqualField(std::string_view text, int n) {
  size_t start = 0;
  for (int i = 1; i < n; ++i) {
    const size_t eq = text.find('=', start);
    if (eq == std::string_view::npos) return {};
    start = eq + 1;
  }
  const size_t eq = text.find('=', start);
  return text.substr(start, eq == std::string_view::npos ? eq : eq - start);
}

}  // namespace

std::string PlanningCaption(std::string_view text) { return std::string(EqualField(text, 1)); }
std::string PlanningValue(std::string_view text) { return std::string(EqualField(text, 2)); }

// A blank date field repeats the one from the line before: after a line for 1 May 08:00:00, a line
// with only the hour 12 filled in means 1 May 12:00:00. The fields start at 0, so the first record
// must give year, month and day. One bad line fails the whole text and empties the output.
bool ParsePlanningText(std::string_view text, std::vector<TPlanningRecord>& out,
                       uint32_t& bad_line) {
  out.clear();
  bad_line = 0;
  int fields[6] = {0, 0, 0, 0, 0, 0};
  uint32_t line_number = 0;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\r', start);
    // A file written with LF alone still reads line by line.
    const size_t lf = text.find('\n', start);
    // The line ends at whichever of CR and LF comes first, or at the end of the text when there is
    // neither.
    if (end == std::string_view::npos || (lf != std::string_view::npos && lf < end)) end = lf;
    std::string line(text.substr(start, end == std::string_view::npos ? end : end - start));
    start = end == std::string_view::npos ? text.size() : end + 1;
    // CR followed by LF is one line end; without this step the line numbers would run ahead of the
    // file's.
    if (end != std::string_view::npos && text[end] == '\r' && start < text.size() &&
        text[start] == '\n')
      ++start;
    std::erase(line, '\n');
    ++line_number;
    // The first line is the header. Blank lines are skipped after being counted, so bad_line
    // matches the number seen in an editor.
    if (line_number == 1 || line.empty()) continue;
    int next[6];
    std::copy(std::begin(fields), std::end(fields), std::begin(next));
    // Six TABs separate the six date fields and the text; the text itself may be empty.
    bool ok = std::count(line.begin(), line.end(), '\t') >= 6;
    for (int i = 0; ok && i < 6; ++i) ok = ReadDateField(Field(line, i + 1), next[i]);
    if (!ok || !DateExists(next) || out.size() >= kPlanningMaxRecords) {
      bad_line = line_number;
      out.clear();
      return false;
    }
    std::copy(std::begin(next), std::end(next), std::begin(fields));
    TPlanningRecord record;
    record.Moment = uint32_t(EncodeSecs(fields[0], fields[1], fields[2], fields[3], fields[4],
                                        fields[5]));
    // Text beyond kPlanningTextMax is cut. An eighth field, the index the export adds, is ignored.
    record.Text = std::string(Field(line, 7).substr(0, kPlanningTextMax));
    out.push_back(std::move(record));
  }
  return true;
}

TPlanningList::TPlanningList()
    : bytes_(std::make_unique<TBuffer>(kPlanningGranule, kPlanningGranule)) {}

// Takes a position from 0 and doesn't check it; callers keep it below Count(). A record is the
// moment in four bytes, lowest first, then the length of the text, then the text.
TPlanningRecord TPlanningList::RecordAt(uint32_t index) const {
  uint8_t raw[kPlanningRecordSize] = {};
  bytes_->PeekBytesAt(raw, kPlanningRecordSize, index * kPlanningRecordSize);
  TPlanningRecord record;
  record.Moment = uint32_t(raw[0]) | uint32_t(raw[1]) << 8 | uint32_t(raw[2]) << 16 |
                  uint32_t(raw[3]) << 24;
  // Limits the stored length byte, so that a larger one can't make the text run past
  // kPlanningTextMax.
  const size_t length = std::min<size_t>(raw[4], kPlanningTextMax);
  record.Text.assign(reinterpret_cast<const char*>(raw + 5), length);
  return record;
}

void TPlanningList::WriteRecord(uint8_t (&out)[kPlanningRecordSize],
                                const TPlanningRecord& record) const {
  // Zeroes the whole record first, so that the bytes after a short text have a fixed value.
  std::fill(std::begin(out), std::end(out), uint8_t(0));
  for (int i = 0; i < 4; ++i) out[i] = uint8_t(record.Moment >> (8 * i));
  const size_t length = std::min(record.Text.size(), kPlanningTextMax);
  out[4] = uint8_t(length);
  std::copy_n(record.Text.data(), length, out + 5);
}

bool TPlanningList::Item(uint32_t n, TPlanningRecord& out) const {
  if (n == 0 || n > Count()) {
    out = TPlanningRecord{};
    return false;
  }
  out = RecordAt(n - 1);
  return true;
}

// Returns how many records have a moment at or before the given one, which is also the position
// from 1 of the last of them. With moments 10, 20 and 30, asking for 25 gives 2, for 20 also 2,
// and for 5 gives 0 and an empty record.
uint32_t TPlanningList::FindAt(uint32_t moment, TPlanningRecord* out) const {
  // Binary search on the ordered moments.
  uint32_t low = 0, high = Count();
  // Records before low are at or before the moment, those from high on are later; the loop ends
  // when the two meet.
  while (low < high) {
    const uint32_t mid = (low + high) / 2;
    if (RecordAt(mid).Moment <= moment)
      low = mid + 1;
    else
      high = mid;
  }
  if (out != nullptr) *out = low > 0 ? RecordAt(low - 1) : TPlanningRecord{};
  return low;
}

bool TPlanningList::Store(const TPlanningRecord& record) {
  uint8_t raw[kPlanningRecordSize];
  WriteRecord(raw, record);
  TPlanningRecord found;
  const uint32_t n = FindAt(record.Moment, &found);
  // A record with the same moment is overwritten in place, even in a full list. The test on n is
  // needed because found is only a default record when n is 0.
  if (n > 0 && found.Moment == record.Moment)
    return bytes_->PutBytesAt(raw, kPlanningRecordSize, (n - 1) * kPlanningRecordSize);
  if (Count() >= kPlanningMaxRecords) return false;
  // The n records up to this moment stay in front, so the new one goes in right after them:
  // storing 20 between 10 and 30 finds n = 1 and inserts after one record.
  bytes_->Seek(n * kPlanningRecordSize);
  return bytes_->InsertBytes(raw, kPlanningRecordSize);
}

void TPlanningList::Clear() { bytes_->Clear(); }

// The header line is the one the parser skips, so an exported text can be imported again as it is.
std::string TPlanningList::ExportText() const {
  std::string text;
  const uint32_t words[] = {kCmpTextYear, kCmpTextMonth, kCmpTextDay, kCmpTextHour, kCmpTextMinute, kCmpTextSecond};
  for (uint32_t id : words) {
    text += GetLangText(id);
    text += '\t';
  }
  text += GetLangText(kCmpTextLegend);
  text += '=';
  text += GetLangText(kCmpTextValueWord);
  text += '\t';
  text += GetLangText(kCmpTextIndex);
  text += "\r\n";
  for (uint32_t n = 1; n <= Count(); ++n) {
    const TPlanningRecord r = RecordAt(n - 1);
    const TDateRec d = SecsToDateRec(int32_t(r.Moment));
    // The year in the date record is an offset from kCalendarFirstYear and is added back here.
    text += IntToText(kCalendarFirstYear + d.year) + '\t' + PaddedTwoDigits(d.month) + '\t' +
            PaddedTwoDigits(d.day) + '\t' + PaddedTwoDigits(d.hour) + '\t' +
            PaddedTwoDigits(d.minute) + '\t' + PaddedTwoDigits(d.second) + '\t' + r.Text + '\t' +
            IntToText(int32_t(n)) + "\r\n";
  }
  return text;
}

TPlanningImport TPlanningList::Import(std::string_view text) {
  TPlanningImport result;
  std::vector<TPlanningRecord> records;
  if (!ParsePlanningText(text, records, result.BadLine)) return result;
  // The list cannot pass its cap half-way: count the new moments first.
  uint32_t added = 0;
  for (const TPlanningRecord& r : records) {
    TPlanningRecord found;
    if (FindAt(r.Moment, &found) == 0 || found.Moment != r.Moment) ++added;
  }
  // Refused as a whole, with nothing stored. BadLine is then the header plus the records, which is
  // the last line of a text without blank lines.
  if (Count() + added > kPlanningMaxRecords) {
    result.BadLine = uint32_t(records.size()) + 1;
    return result;
  }
  // Stored in the order of the text, so of two lines with the same moment the later one remains.
  // Replaced records count as stored too.
  for (const TPlanningRecord& r : records) result.Stored += Store(r) ? 1 : 0;
  return result;
}
