// A trap set's pages through the HTTP dispatcher with real sessions: the
// members tab of an installer is the member grid beside the resource tree,
// a resource dropped on the grid's row joins the set only by a tokened POST
// of an installer, a member is removed by its button, and the MIB tab
// answers with the MIB text alone.
#include <gtest/gtest.h>

#include <tuple>

#include <string>
#include <vector>

#include "kernel/lib/dictionary.h"
#include "drivers/snmp/snmp_ids.h"
#include "drivers/snmp/snmp_site.h"
#include "remote/core/ie_point_analog.h"
#include "remote/core/ie_point_text.h"
#include "resources/pages/ress_pages_test_support.h"
#include "resources/points/points_registry.h"
#include "resources/points/text_point.h"
#include "resources/ress_test_fixture.h"
#include "tree/groups/node_set.h"
#include "tree/system/process_node.h"
#include "tree/users/user.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"

namespace {

class TrapSetTree : public ress_test::RessFixture {
 protected:
  void SetUp() override {
    RegisterResourcesPointsClasses();
    RegisterNodClass(TNodRessIESiteTrapSnmp::StaticClass());
    RegisterNodClass(TNodProcess::StaticClass());
    RessFixture::SetUp();
    root->AddChild(TNodFolderUser::StaticClass(), "User", false)->ApplyAction(kActStart);
    root->AddChild(TNodSessionFolder::StaticClass(), "Session", false)->ApplyAction(kActStart);
    set = NodCast<TNodRessIESiteTrapSnmp>(
        folder->CreateRessource(TNodRessIESiteTrapSnmp::StaticClass(), nullptr));
    pump = folder->CreateRessource(TNodRessString::StaticClass(), nullptr);
    valve = folder->CreateRessource(TNodRessString::StaticClass(), nullptr);
    root->AssignMissingIDs();
    Pass(100);
  }
  bool EndsText(std::string_view text, std::string_view end) const {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
  }
  TNodSet* Members() const { return NodCast<TNodSet>(set->PropertyNode(kSnmpTrapPropSetList)); }

