// The menu actor: its settings and entry list, the entry numbering under
// hidden entries, clicks by target, variable entries and the refresh
// digits.
#include "synoptics/editor/menu_actor.h"

#include <gtest/gtest.h>

#include <string>

#include "synoptics/actors/actor_ids.h"
#include "synoptics/actors/actors_registry.h"
#include "synoptics/pages/synoptic_folder.h"
#include "synoptics/pages/synoptic_page.h"
#include "tree/core/class_registry.h"
#include "tree/values/links.h"
#include "web/controls/actor_controls.h"
#include "web/toolkit/page_test_support.h"

namespace {

// Builds one menu with five entries, numbered in tree order: Plan 0, S 1, Pump 2, Hidden 3 and its
// child 4. The tests rely on these numbers and on the shared Boolean "flag" of the base fixture.
class MenuActorTest : public page_test::PageFixture {
 protected:
  void SetUp() override {
    PageFixture::SetUp();
    InstallDefaultActorControl();
    RegisterSynopticActorClasses();
    // The classes are registered before the first AddChild that creates a node of them.
    RegisterNodClass(TNodSynoptique::StaticClass());
    RegisterNodClass(TNodWebActMenu::StaticClass());
    RegisterNodClass(TNodWebActMenuItem::StaticClass());
    auto* folder_syn = brix->AddChild(TNodFolderSynoptique::StaticClass(), "SYN", true);
    syn = NodCast<TNodSynoptique>(folder_syn->AddChild(TNodSynoptique::StaticClass(), "SYN_1", true));
    menu = NodCast<TNodWebActMenu>(syn->AddChild(TNodWebActMenu::StaticClass(), "M1", true));
    items = menu->ItemFolder();
    link = AddItem(items, "Plan");
    // Plan keeps the default kind, a link, and is the entry whose clicks are tested.
    link->SetChildText(kItemPropLink, "/brix/SYN/SYN_2");
    sep = AddItem(items, "S");
    sep->SetChildLong(kItemPropKind, 0);
    var = AddItem(items, "Pump");
    var->SetChildLong(kItemPropKind, 2);
    // Pump is linked to the flag by path, which makes the flag the node it switches.
    var->PropertyNode(kItemPropPath)->SetText(flag->FullPath());
    // "Hidden" is only a title: the entry starts visible, and a test switches it off to see its
    // child vanish.
    parent = AddItem(items, "Hidden");
    child = AddItem(parent, "Child \"q\"");
    // The expected texts below carry the actor index 1, as in CTMN0001 and C_00040001.
    syn->RenumberActors();
  }
  void TearDown() override {
    // Takes back the control that SetUp installed, so that no later test finds it still in place.
    SetDefaultActorControl(nullptr);
    SetDateActorControl(nullptr);
    PageFixture::TearDown();
  }
  // Node names count up as ITEM_1, ITEM_2 and so on, while the title is set apart from them. A
  // click test later expects ITEM_1 as a window name.
  TNodWebActMenuItem* AddItem(TNod* under, std::string_view title) {
    auto* item = NodCast<TNodWebActMenuItem>(
        under->AddChild(TNodWebActMenuItem::StaticClass(), "ITEM_" + std::to_string(++n), true));
    item->SetChildText(kItemPropTitle, title);
    return item;
  }
  std::string Render(uint8_t mode) {
    // The page is emptied first, so a search finds only what this call wrote; otherwise text from
    // an earlier render could satisfy it.
    page->Clear();
    menu->RenderContent(*page, mode, syn->PageStyle());
    return Out();
  }

