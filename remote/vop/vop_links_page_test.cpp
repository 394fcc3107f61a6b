// The publication folder's links page through the HTTP dispatcher with real
// sessions: the frameset, the items and the last changes in French and
// English with captions escaped; items removed only by an installer's
// tokened post (never a plain link), dropped nodes added, moves only by a
// link carrying the token; nothing for a viewer.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "kernel/lib/dictionary.h"
#include "remote/vop/vop_import_texts.h"
#include "remote/vop/vop_links_page.h"
#include "remote/vop/vop_publication.h"
#include "remote/vop/vop_publication_folder.h"
#include "resources/pages/ress_pages_test_support.h"
#include "resources/ress_ids.h"
#include "resources/ress_test_fixture.h"
#include "tree/core/root.h"
#include "tree/users/user_folder.h"
#include "tree/values/variables.h"
#include "web/server/session_test_tree.h"
#include "web/toolkit/page_access.h"

namespace {

class LinksTree : public ress_test::RessFixture {
 protected:
  void SetUp() override {
    RegisterVOPPublicationClasses();
    RegisterVOPPublicationFolderClass();
    RessFixture::SetUp();
    root->AddChild(TNodFolderUser::StaticClass(), "User", false)->ApplyAction(kActStart);
    root->AddChild(TNodSessionFolder::StaticClass(), "Session", false)->ApplyAction(kActStart);
    links = NodCast<TNodVOPExport>(root->AddChild(TNodVOPExport::StaticClass(), "VOPExport", true));
    plant = root->AddChild(TNodFolder::StaticClass(), "Plant", true);
    pump = plant->AddChild(TNodVarBoolean::StaticClass(), "Pump", true);
    level = plant->AddChild(TNodVarLong::StaticClass(), "Level", true);
    pub = NodCast<TNodRessVOPExport>(
        folder->CreateRessource(TNodRessVOPExport::StaticClass(), nullptr));
    pub->SetChildText(kRessPropTitle, "<Pub & co>");
    pub->SetBoolean(true);
    root->AssignMissingIDs();
    Seconds(1);
    pub->AddItem(pump);
    pub->AddItem(level);
  }
  bool Listed(TNod* item) const {
    const auto& items = pub->Items();
    return std::find(items.begin(), items.end(), item) != items.end();
  }
  TNodVOPExport* links = nullptr;
  TNod* plant = nullptr;
  TNod* pump = nullptr;
  TNod* level = nullptr;
  TNodRessVOPExport* pub = nullptr;
};

class VOPLinksPage : public ress_test::RessPagesFixture<LinksTree> {
 protected:
  std::string Path(int32_t arg) const { return links->WebPath() + "-" + std::to_string(arg); }
  int16_t Open(uint32_t id, int32_t arg) {
    return Dispatch(id, kHttpGet, Path(arg), "ITEM=" + pub->WebPath(), {});
  }
};

TEST_F(VOPLinksPage, TheFramesetTheLinksAndTheLastChangesInBothLanguages) {
  Open(admin, 0);
  EXPECT_TRUE(Has("<frameset id=FrSWC cols=\"*,")) << answer;
  EXPECT_TRUE(Has("name=\"FrVOPExportMenu\""));
  EXPECT_TRUE(Has("name=\"FrVOPExportSlide\""));
  EXPECT_TRUE(Has("</frameset></html>"));
  for (const uint8_t lang : {kLangFrench, kLangEnglish}) {
    SetLanguage(lang);
    // The publication kept in the session: no ITEM needed any more.
    Get(admin, links, 1);
    EXPECT_TRUE(HasText(kTextVOPLinksList)) << answer;
    EXPECT_TRUE(Has("(2)"));
    EXPECT_TRUE(HasText(kTextVOPLast50));
    for (const uint32_t id : {kTextVOPDate, kTextVOPAddress, kTextVOPLegend, kTextVOPValue})
      EXPECT_TRUE(HasText(id)) << id << " " << int(lang);
    EXPECT_TRUE(Has(":Plant.Level"));
    EXPECT_TRUE(Has("&lt;Pub&nbsp;&amp;&nbsp;co&gt;") || Has("&lt;Pub &amp; co&gt;")) << answer;
    EXPECT_FALSE(Has("<Pub & co>"));
    Get(admin, links, 2);
    EXPECT_TRUE(Has("START")) << answer;
  }
  SetLanguage(kLangFrench);
  Open(viewer, 1);
  EXPECT_FALSE(Has(":Plant.Level"));
}

// The slide panel holds the variable tree the trends install (a stand-in
// here), under its title in the user's language.
TEST_F(VOPLinksPage, TheSlidePanelHoldsTheInstalledVariableTree) {
  Open(admin, 1);
  Get(admin, links, 3);
  EXPECT_TRUE(HasText(kTextVOPVariablesList)) << answer;
  EXPECT_FALSE(Has("VAR-TREE"));
  static TNod* seen = nullptr;
  SetVOPVarTreeWriter([](THTMLBuffer& page, TNod* node) {
    seen = node;
    page.WriteMarkup("<div id=VAR-TREE></div>");
  });
  SetLanguage(kLangEnglish);
  Get(admin, links, 3);
  SetVOPVarTreeWriter(nullptr);
  EXPECT_TRUE(HasText(kTextVOPVariablesList)) << answer;
  SetLanguage(kLangFrench);
  EXPECT_TRUE(Has("<div id=VAR-TREE></div>")) << answer;
  EXPECT_EQ(seen, links);
}

TEST_F(VOPLinksPage, AnItemIsRemovedOnlyByAnInstallersTokenedPost) {
  Open(admin, 1);
  // A plain link naming KILL, as older stations wrote it, removes nothing.
  Dispatch(admin, kHttpGet, Path(1), "KILL=" + pump->FullPath(), {});
  EXPECT_TRUE(Listed(pump));
  ExpectOnlyTokenedPostApplies(Path(1), "KILL=" + pump->FullPath(), [&] {
    const bool gone = !Listed(pump);
    if (gone) pub->AddItem(pump);
    return gone;
  });
}

TEST_F(VOPLinksPage, ADroppedNodeIsAddedAndMovesNeedTheLinksToken) {
  TNod* extra = plant->AddChild(TNodVarLong::StaticClass(), "Extra", true);
  Open(admin, 1);
  ExpectOnlyTokenedPostApplies(Path(1), "NOD=" + extra->WebPath(), [&] {
    const bool added = Listed(extra);
    if (added) pub->RemoveItem(extra);
    return added;
  }, kInQuery);
  // Level moves up only through a link with the token.
  Dispatch(admin, kHttpGet, Path(4), "ITEM=" + level->WebPath(), {});
  EXPECT_EQ(pub->Items().front(), pump);
  Get(admin, links, 1);
  Dispatch(admin, kHttpGet, Path(4), "ITEM=" + level->WebPath() + "&VTOK=" + Token(admin), {});
  EXPECT_EQ(pub->Items().front(), level);
  // The viewer's link moves nothing.
  Dispatch(viewer, kHttpGet, Path(5), "ITEM=" + level->WebPath() + "&VTOK=" + Token(viewer), {});
  EXPECT_EQ(pub->Items().front(), level);
}

}  // namespace
