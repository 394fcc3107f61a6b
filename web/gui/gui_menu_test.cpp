/*
 * Checks the web menu through its registration calls and the HTML it renders: slots, what the bar
 * shows for a user's rights, the entry panel, the home-entry select, and the entries nodes add
 * when the menu folder starts. Tests on the fixture register entries first and then render,
 * because the ids depend on the order of the calls. An id holds the top menu in its high byte and
 * the slot in its low byte; the HTML shows it in decimal, so 0x0101 is looked for as 257. The last
 * test builds a tree of its own, since it needs the start sequence itself.
 */
#include "web/gui/gui_menu.h"

#include <gtest/gtest.h>

#include "web/gui/gui_test_support.h"

namespace {

using gui_test::GUIFixture;

class GUIMenuTest : public GUIFixture {};

TEST_F(GUIMenuTest, RegistrationRules) {
  // High bytes 6 and 0 both lie outside the top menus 1..5, so nothing is registered and the
  // answer is 0.
  EXPECT_EQ(RegisterGUIMenuItem(0x0600, 1, 0, 3054, folder, 0, false, nullptr), 0);
  EXPECT_EQ(RegisterGUIMenuItem(0x0000, 1, 0, 3054, folder, 0, false, nullptr), 0);
  // The low byte is ignored; slots follow the order of the calls.
  EXPECT_EQ(RegisterGUIMenuItem(0x03FF, 4, 0, 3054, folder, 0, false, nullptr), 0x0301);
  // The low byte asks for slot 0 here and for 255 in the call before; both times the first free
  // slot is taken, so this one gets 2.
  EXPECT_EQ(RegisterGUIMenuItem(0x0300, 4, 0, 3054, folder2, 0, false, nullptr), 0x0302);
  // No target: nothing registered, but the top menu exists.
  EXPECT_EQ(RegisterGUIMenuItem(0x0100, 2, 0, 3054, nullptr, 0, false, nullptr), 0);
  ASSERT_NE(GUIMenuItemById(0x0100), nullptr);
  // The level comes from the refused call: the top menu is made and given its level before the
  // missing target ends the registration.
  EXPECT_EQ(GUIMenuItemById(0x0100)->MenuLevel, 2);
  // The menu keeps the lowest level of its entries.
  RegisterGUIMenuItem(0x0300, 1, 0, 3054, folder, 0, false, nullptr);
  // The first two entries came with level 4 and the third with level 1, so the menu falls to 1.
  // Otherwise a level 1 user could not reach the third entry.
  EXPECT_EQ(GUIMenuItemById(0x0300)->ViewLevel(), 1);
  // Slots 1 to 3 are taken, so these 17 calls fill 4 to 20. The third call repeated the target and
  // key of the first and still took a slot of its own.
  for (int i = 4; i <= 20; ++i)
    EXPECT_NE(RegisterGUIMenuItem(0x0300, 1, 0, 3054, folder, i, false, nullptr), 0);
  // All 20 slots are in use, so the 21st entry is refused with 0 and no other menu is tried.
  EXPECT_EQ(RegisterGUIMenuItem(0x0300, 1, 0, 3054, folder, 21, false, nullptr), 0);
  // Menu nodes never reach the structure file.
  TNodGUIMenuAbstract* entry = GUIMenuItemById(0x0301);
  ASSERT_NE(entry, nullptr);
  // Neither the entry nor its top menu may carry the saved flag; both are made again at each
  // start, and stored copies would come on top of those.
  EXPECT_EQ(entry->Flags() & kNodSaved, 0);
  EXPECT_EQ(GUIMenuItemById(0x0300)->Flags() & kNodSaved, 0);
  EXPECT_EQ(entry->ClassID(), 0);
  EXPECT_EQ(entry->GetName().Str(), "MS1");
  EXPECT_EQ(GUIMenuItemById(0x0300)->GetName().Str(), "MM3");
  // Slot 2 is the one entry with target folder2 and key 0, so the search by key and target must
  // find exactly that node.
  EXPECT_EQ(FindMenuEntry(0, folder2), GUIMenuItemById(0x0302));
  // A freed entry leaves its slot free for the next registration.
  EXPECT_TRUE(FreeGUIMenuItem(0x0302));
  EXPECT_EQ(GUIMenuItemById(0x0302), nullptr);
  EXPECT_FALSE(FreeGUIMenuItem(0x0302));
  // The other 19 slots are still full, so the new entry can only go into the freed slot 2.
  EXPECT_EQ(RegisterGUIMenuItem(0x0300, 1, 0, 3054, folder2, 0, false, nullptr), 0x0302);
  // A low byte of 0 names the top menu itself. Freeing it takes its entries along, and the next
  // registration makes the menu anew and starts again at slot 1.
  EXPECT_TRUE(FreeGUIMenuItem(0x0300));
  EXPECT_EQ(GUIMenuItemById(0x0301), nullptr);
  EXPECT_EQ(RegisterGUIMenuItem(0x0300, 1, 0, 3054, folder2, 0, false, nullptr), 0x0301);
}

// Four of the five entries in menu 1 each stand for one filter or the sort order: System has group
// 1, Network needs level 4, Explorer is for experts, Preferences depends on the node flag. User
// passes all filters. Menu 3 has a single level 4 entry, so its own level is 4 too.
TEST_F(GUIMenuTest, BarShowsWhatTheUserMaySee) {
  RegisterGUIMenuItem(0x0100, 1, 1, 3054, folder, 0, false, nullptr);
  RegisterGUIMenuItem(0x0100, 1, 0, 7974, folder2, 0, false, nullptr);
  RegisterGUIMenuItem(0x0100, 4, 0, 9338, number, 0, false, nullptr);
  RegisterGUIMenuItem(0x0100, 1, 0, 3685, text, 0, true, nullptr);
  RegisterGUIMenuItem(0x0100, 1, 0, 10549, text, 0, false, flag);
  RegisterGUIMenuItem(0x0300, 4, 0, 3054, folder, 0, false, nullptr);
  page->UserLevel = 1;
  // At level 1, without expert mode and with flag not set, only User and System pass, and the
  // Configuration menu is left out as a whole.
  std::string out = Render(menu, 0);
  EXPECT_NE(out.find("<b>View&nbsp;&amp;&nbsp;Control</b>"), std::string::npos);
  EXPECT_EQ(out.find("<b>Configuration</b>"), std::string::npos);
  // Group 0 before group 1; level, expert and enabling folder filter.
  const size_t user = out.find(">User</span>"), system = out.find(">System</span>");
  ASSERT_NE(user, std::string::npos);
  ASSERT_NE(system, std::string::npos);
  // System was registered first and holds slot 1, yet User comes first: the group decides the
  // place in the bar before the slot does.
  EXPECT_LT(user, system);
  EXPECT_EQ(out.find(">Network</span>"), std::string::npos);
  EXPECT_EQ(out.find(">Explorer</span>"), std::string::npos);
  EXPECT_EQ(out.find(">Preferences</span>"), std::string::npos);
  // 257 is 0x0101, the id of the System entry; the cell's element id is the decimal menu id.
  EXPECT_NE(out.find("<TD id=\"257\" "), std::string::npos);
  EXPECT_NE(out.find(" URL=\"/brix/GUI/Menu/MM1/MS1\" "), std::string::npos);
  EXPECT_NE(out.find("WAbsMainFrame().gWTopMenuData.SubFrameId"), std::string::npos);
  // Raising the level, turning on expert mode and setting flag lifts the three filters together,
  // so the hidden entries and the second menu must now appear.
  page->UserLevel = 4;
  page->UserExpert = true;
  flag->SetBoolean(true);
  out = Render(menu, 0);
  EXPECT_NE(out.find(">Network</span>"), std::string::npos);
  EXPECT_NE(out.find(">Explorer</span>"), std::string::npos);
  EXPECT_NE(out.find(">Preferences</span>"), std::string::npos);
  EXPECT_NE(out.find("<b>Configuration</b>"), std::string::npos);
}

// The menu whose entries the bar shows is drawn selected, also when the bar
// first loads (argument 0) and when the menu asked for is not there.
TEST_F(GUIMenuTest, TheMenuWhoseEntriesAreShownIsDrawnSelected) {
  RegisterGUIMenuItem(0x0100, 3, 0, 3054, folder, 0, false, nullptr);
  RegisterGUIMenuItem(0x0300, 1, 0, 7974, folder2, 0, false, nullptr);
  // The left edge cell of a selected menu is the one that uses the MenuSL picture, which makes
  // this text a marker for the selection.
  const std::string selected = "<TD width=7 style=\"background-image:url(/brix/GUI/Skins/Default/MenuSL);\"";
  struct Case {
    int32_t arg;
    int level;
    const char* selected_caption;
    const char* entry;
  };
  // The argument names a top menu by its high byte: 0x0300 asks for menu 3, while 0x0500 asks for
  // one that was never registered and falls back to the first menu drawn.
  const Case cases[] = {
      {0, 4, "View&nbsp;&amp;&nbsp;Control", ">System</span>"},
      {0x0500, 4, "View&nbsp;&amp;&nbsp;Control", ">System</span>"},
      {0x0300, 4, "Configuration", ">User</span>"},
      // Menu 1 is above the user's level: the first menu drawn is shown.
      {0, 1, "Configuration", ">User</span>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg);
    page->UserLevel = c.level;
    const std::string out = Render(menu, c.arg);
    // Exactly one menu may be drawn selected, whatever the argument.
    EXPECT_EQ(Count(out, selected), 1);
    const size_t cell = out.find(selected);
    ASSERT_NE(cell, std::string::npos);
    // The first bold text after the marker is that menu's caption. Comparing positions proves that
    // the marker belongs to the expected caption and not merely that both are on the page.
    EXPECT_EQ(out.find("<b>", cell), out.find("<b>" + std::string(c.selected_caption) + "</b>"));
    EXPECT_NE(out.find(c.entry), std::string::npos);
  }
}

TEST_F(GUIMenuTest, HomeEntryOpensItsMenuAndKeepAlivePage) {
  RegisterGUIMenuItem(0x0100, 1, 0, 3054, folder, 0, false, nullptr);
  RegisterGUIMenuItem(0x0200, 1, 0, 7974, folder2, 0, false, nullptr);
  RegisterGUIMenuItem(0x0200, 1, 0, 7974, folder2, 0, false, nullptr);
  RegisterGUIMenuItem(0x0200, 1, 0, 9338, folder2, 0, false, nullptr);
  // 0x0203 is menu 2, slot 3, or 515 in decimal. The repeated User entry fills slot 2, which makes
  // Network the third entry.
  menu->SetLong(0x0203);
  std::string out = Render(menu, 0);
  // With argument 0 the bar opens the menu of the home entry and adds a script that clicks the
  // entry's cell, found by its decimal id.
  EXPECT_NE(out.find("OnSubMenuClick(null, document.getElementById(\"515\"));"),
            std::string::npos);
  EXPECT_NE(out.find(">Network</span>"), std::string::npos);
  EXPECT_NE(out.find("<TD width=7 style=\"background-image:url(/brix/GUI/Skins/Default/MenuSL);\""),
            std::string::npos);
  // Without menu 2 the first menu's entries are shown.
  FreeGUIMenuItem(0x0200);
  out = Render(menu, 0);
  EXPECT_NE(out.find(">System</span>"), std::string::npos);
  page->SessionId = 7;
  // Argument 1 gives the ping page instead of the bar. It loads itself again after 50 seconds with
  // the session prefix in the URL, and each load sets gPong in the parent frame to show that the
  // station answered.
  out = Render(menu, 1);
  EXPECT_EQ(out,
            "<HTML><HEAD><META HTTP-EQUIV=\"Refresh\" CONTENT=\"50; "
            "URL=/VSID0000000007/brix/GUI/Menu-1\"><BODY OnLoad=\"parent.gPong=true;\"></BODY></HTML>");
}

TEST_F(GUIMenuTest, EntryPanelLoadsTheTargetIntoTheMainFrame) {
  // Three kinds of key: 0 adds nothing to the target's URL, -1 on the root opens the explorer
  // page, and 4 becomes the page argument "-4".
  RegisterGUIMenuItem(0x0300, 1, 0, 3054, folder, 0, false, nullptr);
  RegisterGUIMenuItem(0x0300, 1, 0, 3685, root.get(), -1, false, nullptr);
  RegisterGUIMenuItem(0x0300, 1, 0, 7974, folder2, 4, false, nullptr);
  TNodGUIMenuAbstract* system = GUIMenuItemById(0x0301);
  std::string out = Render(system, 0);
  EXPECT_NE(out.find("var destUrl = \"/brix/Folder1?SCD=\"+_GetFrameWidth(\"WMain\")"),
            std::string::npos);
  EXPECT_NE(out.find("WAbsMainFrame().WChoiceShowHide(2);"), std::string::npos);
  out = Render(GUIMenuItemById(0x0302), 0);
  // Inside the script string the ampersand is written as \x26; the explorer URL already has a
  // query, so SCD is joined with it and not with a question mark.
  EXPECT_NE(out.find("var destUrl = \"/?Explore\\x26SCD="), std::string::npos);
  out = Render(GUIMenuItemById(0x0303), 0);
  EXPECT_NE(out.find("/brix/Folder2-4?SCD="), std::string::npos);
  // With Refr=1 the panel is only drawn again. It must not carry the script that loads the target,
  // or each refresh would throw away the page open in WMain.
  page->QueryText = "Refr=1";
  out = Render(system, 0);
  EXPECT_EQ(out.find("destUrl"), std::string::npos);
  // The choice URL of a folder's entry names the item.
  EXPECT_EQ(MenuChoiceURL(*page, folder, number),
            "/brix/GUI/Menu/MM3/MS1?ITEM=%2Fbrix%2FFolder1%2FNumber&");
  // No entry targets brix, so there is no panel to link to and the URL is empty.
  EXPECT_EQ(MenuChoiceURL(*page, brix, number), "");
}

}  // namespace

namespace {

// A tree page that shows what was posted to it.
std::string g_tree_posted;
std::string PostedTree(TNod&, THTMLBuffer& page) {
  // Cleared on each call, so that a later request without posted values leaves an empty string and
  // not the text of the one before.
  g_tree_posted.clear();
  std::string name, value;
  if (page.HasPostedValues())
    while (page.NextPair(name, value)) g_tree_posted += name + "=" + value + ";";
  page.WriteMarkup("<div>tree</div>");
  return {};
}

TEST_F(GUIMenuTest, TheEntryPanelHandsAPostToTheTreePage) {
  SetDefaultNodeTreePage(&PostedTree);
  RegisterGUIMenuItem(0x0300, 1, 0, 3054, folder, 0, false, nullptr);
  TNodGUIMenuAbstract* entry = GUIMenuItemById(0x0301);
  page->Method = kHttpPost;
  page->PostValid = true;
  // The posted body lies in the same buffer the answer is written to, so the panel has to take it
  // out before it writes its own HTML.
  page->WriteMarkup("Drop=1&");
  page->PageNode = entry;
  entry->HtmlPage(*page);  // as the dispatcher calls it, the body in the buffer
  page->EndPage();
  std::string out = Out();
  EXPECT_EQ(g_tree_posted, "Drop=1;");
  EXPECT_EQ(out.find("Drop=1"), std::string::npos) << "the body is no part of the answer";
  EXPECT_NE(out.find("<div>tree</div>"), std::string::npos);
  EXPECT_NE(out.find("WChoiceShowHide(1);"), std::string::npos);
  // A GET brings nothing.
  page->Clear();
  page->Method = kHttpGet;
  page->PostValid = false;
  Render(entry, 0);
  EXPECT_EQ(g_tree_posted, "");
  // The tree page hook is process-wide; it is taken back so that later tests do not run
  // PostedTree.
  SetDefaultNodeTreePage(nullptr);
}

TEST_F(GUIMenuTest, HomeEntrySelectListsEntriesAfterTheStart) {
  RegisterGUIMenuItem(0x0100, 1, 0, 3054, folder, 0, false, nullptr);
  RegisterGUIMenuItem(0x0300, 4, 0, 7974, folder2, 0, false, nullptr);
  // 0x0301 is 769 in decimal, the option expected to be selected below; 257 is the entry 0x0101,
  // and 0 stands for the welcome page.
  menu->SetLong(0x0301);
  WriteHomeEntrySelect(*page, nullptr);
  std::string out = Out();
  EXPECT_NE(out.find("<select size=6 name=\":brix.GUI.Menu\">"), std::string::npos);
  EXPECT_NE(out.find("<option value=\"0\">"), std::string::npos);
  EXPECT_NE(out.find("<option value=\"257\">"), std::string::npos);
  EXPECT_NE(out.find("<option value=\"769\" selected>"), std::string::npos);
  ClearOut();
  // With a start entry the list begins after it: the start itself, 257, is left out and 769
  // remains.
  WriteHomeEntrySelect(*page, GUIMenuItemById(0x0101));
  out = Out();
  EXPECT_EQ(out.find("value=\"257\""), std::string::npos);
  EXPECT_NE(out.find("value=\"769\""), std::string::npos);
}

}  // namespace

// A node class that registers entries, and a tree of such nodes.
class TTestMenuOwner : public TNodFolder {
  BRIXY_NOD_CLASS(TTestMenuOwner)

