// The trace ring's page through the dispatcher with real sessions: the rows
// (kind colours and pictures, control codes as pictures or "\x" escapes),
// newest first and at most 50, the text export as a download, clear and
// automatic refresh taken only from a tokened POST at the owner's edit
// level, and an empty page for an owner without ring.
#include "web/pages/net_monitor_page.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kernel/host/host_loop.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/link_params.h"
#include "links/core/links_test_support.h"
#include "links/core/net_monitor.h"
#include "links/core/net_trace.h"
#include "web/pages/net_pages.h"
#include "web/pages/page_registry.h"
#include "web/server/http_dispatch.h"
#include "web/pages/net_page_test_fixture.h"
#include "web/server/session_test_tree.h"
#include "web/toolkit/html_text.h"

namespace {

// Sections of the test network that mark the trace page.
class TMarkSections : public TNetPageSections {
 public:
  void MonitorPageHook(TNodNet&, THTMLBuffer& page) const override {
    page.WriteMarkup("<p>HookMark</p>");
  }
};

// The markup of a built-in picture as the page toolkit writes it.
std::string Img(uint32_t picture) {
  THTMLBuffer page;
  page.WriteLibImage(picture);
  return std::string(page.View());
}

class NetMonitorPageTest : public net_page_test::NetPageFixture {
 protected:
  void SetUp() override {
    NetPageFixture::SetUp();
    static const TMarkSections mark;
    RegisterNetPageSections(links_test::TTestNet::StaticClass(), &mark);
    SetNetTraceOn(true);

    net = NodCast<links_test::TTestNet>(
        root->AddChild(links_test::TTestNet::StaticClass(), "Fake", true));
    ASSERT_NE(net, nullptr);
    cnx = NodCast<links_test::TTestConnexion>(
        net->AddChild(links_test::TTestConnexion::StaticClass(), "Line", true));
    ASSERT_NE(cnx, nullptr);
    SetLevels(net, cnx);
    net->SetMonitor(true);
    ASSERT_NE(net->TraceRing(), nullptr);
    root->AssignMissingIDs();
    OpenSessions(NewUser("Low", kUserLevelUser, "pw"));
    guest = folder->CreateSession(NewUser("Guest", kUserLevelGuest, "pw"))->Id();
  }
  void TearDown() override {
    RegisterNetPageSections(links_test::TTestNet::StaticClass(), nullptr);
    last.reset();
    NetPageFixture::TearDown();
  }
  // A request through the dispatcher; the answer stays in last and answer.
  int16_t Send(uint32_t id, uint8_t method, std::string_view path, std::string_view body,
               bool token) {
    last = Request(path, {}, method);
    last->WriteMarkup(token ? WithToken(id, body) : std::string(body));
    return Dispatch(id, *last);
  }
  std::string Path(const TNod* node, int32_t tab) const {
    return node->WebPath() + "-" + std::to_string(tab);
  }
  bool Has(std::string_view text) const { return answer.find(text) != std::string::npos; }
  size_t CountOf(std::string_view text) const {
    size_t n = 0;
    for (size_t at = answer.find(text); at != std::string::npos; at = answer.find(text, at + 1))
      ++n;
    return n;
  }
  // The rows a ring writes for its newest count lines.
  static std::string Lines(const TNetMonitor& ring, int32_t count) {
    THTMLBuffer page;
    NetMonitorHtmlLines(ring, page, count);
    return std::string(page.View());
  }

  links_test::TTestNet* net = nullptr;
  links_test::TTestConnexion* cnx = nullptr;
  uint32_t guest = 0;
  std::unique_ptr<THTMLBuffer> last;
};

TEST_F(NetMonitorPageTest, DataCellShowsControlCodesAsPicturesOrEscapes) {
  struct Case {
    std::string text;
    std::string cell;
  };
  const std::string bs = "&#92;";  // a backslash as the page writes it
  const Case cases[] = {
      {"AB", "AB"},
      {"a b", "a&nbsp;b"},
      {"<&>\"", "&lt;&amp;&gt;&quot;"},
      {"R\xE9seau", "R\xE9seau"},             // accented letters kept
      {"\x81", bs + "x81"},                   // undefined in Windows-1252
      {"\x1F\x7F", bs + "x1F\x7F"},
      {std::string("x\0y", 3), "x" + Img(2391677) + "y"},
      {"\x02\x03\x05", Img(2391940) + Img(2392008) + Img(2391870)},
      {"\t\n\r", Img(2391746) + Img(2391619) + Img(2391560)},
      {"\x1B[0m", Img(2391803) + "[0m"},
      {"\x8D", bs + "x8D"},
      {"\\x", bs + "x"},                      // a backslash of the text itself
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cell);
    TNetMonitor ring(net);
    ring.Add(kTraceRx, c.text);
    const std::string out = Lines(ring, 1);
    EXPECT_NE(out.find("<td>" + c.cell + "</td></tr>"), std::string::npos) << out;
  }
}

