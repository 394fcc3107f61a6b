// The I/O pin edit row on a page served through the real dispatcher: an
// unwired input gets its value editor, a wired one shows the delivered
// value; the delete tool posts "KILL" with the session's token; users below
// the edit level get neither; outputs show their connected-resources row:
// caption, kind icon, the link to the inputs wired to them when another
// resource reads them, and the value.
#include "web/pages/pin_rows.h"

#include <gtest/gtest.h>

#include <string>

#include "kernel/lib/dictionary.h"
#include "tree/groups/groups_test_fixture.h"
#include "tree/values/pins.h"
#include "tree/values/values_registry.h"
#include "tree/values/typed_props.h"
#include "web/pages/page_registry.h"
#include "web/pages/value_editors.h"
#include "web/server/http_dispatch.h"
#include "web/server/session_test_tree.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"
#include "web/toolkit/node_page.h"

namespace {

// A block-like page: one edit row per pin child.
void WritePinsPage(TNod& node, THTMLBuffer& page) {
  page.Clear();
  page.PageNode = &node;
  page.BeginPage(node.DisplayName(), 18, false, 3);
  for (TNod* child = node.FirstChild(); child != nullptr; child = child->NextSibling())
    if (auto* pin = NodCast<TNodPropIO>(child)) HtmlPinEditRow(page, pin, true);
  // Nil pins write nothing.
  page.WriteMarkup("[nil]");
  HtmlPinEditRow(page, nullptr, true);
  HtmlConnectedResourcesRow(page, nullptr);
  page.WriteMarkup("[/nil]");
  page.EndPage();
}

class PinRowsTest : public session_test::SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    RegisterTreeValuesClasses();
    InstallNodePageRegistry();
    groups_test::RegisterAll();
    RegisterNodePage(TNodFolder::StaticClass(), &WritePinsPage);
    RegisterNodePage(groups_test::TFakeRess::StaticClass(), &WritePinsPage);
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
    RegisterNodePage(groups_test::TFakeRess::StaticClass(), nullptr);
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
  // The icon of the value kind: analog.
  EXPECT_TRUE(Has("LIB.gif-703")) << answer;
  EXPECT_TRUE(Has(out->GetCaption()));
  EXPECT_TRUE(Has(">2,5<"));
  EXPECT_FALSE(Has(NameOf(out)));
  EXPECT_TRUE(Has("[nil][/nil]"));
}

// A text pin named like a password (a mail resource's PSW) is a secret:
// never shown, wired or not; an editor gets an empty password field that is
// named only once something is typed, so an untouched form keeps it.
TEST_F(PinRowsTest, PasswordPinsAreWriteOnly) {
  RegisterValueEditors();
  auto* psw = static_cast<TNodPropIOIn*>(
      NodDeclarePinNamed(block, 3, TNodPropIOInString::StaticClass(), "PSW", true, true, 3));
  auto* wired_psw = static_cast<TNodPropIOIn*>(
      NodDeclarePinNamed(block, 4, TNodPropIOInString::StaticClass(), "Password", true, true, 4));
  TNod* secret = NodDeclarePinNamed(source, 2, TNodPropIOOutString::StaticClass(), "Secret",
                                    true, true, 2);
  ASSERT_TRUE(psw && wired_psw && secret);
  psw->SetText("s3cr3t-pw");
  wired_psw->Link()->SetText(":Src.Secret");
  RunFor(30);
  secret->SetText("w1red-pw");
  RunFor(10);
  ASSERT_EQ(static_cast<TNodPropIOInString*>(wired_psw)->Value(), "w1red-pw");
  for (uint32_t session : {admin, viewer}) {
    Get(session, "/Blk");
    EXPECT_FALSE(Has("s3cr3t-pw")) << answer;
    EXPECT_FALSE(Has("w1red-pw")) << answer;
    EXPECT_FALSE(Has(NameOf(psw)));
    EXPECT_EQ(Has("type=\"password\""), session == admin);
  }
  Get(admin, "/Blk");
  EXPECT_TRUE(Has(psw->GetCaption()));
  // Other pins keep their plain editor.
  EXPECT_TRUE(Has(NameOf(free_in)));
  ValueEditorHook() = nullptr;
}

