// The network list page of the hardware node through the HTTP dispatcher
// with real sessions: the list shows the stack and the networks, and a
// duplicate or delete needs a POST with the token by a user of level 3 or
// more.
#include "station/hard_node_page.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/text_ids.h"
#include "station/station_test_fixture.h"
#include "links/core/net_node.h"
#include "resources/ress_folder.h"
#include "tree/core/class_registry.h"
#include "web/pages/page_registry.h"
#include "web/server/session_test_tree.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"

namespace {

// The serial network (class 96), one of the classes the "Add a Network"
// form offers; made switched off, it opens no device.
const TNodClass& AddableNet() { return NodClassByID(96); }

class HardNodePageTest : public session_test::DispatchFixture<station_test::StationFixture> {
 protected:
  void SetUp() override {
    DispatchFixture::SetUp();
    root = BuildStationTree();
    ASSERT_NE(root, nullptr);
    InstallNodePageRegistry();
    net = HardNode();
    ASSERT_NE(net, nullptr);
    // Level 3 sees the list but does not reach the node's edit level.
    net->SetEditLevel(4);
    OpenSessions("Viewer", 3);
  }
  void TearDown() override {
    SetDefaultNodePage(nullptr);
    DispatchFixture::TearDown();
  }
  std::string Path() const { return "/" + net->GetName().Str(); }
  int16_t Send(uint32_t id, uint8_t method, std::string_view body) {
    return Dispatch(id, method, Path(), {}, body);
  }
  static std::string Fields(std::string_view action, std::string_view item) {
    return "NetAction=" + std::string(action) + "&NetItem=" + std::string(item);
  }
  std::string Post(uint32_t id, std::string_view action, std::string_view item, bool token) {
    const std::string fields = Fields(action, item);
    Send(id, kHttpPost, token ? WithToken(id, fields) : fields);
    return answer;
  }

  TNodHard* net = nullptr;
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
  // A GET never changes anything, nor a post without the token or below
  // the node's edit level.
  ExpectOnlyTokenedPostApplies(Path(), Fields("1", "LAN"),
                               [&] { return net->ChildByName("Net_1") != nullptr; });
  TNod* copy = net->ChildByName("Net_1");
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(answer.find(">Net_1<"), std::string::npos);

  // A running network is not deleted.
  Post(admin, "2", "Net_1", true);
  EXPECT_NE(net->ChildByName("Net_1"), nullptr);
  ASSERT_TRUE(copy->SetBoolean(false));
  ExpectOnlyTokenedPostApplies(Path(), Fields("2", "Net_1"),
                               [&] { return net->ChildByName("Net_1") == nullptr; });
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
  ASSERT_TRUE(AddableNet().InheritsFrom(TNodNet::StaticClass()));
  TNod* rnet = ress->AddChild(AddableNet(), "RNet", true);
  ASSERT_NE(rnet, nullptr);
  EXPECT_EQ(Send(admin, kHttpGet, {}), 200);
  // The name column is headed "Nom" / "Name": the "Label" text is the same
  // word in every language.
  constexpr uint32_t kTextNodeName = 4824;
  for (uint32_t header : {kTextLegend, kTextNodeName, kTextKind, kTextStatus})
    EXPECT_NE(answer.find(">" + HtmlEscapeText(GetLangText(header)) + "<"), std::string::npos)
        << header;
  EXPECT_EQ(answer.find(">" + HtmlEscapeText(GetLangText(kTextLabel)) + "<"), std::string::npos);
  EXPECT_NE(answer.find(">RNet<"), std::string::npos);
  const std::string path = rnet->FullPath();
  EXPECT_NE(answer.find("value=\"" + HtmlAttrEscapeRaw(path) + "\""), std::string::npos);

  // A path outside the resources folder is no row of the list.
  TNod* lan = net->ChildByName("LAN");
  ASSERT_NE(lan, nullptr);
  const int hard_nets = Nets(net);
  Post(admin, "1", lan->FullPath(), true);
  EXPECT_EQ(Nets(net), hard_nets);
  // Duplicate and delete by path, each only by the editor's tokened post.
  ExpectOnlyTokenedPostApplies(Path(), Fields("1", path), [&] {
    EXPECT_EQ(Nets(net), hard_nets);
    const bool copied = Nets(ress) != 1;
    EXPECT_EQ(Nets(ress), copied ? 2 : 1);
    return copied;
  });
  ExpectOnlyTokenedPostApplies(Path(), Fields("2", path),
                               [&] { return ress->ChildByName("RNet") == nullptr; });
}

TEST_F(HardNodePageTest, TreePageAddsOnlyOfferedClassesByTokenedPost) {
  ASSERT_TRUE(AddableNet().InheritsFrom(TNodNet::StaticClass()));
  // A GET carries the fields in its query and in a body.
  auto tree_page = [&](uint32_t id, uint8_t method, std::string_view body, bool token,
                       std::string& address) {
    THTMLBuffer page;
    page.ServedRoot = root.get();
    page.AttachSession(id);
    page.Method = method;
    page.RequestPath = "/GUI-2";
    std::string b(body);
    if (token) b += "&" + std::string(kSessionTokenKey) + "=" + page.SessionToken();
    if (method == kHttpGet) page.QueryText = NormalizeQueryText(b);
    page.WriteMarkup(b);
    page.ScanRequest();
    address = net->HtmlTreePage(page);
    // The tree's items go into the page's onLoad script.
    std::string out(page.View());
    if (const TBuffer* script = ScriptSlot(1)) out += std::string(script->View());
    ClearScriptSlots();
    page.FreeControls();
    return out;
  };
  std::string address;
  std::string out = tree_page(admin, kHttpGet, {}, false, address);
  EXPECT_EQ(address, "");
  // The form's caption in the station's language (French here).
  EXPECT_NE(out.find("Ajouter&nbsp;un&nbsp;r\xE9seau"), std::string::npos) << out;
  EXPECT_EQ(out.find("Add&nbsp;a&nbsp;Network"), std::string::npos);
  for (const char* id : {"96", "514", "523"})
    EXPECT_NE(out.find("value=\"" + std::string(id) + "\""), std::string::npos) << id;
  // The form posts back within the session.
  EXPECT_NE(out.find("action=\"/VSID"), std::string::npos);
  EXPECT_NE(out.find("HTTP"), std::string::npos);  // a connection of the LAN
  EXPECT_EQ(tree_page(viewer, kHttpGet, {}, false, address).find("Add&nbsp;a&nbsp;Network"),
            std::string::npos);

  // Not a network class of the form.
  const int before = Nets(net);
  tree_page(admin, kHttpPost, "NetAdd=7", true, address);
  EXPECT_EQ(Nets(net), before);
  EXPECT_EQ(address, "");
  session_test::ExpectOnlyTokenedPostApplies(
      admin, viewer,
      [&](uint32_t id, uint8_t method, bool token) {
        tree_page(id, method, "NetAdd=96", token, address);
      },
      [&] {
        const bool added = Nets(net) != before;
        EXPECT_EQ(Nets(net), before + (added ? 1 : 0));
        EXPECT_EQ(address, added ? "#" : "");
        if (added) {
          EXPECT_TRUE(net->LastChild()->IsA(AddableNet()));
        }
        return added;
      });
}

}  // namespace