TEST_F(NetMonitorPageTest, RowsTakeTheKindsColourPictureAndTime) {
  struct Case {
    uint8_t kind;
    const char* colour;
    uint32_t picture;
  };
  const Case cases[] = {
      {kTraceTx, "#00FFFF", 2390789},   {kTraceRx, "#80FF80", 2390875},
      {kTraceError, "#FF8080", 2390963}, {kTraceEvent, "#FFFF80", 2391039},
      {9, "#FF8080", 2390963},  // an unknown kind reads as an error
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.kind));
    TNetMonitor ring(net);
    ring.Add(c.kind, "x");
    const std::string out = Lines(ring, 1);
    EXPECT_NE(out.find("<tr bgcolor=" + std::string(c.colour) + "><td>" + Img(c.picture) +
                       "</td><td>" + FormatSecs(ring.Slot(0).Time, 6) + "</td>"),
              std::string::npos)
        << out;
  }
}

TEST_F(NetMonitorPageTest, PageShowsTheNewest50NewestFirst) {
  TNetMonitor* ring = net->TraceRing();
  for (int i = 0; i < 1005; ++i) ring->Add(kTraceTx, "L" + std::to_string(i) + ";");
  ASSERT_EQ(Send(viewer, kHttpGet, Path(net, kNetTabMonitor), {}, false), 200);
  EXPECT_EQ(CountOf("<tr bgcolor="), 50u);
  size_t previous = 0;
  for (int i = 1004; i >= 955; --i) {
    const size_t at = answer.find(">L" + std::to_string(i) + ";<");
    ASSERT_NE(at, std::string::npos) << i;
    EXPECT_GT(at, previous) << i;
    previous = at;
  }
  EXPECT_FALSE(Has(">L954;<"));
  EXPECT_TRUE(Has("Monitor&nbsp;of&nbsp;the&nbsp;network"));
  EXPECT_TRUE(Has("HookMark"));
  // The lines written directly: at most the 1000 the ring holds.
  THTMLBuffer page;
  NetMonitorHtmlLines(*ring, page, 5000);
  answer = std::string(page.View());
  EXPECT_EQ(CountOf("<tr bgcolor="), 1000u);
  // A ring not yet full: only its used slots.
  ring->Clear();
  ring->Add(kTraceEvent, "one");
  ring->Add(kTraceEvent, "two");
  ASSERT_EQ(Send(viewer, kHttpGet, Path(net, kNetTabMonitor), {}, false), 200);
  EXPECT_EQ(CountOf("<tr bgcolor="), 2u);
  EXPECT_LT(answer.find(">two<"), answer.find(">one<"));
}

