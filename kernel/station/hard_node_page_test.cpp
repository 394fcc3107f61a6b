// The network list page of the hardware node through the HTTP dispatcher
// with real sessions: the list shows the stack and the networks, and a
// duplicate or delete needs a POST with the token by a user of level 3 or
// more.
#include "kernel/station/hard_node_page.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kernel/station/station_test_fixture.h"
#include "links/core/net_node.h"
#include "resources/ress_folder.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/text_ids.h"
#include "tree/core/class_registry.h"
#include "tree/users/user_folder.h"
#include "web/pages/page_registry.h"
#include "web/server/http_dispatch.h"
#include "web/server/web_session.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"

namespace {

// A network class entered provisionally under one of the ids the "Add a
// Network" form offers.
class TAddableNet : public TNodNet {
  BRIXY_NOD_CLASS(TAddableNet)

 public:
  static void Describe(TNodDescriptor& d) { NodDescribe(d, kVtBoolean, 514); }

 protected:
  TAddableNet() = default;
};
BRIXY_NOD_CLASS_DEFINE(TAddableNet, TNodNet)

class HardNodePageTest : public station_test::StationFixture {
 protected:
  void SetUp() override {
    StationFixture::SetUp();
    root = BuildStationTree();
    ASSERT_NE(root, nullptr);
    InstallNodePageRegistry();
    net = HardNode();
    ASSERT_NE(net, nullptr);
    // Level 3 sees the list but does not reach the node's edit level.
    net->SetEditLevel(4);
    ASSERT_NE(SessionFolder(), nullptr);
    ASSERT_NE(TNodFolderUser::Instance(), nullptr);
    TNodFolderUser* users = TNodFolderUser::Instance();
    admin = SessionFolder()->CreateSession(users->PrincipalUser())->Id();
    viewer = SessionFolder()->CreateSession(users->GetOrCreateUser("Viewer", 3, false))->Id();
  }
  void TearDown() override {
    SetDefaultNodePage(nullptr);
    StationFixture::TearDown();
  }
  int16_t Send(uint32_t id, uint8_t method, std::string_view body) {
    auto page = std::make_unique<THTMLBuffer>();
    page->RequestPath = "/" + net->GetName().Str();
    page->Method = method;
    page->ServedRoot = root.get();
    page->WriteMarkup(body);
    THttpDispatchContext context;
    context.ServedRoot = root.get();
    context.SessionId = id;
    const int16_t status = HttpDispatch(*page, context).Status;
    answer = std::string(page->View());
    return status;
  }
  std::string Token(uint32_t id) {
    THTMLBuffer page;
    page.ServedRoot = root.get();
    page.AttachSession(id);
    return page.SessionToken();
  }
  std::string Post(uint32_t id, std::string_view action, std::string_view item, bool token) {
    std::string body = "NetAction=" + std::string(action) + "&NetItem=" + std::string(item);
    if (token) body += "&" + std::string(kSessionTokenKey) + "=" + Token(id);
    Send(id, kHttpPost, body);
    return answer;
  }

