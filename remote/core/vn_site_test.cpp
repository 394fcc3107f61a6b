// Site-network sites and points: the site's settings and defaults, the
// sites made for stations that identify themselves, points found by remote
// resource number, and what the points make of the state replies, their
// write-backs, register replies and raw commands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/lib/vod_record.h"
#include "remote/core/ie_test_fixture.h"
#include "remote/core/vn_points.h"
#include "remote/core/vn_site.h"
#include "resources/ress_folder.h"
#include "resources/ress_ids.h"
#include "synoptics/sprites/sprite_analog.h"
#include "synoptics/sprites/sprite_bool.h"
#include "synoptics/sprites/sprite_text.h"
#include "tree/core/class_registry.h"
#include "tree/values/pins.h"
#include "web/toolkit/html_buffer.h"

// A register point that counts the replies it took.
class TTestVNR : public TNodRessVNR {
  BRIXY_NOD_CLASS(TTestVNR)

 public:
  // Counts the calls without passing them to the base class. In the register test the count ends
  // at 1 after four replies, since the three refused ones must not reach this method.
  void RegistersChanged() override { ++changes; }
  int changes = 0;

 protected:
  TTestVNR() = default;
};

BRIXY_NOD_CLASS_DEFINE(TTestVNR, TNodRessVNR)

namespace {

// Fixture with one site, "STATION-B" of kind 9, made the way the automatic configuration of a call
// makes it. The tests hang their points below it and reach the tree through the root, folder and
// store of the base fixture.
class VNSites : public ie_test::IEFixture {
 protected:
  void SetUp() override {
    IEFixture::SetUp();
    site = CreateVNSite("STATION-B", 9);
    ASSERT_NE(site, nullptr);
    root->AssignMissingIDs();
    // Time has to pass here and in the tests before deferred work, such as a deletion or a changed
    // pin, shows its effect.
    Seconds(1);
  }

  // Makes a point of class T through the resource folder, below the given parent or else below the
  // site, and gives it the remote number. The site is not told through PointMade, so the next
  // look-up has to notice the new point by itself.
  template <class T>
  T* NewPoint(int32_t number, TNod* parent = nullptr) {
    auto* p =
        NodCast<T>(folder->CreateRessource(T::StaticClass(), parent != nullptr ? parent : site));
    EXPECT_NE(p, nullptr);
    // The number is set only on a site-network address; a point with another address class is
    // returned without it.
    if (auto* address = NodCast<TNodPropIEAddressVN>(p->AddressProperty()))
      address->SetNumber(number);
    root->AssignMissingIDs();
    Seconds(1);
    return p;
  }

  // Writes the pin through a value record. The point takes the text over when time runs, so
  // callers let a second pass before they look at the point.
  static void SetInLink(TNodPropIOInString* pin, std::string_view text) {
    TVODRecord rec;
    MakeValueString(rec, text);
    pin->SetValue(rec);
  }

