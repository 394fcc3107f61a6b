/*
 * Keeps the samples of a trace in a ring of fixed-size records and finds, walks, saves and
 * restores them. A record is a status byte, a local time in four bytes and the value from byte 5.
 * Samples are addressed in two ways: by age, where 0 is the oldest, and by position, which is the
 * slot number plus 1, with 0 for none. SelectTimeRange must come before the reading methods, which
 * all move the same cursor through ReadStep.
 */
#include "trends/traces/trace_store.h"

#include <cmath>
#include <cstring>

#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/crc.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/number_text.h"
#include "trends/traces/trace_ids.h"

namespace {

// How far back the local clock goes when it leaves summer time.
constexpr int32_t kFallBackSecs = 3600;

// Writes the low byte first whatever the machine's own byte order, so GetU32 reads back the same
// number anywhere.
void PutU32(uint8_t* at, uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = uint8_t(v >> (8 * i));
}

uint32_t GetU32(const uint8_t* at) {
  return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

std::string Cut15(std::string text) {
  if (text.size() > 15) text.resize(15);
  return text;
}

}  // namespace

// An unknown kind has size 0, which makes the TTrace constructor ask for a ring without capacity.
int32_t TraceRecordSize(uint8_t kind) {
  switch (kind) {
    case kTraceKindDigital: return kTraceRecordDigital;
    case kTraceKindAnalog: return kTraceRecordAnalog;
    case kTraceKindText: return kTraceRecordText;
    default: return 0;
  }
}

void TraceMakeDigital(uint8_t* rec, int32_t time, bool value, uint8_t status) {
  rec[0] = status;
  PutU32(rec + 1, uint32_t(time));
  rec[5] = value ? 1 : 0;
}

void TraceMakeAnalog(uint8_t* rec, int32_t time, double value, uint8_t status) {
  rec[0] = status;
  PutU32(rec + 1, uint32_t(time));
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  for (int i = 0; i < 8; ++i) rec[5 + i] = uint8_t(bits >> (8 * i));
}

int32_t TraceRecordTime(const uint8_t* rec) { return int32_t(GetU32(rec + 1)); }

double TraceRecordAnalog(const uint8_t* rec) {
  uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits |= uint64_t(rec[5 + i]) << (8 * i);
  double value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// ---------------------------------------------------------------------------
// TTrace

TTrace::TTrace(TNod* owner, uint32_t capacity, uint8_t kind)
    : TFIFO(TraceRecordSize(kind), TraceRecordSize(kind) > 0 ? capacity : 0) {
  // The fields are set only once storage exists; the other methods take a kind_ of 0 as a ring
  // that can't be used.
  if (Allocated()) {
    kind_ = kind;
    capacity_ = capacity;
    owner_ = owner;
  }
}

// In a full ring the next slot to be written holds the oldest record. Until then the records lie
// from slot 0 on.
uint32_t TTrace::OldestSlot() const {
  return uint32_t(Filled()) == Capacity() && Filled() > 0 ? WriteIndex() : 0;
}

// With capacity 10 and the oldest record in slot 7, slot 9 has age 2 and slot 2 has age 2 + 10 - 7
// = 5.
uint32_t TTrace::AgeOfSlot(uint32_t slot) const {
  const uint32_t oldest = OldestSlot();
  return slot >= oldest ? slot - oldest : slot + Capacity() - oldest;
}

// Returns a pointer into the ring itself, so a later Push can overwrite the record behind it. An
// age beyond the filled part gives nullptr.
const uint8_t* TTrace::RecordByAge(uint32_t i) const {
  if (kind_ == 0 || i >= uint32_t(Filled())) return nullptr;
  uint32_t slot = OldestSlot() + i;
  if (slot >= Capacity()) slot -= Capacity();
  return FRecords + slot * uint32_t(RecordSize());
}

bool TTrace::Append(const uint8_t* rec) {
  if (kind_ == 0 || UptimeSecs() <= kTraceStartDelaySecs) return false;
  const int32_t time = TraceRecordTime(rec);
  // Noted before the sample is accepted or refused, since PeriodsSinceLast counts from the last
  // sample offered, not the last one stored.
  last_offered_ = time;
  const int32_t utc = UTCNow();
  bool push = Filled() == 0;
  if (!push) {
    const int32_t newest = TraceRecordTime(RecordByAge(uint32_t(Filled()) - 1));
    // An equal time is refused too, so a second sample within the same second is dropped.
    push = time > newest;
    // The repeated hour of the fall-back: a sample of now, later in UTC than
    // the newest one, whose local time went back by at most the shift.
    if (!push && newest_utc_ != 0 && time == UTCToLocal(utc) && utc > newest_utc_ &&
        int64_t(newest) - time < kFallBackSecs && time - utc < newest - newest_utc_) {
      // Example: the newest sample is 02:59:50 local at 00:59:50 UTC, and the new one is 02:00:05
      // at 01:00:05 UTC. Local time went back 3,585 seconds, less than 3,600, and the offset fell
      // from 7,200 to 3,600, so the sample is stored.
      push = true;
    }
  }
  if (!push) return false;
  Push(rec);
  // For a sample that isn't of now the UTC time is unknown; 0 keeps the fall-back case from
  // applying to the next one.
  newest_utc_ = time == UTCToLocal(utc) ? utc : 0;
  return true;
}

// For samples at 10, 20, 30 and 40 with t1 = 15 and t2 = 35, the plain window holds 20 and 30. The
// widened one also takes the neighbours outside the range and holds 10 to 40.
bool TTrace::SelectTimeRange(int32_t t1, int32_t t2, bool backward, bool widen) {
  walking_ = false;
  direction_ = backward ? 1 : 0;
  const uint32_t n = Count();
  if (n == 0) {
    window_count_ = 0;
    return false;
  }
  auto time_of = [&](uint32_t i) { return TraceRecordTime(RecordByAge(i)); };
  uint32_t first = n - 1;
  uint32_t last = n - 1;
  if (!widen) {
    uint32_t i = 0;
    while (i < n && time_of(i) <= t1) ++i;
    if (i < n) {
      first = i;
      last = i;
      // The run that follows, while the times stay at most t2.
      while (last + 1 < n && time_of(last + 1) <= t2) ++last;
    }
  } else {
    first = 0;
    for (uint32_t i = 0; i < n && time_of(i) <= t1; ++i) first = i;
    // If no sample reaches t2, the window runs to the newest one.
    last = n - 1;
    for (uint32_t i = first; i < n; ++i) {
      if (time_of(i) >= t2) {
        last = i;
        break;
      }
    }
  }
  first_ = first;
  last_ = last;
  cursor_ = backward ? last : first;
  walking_ = true;
  window_count_ = last - first + 1;
  return true;
}

void TTrace::SkipSamples(uint32_t n) {
  for (uint32_t i = 0; i < n && ReadStep() != nullptr; ++i) {
  }
}

// Hands out the record under the cursor and then moves on. At the edge of the window walking_ is
// cleared instead, so the edge record is still returned and the next call gives nullptr.
const uint8_t* TTrace::ReadStep() {
  if (!walking_) return nullptr;
  const uint8_t* rec = RecordByAge(cursor_);
  if (rec == nullptr) {
    walking_ = false;
    return nullptr;
  }
  if (direction_ == 0) {
    if (cursor_ >= last_) walking_ = false;
    else ++cursor_;
  } else {
    // Testing before stepping keeps the cursor from going below 0 when the window starts at the
    // oldest sample.
    if (cursor_ <= first_) walking_ = false;
    else --cursor_;
  }
  return rec;
}

bool TTrace::ReadTime(int32_t& time) {
  time = 0;
  if (kind_ == 0) return false;
  const uint8_t* rec = ReadStep();
  if (rec == nullptr) return false;
  time = TraceRecordTime(rec);
  return true;
}

bool TTrace::ReadAsText(std::string& value, std::string& time) {
  value.clear();
  time.clear();
  if (kind_ == 0) return false;
  const uint8_t* rec = ReadStep();
  if (rec == nullptr) return false;
  value = Cut15(ValueText(rec));
  time = Cut15(FormatSecs(TraceRecordTime(rec), kTraceTimeFormat));
  return true;
}

double TTrace::ValueOf(const uint8_t* rec) const {
  if (kind_ == kTraceKindDigital) return rec[5] != 0 ? 1 : 0;
  if (kind_ == kTraceKindAnalog) return TraceRecordAnalog(rec);
  return 0;
}

// The key must equal a stored time exactly. For times 10, 20 and 30, key 20 gives age 0 backward
// and age 2 forward; at either end of the ring there is no neighbour, and age is left unset.
bool TTrace::NeighbourRecord(int32_t key, bool backward, uint32_t& age) {
  const uint32_t n = Count();
  for (uint32_t i = 0; i < n; ++i) {
    if (TraceRecordTime(RecordByAge(i)) != key) continue;
    if (backward) {
      if (i == 0) return false;
      age = i - 1;
    } else {
      if (i + 1 >= n) return false;
      age = i + 1;
    }
    return true;
  }
  return false;
}

bool TTrace::NeighbourDigital(uint8_t* rec, int32_t key, bool backward) {
  (void)rec, (void)key, (void)backward;
  return false;
}

bool TTrace::NeighbourAnalog(uint8_t* rec, double& percent, int32_t key, bool backward) {
  (void)rec, (void)key, (void)backward;
  percent = 0;
  return false;
}

// Searches back from the newest sample, which is short when utc is recent. Returns 0 if nothing is
// later.
int32_t TTrace::FirstPositionAfter(int32_t utc) {
  const uint32_t n = Count();
  if (n == 0) return 0;
  const int32_t local = UTCToLocal(utc);
  uint32_t i = n;
  while (i > 0 && TraceRecordTime(RecordByAge(i - 1)) > local) --i;
  if (i == n) return 0;
  uint32_t slot = OldestSlot() + i;
  if (slot >= Capacity()) slot -= Capacity();
  return int32_t(slot) + 1;
}

// A position stays with its slot while the age of that slot changes with each push into a full
// ring, so the age is worked out anew here.
bool TTrace::SampleAt(int32_t position, int32_t& local_time, double& value) {
  local_time = 0;
  value = 0;
  if (position <= 0 || kind_ == 0 || uint32_t(position) > Capacity()) return false;
  const uint32_t age = AgeOfSlot(uint32_t(position) - 1);
  const uint8_t* rec = RecordByAge(age);
  if (rec == nullptr) return false;
  local_time = TraceRecordTime(rec);
  value = ValueOf(rec);
  return true;
}

bool TTrace::NextPosition(int32_t& position) const {
  if (position <= 0 || kind_ == 0 || uint32_t(position) > Capacity()) return false;
  const uint32_t age = AgeOfSlot(uint32_t(position) - 1);
  if (age + 1 >= uint32_t(Filled())) return false;
  // A position is the slot plus 1, so its number is already the index of the following slot. With
  // capacity 10, position 10 wraps to slot 0, position 1.
  uint32_t slot = uint32_t(position);  // the next slot, 0-based
  if (slot >= Capacity()) slot = 0;
  position = int32_t(slot) + 1;
  return true;
}

TTracePoint TTrace::FirstSampleFrom(int32_t utc) {
  if (utc <= 0) return {};
  int32_t key = UTCToLocal(utc);
  // Lowering the key by one second lets the strict comparison below include a sample taken exactly
  // at utc.
  if (key > 0) key -= 1;
  const uint32_t n = Count();
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t* rec = RecordByAge(i);
    if (TraceRecordTime(rec) > key) {
      uint32_t slot = OldestSlot() + i;
      if (slot >= Capacity()) slot -= Capacity();
      return {LocalToUTC(TraceRecordTime(rec)), ValueOf(rec), int32_t(slot) + 1};
    }
  }
  return {};
}

TTracePoint TTrace::NextSample(int32_t position) {
  if (!NextPosition(position)) return {};
  int32_t time = 0;
  double value = 0;
  if (!SampleAt(position, time, value)) return {};
  return {LocalToUTC(time), value, position};
}

int32_t TTrace::OldestTime() {
  if ((kind_ != kTraceKindDigital && kind_ != kTraceKindAnalog) || Count() == 0) return 0;
  return TraceRecordTime(RecordByAge(0));
}

// Returns -2 without samples and -1 without a period, otherwise whole periods limited to capacity
// - 1. With capacity 100 and a period of 60, a sample offered 600 seconds ago gives 10.
int32_t TTrace::PeriodsSinceLast() const {
  if (Count() == 0) return -2;
  if (!(period_ > 0)) return -1;
  const int32_t now = LocalNow();
  if (last_offered_ > now) return 0;
  const int32_t period = int32_t(period_);
  // A period under one second is cut to 0 and can't be divided by, so the upper limit is returned.
  if (period <= 0) return int32_t(Capacity() > 0 ? Capacity() - 1 : 0);
  const int64_t n = (int64_t(now) - last_offered_) / period;
  const int64_t high = Capacity() > 0 ? int64_t(Capacity()) - 1 : 0;
  return int32_t(n < 0 ? 0 : n > high ? high : n);
}

// The image is a header followed by the whole ring, unused slots included, so its size depends on
// the capacity and not on the fill. An empty ring gives nullptr.
std::unique_ptr<TBuffer> TTrace::SaveToBuffer() const {
  if (kind_ == 0 || Filled() == 0 || RecordSize() <= 0) return nullptr;
  const uint32_t data = Capacity() * uint32_t(RecordSize());
  auto image = std::make_unique<TBuffer>(data + kTraceImageHeader);
  if (!image->SetLength(data + kTraceImageHeader, false)) return nullptr;
  uint8_t* p = image->Data();
  std::memset(p, 0, kTraceImageHeader);
  p[4] = 1;
  p[5] = kind_;
  PutU32(p + 6, Capacity());
  PutU32(p + 10, uint32_t(RecordSize()));
  PutU32(p + 14, data);
  PutU32(p + 18, WriteIndex());
  PutU32(p + 22, uint32_t(Filled()));
  PutU32(p + 26, uint32_t(last_offered_));
  std::memcpy(p + kTraceImageHeader, FRecords, data);
  // The checksum covers the header as well, computed while its own four bytes are still 0 from the
  // memset.
  PutU32(p, Crc32Update(kCrc32Start, p, data + kTraceImageHeader));
  return image;
}

bool TTrace::LoadFromBuffer(TBuffer* image) {
  if (image == nullptr || kind_ == 0 || image->Count() < kTraceImageHeader) return false;
  uint8_t* p = image->Data();
  const uint32_t stored = GetU32(p);
  // LoadFromBuffer must zero the checksum field as it was when saving. This changes the caller's
  // buffer, so an image serves for one load.
  PutU32(p, 0);
  const uint32_t data = GetU32(p + 14);
  if (Crc32Update(kCrc32Start, p, image->Count()) != stored) return false;
  // Kind, capacity and record size must all match, so an image saved with another capacity is
  // refused. The ring itself is untouched until every check has passed.
  if (p[5] != kind_ || GetU32(p + 6) != Capacity() || GetU32(p + 10) != uint32_t(RecordSize()) ||
      data != Capacity() * uint32_t(RecordSize()) || image->Count() < data + kTraceImageHeader) {
    return false;
  }
  const uint32_t write_index = GetU32(p + 18);
  const uint32_t filled = GetU32(p + 22);
  // A header that disagrees with itself is no image of this ring.
  if (write_index >= Capacity() || filled > Capacity() ||
      (filled < Capacity() && write_index != filled)) {
    return false;
  }
  std::memcpy(FRecords, p + kTraceImageHeader, data);
  FFilled = int32_t(filled);
  FWriteIndex = write_index;
  last_offered_ = int32_t(GetU32(p + 26));
  // An open walk refers to the replaced contents, and the image carries no UTC time for its newest
  // sample.
  walking_ = false;
  newest_utc_ = 0;
  return true;
}

// ---------------------------------------------------------------------------
// Kinds

bool TTraceDigital::ReadDigital(uint8_t* rec) {
  const uint8_t* r = ReadStep();
  if (r == nullptr) return false;
  std::memcpy(rec, r, kTraceRecordDigital);
  return true;
}

std::string TTraceDigital::ValueText(const uint8_t* rec) const {
  return rec[5] != 0 ? "True" : "False";
}

bool TTraceDigital::NeighbourDigital(uint8_t* rec, int32_t key, bool backward) {
  uint32_t age = 0;
  if (!NeighbourRecord(key, backward, age)) return false;
  std::memcpy(rec, RecordByAge(age), kTraceRecordDigital);
  return true;
}

bool TTraceAnalog::ReadAnalog(uint8_t* rec) {
  const uint8_t* r = ReadStep();
  if (r == nullptr) return false;
  std::memcpy(rec, r, kTraceRecordAnalog);
  return true;
}

std::string TTraceAnalog::ValueText(const uint8_t* rec) const {
  return FloatToTextTrim(TraceRecordAnalog(rec));
}

bool TTraceAnalog::NeighbourAnalog(uint8_t* rec, double& percent, int32_t key, bool backward) {
  percent = 0;
  uint32_t age = 0;
  if (!NeighbourRecord(key, backward, age)) return false;
  // The reference is the sample just before the neighbour in time.
  if (age == 0) return false;
  // Percent is the neighbour's value relative to the sample before it: 55 after 48 gives 114.58,
  // rounded to two decimals by the extra factor of 100.
  std::memcpy(rec, RecordByAge(age), kTraceRecordAnalog);
  const double reference = TraceRecordAnalog(RecordByAge(age - 1));
  const double value = TraceRecordAnalog(rec);
  // A zero reference has no percentage: 0, and the neighbour still counts.
  if (reference != 0 && std::isfinite(value / reference)) {
    percent = std::round(value / reference * 100.0 * 100.0) / 100.0;
  }
  return true;
}

// Byte 5 holds the length and the characters start at byte 6, so no terminating zero is needed.
std::string TTraceText::ValueText(const uint8_t* rec) const {
  return std::string(reinterpret_cast<const char*>(rec + 6), rec[5]);
}

double TTraceText::ValueOf(const uint8_t* rec) const { return TextToFloatLoose(ValueText(rec)); }
