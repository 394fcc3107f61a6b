// An M-Bus site in a resource tree: the points its records make and update,
// its read requests on the uptime clock, the property rules (SecAddress as
// hex digits, IsRadio forgetting the meter), and the pure pieces of the
// driver: the selection data and the receiver's device list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "meters/mbus/mbus_driver.h"
#include "meters/mbus/mbus_ids.h"
#include "meters/mbus/mbus_record.h"
#include "meters/mbus/mbus_site.h"
#include "meters/mbus/mbus_site_ids.h"
#include "meters/mbus/mbus_test_support.h"
#include "meters/mbus/mbus_tables.h"
#include "meters/mbus/mbus_texts.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/vod.h"
#include "remote/core/ie_point_analog.h"
#include "remote/core/ie_point_digital.h"
#include "remote/core/ie_point_text.h"
#include "resources/points/points_registry.h"
#include "resources/ress_test_fixture.h"
#include "tree/core/node_stream.h"
#include "tree/values/pins.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Records of a meter: volume 10 m3, fabrication number, flow temperature
// 21.2 C, a type F date, a text.
const Bytes kRecords = {0x04, 0x13, 0x10, 0x27, 0x00, 0x00,              // binary, real point
                        0x0C, 0x78, 0x78, 0x56, 0x34, 0x12,              // BCD
                        0x0A, 0x5A, 0x12, 0x02,                          // BCD 21.2
                        0x04, 0x6D, 0x1E, 0x0E, 0xEF, 0x26,              // date and time
                        0x0D, 0xFD, 0x0C, 0x03, '3', '.', '1'};          // text "1.3"

class MBusSiteTest : public ress_test::RessFixture {
 protected:
  void SetUp() override {
    mbus_test::RegisterMBusClasses();
    RessFixture::SetUp();
    site = NodCast<TNodRessIESiteMBus>(folder->CreateRessource(TNodRessIESiteMBus::StaticClass(), nullptr));
    ASSERT_NE(site, nullptr);
    Pass(100);
  }

  // Decodes the records as one telegram into the site, numbered from 1.
  void Store(const Bytes& records, bool create) {
    MBusDecodeRecords(records, false, 1, [this, create](int number, const MBusRecord& record) {
      MBusStoreRecord(*site, record, number, create);
    });
  }

  std::string Names() {
    std::string names;
    ForEachIEPoint(site, [&names](TNodRessImportExport_* p) {
      if (!names.empty()) names += ' ';
      names += p->GetName().Str();
    });
    return names;
  }

  template <class T>
  T* Point(const char* name) {
    return NodCast<T>(site->FindByPath(site->FullPath() + "." + name));
  }

  std::string Prop(TNod* node, int32_t index) {
    TVODRecord rec;
    return node->GetProperty(index, rec) ? ValueAsText(rec) : "?";
  }
  void Set(int32_t index, const std::string& text) {
    TVODRecord rec;
    MakeValueString(rec, text);
    site->SetProperty(index, rec);
  }

  TNodRessIESiteMBus* site = nullptr;
};

TEST_F(MBusSiteTest, RecordsMakeOnePointEachAndLaterReadsUpdateThemByNumber) {
  Store(kRecords, true);
  EXPECT_EQ(Names(), "FLOAT001 FLOAT002 FLOAT003 STRING004 STRING005");
  auto* volume = Point<TNodRessIEReal>("FLOAT001");
  ASSERT_NE(volume, nullptr);
  EXPECT_DOUBLE_EQ(volume->ImportValue(), 10);
  EXPECT_EQ(Prop(volume, kIEAnaPropUnit), "m\xB3");
  EXPECT_EQ(volume->Kind(), kIEKindImport);
  EXPECT_EQ(volume->Title(), "Volume");
  EXPECT_EQ(Point<TNodRessIEReal>("FLOAT003")->Title(), "Temp\xE9rature") << "titled in French";
  EXPECT_DOUBLE_EQ(Point<TNodRessIEReal>("FLOAT003")->ImportValue(), 21.2);
  EXPECT_EQ(Point<TNodRessIEString>("STRING005")->ImportValue(), "1.3");
  auto* address = NodCast<TNodPropIEAddressMBus>(Point<TNodRessIEString>("STRING005")->AddressProperty());
  ASSERT_NE(address, nullptr);
  EXPECT_EQ(address->VarNum(), 5);
  EXPECT_EQ(address->Mode(), int32_t(kMBusModeInstantaneous));

  // The next read: 20 m3; no point is made again.
  Bytes next = kRecords;
  next[2] = 0x20, next[3] = 0x4E;
  Store(next, false);
  EXPECT_EQ(Names(), "FLOAT001 FLOAT002 FLOAT003 STRING004 STRING005");
  EXPECT_DOUBLE_EQ(volume->ImportValue(), 20);

  // A point taken away: its record stores nothing, the others still find
  // theirs by number.
  site->DeleteChild(Point<TNodRessIEReal>("FLOAT002"));
  next[14] = 0x13;  // 21.3
  Store(next, false);
  EXPECT_DOUBLE_EQ(Point<TNodRessIEReal>("FLOAT003")->ImportValue(), 21.3);

  // Fewer records than points: the others keep their values.
  Store(Bytes(kRecords.begin(), kRecords.begin() + 6), false);
  EXPECT_EQ(Point<TNodRessIEString>("STRING005")->ImportValue(), "1.3");
}

