// The reader resource in a station tree: a code written to its Value runs
// the key check against the key folder's store, in the zone its Zone alias
// names; the counters and Output are its pins, the status text its value
// text, and its settings are its properties.
#include "terminals/keys/key_reader.h"

#include <gtest/gtest.h>

#include "kernel/lib/dictionary.h"
#include "fieldbus/kelbus/kelbus_points_fixture.h"
#include "resources/pages/ress_pages_test_support.h"
#include "resources/ress_test_fixture.h"
#include "terminals/keys/key_folder.h"
#include "terminals/keys/key_reader_site.h"
#include "terminals/keys/key_reader_texts.h"
#include "terminals/keys/key_texts.h"
#include "tree/groups/attribute_model.h"
#include "tree/groups/zone.h"
#include "tree/groups/zone_keys.h"
#include "tree/users/user.h"
#include "tree/users/user_key_records.h"
#include "web/gui/gui_node.h"

namespace {

class KeyReader : public ress_test::RessFixture {
 protected:
  void SetUp() override {
    RessFixture::SetUp();
    RegisterKeyFolder();
    RegisterKeyReader();
    SetLanguage(kLangEnglish);
    keys = NodCast<TNodEKeyFolder>(root->AddChild(TNodEKeyFolder::StaticClass(), "EKey", true));
    ASSERT_NE(keys, nullptr);
    TVODRecord count;
    MakeValueLong(count, 10);
    TNodAttribFolderGroup::Instance()->SetValue(count);
    site = NodCast<TNodAttribZone>(Zones()->AddChild(TNodAttribZone::StaticClass(), "Site", true));
    hall = NodCast<TNodAttribZone>(site->AddChild(TNodAttribZone::StaticClass(), "Hall", true));
    reader = NodCast<TNodRessEBKeyReader>(
        folder->CreateRessource(TNodRessEBKeyReader::StaticClass(), nullptr));
    ASSERT_NE(reader, nullptr);
    reader->ZoneAlias()->SetTargetPath(hall->FullPath());
    reader->PropertyNode(kReaderPropDoorGroup)->SetText("1;");
    Pass();
  }
  void TearDown() override {
    SetZoneKeys(nullptr);
    SetUserKeyRecords(nullptr);
    SetLanguage(kLangFrench);
    RessFixture::TearDown();
  }
  TEKeyRecord& Key(std::string_view code) {
    TEKeyRecord* key = keys->Box().AddKey(code, 0, false);
    key->KeyStatus = kKeyEnabled;
    key->KeyApplic = kKeyRolePassage;
    AttribSetInclude(key->Groups, 1, true);
    return *key;
  }
  void Read(std::string_view code) { reader->SetChildText(kReaderPropValue, code); }