// An output links to the inputs wired to it only when it lies inside a
// resource and at least one of its readers lies inside a resource; the
// link opens argument 19 of that resource's page for the pin in a
// sub-window of the main frame, 700 x 300.
class ConnectedResourcesTest : public PinRowsTest {
 protected:
  void SetUp() override {
    PinRowsTest::SetUp();
    // Pump's output is read by Valve (a resource) and Blk (a folder);
    // Tank's output only by Blk; Lamp's by nobody; Src is no resource.
    pump = AddResource("Pump");
    valve = AddResource("Valve");
    tank = AddResource("Tank");
    lamp = AddResource("Lamp");
    pump_out = NodDeclarePinNamed(pump, 0, TNodPropIOOutDigital::StaticClass(), "Run", true,
                                  true, 1);
    tank_out = NodDeclarePinNamed(tank, 0, TNodPropIOOutString::StaticClass(), "Level", true,
                                  true, 1);
    lamp_out = NodDeclarePinNamed(lamp, 0, TNodPropIOOutAnalog::StaticClass(), "Light", true,
                                  true, 1);
    ASSERT_TRUE(pump_out && tank_out && lamp_out);
    Wire(valve, "Cmd", ":Pump.Run");
    Wire(valve, "Feed", ":Src.Out");
    Wire(block, "FromPump", ":Pump.Run");
    Wire(block, "FromTank", ":Tank.Level");
    RunFor(30);
    ASSERT_GT(pump_out->SubscriberCount(), 1);
    ASSERT_GT(out->SubscriberCount(), 1);
    ASSERT_GT(tank_out->SubscriberCount(), 0);
  }
  TNod* AddResource(const char* name) {
    TNod* r = root->AddChild(groups_test::TFakeRess::StaticClass(), name, false);
    r->ApplyAction(kActStart);
    r->SetViewLevel(1);
    r->SetEditLevel(4);
    return r;
  }
  void Wire(TNod* owner, const char* name, const char* source) {
    auto* in = static_cast<TNodPropIOIn*>(
        NodDeclarePinNamed(owner, 0, TNodPropIOInString::StaticClass(), name, true, true, 1));
    ASSERT_NE(in, nullptr);
    in->Link()->SetText(source);
  }

  TNod *pump = nullptr, *valve = nullptr, *tank = nullptr, *lamp = nullptr;
  TNod *pump_out = nullptr, *tank_out = nullptr, *lamp_out = nullptr;
};

TEST_F(ConnectedResourcesTest, OnlyPinsReadInsideResourcesLinkToTheirReaders) {
  struct Case {
    const char* what;
    TNod* pin;
    TNod* resource;
    bool connected;
    uint32_t kind_icon;
  };
  const Case cases[] = {
      {"read by another resource", pump_out, pump, true, 599},
      {"read only outside resources", tank_out, tank, false, 814},
      {"read by nobody", lamp_out, lamp, false, 703},
      {"outside any resource", out, nullptr, false, 703},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TNod* resource = nullptr;
    EXPECT_EQ(PinConnectedToResources(c.pin, resource), c.connected);
    EXPECT_EQ(resource, c.resource);
    Get(admin, c.pin->Parent()->WebPath());
    // Caption and value as italic labels, the kind icon between them.
    EXPECT_TRUE(Has("font-style:italic;\"><nobr>" + HtmlEscapeText(c.pin->GetCaption())));
    EXPECT_TRUE(Has("LIB.gif-" + std::to_string(c.kind_icon)));
    EXPECT_EQ(Has("LIB.gif-161009"), c.connected);
    EXPECT_EQ(Has("LIB.gif-160931"), !c.connected);
    EXPECT_EQ(Has(HtmlEscapeText(std::string(GetLangText(90178)))), c.connected);
  }
  TNod* resource = nullptr;
  EXPECT_FALSE(PinConnectedToResources(nullptr, resource));
}

TEST_F(ConnectedResourcesTest, TheLinkOpensTheResourcesPageForThePinInASubWindow) {
  Get(viewer, "/Pump");
  // The URL is the resource's page (after the session's prefix), argument
  // 19, with ITEM = the pin's full path; '&' is escaped for the script.
  const size_t at = answer.find("onclick=\"WGUIOpenSubWindowOn('/");
  ASSERT_NE(at, std::string::npos) << answer;
  const size_t end = answer.find('"', at + 9);
  const size_t url = answer.find("/Pump-19", at);
  ASSERT_LT(url, end);
  EXPECT_EQ(answer.substr(url, end - url),
            "/Pump-19?ITEM=:Pump%2ERun\\x26', WAbsMainFrame(),'WMain','700','300',false,true);");
}

}  // namespace