TEST_F(MBusSiteTest, TitlesAndMediaReadInTheUsersLanguage) {
  struct TCase {
    std::string_view table;
    const char* french;
    const char* english;
  };
  const TCase cases[] = {
      {"Temperature", "Temp\xE9rature", "Temperature"},
      {"Fabrication number", "Num\xE9ro de fabrication", "Fabrication number"},
      {"Puissance signal radio", "Puissance signal radio", "Radio signal strength"},
      {"Dur\xE9" "e de vie r\xE9" "siduelle", "Dur\xE9" "e de vie r\xE9" "siduelle", "Remaining lifetime"},
      {"A meter's own unit text", "A meter's own unit text", "A meter's own unit text"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(MBusText(c.table), c.french) << c.table;
    SetLanguage(kLangEnglish);
    EXPECT_EQ(MBusText(c.table), c.english) << c.table;
    SetLanguage(kLangFrench);
  }
  EXPECT_EQ(MBusMediumCaption(7), "Eau");
  EXPECT_EQ(MBusMediumCaption(15), "Inconnu");
  EXPECT_EQ(MBusMediumCaption(0x30), "48");
  // Every text of the tables has its dictionary entry.
  for (uint8_t code = 0; code < 0x80; ++code) {
    for (const TMBusVifEntry& e : {MBusPrimaryVif(code), MBusFbVif(code), MBusFdVif(code)}) {
      if (!e.description.empty()) EXPECT_NE(MBusTextId(e.description), 0u) << e.description;
    }
  }
  for (uint8_t medium = 0; medium <= 0x18; ++medium) {
    const std::string name = MBusMediumName(medium);
    EXPECT_TRUE(name == "Unknown" || MBusTextId(name) != 0) << name;
  }
}

TEST_F(MBusSiteTest, AReadIsAskedAtCreationThenEveryFrequenceAndAtEachRefreshChange) {
  EXPECT_TRUE(site->ReadRequested());
  site->ClearReadRequest();
  Set(kMBusPropFrequence, "300");
  Seconds(299);
  EXPECT_FALSE(site->ReadRequested());
  Seconds(2);
  EXPECT_TRUE(site->ReadRequested());
  site->ClearReadRequest();
  // Each change of the Refresh input turns the pending request over.
  auto* refresh = NodCast<TNodPropIOInBoolean>(site->PropertyNode(kMBusPropRefresh));
  ASSERT_NE(refresh, nullptr);
  TVODRecord on;
  MakeValueBoolean(on, true);
  refresh->SetValue(on);
  EXPECT_TRUE(site->ReadRequested());
}

TEST_F(MBusSiteTest, PropertiesKeepTheirRules) {
  // Defaults.
  EXPECT_EQ(Prop(site, kMBusPropNewPrimAddress), "251");
  EXPECT_EQ(Prop(site, kMBusPropTempo), "5");
  EXPECT_EQ(Prop(site, kMBusPropFrequence), "60");
  EXPECT_EQ(Prop(site, kMBusPropManufacturer), "65535");
  EXPECT_EQ(site->KeyEncode(), kMBusDefaultKey);
  // The secondary address is typed and read as 8 hex digits.
  Set(kMBusPropSecAddress, "12345679");
  EXPECT_EQ(site->SecAddress(), 0x12345679u);
  EXPECT_EQ(Prop(site, kMBusPropSecAddress), "12345679");
  EXPECT_TRUE(site->Rebuild());
  site->ClearRebuild();
  Set(kMBusPropPrimAddress, "12");
  EXPECT_TRUE(site->Rebuild()) << "a new address learns the header again";
  // The key is cut to 63 characters, never read back, and its change is
  // journaled without the key.
  Set(kMBusPropKeyEncode, std::string(80, 'A'));
  EXPECT_EQ(site->KeyEncode().size(), 63u);
  TNod* key = site->PropertyNode(kMBusPropKeyEncode);
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->AsText(), "") << "a secret reads as empty";
  site->SetKeyEncode("0011223344556677");
  EXPECT_EQ(site->KeyEncode(), "0011223344556677");
  ASSERT_TRUE(jrnl->FindNewestEvent(site, 0, 0));
  const std::string event = std::string(jrnl->CurrentEvent().StatusText.View()) +
                            std::string(jrnl->CurrentEvent().Extra.View());
  EXPECT_NE(event.find("Cl\xE9 de d\xE9" "cryptage chang\xE9" "e"), std::string::npos) << event;
  EXPECT_EQ(event.find("0011223344556677"), std::string::npos);
  // Becoming a radio meter forgets the meter and its points.
  Store(kRecords, true);
  site->SetHeader(0x2C2D, 1, 7);
  Set(kMBusPropIsRadio, "True");
  EXPECT_EQ(Names(), "");
  EXPECT_EQ(site->Manufacturer(), 0);
  EXPECT_EQ(site->ReceiverAddr(), 0);
}

