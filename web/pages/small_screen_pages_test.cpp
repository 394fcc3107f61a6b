// The small-screen page through the request reader and the dispatcher: a
// "Windows CE" browser (or a query with "PPCScreen") asking for the station
// root gets the TNodPPC page; its choices are kept only from tokened posts.
#include "web/pages/small_screen_pages.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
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

}  // namespace
