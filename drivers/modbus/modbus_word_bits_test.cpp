// Ranges of words seen as 16 bits (kinds 8 and 9): the points they make, the
// reads and writes a master sends for them, the values a slave serves and
// takes, and what the word shows by its Kind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/modbus/modbus_ids.h"
#include "drivers/modbus/modbus_points.h"
#include "drivers/modbus/modbus_range.h"
#include "drivers/modbus/modbus_site.h"
#include "drivers/modbus/modbus_test_support.h"
#include "drivers/modbus/modbus_word_bits.h"
#include "kernel/lib/dictionary.h"
#include "resources/ress_test_fixture.h"
#include "tree/values/pins.h"

namespace {

class ModbusWordBitsTest : public ress_test::RessFixture {
 protected:
  void SetUp() override {
    modbus_test::RegisterModbusClasses();
    RessFixture::SetUp();
    NewSite();
  }
  // Each case of a table starts on a site of its own.
  void NewSite() {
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
  static TNodRessIEModBusMOT16B* Word(TNodRessIEModBusAddRange* range, int index) {
    return NodCast<TNodRessIEModBusMOT16B>(range->Point(index));
  }
  // The 16 bits' imports, most significant first.
  static std::string BitImports(TNodRessIEModBusMOT16B* word) {
    std::string text;
    for (int n = 15; n >= 0; --n) text += word->Bit(n)->ImportValue() ? '1' : '0';
    return text;
  }
  TModbusExchange& Serve(uint8_t function, uint16_t address, uint16_t quantity,
                         std::vector<uint8_t> data = {}) {
    return modbus_test::Serve(site, function, address, quantity, std::move(data));
  }

  TNodRessIESiteModBus* site = nullptr;
};

// Kind 8 reads holding registers (3), kind 9 input registers (4); both
// write one word with function 6.
struct TKindCase {
  uint8_t kind;
  uint8_t read;
};
constexpr TKindCase kKinds[] = {{8, 3}, {9, 4}};

TEST_F(ModbusWordBitsTest, RangesMakeWordsOfSixteenBits) {
  for (const TKindCase& c : kKinds) {
    SCOPED_TRACE(int(c.kind));
    NewSite();
    TNodRessIEModBusAddRange* range = AddRange(c.kind, 3, 70);
    EXPECT_EQ(range->Count(), 64);  // the kind's maximum
    range->SetCount(2);
    ASSERT_NE(Word(range, 1), nullptr);
    ASSERT_NE(Word(range, 2), nullptr);
    EXPECT_EQ(Word(range, 2)->GetName().Str(), "WORD001");
    // One register per word.
    auto* address = NodCast<TNodPropIEAddressModBus>(Word(range, 2)->AddressProperty());
    ASSERT_NE(address, nullptr);
    EXPECT_EQ(address->Address(), 4);
    for (int n = 0; n < 16; ++n) {
      ASSERT_NE(Word(range, 1)->Bit(n), nullptr) << n;
      EXPECT_EQ(Word(range, 1)->Bit(n)->GetName().Str(), "WBIT" + std::string(n < 10 ? "0" : "") +
                                                            std::to_string(n));
      // A bit has no address of its own.
      EXPECT_EQ(Word(range, 1)->Bit(n)->AddressProperty(), nullptr);
    }
    // Kind 8 and 9 share the point class: switching keeps the words.
    TNod* first = range->Point(1);
    range->SetKind(c.kind == 8 ? 9 : 8);
    EXPECT_EQ(range->Point(1), first);
    range->SetKind(c.kind);
  }
}

TEST_F(ModbusWordBitsTest, MasterReadsWordsAndHandsEachBitToItsPoint) {
  for (const TKindCase& c : kKinds) {
    SCOPED_TRACE(int(c.kind));
    NewSite();
    TNodRessIEModBusAddRange* range = AddRange(c.kind, 3, 2);
    Pass(100);  // the read cycle asks every point for an import
    ASSERT_TRUE(site->PrepareRequest());
    TModbusExchange& x = site->Exchange();
    EXPECT_EQ(x.Function, c.read);
    EXPECT_EQ(x.Address, 3);
    EXPECT_EQ(x.Quantity, 2);
    x.Data = {0x80, 0x01, 0xFF, 0xFE};
    site->ApplyReply();
    EXPECT_EQ(Word(range, 1)->ImportValue(), 0x8001);
    EXPECT_EQ(BitImports(Word(range, 1)), "1000000000000001");
    EXPECT_EQ(Word(range, 2)->ImportValue(), 0xFFFE);  // never signed
    EXPECT_EQ(BitImports(Word(range, 2)), "1111111111111110");
    EXPECT_EQ(range->Status(), kModbusStateDone);
    // A short reply fills the leading words only.
    Seconds(11);
    Pass(100);
    ASSERT_TRUE(site->PrepareRequest());
    x.Data = {0x00, 0x02};
    site->ApplyReply();
    EXPECT_EQ(BitImports(Word(range, 1)), "0000000000000010");
    EXPECT_EQ(Word(range, 2)->ImportValue(), 0xFFFE);
  }
}

TEST_F(ModbusWordBitsTest, AChangedBitIsWrittenAsTheWholeWord) {
  for (const TKindCase& c : kKinds) {
    SCOPED_TRACE(int(c.kind));
    NewSite();
    TNodRessIEModBusAddRange* range = AddRange(c.kind, 0x40, 2);
    Set(range, kModbusRangePropImportDelay, 0);
    TNodRessIEModBusMOT16B* word = Word(range, 2);
    TVODRecord on;
    MakeValueBoolean(on, true);
    word->Bit(3)->InLink()->SetValue(on);
    word->Bit(15)->InLink()->SetValue(on);
    Pass(100);
    Pass(100);
    EXPECT_EQ(word->ExportValue(), 0x8008);
    ASSERT_TRUE(site->PrepareRequest());
    TModbusExchange& x = site->Exchange();
    EXPECT_EQ(x.Function, 6);
    EXPECT_EQ(x.Address, 0x41);
    EXPECT_EQ(x.Quantity, 1);
    EXPECT_EQ(x.Data, (std::vector<uint8_t>{0x80, 0x08}));
    site->ApplyReply();
    // The word's write acknowledges its bits.
    EXPECT_FALSE(word->ExportPending());
    EXPECT_FALSE(word->Bit(3)->ExportPending());
    // No further write (the words' first read may still be due).
    EXPECT_TRUE(!site->PrepareRequest() || x.Function != 6);
    // An export value beyond 16 bits is clamped, not wrapped.
    Set(word, 46, 70000);
    word->RequestExport();
    // (A write turn may come after a read turn.)
    for (int i = 0; i < 3 && !(site->PrepareRequest() && x.Function == 6); ++i) {
    }
    EXPECT_EQ(x.Function, 6);
    EXPECT_EQ(x.Data, (std::vector<uint8_t>{0xFF, 0xFF}));
    site->ApplyReply();
  }
}

TEST_F(ModbusWordBitsTest, SlaveServesTheExportAndTakesWrittenWords) {
  for (const TKindCase& c : kKinds) {
    SCOPED_TRACE(int(c.kind));
    NewSite();
    TNodRessIEModBusAddRange* range = AddRange(c.kind, 0x10, 2);
    TVODRecord on;
    MakeValueBoolean(on, true);
    Word(range, 1)->Bit(0)->InLink()->SetValue(on);
    Word(range, 1)->Bit(9)->InLink()->SetValue(on);
    Pass(100);
    Pass(100);
    // Both read functions serve a register range, whatever its kind.
    for (uint8_t function : {uint8_t(3), uint8_t(4)}) {
      TModbusExchange& x = Serve(function, 0x10, 2);
      EXPECT_EQ(x.State, kModbusStateDone) << int(function);
      EXPECT_EQ(x.Data, (std::vector<uint8_t>{0x02, 0x01, 0x00, 0x00})) << int(function);
    }
    // A single-register write and a multiple write reach the words and
    // their bits.
    EXPECT_EQ(Serve(6, 0x11, 1, {0x00, 0x05}).State, kModbusStateDone);
    EXPECT_EQ(BitImports(Word(range, 2)), "0000000000000101");
    EXPECT_EQ(Serve(16, 0x10, 2, {0x40, 0x00, 0x00, 0x80}).State, kModbusStateDone);
    EXPECT_EQ(BitImports(Word(range, 1)), "0100000000000000");
    EXPECT_EQ(BitImports(Word(range, 2)), "0000000010000000");
    // Coil functions do not reach a word range.
    EXPECT_EQ(Serve(1, 0x10, 1).State, kModbusStateExc2);
  }
}

TEST_F(ModbusWordBitsTest, TheWordShowsItselfByItsKind) {
  TNodRessIEModBusAddRange* range = AddRange(8, 0, 1);
  Set(range, kModbusRangePropImportDelay, 0);
  TNodRessIEModBusMOT16B* word = Word(range, 1);
  struct Case {
    uint8_t kind;
    uint32_t picture;
    const char* value;  // export 8, import 0x8001
    const char* text16;
    const char* tags;  // "^4|^5"
    const char* import_text;
    const char* export_text;
  };
  const Case cases[] = {
      {kIEKindBoth, kPictureModbusWordBoth, "00000000.00001000 > 10000000.00000001",
       "1000000000000001", "00000000.00001000|10000000.00000001", "32769", "8"},
      {kIEKindImport, kPictureModbusWordImport, "10000000.00000001", "1000000000000001",
       "|10000000.00000001", "32769", ""},
      {kIEKindExport, kPictureModbusWordExport, "00000000.00001000", "", "00000000.00001000|",
       "", "8"},
  };
  Set(word, 46, 8);
  ASSERT_TRUE(word->StoreImportInt(0x8001, word->ExportChangeNo()));
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.kind));
    word->SetKind(c.kind);
    Pass(100);
    EXPECT_EQ(word->IconId(), c.picture);
    TRessIconRecord icon;
    word->IconRecord(icon);
    EXPECT_EQ(icon.Picture, c.picture);
    EXPECT_EQ(word->ValueText(), c.value);
    EXPECT_EQ(word->ValueText16(), c.text16);
    EXPECT_EQ(word->ImportValueText(), c.import_text);
    EXPECT_EQ(word->ExportValueText(), c.export_text);
    SetText(word, kIEPropHyperStatus, "^4|^5");
    EXPECT_EQ(word->ValueText(), c.tags);
    SetText(word, kIEPropHyperStatus, "^1");
    EXPECT_EQ(word->StatusLetter(0), std::string(".\t") + c.text16);
    // The bits follow the word's Kind.
    EXPECT_EQ(word->Bit(7)->Kind(), c.kind);
  }
  // An import-only word does not build an export from its bits.
  word->SetKind(kIEKindImport);
  TVODRecord on;
  MakeValueBoolean(on, true);
  word->Bit(1)->InLink()->SetValue(on);
  Pass(100);
  Pass(100);
  EXPECT_EQ(word->ExportValue(), 8);
  // A text is read loosely as a whole number.
  word->SetKind(kIEKindBoth);
  uint16_t number = 0;
  word->ImportPending(number);
  EXPECT_TRUE(word->StoreImportText("12abc", number));
  EXPECT_EQ(word->ImportValue(), 12);
}