 protected:
  TTestMenuOwner() = default;
};
BRIXY_NOD_CLASS_DEFINE(TTestMenuOwner, TNodFolder)

int g_owner_calls = 0;
// Puts one entry for the node into menu 2. The slots are handed out in call order, so they record
// the order in which the hooks visited the nodes.
void RegisterOwnerEntries(TNod& node) {
  ++g_owner_calls;
  RegisterGUIMenuItem(0x0200, 1, 0, 3054, &node, 0, false, nullptr);
}

// Each node of a hooked class enters its entries when the menu folder
// starts, in the tree's (start) order, once per tree, however often the
// hook was added.
TEST(GUIMenuEntries, NodesEnterTheirEntriesInTreeOrderWhenTheMenuStarts) {
  AddGUIMenuEntries(TTestMenuOwner::StaticClass(), &RegisterOwnerEntries);
  // Adding the same hook a second time must have no effect; otherwise each owner would be called
  // twice and the count below would be 4.
  AddGUIMenuEntries(TTestMenuOwner::StaticClass(), &RegisterOwnerEntries);
  TNodRootPtr root = TNodRoot::CreateRoot();
  TNod* brix = root->AddChild(TNodFolder::StaticClass(), "brix", false);
  TNod* later = brix->AddChild(TNodFolder::StaticClass(), "A", false);
  TNod* second = later->AddChild(TTestMenuOwner::StaticClass(), "Owner", false);
  // Creating the GUI node also declares its Menu child, so the test does not add a menu folder
  // itself.
  TNod* gui = brix->AddChild(TNodGUI::StaticClass(), "GUI", false);
  // Made after the others but first in the tree.
  TNod* first = root->AddChild(TTestMenuOwner::StaticClass(), "First", false);
  ASSERT_TRUE(first && second && gui);
  first->MoveToPositionOf(brix);
  ASSERT_EQ(root->FirstChild(), first);
  g_owner_calls = 0;
  // Running the tasks starts the nodes, the menu folder among them, and its start runs the hooks
  // over the tree.
  root->RunTasks();
  ASSERT_NE(GUIMenuFolder(), nullptr);
  EXPECT_EQ(g_owner_calls, 2);
  ASSERT_NE(GUIMenuItemById(0x0201), nullptr);
  EXPECT_EQ(GUIMenuItemById(0x0201)->MenuTarget, first);
  ASSERT_NE(GUIMenuItemById(0x0202), nullptr);
  EXPECT_EQ(GUIMenuItemById(0x0202)->MenuTarget, second);
  root->RunTasks();
  // Neither another run of the tasks nor a second start may call the hooks again, as each owner
  // would then take another slot.
  GUIMenuFolder()->ApplyAction(kActStart);
  EXPECT_EQ(g_owner_calls, 2);
}
