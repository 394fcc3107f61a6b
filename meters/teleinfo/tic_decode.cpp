/*
 * Reads the checked groups of one frame and puts their values into the meter's points.
 * TicDecodeFrame drops the frame's first and last byte and runs a TFrameDecoder, which serves that
 * one frame. Run takes each group from TGroupReader, Group splits it into label and value,
 * FindPoint picks the points, and StorePointValue converts the text and stores it at once. On a
 * PME-PMI meter the period and energies gather in the decoder and are handed over after the last
 * group, so a frame that fails hands over none.
 */
#include "meters/teleinfo/tic_decode.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "kernel/lib/clock.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/number_text.h"

namespace {

constexpr size_t kTimestampMax = 15;
constexpr size_t kUnitMax = 15;

bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = char(x - 32);
    if (y >= 'a' && y <= 'z') y = char(y - 32);
    if (x != y) return false;
  }
  return true;
}

std::string_view TrimRight(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

std::string_view TrimLeft(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  return text;
}

// The result has at least one field: empty text gives one empty field, and "a::b" gives three. The
// fields are views into text, which must outlive them.
std::vector<std::string_view> SplitFields(std::string_view text, char separator) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find(separator, start);
    if (end == std::string_view::npos) {
      fields.push_back(text.substr(start));
      return fields;
    }
    fields.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

// Reads the frame's groups one by one: each up to its CR, LFs removed.
class TGroupReader {
 public:
  explicit TGroupReader(std::string_view body) : body_(body) {}
  // False when the frame is read to its end.
  bool Next(std::string& group) {
    group.clear();
    if (pos_ >= body_.size()) return false;
    size_t end = body_.find('\r', pos_);
    // A last group without its CR still counts. pos_ then ends one past the size, which the >=
    // test above takes as the end.
    if (end == std::string_view::npos) end = body_.size();
    for (size_t i = pos_; i < end; ++i) {
      if (body_[i] != '\n') group.push_back(body_[i]);
    }
    pos_ = end + 1;
    return true;
  }

 private:
  std::string_view body_;
  size_t pos_ = 0;
};

class TFrameDecoder {
 public:
  TFrameDecoder(TTicMeter& meter, std::string_view body)
      : meter_(meter),
        body_(body),
        type_(meter.MeterTypeIndex()),
        standard_(MeterStandardMode(type_)),
        separator_(standard_ ? '\t' : ' '),
        pme_(meter.IsPmePmi()) {}

  bool Run();

 private:
  bool WholeFrameValid() const;
  // False when the frame must fail; done is set when the loop ends.
  bool Group(std::string_view body, bool& done);
  bool PmePmiGroup(std::string_view& label, std::string_view value, bool& done);
  const TMeterVariable* Variable(size_t point) const { return MeterVariable(type_, meter_.PointVariable(point)); }
  // The next point from the cursor whose variable carries the label.
  bool FindPoint(size_t& cursor, std::string_view label) const;
  void StorePointValue(size_t point, std::string_view value);

  TTicMeter& meter_;
  std::string_view body_;
  // The order of type_, standard_ and separator_ matters: members are initialised as declared, and
  // each of the last two is worked out from the one before it.
  int type_;
  bool standard_;
  char separator_;
  bool pme_;
  bool injection_chain_ = false;
  // Fields of the current group's value not yet taken by a point. Group sets it and
  // StorePointValue lowers it.
  int remaining_ = 0;
  // 0 until a "PTCOUR1" group has been read; a name outside the list is kept as 255, so it still
  // counts as read.
  uint8_t period_ = 0;
  TTicEnergies energies_;
};

bool TFrameDecoder::WholeFrameValid() const {
  TGroupReader reader(body_);
  std::string group;
  int groups = 0;
  while (reader.Next(group) && !group.empty()) {
    std::string_view body;
    if (!TicCheckGroup(group, false, body)) return false;
    ++groups;
  }
  return groups <= kTicPmePmiGroupMax;
}

bool TFrameDecoder::Run() {
  // Run stores values as it goes and cannot take them back, so a PME-PMI frame is checked whole
  // before its first store.
  if (pme_ && !WholeFrameValid()) return false;
  TGroupReader reader(body_);
  std::string group;
  int bad = 0;
  bool first = true;
  bool done = false;
  while (!done && reader.Next(group)) {
    if (group.empty()) {
      if (first) return false;
      break;
    }
    // Set before the checksum test, so a frame with nothing but bad groups still counts as
    // decoded.
    first = false;
    std::string_view body;
    if (!TicCheckGroup(group, standard_, body)) {
      // Bad groups add up over the whole frame; a good one between them does not reset the count.
      if (++bad >= kTicBadGroupMax) break;
      continue;
    }
    if (!Group(body, done)) return false;
  }
  if (first) return false;
  if (pme_ && period_ != 0) meter_.StorePeriod(period_, energies_);
  return true;
}

bool TFrameDecoder::Group(std::string_view body, bool& done) {
  const size_t cut = body.find(separator_);
  std::string_view label = body.substr(0, cut);
  std::string_view value;
  bool point_found = false;
  size_t found = 0;
  if (standard_) {
    const std::vector<std::string_view> fields = SplitFields(body, separator_);
    point_found = FindPoint(found, label);
    // With a timestamp the fields are label, stamp, value, as in SMAXSN, E260615074512, 05280;
    // without one the value comes second.
    if (point_found && (Variable(found)->mask & kMeterVarTimestamp) != 0) {
      meter_.SetPointTimestamp(found, fields.size() > 1 ? fields[1].substr(0, kTimestampMax) : std::string_view());
      value = fields.size() > 2 ? fields[2] : std::string_view();
    } else {
      value = fields.size() > 1 ? fields[1] : std::string_view();
    }
  } else {
    if ((type_ == 4 || type_ == 5 || type_ == kMeterTypePmePmi) && SameLetters(label, "DATE")) label = "DATECOUR";
    value = cut == std::string_view::npos ? std::string_view() : body.substr(cut + 1);
  }
  // One more than the colons: "14:25:12:03:HP" has 5 fields. A date point takes 4 and the tariff
  // post the last, which ends the search for points.
  remaining_ = 1;
  for (char c : value) remaining_ += c == ':' ? 1 : 0;

  // Runs before any point is stored, because it can fail the frame, end it, or clear the label so
  // that no point matches.
  if (pme_ && !PmePmiGroup(label, value, done)) return false;
  if (done) return true;

  if (standard_ && point_found) {
    // Declared outside the inner block because value becomes a view of it and must stay valid
    // through the store.
    std::string stamp;
    if (SameLetters(label, "DATE")) {
      stamp = std::string(meter_.PointTimestamp(found));
      value = stamp;
    }
    if (meter_.PointRunning(found)) StorePointValue(found, value);
    return true;
  }
  // From here to the end of the frame FindPoint passes over variables below 113, so a second "EA"
  // group reaches variable 116 instead of 2.
  if (type_ == 5 && SameLetters(label, "Appli")) injection_chain_ = true;
  if (label.empty()) return true;
  size_t cursor = 0;
  while (remaining_ > 0 && FindPoint(cursor, label)) {
    // A stopped point uses up no fields, so a later point with the same label can still take them.
    if (meter_.PointRunning(cursor)) StorePointValue(cursor, value);
    ++cursor;
  }
  return true;
}

bool TFrameDecoder::PmePmiGroup(std::string_view& label, std::string_view value, bool& done) {
  if (SameLetters(label, "PTCOUR1")) {
    // Two periods in one frame: which energies belong to which is unknown.
    if (period_ != 0) return false;
    period_ = TicPeriodIndex(TrimRight(value));
    if (period_ == 0) {
      period_ = kTicPeriodUnknown;
      label = {};
    }
    return true;
  }
  const int energy = TicEnergyIndex(label);
  if (energy >= 0 && meter_.HasPeriodFolder()) {
    // An energy before the period: it cannot be placed, nor can the rest.
    if (period_ == 0) {
      done = true;
      return true;
    }
    energies_.present[size_t(energy)] = true;
    energies_.value[size_t(energy)] = TextToFloatLoose(value);
  }
  return true;
}

// The search starts at the cursor itself and leaves it on the match, so a caller must step past it
// before searching again.
bool TFrameDecoder::FindPoint(size_t& cursor, std::string_view label) const {
  if (label.empty()) return false;
  const size_t count = meter_.PointCount();
  for (; cursor < count; ++cursor) {
    const int index = meter_.PointVariable(cursor);
    if (injection_chain_ && index < kTicInjectionChainFirst) continue;
    const TMeterVariable* variable = MeterVariable(type_, index);
    if (variable != nullptr && SameLetters(variable->label, label)) return true;
  }
  return false;
}

void TFrameDecoder::StorePointValue(size_t point, std::string_view value) {
  const TMeterVariable* variable = Variable(point);
  const std::vector<std::string_view> fields = SplitFields(value, ':');
  const size_t first = variable->offset;
  const size_t count = variable->octet;
  // Charged even when the value proves too short below. "14:25" has 2 fields and a date takes 4,
  // so the count goes to -2 and is set to 0, which ends the group.
  remaining_ -= int(count);
  if (remaining_ < 0) remaining_ = 0;
  // A value short of the point's fields is not stored: half a date or a
  // field taken from the wrong place would look like a good reading.
  if (count == 0 || first + count > fields.size()) return;
  // Joins the point's own fields again: offset 0 and 4 fields of "14:25:12:03:HP" give
  // "14:25:12:03".
  std::string text(fields[first]);
  for (size_t i = first + 1; i < first + count; ++i) {
    text.push_back(':');
    text.append(fields[i]);
  }
  switch (variable->kind) {
    case kMeterKindText:
      meter_.StoreText(point, TrimLeft(text));
      return;
    case kMeterKindDate:
      meter_.StoreText(point, TicDateText(text, meter_.LocalTime()));
      return;
    case kMeterKindReal:
      meter_.StoreReal(point, TextToFloatLoose(text));
      return;
    case kMeterKindInteger:
    case kMeterKindIntegerUnit:
      break;
    default:
      return;
  }
  meter_.StoreInteger(point, TextToIntLoose(text));
  if (meter_.PointHasUnit(point)) return;
  size_t p = 0;  // from 0 here: the first character after the digits
  while (p < text.size() && text[p] >= '0' && text[p] <= '9') ++p;
  // A single character after the digits is not taken as a unit: "12k" gives none, "00125kW" gives
  // "kW".
  if (p + 1 >= text.size()) return;
  if (variable->kind == kMeterKindIntegerUnit) {
    // A 'T', or any one character followed by a dot, is skipped before the unit: "0012Tkvar" gives
    // "kvar" and "0012X.kW" gives "kW".
    if (text[p] == 'T') {
      p += 1;
    } else if (text[p + 1] == '.') {
      p += 2;
    }
  }
  if (p >= text.size()) return;
  meter_.SetPointUnit(point, std::string_view(text).substr(p, kUnitMax));
}

}  // namespace

