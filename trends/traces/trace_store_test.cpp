/*
 * Checks the sample ring from the packed records up to the saved image, on a hand-moved clock that
 * lets each test set uptime, zone and summer time. A test appends records through AddA or AddD,
 * picks a window with SelectTimeRange and reads it out with Walk. Walk uses the window up, so
 * another read needs a new SelectTimeRange. The image tests compare saved bytes with the
 * documented layout, then load altered copies into other traces. The kernel clock is shared by all
 * tests, so the fixture sets it up before each one and releases it afterwards.
 */
#include "trends/traces/trace_store.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/crc.h"

namespace {

// A store on a manual clock past the start-up delay.
class TraceStore : public ::testing::Test {
 protected:
  void SetUp() override {
    KernelClock().SetSource(&clock);
    KernelClock().SetZoneHours(0);
    KernelClock().SetSummerTime(false);
    ClockInit();
    ClockTick();
    // 11000 ms is 11 s of uptime, one second more than kTraceStartDelaySecs. At exactly 10 s
    // Append would still store nothing and nearly every test would fail.
    clock.Advance(11000);
    ClockTick();
  }
  // The clock source is a member of the fixture, so the kernel clock must let go of its address
  // before the fixture is destroyed.
  void TearDown() override {
    KernelClock().SetSummerTime(false);
    KernelClock().SetSource(nullptr);
  }

  // Passes on Append's answer, so a test can tell a stored sample from a refused one.
  static bool AddA(TTrace& t, int32_t time, double v) {
    uint8_t rec[kTraceRecordAnalog];
    TraceMakeAnalog(rec, time, v);
    return t.Append(rec);
  }
  static bool AddD(TTrace& t, int32_t time, bool v) {
    uint8_t rec[kTraceRecordDigital];
    TraceMakeDigital(rec, time, v);
    return t.Append(rec);
  }
  // The times of the walk, read to its end.
  static std::vector<int32_t> Walk(TTrace& t) {
    // The times come in reading order, so a backward walk gives the newest first. The caller must
    // have set the walk with SelectTimeRange.
    std::vector<int32_t> times;
    int32_t time = 0;
    while (t.ReadTime(time)) times.push_back(time);
    return times;
  }