// The status template: "^1" on creation, the tags and the caret codes
// expanded, "^5 ^7" when emptied; a fault wraps the expanded text.
TEST_F(ModbusWordBitsTest, TheStatusTemplateFillsItsTags) {
  TNodRessIEModBusAddRange* range = AddRange(8, 0, 1);
  TNodRessIEModBusMOT16B* word = Word(range, 1);
  EXPECT_EQ(word->HyperStatus(), "^1");
  Set(word, 46, 0x0102);
  ASSERT_TRUE(word->StoreImportInt(0xFFFF0, word->ExportChangeNo()));  // clamped in the text
  Pass(100);
  struct Case {
    const char* tmpl;
    const char* text;
  };
  const Case cases[] = {
      {"^1", "00000001.00000010 > 11111111.11111111"},
      {"E=^4^TI=^5", "E=00000001.00000010\tI=11111111.11111111"},
      {"", "11111111.11111111 "},
      {"^2^3^6-^9 100^%", "- 100^%"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tmpl);
    SetText(word, kIEPropHyperStatus, c.tmpl);
    EXPECT_EQ(word->ValueText(), c.text);
  }
  // A typed point sums up both sides: export, " > ", import when they differ.
  TNodRessIEModBusAddRange* words = AddRange(2, 0x10, 1);
  auto* plain = NodCast<TNodRessImportExport_>(words->Point(1));
  ASSERT_TRUE(plain->StoreImportInt(-12, plain->ExportChangeNo()));
  Pass(100);
  EXPECT_EQ(plain->ValueText(), "0 > -12");
  SetText(plain, kIEPropHyperStatus, "in ^5, out ^3, to export ^4");
  // Output in the point's display format (one decimal unless set otherwise).
  EXPECT_EQ(plain->ValueText(), "in -12, out -12,0, to export 0");
}

