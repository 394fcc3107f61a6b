// A Modbus site with its ranges in a resource tree: the points a range
// makes, the requests the master side prepares and the replies it applies,
// and the answers the slave side gives.
#include <gtest/gtest.h>

#include "drivers/modbus/modbus_codec.h"
#include "drivers/modbus/modbus_ids.h"
#include "drivers/modbus/modbus_points.h"
#include "drivers/modbus/modbus_range.h"
#include "drivers/modbus/modbus_site.h"
#include "drivers/modbus/modbus_test_support.h"
#include "drivers/modbus/modbus_word_bits.h"
#include "resources/points/points_registry.h"
#include "resources/ress_test_fixture.h"
#include "tree/values/pins.h"

namespace {

class ModbusSiteTest : public ress_test::RessFixture {
 protected:
  void SetUp() override {
    modbus_test::RegisterModbusClasses();
    RessFixture::SetUp();
    site = NodCast<TNodRessIESiteModBus>(
        folder->CreateRessource(TNodRessIESiteModBus::StaticClass(), nullptr));
    site->SetUnit(1);
    Pass(100);
  }

  TNodRessIEModBusAddRange* AddRange(uint8_t kind, uint16_t start, int32_t count) {
    auto* range = NodCast<TNodRessIEModBusAddRange>(
        folder->CreateRessource(TNodRessIEModBusAddRange::StaticClass(), site));
    range->SetKind(kind);
    range->SetStart(start);
    range->SetCount(count);
    Pass(100);
    return range;
  }

  // A request as a master sends it, served by the site.
  TModbusExchange& Serve(uint8_t function, uint16_t address, uint16_t quantity,
                         std::vector<uint8_t> data = {}) {
    return modbus_test::Serve(site, function, address, quantity, std::move(data));
  }

