// The dispatcher on a small tree: path and argument, confinement to the
// served root, access refusals, 304, cross-origin lines, and requests that
// must not change the tree.
#include "web/server/http_dispatch.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kernel/lib/clock.h"
#include "kernel/lib/dictionary.h"
#include "tree/core/node.h"
#include "tree/core/root.h"
#include "tree/values/typed_props.h"
#include "tree/values/variables.h"
#include "web/server/http_driver.h"
#include "web/toolkit/html_frame.h"
#include "web/toolkit/html_text.h"

namespace {

// A page that tells what it saw; its modification time and cross-origin
// wish are set by the test.
class TTestPage : public TNodFolder {
  BRIXY_NOD_CLASS(TTestPage)

 public:
  void HtmlPage(THTMLBuffer& page) override {
    // Reads the posted commands (which applies posted node values).
    page.LastCommand();
    page.BeginRaw();
    page.WriteText("page:" + std::string(GetName().View()) + ":" + std::to_string(page.Arg) +
                   ":" + (page.CanEdit ? "edit" : "view"));
    page.EndRaw();
    // The page gives its time and cross-origin wish only while it is being written, so the
    // dispatcher can act on them only after this method returns.
    page.LastModified = modified;
    page.CorsAnswer = cors;
  }
  // Zero means the page declares no time; a conditional request is then answered in full.
  int32_t modified = 0;
  bool cors = false;

 protected:
  TTestPage() = default;
};
BRIXY_NOD_CLASS_DEFINE(TTestPage, TNodFolder)

// A page that answers programs (as the web service does).
class TTestProgramPage : public TTestPage {
  // Adds no behaviour to TTestPage. A class of its own lets the test register it for programs
  // while plain TTestPage nodes keep the log-in answer.
  BRIXY_NOD_CLASS(TTestProgramPage)

 protected:
  TTestProgramPage() = default;
};
BRIXY_NOD_CLASS_DEFINE(TTestProgramPage, TTestPage)

class Dispatch : public ::testing::Test {
 protected:
  void SetUp() override {
    // The manual clock goes in before the tree is built, so nothing created below starts on real
    // time.
    KernelClock().SetSource(&clock);
    ClockTick();
    root = TNodRoot::CreateRoot();
    served = root->AddChild(TTestPage::StaticClass(), "Site", false);
    pub = static_cast<TTestPage*>(served->AddChild(TTestPage::StaticClass(), "Pub", false));
    priv = served->AddChild(TTestPage::StaticClass(), "Priv", false);
    outside = root->AddChild(TTestPage::StaticClass(), "Outside", false);
    // The full path is /Site/brix/RIA/Grph, but requests name it "/brix/RIA/Grph", because paths
    // are also resolved element by element from the served root.
    api = served->AddChild(TNodFolder::StaticClass(), "brix", false)
              ->AddChild(TNodFolder::StaticClass(), "RIA", false)
              ->AddChild(TTestPage::StaticClass(), "Grph", false);
    prop = pub->AddChild(TNodVarLong::StaticClass(), "P", false);
    connexion = root->AddChild(TNodFolder::StaticClass(), "Cnx", false);
    // Declared under the same property id the driver uses; a test changes the allowed list by
    // setting this node's text.
    origins = connexion->DeclareNamedChild(kHttpPropAllowedCORsOrigins,
                                           TNodPropString::StaticClass(), 0xB7,
                                           "AllowedCORsOrigins");
    root->RunTasks();
    // Outside is as open as Pub, so when a request for it fails, the cause is the confinement to
    // the served root and not an access level.
    for (TNod* n : {static_cast<TNod*>(pub), outside}) {
      n->SetViewLevel(0);
      n->SetEditLevel(0);
    }
    // Priv and the API node get no level of their own here. Requests in this fixture name no
    // session, so this level is what gets them refused.
    root->SetViewLevel(4);
  }
  void TearDown() override {
    // The tree goes first, while the clock it was built on is still installed. The clock is a
    // member of the fixture, so the kernel must let go of it before the fixture is destroyed.
    root.reset();
    KernelClock().SetSource(nullptr);
  }