  TManualClockSource clock;
};

TEST_F(TraceStore, RecordSizesAndKinds) {
  struct Case {
    uint8_t kind;
    int32_t size;
  } cases[] = {{1, 6}, {2, 13}, {3, 261}, {4, 0}, {0, 0}};
  // 0 and 4 are not kinds: such a trace gets record size 0, reports kind 0 and holds no memory.
  for (const Case& c : cases) {
    TTrace t(nullptr, 10, c.kind);
    EXPECT_EQ(t.RecordSize(), c.size) << int(c.kind);
    EXPECT_EQ(t.Kind(), c.size > 0 ? c.kind : 0) << int(c.kind);
    EXPECT_EQ(t.Allocated(), c.size > 0) << int(c.kind);
  }
}

TEST_F(TraceStore, AppendKeepsTimesRisingAndIgnoresTheFirstTenSeconds) {
  TTraceAnalog t(nullptr, 10);
  EXPECT_TRUE(AddA(t, 100, 1.5));
  EXPECT_FALSE(AddA(t, 100, 2.5));  // same time: the first one stays
  EXPECT_FALSE(AddA(t, 90, 3.5));   // older: ignored...
  EXPECT_EQ(t.LastOfferedTime(), 90);  // ...but offered
  EXPECT_TRUE(AddA(t, 101, 4.5));
  EXPECT_EQ(t.Count(), 2u);

  // A station up for 10 s or less stores nothing.
  ClockInit();
  ClockTick();
  // Exactly 10 s still counts as start-up because the limit is inclusive. The second added further
  // down opens the trace for the same sample.
  clock.Advance(10000);
  ClockTick();
  TTraceDigital d(nullptr, 10);
  EXPECT_FALSE(AddD(d, 200, true));
  EXPECT_EQ(d.Count(), 0u);
  clock.Advance(1000);
  ClockTick();
  EXPECT_TRUE(AddD(d, 200, true));
}

TEST_F(TraceStore, RingWrapKeepsTheNewest) {
  TTraceAnalog t(nullptr, 10);
  // Twelve samples go into ten slots: the 11th and 12th overwrite slots 0 and 1, so times 10 and
  // 20 are lost, 30 becomes the oldest and slot 2 is written next.
  for (int i = 1; i <= 12; ++i) AddA(t, i * 10, i);
  EXPECT_EQ(t.Count(), 10u);
  EXPECT_EQ(t.OldestTime(), 30);
  EXPECT_EQ(t.WriteIndex(), 2u);
  ASSERT_TRUE(t.SelectTimeRange(0, 120, false, false));
  EXPECT_EQ(Walk(t), (std::vector<int32_t>{30, 40, 50, 60, 70, 80, 90, 100, 110, 120}));
  auto image = t.SaveToBuffer();
  ASSERT_NE(image, nullptr);
  const uint8_t* p = image->Data();
  // The fields before the write index take 4 + 1 + 1 + 4 + 4 + 4 = 18 bytes. Numbers are
  // little-endian, so a value below 256 shows in its first byte.
  EXPECT_EQ(p[18], 2);   // write index
  EXPECT_EQ(p[22], 10);  // filled count
}

// A sample at t1 is left out and one at t2 is kept; widening adds the neighbour at either end. A
// trace with samples never gives an empty walk: where the range holds none, the nearest case below
// still yields one.
TEST_F(TraceStore, WindowsNarrowAndWidened) {
  TTraceAnalog t(nullptr, 20);
  for (int32_t time : {10, 20, 30, 40, 50}) AddA(t, time, time / 10.0);
  struct Case {
    int32_t t1, t2;
    bool widen, backward;
    std::vector<int32_t> times;
  } cases[] = {
      {25, 45, false, false, {30, 40}},
      {25, 45, true, false, {20, 30, 40, 50}},
      {25, 45, true, true, {50, 40, 30, 20}},
      {0, 50, false, false, {10, 20, 30, 40, 50}},
      {60, 90, false, false, {50}},  // after every sample: the newest alone
      {60, 90, true, false, {50}},
      {30, 35, false, false, {40}},  // the first after t1 lies past t2
      {0, 5, true, false, {10}},
  };
  // Each case starts its own walk on the same trace, so it does not depend on where the case
  // before it stopped.
  for (const Case& c : cases) {
    ASSERT_TRUE(t.SelectTimeRange(c.t1, c.t2, c.backward, c.widen));
    EXPECT_EQ(t.WindowCount(), c.times.size()) << c.t1 << " " << c.t2 << " " << c.widen;
    EXPECT_EQ(Walk(t), c.times) << c.t1 << " " << c.t2 << " " << c.widen;
  }
  TTraceAnalog empty(nullptr, 5);
  EXPECT_FALSE(empty.SelectTimeRange(0, 100, false, true));
}

TEST_F(TraceStore, ReadAsTextGivesValueAndTime) {
  TTraceAnalog a(nullptr, 5);
  TTraceDigital d(nullptr, 5);
  // Times count seconds from 2000-01-01 00:00:00: 24 * 3600 is one full day, and 3661 is one hour,
  // one minute and one second.
  const int32_t t0 = 24 * 3600 + 3661;  // 2000-01-02 01:01:01
  AddA(a, t0, 12.5);
  AddA(a, t0 + 1, -0.125);
  AddD(d, t0, true);
  std::string value, time;
  ASSERT_TRUE(a.SelectTimeRange(0, t0 + 1, false, false));
  ASSERT_TRUE(a.ReadAsText(value, time));
  EXPECT_EQ(value, "12,5");
  EXPECT_EQ(time, "20000102010101");
  ASSERT_TRUE(a.ReadAsText(value, time));
  EXPECT_EQ(value, "-0,125");
  // The walk held two samples, so the third read fails. It also empties value, which still held
  // the text of the second.
  EXPECT_FALSE(a.ReadAsText(value, time));
  EXPECT_EQ(value, "");
  ASSERT_TRUE(d.SelectTimeRange(0, t0, false, false));
  ASSERT_TRUE(d.ReadAsText(value, time));
  EXPECT_EQ(value, "True");
}

TEST_F(TraceStore, Neighbours) {
  TTraceAnalog t(nullptr, 10);
  AddA(t, 10, 0);
  AddA(t, 20, 50);
  AddA(t, 30, 75);
  AddA(t, 40, 25);
  uint8_t rec[kTraceRecordAnalog];
  double percent = -1;
  // The percentage compares the neighbour with the sample before the neighbour, in both
  // directions. Forward from 30 the neighbour is 40, and 25 / 75 gives 33.33 after rounding to two
  // decimals.
  ASSERT_TRUE(t.NeighbourAnalog(rec, percent, 30, false));  // 25 of 75
  EXPECT_EQ(TraceRecordTime(rec), 40);
  EXPECT_DOUBLE_EQ(percent, 33.33);
  // Backward from 40 the neighbour is 30 and its reference is the sample at 20, so the result is
  // 75 / 50 = 150 %, not 75 / 25.
  ASSERT_TRUE(t.NeighbourAnalog(rec, percent, 40, true));  // 75 of 50
  EXPECT_EQ(TraceRecordTime(rec), 30);
  EXPECT_DOUBLE_EQ(percent, 150);
  // The reference is 0: the neighbour without a percentage.
  ASSERT_TRUE(t.NeighbourAnalog(rec, percent, 10, false));
  EXPECT_EQ(percent, 0);
  EXPECT_FALSE(t.NeighbourAnalog(rec, percent, 20, true));  // no reference before 10
  EXPECT_FALSE(t.NeighbourAnalog(rec, percent, 40, false));
  // The key must be the exact time of a held sample; 35 lies between two samples and finds
  // nothing.
  EXPECT_FALSE(t.NeighbourAnalog(rec, percent, 35, false));
  TTraceDigital d(nullptr, 4);
  AddD(d, 1, true);
  AddD(d, 2, false);
  uint8_t drec[kTraceRecordDigital];
  ASSERT_TRUE(d.NeighbourDigital(drec, 1, false));
  // Byte 5 is the value, after one status byte and four time bytes.
  EXPECT_EQ(drec[5], 0);
  EXPECT_FALSE(d.NeighbourDigital(drec, 1, true));
}

TEST_F(TraceStore, PositionsAndUtcSamples) {
  KernelClock().SetZoneHours(1);
  constexpr int32_t kBase = 1000000;  // local times; UTC is an hour earlier
  constexpr int32_t kHour = 3600;
  TTraceAnalog t(nullptr, 4);
  for (int i = 1; i <= 6; ++i) AddA(t, kBase + i * 100, i);  // holds 3..6, wrapped
  EXPECT_EQ(t.FirstPositionAfter(kBase + 600 - kHour), 0);  // nothing later than the newest
  // One second before sample 3, the oldest still held. It sits in slot 2, so the positions in time
  // order are 3, 4, 1, 2.
  const int32_t pos = t.FirstPositionAfter(kBase + 299 - kHour);
  int32_t time = 0;
  double value = 0;
  ASSERT_TRUE(t.SampleAt(pos, time, value));
  EXPECT_EQ(time, kBase + 300);
  EXPECT_EQ(value, 3);
  TTracePoint p = t.FirstSampleFrom(kBase + 400 - kHour);  // exactly a sample's time
  EXPECT_EQ(p.Time, kBase + 400 - kHour);
  EXPECT_EQ(p.Value, 4);
  std::vector<double> values{p.Value};
  while ((p = t.NextSample(p.Position)).Position != 0) values.push_back(p.Value);
  EXPECT_EQ(values, (std::vector<double>{4, 5, 6}));
  // A UTC time of 0 gives no sample, although every sample held is later.
  EXPECT_EQ(t.FirstSampleFrom(0).Position, 0);
  int32_t newest = pos;
  // NextPosition moves its argument on and returns false at the newest sample, leaving the
  // position there.
  while (t.NextPosition(newest)) {
  }
  ASSERT_TRUE(t.SampleAt(newest, time, value));
  EXPECT_EQ(value, 6);
  EXPECT_FALSE(t.SampleAt(0, time, value));
}

// The negative answers tell two cases apart: -2 for a trace without samples and -1 for one without
// a period.
TEST_F(TraceStore, PeriodsSinceLast) {
  TTraceAnalog t(nullptr, 10);
  EXPECT_EQ(t.PeriodsSinceLast(), -2);
  const int32_t now = LocalNow();
  AddA(t, now - 125, 1);
  EXPECT_EQ(t.PeriodsSinceLast(), -1);
  t.SetPeriod(60);
  // 125 s hold two whole periods of 60 s; the rest of 5 s is dropped.
  EXPECT_EQ(t.PeriodsSinceLast(), 2);
  t.SetPeriod(1);
  EXPECT_EQ(t.PeriodsSinceLast(), 9);  // clamped to capacity - 1
}

TEST_F(TraceStore, ImageHeaderAndCrc) {
  TTraceDigital t(nullptr, 10);
  EXPECT_EQ(t.SaveToBuffer(), nullptr);  // empty: nothing to save
  // Four different bytes make the byte order visible: the image must hold them as 4, 3, 2, 1.
  AddD(t, 0x01020304, true);
  auto image = t.SaveToBuffer();
  ASSERT_NE(image, nullptr);
  // All ten slots of 6 bytes are saved, although only one of them is filled.
  ASSERT_EQ(image->Count(), 256u + 60u);
  const uint8_t* p = image->Data();
  // format, kind, capacity, record size, data size, write index, filled,
  // last offered time.
  const uint8_t header[] = {1, 1, 10, 0, 0, 0, 6, 0, 0, 0, 60, 0, 0, 0,
                            1, 0, 0, 0, 1, 0, 0, 0, 4, 3, 2, 1};
  EXPECT_EQ(std::memcmp(p + 4, header, sizeof header), 0);
  for (uint32_t i = 30; i < 256; ++i) ASSERT_EQ(p[i], 0) << i;
  const uint8_t slot0[] = {2, 4, 3, 2, 1, 1};
  EXPECT_EQ(std::memcmp(p + 256, slot0, 6), 0);
  // The CRC covers the whole image with its own field as zero.
  std::string copy(image->View());
  std::memset(copy.data(), 0, 4);
  const uint32_t crc = Crc32Update(kCrc32Start, copy.data(), copy.size());
  EXPECT_EQ(uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24), crc);
}

