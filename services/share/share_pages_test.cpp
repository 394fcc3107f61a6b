// The share pages through the HTTP dispatcher with real sessions: the
// domain's commands and the peer addresses act only on a tokened post of a
// user whose level the command needs; every caption comes in both
// languages; the share resource the folder makes shows its connection.
// The domain's definitions on a real tree: what a structure broadcast
// carries of the groups and zones, and where received zones land.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "kernel/lib/buffer.h"
#include "kernel/lib/dictionary.h"
#include "resources/ress_ids.h"
#include "resources/ress_test_fixture.h"
#include "resources/pages/ress_pages_test_support.h"
#include "services/share/share_nodes.h"
#include "services/share/share_texts.h"
#include "tree/groups/attribute_model.h"
#include "tree/groups/zone.h"
#include "tree/users/user.h"
#include "web/gui/gui_node.h"
#include "web/toolkit/html_buffer.h"

namespace {

// Builds a tree with users, sessions, the folder's share resource and one domain. The domain is
// made the reference, which the structures button and the structure broadcast in the tests depend
// on.
class ShareTree : public ress_test::RessFixture {
 protected:
  void SetUp() override {
    // Must come before the base SetUp: the folder creates "bShare" itself, and the lookup below
    // only finds it.
    RegisterShareClasses();
    RessFixture::SetUp();
    root->AddChild(TNodFolderUser::StaticClass(), "User", false)->ApplyAction(kActStart);
    root->AddChild(TNodSessionFolder::StaticClass(), "Session", false)->ApplyAction(kActStart);
    share = NodCast<TNodRessBShare>(folder->ChildByName("bShare"));
    domain = NodCast<TNodRessBShareDomain>(
        folder->GetOrCreateChild(TNodRessBShareDomain::StaticClass(), nullptr, "Dom"));
    // Stops here on a missing node, before the domain is used below.
    ASSERT_NE(share, nullptr);
    ASSERT_NE(domain, nullptr);
    domain->Domain().Settings.RefUTL = true;
    // Comes last, so that the nodes added above get their ids too.
    root->AssignMissingIDs();
  }
  TNodRessBShare* share = nullptr;
  TNodRessBShareDomain* domain = nullptr;
};

class SharePages : public ress_test::RessPagesFixture<ShareTree> {
 protected:
  std::string Path(int32_t section) const { return domain->WebPath() + "-" + std::to_string(section); }
  // A caption as the page escapes it.
  bool HasCaption(uint32_t id) const {
    std::string text;
    // Only spaces and apostrophes are replaced, so "Last call" is looked for as "Last&nbsp;call".
    // A caption holding other escaped characters would need its case here.
    for (char c : GetLangText(id)) {
      text += c == ' ' ? std::string("&nbsp;") : c == '\'' ? std::string("&#39;") : std::string(1, c);
    }
    return Has(text) || HasText(id);
  }
};

TEST_F(SharePages, CommandsAndAddressesTakeOnlyATokenedPost) {
  // The order matters: this leaves an all-data request pending, which the suspend command at the
  // end must bring back to 0.
  ExpectOnlyTokenedPostApplies(Path(10), THTMLBuffer::ButtonKey(26) + "=",
                               [&] { return domain->Domain().Requested() == kBSKindAllData; });
  // "%3A" is the colon in form encoding. The field numbered 1 must land at index 0.
  ExpectOnlyTokenedPostApplies(Path(38), "BSA1=10.0.0.9%3A8080&" + THTMLBuffer::ButtonKey(30) + "=",
                               [&] { return domain->Domain().Peers()[0].Port == 8080; });
  // The first number of the address is the highest byte: 10 is 0A and 9 is 09.
  EXPECT_EQ(domain->Domain().Peers()[0].Address, 0x0A000009u);
  ExpectOnlyTokenedPostApplies(Path(10), THTMLBuffer::ButtonKey(27) + "=",
                               [&] { return domain->Domain().Requested() == 0; });
}

TEST_F(SharePages, PagesSpeakBothLanguages) {
  // Gives the table a filled row, which the level-2 user needs to see anything in it.
  ASSERT_TRUE(domain->Domain().SetPeerAddress(2, "10.0.0.2:80"));
  for (const uint8_t lang : {kLangFrench, kLangEnglish}) {
    SetLanguage(lang);
    // Needs the fixture's state: the reference flag for the structures button, an unlinked sync
    // input for the sync button, and no domain name or code set for the "not configured" line.
    Get(admin, domain, 10);
    for (uint32_t id : {kBSTextStatus, kBSTextBroadcastCommand, kBSTextSendStructures, kBSTextSendAll,
                        kBSTextSuspend, kBSTextSync, kBSTextNotConfigured, kBSTextParameters, kBSTextUnits}) {
      EXPECT_TRUE(HasCaption(id)) << int(lang) << " " << id;
    }
    Get(admin, domain, 13);
    for (uint32_t id : {kBSTextDomainName, kBSTextDomainCode, kBSTextSecurity, kBSTextSchemaLocked,
                        kBSTextPermissions, kBSTextReference, kBSTextWatchDog, kBSTextMinSleep, kBSTextTenta}) {
      EXPECT_TRUE(HasCaption(id)) << int(lang) << " " << id;
    }
    EXPECT_FALSE(Has(">MinSleep<")) << "internal names are no captions";
    Get(admin, domain, 38);
    for (uint32_t id : {kBSTextColLabel, kBSTextColSoftware, kBSTextColAddress, kBSTextColLastCall,
                        kBSTextResetStatistics}) {
      EXPECT_TRUE(HasCaption(id)) << int(lang) << " " << id;
    }
    // The address inside a value attribute shows that the admin gets an input field, not plain
    // text.
    EXPECT_TRUE(Has("value=\"10.0.0.2:80\""));
    Get(admin, share, 13);
    EXPECT_TRUE(HasText(kBSTextCommunication));
  }
  // The loop ends in English, so the language is put back before the remaining checks.
  SetLanguage(kLangFrench);
  // A level-2 user sees the peer table; only level 4 edits its addresses.
  Get(viewer, domain, 38);
  // The address must be there as cell text but not as a field's value.
  EXPECT_TRUE(Has("10.0.0.2:80"));
  EXPECT_FALSE(Has("value=\"10.0.0.2:80\""));
}

// Checks both directions on one tree: Hall lies below the domain's zone, while South lies beside
// it and must neither be sent nor be touched.
TEST_F(ShareTree, ZonesLeaveFromTheDomainsZoneAndLandBelowIt) {
  TNodFolderAttribZone* zones = Zones();
  ASSERT_NE(zones, nullptr);
  TNodAttribZone* north = ZoneByPath(zones, "North");
  TNodAttribZone* hall = ZoneByPath(zones, "North.Hall");
  TNodAttribZone* south = ZoneByPath(zones, "South");
  ASSERT_TRUE(north != nullptr && hall != nullptr && south != nullptr);
  // Caption and name differ on purpose, so the exported line shows which field is which.
  hall->SetCaption("Hall A");
  if (TNod* g = AttribMemberNode(TNodAttribFolderGroup::Instance(), 1)) g->SetCaption("Pumps");
  auto* alias = NodCast<TNodAlias>(domain->PropertyNode(kRessPropZoneAlias));
  ASSERT_NE(alias, nullptr);
  // The alias gives the domain its zone, from which the zones are exported and below which
  // received ones are placed.
  alias->SetTargetPath(north->FullPath());
  ASSERT_EQ(domain->Zone(), north);

  // The structure broadcast's sections, read as a peer reads them.
  TBShareDomain& d = domain->Domain();
  d.Settings.Domain = "Site";
  d.Settings.Account = 4321;
  d.RequestBroadcast(kBSKindStructures);
  // The request is made and one cycle run before Sections() is read below.
  d.Cycle(20, 900000000, true);
  TBSRequest request;
  request.Domain = "Site";
  std::array<uint8_t, kBirthHeaderSize> header{};
  header.fill(0x11);
  BirthFill(header, 900000000, 1, 4321, 0, request.Birth);
  TBSCall call;
  // Writing the request and reading it back with the call reader tests the text a peer would get,
  // not the domain's inner state.
  ASSERT_TRUE(BSReadCall(BSWriteRequest(request, d.Sections()), call));
  std::string sent_zones, sent_groups;
  for (const TBSSection& s : call.Sections) {
    if (s.Name == kBSSectionZones) sent_zones = s.Text;
    if (s.Name == kBSSectionGroups) sent_groups = s.Text;
  }
  // Each line has the caption first, then the name, which is "Hall" and not "North.Hall" because
  // it counts from the domain's zone.
  EXPECT_NE(sent_zones.find("Hall A\tHall\t"), std::string::npos) << sent_zones;
  EXPECT_EQ(sent_zones.find("South"), std::string::npos) << sent_zones;
  EXPECT_NE(sent_groups.find("1\tTrue\tPumps\t\r"), std::string::npos) << sent_groups;

  // Received zones replace those below the domain's zone, nothing else.
  TBSCall received;
  received.Sections.push_back({kBSCmdSchema, "IDS1", std::string(kBSSectionZones), "True\tLobby\tLobby\t\r"});
  // The call is handed over directly, without HTTP, as if from 127.0.0.1. A non-empty answer means
  // it was not refused.
  EXPECT_FALSE(d.HandleCall(received, 0x7F000001, 900000001).empty());
  EXPECT_NE(north->ChildByName("Lobby"), nullptr);
  // Hall is missing from the received list and so must be gone.
  EXPECT_EQ(north->ChildByName("Hall"), nullptr);
  // Comparing the pointer shows that South is still the same node, not one made anew under its
  // name.
  EXPECT_EQ(zones->ChildByName("South"), south);
  EXPECT_EQ(zones->ChildByName("Lobby"), nullptr);
}

}  // namespace
