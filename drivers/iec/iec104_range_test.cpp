// IEC 104 sites and ranges in a resource tree: the pins a range makes, its
// snapshot, the change FIFO with its threshold and overflow, the commands
// it applies and the range a command finds.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "drivers/iec/iec104_range.h"
#include "drivers/iec/iec104_site.h"
#include "drivers/iec/iec_ids.h"
#include "drivers/iec/iec_registry.h"
#include "resources/points/points_registry.h"
#include "resources/ress_test_fixture.h"
#include "tree/values/pins.h"

namespace {

using namespace std::string_literals;

// Each test starts with a fresh site at common address 1 and hangs its ranges under it.
class Iec104RangeTest : public ress_test::RessFixture {
 protected:
  void SetUp() override {
    RegisterResourcesPointsClasses();
    RegisterIecClasses();
    RessFixture::SetUp();
    site = NodCast<TNodRessIESiteIEC104>(
        folder->CreateRessource(TNodRessIESiteIEC104::StaticClass(), nullptr));
    site->SetCommonAddress(1);
    Pass(100);
  }

  // The kind is set before the count because the kind limits how many objects fit: kind 2 turns a
  // count of 5 into 1.
  TNodRessIEC104AddRange* AddRange(int kind, int32_t ioa, int32_t count) {
    auto* range = NodCast<TNodRessIEC104AddRange>(
        folder->CreateRessource(TNodRessIEC104AddRange::StaticClass(), site));
    range->SetKind(kind);
    range->SetFirstIoa(ioa);
    range->SetCount(count);
    Pass(100);
    return range;
  }

  // Sets input pin n of a range as a link would.
  static void SetInput(TNodRessIEC104AddRange* range, int n, double value) {
    // Pins are numbered from 1 and their property indices are consecutive, so pin 1 sits at the
    // first index and pin 32 at first + 31.
    TNod* pin = range->PropertyNode(kIec104RangePropInFirst + n - 1);
    // A failed ASSERT leaves only this helper, and the calling test runs on.
    ASSERT_NE(pin, nullptr) << n;
    TVODRecord rec;
    // The record has to match the pin's class; what is neither Boolean nor integer is written as a
    // double.
    if (NodCast<TNodPropIOInBoolean>(pin) != nullptr) {
      MakeValueBoolean(rec, value != 0);
    } else if (NodCast<TNodPropIOInInteger>(pin) != nullptr) {
      MakeValueLong(rec, int32_t(value));
    } else {
      MakeValueDouble(rec, value);
    }
    // The tests read the FIFO straight after this call without a Pass, so a change must be
    // recorded while the value is being set.
    pin->SetValue(rec);
  }