TEST_F(TraceStore, LoadTakesOnlyAMatchingSoundImage) {
  TTraceAnalog source(nullptr, 10);
  for (int i = 1; i <= 12; ++i) AddA(source, i, i * 1.5);
  auto image = source.SaveToBuffer();
  ASSERT_NE(image, nullptr);
  const std::string good(image->View());
  // Each load gets a buffer of its own, because LoadFromBuffer zeroes the CRC field of the image
  // it is given.
  auto load = [](TTrace& t, std::string bytes) {
    TBuffer b;
    b.AppendStr(bytes);
    return t.LoadFromBuffer(&b);
  };
  struct Case {
    const char* what;
    uint32_t capacity;
    uint8_t kind;
    size_t flip;  // byte to change (0 = none)
    size_t cut;   // bytes to keep (0 = all)
    bool ok;
  } cases[] = {
      {"sound", 10, 2, 0, 0, true},
      {"other capacity", 11, 2, 0, 0, false},
      {"other kind", 10, 1, 0, 0, false},
      {"bad data byte", 10, 2, 300, 0, false},
      {"short header", 10, 2, 0, 100, false},
      {"cut data", 10, 2, 0, 300, false},
  };
  for (const Case& c : cases) {
    std::string bytes = good;
    // One changed bit behind the 256-byte header leaves every header field valid, so only the CRC
    // can give it away.
    if (c.flip != 0) bytes[c.flip] = char(bytes[c.flip] ^ 0x40);
    if (c.cut != 0) bytes.resize(c.cut);
    std::unique_ptr<TTrace> t;
    if (c.kind == 1) t = std::make_unique<TTraceDigital>(nullptr, c.capacity);
    else t = std::make_unique<TTraceAnalog>(nullptr, c.capacity);
    AddA(*t, 1000, 7);
    AddD(*t, 1000, true);
    // The trace already holds a sample here, so a refused load can be seen to leave it alone.
    const uint32_t before = t->Count();
    EXPECT_EQ(load(*t, bytes), c.ok) << c.what;
    if (!c.ok) {
      EXPECT_EQ(t->Count(), before) << c.what;
      continue;
    }
    // A loaded image replaces what the trace held: the sample at 1000 is gone, and the newest is
    // now sample 12 with 12 * 1.5 = 18.
    EXPECT_EQ(t->Count(), 10u);
    EXPECT_EQ(t->OldestTime(), 3);
    EXPECT_EQ(t->LastOfferedTime(), 12);
    ASSERT_TRUE(t->SelectTimeRange(0, 100, true, false));
    uint8_t rec[kTraceRecordAnalog];
    ASSERT_TRUE(t->ReadAnalog(rec));
    EXPECT_EQ(TraceRecordAnalog(rec), 18);
  }
  // A header that contradicts itself (write index past the filled count of
  // a ring that is not full) is refused even with a right CRC.
  TTraceAnalog partial(nullptr, 10);
  AddA(partial, 5, 1);
  auto small = partial.SaveToBuffer();
  small->Data()[18] = 7;
  std::memset(small->Data(), 0, 4);
  const uint32_t crc = Crc32Update(kCrc32Start, small->Data(), small->Count());
  // The CRC is worked out with its own field as zero and stored low byte first, so the image fails
  // only on its write index of 7 with one sample filled.
  for (int i = 0; i < 4; ++i) small->Data()[i] = uint8_t(crc >> (8 * i));
  TTraceAnalog target(nullptr, 10);
  EXPECT_FALSE(target.LoadFromBuffer(small.get()));
}