  TNodEKeyFolder* keys = nullptr;
  TNodAttribZone* site = nullptr;
  TNodAttribZone* hall = nullptr;
  TNodRessEBKeyReader* reader = nullptr;
};

TEST_F(KeyReader, AValueWrittenRunsTheCheckInTheReadersZone) {
  EXPECT_EQ(reader->ClassID(), kClassIdKeyReader);
  EXPECT_EQ(reader->ValueText(), "---");
  TEKeyRecord& key = Key("CARD1");
  Read("card1");
  EXPECT_EQ(reader->Check().DoorState(), kDoorAccepted);
  EXPECT_EQ(reader->ValueText(), "Key allowed \"CARD1\" !");
  EXPECT_EQ(reader->ChildLong(kReaderPropCountRun), 1);
  EXPECT_EQ(reader->ChildLong(kReaderPropCountAck), 1);
  EXPECT_EQ(key.PresenceZone, uint32_t(hall->NodId()));
  EXPECT_EQ(reader->ChildText(kReaderPropValue), "card1");
  Read("NOBODY");
  EXPECT_EQ(reader->Check().DoorState(), kDoorRefused);
  EXPECT_EQ(reader->ChildLong(kReaderPropCountRun), 2);
}

TEST_F(KeyReader, ExitAntiPassbackMovesTheKeyToTheZoneAbove) {
  reader->SetChildText(kReaderPropDoorKind, "2");
  TEKeyRecord& key = Key("CARD1");
  keys->SetPresence(key, uint32_t(hall->NodId()), 0, kPresenceEntry);
  Read("CARD1");
  EXPECT_EQ(reader->Check().DoorState(), kDoorAccepted);
  EXPECT_EQ(key.PresenceZone, uint32_t(site->NodId()));
  EXPECT_EQ(key.PresenceMode, kPresenceExit);
  Read("CARD1");  // now outside the hall
  EXPECT_EQ(reader->Check().DoorState(), kDoorRefused);
  EXPECT_NE(reader->ValueText().find("Anti-Passback"), std::string::npos) << reader->ValueText();
}

TEST_F(KeyReader, SettingsAreClampedAndExcludeEachOther) {
  reader->SetChildText(kReaderPropConfTL, "99");
  EXPECT_EQ(reader->ChildLong(kReaderPropConfTL), 30);
  reader->SetChildBoolean(kReaderPropDoorConf, true);  // standard mode: no confirmation
  EXPECT_FALSE(reader->ChildBoolean(kReaderPropDoorConf));
  reader->SetChildText(kReaderPropDoorKind, "1");
  reader->SetChildBoolean(kReaderPropDoorConf, true);
  EXPECT_TRUE(reader->ChildBoolean(kReaderPropDoorConf));
  reader->SetChildBoolean(kReaderPropDOFree, true);
  EXPECT_FALSE(reader->ChildBoolean(kReaderPropDoorConf));
  EXPECT_TRUE(reader->ChildBoolean(kReaderPropExitFree));
}

TEST_F(KeyReader, ZoneKeysToggleTheZoneAndTheOutputPinPulses) {
  reader->PropertyNode(kReaderPropZoneGroup)->SetText("1;");
  reader->PropertyNode(kReaderPropCmdGroup)->SetText("1;");
  TEKeyRecord& key = Key("BOSS");
  key.KeyApplic = kKeyRoleZone | kKeyRoleOutput;
  const bool before = hall->InService();
  Read("BOSS");
  EXPECT_NE(hall->InService(), before);
  EXPECT_TRUE(reader->ChildBoolean(kReaderPropOutput));
  Seconds(3);
  EXPECT_FALSE(reader->ChildBoolean(kReaderPropOutput));
}

TEST_F(KeyReader, TheGroupsReadersUseReachTheBadgeCommandsThroughTheTreesInterface) {
  reader->PropertyNode(kReaderPropZoneGroup)->SetText("3;");
  auto* second = NodCast<TNodRessEBKeyReader>(
      folder->CreateRessource(TNodRessEBKeyReader::StaticClass(), nullptr));
  ASSERT_NE(second, nullptr);
  second->PropertyNode(kReaderPropCmdGroup)->SetText("5-6;");
  ASSERT_NE(UserKeyRecords(), nullptr);
  // A set not written holds group 0, as every group set does when made.
  EXPECT_EQ(AttribSetText(UserKeyRecords()->KeyReaderGroups(), 1000, false), "0-1;3;5-6;");
}

// The reader's tree with users and sessions, for its pages.
class KeyReaderTree : public KeyReader {
 protected:
  void SetUp() override {
    KeyReader::SetUp();
    root->AddChild(TNodFolderUser::StaticClass(), "User", false)->ApplyAction(kActStart);
    root->AddChild(TNodSessionFolder::StaticClass(), "Session", false)->ApplyAction(kActStart);
  }
};

class KeyReaderPages : public ress_test::RessPagesFixture<KeyReaderTree> {
 protected:
  // A dictionary text as the page escapes it.
  bool Shows(uint32_t id) const {
    std::string text;
    for (char c : GetLangText(id)) {
      text += c == ' ' ? std::string("&nbsp;") : c == '\'' ? std::string("&#39;") : std::string(1, c);
    }
    return Has(text) || HasText(id);
  }
};

TEST_F(KeyReaderPages, TheStatusFormatTabShowsBothFormatsAndTheirTagsToAnInstaller) {
  reader->SetChildText(kReaderPropStrAck, "^2 passes");
  for (uint8_t lang : {kLangFrench, kLangEnglish}) {
    SetLanguage(lang);
    SCOPED_TRACE(int(lang));
    Get(admin, reader, 38);
    EXPECT_TRUE(Shows(kReaderTextFormatTab)) << answer;
    for (uint32_t id : {kReaderTextFormatAck, kReaderTextFormatNak, kReaderTextKeyTags, kReaderTextTagId,
                        kReaderTextTagLegend, kReaderTextTagUses, kReaderTextColCode, kReaderTextReaderTags,
                        kReaderTextTagReads, kReaderTextTagValidations}) {
      EXPECT_TRUE(Shows(id)) << id << answer;
    }
    EXPECT_TRUE(Has("^2 passes") || Has("^2&nbsp;passes")) << answer;
    // Standard passing keeps no anti-passback flag.
    EXPECT_FALSE(Shows(kReaderTextTagAPB));
  }
  reader->SetChildText(kReaderPropDoorKind, "1");
  Get(admin, reader, 38);
  EXPECT_TRUE(Shows(kReaderTextTagAPB)) << answer;
  // Below an installer neither the tab nor its section shows.
  Get(viewer, reader, 38);
  EXPECT_FALSE(Shows(kReaderTextFormatTab));
  EXPECT_FALSE(Shows(kReaderTextFormatAck));
}

TEST_F(KeyReaderPages, TheKeyListsShowTheStoresKeysToAnInstaller) {
  TEKeyRecord* visitor = keys->Box().AddKey("AB12", 0, false);
  ASSERT_NE(visitor, nullptr);
  visitor->KeyStatus = kKeyNew;
  visitor->Label = "Visitor";
  Key("CD34").Label = "Caretaker";
  Get(admin, reader, 41);
  EXPECT_TRUE(Shows(kTextNewKeys)) << answer;
  EXPECT_TRUE(Has("Visitor")) << answer;
  EXPECT_FALSE(Has("Caretaker"));
  Get(admin, reader, 39);
  EXPECT_TRUE(Has("Caretaker")) << answer;
  EXPECT_FALSE(Has("Visitor"));
  // No duplicates: no tab for them.
  EXPECT_FALSE(Shows(kTextDuplicateKeys));
  Get(viewer, reader, 41);
  EXPECT_FALSE(Has("Visitor"));
}

class KeyReaderSiteTest : public kelbus_test::KelBusPointsFixture {
 protected:
  void RegisterMore() override {
    RegisterKeyFolder();
    RegisterKeyReader();
    RegisterKeyReaderSite();
  }
  static std::string Text(TNod* node, int32_t index) {
    TVODRecord rec;
    node->GetProperty(index, rec);
    return std::string(ValueAsText(rec));
  }
};

TEST_F(KeyReaderSiteTest, TheSiteComesBackFromTheStructureFileAsItselfWithItsReader) {
  auto* site = NodCast<TNodRessKeyReaderSite>(Site(20, 7));
  ASSERT_NE(site, nullptr);
  ASSERT_NE(site->Reader(), nullptr);
  site->Reader()->SetChildText(kReaderPropStrAck, "^2 in");
  Seconds(1);
  TMemoryStore store;
  ASSERT_NO_FATAL_FAILURE(SaveAndReload(store));
  auto* loaded_bus = NodCast<TNodRessKelBusFolder>(folder->ChildByName("KelBUS"));
  ASSERT_NE(loaded_bus, nullptr);
  TNodRessKelBusSite* loaded = loaded_bus->SiteOfVID(7);
  // What came back instead: each child's name and class id.
  std::string seen;
  for (TNod* n = loaded_bus->FirstChild(); n != nullptr; n = n->NextSibling()) {
    seen += std::string(n->GetName().Str()) + ":" + std::to_string(n->ClassID()) + " ";
  }
  ASSERT_NE(loaded, nullptr) << seen;
  auto* reader_site = NodCast<TNodRessKeyReaderSite>(loaded);
  ASSERT_NE(reader_site, nullptr) << "a plain site in its place";
  ASSERT_NE(reader_site->Reader(), nullptr);
  EXPECT_EQ(Text(reader_site->Reader(), kReaderPropStrAck), "^2 in");
  EXPECT_EQ(reader_site->CountChildrenOfClass(TNodRessEBKeyReader::StaticClass()), 1);
}

}  // namespace