  TNodRessIESiteVN* site = nullptr;
};

TEST_F(VNSites, ASiteMadeForAStationIsReadyToBuildWithoutAPassword) {
  EXPECT_EQ(site->Identity(), "STATION-B");
  EXPECT_EQ(site->Title(), "STATION-B");
  EXPECT_EQ(site->Kind(), 9);
  EXPECT_TRUE(site->Build()) << "the first state scan creates the points";
  EXPECT_EQ(site->PSW(), "") << "no built-in password";
  EXPECT_EQ(site->Reference(), "?");
  EXPECT_EQ(site->MaxReadRess(), kVNMaxReadRessDefault);
  EXPECT_EQ(site->RemoteLogin(), "STATION-B");
  // One bit for each kind allowed: 4, 5, 6, 7, 9 and 14, together 17136. The fixture's own kind 9
  // is among them.
  EXPECT_EQ(site->KindSet(),
            (1u << 4) | (1u << 5) | (1u << 6) | (1u << 7) | (1u << 9) | (1u << 14));
  // Bits 2 and 29. Bit 2 is the VidUZ protocol, and the shift is done in 64 bits because the set
  // is that wide.
  EXPECT_EQ(site->ProtocolSet(), (uint64_t(1) << 2) | (uint64_t(1) << 29));
  for (int32_t pin : {int32_t(kTeleSitePropC0), int32_t(kTeleSitePropC0 + 9),
                      int32_t(kIESitePropDoExport), int32_t(kIESitePropDoImport)})
    EXPECT_NE(site->PropertyNode(pin), nullptr) << pin;

  // Blanks go before the cut: the 18 letters lose the last three and end at O. Cutting first would
  // count the two leading blanks and leave 13 letters. The password is cut to 15 characters as
  // well, which leaves its second hyphen's successor "too" and the closing hyphen.
  TNodRessIESiteVN* named = CreateSiteVN("  ABCDEFGHIJKLMNOPQR  ", "a-password-too-long", 4, false);
  ASSERT_NE(named, nullptr);
  EXPECT_EQ(named->Identity(), "ABCDEFGHIJKLMNO");
  EXPECT_EQ(named->PSW(), "a-password-too-");
  EXPECT_FALSE(named->Build());
}

TEST_F(VNSites, SettingsAreClampedAndTheLastEventDateIsCompact) {
  // Values outside a range are moved to its nearest end instead of being refused: 5000 becomes
  // 1000, -3 becomes 0, and a keyboard type of 7 becomes 2. A boolean reads back as the word True,
  // whatever integer was written.
  struct {
    int32_t index;
    int32_t written;
    const char* read;
  } cases[] = {{kVNSitePropMaxReadRess, 5000, "1000"},
               {kVNSitePropMaxReadRess, -3, "0"},
               {kVNSitePropKeyboardType, 7, "2"},
               {kVNSitePropMultiM, 1, "True"}};
  for (const auto& c : cases) {
    Set(site, c.index, c.written);
    EXPECT_EQ(Text(site, c.index), c.read) << c.index << " " << c.written;
  }
  // The text is held to 15 characters: "10.2.3." takes 7 and "20260101" the other 8, so the last
  // "."-separated part, which serves as the version, still comes through whole.
  SetText(site, kVNSitePropReference, "10.2.3.20260101-long");
  EXPECT_EQ(site->Reference(), "10.2.3.20260101");
  // The date is written and read as 14 digits, year to second, but held in a 32-bit integer.
  SetText(site, kVNSitePropLastEventDate, "20261216101500");
  EXPECT_EQ(Text(site, kVNSitePropLastEventDate), "20261216101500");
  const int32_t date = site->LastEventDate();
  EXPECT_NE(date, 0);
  // The integer counts seconds: 60 more turns 10:15:00 into 10:16:00.
  site->SetLastEventDate(date + 60);
  EXPECT_EQ(Text(site, kVNSitePropLastEventDate), "20261216101600");
}

TEST_F(VNSites, PointsAreFoundByResourceNumberNeverAsARawCommand) {
  // The command comes first in the tree and shares number 12 with the state point, so a look-up
  // that merely took the first match would return the command.
  auto* command = NewPoint<TNodRessCmdVidUZ>(12);
  auto* state = NewPoint<TNodRessIEVNet>(12);
  auto* other = NewPoint<TNodRessIEVNet>(30);
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(site->PointByAddress(12), state);
  EXPECT_EQ(site->PointByAddress(30), other);
  // A number that no point carries gives nil, not a neighbouring point.
  EXPECT_EQ(site->PointByAddress(31), nullptr);
  // A second point of the number: the first, depth first, stays the one.
  auto* second = NewPoint<TNodRessIEVNet>(12);
  EXPECT_EQ(site->PointByAddress(12), state);
  // An address that changes is found at once.
  NodCast<TNodPropIEAddressVN>(other->AddressProperty())->SetNumber(31);
  // The old number must be forgotten along with finding the new one, so both 31 and 30 are asked.
  EXPECT_EQ(site->PointByAddress(31), other);
  EXPECT_EQ(site->PointByAddress(30), nullptr);
  // A freed point is no longer found.
  state->DeleteLater(true);
  // The deletion is deferred, so it needs time to run. The index holds plain pointers; if it
  // outlived the removal, the next look-up would return a freed point.
  Seconds(1);
  // With the first holder of number 12 gone, the next state point in tree order takes its place.
  // The command, still ahead of it, is passed over again.
  EXPECT_EQ(site->PointByAddress(12), second);
  auto* address = NodCast<TNodPropIEAddressVN>(second->AddressProperty());
  EXPECT_EQ(address->AddressText(), "12");
  // Its settings are children a page writes.
  ASSERT_NE(address->PropertyNode(kVNAddressPropCmdActif), nullptr);
  // Written through the child node, as a page does it, to show that the value reaches the
  // address's own field.
  address->SetChildBoolean(kVNAddressPropCmdActif, true);
  EXPECT_TRUE(address->CmdActif());
}

TEST_F(VNSites, TheCaptionNamesTheRemoteNumberWhenTheFolderAsksForIt) {
  auto* pump = NewPoint<TNodRessIEVNet>(5);
  SetText(pump, kRessPropTitle, "Pump");
  EXPECT_EQ(pump->GetCaption(), "Pump");
  // The prefix is a setting of the folder, not of the point: the same pump reads "Pump" before
  // this line and "R005 Pump" after it, with the number padded to three digits.
  ASSERT_TRUE(folder->SetChildBoolean(kRessFolderPropVNLibRess, true));
  EXPECT_EQ(pump->GetCaption(), "R005 Pump");
  SetText(pump, kRessPropTitle, std::string(70, 'x'));
  // The limit of 63 covers the prefix too. "R005 " with its 5 characters and 70 letters would make
  // 75, so the tail of the title is dropped.
  EXPECT_EQ(pump->GetCaption().size(), 63u);
  auto* command = NewPoint<TNodRessCmdVidUZ>(6);
  SetText(command, kRessPropTitle, "Cmd");
  EXPECT_EQ(command->GetCaption(), "Cmd") << "raw commands keep their caption";
  folder->SetChildBoolean(kRessFolderPropVNLibRess, false);
}

TEST_F(VNSites, DorleDevicesAndConcentratorsAreSitesOfTheirOwn) {
  auto* dorle = NodCast<TNodRessIEDORLELWan>(
      folder->CreateRessource(TNodRessIEDORLELWan::StaticClass(), nullptr));
  auto* selvo =
      NodCast<TNodRessIEBSelvo>(folder->CreateRessource(TNodRessIEBSelvo::StaticClass(), nullptr));
  ASSERT_NE(dorle, nullptr);
  ASSERT_NE(selvo, nullptr);
  EXPECT_EQ(dorle->Class().Descriptor().ClassId, kClassIdRessIEDORLELWan);
  EXPECT_EQ(selvo->Class().Descriptor().ClassId, kClassIdRessIEBSelvo);
  // Bit 7 alone, where a plain site has six kinds; the protocol set likewise shrinks to bit 2,
  // VidUZ.
  EXPECT_EQ(dorle->KindSet(), 1u << 7);
  EXPECT_EQ(dorle->ProtocolSet(), uint64_t(1) << 2);
  EXPECT_NE(dorle->TeleFlags() & kTeleFlagNoPhone, 0);
  // The Call pin still exists as a node but is disabled, so code that looks it up gets a node and
  // has to ask whether it is enabled.
  EXPECT_FALSE(NodCast<TNodPropIO>(dorle->PropertyNode(kTeleSitePropCall))->Enabled());
  EXPECT_EQ(selvo->KindSet(), site->KindSet());
}

// ---- Points ---------------------------------------------------------------------

TEST_F(VNSites, AStateReplyGivesTheStatusAndTheValue) {
  auto* p = NewPoint<TNodRessIEVNet>(5);
  // The code decides how Output is made from the status. '=' and '+' take the number and keep its
  // decimal comma, '.' gives 0, 'A' and 'p' give 1 whatever the text says, and 'X' gives text,
  // here the last 8 of 11 characters.
  struct {
    char code;
    const char* status;
    const char* output;
  } cases[] = {{'=', "OK:12,5", "12,5"},
               {'.', "ABCDEFGHIJ", "0"},
               {'X', "Niveau haut", "eau haut"},
               {'A', "Marche", "1"},
               {'p', "Arret", "1"},
               {'+', "Temp: 21,5 ", "21,5"},
               {'=', "Compteur 1234567890", "1234567"}};
  for (const auto& c : cases) {
    uint16_t number = 0;
    // An import is a numbered exchange: the request is raised, ImportPending hands out its number,
    // and the reply has to bring that number back.
    p->RequestImport();
    p->ImportPending(number);
    // The code is set before the text is stored, because Output is worked out from both.
    p->SetCode(c.code);
    ASSERT_TRUE(p->StoreImportText(c.status, number)) << c.status;
    // The status is cut to 16 characters and not trimmed: "Temp: 21,5 " keeps its last blank
    // although Output drops it. In the last case the cut leaves "Compteur 1234567", which is why
    // Output has 7 of the 10 digits.
    EXPECT_EQ(p->VNStatus(), std::string(c.status).substr(0, 16));
    EXPECT_EQ(p->Output(), c.output) << c.status;
  }
  // The template's tags.
  SetText(p, kIEPropHyperStatus, "^2 ^1 (^3)");
  // ^1 is the status, ^2 the code and ^3 the output, all left from the last case of the table.
  // Tags may stand in any order, and other characters are copied as they are.
  EXPECT_EQ(p->ValueText(), "= Compteur 1234567 (1234567)");
  SetText(p, kIEPropHyperStatus, "");
  EXPECT_EQ(p->ValueText(), "Compteur 1234567") << "an empty template reads ^1";
}

TEST_F(VNSites, TheCodeIsOneLetterAndDrivesTheWitness) {
  auto* p = NewPoint<TNodRessIEVNet>(5);
  // A longer text gives its first letter and an empty one a blank. The expected witness alternates
  // from case to case, so a witness that failed to move would be noticed.
  struct {
    const char* written;
    char code;
    bool witness;
  } cases[] = {{"+", '+', true}, {"=", '=', false}, {"ABC", 'A', true},
               {"", ' ', false}, {"-", '-', true},  {".", '.', false}};
  for (const auto& c : cases) {
    SetText(p, kVNetPropVNCode, c.written);
    // The witness is read after time has passed, not straight after the write.
    Seconds(1);
    EXPECT_EQ(p->VNCode(), c.code) << c.written;
    EXPECT_EQ(p->Witness(), c.witness) << c.written;
    EXPECT_EQ(p->ActiveChar(), c.code);
  }
  // Events: the status compares without case, the code sets the witness.
  p->SetStatus("MARCHE");
  // The code stands at '.' and the witness is off from the last case, so the event has to bring
  // about the change. Its status differs from the stored one in case alone and therefore leaves
  // "MARCHE" as it was.
  p->ApplyEvent(uint32_t(LocalNow()), 'A', "marche");
  EXPECT_EQ(p->VNStatus(), "MARCHE");
  EXPECT_EQ(p->VNCode(), 'A');
  Seconds(1);
  EXPECT_TRUE(p->Witness());
}

TEST_F(VNSites, AnInLinkThatChangesIsWrittenBack) {
  auto* p = NewPoint<TNodRessIEVNet>(5);
  ASSERT_NE(p->InLink(), nullptr);
  SetInLink(p->InLink(), "ON");
  Seconds(1);
  EXPECT_EQ(p->Input(), "ON");
  std::string text;
  uint16_t number = 0;
  // ExportText hands over the text together with the number of the export, and ExportDone needs
  // that number to close it.
  ASSERT_TRUE(p->ExportText(text, number));
  EXPECT_EQ(text, "ON");
  p->ExportDone(number);
  // The same text again asks nothing.
  SetInLink(p->InLink(), "ON");
  Seconds(1);
  // The export of the first "ON" was completed, so a pending one here could come only from writing
  // the same text twice.
  EXPECT_FALSE(p->ExportPending());
  SetInLink(p->InLink(), "OFF");
  Seconds(1);
  EXPECT_TRUE(p->ExportText(text, number));
  EXPECT_EQ(text, "OFF");
  // An import-only point writes nothing back.
  p->ExportDone(number);
  // The export of "OFF" is closed before the kind changes; left open, it could show as pending at
  // the end and hide what the kind does.
  p->SetKind(kIEKindImport);
  SetInLink(p->InLink(), "AUTO");
  Seconds(1);
  EXPECT_FALSE(p->ExportPending());
}

TEST_F(VNSites, EachPointAsksTheRequestsOfItsClass) {
  auto* vnet = NewPoint<TNodRessIEVNet>(1);
  auto* command = NewPoint<TNodRessCmdVidUZ>(2);
  auto* plain = NewPoint<TNodRessIEString>(3);
  // A state point reads and writes, a raw command is sent as an export and asks no import, and a
  // plain string point below the same site asks nothing, as it is no site-network class.
  struct {
    TNodRessImportExport_* point;
    bool imports;
    uint8_t import_kind;
    bool exports;
    uint8_t export_kind;
  } cases[] = {{vnet, true, kVNRequestRead, true, kVNRequestWrite},
               {command, false, 0, true, kVNRequestCommand},
               {plain, false, 0, false, 0}};
  for (const auto& c : cases) {
    uint8_t kind = 0;
    EXPECT_EQ(c.point->ImportRequestKind(kind), c.imports) << c.point->FullPath();
    if (c.imports) EXPECT_EQ(kind, c.import_kind);
    // Cleared so that the kind left by the import question cannot pass for the answer about the
    // export.
    kind = 0;
    EXPECT_EQ(c.point->ExportRequestKind(kind), c.exports) << c.point->FullPath();
    if (c.exports) EXPECT_EQ(kind, c.export_kind);
  }
}

TEST_F(VNSites, ARawCommandTravelsWithTabsAndComesBackWithBars) {
  auto* p = NewPoint<TNodRessCmdVidUZ>(0);
  SetText(p, kCmdPropSeparator, ";");
  EXPECT_EQ(p->Separator(), ';');
  auto* in_link = NodCast<TNodPropIOInString>(p->PropertyNode(kIEPropInLink));
  ASSERT_NE(in_link, nullptr);
  SetInLink(in_link, "VAR?;:a.b");
  Seconds(1);
  // The separator set on the point turns into a tab in the payload. ExportText below still gives
  // the text as typed, with its semicolon.
  EXPECT_EQ(p->CommandPayload(), "VAR?\t:a.b");
  std::string text;
  uint16_t number = 0;
  ASSERT_TRUE(p->ExportText(text, number));
  EXPECT_EQ(text, "VAR?;:a.b");

  uint16_t import = 0;
  p->RequestImport();
  p->ImportPending(import);
  // Reply tabs become bars even though this point's separator is ';'. All three tabs are kept, so
  // the last, empty field still shows as a closing bar.
  ASSERT_TRUE(p->StoreCommandReply("VAR=\t:a.b\t5\t", import));
  EXPECT_EQ(p->Output(), "VAR=|:a.b|5|");
  EXPECT_EQ(p->ValueText(), "VAR=") << "the template of a new point: ^1";
  // Tags count the fields of the reply from 1: "VAR=" is ^1, ":a.b" is ^2 and "5" is ^3.
  SetText(p, kIEPropHyperStatus, "^3");
  EXPECT_EQ(p->ValueText(), "5");
  SetText(p, kIEPropHyperStatus, "");
  EXPECT_EQ(p->ValueText(), "VAR=|:a.b|5|") << "no template: the reply";
  // An empty separator is the bar.
  SetText(p, kCmdPropSeparator, "");
  EXPECT_EQ(p->Separator(), '|');
}

TEST_F(VNSites, ARegisterRecordIsWrittenOnlyWhenItsFirstIntegerAllowsIt) {
  auto* p = NewPoint<TTestVNR>(7);
  uint8_t kind = 0;
  EXPECT_TRUE(p->ImportRequestKind(kind));
  EXPECT_EQ(kind, kVNRequestRegRead);
  EXPECT_FALSE(p->ExportRequestKind(kind)) << "first integer 0: read only";

  // Tab-separated fields: head, resource number, two integers, three byte strings in hexadecimal,
  // label. A head other than "R=" is refused, as is an empty line; the "R?" line has all eight
  // fields, so its head alone rules it out.
  struct {
    const char* line;
    bool taken;
  } cases[] = {{"R=\t7\t1\t-5\t414243\t00ff\tzz\tLabel", true},
               {"R?\t7\t2\t2\t\t\t\t", false},
               {"r=\t7\t2\t2", false},
               {"", false}};
  for (const auto& c : cases) {
    uint16_t number = 0;
    p->RequestImport();
    p->ImportPending(number);
    EXPECT_EQ(p->StoreReply(c.line, number), c.taken) << c.line;
    // A refused reply must end the request too, otherwise the point would go on waiting for an
    // answer that has already come.
    EXPECT_FALSE(p->ImportPending(number)) << "completed either way: " << c.line;
  }
  EXPECT_EQ(p->changes, 1);
  // Still 1: the refused lines carried a 2 and left the record untouched.
  EXPECT_EQ(p->Register1(), 1);
  EXPECT_EQ(p->Register2(), -5);
  EXPECT_EQ(p->Bytes()[0], "ABC");
  // The length is given because the first byte is zero, which would end a plain literal at once.
  // The third field, "zz", is not hexadecimal and gives an empty string.
  EXPECT_EQ(p->Bytes()[1], std::string("\x00\xff", 2));
  EXPECT_EQ(p->Bytes()[2], "");
  EXPECT_EQ(p->RegisterText(), "Label");
  // The same question was answered with no before the reply; the first integer, now 1, opens the
  // point for writing.
  EXPECT_TRUE(p->ExportRequestKind(kind));
  EXPECT_EQ(kind, kVNRequestRegWrite);
}

}  // namespace

