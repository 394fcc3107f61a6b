// The small-screen page through the request reader and the dispatcher: a
// "Windows CE" browser (or a query with "PPCScreen") asking for the station
// root gets the TNodPPC page; its choices are kept only from tokened posts.
#include "web/pages/small_screen_pages.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "tree/core/service_guard.h"
#include "tree/groups/groups_test_fixture.h"
#include "web/pages/page_registry.h"
#include "web/pages/small_screen_resources.h"
#include "web/server/http_dispatch.h"
#include "web/server/http_request.h"
#include "web/server/session_test_tree.h"
#include "web/toolkit/html_text.h"

namespace {

class SmallScreenTest : public session_test::SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    RegisterSmallScreenPages();
    ppc = root->AddChild(TNodPPC::StaticClass(), "PPC", true);
    ASSERT_NE(ppc, nullptr);
    folder->SetSmallScreenHome(ppc);
    session = folder->CreateSession(Admin())->Id();
  }
  // A whole request read as the driver reads it.
  int16_t Raw(const std::string& request) {
    THttpRequestReader reader;
    EXPECT_TRUE(reader.Feed(request.data(), uint32_t(request.size())));
    EXPECT_EQ(reader.Step(), THttpStep::kReady);
    THTMLBuffer page;
    reader.TakeRequest(page);
    THttpDispatchContext context;
    context.ServedRoot = root.get();
    context.SessionId = session;
    const int16_t status = HttpDispatch(page, context).Status;
    answer = std::string(page.View());
    return status;
  }
  bool IsPPCPage() const { return answer.find("class=\"Onglet\"") != std::string::npos; }
  std::string Get(const std::string& target) {
    EXPECT_EQ(Raw("GET " + target + " HTTP/1.1\r\nUser-Agent: Windows CE\r\n\r\n"), 200);
    return answer;
  }
  int16_t Post(const std::string& target, std::string body, bool token) {
    if (token) body += "&VTOK=" + folder->SessionToken(session);
    return Raw("POST " + target + " HTTP/1.1\r\nUser-Agent: Windows CE\r\nContent-Length: " +
               std::to_string(body.size()) + "\r\n\r\n" + body);
  }

  TNod* ppc = nullptr;
  uint32_t session = 0;
  std::string answer;
};

