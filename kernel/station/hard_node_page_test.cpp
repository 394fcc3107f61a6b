// The network list page of the hardware node through the HTTP dispatcher
// with real sessions: the list shows the stack and the networks, and a
// duplicate or delete needs a POST with the token by a user of level 3 or
// more.
#include "kernel/station/hard_node_page.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kernel/station/station_test_fixture.h"
#include "tree/users/user_folder.h"
#include "web/pages/page_registry.h"
#include "web/server/http_dispatch.h"
#include "web/server/web_session.h"
#include "web/toolkit/html_buffer.h"

namespace {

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

}  // namespace