std::string TicDateText(std::string_view fields, int32_t local_now) {
  const std::vector<std::string_view> parts = SplitFields(fields, ':');
  auto field = [&](size_t i) { return i < parts.size() ? TextToIntLoose(parts[i]) : 0; };
  const TDateRec now = SecsToDateRec(local_now);
  const int year = kCalendarFirstYear + now.year;
  // The fields arrive as hour, minute, day, month, hence the indexes 3, 2, 0, 1. A missing field
  // reads as 0.
  TDateRec best = MakeDateRec(year, field(3), field(2), field(0), field(1), 0, 0);
  long long best_gap = std::llabs((long long)DateRecToSecs(best) - local_now);
  for (int other : {year - 1, year + 1}) {
    if (other < kCalendarFirstYear) continue;
    const TDateRec rec = MakeDateRec(other, field(3), field(2), field(0), field(1), 0, 0);
    if (rec == ClearDateRec()) continue;
    const long long gap = std::llabs((long long)DateRecToSecs(rec) - local_now);
    // At 00:05 on 1 January 2027, "23:59:31:12" is almost a year away in 2027 but 6 minutes away
    // in 2026, so 2026 wins. On a tie the current year stays.
    if (gap < best_gap) {
      best = rec;
      best_gap = gap;
    }
  }
  return FormatDateRec(best, 2);
}

bool TicDecodeFrame(TTicMeter& meter, std::string_view frame) {
  // Keeps size() - 2 below from wrapping round. The two outer bytes are dropped without a look at
  // their values.
  if (frame.size() < 2) return false;
  TFrameDecoder decoder(meter, frame.substr(1, frame.size() - 2));
  return decoder.Run();
}