namespace {

TEST_F(VNSites, ASiteAndItsPointsComeBackFromTheStructureFile) {
  // Loading makes nodes from their class ids, so the classes have to be registered before the file
  // is read.
  for (const TNodClass* cls : {&TNodRessIESiteVN::StaticClass(), &TNodRessCmdVidUZ::StaticClass()})
    RegisterNodClass(*cls);
  RegisterNodClassAs(kClassIdRessIEVNet, TNodRessIEVNet::StaticClass());
  auto* point = NewPoint<TNodRessIEVNet>(12);
  NodCast<TNodPropIEAddressVN>(point->PropertyNode(kIEPropAddress))
      ->SetChildBoolean(kVNAddressPropCmdActif, true);
  SetText(site, kTeleSitePropPSW, "b-secret");
  // 50 and Build off both differ from what a new site has, 20 and on, so a default cannot pass for
  // a loaded value.
  Set(site, kVNSitePropMaxReadRess, 50);
  Set(site, kIESitePropBuild, 0);
  Seconds(1);
  store.file.clear();
  root->SetStructureStore(&store);
  ASSERT_TRUE(root->SaveStructure());
  // The whole tree goes and an empty one is built. The fixture's site and the point from before
  // are gone with it, so from here on just nodes found in the new tree may be used.
  root.reset();
  Build();
  root->SetStructureStore(&store);
  ASSERT_TRUE(root->LoadStructure());
  Seconds(1);
  TNodRessIESiteVN* loaded = nullptr;
  for (TNod* c = folder->FirstChild(); c != nullptr; c = c->NextSibling()) {
    if (auto* s = NodCast<TNodRessIESiteVN>(c)) loaded = s;
  }
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->Identity(), "STATION-B");
  EXPECT_EQ(loaded->PSW(), "b-secret") << "the password travels in the structure file";
  EXPECT_EQ(loaded->MaxReadRess(), 50);
  EXPECT_FALSE(loaded->Build());
  EXPECT_EQ(loaded->DiffVN(), 1);
  EXPECT_TRUE(loaded->RecordJrnl());
  EXPECT_TRUE(loaded->DateSyncro());
  // No one told the loaded site about its points; the look-up builds the index from the loaded
  // subtree.
  auto* back = NodCast<TNodRessIEVNet>(loaded->PointByAddress(12));
  ASSERT_NE(back, nullptr);
  auto* address = NodCast<TNodPropIEAddressVN>(back->PropertyNode(kIEPropAddress));
  ASSERT_NE(address, nullptr) << "the address keeps its class";
  EXPECT_EQ(address->Number(), 12);
  EXPECT_TRUE(address->CmdActif());
}

}  // namespace