TEST_F(TraceStore, TheRepeatedHourOfTheFallBackIsKept) {
  // 2023-10-29 00:30 UTC: 02:30 summer time in zone +1; the clock falls back
  // at 01:00 UTC.
  KernelClock().SetZoneHours(1);
  KernelClock().SetSummerTime(true);
  const int32_t start = 751854600;
  clock.SetUTC(start);
  ClockTick();
  TTraceAnalog t(nullptr, 200);
  std::vector<int32_t> locals;
  // The samples at minutes 0, 10 and 20 lie before the change and those from 30 on after it, so
  // locals[3] is the first local time that goes back. Each sample is offered at LocalNow, as the
  // exception for the repeated hour requires.
  for (int minute = 0; minute < 90; minute += 10) {
    clock.SetUTC(start + minute * 60);
    ClockTick();
    const int32_t local = LocalNow();
    EXPECT_TRUE(AddA(t, local, minute)) << minute;
    locals.push_back(local);
  }
  EXPECT_EQ(t.Count(), 9u);
  // Local times went 02:30..02:50, then 02:00.. again: nothing was lost.
  EXPECT_LT(locals[3], locals[2]);
  // A sample that is not "now" still may not go back.
  EXPECT_FALSE(AddA(t, locals.back() - 60, 1));
}

}  // namespace
