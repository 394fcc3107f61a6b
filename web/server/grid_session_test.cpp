// A grid page served through the HTTP dispatcher with real web sessions:
// the page chosen, the page size fitted to the window and the search text
// are found again by the next requests of the same session and by no other
// session; a search posted without the session's token is not taken.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "web/controls/grid.h"
#include "web/controls/grid_test_support.h"
#include "web/server/http_dispatch.h"
#include "web/server/session_test_tree.h"
#include "web/toolkit/html_text.h"

namespace {
using namespace grid_test;

// A node whose page is one grid of 100 numbered rows.
class TGridPage : public TNodFolder {
  BRIXY_NOD_CLASS(TGridPage)

 public:
  void HtmlPage(THTMLBuffer& page) override {
    // Freed with the page's controls when the page ends.
    auto* grid = new TRowGrid(&page, this, &rows, 0);
    grid->EnableSearch();  // before the posted body goes
    grid->Prepare();
    page.Clear();
    page.BeginPage("Lists", 18, false, 3);
    grid->Render();
    page_key = grid->PageKey;
    search_key = grid->SearchKey;
    last_page = grid->CurPage;
    page_size = grid->PageSize;
    shown = grid->written;
  }

  std::vector<TRow> rows;
  std::string page_key, search_key;
  int32_t last_page = -1, page_size = 0;
  std::vector<std::string> shown;

 protected:
  TGridPage() {
    for (int i = 0; i < 100; ++i) rows.push_back({"R" + std::to_string(i), i, "G"});
  }
};
BRIXY_NOD_CLASS_DEFINE(TGridPage, TNodFolder)

class GridSessionTest : public session_test::SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    lists = static_cast<TGridPage*>(root->AddChild(TGridPage::StaticClass(), "Lists", false));
    root->ApplyAction(kActStart);
    lists->SetViewLevel(1);
    lists->SetEditLevel(1);
    session = folder->CreateSession(Admin())->Id();
    other = folder->CreateSession(Admin())->Id();
  }
  // One request of a session as the driver hands it over.
  int16_t Get(uint32_t id, std::string_view query) { return Send(id, kHttpGet, query, {}); }
  int16_t Send(uint32_t id, uint8_t method, std::string_view query, std::string_view body) {
    auto page = Request("/Lists", query, method);
    page->WriteMarkup(body);
    THttpDispatchContext context;
    context.ServedRoot = root.get();
    context.SessionId = id;
    const int16_t status = HttpDispatch(*page, context).Status;
    answer = std::string(page->View());
    return status;
  }
  std::string Token(uint32_t id) { return folder->SessionToken(id); }

  TGridPage* lists = nullptr;
  uint32_t session = 0, other = 0;
  std::string answer;
};

TEST_F(GridSessionTest, StateKeptAcrossRequestsOfOneSession) {
  // The window is reported once: 700 px gives 24 rows, one less for the
  // search row.
  ASSERT_EQ(Get(session, "SCD=900,700"), 200);
  EXPECT_EQ(lists->page_size, 23);
  EXPECT_EQ(lists->shown.front(), "R0");
  const std::string key = lists->page_key;
  // The pager's link to the next page.
  const std::string next = "/VSID" + IntToTextPadded(int32_t(session), 10) +
                           "/Lists?SCD=900%2C700&amp;" + key + "=1&amp;";
  EXPECT_NE(answer.find("href=\"" + next + "\""), std::string::npos) << answer;

  ASSERT_EQ(Get(session, key + "=2"), 200);
  EXPECT_EQ(lists->last_page, 2);
  EXPECT_EQ(lists->shown.front(), "R46");

  // A plain request of the same session: same page, same fitted size.
  ASSERT_EQ(Get(session, ""), 200);
  EXPECT_EQ(lists->last_page, 2);
  EXPECT_EQ(lists->page_size, 23);
  EXPECT_EQ(lists->shown.front(), "R46");

  // Another session has its own state.
  ASSERT_EQ(Get(other, ""), 200);
  EXPECT_EQ(lists->last_page, 0);
  EXPECT_EQ(lists->page_size, 20);
  EXPECT_EQ(lists->shown.front(), "R0");
}

TEST_F(GridSessionTest, SearchPostedWithTheTokenIsKeptForTheSession) {
  ASSERT_EQ(Get(session, ""), 200);
  const std::string search = lists->search_key;
  // Without the token the body is dropped: nothing is searched.
  ASSERT_EQ(Send(session, kHttpPost, "", search + "=R9&BP_12="), 200);
  EXPECT_EQ(lists->shown.size(), 20u);
  // With it the text is kept: R9 and R90..R99.
  ASSERT_EQ(Send(session, kHttpPost, "", search + "=R9&BP_12=&VTOK=" + Token(session)), 200);
  EXPECT_EQ(lists->shown.size(), 11u);
  ASSERT_EQ(Get(session, ""), 200);
  EXPECT_EQ(lists->shown.size(), 11u);
  EXPECT_NE(answer.find("value=\"R9\""), std::string::npos);
  ASSERT_EQ(Get(other, ""), 200);
  EXPECT_EQ(lists->shown.size(), 20u);
  // The cancel button clears it.
  ASSERT_EQ(Send(session, kHttpPost, "", "BP_10.x=1&BP_10.y=1&VTOK=" + Token(session)), 200);
  ASSERT_EQ(Get(session, ""), 200);
  EXPECT_EQ(lists->shown.size(), 20u);
}

TEST_F(GridSessionTest, APageBeyondTheRowsIsPulledBackForTheSession) {
  ASSERT_EQ(Get(session, ""), 200);
  const std::string key = lists->page_key;
  ASSERT_EQ(Get(session, key + "=4"), 200);
  EXPECT_EQ(lists->last_page, 4);
  ASSERT_EQ(Send(session, kHttpPost, "", lists->search_key + "=R1&VTOK=" + Token(session)), 200);
  EXPECT_EQ(lists->last_page, 0);  // 11 rows: one page
  ASSERT_EQ(Get(session, ""), 200);
  EXPECT_EQ(lists->last_page, 0);
}

}  // namespace