  TNodRessIESiteModBus* site = nullptr;
};

std::string Names(TNod* range) {
  std::string names;
  for (TNod* c = range->FirstChild(); c != nullptr; c = c->NextSibling()) {
    if (NodCast<TNodRessImportExport_>(c) == nullptr) continue;
    if (!names.empty()) names += ' ';
    names += c->GetName().Str();
  }
  return names;
}

TEST_F(ModbusSiteTest, RangesMakeTheirPointsByKindAndCount) {
  TNodRessIEModBusAddRange* range = AddRange(2, 0x10, 3);
  EXPECT_EQ(Names(range), "WORD000 WORD001 WORD002");
  TNod* word = range->Point(1);
  // Kind 2 to kind 3 keeps the word points; to kind 4 makes float points.
  range->SetKind(3);
  EXPECT_EQ(range->Point(1), word);
  range->SetKind(4);
  EXPECT_EQ(Names(range), "FLOAT000 FLOAT001 FLOAT002");
  range->SetKind(6);
  EXPECT_EQ(Names(range), "LONG000 LONG001 LONG002");
  // Count above the kind's maximum is clamped.
  range->SetCount(40);
  EXPECT_EQ(range->Count(), 32);
  range->SetCount(2);
  EXPECT_EQ(Names(range), "LONG000 LONG001");
  // The start is entered as hexadecimal text and shown on 4 digits; each
  // point's address follows from it.
  SetText(range, kModbusRangePropAddress, "1a0");
  EXPECT_EQ(range->Start(), 0x01A0);
  EXPECT_EQ(Text(range, kModbusRangePropAddress), "01A0");
  auto* address = NodCast<TNodPropIEAddressModBus>(range->Point(2)->AddressProperty());
  ASSERT_NE(address, nullptr);
  EXPECT_EQ(address->AddressText(), "01A2");
}

TEST_F(ModbusSiteTest, WordsWithBitsCarryTheirBitsBothWays) {
  TNodRessIEModBusAddRange* range = AddRange(2, 0, 1);
  TNod* word = range->Point(1);
  // Kind 2 to kind 8: another point class, the points are made again.
  range->SetKind(8);
  auto* bits = NodCast<TNodRessIEModBusMOT16B>(range->Point(1));
  ASSERT_NE(bits, nullptr);
  EXPECT_NE(static_cast<TNod*>(bits), word);
  ASSERT_NE(bits->Bit(3), nullptr);
  EXPECT_EQ(bits->Bit(3)->GetName().Str(), "WBIT03");
  Set(range, kModbusRangePropImportDelay, 0);
  // Bit 3 set: the word exports 8, in one write of the whole word.
  TVODRecord on;
  MakeValueBoolean(on, true);
  bits->Bit(3)->InLink()->SetValue(on);
  Pass(100);
  Pass(100);
  EXPECT_EQ(bits->ExportValue(), 8);
  ASSERT_TRUE(site->PrepareRequest());
  EXPECT_EQ(site->Exchange().Function, 6);
  EXPECT_EQ(site->Exchange().Data, (std::vector<uint8_t>{0x00, 0x08}));
  // A word read hands each bit to its point.
  range->Point(1)->RequestImport();
  site->Exchange().Data = {0, 0};
  site->ApplyReply();
  site->PrepareRequest();
  ASSERT_EQ(site->Exchange().Function, 3);
  site->Exchange().Data = {0x80, 0x01};
  site->ApplyReply();
  EXPECT_EQ(bits->ImportValue(), 0x8001);
  EXPECT_TRUE(bits->Bit(0)->ImportValue());
  EXPECT_TRUE(bits->Bit(15)->ImportValue());
  EXPECT_FALSE(bits->Bit(3)->ImportValue());
}

TEST_F(ModbusSiteTest, BitRangesIndexAllTheirPoints) {
  TNodRessIEModBusAddRange* range = AddRange(0, 0, 1000);
  ASSERT_NE(range->Point(1000), nullptr);
  EXPECT_EQ(range->Point(1000)->GetName().Str(), "BIT999");
  // Point 300 has its own address (its index does not wrap at 256).
  auto* address = NodCast<TNodPropIEAddressModBus>(range->Point(300)->AddressProperty());
  ASSERT_NE(address, nullptr);
  EXPECT_EQ(address->Address(), 299);
  EXPECT_EQ(range->PointAt(299), range->Point(300));
}

TEST_F(ModbusSiteTest, MasterReadsARangeAndAppliesTheReply) {
  TNodRessIEModBusAddRange* range = AddRange(4, 0, 2);
  Pass(100);  // the read cycle asks every point for an import
  ASSERT_TRUE(site->PrepareRequest());
  TModbusExchange& x = site->Exchange();
  EXPECT_EQ(x.Function, 3);
  EXPECT_EQ(x.Address, 0);
  EXPECT_EQ(x.Quantity, 4);
  EXPECT_EQ(x.RequestNumbers.size(), 2u);
  // 1.5 and -2 as IEEE singles.
  x.Function = 3;
  x.Data = {0x3F, 0xC0, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00};
  site->ApplyReply();
  auto* first = NodCast<TNodRessIEModBusAnalog>(range->Point(1));
  auto* second = NodCast<TNodRessIEModBusAnalog>(range->Point(2));
  EXPECT_EQ(first->ImportValue(), 1.5);
  EXPECT_EQ(second->ImportValue(), -2.0);
  uint16_t number = 0;
  EXPECT_FALSE(first->ImportPending(number));
  EXPECT_TRUE(site->Connected());
  Pass(100);
  EXPECT_EQ(first->OutputValue(), 1.5);
  // Nothing more to read until the next cycle.
  EXPECT_FALSE(site->PrepareRequest());
}

TEST_F(ModbusSiteTest, AnExceptionFailsTheReadAndHoldsTheRange) {
  TNodRessIEModBusAddRange* range = AddRange(2, 0, 2);
  Pass(100);
  ASSERT_TRUE(site->PrepareRequest());
  TModbusExchange& x = site->Exchange();
  x.Function = 0x83;
  x.State = kModbusStateExc2;
  site->ApplyReply();
  EXPECT_EQ(range->Status(), kModbusStateExc2);
  EXPECT_TRUE(range->Point(1)->ImportError());
  EXPECT_FALSE(range->ReadHoldDone());
  Pass(100);
  EXPECT_TRUE(range->Fault());
  // Held: the pending imports wait for HoldDelay.
  EXPECT_FALSE(site->PrepareRequest());
  Seconds(11);
  EXPECT_TRUE(site->PrepareRequest());
}

TEST_F(ModbusSiteTest, PendingExportsAreWrittenOnePointPerRequest) {
  TNodRessIEModBusAddRange* range = AddRange(2, 0x20, 2);
  Set(range, kModbusRangePropImportDelay, 0);
  for (int i = 1; i <= 2; ++i) range->Point(i)->RequestExport();
  ASSERT_TRUE(site->PrepareRequest());
  EXPECT_EQ(site->Exchange().Function, 6);
  EXPECT_EQ(site->Exchange().Address, 0x20);
  site->Exchange().Data = {0, 0};
  site->ApplyReply();
  EXPECT_FALSE(range->Point(1)->ExportPending());
  ASSERT_TRUE(site->PrepareRequest());
  EXPECT_EQ(site->Exchange().Address, 0x21);
}

TEST_F(ModbusSiteTest, SlaveServesReadsFromItsPoints) {
  TNodRessIEModBusAddRange* floats = AddRange(4, 0x100, 2);
  TNodRessIEModBusAddRange* bits = AddRange(0, 0, 8);
  NodCast<TNodRessIEModBusAnalog>(floats->Point(1))->InLink()->SetValue([] {
    TVODRecord rec;
    MakeValueDouble(rec, 1.5);
    return rec;
  }());
  NodCast<TNodRessIEModBusDigital>(bits->Point(2))->InLink()->SetValue([] {
    TVODRecord rec;
    MakeValueBoolean(rec, true);
    return rec;
  }());
  Pass(100);
  // Two registers at the start of a float range: the first point's bytes.
  TModbusExchange& x = Serve(3, 0x100, 2);
  EXPECT_EQ(x.State, kModbusStateDone);
  EXPECT_EQ(x.Data, (std::vector<uint8_t>{0x3F, 0xC0, 0x00, 0x00}));
  // Ten coils over eight bit points: two bytes, bits 8 and 9 clear.
  Serve(1, 0, 10);
  EXPECT_EQ(x.State, kModbusStateDone);
  EXPECT_EQ(x.Data, (std::vector<uint8_t>{0x02, 0x00}));
  // One register from the middle of a float: still one register's bytes.
  Serve(3, 0x101, 1);
  EXPECT_EQ(x.Data.size(), 2u);
}

TEST_F(ModbusSiteTest, SlaveAnswersWithExceptions) {
  TNodRessIEModBusAddRange* bits = AddRange(0, 0, 4);
  TNodRessIEModBusAddRange* words = AddRange(2, 0x10, 2);
  // Export-only bits take no writes.
  static_cast<TNodRessImportExport_*>(bits->Point(1))->SetKind(kIEKindExport);
  Pass(100);
  struct Case {
    const char* name;
    uint8_t function;
    uint16_t address;
    uint16_t quantity;
    std::vector<uint8_t> data;
    uint8_t state;
  };
  const Case cases[] = {
      {"unmapped register", 3, 0x50, 1, {}, kModbusStateExc2},
      {"register read as bits", 1, 0x10, 1, {}, kModbusStateExc2},
      {"too many registers", 3, 0x10, 126, {}, kModbusStateExc3},
      {"coil value 1234", 5, 1, 1, {0x12, 0x34}, kModbusStateExc3},
      {"export-only coil", 5, 0, 1, {0xFF, 0x00}, kModbusStateExc2},
      {"importing coil", 5, 1, 1, {0xFF, 0x00}, kModbusStateDone},
      {"word write", 6, 0x11, 1, {0x01, 0x02}, kModbusStateDone},
  };
  for (const Case& c : cases) {
    TModbusExchange& x = Serve(c.function, c.address, c.quantity, c.data);
    EXPECT_EQ(x.State, c.state) << c.name;
    if (c.state != kModbusStateDone) {
      EXPECT_EQ(x.Function, c.function | 0x80) << c.name;
    }
  }
  // The written coil and word reached the points' imports.
  EXPECT_TRUE(NodCast<TNodRessIEModBusDigital>(bits->Point(2))->ImportValue());
  EXPECT_EQ(NodCast<TNodRessIEModBusMOT>(words->Point(2))->ImportValue(), 0x0102);
  // A site out of service answers exception 4.
  site->SetBoolean(false);
  Pass(100);
  EXPECT_EQ(Serve(3, 0x10, 1).State, kModbusStateExc4);
}

// The slave keeps its ranges between requests: a range created, moved
// among its siblings or to another site, or deleted is seen by the next
// request (ASan would catch a range served after it was freed).
TEST_F(ModbusSiteTest, SlaveFollowsRangesCreatedMovedAndDeleted) {
  TNodRessIEModBusAddRange* first = AddRange(2, 0x10, 2);
  EXPECT_EQ(Serve(3, 0x10, 1).State, kModbusStateDone);
  EXPECT_EQ(Serve(3, 0x20, 1).State, kModbusStateExc2);
  // Created after a request was served.
  TNodRessIEModBusAddRange* later = AddRange(2, 0x10, 0x12);
  EXPECT_EQ(Serve(3, 0x20, 1).State, kModbusStateDone);
  auto import_of = [](TNodRessIEModBusAddRange* range, int32_t index) {
    return NodCast<TNodRessIEModBusMOT>(range->Point(index))->ImportValue();
  };
  // Both ranges serve 0x10: the first in the tree takes the write.
  EXPECT_EQ(Serve(6, 0x10, 1, {0x00, 0x07}).State, kModbusStateDone);
  EXPECT_EQ(import_of(first, 1), 7);
  EXPECT_EQ(import_of(later, 1), 0);
  ASSERT_TRUE(later->MoveAmongSiblings(0));
  EXPECT_EQ(Serve(6, 0x10, 1, {0x00, 0x09}).State, kModbusStateDone);
  EXPECT_EQ(import_of(first, 1), 7);
  EXPECT_EQ(import_of(later, 1), 9);
  // Moved to another site: no longer this site's.
  auto* other = NodCast<TNodRessIESiteModBus>(
      folder->CreateRessource(TNodRessIESiteModBus::StaticClass(), nullptr));
  Serve(3, 0x10, 1);
  ASSERT_TRUE(later->MoveToParent(other, true, {}));
  EXPECT_EQ(Serve(3, 0x20, 1).State, kModbusStateExc2);
  EXPECT_EQ(Serve(6, 0x10, 1, {0x00, 0x0A}).State, kModbusStateDone);
  EXPECT_EQ(import_of(first, 1), 10);
  // Deleted.
  TNod::Free(first);
  Pass(100);
  EXPECT_EQ(Serve(3, 0x10, 1).State, kModbusStateExc2);
}

}  // namespace