// A driver that sends value records gets each point's export in the
// point's own type with its request number; the imported value reads back
// as text, cut to the length asked for.
TEST_F(ModbusWordBitsTest, PointsExportARecordOfTheirTypeAndGiveTheirImportAsText) {
  struct TCase {
    uint8_t kind;
    const char* input;   // the export source's text
    uint8_t type;        // of the exported record
    double exported;     // its value
    const char* import;  // stored as text
    const char* imported;
  };
  const TCase cases[] = {
      {0, "1", kVtBoolean, 1, "0", "Fa"},  // "False", cut
      {2, "-12", kVtLong, -12, "345", "34"},
      {4, "1.5", kVtDouble, 1.5, "2.25", "2."},
      {8, "", kVtLong, 7, "9", "9"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(int(c.kind));
    NewSite();
    TNodRessImportExport_* point = AddRange(c.kind, 0, 1)->Point(1);
    ASSERT_NE(point, nullptr);
    if (c.kind == 8) {
      Set(point, 46, 7);
      point->RequestExport();
    } else {
      point->PropertyNode(kIEPropInLink)->SetText(c.input);
    }
    Pass(100);
    TVODRecord rec;
    uint16_t number = 0;
    std::string address = "old";
    EXPECT_TRUE(point->ExportRecord(rec, number, address));
    EXPECT_EQ(number, point->ExportChangeNo());
    EXPECT_EQ(address, "");
    ASSERT_EQ(rec.ValueType, c.type);
    const double value = c.type == kVtBoolean ? rec.BoolValue()
                         : c.type == kVtLong  ? rec.LongValue()
                                              : rec.DoubleValue();
    EXPECT_EQ(value, c.exported);
    point->ExportDone(number);
    EXPECT_FALSE(point->ExportRecord(rec, number, address));

    uint16_t request = 0;
    point->ImportPending(request);
    ASSERT_TRUE(point->StoreImportText(c.import, request));
    std::string text;
    EXPECT_FALSE(point->ImportedText(text, 2, number));
    EXPECT_EQ(text, c.imported);
  }
}

// No one forces a point by hand here: ^2 reads "Automatic" on the typed
// points; the word of bits has no ^2.
TEST_F(ModbusWordBitsTest, TheAutoManualTagIsAutomatic) {
  TNodRessImportExport_* number = AddRange(2, 0x10, 1)->Point(1);
  TNodRessImportExport_* word = AddRange(8, 0, 1)->Point(1);
  for (TNod* point : {static_cast<TNod*>(number), static_cast<TNod*>(word)})
    SetText(point, kIEPropHyperStatus, "[^2]");
  Pass(100);
  EXPECT_EQ(number->ValueText(), "[" + std::string(GetLangText(104483)) + "]");
  EXPECT_EQ(word->ValueText(), "[]");
}

}  // namespace
