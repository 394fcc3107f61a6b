// TTrace: the samples of one measurement trace, a fixed ring of
// time-stamped records owned by one trace block. TTraceDigital and
// TTraceAnalog read their own kind; TTrace itself reads nothing.
//
// Records are packed little-endian: status (1 byte, always 2 from the
// blocks), time (int32, the station's local kernel seconds) and the value:
// 1 byte 0/1 (digital, 6 bytes), an IEEE double (analog, 13 bytes) or a
// counted text of at most 255 characters (text, 261 bytes).
//
// Appends keep times strictly rising and store nothing during the first
// 10 s of uptime. One exception keeps the hour that repeats when the local
// clock falls back from summer time: a sample taken "now" whose UTC time is
// later than the newest sample's is kept although its local time is not
// (the readers walk records in the order they were written, so that hour
// reads twice, as on a wall clock).
//
// The walk (window, cursor, direction) lives in the trace: each reader
// starts its own with SelectTimeRange and reads to the end before another
// begins (one thread).
//
// The saved image: a 256-byte header (CRC-32 of the whole image with its own
// field as 0, format 1, kind, capacity, record size, data size, write index,
// filled count, last offered time, zeros) followed by every slot in slot
// order.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "kernel/lib/fifo.h"

class TBuffer;
class TNod;

inline constexpr uint8_t kTraceKindDigital = 1;
inline constexpr uint8_t kTraceKindAnalog = 2;
inline constexpr uint8_t kTraceKindText = 3;
inline constexpr int32_t kTraceRecordDigital = 6;
inline constexpr int32_t kTraceRecordAnalog = 13;
inline constexpr int32_t kTraceRecordText = 261;
inline constexpr uint32_t kTraceImageHeader = 256;
inline constexpr uint8_t kTraceSampleStatus = 2;
// Appends are ignored while the uptime is at most this.
inline constexpr int32_t kTraceStartDelaySecs = 10;

// One sample as the readers hand it out.
struct TTraceSample {
  uint8_t Status = 0;
  int32_t Time = 0;
  double Value = 0;  // digital 0/1
  std::string Text;  // text kind only
};

// The position readers' result: UTC time, value, ring position (all 0: none).
struct TTracePoint {
  int32_t Time = 0;
  double Value = 0;
  int32_t Position = 0;
};

// The record size of a kind; 0 for another kind.
int32_t TraceRecordSize(uint8_t kind);
// Packs a digital or analog record.
void TraceMakeDigital(uint8_t* rec, int32_t time, bool value, uint8_t status = kTraceSampleStatus);
void TraceMakeAnalog(uint8_t* rec, int32_t time, double value, uint8_t status = kTraceSampleStatus);
int32_t TraceRecordTime(const uint8_t* rec);
double TraceRecordAnalog(const uint8_t* rec);

class TTrace : public TFIFO {
 public:
  // A ring of capacity records of the kind's size; kind, capacity and owner
  // are kept only when the records could be allocated.
  TTrace(TNod* owner, uint32_t capacity, uint8_t kind);

  // --- virtual operations (after NewFIFO and Clear) ---
  virtual bool ReadDigital(uint8_t* rec) { (void)rec; return false; }
  virtual bool ReadAnalog(uint8_t* rec) { (void)rec; return false; }
  // Value (True/False or the number with ',') and time (yyyymmddhhmmss).
  virtual bool ReadAsText(std::string& value, std::string& time);
  virtual bool ReadTime(int32_t& time);
  virtual bool NeighbourAnalog(uint8_t* rec, double& percent, int32_t key, bool backward);
  virtual bool NeighbourDigital(uint8_t* rec, int32_t key, bool backward);