  TNodHard* net = nullptr;
  uint32_t admin = 0;
  uint32_t viewer = 0;
  std::string answer;
};

TEST_F(HardNodePageTest, ListShowsStackAndNetworksWithButtonsOnlyForEditors) {
  EXPECT_EQ(Send(admin, kHttpGet, {}), 200);
  EXPECT_NE(answer.find(">TCPIP<"), std::string::npos);
  EXPECT_NE(answer.find(">LAN<"), std::string::npos);
  EXPECT_NE(answer.find("name=\"NetItem\" value=\"LAN\""), std::string::npos);
  // The stack row has no buttons.
  EXPECT_EQ(answer.find("name=\"NetItem\" value=\"TCPIP\""), std::string::npos);
  EXPECT_NE(answer.find(kSessionTokenKey), std::string::npos);
  EXPECT_EQ(Send(viewer, kHttpGet, {}), 200);
  EXPECT_NE(answer.find(">LAN<"), std::string::npos);
  EXPECT_EQ(answer.find("NetAction"), std::string::npos);
}

TEST_F(HardNodePageTest, DuplicateAndDeleteNeedTokenAndLevel) {
  Post(admin, "1", "LAN", false);
  EXPECT_EQ(net->ChildByName("Net_1"), nullptr);
  Post(viewer, "1", "LAN", true);
  EXPECT_EQ(net->ChildByName("Net_1"), nullptr);
  // A GET never changes anything.
  Send(admin, kHttpGet, "NetAction=1&NetItem=LAN&" + std::string(kSessionTokenKey) + "=" +
                            Token(admin));
  EXPECT_EQ(net->ChildByName("Net_1"), nullptr);

  Post(admin, "1", "LAN", true);
  TNod* copy = net->ChildByName("Net_1");
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(answer.find(">Net_1<"), std::string::npos);

  // A running network is not deleted.
  Post(admin, "2", "Net_1", true);
  EXPECT_NE(net->ChildByName("Net_1"), nullptr);
  ASSERT_TRUE(copy->SetBoolean(false));
  Post(viewer, "2", "Net_1", true);
  EXPECT_NE(net->ChildByName("Net_1"), nullptr);
  Post(admin, "2", "Net_1", false);
  EXPECT_NE(net->ChildByName("Net_1"), nullptr);
  Post(admin, "2", "Net_1", true);
  EXPECT_EQ(net->ChildByName("Net_1"), nullptr);
  // The stack is never duplicated nor deleted.
  Post(admin, "2", "TCPIP", true);
  EXPECT_NE(net->ChildByName("TCPIP"), nullptr);
}

// TNodNet children of a node.
int Nets(const TNod* folder) {
  int n = 0;
  for (TNod* c = folder->FirstChild(); c != nullptr; c = c->NextSibling())
    n += NodCast<TNodNet>(c) != nullptr ? 1 : 0;
  return n;
}

TEST_F(HardNodePageTest, GridListsResourceNetworksAndActsOnThemByPath) {
  TNod* ress = TNodFolderRessource::Instance();
  ASSERT_NE(ress, nullptr);
  // A class with an id, so that it can be copied.
  RegisterNodClassAs(514, TAddableNet::StaticClass(), true);
  ASSERT_EQ(&NodClassByID(514), &TAddableNet::StaticClass());
  TNod* rnet = ress->AddChild(TAddableNet::StaticClass(), "RNet", true);
  ASSERT_NE(rnet, nullptr);
  EXPECT_EQ(Send(admin, kHttpGet, {}), 200);
  for (uint32_t header : {kTextLegend, kTextNetLabel, kTextKind, kTextNetStatus})
    EXPECT_NE(answer.find(">" + HtmlEscapeText(GetLangText(header)) + "<"), std::string::npos)
        << header;
  EXPECT_NE(answer.find(">RNet<"), std::string::npos);
  const std::string path = rnet->FullPath();
  EXPECT_NE(answer.find("value=\"" + HtmlAttrEscapeRaw(path) + "\""), std::string::npos);

  // A path outside the resources folder is no row of the list.
  TNod* lan = net->ChildByName("LAN");
  ASSERT_NE(lan, nullptr);
  const int hard_nets = Nets(net);
  Post(admin, "1", lan->FullPath(), true);
  EXPECT_EQ(Nets(net), hard_nets);
  // Duplicate and delete by path, each only with the token.
  Post(admin, "1", path, false);
  EXPECT_EQ(Nets(ress), 1);
  Post(admin, "1", path, true);
  EXPECT_EQ(Nets(ress), 2);
  EXPECT_EQ(Nets(net), hard_nets);
  Post(admin, "2", path, false);
  EXPECT_NE(ress->ChildByName("RNet"), nullptr);
  Post(admin, "2", path, true);
  EXPECT_EQ(ress->ChildByName("RNet"), nullptr);
}

TEST_F(HardNodePageTest, TreePageAddsOnlyOfferedClassesByTokenedPost) {
  RegisterNodClassAs(514, TAddableNet::StaticClass(), true);
  ASSERT_EQ(&NodClassByID(514), &TAddableNet::StaticClass());
  auto tree_page = [&](uint32_t id, std::string_view body, bool token, std::string& address) {
    THTMLBuffer page;
    page.ServedRoot = root.get();
    page.AttachSession(id);
    page.Method = body.empty() ? kHttpGet : kHttpPost;
    page.RequestPath = "/GUI-2";
    std::string b(body);
    if (token) b += "&" + std::string(kSessionTokenKey) + "=" + page.SessionToken();
    page.WriteMarkup(b);
    page.ScanRequest();
    SetCurrentPageBuffer(&page);
    address = net->HtmlTreePage(page);
    // The tree's items go into the page's onLoad script.
    std::string out(page.View());
    if (const TBuffer* script = ScriptSlot(1)) out += std::string(script->View());
    ClearScriptSlots();
    page.FreeControls();
    SetCurrentPageBuffer(nullptr);
    return out;
  };
  std::string address;
  std::string out = tree_page(admin, {}, false, address);
  EXPECT_EQ(address, "");
  EXPECT_NE(out.find("Add&nbsp;a&nbsp;Network"), std::string::npos);
  EXPECT_NE(out.find("value=\"514\""), std::string::npos);
  // The form posts back within the session.
  EXPECT_NE(out.find("action=\"/VSID"), std::string::npos);
  EXPECT_NE(out.find("HTTP"), std::string::npos);  // a connection of the LAN
  EXPECT_EQ(tree_page(viewer, {}, false, address).find("Add&nbsp;a&nbsp;Network"), std::string::npos);

  struct Case {
    uint32_t* session;
    const char* body;
    bool token;
    bool added;
  };
  const Case cases[] = {
      {&admin, "NetAdd=514", false, false},
      {&viewer, "NetAdd=514", true, false},
      {&admin, "NetAdd=7", true, false},  // not a network class of the form
      {&admin, "NetAdd=514", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    const int before = Nets(net);
    tree_page(*c.session, c.body, c.token, address);
    EXPECT_EQ(Nets(net), before + (c.added ? 1 : 0));
    EXPECT_EQ(address, c.added ? "#" : "");
    if (c.added) {
      EXPECT_TRUE(net->LastChild()->IsA(TAddableNet::StaticClass()));
    }
  }
}

}  // namespace