  // Dispatches "METHOD path?query" and keeps the answer page.
  THttpDispatchResult Request(uint8_t method, std::string_view target,
                              std::string_view origin = "", int32_t if_modified_since = 0,
                              std::string_view body = "") {
    // A new buffer for each request, so no argument, query or text of an earlier one carries over.
    // It stays alive afterwards for the checks.
    page = std::make_unique<THTMLBuffer>();
    page->Method = method;
    // The request body and the answer share this buffer: what is put in here is input, and what
    // Body() reads after the dispatch is the answer.
    page->AppendStr(body);
    // Without a "?" q is npos, and substr(0, npos) takes the whole target as the path.
    // "/Site/Pub-3?X=1" gives the path "/Site/Pub-3" and the query "X=1"; the argument is left for
    // the dispatcher to split off.
    const size_t q = target.find('?');
    page->RequestPath = std::string(target.substr(0, q));
    if (q != std::string_view::npos) page->QueryText = NormalizeQueryText(target.substr(q + 1));
    THttpDispatchContext context;
    context.ServedRoot = served;
    context.Connexion = connexion;
    context.Origin = std::string(origin);
    context.IfModifiedSince = if_modified_since;
    return HttpDispatch(*page, context);
  }
  std::string Body() const { return std::string(page->View()); }

