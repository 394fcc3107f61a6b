/*
 * Drives a flow resource and the record table it owns on the fixture's manual clock. Values enter
 * through the flow's input pins, and a record is made by the clock, by an edge of Cmd or by a
 * direct StoreRecord call. The checks then read the table back by slot, by time, as a whole block
 * or as upload text. The table's three default fields take numbers 1 to 3, so the fields a test
 * adds start at 4.
 */
#include "services/records/record_table.h"

#include <gtest/gtest.h>

#include "kernel/lib/clock.h"
#include "kernel/lib/load_faults.h"
#include "services/records/records_test_fixture.h"
#include "services/records/vca_text.h"
#include "services/codes/id_code.h"

#include <algorithm>

namespace {

using records_test::RecordsFixture;

class RecordTable : public RecordsFixture {
 protected:
  void SetUp() override {
    RecordsFixture::SetUp();
    flow = NewFlow();
    ASSERT_NE(flow, nullptr);
    vca = flow->Table();
    ASSERT_NE(vca, nullptr);
  }

  // Byte 4 of a record holds its kind and byte 5 its quality; both belong to the 6 bytes a record
  // takes before any added field.
  uint8_t Kind(uint32_t slot) { return vca->RecordAddress(slot)[4]; }
  // Gives one digit per record, oldest first. Slots count from 1, so slot 0 ends the walk.
  std::string Kinds() {
    std::string out;
    for (uint32_t s = vca->Oldest(); s != 0; s = vca->Newer(s)) out += char('0' + Kind(s));
    return out;
  }