  uint8_t Kind() const { return kind_; }
  uint32_t Count() const { return kind_ != 0 ? uint32_t(Filled()) : 0; }
  uint32_t TraceCapacity() const { return capacity_; }
  TNod* Owner() const { return owner_; }
  bool IsDigital() const { return kind_ == kTraceKindDigital; }
  bool IsAnalog() const { return kind_ == kTraceKindAnalog; }
  int32_t LastOfferedTime() const { return last_offered_; }
  uint32_t WindowCount() const { return window_count_; }
  float SamplePeriod() const { return period_; }
  bool TitleChanged() { return true; }
  void SetPeriod(double seconds) { period_ = float(seconds); }

  // Offers a full record of the trace's kind (see the file comment); true
  // when it was stored.
  bool Append(const uint8_t* rec);

  // Sets the walk to the samples of (t1, t2] (widened: from the last one at
  // or before t1 to the first one at or after t2); true when the trace
  // holds samples.
  bool SelectTimeRange(int32_t t1, int32_t t2, bool backward, bool widen);
  // Passes over n samples of the walk.
  void SkipSamples(uint32_t n);

  // Ring positions (slot + 1); times in UTC at this interface.
  int32_t FirstPositionAfter(int32_t utc);
  bool SampleAt(int32_t position, int32_t& local_time, double& value);
  bool NextPosition(int32_t& position) const;
  TTracePoint FirstSampleFrom(int32_t utc);
  TTracePoint NextSample(int32_t position);
  int32_t OldestTime();
  int32_t PeriodsSinceLast() const;

  // The image; nil when there is nothing to save.
  std::unique_ptr<TBuffer> SaveToBuffer() const;
  // Takes an image of the same kind and capacity; false (the trace
  // unchanged) otherwise. Zeroes the image's CRC field.
  bool LoadFromBuffer(TBuffer* image);

  // The record of the sample i (0 = oldest); nil past the newest.
  const uint8_t* RecordByAge(uint32_t i) const;

 protected:
  // The record under the walk cursor, then one step; nil when none.
  const uint8_t* ReadStep();
  // Value text of a record of this kind.
  virtual std::string ValueText(const uint8_t* rec) const { (void)rec; return {}; }
  virtual double ValueOf(const uint8_t* rec) const;
  // The age of the neighbour of the sample of the key time; false when the
  // time is not held or that neighbour does not exist.
  bool NeighbourRecord(int32_t key, bool backward, uint32_t& age);

 private:
  uint32_t OldestSlot() const;
  uint32_t AgeOfSlot(uint32_t slot) const;

  uint8_t kind_ = 0;
  uint32_t capacity_ = 0;
  TNod* owner_ = nullptr;
  int32_t last_offered_ = 0;
  uint32_t window_count_ = 0;
  uint8_t direction_ = 0;
  float period_ = 0;
  // The walk over ages first_..last_, the cursor at cursor_.
  uint32_t first_ = 0;
  uint32_t last_ = 0;
  uint32_t cursor_ = 0;
  bool walking_ = false;
  // UTC of the newest sample stored while running (not saved): the
  // fall-back hour's guard.
  int32_t newest_utc_ = 0;
};

class TTraceDigital : public TTrace {
 public:
  TTraceDigital(TNod* owner, uint32_t capacity) : TTrace(owner, capacity, kTraceKindDigital) {}
  bool ReadDigital(uint8_t* rec) override;
  bool NeighbourDigital(uint8_t* rec, int32_t key, bool backward) override;

 protected:
  std::string ValueText(const uint8_t* rec) const override;
};

class TTraceAnalog : public TTrace {
 public:
  TTraceAnalog(TNod* owner, uint32_t capacity) : TTrace(owner, capacity, kTraceKindAnalog) {}
  bool ReadAnalog(uint8_t* rec) override;
  bool NeighbourAnalog(uint8_t* rec, double& percent, int32_t key, bool backward) override;

 protected:
  std::string ValueText(const uint8_t* rec) const override;
};

// A text trace: the store keeps it; no block makes one.
class TTraceText : public TTrace {
 public:
  TTraceText(TNod* owner, uint32_t capacity) : TTrace(owner, capacity, kTraceKindText) {}

 protected:
  std::string ValueText(const uint8_t* rec) const override;
  double ValueOf(const uint8_t* rec) const override;
};