namespace {

// A DORLE device's register point keeps its class, its settings and its
// register record through a save and a restart: it is still read with R?
// and, its first integer allowing it, written with R! at once.
TEST_F(VNSites, ARegisterPointComesBackAsItselfWithItsSettingsAndRecord) {
  for (const TNodClass* cls : {&TNodRessIESiteVN::StaticClass(), &TNodRessVNR::StaticClass()})
    RegisterNodClass(*cls);
  RegisterNodClassAs(kClassIdRessIEVNet, TNodRessIEVNet::StaticClass());
  auto* point = NodCast<TNodRessVNR>(folder->CreateRessource(TNodRessVNR::StaticClass(), site));
  ASSERT_NE(point, nullptr);
  NodCast<TNodPropIEAddressVN>(point->AddressProperty())->SetNumber(21);
  NodCast<TNodPropIEAddressVN>(point->AddressProperty())
      ->SetChildBoolean(kVNAddressPropCmdActif, true);
  // A plain point beside the register point, to show that the register class is restored for the
  // one and not spread to the other.
  auto* plain = NewPoint<TNodRessIEVNet>(22);
  root->AssignMissingIDs();
  SetText(point, kRessPropTitle, "Pump setpoint");
  Set(point, kRessPropClassNo, 3);
  Set(point, kIEPropKind, 1);
  uint16_t number = 0;
  point->RequestImport();
  point->ImportPending(number);
  // "41420043" is four bytes with a zero in the third place, "ff" is one byte that is not ASCII,
  // and the third string is empty: the contents a text file would most easily lose.
  ASSERT_TRUE(point->StoreReply("R=\t21\t4\t-7\t41420043\tff\t\tHigh limit", number));
  Seconds(1);
  ASSERT_NE(plain, nullptr);
  store.file.clear();
  root->SetStructureStore(&store);
  ASSERT_TRUE(root->SaveStructure());
  root.reset();
  Build();
  root->SetStructureStore(&store);
  ASSERT_TRUE(root->LoadStructure());
  Seconds(1);
  TNodRessIESiteVN* loaded = nullptr;
  for (TNod* c = folder->FirstChild(); c != nullptr; c = c->NextSibling()) {
    if (auto* s = NodCast<TNodRessIESiteVN>(c)) loaded = s;
  }
  ASSERT_NE(loaded, nullptr);
  // Found by number first and then cast, so a point that came back with the right address but a
  // more general class fails here.
  auto* back = NodCast<TNodRessVNR>(loaded->PointByAddress(21));
  ASSERT_NE(back, nullptr) << "the register point came back as a plain site-network point";
  EXPECT_EQ(NodCast<TNodRessVNR>(loaded->PointByAddress(22)), nullptr)
      << "a plain point stays plain";
  EXPECT_NE(NodCast<TNodRessIEVNet>(loaded->PointByAddress(22)), nullptr);
  EXPECT_EQ(back->GetCaption(), "Pump setpoint");
  EXPECT_EQ(Text(back, kRessPropClassNo), "3");
  EXPECT_EQ(Text(back, kIEPropKind), "1");
  auto* address = NodCast<TNodPropIEAddressVN>(back->AddressProperty());
  ASSERT_NE(address, nullptr);
  EXPECT_TRUE(address->CmdActif());
  EXPECT_EQ(back->Register1(), 4);
  EXPECT_EQ(back->Register2(), -7);
  // Compared with an explicit length of 4; without it the expected text would stop after "AB".
  EXPECT_EQ(back->Bytes()[0], std::string("AB\0C", 4)) << "binary bytes survive";
  EXPECT_EQ(back->Bytes()[1], "\xff");
  EXPECT_EQ(back->Bytes()[2], "");
  EXPECT_EQ(back->RegisterText(), "High limit");
  uint8_t kind = 0;
  EXPECT_TRUE(back->ImportRequestKind(kind));
  EXPECT_EQ(kind, kVNRequestRegRead);
  // The first integer came back as 4, which is not 0, so writing is allowed without a new reply.
  EXPECT_TRUE(back->ExportRequestKind(kind)) << "writable before the next R? reply";
  EXPECT_EQ(kind, kVNRequestRegWrite);
}

}  // namespace