TEST_F(SmallScreenTest, WindowsCEOrPPCScreenGetsTheSmallScreenPage) {
  struct Case {
    const char* what;
    std::string request;
    bool small;
  };
  const Case cases[] = {
      {"user agent", "GET / HTTP/1.1\r\nUser-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows CE; PPC)\r\n\r\n", true},
      {"UA-OS", "GET / HTTP/1.1\r\nUA-OS: Windows CE (Pocket PC) - Version 4.21\r\n\r\n", true},
      {"query", "GET /?PPCScreen=1 HTTP/1.1\r\nUser-Agent: Mozilla/5.0 (X11; Linux)\r\n\r\n", true},
      {"desktop", "GET / HTTP/1.1\r\nUser-Agent: Mozilla/5.0 (X11; Linux)\r\n\r\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(Raw(c.request), 200);
    EXPECT_EQ(IsPPCPage(), c.small) << answer.substr(0, 400);
  }
  // The journal tab is the default, with its six views.
  ASSERT_EQ(Raw("GET / HTTP/1.1\r\nUser-Agent: Windows CE\r\n\r\n"), 200);
  EXPECT_NE(answer.find(HtmlEscapeText(std::string(GetLangText(224708)))), std::string::npos);
}

TEST_F(SmallScreenTest, TheJournalViewIsKeptOnlyFromATokenedPost) {
  const std::string path = "/PPC";
  auto post = [&](const std::string& body) {
    return Raw("POST " + path + " HTTP/1.1\r\nUser-Agent: Windows CE\r\nContent-Length: " +
               std::to_string(body.size()) + "\r\n\r\n" + body);
  };
  ASSERT_EQ(post("BP_26=3"), 200);
  ASSERT_EQ(Raw("GET " + path + " HTTP/1.1\r\nUser-Agent: Windows CE\r\n\r\n"), 200);
  EXPECT_NE(answer.find("value=\"0\" selected"), std::string::npos) << answer;
  ASSERT_EQ(post("BP_26=3&VTOK=" + folder->SessionToken(session)), 200);
  ASSERT_EQ(Raw("GET " + path + " HTTP/1.1\r\nUser-Agent: Windows CE\r\n\r\n"), 200);
  EXPECT_NE(answer.find("value=\"3\" selected"), std::string::npos) << answer;
}

TEST(SmallScreenText, CutTextAlert) {
  THTMLBuffer page;
  const std::string caption(50, 'x');
  HtmlCutTextAlert(caption, {}, 40, page);
  const std::string out(page.View());
  EXPECT_NE(out.find(">" + std::string(37, 'x') + "...</a>"), std::string::npos) << out;
  EXPECT_NE(out.find("onclick=\"alert("), std::string::npos) << out;
  EXPECT_NE(out.find(caption + "&#39;)"), std::string::npos) << out;
  THTMLBuffer short_page;
  HtmlCutTextAlert("a<b", {}, 40, short_page);
  EXPECT_EQ(short_page.View(), "a&lt;b");
}

// Resources as a test sets them: every resource in service; commands,
// command right, panel and status text from the test's fields.
class TFakeSmallScreenResources : public TSmallScreenResources {
 public:
  bool InService(TNod*) override { return true; }
  std::string StatusText(TNod*) override { return status; }
  bool AllowsCommands(TNod*) override { return allows; }
  bool MayCommand(TNod*, THTMLBuffer& page) override { return page.UserLevel >= 2; }
  void WriteCommandPanel(TNod* resource, THTMLBuffer& page) override {
    ++panels;
    page.WriteMarkup("<i>panel of " + resource->GetName().Str() + "</i>");
  }

  std::string status;
  bool allows = false;
  int panels = 0;
};

// The state and resource tabs over fake resources (the resources register
// their classes above this layer; a test double stands for their parts).
class SmallScreenStateTest : public SmallScreenTest {
 protected:
  void SetUp() override {
    SmallScreenTest::SetUp();
    groups_test::RegisterAll();
    RegisterNodeSetClasses();
    sets = NodCast<TNodFolderSet>(root->AddChild(TNodFolderSet::StaticClass(), "Set", true));
    ASSERT_NE(sets, nullptr);
    first = sets->CreateSet("Hidden set", nullptr, false);
    second = sets->CreateSet("Pumps", nullptr, false);
    second->PropertyNode(kSetPropUsePPC)->SetText("1");
    plant = root->AddChild(TNodFolder::StaticClass(), "Plant", true);
    pump = plant->AddChild(groups_test::TFakeRess::StaticClass(), "Pump", true);
    valve = plant->AddChild(groups_test::TFakeRess::StaticClass(), "Valve", true);
    for (TNod* n : {plant, pump, valve}) {
      n->SetViewLevel(kUserLevelGuest);
      n->SetEditLevel(kUserLevelUser);
    }
    pump->PropertyNode(kRessPropGroup)->SetText("3;");
    root->AssignMissingIDs();
    first->AddMember(valve);
    second->AddMember(pump);
    second->AddMember(valve);
  }
  void SetViewGroups(std::string_view text) { Admin()->PropertyNode(14)->SetText(text); }
  std::string ItemQuery(TNod* n) { return "?ITEM=" + QueryEncodeValue(n->FullPath()); }

  // No resources service unless a test registers one.
  TServiceGuard<TSmallScreenResources> no_resources_{SetSmallScreenResources,
                                                     SmallScreenResources, nullptr};

  TNodFolderSet* sets = nullptr;
  TNodSet* first = nullptr;
  TNodSet* second = nullptr;
  TNod* plant = nullptr;
  TNod* pump = nullptr;
  TNod* valve = nullptr;
};

TEST_F(SmallScreenStateTest, TheStateGridShowsTheSetsResourcesTheUserMayView) {
  SetViewGroups("0;");
  // Before any choice the first set is shown, although only the second is
  // offered.
  std::string page = Get("/PPC-1");
  EXPECT_EQ(page.find(">Hidden set<"), std::string::npos);
  EXPECT_NE(page.find(">Pumps<"), std::string::npos);
  EXPECT_NE(page.find(">Valve<"), std::string::npos);
  EXPECT_EQ(page.find(">Pump<"), std::string::npos);
  // The chosen set, kept from a tokened POST: resources sharing a viewing
  // group only; each links to the resource tab.
  ASSERT_EQ(Post("/PPC-1", "BP_25=" + QueryEncodeValue(second->FullPath()), true), 200);
  page = Get("/PPC-1");
  EXPECT_NE(page.find(">Valve<"), std::string::npos);
  EXPECT_EQ(page.find(">Pump<"), std::string::npos);
  EXPECT_NE(page.find(HtmlAttrEscapeRaw("/PPC-2?ITEM=" + QueryEncodeValue(valve->FullPath()))),
            std::string::npos)
      << page;
  SetViewGroups("0;3;");
  EXPECT_NE(Get("/PPC-1").find(">Pump<"), std::string::npos);
  // No viewing group: no resource, whatever the level.
  SetViewGroups("");
  page = Get("/PPC-1");
  EXPECT_EQ(page.find(">Pump<"), std::string::npos);
  EXPECT_EQ(page.find(">Valve<"), std::string::npos);
}

TEST_F(SmallScreenStateTest, WithoutSetsTheChoiceSaysSo) {
  TNod::Free(first);
  TNod::Free(second);
  const std::string page = Get("/PPC-1");
  EXPECT_NE(page.find("<option value=\"1\" selected>" +
                      HtmlEscapeText(std::string(GetLangText(225114)))),
            std::string::npos)
      << page;
  EXPECT_EQ(page.find(">Valve<"), std::string::npos);
}

// The resource tab commands only a resource that allows small-screen
// commands, for a user whose command groups share one of its groups and
// who may command it; posted values then reach nodes inside it only.
TEST_F(SmallScreenStateTest, TheResourceTabCommandsOnlyWhatTheUserMayCommand) {
  SetViewGroups("0;");
  Admin()->PropertyNode(15)->SetText("0;");
  TFakeSmallScreenResources resources;
  resources.status = "##Open##";
  TServiceGuard<TSmallScreenResources> guard(SetSmallScreenResources, SmallScreenResources,
                                             &resources);
  const std::string url = "/PPC-2" + ItemQuery(valve);
  TNod* title = valve->PropertyNode(3);
  const std::string field = QueryEncodeValue(title->FullPath()) + "=Main+valve&BP_12=1";

  std::string page = Get(url);
  EXPECT_EQ(page.find("BP_12"), std::string::npos);
  EXPECT_EQ(resources.panels, 0);
  EXPECT_NE(page.find("##Open##"), std::string::npos);
  ASSERT_EQ(Post(url, field, true), 200);
  EXPECT_EQ(valve->GetCaption(), "Valve");

  resources.allows = true;
  page = Get(url);
  EXPECT_NE(page.find("BP_12"), std::string::npos);
  EXPECT_EQ(resources.panels, 1);
  EXPECT_NE(page.find("panel of Valve"), std::string::npos);
  // Without the token nothing; with it the resource's own values only.
  ASSERT_EQ(Post(url, field, false), 200);
  EXPECT_EQ(valve->GetCaption(), "Valve");
  const std::string outside = QueryEncodeValue(pump->PropertyNode(3)->FullPath()) + "=X&";
  ASSERT_EQ(Post(url, outside + field, true), 200);
  EXPECT_EQ(valve->GetCaption(), "Main valve");
  EXPECT_EQ(pump->GetCaption(), "Pump");
  // No shared command group: no command.
  Admin()->PropertyNode(15)->SetText("7;");
  EXPECT_EQ(Get(url).find("BP_12"), std::string::npos);
}

}  // namespace
