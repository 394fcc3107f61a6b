// The resources' tag page through the HTTP dispatcher with real sessions:
// the editor shows the code's parts, a tokened POST of an editor changes
// only the parts the page allows, and the family filter lives in the
// session for one edited node.
#include "services/codes/vum_tag_page.h"

#include <gtest/gtest.h>

#include <string>

#include "kernel/lib/dictionary.h"
#include "resources/ress_test_fixture.h"
#include "services/codes/vum_code.h"
#include "services/codes/vum_editor.h"
#include "web/pages/page_registry.h"
#include "web/server/session_test_tree.h"

namespace {

// The resource tree with the users and the web sessions beside it.
class TagPageTree : public ress_test::RessFixture {
 protected:
  void SetUp() override {
    RessFixture::SetUp();
    root->AddChild(TNodFolderUser::StaticClass(), "User", false)->ApplyAction(kActStart);
    root->AddChild(TNodSessionFolder::StaticClass(), "Session", false)->ApplyAction(kActStart);
    root->AssignMissingIDs();
  }
};

class VumTagPage : public session_test::DispatchFixture<TagPageTree> {
 protected:
  void SetUp() override {
    DispatchFixture::SetUp();
    SetLanguage(kLangEnglish);
    InstallNodePageRegistry();
    RegisterVumTagPage();
    ress = NewRess();
    other = NewRess();
    root->AssignMissingIDs();
    ress->SetUnitCode(kKwh);
    other->SetUnitCode(kKwh);
    OpenSessions("Viewer", 2);
  }
  void TearDown() override {
    RegisterNodePage(TNodRess::StaticClass(), nullptr);
    SetDefaultNodePage(nullptr);
    SetLanguage(kLangFrench);
    DispatchFixture::TearDown();
  }
  std::string Query(TNod* node, int flags) const {
    return "VUMNodID=" + std::to_string(node->NodId()) + "&VUMEdit=" + std::to_string(flags);
  }
  int16_t Send(uint32_t id, uint8_t method, std::string_view body, TNod* node = nullptr,
               int flags = 15, TNod* owner = nullptr) {
    owner = owner != nullptr ? owner : ress;
    return Dispatch(id, method, owner->WebPath() + "-1039", Query(node ? node : ress, flags), body);
  }
  bool Has(std::string_view text) const { return answer.find(text) != std::string::npos; }
  // The entries of one drop-down list of the answer.
  std::string List(std::string_view name) const {
    const size_t at = answer.find("<ul id=\"VUMList" + std::string(name) + "\"");
    if (at == std::string::npos) return {};
    return answer.substr(at, answer.find("</ul>", at) - at);
  }

