// The reader resource in a station tree: a code written to its Value runs
// the key check against the key folder's store, in the zone its Zone alias
// names; the counters and Output are its pins, the status text its value
// text, and its settings are its properties.
#include "terminals/keys/key_reader.h"

#include <gtest/gtest.h>

#include <vector>

#include "fieldbus/kelbus/kelbus_frame.h"
#include "fieldbus/kelbus/kelbus_points.h"
#include "fieldbus/kelbus/kelbus_points_fixture.h"
#include "kernel/lib/dictionary.h"
#include "resources/pages/ress_pages_test_support.h"
#include "resources/points/point_ids.h"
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
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"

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

// The poll tells the module of its zone: out of service, an alarm while in
// service, an alarm while out of service.
TEST_F(KeyReader, ThePollCarriesTheZonesServiceAndAlarms) {
  auto flags = [&] {
    std::string poll;
    reader->AppendPollBytes(poll);
    return uint8_t(poll.at(0)) & 0x70;
  };
  hall->SetBoolean(true);
  hall->ApplyRefresh(false, false);
  EXPECT_EQ(flags(), 0x00);
  hall->ApplyRefresh(true, true);
  ASSERT_TRUE(hall->AlarmIS());
  EXPECT_EQ(flags(), 0x20);
  hall->SetBoolean(false);
  hall->ApplyRefresh(true, false);
  ASSERT_TRUE(hall->AlarmOS());
  EXPECT_EQ(flags(), 0x10 | 0x40);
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

// The parameters tab lays out what the passing mode asks for: the door
// output in standard mode, the anti-passback time on entry, the passage
// confirmation instead of the door output when it is asked, every exit on
// exit; the PIN's settings once a PIN is asked.
TEST_F(KeyReaderPages, TheParametersTabShowsWhatEachPassingModeNeeds) {
  for (uint8_t lang : {kLangFrench, kLangEnglish}) {
    SetLanguage(lang);
    SCOPED_TRACE(int(lang));
    Get(admin, reader, 13);
    for (uint32_t id : {kReaderTextReader, kReaderTextGeneric, kReaderTextDigiCodes,
                        kReaderTextPinActif, kTextRoleOut, kReaderTextCmdGroups, kTextRolePass,
                        kReaderTextDoorGroups, kReaderTextDoorKind, kReaderTextDoorDI,
                        kReaderTextDoControl, kTextRoleZone, kReaderTextZoneGroups}) {
      EXPECT_TRUE(Shows(id)) << id << answer;
    }
    EXPECT_TRUE(Has("(0-16777215)")) << answer;
    // Each group set opens the attribute model's set editor on its property.
    EXPECT_TRUE(Has("WAttribSet")) << answer;
    for (int32_t set : {kReaderPropCmdGroup, kReaderPropDoorGroup, kReaderPropZoneGroup})
      EXPECT_TRUE(Has(QueryEncodeValue(reader->PropertyNode(set)->FullPath()))) << set;
    EXPECT_FALSE(Shows(kReaderTextZoneMode));
  }
  SetLanguage(kLangEnglish);
  struct Case {
    const char* door_kind;
    bool conf;
    std::vector<uint32_t> shown;
    std::vector<uint32_t> hidden;
  };
  const Case cases[] = {
      {"0",
       false,
       {kReaderTextDoorDI, kReaderTextDoControl},
       {kReaderTextDoorTL, kReaderTextDoorConf, kReaderTextConfTL}},
      {"1",
       false,
       {kReaderTextDoorTL, kReaderTextDoorConf, kReaderTextDoControl},
       {kReaderTextDoorDI, kReaderTextExitFree}},
      {"1", true, {kReaderTextDoorTL, kReaderTextConfTL}, {kReaderTextDoControl}},
      {"2",
       false,
       {kReaderTextExitFree, kReaderTextDoControl},
       {kReaderTextDoorTL, kReaderTextConfTL}},
      {"2",
       true,
       {kReaderTextExitFree, kReaderTextConfTL},
       {kReaderTextDoControl, kReaderTextDoorTL}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.door_kind) + (c.conf ? " confirmed" : ""));
    reader->SetChildText(kReaderPropDoorKind, c.door_kind);
    reader->SetChildBoolean(kReaderPropDoorConf, c.conf);
    Get(admin, reader, 13);
    for (uint32_t id : c.shown) EXPECT_TRUE(Shows(id)) << id << answer;
    for (uint32_t id : c.hidden) EXPECT_FALSE(Shows(id)) << id;
  }
  // The rest state of the door output goes with a pulsed output only.
  reader->SetChildText(kReaderPropDoorKind, "0");
  reader->SetChildText(kReaderPropDoorTempo, "0");
  Get(admin, reader, 13);
  EXPECT_FALSE(HasText("Digital output rest state"));
  reader->SetChildText(kReaderPropDoorTempo, "3");
  Get(admin, reader, 13);
  EXPECT_TRUE(HasText("Digital output rest state")) << answer;
  EXPECT_TRUE(HasText("2 Seconds")) << answer;
  reader->SetChildBoolean(kReaderPropPinActif, true);
  Get(admin, reader, 13);
  EXPECT_TRUE(Shows(kReaderTextZoneMode)) << answer;
  EXPECT_TRUE(Shows(kReaderTextZoneBoth));
  EXPECT_TRUE(Shows(kReaderTextWaitPin));
  // No passing groups: no passing settings.
  reader->PropertyNode(kReaderPropDoorGroup)->SetText("");
  Get(admin, reader, 13);
  EXPECT_FALSE(Shows(kReaderTextDoorKind));
  EXPECT_TRUE(Shows(kReaderTextDoorGroups));
  // The key folder opens in a window of its own from the title bar.
  EXPECT_TRUE(Has("&#39;WEKeyBox&#39;")) << answer;
  EXPECT_TRUE(Has(keys->WebPath())) << answer;
  // Below an installer: neither the tab nor its rows.
  Get(viewer, reader, 13);
  EXPECT_FALSE(Has("WEKeyBox"));
  EXPECT_FALSE(Shows(kReaderTextDigiCodes));
  EXPECT_FALSE(Shows(kReaderTextDoorGroups));
}