TEST_F(MBusSiteTest, TheRadioAddressReadsAsANumberAndIsTypedAsText) {
  // A site that is not radio has no radio address.
  Set(kMBusPropReceiverAddr, "87654321");
  EXPECT_EQ(site->ReceiverAddr(), 0);
  Set(kMBusPropIsRadio, "True");
  site->ClearRebuild();
  struct Case {
    const char* typed;
    double value;
    const char* shown;
  };
  const Case cases[] = {
      {"87654321", 87654321, "87654321"},
      {"12345", 12345, "00012345"},
      {"00012345", 12345, "00012345"},
  };
  for (const Case& c : cases) {
    Set(kMBusPropReceiverAddr, c.typed);
    EXPECT_EQ(site->ReceiverAddr(), c.value) << c.typed;
    EXPECT_EQ(site->ReceiverAddrText(), c.shown) << c.typed;
  }
  EXPECT_TRUE(site->Rebuild()) << "a new meter learns its header again";
  site->ClearRebuild();
  Set(kMBusPropReceiverAddr, "00012345");
  EXPECT_FALSE(site->Rebuild()) << "the address shown, posted back, is no change";
  // A number (a structure file, the driver) is the value itself.
  TVODRecord rec;
  MakeValueDouble(rec, 281474976710655.0);
  site->SetProperty(kMBusPropReceiverAddr, rec);
  EXPECT_EQ(site->ReceiverAddr(), 281474976710655.0);
  MakeValueDouble(rec, -3);
  site->SetProperty(kMBusPropReceiverAddr, rec);
  EXPECT_EQ(site->ReceiverAddr(), 0) << "no address is negative";
  EXPECT_EQ(Prop(site, kMBusPropReceiverAddr), "0");
  // The letter form: a receiver of version 149 or more and that maker.
  site->SetRadioHeader(0x0421, 7, 149);
  site->SetHeader(kMBusLetterFormManufacturer, 128, 7);
  ASSERT_TRUE(site->LetterAddress());
  Set(kMBusPropReceiverAddr, "a12bc345678");
  EXPECT_EQ(site->ReceiverAddrText(), "A12BC345678");
  EXPECT_EQ(MBusRadioMeterIdent(site->ReceiverAddr(), true),
            uint32_t(uint64_t(MBusLetterTextToIdent("A12BC345678")) >> 16));
}