  TManualClockSource clock;
  TNodRootPtr root;
  // The node pointers below are borrowed from the tree and are valid only until root is reset.
  TNod* served = nullptr;
  TTestPage* pub = nullptr;
  TNod* priv = nullptr;
  TNod* outside = nullptr;
  TNod* api = nullptr;
  TNod* prop = nullptr;
  TNod* connexion = nullptr;
  TNod* origins = nullptr;
  std::unique_ptr<THTMLBuffer> page;
};

TEST(DispatchPaths, PathArgumentAndApiPaths) {
  struct Case {
    const char* request;
    const char* path;
    int32_t arg;
  };
  // The last element is cut at its first "-" and the number behind it is the argument: "/a-3-4"
  // gives 3 and drops "-4". A suffix that is no number, as in "/a-x", is still cut but gives 0,
  // and so does "/-5".
  const Case cases[] = {
      {"/a/b-3", "/a/b", 3}, {"/a/b", "/a/b", 0},   {"/-5", "/", 0},
      {"/a-x", "/a", 0},     {"/a-3-4", "/a", 3}, {"", "", 0},
  };
  for (const Case& c : cases) {
    std::string path;
    // Starts at -1 so that an expected 0 proves the function wrote it.
    int32_t arg = -1;
    SplitPathArg(c.request, path, arg);
    EXPECT_EQ(path, c.path) << c.request;
    EXPECT_EQ(arg, c.arg) << c.request;
  }
  EXPECT_TRUE(IsApiPath("/brix/RIA/Grph"));
  EXPECT_TRUE(IsApiPath("/WEB/api/x"));
  EXPECT_FALSE(IsApiPath("/x/brix/ria/"));  // beyond the first 10 characters
  EXPECT_FALSE(IsApiPath("/brix/SYN"));
}

TEST_F(Dispatch, NoPathLeavesTheServedRoot) {
  // A path may begin with the served root's own name or leave it out.
  EXPECT_EQ(ResolveWebPath(served, "/Site/Pub"), pub);
  EXPECT_EQ(ResolveWebPath(served, "/"), served);
  EXPECT_EQ(ResolveWebPath(served, "/Pub"), pub);  // element by element from the root
  for (const char* escape : {"/Outside", "/Site/../Outside", "/../Outside", "/:Outside",
                             "/Site/Pub/../../Outside", "/.Outside", "/..", "/%2E%2E/Outside"}) {
    // Decoded first, so "/%2E%2E/Outside" is tried as "/../Outside". Either no node or one inside
    // the root will do; the test does not fix which.
    TNod* found = ResolveWebPath(served, UrlDecode(escape));
    EXPECT_TRUE(found == nullptr || found->IsWithin(served)) << escape;
  }
  EXPECT_EQ(Request(kHttpGet, "/Outside").Status, 404);
  EXPECT_EQ(Body().find("page:Outside"), std::string::npos);
}

TEST_F(Dispatch, APageIsWrittenWithItsArgumentAndLevels) {
  const THttpDispatchResult r = Request(kHttpGet, "/Site/Pub-3?X=1");
  EXPECT_EQ(r.Status, 200);
  EXPECT_EQ(Body(), "page:Pub:3:edit");
  // The caller owns the page and may free it at once, so the dispatcher must not leave it set as
  // the current one.
  EXPECT_EQ(CurrentPageBuffer(), nullptr);
  EXPECT_TRUE(r.AllowOrigin.empty());
}

TEST_F(Dispatch, AnUnknownPathAnswers404WithThePathEscaped) {
  // Said in the user's language, the title too.
  SetLanguage(kLangFrench);
  EXPECT_EQ(Request(kHttpGet, "/Site/No<b>").Status, 404);
  EXPECT_NE(Body().find("Introuvable&nbsp;(404)&nbsp;&quot;/Site/No&lt;b&gt;&quot;"),
            std::string::npos)
      << Body();
  EXPECT_NE(Body().find("<title>Introuvable</title>"), std::string::npos) << Body();
  EXPECT_EQ(Body().find("Not Found"), std::string::npos) << Body();
  SetLanguage(kLangEnglish);
  EXPECT_EQ(Request(kHttpGet, "/Site/No<b>").Status, 404);
  // The answer is already composed, so this does not change it. Switching back comes before the
  // ASSERT below, which could otherwise leave the test with English still set.
  SetLanguage(kLangFrench);
  EXPECT_NE(Body().find("Not&nbsp;Found&nbsp;(404)&nbsp;&quot;/Site/No&lt;b&gt;&quot;"),
            std::string::npos)
      << Body();
  EXPECT_EQ(Body().find("No<b>"), std::string::npos);
  // The line stands in a fieldset whose legend is picture 8464, and the
  // page ends closed.
  const size_t fieldset = Body().find("<fieldset");
  ASSERT_NE(fieldset, std::string::npos) << Body();
  const size_t legend = Body().find("<legend>", fieldset);
  EXPECT_NE(Body().find(LibFileURL(8464), legend), std::string::npos) << Body();
  EXPECT_LT(Body().find("</fieldset>"), Body().find("</body></html>"));
}

TEST_F(Dispatch, ARefusedPageIsNotWritten) {
  const THttpDispatchResult r = Request(kHttpGet, "/Site/Priv-2");
  EXPECT_NE(r.Status, 200);
  EXPECT_EQ(Body().find("page:Priv"), std::string::npos);
  // The argument belonged to the refused page, so the page that answers instead must not receive
  // it. The whole requested path, "-2" included, is kept in LINK.
  EXPECT_EQ(page->Arg, 0);
  EXPECT_EQ(page->GetQueryParamStr("LINK"), "/Site/Priv-2");
}

TEST_F(Dispatch, ARefusedApiPathAnswers410AndOptionsTheCrossOriginLinesOnly) {
  origins->SetText("http://a|http://b");
  THttpDispatchResult r = Request(kHttpGet, "/brix/RIA/Grph", "http://b");
  EXPECT_EQ(r.Status, 410);
  EXPECT_EQ(Body(), "");
  // The refusal still carries the cross-origin lines; without them a browser hides even the status
  // from the calling script.
  EXPECT_EQ(r.AllowOrigin, "http://b");
  EXPECT_TRUE(r.Credentials);
  // A browser's preflight carries no credentials, so it has to succeed even where the request
  // itself would be refused.
  r = Request(kHttpOptions, "/brix/RIA/Grph", "http://b");
  EXPECT_EQ(r.Status, 200);
  EXPECT_EQ(Body(), "");
  EXPECT_EQ(r.AllowOrigin, "http://b");
}

// A program is told 401 with nothing else (no log-in page to follow); a
// user with the level gets the page.
TEST_F(Dispatch, ARefusedProgramPageAnswers401) {
  // Registration goes by class, so Priv, a plain TTestPage, is not affected.
  RegisterProgramNodeClass(TTestProgramPage::StaticClass());
  TNod* program = served->AddChild(TTestProgramPage::StaticClass(), "Service", false);
  root->RunTasks();
  program->SetViewLevel(2);
  THttpDispatchResult r = Request(kHttpGet, "/Site/Service?BIN=x");
  EXPECT_EQ(r.Status, 401);
  EXPECT_EQ(Body(), "");
  r = Request(kHttpPost, "/Site/Service", "", 0, "x=1");
  EXPECT_EQ(r.Status, 401);
  EXPECT_EQ(Body(), "");
  r = Request(kHttpOptions, "/Site/Service");
  EXPECT_EQ(r.Status, 200);
  // Other pages keep the log-in answer.
  r = Request(kHttpGet, "/Site/Priv-2");
  EXPECT_NE(r.Status, 401);
  program->SetViewLevel(0);
  r = Request(kHttpGet, "/Site/Service");
  EXPECT_EQ(r.Status, 200);
  EXPECT_NE(Body().find("page:Service"), std::string::npos) << Body();
}

TEST_F(Dispatch, CrossOriginLinesOnlyForAnExactEntry) {
  pub->cors = true;
  struct Case {
    const char* list;
    const char* origin;
    const char* allowed;
    bool credentials;
  };
  const Case cases[] = {
      {"http://a|http://b", "http://b", "http://b", true},
      {"http://a|http://b", "http://c", "", false},
      {"http://a|*", "http://evil", "", false},
      {"*", "http://evil", "*", false},
      {"", "http://a", "", false},
      {"http://a", "", "", false},
  };
  for (const Case& c : cases) {
    origins->SetText(c.list);
    const THttpDispatchResult r = Request(kHttpGet, "/Site/Pub", c.origin);
    EXPECT_EQ(r.AllowOrigin, c.allowed) << c.list << " " << c.origin;
    EXPECT_EQ(r.Credentials, c.credentials) << c.list << " " << c.origin;
  }
}

TEST_F(Dispatch, NotModifiedSinceTheRequestsTime) {
  pub->modified = 1000;
  EXPECT_EQ(Request(kHttpGet, "/Site/Pub", "", 1000).Status, 304);
  // The page's time is known only once HtmlPage has run, so the text it wrote has to be dropped
  // again for a 304.
  EXPECT_EQ(Body(), "");
  EXPECT_EQ(Request(kHttpGet, "/Site/Pub", "", 1200).Status, 304);
  EXPECT_EQ(Request(kHttpGet, "/Site/Pub", "", 999).Status, 200);
  EXPECT_EQ(Body(), "page:Pub:0:edit");
  pub->modified = 0;
  EXPECT_EQ(Request(kHttpGet, "/Site/Pub", "", 1000).Status, 200);
}

TEST_F(Dispatch, AGetChangesNothing) {
  prop->SetLong(1);
  for (uint8_t method : {kHttpGet, kHttpHead, kHttpOptions}) {
    // The query names a node value and a return path together: the value must be ignored while
    // BACK is still honoured.
    Request(method, "/Site/Pub?:Site.Pub.P=5&BACK=/Site-2");
    EXPECT_EQ(prop->AsLong(), 1);
    EXPECT_EQ(page->BackRef, "/Site-2");
    // Nor does a body sent with it.
    Request(method, "/Site/Pub", "", 0, ":Site.Pub.P=6&BP_12=1");
    EXPECT_EQ(prop->AsLong(), 1);
    // The deletion argument is an ordinary page request.
    Request(method, "/Site/Pub-32767");
    EXPECT_EQ(ResolveWebPath(served, "/Site/Pub"), pub);
    EXPECT_FALSE(pub->DeletePending());
  }
  // The same query by POST does set the value, which shows that the method alone held it back
  // above. This request has no session and needs no token.
  Request(kHttpPost, "/Site/Pub?:Site.Pub.P=5");
  EXPECT_EQ(prop->AsLong(), 5);
  // Posted values take effect when the page calls LastCommand, so this also depends on HtmlPage
  // making that call.
  Request(kHttpPost, "/Site/Pub", "", 0, ":Site.Pub.P=6&BP_12=1");
  EXPECT_EQ(prop->AsLong(), 6);
}

}  // namespace
