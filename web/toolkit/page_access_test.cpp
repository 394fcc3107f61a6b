// The access check of the pages, one table of requests against one small
// tree: who may view, who may change, and which posts are genuine.
#include "web/toolkit/page_access.h"

#include <gtest/gtest.h>

#include <string>

#include "web/toolkit/page_test_support.h"
#include "web/toolkit/token_store_test_support.h"

namespace {

using page_test::kTestSession;
using page_test::kTestToken;
using page_test::PageFixture;
using page_test::TTokenStore;


// One request: who asks, how, with which body, about which node.
struct TCase {
  const char* Name;
  int Level;          // the user's level
  bool CanEdit;       // the dispatcher's flag for the page node
  uint8_t Method;
  uint32_t Session;   // 0: no session
  const char* Body;   // "TOKEN" stands for the session's token
  const char* Node;   // "number" (settable), "folder" (read-only), "outside"
  bool View, Change, Set, Genuine;
};

// The tree's levels: Folder1 views from 1 and edits from 2; the served root
// is brix, so the root's own "Outside" folder lies beyond it.
const TCase kCases[] = {
    // Name                      lvl edit method      sess body                       node      view   change set    genuine
    {"level 0 sees nothing", 0, false, kHttpGet, kTestSession, "", "number", false, false, false, false},
    {"level 1 views only", 1, false, kHttpGet, kTestSession, "", "number", true, false, false, false},
    {"level 2 edits", 2, true, kHttpPost, kTestSession, "TOKEN", "number", true, true, true, true},
    {"level 1 with CanEdit forced", 1, true, kHttpPost, kTestSession, "TOKEN", "number", true, false, false, true},
    {"CanEdit off refuses level 4", 4, false, kHttpPost, kTestSession, "TOKEN", "number", true, false, false, true},
    {"a read-only node", 4, true, kHttpPost, kTestSession, "TOKEN", "folder", true, true, false, true},
    {"outside the served root", 4, true, kHttpPost, kTestSession, "TOKEN", "outside", false, false, false, true},
    {"GET with the token", 4, true, kHttpGet, kTestSession, "TOKEN", "number", true, true, true, false},
    {"PUT with the token", 4, true, kHttpPut, kTestSession, "TOKEN", "number", true, true, true, false},
    {"POST without token", 4, true, kHttpPost, kTestSession, "A=1", "number", true, true, true, false},
    {"POST with a wrong token", 4, true, kHttpPost, kTestSession, "VTOK=0123456789abcdef0123456789abcdee", "number", true, true, true, false},
    {"POST with a short token", 4, true, kHttpPost, kTestSession, "VTOK=0123", "number", true, true, true, false},
    {"POST without session", 4, true, kHttpPost, 0, "TOKEN", "number", true, true, true, false},
    {"POST of another session", 4, true, kHttpPost, 8, "TOKEN", "number", true, true, true, false},
    {"POST cancelled (button 8)", 4, true, kHttpPost, kTestSession, "TOKEN&BP_8=x", "number", true, true, true, false},
    {"multipart POST with the token", 4, true, kHttpPost, kTestSession, "MULTIPART", "number", true, true, true, true},
};

class PageAccessTest : public PageFixture {
 protected:
  void SetUp() override {
    PageFixture::SetUp();
    SetWebSessionStore(&store);
    outside = root->AddChild(TNodFolder::StaticClass(), "Outside", false);
    outside->SetViewLevel(0);
    outside->SetEditLevel(0);
    folder->SetViewLevel(1);
    folder->SetEditLevel(2);
    // A value nobody may write (a read-only measure).
    folder->SetFlags(uint8_t(folder->Flags() & ~kNodSettable));
  }
  void TearDown() override {
    SetWebSessionStore(nullptr);
    PageFixture::TearDown();
  }

  void Prepare(const TCase& c) {
    page->Clear();
    page->ServedRoot = brix;
    page->UserLevel = uint8_t(c.Level);
    page->CanEdit = c.CanEdit;
    page->Method = c.Method;
    page->SessionId = c.Session;
    std::string body = c.Body;
    const std::string token = std::string(kSessionTokenKey) + "=" + kTestToken;
    if (body == "MULTIPART") {
      body = "--b\r\nContent-Disposition: form-data; name=\"VTOK\"\r\n\r\n" + std::string(kTestToken) +
             "\r\n--b--\r\n";
    } else if (body.rfind("TOKEN", 0) == 0) {
      body = token + body.substr(5);
    }
    page->AppendStr(body);
    page->ScanRequest();
  }
  TNod& NodeOf(const TCase& c) {
    const std::string which = c.Node;
    return which == "number" ? *number : which == "folder" ? *folder : *outside;
  }