  TNodRessIESiteTrapSnmp* set = nullptr;
  TNod* pump = nullptr;
  TNod* valve = nullptr;
};

class TrapSetPages : public ress_test::RessPagesFixture<TrapSetTree> {
 protected:
  int16_t Drop(uint32_t id, TNod* node, bool token) {
    const std::string query = "FRM=1&" + QueryPair("NOD", node->FullPath());
    const std::string body = token ? WithToken(id, "") : std::string();
    return Dispatch(id, kHttpPost, set->WebPath() + "-" + std::to_string(kSnmpSecMembers), query,
                    body);
  }
  int16_t GetGrid(uint32_t id) {
    return Dispatch(id, kHttpGet, set->WebPath() + "-" + std::to_string(kSnmpSecMembers), "FRM=1",
                    {});
  }
};

TEST_F(TrapSetPages, AnInstallersMembersTabIsTheGridBesideTheResourceTree) {
  // Without an explorer to fill it from, the tab is the grid alone.
  Get(admin, set, kSnmpSecMembers);
  EXPECT_FALSE(Has("<frameset")) << answer;
  TNod* process = root->AddChild(TNodProcess::StaticClass(), "Proc", false);
  ASSERT_NE(process, nullptr);
  TNod* explorer = process->PropertyNode(kProcFolderExplore);
  ASSERT_NE(explorer, nullptr);
  root->AssignMissingIDs();

  Get(admin, set, kSnmpSecMembers);
  const size_t menu = answer.find("<frame name=\"FrTrapMenu\"");
  const size_t slide = answer.find("<frame name=\"FrTrapSlide\"");
  ASSERT_NE(menu, std::string::npos) << answer;
  ASSERT_NE(slide, std::string::npos) << answer;
  EXPECT_LT(menu, slide);
  EXPECT_NE(answer.find("FRM=1", menu), std::string::npos);
  EXPECT_NE(answer.find(explorer->WebPath() + "-8", slide), std::string::npos) << answer;
  // Nothing of the configuration page follows the frameset.
  EXPECT_TRUE(EndsText(answer, "</frameset></html>")) << answer;

  // In its frame: the grid with the drop row; a viewer gets the grid alone.
  GetGrid(admin);
  EXPECT_TRUE(Has("WDDDropSubmit")) << answer;
  Get(viewer, set, kSnmpSecMembers);
  EXPECT_FALSE(Has("<frameset"));
  EXPECT_FALSE(Has("WDDDropSubmit"));
}

TEST_F(TrapSetPages, ADroppedResourceJoinsOnlyByAnInstallersTokenedPost) {
  Drop(admin, pump, false);
  Drop(viewer, pump, true);
  EXPECT_EQ(Members()->MemberCount(), 0);
  Drop(admin, pump, true);
  Drop(admin, valve, true);
  ASSERT_EQ(Members()->MemberCount(), 2);
  EXPECT_EQ(Members()->Member(2), valve);
  // The grid numbers the members in their order.
  GetGrid(admin);
  const size_t first = answer.find(HtmlEscapeText(pump->GetCaption()));
  const size_t second = answer.find(HtmlEscapeText(valve->GetCaption()));
  ASSERT_NE(first, std::string::npos) << answer;
  ASSERT_NE(second, std::string::npos);
  EXPECT_LT(first, second);
  // Removing the first renumbers the second.
  Dispatch(admin, kHttpPost, set->WebPath() + "-" + std::to_string(kSnmpSecMembers),
           "FRM=1&" + QueryPair("ITEM", pump->FullPath()), WithToken(admin, ""));
  ASSERT_EQ(Members()->MemberCount(), 1);
  EXPECT_EQ(Members()->Member(1), valve);
}

TEST_F(TrapSetPages, TheMibTabAnswersWithTheMibTextAlone) {
  Members()->AddMember(pump);
  Get(admin, set, kSnmpSecMib);
  EXPECT_NE(answer.find("MODULE-IDENTITY"), std::string::npos) << answer;
  EXPECT_TRUE(EndsText(answer, "\nEND\n")) << answer.substr(answer.size() > 80 ? answer.size() - 80 : 0);
}

// A polled site's "Add a point" button: an installer's tokened post makes a
// number point under the site, with its SNMP address (Kind and OID) at
// once. A trap set lists members and has no such button.
TEST_F(TrapSetPages, APolledSiteAddsAPointWithItsAddressOnAnInstallersPost) {
  RegisterNodClass(TNodRessIESiteSnmp::StaticClass());
  RegisterNodClass(TNodRessIEReal::StaticClass());
  auto* site = NodCast<TNodRessIESiteSnmp>(
      folder->CreateRessource(TNodRessIESiteSnmp::StaticClass(), nullptr));
  ASSERT_NE(site, nullptr);
  root->AssignMissingIDs();
  auto points = [&] {
    std::vector<TNodRessImportExport_*> out;
    for (TNod* c = site->FirstChild(); c != nullptr; c = c->NextSibling())
      if (auto* p = NodCast<TNodRessImportExport_>(c)) out.push_back(p);
    return out;
  };
  const std::string button = "BP_38&#39;";
  Get(admin, site, kSnmpSecStatus);
  EXPECT_TRUE(Has(button)) << answer;
  EXPECT_TRUE(HasText(kTextSnmpAddPoint));
  Get(viewer, site, kSnmpSecStatus);
  EXPECT_FALSE(Has(button));
  Get(admin, set, kSnmpSecStatus);
  EXPECT_FALSE(Has(button)) << "a trap set makes no points";

  const std::string press = "BP_38.x=1&BP_38.y=1";
  Post(admin, site, kSnmpSecStatus, press);
  Post(viewer, site, kSnmpSecStatus, WithToken(viewer, press));
  Post(admin, set, kSnmpSecStatus, WithToken(admin, press));
  EXPECT_TRUE(points().empty());
  EXPECT_EQ(set->FirstChildOfClass(TNodRessImportExport_::StaticClass()), nullptr);
  Post(admin, site, kSnmpSecStatus, WithToken(admin, press));
  ASSERT_EQ(points().size(), 1u);
  TNodPropIEAddressSnmp* address = SnmpAddressOf(points()[0]);
  ASSERT_NE(address, nullptr);
  EXPECT_NE(address->PropertyNode(kSnmpAddrPropOid), nullptr);
  // The address's kind list is captioned in the user's language.
  root->AssignMissingIDs();
  for (const auto& [language, caption, other] :
       {std::tuple{kLangFrench, "Type", "Kind"}, std::tuple{kLangEnglish, "Kind", "Type"}}) {
    SetLanguage(language);
    Get(admin, points()[0], 10);
    EXPECT_TRUE(Has(std::string(">") + caption + "<")) << answer;
    EXPECT_FALSE(Has(std::string(">") + other + "<")) << answer;
    // Its rows are rows of the page's form table: no table opened between
    // them (a browser would end the form table there).
    const size_t form = answer.find("class=\"fsgrid\"");
    const size_t end = answer.find("<tr height=\"100%\">", form);
    ASSERT_NE(form, std::string::npos) << answer;
    ASSERT_NE(end, std::string::npos) << answer;
    EXPECT_EQ(answer.substr(form, end - form).find("<table"), std::string::npos)
        << answer.substr(form, end - form);
    EXPECT_NE(answer.substr(form, end - form).find(std::string(">") + caption + "<"),
              std::string::npos);
  }
  SetLanguage(kLangFrench);
}

}  // namespace