  TNodRessVCA* flow = nullptr;
  TNodVCA* vca = nullptr;
};

TEST_F(RecordTable, NewTableHasTheDefaultBlock) {
  EXPECT_EQ(vca->GetName().View(), "VCA");
  EXPECT_EQ(vca->PropertyIndex(), kRessPropVCA);
  EXPECT_EQ(vca->State(), kNodRunning);
  EXPECT_EQ(vca->FieldTable().Count, 3);
  // A 256-byte head and ten records of 6 bytes give 316 bytes: room for every record is taken at
  // once, even while the table is empty.
  EXPECT_EQ(vca->BlobSize(), 256u + 6u * 10u);
  EXPECT_EQ(vca->RecordsInMemory(), 0u);
  EXPECT_EQ(Text(vca, kVCAPropRecMax), "10");
  EXPECT_EQ(Text(vca, kVCAPropError), "2");
  // A new flow never exchanged: status 2 and in fault.
  Seconds(2);
  EXPECT_TRUE(flow->Fault());
  EXPECT_EQ(flow->ValueText(), "Refus\xE9");
}

TEST_F(RecordTable, PeriodicRecordsEachMinuteWithAPulse) {
  Set(vca, kVCAPropTopPeriod, 7);  // 1 min
  // Rounds up to the next full minute, and goes a whole minute on when the clock already stands on
  // one: 125 and 120 both give 180.
  const int32_t minute = (UTCNow() / 60 + 1) * 60;
  // The run covers four full minutes, from minute to minute + 180 s. With the record made at once
  // that gives five. The extra 30 s end the run well away from a minute's edge.
  RunUntil(minute + 3 * 60 + 30);
  // A new period index starts a period at once; then one record on each
  // minute. The first one after creation is kind 1.
  EXPECT_EQ(Kinds(), "12222");
  EXPECT_EQ(vca->TopCount(), 5);
  // The walk skips the oldest record, which was made when the period was set and so can fall on
  // any second.
  for (uint32_t s = vca->Newer(vca->Oldest()); s != 0; s = vca->Newer(s)) {
    EXPECT_EQ(vca->RecordTime(s) % 60, 0);
  }
  // Log is on in the second of a record only.
  EXPECT_FALSE(flow->LastLog());
  RunUntil(minute + 4 * 60);
  // One short pass is enough for the record of this minute. A longer wait could leave the second
  // in which Log is on.
  Pass(100);
  EXPECT_TRUE(flow->LastLog());
  Seconds(1);
  EXPECT_FALSE(flow->LastLog());
  // Five records came before, and this minute's is the sixth.
  EXPECT_EQ(Text(flow, kFlowPropStepCount), "6");
  EXPECT_EQ(Text(flow, kFlowPropStepTime), TimeToCompactText(minute + 4 * 60));
}

TEST_F(RecordTable, RisingEdgeOfCmdStoresAStartRecord) {
  Seconds(1);
  SetPinBool(flow, "Cmd", true);
  Seconds(2);
  SetPinBool(flow, "Cmd", false);
  Seconds(2);
  SetPinBool(flow, "Cmd", true);
  Seconds(2);
  // Each rise of Cmd stores one record and the fall between them stores none. The first record of
  // the table gets kind 3, the later one kind 4.
  EXPECT_EQ(Kinds(), "34");
}

TEST_F(RecordTable, FieldsTakeTheirPinsValues) {
  SetFields(*vca, {{"Temp", kVCAKindDouble, "Temperature"},
                   {"Big", kVCAKindByte, ""},
                   {"Name", kVCAKindStr255, ""},
                   {"LocalTime", kVCAKindDate, ""},
                   {"On", kVCAKindBoolean, ""}});
  // One pin per field but LocalTime, from property 39 on.
  EXPECT_EQ(flow->PropertyNode(39)->GetName().View(), "_Temp");
  EXPECT_EQ(flow->PropertyNode(41)->GetName().View(), "_Name");
  // LocalTime leaves no gap in the numbering: _On follows _Name at 42.
  EXPECT_EQ(flow->PropertyNode(42)->GetName().View(), "_On");
  EXPECT_EQ(flow->ChildByName("_LocalTime"), nullptr);
  SetPinDouble(flow, "_Temp", 21.5);
  // 300 does not fit a byte field. It is stored as 255, not wrapped to 44.
  SetPinLong(flow, "_Big", 300);
  // The 40 characters come back as 31, although the field is of kind kVCAKindStr255.
  SetPinText(flow, "_Name", std::string(40, 'n'));
  SetPinBool(flow, "_On", true);
  ASSERT_TRUE(vca->StoreRecord(kVCARecPeriodic, 0));
  // A second record in the same second is dropped.
  EXPECT_FALSE(vca->StoreRecord(kVCARecPeriodic, 0));
  const uint8_t* r = vca->RecordAddress(vca->Newest());
  const TVCAFieldTable& t = vca->FieldTable();
  EXPECT_EQ(TNodVCA::FieldText(vca->FieldAddress(r, 4), t.Field(4).Kind), "21,5");
  EXPECT_EQ(TNodVCA::FieldText(vca->FieldAddress(r, 5), t.Field(5).Kind), "255");
  EXPECT_EQ(TNodVCA::FieldText(vca->FieldAddress(r, 6), t.Field(6).Kind), std::string(31, 'n'));
  // LocalTime has no pin, so the table fills it itself with the record's UTC time turned into
  // local time.
  EXPECT_EQ(VCAReadInt(vca->FieldAddress(r, 7)), UTCToLocal(vca->LastRecordTime()));
  EXPECT_EQ(TNodVCA::FieldText(vca->FieldAddress(r, 8), t.Field(8).Kind), "True");
  EXPECT_EQ(r[5], 0);  // every pin answered: normal quality
}

TEST_F(RecordTable, FieldDeltaAndSamples) {
  SetFields(*vca, {{"E", kVCAKindDouble, ""}});
  const int32_t base = UTCNow();
  for (int i = 1; i <= 3; ++i) {
    SetPinDouble(flow, "_E", i * 100.0);
    ASSERT_TRUE(vca->StoreRecord(kVCARecPeriodic, base + i * 10));
  }
  double delta = 0;
  // The delta runs from the last value before the window to the last one inside it: 300 at +30
  // less 100 at +10 gives 200.
  EXPECT_TRUE(vca->FieldDelta(base + 15, base + 30, 4, delta));
  EXPECT_EQ(delta, 200.0);
  // No record lies after +30, so there is no delta to give.
  EXPECT_FALSE(vca->FieldDelta(base + 30, base + 40, 4, delta));
  EXPECT_FALSE(vca->FieldDelta(base + 15, base + 30, 3, delta));
  // The second argument admits a record at exactly the given time, and the last one searches
  // forwards instead of backwards. From +20 that yields 100 before, 200 at and 300 after; with
  // nothing further on, the slot is 0.
  EXPECT_EQ(vca->SampleNear(base + 20, false, 4, false).Value, 100.0);
  EXPECT_EQ(vca->SampleNear(base + 20, true, 4, false).Value, 200.0);
  EXPECT_EQ(vca->SampleNear(base + 20, false, 4, true).Value, 300.0);
  EXPECT_EQ(vca->SampleNear(base + 30, false, 4, true).Slot, 0u);
  const TVCASample first = vca->SampleNear(base + 10, true, 4, true);
  EXPECT_EQ(vca->SampleNext(first.Slot, 4).Time, base + 20);
  // FirstAfter is strict: the record at +30 itself does not count.
  EXPECT_EQ(vca->FirstAfter(base + 30), 0u);
  EXPECT_EQ(vca->RecordTime(vca->LastBefore(base + 25)), base + 20);
}

TEST_F(RecordTable, ShrinkingKeepsTheNewestRecords) {
  const int32_t base = UTCNow();
  for (int i = 1; i <= 13; ++i) ASSERT_TRUE(vca->StoreRecord(kVCARecPeriodic, base + i));
  EXPECT_EQ(vca->RecordsInMemory(), 10u);
  // The ring of ten has already dropped records 1 to 3. Shrinking to five drops 4 to 8 as well and
  // packs the rest into slots 1 to 5, so the newest sits in slot 5.
  Set(vca, kVCAPropRecMax, 5);
  EXPECT_EQ(vca->RecMax(), 5);
  EXPECT_EQ(vca->BlobSize(), 256u + 6u * 5u);
  EXPECT_EQ(vca->RecordsInMemory(), 5u);
  EXPECT_EQ(vca->Newest(), 5u);
  std::vector<int32_t> times;
  for (uint32_t s = vca->Oldest(); s != 0; s = vca->Newer(s)) times.push_back(vca->RecordTime(s) - base);
  EXPECT_EQ(times, (std::vector<int32_t>{9, 10, 11, 12, 13}));
  // Values outside 5..100000 are clamped.
  Set(vca, kVCAPropRecMax, 1);
  EXPECT_EQ(vca->RecMax(), 5);
}

TEST_F(RecordTable, TheBlockStaysWithinItsCap) {
  std::vector<records_test::TFieldSpec> wide;
  for (int i = 0; i < 100; ++i) wide.push_back({"S" + std::to_string(i), kVCAKindStr31, ""});
  SetFields(*vca, wide);
  Set(vca, kVCAPropRecMax, 100000);
  // Each kVCAKindStr31 field takes 32 bytes, so a record is 3,206 bytes long.
  const uint32_t record = 6 + 100 * 32;
  // The number of records gives way, not the fields: the division keeps only whole records that
  // fit behind the 256-byte head.
  EXPECT_EQ(vca->RecMax(), int32_t((kVCABlockMax - 256) / record));
  EXPECT_EQ(vca->BlobSize(), 256 + record * uint32_t(vca->RecMax()));
  EXPECT_LE(vca->BlobSize(), kVCABlockMax);
  EXPECT_TRUE(vca->StoreRecord(kVCARecPeriodic, 0));
}

TEST_F(RecordTable, ConfirmingAnEditKeepsRecordsOnlyForTheSameLayout) {
  SetFields(*vca, {{"A", kVCAKindDouble, ""}, {"B", kVCAKindDouble, ""}});
  ASSERT_TRUE(vca->StoreRecord(kVCARecPeriodic, 0));
  TVCAFieldTable t = vca->FieldTable();
  t.Field(4).Caption = "New caption";
  vca->ApplyEditedTable(t);
  EXPECT_EQ(vca->RecordsInMemory(), 1u);
  // Both fields are doubles, so the record size stays the same. The changed order alone makes the
  // old records unusable, as their values would be read under the wrong names.
  std::swap(t.Field(4), t.Field(5));
  vca->ApplyEditedTable(t);
  EXPECT_EQ(vca->RecordsInMemory(), 0u);
  // A rebuild the user asked for is no fault.
  EXPECT_EQ(TakeNewLoadFaults().size(), 0u);
}

TEST_F(RecordTable, AForeignBlockIsReportedNotSilentlyWiped) {
  ASSERT_TRUE(vca->StoreRecord(kVCARecPeriodic, 0));
  // Empties the list of faults, so that the count below covers only what SetValue reports.
  TakeNewLoadFaults();
  // A block of another layout set from outside.
  TBuffer other;
  TVCAFieldTable t;
  VCAFieldTableDefault(t);
  // One double more than the default makes the records longer than this table's own, so the block
  // cannot be read with its field table.
  t.Count = 4;
  t.Field(4) = {"X", kVCAKindDouble, "", 0, 0, 0, "", 0, "", 15};
  VCACheckBlock(other, t, 10, false);
  TVCARing(other, 10).Append(5);
  TVODRecord rec;
  MakeValueBLOB(rec, &other);
  vca->SetValue(rec);
  EXPECT_EQ(vca->RecordsInMemory(), 0u);
  const std::vector<TLoadFault> faults = TakeNewLoadFaults();
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_NE(faults[0].Text.find(vca->FullPath()), std::string::npos) << faults[0].Text;
  EXPECT_NE(faults[0].Text.find("1 records"), std::string::npos) << faults[0].Text;
}

TEST_F(RecordTable, NotPersistKeepsNoRecordsInTheValue) {
  ASSERT_TRUE(vca->StoreRecord(kVCARecPeriodic, 0));
  TVODRecord rec;
  ASSERT_TRUE(vca->GetValue(rec));
  EXPECT_EQ(ValueByteSize(rec), 316u);
  Set(vca, kVCAPropNotPersist, 1);
  // GetValue still succeeds but hands out an empty value in place of the 316-byte block.
  ASSERT_TRUE(vca->GetValue(rec));
  EXPECT_EQ(ValueByteSize(rec), 0u);
}

TEST_F(RecordTable, DataBlockOfTheRecords) {
  SetFields(*vca, {{"Temp", kVCAKindDouble, ""},
                   {"On", kVCAKindBoolean, ""},
                   {"Name", kVCAKindStr31, ""},
                   {"Id", kVCAKindVID, ""}});
  const int32_t t1 = EncodeSecs(2026, 12, 15, 3, 0, 0);
  SetPinDouble(flow, "_Temp", 21.25);
  SetPinBool(flow, "_On", true);
  SetPinText(flow, "_Name", "A");
  ASSERT_TRUE(vca->StoreRecord(kVCARecPeriodic, t1));
  SetPinDouble(flow, "_Temp", -3);
  SetPinBool(flow, "_On", false);
  ASSERT_TRUE(vca->StoreRecord(kVCARecStart, t1 + 60));
  TBuffer header;
  // The header block must be written first: it sets the schema key that AppendDataBlock repeats
  // after [VCAD].
  ASSERT_TRUE(vca->WriteHeaderBlock(header, true, 1));
  // The key must stay within the 15 characters that HandleTransferReply keeps of an acknowledged
  // one. A longer key would never compare equal, and the full layout would go out with every
  // upload.
  EXPECT_EQ(vca->SchemaSent().size(), 14u);
  TBuffer data;
  // Returns the time of the newest record written, which becomes the acknowledged time once the
  // centre accepts the upload.
  EXPECT_EQ(vca->AppendDataBlock(data, 0), t1 + 60);
  // Every recorded field and a TAB; the VID field takes no room.
  EXPECT_EQ(data.View(), "[VCAD]\t" + vca->SchemaSent() +
                             "\t\r"
                             "20261215030000\t1\t0\t21,25\t1\tA\t\r"
                             "20261215030100\t4\t0\t-3\t0\tA\t\r");
  data.Clear();
  EXPECT_EQ(vca->AppendDataBlock(data, t1), t1 + 60);
  // The start time is exclusive: the record at t1 is left out, which leaves the [VCAD] line and
  // one record.
  EXPECT_EQ(std::count(data.View().begin(), data.View().end(), '\r'), 2);
}

TEST_F(RecordTable, PropertiesByName) {
  EXPECT_EQ(vca->PropertyNode(kVCAPropRecMax)->GetName().View(), "DBRecMax");
  EXPECT_EQ(vca->PropertyNode(kVCAPropFields)->GetName().View(), "VCAFields");
  EXPECT_EQ(vca->PropertyNode(kVCAPropSend)->GetName().View(), "Send");
  EXPECT_EQ(flow->PropertyNode(kFlowPropCmd)->GetName().View(), "Cmd");
  EXPECT_EQ(flow->PropertyNode(kFlowPropLog)->GetName().View(), "Log");
  // Outside loading the identity cannot be set, and a table of class 0
  // takes its fields as text.
  SetText(vca, kVCAPropVCI, IntToVciCode(12));
  EXPECT_EQ(vca->Identity(), 0);
  EXPECT_EQ(Text(vca, kVCAPropVCI), IntToVciCode(0));
  SetText(vca, kVCAPropFields, "#Temp\tDouble\tT\t0\t0\t0\t\t\t\t\r");
  EXPECT_EQ(vca->FieldTable().Count, 4);
  EXPECT_EQ(flow->PropertyNode(39)->GetName().View(), "_Temp");
  // The class brings its own two fields, which replace Temp: three defaults and two make 5, with
  // their pins at 39 and 40.
  Set(vca, kVCAPropClass, 16);
  EXPECT_EQ(vca->FieldTable().Count, 5);
  EXPECT_EQ(vca->FieldTable().Field(4).Name, "Active_Energy");
  EXPECT_EQ(flow->PropertyNode(40)->GetName().View(), "_Active_Power");
  // Class 16 refuses fields as text.
  SetText(vca, kVCAPropFields, "#Temp\tDouble\tT\t0\t0\t0\t\t\t\t\r");
  // Had the text been taken, the count would be 4 again.
  EXPECT_EQ(vca->FieldTable().Count, 5);
}

}  // namespace