TEST_F(NetMonitorPageTest, ExportDownloadsTheWholeRingAtTheViewLevel) {
  TNetMonitor* ring = net->TraceRing();
  for (int i = 0; i < 60; ++i) ring->Add(kTraceRx, "R" + std::to_string(i) + "\r");
  TBuffer expected;
  ASSERT_TRUE(ring->Export(expected));
  for (uint32_t session : {admin, viewer}) {
    SCOPED_TRACE(session);
    ASSERT_EQ(Send(session, kHttpPost, Path(net, kNetTabMonitor), "BP_25=1", true), 200);
    EXPECT_EQ(last->ContentCode, kContentTextPlain);
    const std::string& name = last->DownloadName;
    ASSERT_GT(name.size(), 11u);
    EXPECT_EQ(name.substr(10), " NetMonitor_Fake.Txt");  // after the date "yyyy_mm_dd"
    EXPECT_EQ(answer, expected.View());
    EXPECT_TRUE(Has("R0\\r\r"));
    EXPECT_FALSE(Has("<html"));
  }
  // Below the view level: no traffic handed out.
  Send(guest, kHttpPost, Path(net, kNetTabMonitor), "BP_25=1", true);
  EXPECT_TRUE(last->DownloadName.empty());
  EXPECT_FALSE(Has("R0\\r"));
  // A connection's ring is named after the connection.
  cnx->PropertyNode(kCnxPropMonitor)->SetBoolean(true);
  ASSERT_NE(cnx->TraceRing(), nullptr);
  ASSERT_EQ(Send(admin, kHttpPost, Path(cnx, kNetTabMonitor), "BP_25=1", true), 200);
  EXPECT_EQ(last->DownloadName.substr(10), " NetMonitor_Line.Txt");
  EXPECT_EQ(answer, "KIND\tTIME\tDATA\r");
}

TEST_F(NetMonitorPageTest, ClearAndRefreshOnlyByTokenedPostAtTheEditLevel) {
  TNetMonitor* ring = net->TraceRing();
  const std::string path = Path(net, kNetTabMonitor);
  // Export for every viewer, the changing buttons for editors only.
  const auto buttons = [&](const session_test::TTokenedPostCase& c) {
    EXPECT_TRUE(Has("BP_25"));
    EXPECT_EQ(Has("BP_26"), c.editor);
    EXPECT_EQ(Has("BP_27"), c.editor);
  };
  ring->Clear();
  ring->Add(kTraceEvent, "kept");
  ring->SetAutoRefresh(true);
  ExpectOnlyTokenedPostApplies(path, "BP_26=1", [&](const session_test::TTokenedPostCase& c) {
    const bool cleared = ring->UsedCount() == 0;
    EXPECT_EQ(ring->UsedCount(), cleared ? 0 : 1);
    EXPECT_EQ(Has(">kept<"), !cleared);
    EXPECT_TRUE(ring->AutoRefresh());
    buttons(c);
    return cleared;
  });
  ring->Add(kTraceEvent, "kept");
  ExpectOnlyTokenedPostApplies(path, "BP_27=1", [&](const session_test::TTokenedPostCase& c) {
    const bool stopped = !ring->AutoRefresh();
    // The page reloads itself only while automatic refresh is on.
    EXPECT_EQ(Has("HTTP-EQUIV=\"Refresh\" CONTENT=\"5;"), !stopped);
    EXPECT_EQ(ring->UsedCount(), 1);
    buttons(c);
    return stopped;
  });
  // Toggled back on by the editor.
  Send(admin, kHttpPost, path, "BP_27=1", true);
  EXPECT_TRUE(ring->AutoRefresh());
  EXPECT_TRUE(Has("HTTP-EQUIV=\"Refresh\" CONTENT=\"5;"));
}

TEST_F(NetMonitorPageTest, OwnerWithoutRingGivesAnEmptyPage) {
  cnx->PropertyNode(kCnxPropMonitor)->SetBoolean(true);
  ASSERT_NE(cnx->TraceRing(), nullptr);
  cnx->TraceRing()->Add(kTraceTx, "cnxline");
  ASSERT_EQ(Send(admin, kHttpGet, Path(cnx, kNetTabMonitor), {}, false), 200);
  EXPECT_TRUE(Has("Monitor&nbsp;of&nbsp;Connection"));
  EXPECT_TRUE(Has(">cnxline<"));
  EXPECT_FALSE(Has("HookMark"));

  cnx->PropertyNode(kCnxPropMonitor)->SetBoolean(false);
  net->SetMonitor(false);
  ASSERT_EQ(net->TraceRing(), nullptr);
  for (const TNod* owner : {static_cast<const TNod*>(net), static_cast<const TNod*>(cnx)}) {
    SCOPED_TRACE(owner->FullPath());
    ASSERT_EQ(Send(admin, kHttpPost, Path(owner, kNetTabMonitor), "BP_25=1", true), 200);
    EXPECT_TRUE(last->DownloadName.empty());
    EXPECT_FALSE(Has("Monitor"));
    EXPECT_FALSE(Has("<table"));
    EXPECT_FALSE(Has("BP_26"));
  }
}

}  // namespace
