// The page-writer fixture with a GUI node "brix.GUI" (its menu folder and
// its skin "Default", switched on and active) started in it.
#pragma once

#include "web/gui/gui_menu.h"
#include "web/gui/gui_node.h"
#include "web/gui/skins.h"
#include "web/toolkit/page_test_support.h"

namespace gui_test {

class GUIFixture : public page_test::PageFixture {
 protected:
  void SetUp() override {
    PageFixture::SetUp();
    gui = static_cast<TNodGUI*>(brix->AddChild(TNodGUI::StaticClass(), "GUI", true));
    ASSERT_NE(gui, nullptr);
    ASSERT_EQ(GUINode(), gui);
    skins = gui->PropertyNode(kGUIPropSkins);
    ASSERT_NE(skins, nullptr);
    skin = skins->ChildByName("Default");
    ASSERT_NE(skin, nullptr);
    ASSERT_EQ(ActiveSkin(), skin);
    menu = GUIMenuFolder();
    ASSERT_NE(menu, nullptr);
    page->PageNode = gui;
  }

  // Renders the node's page as the dispatcher does and gives the answer.
  std::string Render(TNod* node, int32_t arg) {
    page->RenderNodPage(node, arg);
    page->EndPage();
    return Out();
  }

  static int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
  }

  TNodGUI* gui = nullptr;
  TNod* skins = nullptr;
  TNod* skin = nullptr;
  TNodGUIMenuFolder* menu = nullptr;
};

}  // namespace gui_test