  TNodRessIESiteIEC104* site = nullptr;
};

TEST_F(Iec104RangeTest, PinsFollowKindAndCount) {
  TNodRessIEC104AddRange* range = AddRange(1, 100, 8);
  for (int n = 1; n <= 8; ++n) {
    EXPECT_NE(NodCast<TNodPropIOInBoolean>(range->PropertyNode(kIec104RangePropInFirst + n - 1)),
              nullptr);
  }
  // First + 8 would be pin 9, one past the eight objects.
  EXPECT_EQ(range->PropertyNode(kIec104RangePropInFirst + 8), nullptr);
  range->SetCount(2);
  EXPECT_EQ(range->PropertyNode(kIec104RangePropInFirst + 2), nullptr);
  // Kind 9 (float set points): output pins, no inputs.
  range->SetKind(9);
  EXPECT_EQ(range->PropertyNode(kIec104RangePropInFirst), nullptr);
  EXPECT_NE(NodCast<TNodPropIOOutVirtualAnalog>(range->PropertyNode(kIec104RangePropOutFirst)),
            nullptr);
  // Kinds 2 and 10 hold one object of 32 bits.
  range->SetKind(2);
  // The count is cut to 1 here, yet pin 32 exists below, since this kind spreads one object over
  // 32 pins.
  range->SetCount(5);
  EXPECT_EQ(range->Count(), 1);
  EXPECT_NE(range->PropertyNode(kIec104RangePropInFirst + 31), nullptr);
  EXPECT_EQ(range->TypeId(), 7);
  range->SetTimeMode(2);
  EXPECT_EQ(range->TypeId(), 33);
  // The range still has time mode 2 from above, so reading 0 afterwards shows that the change of
  // kind resets it.
  range->SetKind(8);
  EXPECT_EQ(range->TimeMode(), 0) << "outputs carry no time tag";
}

TEST_F(Iec104RangeTest, SnapshotCarriesEveryElement) {
  TNodRessIEC104AddRange* bits = AddRange(1, 100, 8);
  SetInput(bits, 3, 1);
  // One byte per object, with pin 3 at offset 2. The s suffix keeps the zero bytes, where a plain
  // C string would end at the first one.
  EXPECT_EQ(bits->Snapshot(), "\x00\x00\x01\x00\x00\x00\x00\x00"s);
  TNodRessIEC104AddRange* floats = AddRange(4, 200, 1);
  SetInput(floats, 1, 1.5);
  // 1.5 is 0x3FC00000, sent low byte first and followed by a zero quality byte.
  EXPECT_EQ(floats->Snapshot(), "\x00\x00\xC0\x3F\x00"s);
  TNodRessIEC104AddRange* words = AddRange(3, 300, 1);
  SetInput(words, 1, -2);
  // -2 is 0xFFFE in 16 bits, low byte first, then the quality byte.
  EXPECT_EQ(words->Snapshot(), "\xFE\xFF\x00"s);
  TNodRessIEC104AddRange* field = AddRange(2, 400, 1);
  SetInput(field, 1, 1);
  SetInput(field, 32, 1);
  // Pin 1 is bit 0 and pin 32 is bit 31, which gives 0x80000001 low byte first, then the quality
  // byte.
  EXPECT_EQ(field->Snapshot(), "\x01\x00\x00\x80\x00"s);
}

TEST_F(Iec104RangeTest, ThresholdDecidesWhatIsRecorded) {
  TNodRessIEC104AddRange* range = AddRange(3, 100, 1);
  range->SetThreshold(5);
  SetInput(range, 1, 100);
  TIec104Change change;
  // Taking the change also marks it as sent, so the HasUnsent check below speaks for the value 104
  // alone.
  ASSERT_TRUE(range->NextChange(change));  // from 0 to 100
  SetInput(range, 1, 104);
  EXPECT_FALSE(range->HasUnsent()) << "4 % of 100 is below the threshold";
  // The reference is still 100, because 104 was not recorded: the step counts as 5 % and just
  // reaches the threshold. Measured from 104 it would be under 1 %.
  SetInput(range, 1, 105);
  ASSERT_TRUE(range->NextChange(change));
  EXPECT_EQ(change.Offset, 0);
  EXPECT_EQ(change.Element, "\x69\x00\x00"s);
  // "Changed" off: nothing is recorded.
  range->SetChangedOn(false);
  SetInput(range, 1, 500);
  EXPECT_FALSE(range->HasUnsent());
}

TEST_F(Iec104RangeTest, FullFifoSkipsTheOldestUnsent) {
  TNodRessIEC104AddRange* range = AddRange(1, 100, 1);
  range->SetChgCountMax(100);
  // The pin starts at 0 and the first value is 1, so each of the 150 writes is a real change.
  for (int i = 0; i < 150; ++i) SetInput(range, 1, (i % 2) == 0 ? 1 : 0);
  EXPECT_EQ(range->PendingCount(), 100u);
  int sent = 0;
  TIec104Change change;
  while (range->NextChange(change)) ++sent;
  EXPECT_EQ(sent, 100) << "the 50 oldest are skipped";
  // Unconfirmed changes go again to a new session; confirmed ones do not.
  range->ResendUnconfirmed();
  EXPECT_TRUE(range->HasUnsent());
  // The FIFO must be drained before ConfirmSent, which confirms only as far as the sent counter
  // has come; records not yet taken would still count as unsent.
  while (range->NextChange(change)) {
  }
  range->ConfirmSent();
  range->ResendUnconfirmed();
  EXPECT_FALSE(range->HasUnsent());
}

TEST_F(Iec104RangeTest, CommandsChangeOutputs) {
  TNodRessIEC104AddRange* singles = AddRange(7, 200, 2);
  struct Case {
    uint32_t ioa;
    std::string sco;
    bool changed;
    float out1;
    float out2;
  };
  // The rows run in order on the same range, so each expects the outputs the previous one left.
  // Bit 0 is the state and the qualifier starts at bit 2: 0x0D is on with QU 3. 0x04 has state off
  // with QU 1, and output 1 staying at 1 shows it was ignored.
  const Case cases[] = {
      {200, "\x01"s, true, 1, 0},    // on, no qualifier
      {201, "\x0D"s, true, 1, 1},    // on, QU 3 (persistent)
      {200, "\x04"s, false, 1, 1},   // QU 1: a short pulse changes nothing
      {200, "\x00"s, true, 0, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(singles->ApplyCommand(c.ioa, c.sco), c.changed) << c.ioa;
    EXPECT_EQ(singles->OutputValue(1), c.out1);
    EXPECT_EQ(singles->OutputValue(2), c.out2);
  }
  EXPECT_EQ(singles->LastCommand(), "200 = False");
  TNodRessIEC104AddRange* floats = AddRange(9, 300, 1);
  float f = 12.5f;
  // Four bytes of float and one qualifier byte, which stays 0.
  std::string element(5, '\0');
  std::memcpy(element.data(), &f, 4);
  EXPECT_TRUE(floats->ApplyCommand(300, element));
  EXPECT_EQ(floats->OutputValue(1), 12.5f);
  TNodRessIEC104AddRange* field = AddRange(10, 400, 1);
  // 0x80000005 sets bits 0, 2 and 31, so outputs 1, 3 and 32 go on. The command text below prints
  // the highest bit first, with output 32 at the left.
  EXPECT_TRUE(field->ApplyCommand(400, "\x05\x00\x00\x80"s));
  EXPECT_EQ(field->OutputValue(1), 1.0f);
  EXPECT_EQ(field->OutputValue(2), 0.0f);
  EXPECT_EQ(field->OutputValue(32), 1.0f);
  EXPECT_EQ(field->LastCommand(), "400 = 10000000000000000000000000000101");
}

TEST_F(Iec104RangeTest, CommandsFindTheirRange) {
  AddRange(1, 100, 8);
  TNodRessIEC104AddRange* floats = AddRange(9, 300, 2);
  bool in_range = false;
  EXPECT_EQ(site->FindForCommand(9, 301, in_range), floats);
  // 104 lies in the kind 1 range 100..107, so no range is returned but in_range is set.
  EXPECT_EQ(site->FindForCommand(9, 104, in_range), nullptr);
  EXPECT_TRUE(in_range) << "an IOA of another kind: cause 44";
  // in_range is still true from the call before, so this also checks that the search clears it.
  EXPECT_EQ(site->FindForCommand(9, 999, in_range), nullptr);
  EXPECT_FALSE(in_range) << "an IOA of no range: cause 47";
  // Overlapping ranges are marked.
  TNodRessIEC104AddRange* overlap = AddRange(3, 105, 4);
  // The new range covers 105..108 and shares 105..107 with the first one.
  EXPECT_TRUE(overlap->Overlaps());
}

}  // namespace