  const int32_t kKwh = VumEncode(1, 0, 105, 10, false);
  // The whole form after a change of quantity to Volume, material 1.
  const std::string kVolumeForm =
      "C_00040000=0&C_00050000=22&C_00060000=33&C_00070000=105&C_00030000=1&C_00010000=1"
      "&C_00020000=0";
  ress_test::TTestRess* ress = nullptr;
  ress_test::TTestRess* other = nullptr;
};

TEST_F(VumTagPage, ShowsTheEditorOfTheCode) {
  ASSERT_EQ(Send(admin, kHttpGet, {}), 200);
  EXPECT_TRUE(Has("id=\"VUM\"")) << answer;
  for (const char* id : {"VUMSelectFam", "VUMSelectGrd", "VUMSelectUnit", "VUMSelectMulti",
                         "VUMSelectMaterial", "VUMSelectType", "VUMSelectFunction", "VUMRowUnit"})
    EXPECT_TRUE(Has(id)) << id;
  EXPECT_TRUE(Has("kWh,&nbsp;Electricit")) << answer;
  EXPECT_TRUE(Has("name=\"C_00070000\" value=\"105\"")) << answer;
  EXPECT_TRUE(Has("/WEB/LIB.css-3530794"));
  // Below level 3 nothing is shown.
  ASSERT_EQ(Send(viewer, kHttpGet, {}), 200);
  EXPECT_FALSE(Has("id=\"VUM\""));
}

TEST_F(VumTagPage, OnlyAnEditorsTokenedPostWritesTheCode) {
  session_test::ExpectOnlyTokenedPostApplies(
      admin, viewer,
      [&](uint32_t id, uint8_t method, bool token) {
        ress->SetUnitCode(kKwh);
        const std::string body = token ? WithToken(id, kVolumeForm) : kVolumeForm;
        Send(id, method, body);
      },
      [&] { return ress->UnitCode() != kKwh; });
  EXPECT_EQ(ress->UnitCode(), VumEncode(1, 0, 43, 1, false));
  EXPECT_TRUE(Has("m\xC2\xB3") || Has("m&sup3;") || Has("m\xB3")) << answer;
}

TEST_F(VumTagPage, OnlyTheAllowedPartsChange) {
  const struct {
    int flags;
    int32_t code;
  } cases[] = {
      {kVumEditUnit, VumEncode(1, 0, 43, 10, false)},
      {kVumEditMaterial, VumEncode(1, 0, 105, 1, false)},
      {kVumEditKind | kVumEditFunction, kKwh},  // kind and function posted unchanged
      {0, kKwh},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    ress->SetUnitCode(kKwh);
    Send(admin, kHttpPost, WithToken(admin, kVolumeForm), ress, c.flags);
    EXPECT_EQ(ress->UnitCode(), c.code);
  }
  ress->SetUnitCode(kKwh);
  Send(admin, kHttpPost, WithToken(admin, "C_00010000=3&C_00020000=6"), ress, kVumEditKind);
  EXPECT_EQ(ress->UnitCode(), VumEncode(3, 0, 105, 10, false));
}

TEST_F(VumTagPage, NodesOutsideTheResourceAreRefused) {
  ASSERT_EQ(Send(admin, kHttpPost, WithToken(admin, kVolumeForm), other), 200);
  EXPECT_FALSE(Has("id=\"VUM\""));
  EXPECT_EQ(other->UnitCode(), kKwh);
  ASSERT_EQ(Send(admin, kHttpGet, {}, root->FindByPath(":brix.JRNL")), 200);
  EXPECT_FALSE(Has("id=\"VUM\""));
}

TEST_F(VumTagPage, FamilyFilterStaysWithItsNode) {
  Send(admin, kHttpPost, WithToken(admin, "C_00040000=3&C_00050000=4"));
  EXPECT_EQ(VumDecode(ress->UnitCode()).unit, 0);  // kWh is not a dimension
  Send(admin, kHttpGet, {});
  EXPECT_TRUE(Has("Filter:&nbsp;Dimension")) << answer;
  // Only the quantities of family 3 are offered: no "Energy".
  EXPECT_EQ(List("Grd").find(">Energy</a>"), std::string::npos);
  EXPECT_NE(List("Grd").find(">Volume</a>"), std::string::npos) << answer;
  // Another node forgets the filter.
  Send(admin, kHttpGet, {}, other, 15, other);
  EXPECT_FALSE(Has("Filter:&nbsp;Dimension"));
  EXPECT_NE(List("Grd").find(">Energy</a>"), std::string::npos);
}

}  // namespace

namespace {

TEST_F(VumTagPage, MultipleSelectorFollowsTheRowsOfTheUnit) {
  // pH has no multiples: no selector when editable, its symbol when not.
  ress->SetUnitCode(VumEncode(0, 0, 122, 0, false));
  Send(admin, kHttpGet, {});
  EXPECT_FALSE(Has("VUMSelectMulti"));
  Send(admin, kHttpGet, {}, ress, 0);
  EXPECT_TRUE(Has("<div id=\"VUMSelectMulti\" class=\"Selector\"><p class=\"Disable\" title=\"pH\">pH</p>"))
      << answer;
  // One multiple (°C): the read-only form; several (kWh): a list.
  ress->SetUnitCode(VumEncode(0, 0, 123, 0, false));
  Send(admin, kHttpGet, {});
  EXPECT_TRUE(Has("<div id=\"VUMSelectMulti\" class=\"Selector\"><p class=\"Disable\""));
  ress->SetUnitCode(kKwh);
  Send(admin, kHttpGet, {});
  EXPECT_NE(List("Multi").find("<li value=\"106\""), std::string::npos);
  EXPECT_NE(List("Multi").find("class=\"Selected\" title=\"Kilowatt-hour\">kWh</a>"),
            std::string::npos)
      << List("Multi");
}

}  // namespace
