#include <gtest/gtest.h>

#include <regex>

#include "kernel/lib/number_text.h"
#include "tree/values/variables.h"
#include "web/server/session_test_tree.h"
#include "web/toolkit/html_text.h"

using session_test::SessionFixture;

namespace {

class SessionPages : public SessionFixture {
 protected:
  // The folder page with the argument, for a request bound to the session,
  // with a posted body (the session's token added when asked).
  std::string Page(int32_t arg, uint32_t session, std::string body = {},
                   std::string_view query = {}, bool token = true) {
    auto page = Request("/System/Session-" + std::to_string(arg), query,
                        body.empty() ? kHttpGet : kHttpPost);
    page->Arg = arg;
    EXPECT_TRUE(page->AttachSession(session));
    if (!body.empty() && token) body += "&VTOK=" + page->SessionToken();
    page->AppendStr(body);
    page->ScanRequest();
    page->GuardPostedValues();
    SetCurrentPageBuffer(page.get());
    folder->HtmlPage(*page);
    page->EndPage();
    SetCurrentPageBuffer(nullptr);
    return std::string(page->View());
  }
};

TEST_F(SessionPages, TheListNamesSessionsByKeyNeverById) {
  TSessionItem* mine = folder->CreateSession(Admin());
  TSessionItem* other = folder->CreateSession(Admin());
  const std::string html = Page(2, mine->Id());
  EXPECT_EQ(html.find(IntToTextPadded(int32_t(other->Id()), 10)), std::string::npos);
  EXPECT_EQ(html.find(IntToText(int32_t(other->Id()))), std::string::npos);
  EXPECT_NE(html.find("value=\"" + IntToText(int32_t(other->ListKey())) + "\""), std::string::npos);
  // No kill button for the viewer's own session.
  EXPECT_EQ(html.find("value=\"" + IntToText(int32_t(mine->ListKey())) + "\""), std::string::npos);
}

TEST_F(SessionPages, EndingSessionsIsPostedWithTheTokenByAManager) {
  TNodUser* guest = NewUser("Guest", kUserLevelUser, "pw");
  TSessionItem* admin = folder->CreateSession(Admin());
  TSessionItem* victim = folder->CreateSession(Admin());
  TSessionItem* low = folder->CreateSession(guest);
  const uint32_t victim_id = victim->Id();
  const uint32_t low_id = low->Id();
  // The command's fields posted, or in a link's query with the token.
  const auto send = [&](std::string fields) {
    return [this, fields](uint32_t id, uint8_t method, bool token) {
      const std::string vtok = token ? "&VTOK=" + folder->SessionToken(id) : std::string();
      if (method == kHttpGet) {
        Page(2, id, {}, fields + vtok);
      } else {
        Page(2, id, fields, {}, token);
      }
    };
  };
  // Neither a link, nor a post without the token, nor a user below
  // installer level.
  session_test::ExpectOnlyTokenedPostApplies(
      admin->Id(), low_id, send("SessKill=" + IntToText(int32_t(victim->ListKey()))), [&] {
        const bool ended = FindSessionEntry(victim_id) == nullptr;
        EXPECT_EQ(folder->SessionCount(), ended ? 2u : 3u);
        return ended;
      });
  // Button 15 ends every other session.
  session_test::ExpectOnlyTokenedPostApplies(admin->Id(), low_id, send("BP_15=x"), [&] {
    EXPECT_NE(FindSessionEntry(admin->Id()), nullptr);
    const bool ended = FindSessionEntry(low_id) == nullptr;
    EXPECT_EQ(folder->SessionCount(), ended ? 1u : 2u);
    return ended;
  });
}

size_t Occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_F(SessionPages, TheListsAreGridsOfTwentyRowsAPage) {
  TSessionItem* mine = folder->CreateSession(Admin());
  for (int i = 0; i < 24; ++i) folder->CreateSession(Admin());
  std::string html = Page(2, mine->Id());
  // 25 sessions: the title counts them, the first page shows 20 rows, each
  // with its variables tool, and a pager leads on.
  EXPECT_NE(html.find(HtmlEscapeText("Session (25)")), std::string::npos);
  EXPECT_EQ(Occurrences(html, HtmlEscapeText("See the session variables")), 20u);
  EXPECT_NE(html.find("GP_"), std::string::npos) << "pager link";
  for (const char* caption : {"User", "Begin", "Refresh", "User action", "Duration",
                              "Temporizing"})
    EXPECT_NE(html.find(HtmlEscapeText(caption)), std::string::npos) << caption;
  // The tabs in the station's language (French here).
  for (const char* tab : {">Liste</Font>", ">Enregistrement</Font>"})
    EXPECT_NE(html.find(tab), std::string::npos) << tab;
  // The list reloads every 10 s; a manager may end the other sessions.
  EXPECT_NE(html.find("CONTENT=\"10; URL="), std::string::npos);
  EXPECT_NE(html.find("BP_15"), std::string::npos);
  EXPECT_EQ(Occurrences(html, "name=\"SessKill\""), 19u) << "none for the viewer's own";

  // A user (level 1) sees the list without any end tool or button.
  TNodUser* guest = NewUser("Guest", kUserLevelUser, "pw");
  html = Page(2, folder->CreateSession(guest)->Id());
  EXPECT_EQ(html.find("SessKill"), std::string::npos);
  EXPECT_EQ(html.find("BP_15"), std::string::npos);

  // Recordings from the last to the first; the delete tool for level 4.
  for (const char* name : {"SR20261201~txt", "SR20261213~txt"})
    ASSERT_NE(folder->AddChild(TNodVarBLOBText::StaticClass(), name, true), nullptr);
  html = Page(3, mine->Id());
  const size_t last = html.find("SR20261213");
  ASSERT_NE(last, std::string::npos) << html;
  EXPECT_LT(last, html.find("SR20261201"));
  EXPECT_EQ(Occurrences(html, "KillConf"), 2u);
  EXPECT_TRUE(std::regex_search(html, std::regex("BP_2[^0-9]"))) << "remove all the recordings";
  TNodUser* installer = NewUser("Inst", kUserLevelInstaller, "pw");
  html = Page(3, folder->CreateSession(installer)->Id());
  EXPECT_NE(html.find("SR20261213"), std::string::npos);
  EXPECT_EQ(html.find("KillConf"), std::string::npos);
}

TEST_F(SessionPages, VariablesPageShowsAndExports) {
  TSessionItem* mine = folder->CreateSession(Admin());
  mine->SetVar("GP_1", "<3>");
  const std::string query = "ID=" + IntToText(int32_t(mine->ListKey()));
  std::string html = Page(5, mine->Id(), {}, query);
  EXPECT_NE(html.find("GP_1=&lt;3&gt;"), std::string::npos) << html;
  auto page = Request("/System/Session-5", query, kHttpPost);
  page->Arg = 5;
  ASSERT_TRUE(page->AttachSession(mine->Id()));
  page->AppendStr("BP_25=x&VTOK=" + page->SessionToken());
  page->ScanRequest();
  SetCurrentPageBuffer(page.get());
  folder->HtmlPage(*page);
  SetCurrentPageBuffer(nullptr);
  EXPECT_EQ(page->View(), "GP_1=<3>\r");
  EXPECT_NE(page->DownloadName.find("Session_Admin.Txt"), std::string::npos);
  // Another user's variables are not shown below installer level.
  TNodUser* bob = NewUser("Bob", kUserLevelUser, "pw");
  TSessionItem* his = folder->CreateSession(bob);
  html = Page(5, his->Id(), {}, query);
  EXPECT_EQ(html.find("GP_1"), std::string::npos);
}

}  // namespace
