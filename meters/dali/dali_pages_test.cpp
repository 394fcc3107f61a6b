// The DALI module's and the sector's pages through the HTTP dispatcher with
// real sessions: captions in French and in English, and the commissioning
// posts (search, addresses, rebuild) taken only from an editor's tokened
// post.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fieldbus/tavel/tavel_dali_grids.h"
#include "fieldbus/tavel/tavel_dali_texts.h"
#include "kernel/lib/dictionary.h"
#include "meters/dali/dali_test_support.h"
#include "resources/pages/ress_pages_test_support.h"
#include "tree/users/user.h"
#include "web/toolkit/html_buffer.h"

namespace {

// Adds the user and session folders to the DALI tree, so that the page fixture built on top of it
// can work with real sessions.
class DaliTree : public dali_test::DaliFixture {
 protected:
  void SetUp() override {
    DaliFixture::SetUp();
    root->AddChild(TNodFolderUser::StaticClass(), "User", false)->ApplyAction(kActStart);
    root->AddChild(TNodSessionFolder::StaticClass(), "Session", false)->ApplyAction(kActStart);
    // Nodes added by hand may still lack an ID, and the posts name a ballast by its node ID. The
    // tests repeat this call after a search or an added sector.
    root->AssignMissingIDs();
    Pass(100);
  }
  void TearDown() override {
    // The language outlives a test, and the caption test ends in English; French is put back for
    // the next one.
    SetLanguage(kLangFrench);
    DaliFixture::TearDown();
  }
};

class DaliPages : public ress_test::RessPagesFixture<DaliTree> {
 protected:
  // A caption counts as shown either as HasText finds it or with its spaces and apostrophes
  // written as HTML entities: "a b" is then looked for as "a&nbsp;b".
  bool Shows(uint32_t id) const {
    std::string text;
    for (char c : GetLangText(id)) {
      text += c == ' ' ? std::string("&nbsp;") : c == '\'' ? std::string("&#39;") : std::string(1, c);
    }
    return HasText(id) || Has(text);
  }
  // The form field a browser sends for a pressed button.
  std::string Button(int n) const { return THTMLBuffer::ButtonKey(n) + "=1"; }
};

TEST_F(DaliPages, EveryPageReadsInFrenchAndInEnglish) {
  Search({1, 2});
  root->AssignMissingIDs();
  struct Page {
    TNod* node;
    int32_t arg;
    std::vector<uint32_t> captions;
  };
  const std::vector<Page> pages = {
      {module, 11, {kTextDaliNetwork, kTextDaliColLabel, kTextDaliColAddress, kTextDaliColSector,
                    kTextDaliColPhysMin, kTextDaliColStatus, kTextDaliBigWindow, kTextDaliEdit}},
      {module, 1042, {kTextDaliBallasts, kTextDaliSectors, kTextDaliColWink, kTextDaliAddBallast}},
      {module, 1043, {kTextDaliColValid, kTextDaliColLabel, kTextDaliAddSector}},
      {SectorAt(1), 10, {kTextDaliSendSetPoint, kTextDaliSend, kTextDaliLevelRow}},
      {SectorAt(1), 11, {kTextDaliColAddress, kTextDaliColStatus}},
      {SectorAt(1), 13, {kTextDaliMinLevelRow, kTextDaliMaximum, kTextDaliFadeRow,
                         kTextDaliFadeVeryFast, kTextDaliPowerOnRow, kTextDaliFailureRow,
                         kTextDaliSyncRow}},
  };
  // The table holds text ids, not texts, so the same rows serve both languages: each id is looked
  // up in the language set at that moment.
  for (uint8_t language : {kLangFrench, kLangEnglish}) {
    SetLanguage(language);
    for (const Page& p : pages) {
      Get(admin, p.node, p.arg);
      for (uint32_t id : p.captions) EXPECT_TRUE(Shows(id)) << GetLangText(id) << " on " << p.arg;
    }
  }
  // A viewer sees the list, never the editor's page.
  Get(viewer, module, 1042);
  // The loop ended in English, so it is the English caption that must be absent.
  EXPECT_FALSE(Shows(kTextDaliAddBallast));
}

// Each refusal leaves out one condition at a time: the viewer posts with a valid token, the admin
// posts without one, and only the admin's post with a token takes effect.
TEST_F(DaliPages, OnlyAnEditorsTokenedPostSearchesOrSwapsAddresses) {
  Search({1, 2});
  root->AssignMissingIDs();
  Post(viewer, module, 1042, WithToken(viewer, Button(kDaliButtonSearch)));
  EXPECT_FALSE(module->SearchInProgress());
  Post(admin, module, 1042, Button(kDaliButtonSearch));
  EXPECT_FALSE(module->SearchInProgress()) << "without the token";
  Post(admin, module, 1042, WithToken(admin, Button(kDaliButtonSearch)));
  EXPECT_TRUE(module->SearchInProgress());
  Post(admin, module, 1042, WithToken(admin, Button(kDaliButtonSearch)));
  EXPECT_FALSE(module->SearchInProgress()) << "the same button stops it";

  // Address 2 posted for B01 (address 1): the two swap.
  TNodDaliBallastBase* b1 = module->Ballast(1);
  TNodDaliBallastBase* b2 = module->Ballast(2);
  // The physical minimum belongs to the gear behind an address, so it has to move with the
  // address. The 7 set on B02 is expected on B01 after the swap.
  b2->SetPhysicalMinimum(7);
  const std::string field = DaliNodeIdKey(b1->NodId()) + "=2";
  Post(viewer, module, 1042, WithToken(viewer, field));
  EXPECT_EQ(b1->Address(), 1);
  Post(admin, module, 1042, WithToken(admin, field));
  EXPECT_EQ(b1->Address(), 2);
  EXPECT_EQ(b2->Address(), 1);
  EXPECT_EQ(b1->PhysicalMinimum(), 7);
  // Out of range: ignored.
  Post(admin, module, 1042, WithToken(admin, DaliNodeIdKey(b1->NodId()) + "=64"));
  // Short addresses run from 0 to 63, so 64 is the first value refused.
  EXPECT_EQ(b1->Address(), 2);

  // The sector select: another sector, then none ("---").
  TNodDaliSectorBase* second = module->AddSector();
  ASSERT_NE(second, nullptr);
  root->AssignMissingIDs();
  // The select posts the path of the ballast's alias node as its name and the path of the sector
  // as its value; an empty value unassigns the ballast.
  const std::string alias = b2->PropertyNode(kDaliBallastPropSector)->FullPath();
  Post(admin, module, 1042, WithToken(admin, alias + "=" + second->FullPath()));
  EXPECT_EQ(b2->Sector(), second);
  Post(admin, module, 1042, WithToken(admin, alias + "="));
  EXPECT_EQ(b2->Sector(), nullptr);
  EXPECT_FALSE(b2->AsBoolean()) << "not assigned";
  Post(viewer, module, 1042, WithToken(viewer, alias + "=" + second->FullPath()));
  EXPECT_EQ(b2->Sector(), nullptr) << "a viewer changes nothing";

  // The rebuild is a post too; a link to its page does nothing.
  Get(admin, module, 1045);
  // Still the address from the swap: a GET must not start a rebuild.
  EXPECT_EQ(b1->Address(), 2);
  Post(admin, module, 1042, WithToken(admin, Button(kDaliButtonRebuild)));
  // The addresses go at once, before the module has answered with new ones.
  EXPECT_EQ(b1->Address(), kDaliNoAddress);
  EXPECT_TRUE(module->Readdressing());
}

TEST_F(DaliPages, ASectorsSendPostsItsLevel) {
  Search({3});
  TNodDaliSectorBase* added = module->AddSector();
  ASSERT_NE(added, nullptr);
  // Moved to the added sector, so that a level for this sector has a ballast to reach.
  module->Ballast(1)->SetSectorPath(added->FullPath());
  BringUp();
  root->AssignMissingIDs();
  TNodRessSecteurDali* s = SectorAt(2);
  ASSERT_EQ(s, added);
  TNod* set_point = s->PropertyNode(kDaliSectorPropSetPoint);
  ASSERT_NE(set_point, nullptr);
  Get(admin, s, 10);
  EXPECT_FALSE(Has("##")) << answer;
  EXPECT_NE(s->PropertyNode(kDaliSectorPropManual), nullptr);
  // The set point and the pressed send button travel in one form body, joined by &.
  const std::string body = set_point->FullPath() + "=50&" + Button(25);
  Post(admin, s, 10, body);
  // BringUp leaves no request open, so any bit set here would come from the refused post.
  EXPECT_EQ(s->Requests(), 0) << "without the token nothing is asked";
  Post(admin, s, 10, WithToken(admin, body));
  EXPECT_EQ(s->SectorLevel(), 50);
  bool sent = false;
  // Other frames may leave first, so up to 10 exchanges are searched, stopping once the frame is
  // seen.
  for (int i = 0; i < 10 && !sent; ++i) {
    for (const auto& f : Exchange(AllGood)) {
      // 50 % is arc 229, sent to the group's direct arc power byte, without the + 1 of commands.
      sent = sent || (f.Address == DaliGroupAddressByte(s->Group()) && f.Data == 229);
    }
  }
  EXPECT_TRUE(sent);
  Seconds(2);
  Get(admin, s, 10);
  EXPECT_FALSE(Has("##")) << "no fault mark after the post: " << s->ValueText();
}

}  // namespace