// Only an installer's tokened post sets the reader; each setting the tab
// shows is taken, kept within its range.
TEST_F(KeyReaderPages, TheParametersTabSetsTheReaderOnlyByATokenedPost) {
  const std::string path = reader->WebPath() + "-13";
  auto field = [&](int32_t index) {
    return QueryEncodeValue(reader->PropertyNode(index)->FullPath());
  };
  ExpectOnlyTokenedPostChanges(
      path, field(kReaderPropEncode) + "=2", [&] { return reader->ChildLong(kReaderPropEncode); },
      0, 2);
  struct Case {
    int32_t index;
    const char* posted;
    int32_t stored;
  };
  const Case cases[] = {
      {kReaderPropPinActif, "1", 1},       {kReaderPropZoneMode, "3", 3},
      {kReaderPropTempoWaitPIN, "30", 30}, {kReaderPropDoorKind, "1", 1},
      {kReaderPropDoorConf, "1", 1},       {kReaderPropConfTL, "99", 30},
      {kReaderPropDoorTL, "600", 600},     {kReaderPropDoorTempo, "4", 4},
      {kReaderPropDoorNotDO, "1", 1},      {kReaderPropWMode, "2", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    Post(admin, reader, 13, WithToken(admin, field(c.index) + "=" + c.posted));
    EXPECT_EQ(reader->ChildLong(c.index), c.stored);
  }
  // The exit mode's own option.
  Post(admin, reader, 13,
       WithToken(admin, field(kReaderPropDoorKind) + "=2&" + field(kReaderPropExitFree) + "=0"));
  EXPECT_EQ(reader->ChildLong(kReaderPropDoorKind), 2);
  EXPECT_FALSE(reader->ChildBoolean(kReaderPropExitFree));
}

// The wait for a PIN set on the tab survives a start; a reader without one
// waits 15 s.
TEST_F(KeyReaderPages, ThePinWaitSetOnTheTabSurvivesAStart) {
  reader->SetChildText(kReaderPropTempoWaitPIN, "40");
  reader->Action(kActStart);
  EXPECT_EQ(reader->ChildLong(kReaderPropTempoWaitPIN), 40);
  reader->SetChildText(kReaderPropTempoWaitPIN, "0");
  reader->Action(kActStart);
  EXPECT_EQ(reader->ChildLong(kReaderPropTempoWaitPIN), 15);
}

// The witness section opens with when the witness is raised, in the words
// of a reader that confirms passages or of one that does not.
TEST_F(KeyReaderPages, TheWitnessSectionOffersTheReadersWitnessModes) {
  for (uint8_t lang : {kLangFrench, kLangEnglish}) {
    SetLanguage(lang);
    reader->SetChildBoolean(kReaderPropDoorConf, false);
    Get(admin, reader, 5);
    for (uint32_t id : {kReaderTextActivation, kReaderTextWModeCaption, kReaderTextOnValidation,
                        kReaderTextOnRefusal, kReaderTextOnValidationOrRefusal})
      EXPECT_TRUE(Shows(id)) << int(lang) << " " << id << answer;
    EXPECT_FALSE(Shows(kReaderTextOnConfirm));
    reader->SetChildText(kReaderPropDoorKind, "1");
    reader->SetChildBoolean(kReaderPropDoorConf, true);
    Get(admin, reader, 5);
    EXPECT_TRUE(Shows(kReaderTextOnConfirm)) << answer;
    EXPECT_TRUE(Shows(kReaderTextOnConfirmOrRefusal));
    EXPECT_FALSE(Shows(kReaderTextOnValidation));
    reader->SetChildText(kReaderPropDoorKind, "0");
  }
  SetLanguage(kLangEnglish);
  ExpectOnlyTokenedPostChanges(
      reader->WebPath() + "-5",
      QueryEncodeValue(reader->PropertyNode(kReaderPropWMode)->FullPath()) + "=1",
      [&] { return reader->ChildLong(kReaderPropWMode); }, 0, 1);
}

// The new keys' tab starts and stops the auto-learning of new keys by an
// installer's tokened post; meanwhile an unknown card becomes a new key
// (refused on this reading) and the module is told through its flags.
TEST_F(KeyReaderPages, AutoLearningFromTheNewKeysTabStoresUnknownCardsAsNewKeys) {
  Get(admin, reader, 41);
  EXPECT_TRUE(Shows(kReaderTextAutoLearnStart)) << answer;
  ExpectOnlyTokenedPostApplies(reader->WebPath() + "-41", THTMLBuffer::ButtonKey(14) + "=",
                               [&] { return reader->AutoLearning(); });
  Get(admin, reader, 41);
  EXPECT_TRUE(Shows(kReaderTextAutoLearnStop)) << answer;
  std::string poll;
  reader->AppendPollBytes(poll);
  ASSERT_EQ(poll.size(), 2u);
  EXPECT_EQ(uint8_t(poll[0]) & 0x08, 0x08);
  Read("NEWCARD");
  EXPECT_EQ(reader->Check().DoorState(), kDoorRefused);
  const int32_t slot = keys->Box().FindKey("NEWCARD", false, 0);
  const TEKeyRecord* learnt = keys->Box().GetKey(slot);
  ASSERT_NE(learnt, nullptr);
  EXPECT_EQ(learnt->KeyStatus, kKeyNew);
  EXPECT_EQ(learnt->Label, GetLangText(kTextSelfLearnt));
  // The same button stops it before its end, and starts it again.
  Post(admin, reader, 41, WithToken(admin, THTMLBuffer::ButtonKey(14) + "="));
  ASSERT_FALSE(reader->AutoLearning());
  Post(admin, reader, 41, WithToken(admin, THTMLBuffer::ButtonKey(14) + "="));
  ASSERT_TRUE(reader->AutoLearning());
  // Thirty minutes later the window is closed.
  clock.Advance(1801 * 1000);
  Pass();
  EXPECT_FALSE(reader->AutoLearning());
  Read("OTHERCARD");
  EXPECT_EQ(keys->Box().GetKey(keys->Box().FindKey("OTHERCARD", false, 0)), nullptr);
}

// A key's toggle on a reader's list posts the reader page's form (with its
// token) to the key folder and comes back to the reader's list.
TEST_F(KeyReaderPages, AKeyToggledOnTheReadersListComesBackToTheReader) {
  TEKeyRecord* visitor = keys->Box().AddKey("AB12", 0, false);
  ASSERT_NE(visitor, nullptr);
  visitor->KeyStatus = kKeyNew;
  root->AssignMissingIDs();
  Get(admin, reader, 41);
  // No form inside the reader's form: buttons that post it to the folder.
  const std::string action = keys->WebPath() + "-11?ID=" + std::to_string(visitor->Slot) +
                             "&amp;Back=" + std::to_string(reader->NodId()) + "&amp;BackArg=41";
  EXPECT_TRUE(Has(action + "\"")) << answer;
  EXPECT_TRUE(Has("formaction=\""));
  EXPECT_EQ(Count("<form") + Count("<FORM"), 1u) << answer;
  const std::string path = keys->WebPath() + "-11?ID=" + std::to_string(visitor->Slot) +
                           "&Back=" + std::to_string(reader->NodId()) + "&BackArg=41";
  SendCommand(admin, kHttpPost, false, path, "Go=1");
  EXPECT_EQ(visitor->KeyStatus, kKeyNew) << "no token, no change";
  const int16_t status = SendCommand(admin, kHttpPost, true, path, "Go=1");
  EXPECT_EQ(visitor->KeyStatus, kKeyEnabled)
      << status << " " << path << " " << answer.substr(0, 600);
  EXPECT_TRUE(Has(reader->WebPath() + "-41")) << answer;
}

// The list of the keys in a zone tells where each key is.
TEST_F(KeyReaderPages, TheKeysInAZoneListShowsTheirPresence) {
  Key("CARD1").Label = "Caretaker";
  Read("CARD1");
  Get(admin, reader, 44);
  EXPECT_TRUE(Shows(kTextPresenceInZone)) << answer;
  EXPECT_TRUE(Has("Caretaker"));
  EXPECT_TRUE(Has("Hall"));
  Get(admin, reader, 39);
  EXPECT_TRUE(Shows(kTextLastZone)) << answer;
  EXPECT_FALSE(Shows(kTextPresenceInZone));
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

// A passage confirmed at the module: the reader puts its site's first
// output and input points in service with the door at rest, opens the door
// for an accepted key, and counts the key only once the door input shows
// the passage; a passage that never comes closes the door and counts
// nothing.
TEST_F(KeyReaderSiteTest, APassageConfirmationOpensTheModulesDoorAndWaitsForItsInput) {
  auto* keys = NodCast<TNodEKeyFolder>(root->AddChild(TNodEKeyFolder::StaticClass(), "EKey", true));
  ASSERT_NE(keys, nullptr);
  TVODRecord count;
  MakeValueLong(count, 10);
  TNodAttribFolderGroup::Instance()->SetValue(count);
  auto* hall =
      NodCast<TNodAttribZone>(Zones()->AddChild(TNodAttribZone::StaticClass(), "Hall", true));
  auto* site = NodCast<TNodRessKeyReaderSite>(Site(20, 7));
  ASSERT_NE(site, nullptr);
  TNodRessEBKeyReader* reader = site->Reader();
  auto* door = NodCast<TNodRessKelBus_DO>(site->ChildByName("DO1"));
  auto* contact = NodCast<TNodRessKelBus_DI>(site->ChildByName("DI1"));
  ASSERT_NE(door, nullptr);
  ASSERT_NE(contact, nullptr);
  reader->ZoneAlias()->SetTargetPath(hall->FullPath());
  reader->PropertyNode(kReaderPropDoorGroup)->SetText("1;");
  reader->SetChildText(kReaderPropDoorKind, "1");
  reader->SetChildBoolean(kReaderPropDoorConf, true);
  std::string poll;
  reader->AppendPollBytes(poll);
  EXPECT_TRUE(door->AsBoolean());
  EXPECT_TRUE(contact->AsBoolean());
  EXPECT_FALSE(door->ChildBoolean(kDigPropInLink)) << "the door at rest";
  TEKeyRecord* key = keys->Box().AddKey("CARD1", 0, false);
  key->KeyStatus = kKeyEnabled;
  key->KeyApplic = kKeyRolePassage;
  AttribSetInclude(key->Groups, 1, true);
  auto answer = [&](bool passed) {
    std::string frame;
    // DI1, DO1, then the reader's status: a Wiegand reader, no key.
    KelBusFrame(kKelBusAnswerBit | kKelBusRead, site->VID(),
                kelbus_test::Bytes({passed ? 1 : 0, 0, 0, 0, 0x10}), frame);
    size_t position = kKelBusDataStart;
    site->DecodeAnswer(frame, frame.size(), position);
  };
  // A passage that never comes: the door closes after ConfTL, nothing counted.
  reader->SetChildText(kReaderPropValue, "CARD1");
  EXPECT_EQ(reader->Check().DoorState(), kDoorAccepted);
  EXPECT_TRUE(door->ChildBoolean(kDigPropInLink)) << "the door opened";
  Seconds(16);
  EXPECT_FALSE(door->ChildBoolean(kDigPropInLink));
  EXPECT_EQ(reader->ChildLong(kReaderPropCountAck), 0);
  EXPECT_EQ(key->KeyUseCount, 0u);
  // The passage shown by the door input: counted, the key in the hall.
  reader->SetChildText(kReaderPropValue, "CARD1");
  ASSERT_TRUE(door->ChildBoolean(kDigPropInLink));
  answer(true);
  Seconds(1);
  EXPECT_FALSE(door->ChildBoolean(kDigPropInLink)) << "back at rest";
  EXPECT_EQ(reader->ChildLong(kReaderPropCountAck), 1);
  EXPECT_EQ(key->KeyUseCount, 1u);
  EXPECT_EQ(key->PresenceZone, uint32_t(hall->NodId()));
  answer(false);
}

}  // namespace