  int n = 0;
  TNodSynoptique* syn = nullptr;
  TNodWebActMenu* menu = nullptr;
  TNod* items = nullptr;
  TNodWebActMenuItem *link = nullptr, *sep = nullptr, *var = nullptr, *parent = nullptr,
                     *child = nullptr;
};

TEST_F(MenuActorTest, SettingsAndEntries) {
  EXPECT_EQ(menu->Width(), 100);
  // Creation sets this value before the base class runs, so the check also shows that the base
  // class leaves it alone.
  EXPECT_EQ(menu->Hidden(), 244);
  std::string out = Render(0);
  EXPECT_NE(out.find("<input type=\"hidden\" name=\"VarDynC_00020001\" value=\"\">"), std::string::npos)
      << out;
  EXPECT_NE(out.find("var isHorizontal=0;\r"), std::string::npos);
  EXPECT_NE(out.find("var menuWidth=\"100\";\r"), std::string::npos);
  EXPECT_NE(out.find("var VarDynRef=\"VarDynC_00020001\";\r"), std::string::npos);
  // Entry 0 links back to the page (argument 7) as element kind 4.
  EXPECT_NE(out.find("[\"|Plan\",\"/brix/SYN/SYN_1-7?ITEM=C_00040001&"), std::string::npos) << out;
  // The separator's title S doesn't appear, only its level and the dash.
  EXPECT_NE(out.find("[\"|-\"],"), std::string::npos);
  // The variable entry posts the opposite of the Boolean.
  EXPECT_NE(out.find("javascript:WChangeVar0001('" + flag->FullPath() + "','True')"),
            std::string::npos)
      << out;
  // Below a hidden parent an entry is left out; quotes are escaped.
  parent->SetBoolean(false);
  out = Render(0);
  EXPECT_EQ(out.find("Child"), std::string::npos);
  parent->SetBoolean(true);
  out = Render(0);
  // Two bars mark the second level, and each quote in the title arrives as \x22.
  EXPECT_NE(out.find("[\"||Child \\x22q\\x22\""), std::string::npos) << out;
  EXPECT_NE(out.find("\r];\rapy_init();\r</script>\r<input type=\"hidden\" id=CTMN0001>"),
            std::string::npos);
  // The layout page has no links.
  out = Render(1);
  // The address field is empty but still present, so the icons after it keep their positions.
  EXPECT_NE(out.find("[\"|Plan\",\"\","), std::string::npos) << out;
  // All entries hidden: an empty list and the call.
  for (TNod* e : {static_cast<TNod*>(link), static_cast<TNod*>(sep), static_cast<TNod*>(var),
                  static_cast<TNod*>(parent)})
    e->SetBoolean(false);
  out = Render(0);
  EXPECT_NE(out.find("var menuItems=[\r];\rapy_init();"), std::string::npos) << out;
}

TEST_F(MenuActorTest, ClicksFollowTheEntrysTarget) {
  // Gives the menu a target of its own, so the case with an empty entry frame shows the fallback
  // to it.
  menu->SetChildText(kMenuPropFrame, "_self");
  const struct {
    const char* frame;
    const char* want;
  } cases[] = {{"", "document.location.href='/brix/SYN/SYN_2';"},
               {"_top", "top.location.href='/brix/SYN/SYN_2';"},
               {"_parent", "parent.location.href='/brix/SYN/SYN_2';"},
               {"_blank", "window.open('/brix/SYN/SYN_2','ITEM_1','height=800,width=800,toolbar=true,resizable=yes');"},
               {"Right", "var MyLink='/brix/SYN/SYN_2';if (document.Right) {Right.document.location.href=MyLink;}else {VUMO.H.setUrl(WFrameSearch('Right'),MyLink);}"}};
  for (const auto& c : cases) {
    link->SetChildText(kItemPropFrame, c.frame);
    // Kind 4 is entry 0, the Plan link. Its sizes were never set, so the _blank case shows the
    // default of 800 by 800.
    EXPECT_EQ(menu->Clicked(*page, 4), c.want) << c.frame;
  }
  // A hidden entry passes the click to the next visible one (the
  // separator, which has no link); a disabled menu does nothing.
  link->SetBoolean(false);
  EXPECT_EQ(menu->Clicked(*page, 4), "");
  link->SetBoolean(true);
  link->SetChildText(kItemPropLink, "javascript:alert(1)");
  // A script link gives an empty answer, the same as an entry without any link.
  EXPECT_EQ(menu->Clicked(*page, 4), "");
  link->SetChildText(kItemPropLink, "/x");
  link->SetChildText(kItemPropParam, "A");
  link->SetChildText(kItemPropFrame, "_top");
  // The parameter follows the link after "?ArgScript=", here /x and A.
  EXPECT_EQ(menu->Clicked(*page, 4), "top.location.href='/x?ArgScript=A';");
  menu->SetChildBoolean(kActPropEnabled, false);
  EXPECT_EQ(menu->Clicked(*page, 4), "");
  EXPECT_EQ(menu->Clicked(*page, 99), "");
}

TEST_F(MenuActorTest, RefreshDigitsAndCaptions) {
  TNod* sel = link->PropertyNode(kItemPropSelected);
  ASSERT_NE(sel, nullptr);
  // The path is written to property 1 of the alias, which ties Plan's selected state to the flag.
  sel->PropertyNode(1)->SetText(flag->FullPath());
  flag->SetBoolean(true);
  page->Clear();
  // Load lines are read from the finished page, so it has to be begun here and completed with
  // Finish.
  page->BeginPage("", 0, false, 3);
  menu->RefreshScript(*page, syn->PageStyle());
  const std::string out = Finish();
  // The entries are all switched on, so there are five digits. Only the first is 1, as Plan is a
  // link whose flag is true.
  EXPECT_NE(out.find("if(MyD) MyD.value=\"10000\";"), std::string::npos) << out.substr(out.find("MyD"), 200);
  EXPECT_EQ(child->GetCaption(), "Hidden -> Child \"q\"");
  // The kind is out of range on purpose: 7 is held to the highest one, 2.
  child->SetChildLong(kItemPropKind, 7);
  EXPECT_EQ(child->Kind(), 2);
  // Size and name are both given, so each gets a key of its own; 9 points become 12 pixels.
  EXPECT_EQ(MenuFontStyleText("Arial", 9, 1),
            "{\"font\": \"normal\", \"fontWeight\": \"bold\",\"fontSize\": \" 12px\",\"fontFamily\": \" Arial\"}");
  // Without a name the size joins the style in one value.
  EXPECT_EQ(MenuFontStyleText("", 9, 0), "{\"fontStyle\": \"normal 12px\"}");
}

}  // namespace