namespace {

// The sprite is digital, analog or text by VNKind, and by the code letter
// for any other VNKind; a code that changes the show changes the sprite.
TEST_F(VNSites, TheSpriteFollowsTheDisplayKindElseTheCode) {
  auto* p = NewPoint<TNodRessIEVNet>(5);
  Set(p, kRessPropSpriteEnabled, 1);
  ASSERT_NE(p->SpriteChild(), nullptr);
  enum { kBool, kAna, kStr };
  // VNKind 0, 100 and 200 fix the sprite as digital, analog and text. With 7 or -3 the code
  // chooses: signs and 'C' or 'c' are analog; '.', 'A', 'P' and their small letters digital; 'X'
  // and the blank text.
  struct {
    int16_t vn_kind;
    char code;
    int show;
  } cases[] = {{0, '+', kBool},   {100, '.', kAna}, {200, 'A', kStr}, {7, '+', kAna},
               {7, '-', kAna},    {7, '=', kAna},   {7, 'C', kAna},   {7, 'c', kAna},
               {7, '.', kBool},   {7, 'A', kBool},  {7, 'P', kBool},  {7, 'a', kBool},
               {7, 'p', kBool},   {7, 'X', kStr},   {-3, ' ', kStr},  {-3, 'p', kBool}};
  for (const auto& c : cases) {
    Set(p, kVNetPropVNKind, c.vn_kind);
    p->SetCode(c.code);
    // Asked again in each round, since a change of show replaces the sprite node and a pointer
    // kept from the round before may no longer hold.
    TNod* sprite = p->SpriteChild();
    ASSERT_NE(sprite, nullptr);
    const bool right = c.show == kBool  ? NodCast<TNodSpriteBool>(sprite) != nullptr
                       : c.show == kAna ? NodCast<TNodSpriteAna>(sprite) != nullptr
                                        : NodCast<TNodSpriteStr>(sprite) != nullptr;
    EXPECT_TRUE(right) << "VNKind " << c.vn_kind << " code '" << c.code << "': "
                       << sprite->Class().Name();
  }

  // The drawing is copied into a string because the page buffer ends with the lambda.
  const auto draw = [&] {
    THTMLBuffer page;
    p->UpdateSprite(page);
    return std::string(page.View());
  };
  Set(p, kVNetPropVNKind, 0);
  // The digital sprite draws from Output, the text sprite further down from the status, so the two
  // parts write different properties.
  SetText(p, kVNetPropOutput, "True");
  EXPECT_NE(draw().find("ON"), std::string::npos) << draw();
  SetText(p, kVNetPropOutput, "False");
  EXPECT_NE(draw().find("OFF"), std::string::npos) << draw();
  Set(p, kVNetPropVNKind, 200);
  p->SetStatus("<b>x</b>");
  const std::string text = draw();
  EXPECT_EQ(text.find("<b>x"), std::string::npos) << "the remote's text is escaped: " << text;
  EXPECT_NE(text.find("&lt;b&gt;x"), std::string::npos) << text;
}

// The analog sprite gets Output read as an integer and no range (the remote
// sends none): its 200-pixel bar has the cursor at the start for 0 or less
// and at the end for anything above, whatever the size of the value.
TEST_F(VNSites, TheAnalogSpriteShowsTheOutputAsAnIntegerOnABarWithoutRange) {
  auto* p = NewPoint<TNodRessIEVNet>(5);
  Set(p, kRessPropSpriteEnabled, 1);
  Set(p, kVNetPropVNKind, 100);
  ASSERT_NE(NodCast<TNodSpriteAna>(p->SpriteChild()), nullptr);
  // Text that is no number reads as 0 and "True" as 1. The cursor is drawn 3 pixels left of its
  // position: 200 gives 197 and 0 gives -3, so 1 and 250 land on the same spot.
  struct {
    const char* output;
    const char* label;
    int cursor_left;  // the cursor's left: position - 3
  } cases[] = {{"42", "42", 197},  {"1", "1", 197}, {"250", "250", 197}, {"0", "0", -3},
               {"-7", "-7", -3},   {"", "0", -3},   {"True", "1", 197},  {"abc", "0", -3}};
  for (const auto& c : cases) {
    SetText(p, kVNetPropOutput, c.output);
    THTMLBuffer page;
    p->UpdateSprite(page);
    const std::string drawn(page.View());
    EXPECT_NE(drawn.find("left:" + std::to_string(c.cursor_left) + "px;"), std::string::npos)
        << "Output \"" << c.output << "\": " << drawn;
    EXPECT_NE(drawn.find("px;\">" + std::string(c.label) + "</span>"), std::string::npos)
        << "Output \"" << c.output << "\": " << drawn;
  }
}

}  // namespace