TEST_F(MBusSiteTest, ARadioSiteComesBackFromTheStructureFileWithItsMeter) {
  Set(kMBusPropIsRadio, "True");
  site->SetRadioHeader(0x2C2D, 0x37, 1);
  site->SetHeader(0x2C2D, 1, 7);
  site->SetReceiverAddr(87654321);
  site->SetKeyEncode("7E3A0C9D4B2F6E15");
  Store(kRecords, true);
  const std::string name = site->GetName().Str();
  TVOD stream(0, 1 << 20);
  root->SetSaving(true);
  ASSERT_TRUE(folder->WriteRecords(stream, true));
  root->SetSaving(false);
  const std::string saved(stream.View());
  root.reset();
  Build();
  TVOD in(0, 1 << 20);
  in.AppendStr(saved);
  root->SetLoading(true);
  ASSERT_TRUE(folder->LoadFromStream(in));
  root->SetLoading(false);
  Pass(100);
  auto* loaded = NodCast<TNodRessIESiteMBus>(folder->FindByPath(folder->FullPath() + "." + name));
  ASSERT_NE(loaded, nullptr);
  EXPECT_TRUE(loaded->IsRadio());
  EXPECT_EQ(loaded->ReceiverAddr(), 87654321);
  EXPECT_EQ(loaded->Manufacturer(), 0x2C2D);
  EXPECT_EQ(loaded->RadioConstr(), 0x2C2D);
  EXPECT_EQ(loaded->KeyEncode(), "7E3A0C9D4B2F6E15");
  site = loaded;
  EXPECT_EQ(Names(), "FLOAT001 FLOAT002 FLOAT003 STRING004 STRING005");
  // Switched off by hand later, it forgets its meter as before.
  Set(kMBusPropIsRadio, "False");
  EXPECT_EQ(loaded->ReceiverAddr(), 0);
  EXPECT_EQ(Names(), "");
}

TEST(MBusSelection, DataNamesTheMeterWithWildcardsWhereUnknown) {
  // Built on a bare site node: only its fields are read.
  ress_test::RegisterAll();
  RegisterNodClass(TNodRessIESiteMBus::StaticClass());
  TNodRootPtr root = TNodRoot::CreateRoot();
  auto* site = NodCast<TNodRessIESiteMBus>(root->AddChild(TNodRessIESiteMBus::StaticClass(), "S", false));
  ASSERT_NE(site, nullptr);
  site->SetSecAddress(0x12345678);
  EXPECT_EQ(MBusSelectionData(*site, false), (Bytes{0x78, 0x56, 0x34, 0x12, 0xFF, 0xFF, 0xFF, 0xFF}));
  // Behind a receiver: the meter's identifier from its address, then the
  // receiver's fabrication number.
  site->SetReceiverAddr(87654321);
  site->SetRadioHeader(0x1234, 7, 1);
  EXPECT_EQ(MBusSelectionData(*site, false),
            (Bytes{0x21, 0x43, 0x65, 0x87, 0xFF, 0xFF, 0xFF, 0xFF, 0x0C, 0x78, 0x78, 0x56, 0x34, 0x12}));
  // Reading the receiver's list addresses the receiver itself.
  EXPECT_EQ(MBusSelectionData(*site, true), (Bytes{0x78, 0x56, 0x34, 0x12, 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST(MBusDeviceList, EntriesAreReadUntilTheListEnds) {
  struct TCase {
    const char* what;
    Bytes list;
    bool letter;
    bool read;
    std::vector<uint32_t> idents;
  };
  const Bytes a{0x2D, 0x2C, 0x01, 0x07, 0x78, 0x56, 0x34, 0x12};
  const Bytes gone{0x2D, 0x2C, 0x01, 0x07, 0xFF, 0xFF, 0xFF, 0xFF};
  const Bytes b{0x2D, 0x2C, 0x02, 0x04, 0x01, 0x00, 0x00, 0x99};
  auto cat = [](std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  const TCase cases[] = {
      {"nine bytes or less change nothing", cat({a, {0}}), false, false, {}},
      {"two entries", cat({a, b}), false, true, {0x12345678, 0x99000001}},
      {"an entry of FF identifier is left out", cat({a, gone, b}), false, true, {0x12345678, 0x99000001}},
      {"a short tail is no entry", cat({a, b, {1, 2, 3}}), false, true, {0x12345678, 0x99000001}},
      {"letter form skips one byte before each", cat({{0xAA}, a, {0xBB}, b}), true, true, {0x12345678, 0x99000001}},
  };
  for (const TCase& c : cases) {
    std::vector<TMBusRadioEntry> out{{1, 1, 1, 1}};
    EXPECT_EQ(MBusReadDeviceList(c.list, c.letter, out), c.read) << c.what;
    if (!c.read) continue;
    std::vector<uint32_t> idents;
    for (const TMBusRadioEntry& e : out) idents.push_back(e.ident);
    EXPECT_EQ(idents, c.idents) << c.what;
    EXPECT_EQ(out.front().manufacturer, 0x2C2D) << c.what;
    EXPECT_EQ(out.front().medium, 7) << c.what;
  }
  // At most 255 entries.
  Bytes many;
  for (int i = 0; i < 300; ++i) many.insert(many.end(), a.begin(), a.end());
  std::vector<TMBusRadioEntry> out;
  ASSERT_TRUE(MBusReadDeviceList(many, false, out));
  EXPECT_EQ(out.size(), 255u);
}

}  // namespace
