// The I/O pin edit row on a page served through the real dispatcher: an
// unwired input gets its value editor, a wired one shows the delivered
// value; the delete tool posts "KILL" with the session's token; users below
// the edit level get neither; outputs show icon, caption and value.
#include "web/pages/pin_rows.h"

#include <gtest/gtest.h>

#include <string>

#include "tree/values/pins.h"
#include "tree/values/values_registry.h"
#include "web/pages/page_registry.h"
#include "web/server/http_dispatch.h"
#include "web/server/session_test_tree.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/node_page.h"

namespace {

// A block-like page: one edit row per pin child.
void WritePinsPage(TNod& node, THTMLBuffer& page) {
  page.Clear();
  page.PageNode = &node;
  page.BeginPage(node.DisplayName(), 18, false, 3);
  for (TNod* child = node.FirstChild(); child != nullptr; child = child->NextSibling())
    if (auto* pin = NodCast<TNodPropIO>(child)) HtmlPinEditRow(pin, true);
  page.EndPage();
}

class PinRowsTest : public session_test::SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    RegisterTreeValuesClasses();
    InstallNodePageRegistry();
    RegisterNodePage(TNodFolder::StaticClass(), &WritePinsPage);
    source = root->AddChild(TNodFolder::StaticClass(), "Src", false);
    block = root->AddChild(TNodFolder::StaticClass(), "Blk", false);
    source->ApplyAction(kActStart);
    block->ApplyAction(kActStart);
    out = NodDeclarePinNamed(source, 1, TNodPropIOOutAnalog::StaticClass(), "Out", true, true, 1);
    wired = static_cast<TNodPropIOIn*>(
        NodDeclarePinNamed(block, 1, TNodPropIOInAnalog::StaticClass(), "Wired", true, true, 1));
    free_in = static_cast<TNodPropIOIn*>(
        NodDeclarePinNamed(block, 2, TNodPropIOInInteger::StaticClass(), "Free", true, true, 2));
    ASSERT_TRUE(out && wired && free_in);
    for (TNod* n : {source, block}) {
      n->SetViewLevel(1);
      n->SetEditLevel(4);
    }
    wired->Link()->SetText(":Src.Out");
    RunFor(30);
    out->SetDouble(2.5);
    RunFor(10);
    ASSERT_TRUE(wired->IsLinked());
    ASSERT_EQ(wired->AsDouble(), 2.5);
    admin = folder->CreateSession(Admin())->Id();
    viewer = folder->CreateSession(NewUser("Vera", 2, "pw"))->Id();
  }
  void TearDown() override {
    RegisterNodePage(TNodFolder::StaticClass(), nullptr);
    SetDefaultNodePage(nullptr);
    SessionFixture::TearDown();
  }
  void Get(uint32_t id, std::string_view path) {
    auto page = Request(path);
    THttpDispatchContext context;
    context.ServedRoot = root.get();
    context.SessionId = id;
    ASSERT_EQ(HttpDispatch(*page, context).Status, 200);
    answer = std::string(page->View());
  }
  bool Has(std::string_view text) const { return answer.find(text) != std::string::npos; }
  std::string NameOf(const TNod* node) const { return "name=\"" + node->FullPath() + "\""; }

  TNod* source = nullptr;
  TNod* block = nullptr;
  TNodPropIO* out = nullptr;
  TNodPropIOIn* wired = nullptr;
  TNodPropIOIn* free_in = nullptr;
  uint32_t admin = 0, viewer = 0;
  std::string answer;
};

TEST_F(PinRowsTest, InputsAreEditableOnlyUnwiredAndAtTheEditLevel) {
  Get(admin, "/Blk");
  EXPECT_TRUE(Has("<input type=\"text\"")) << answer;
  EXPECT_TRUE(Has(NameOf(free_in)));
  // The wired input shows the delivered value, not an editor.
  EXPECT_FALSE(Has(NameOf(wired)));
  EXPECT_TRUE(Has(">2,5<")) << answer;
  // Delete tools post KILL naming the pin, with the session's token.
  EXPECT_TRUE(Has("KILL=:Blk%2EFree"));
  EXPECT_TRUE(Has("i.name='VTOK'"));

  Get(viewer, "/Blk");
  EXPECT_FALSE(Has(NameOf(free_in)));
  EXPECT_FALSE(Has("KILL="));
}

TEST_F(PinRowsTest, OutputsShowIconCaptionAndValue) {
  Get(admin, "/Src");
  EXPECT_TRUE(Has("LIB.gif-" + std::to_string(out->IconID()))) << answer;
  EXPECT_TRUE(Has(out->GetCaption()));
  EXPECT_TRUE(Has(">2,5<"));
  EXPECT_FALSE(Has(NameOf(out)));
}

}  // namespace