namespace {

// A build makes one point after the other, each after a look-up that found
// none: the index takes each new point without a walk; any other change
// still makes it walk again, and a raw command point is never indexed.
TEST_F(VNSites, PointsMadeOneAfterTheOtherAreIndexedWithoutWalkingAgain) {
  // This first look-up has the index built, so that the walk it costs is not counted against the
  // loop.
  ASSERT_EQ(site->PointByAddress(0), nullptr);
  const uint32_t walks = site->IndexWalks();
  std::vector<TNodRessIEVNet*> made;
  for (int32_t n = 0; n < 40; ++n) {
    ASSERT_EQ(site->PointByAddress(n), nullptr);
    // The stamp is taken after the look-up and before the point is made. Creating the point and
    // numbering it both change the tree, and the stamp lets the site tell that nothing else did.
    const uint32_t stamp = site->IndexStamp();
    auto* p = NodCast<TNodRessIEVNet>(folder->CreateRessource(TNodRessIEVNet::StaticClass(), site));
    NodCast<TNodPropIEAddressVN>(p->AddressProperty())->SetNumber(n);
    site->PointMade(*p, n, stamp);
    made.push_back(p);
  }
  for (int32_t n = 0; n < 40; ++n) EXPECT_EQ(site->PointByAddress(n), made[size_t(n)]) << n;
  // Forty points made and eighty look-ups, with the walk count where it stood before the loop.
  EXPECT_EQ(site->IndexWalks(), walks) << "no walk per point made";

  // A point made without telling the index, or told with an old stamp.
  const uint32_t stale = site->IndexStamp();
  auto* other = NewPoint<TNodRessIEVNet>(50);
  EXPECT_EQ(site->PointByAddress(50), other);
  // NewPoint does not report to the site, so the look-up of 50 costs one walk, and a single one,
  // which takes in the whole subtree.
  EXPECT_EQ(site->IndexWalks(), walks + 1);
  auto* late = NodCast<TNodRessIEVNet>(folder->CreateRessource(TNodRessIEVNet::StaticClass(), site));
  NodCast<TNodPropIEAddressVN>(late->AddressProperty())->SetNumber(51);
  auto* extra = NewPoint<TNodRessIEVNet>(52);
  // The stamp predates two other points. Taking the index back on its word would put in 51 and
  // leave 52 unfound, so the site must walk again instead.
  site->PointMade(*late, 51, stale);
  EXPECT_EQ(site->PointByAddress(51), late);
  EXPECT_EQ(site->PointByAddress(52), extra) << "the point made in between is found too";
  // A raw command point with a free number stays out of the index.
  ASSERT_EQ(site->PointByAddress(60), nullptr);
  const uint32_t stamp = site->IndexStamp();
  auto* cmd = NodCast<TNodRessCmdVidUZ>(
      folder->CreateRessource(TNodRessCmdVidUZ::StaticClass(), site));
  if (auto* a = NodCast<TNodPropIEAddressVN>(cmd->AddressProperty())) a->SetNumber(60);
  // Reported correctly and with a current stamp, yet the look-up must still give nil: the rule
  // against raw commands holds on this path as it does in a walk.
  site->PointMade(*cmd, 60, stamp);
  EXPECT_EQ(site->PointByAddress(60), nullptr);
}

}  // namespace