  TTokenStore store{kTestSession};
  TNod* outside = nullptr;
};

TEST_F(PageAccessTest, TableOfRequests) {
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    Prepare(c);
    TNod& node = NodeOf(c);
    EXPECT_EQ(page_access::MayView(*page, node), c.View);
    EXPECT_EQ(page_access::MayChange(*page, node), c.Change);
    EXPECT_EQ(page_access::MaySet(*page, node), c.Set);
    EXPECT_EQ(page_access::IsGenuinePost(*page), c.Genuine);
    EXPECT_EQ(page_access::MayPostChange(*page, node), c.Change && c.Genuine);
    // Asking reads nothing away: the page still finds its pairs.
    EXPECT_EQ(page->Position(), 0u);
  }
}

// A link that acts carries the session's token in its query; without a
// session there is none to carry (level 0 acts alone).
TEST_F(PageAccessTest, LinksCarryTheTokenInTheirQuery) {
  struct {
    const char* name;
    uint32_t session;
    std::string query;
    bool genuine;
  } const cases[] = {
      {"the session's token", kTestSession, "ITEM=x&VTOK=" + std::string(kTestToken) + "&", true},
      {"no token", kTestSession, "ITEM=x&", false},
      {"a wrong token", kTestSession, "VTOK=0123456789abcdef0123456789abcdee&", false},
      {"another session", 8, "VTOK=" + std::string(kTestToken) + "&", false},
      {"no session", 0, "ITEM=x&", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    page->SessionId = c.session;
    page->QueryText = c.query;
    EXPECT_EQ(page_access::IsGenuineLink(*page), c.genuine);
  }
}

// The links a page writes make themselves genuine: LinkToken is the pair
// to append, TTokenInQuery puts it in the query for the links written from
// it, and takes it out again, whatever the query held.
TEST_F(PageAccessTest, WrittenLinksAreGenuineOnlyWhileTheTokenIsInThem) {
  for (const uint32_t session : {kTestSession, uint32_t(0)}) {
    SCOPED_TRACE(session);
    page->SessionId = session;
    page->QueryText = "ITEM=x&";
    const std::string pair = page_access::LinkToken(*page);
    EXPECT_EQ(pair, session != 0 ? "VTOK=" + std::string(kTestToken) + "&" : "");
    {
      const page_access::TTokenInQuery token(*page);
      EXPECT_TRUE(page_access::IsGenuineLink(*page));
      EXPECT_EQ(page->GetQueryParamStr("ITEM"), "x");
    }
    EXPECT_EQ(page->GetQueryParamStr("VTOK"), "");
    EXPECT_EQ(page->GetQueryParamStr("ITEM"), "x");
    page->QueryText += pair;
    EXPECT_TRUE(page_access::IsGenuineLink(*page));
  }
}

// A posted query that names properties sets them as a posted field would:
// the posted body's rule for the request, page_access::MaySet for each node.
// The return reference is taken whatever the request.
TEST_F(PageAccessTest, AQueryNamingPropertiesSetsThemAsAPostedFieldWould) {
  struct {
    const char* name;
    uint8_t method;
    uint32_t session;
    const char* body;  // "TOKEN" stands for the session's token
    int level;
    bool can_edit;
    const char* node;  // as in the table above
    bool genuine, set;
  } const cases[] = {
      {"a tokened post of an editor", kHttpPost, kTestSession, "TOKEN", 2, true, "number", true, true},
      {"without the token", kHttpPost, kTestSession, "A=1", 4, true, "number", false, false},
      {"an empty body and a session", kHttpPost, kTestSession, "", 4, true, "number", false, false},
      {"another session's token", kHttpPost, 8, "TOKEN", 4, true, "number", false, false},
      {"a GET", kHttpGet, kTestSession, "TOKEN", 4, true, "number", false, false},
      {"below the edit level", kHttpPost, kTestSession, "TOKEN", 1, true, "number", true, false},
      {"a page the user may not edit", kHttpPost, kTestSession, "TOKEN", 4, false, "number", true,
       false},
      {"no session: level 0 alone", kHttpPost, 0, "", 0, true, "number", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TCase request{c.name, c.level, c.can_edit, c.method, c.session, c.body,
                  c.node, false,   false,      false,    false};
    Prepare(request);
    TNod& node = NodeOf(request);
    node.SetText("1");
    page->QueryText = NormalizeQueryText(QueryPair(node.FullPath(), "5") + "BACK=/brix-2");
    EXPECT_EQ(page_access::IsGenuineQueryPost(*page), c.genuine);
    page->ApplyQueryParams();
    EXPECT_EQ(node.AsText(), c.set ? "5" : "1");
    EXPECT_EQ(page->BackRef, "/brix-2");
    EXPECT_EQ(page->Position(), 0u);
  }
}

// A page written outside the server has no served root: only the levels
// and CanEdit decide.
TEST_F(PageAccessTest, WithoutServedRootTheLevelsDecide) {
  Prepare(kCases[2]);
  page->ServedRoot = nullptr;
  EXPECT_TRUE(page_access::MayChange(*page, *outside));
  page->UserLevel = 1;
  EXPECT_FALSE(page_access::MayChange(*page, *number));
}

}  // namespace
