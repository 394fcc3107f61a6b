// Short messages through a cellular router's web API: the router agent's
// action and the protocol 55 session against the router stub of
// tests/peers (Python's http.server) on loopback: log-in, the outbox with
// the token, log-out; the router's refusals (HTTP 401 with
// {"code":401,"status":"fail"}, a refused outbox, a refused log-out), an
// answer whose body comes in a second piece, and one that announces 10 MB.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "alarms/paging/paging_agent_fixture.h"
#include "alarms/paging/router_sms.h"
#include "alarms/paging/router_sms_agent.h"
#include "links/core/link_runtime.h"

namespace {

using namespace paging_test;

class RouterSmsPeerTest : public PagingAgentFixture {
 protected:
  void SetUp() override {
    PagingAgentFixture::SetUp();
    RegisterRouterSmsAgent();
  }
};

TEST_F(RouterSmsPeerTest, TheRoutersAnswersDecideTheMessage) {
  struct Case {
    const char* modes;
    const char* password;  // the connection's
    bool sms;              // the outbox took a message
    bool delivered;        // the user's cursor passed the event
    bool logout;
  };
  const std::vector<Case> cases = {
      {"", "pa ss&word", true, true, true},
      {"split", "pa ss&word", true, true, true},
      // The message went out: a refused log-out does not send it again.
      {"nologout", "pa ss&word", true, true, true},
      {"refuse", "pa ss&word", true, false, true},
      {"", "wrong", false, false, false},
      {"big", "pa ss&word", false, false, false},
  };
  std::string trace;
  SetNetTraceHook([&](TNodNet*, uint8_t, TNod*, int, std::string_view text) {
    trace += text;
    trace += '\n';
  });
  lan->SetMonitor(true);
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.modes) + " " + c.password);
    TPeerProcess peer("router_api.py", std::string("0 admin 'pa ss&word' ") + c.modes);
    ASSERT_TRUE(RunUntil([&] { return peer.Port() != 0 || peer.Done(); }, 20000));
    auto* cnx = AddTcp("Router" + std::to_string(++n), kProtocolRouterSms, kCnxModeCustomer,
                       peer.Port(), false);
    cnx->PropertyNode(kRouterPropUsername)->SetText("admin");
    cnx->PropertyNode(kRouterPropPassword)->SetText(c.password);
    cnx->SetBoolean(true);
    auto* agent =
        NodCast<TNodAgentTAMultitechSMS>(folder->NewAgent(TNodAgentTAMultitechSMS::StaticClass()));
    ASSERT_NE(agent, nullptr);
    TVODRecord tmpl;
    MakeValueString(tmpl, "^4: ^5 \"\xE9t\xE9\"");
    ASSERT_TRUE(agent->SetProperty(kRouterAgentPropHyperText, tmpl));
    NodCast<TNodAlias>(agent->PropertyNode(kRouterAgentPropConnexion))->SetTargetPath(cnx->FullPath());
    agent->SetBoolean(true);
    TNodUser* bob = NewUser(agent, "+33 6\t12");
    const int32_t id = AddEvent("Overheat");
    RunUntil([&] { return bob->LastEventIdTx() >= id || peer.Done(); }, 60000);
    RunUntil([&] { return peer.Done(); }, 30000);
    const std::string log = peer.Output();
    EXPECT_EQ(Has(log, "GET /api/login?username=admin&password="), true) << log;
    // The tab became a blank, the accents their letters, the quotes escaped.
    EXPECT_EQ(Has(log, "SMS: +33 6 12|Pump #1: Overheat \"ete\"\n"), c.sms) << log;
    EXPECT_EQ(Has(log, "GET /api/sms/outbox?data=%7B%22recipients%22%3A%20%5B%22%2B33%206%2012"), c.sms)
        << log;
    EXPECT_EQ(Has(log, "&method=POST"), c.sms) << log;
    EXPECT_EQ(Has(log, "GET /api/logout?token=tok%22en%5C1"), c.logout) << log;
    EXPECT_EQ(bob->LastEventIdTx() >= id, c.delivered) << log;
    agent->SetBoolean(false);
    cnx->SetBoolean(false);
    RunFor(1000);
    TNod::Free(agent);
    TNod::Free(bob);
  }
  // The password goes in the log-in query, never into a trace.
  EXPECT_NE(trace.find("GET /api/login?username=admin&password=****"), std::string::npos) << trace;
  EXPECT_EQ(trace.find("pa%20ss"), std::string::npos) << trace;
  EXPECT_EQ(trace.find("pa ss"), std::string::npos) << trace;
  lan->SetMonitor(false);
  SetNetTraceHook(nullptr);
}

// The station has no TLS: a router on port 443 gets nothing, and the
// journal and the action say why.
TEST_F(RouterSmsPeerTest, ARouterOnPort443IsRefusedAndTheJournalSaysWhy) {
  auto* cnx = AddTcp("Router443", kProtocolRouterSms, kCnxModeCustomer, 443, false);
  cnx->PropertyNode(kRouterPropUsername)->SetText("admin");
  cnx->PropertyNode(kRouterPropPassword)->SetText("pw");
  cnx->SetBoolean(true);
  auto* agent =
      NodCast<TNodAgentTAMultitechSMS>(folder->NewAgent(TNodAgentTAMultitechSMS::StaticClass()));
  NodCast<TNodAlias>(agent->PropertyNode(kRouterAgentPropConnexion))->SetTargetPath(cnx->FullPath());
  agent->SetBoolean(true);
  TNodUser* bob = NewUser(agent, "+3361");
  const int32_t before = jrnl->LastId();
  const int32_t id = AddEvent("Overheat");
  RunFor(5000);
  EXPECT_LT(bob->LastEventIdTx(), id);
  EXPECT_EQ(cnx->Status(), 0);  // never connected
  bool said = false;
  for (int32_t n = before + 1; n <= jrnl->LastId(); ++n) {
    JrnlEvent ev;
    if (jrnl->GetEvent(ev, n) && ev.StatusText.Str().find("443") != std::string::npos) said = true;
  }
  EXPECT_TRUE(said);
  agent->SetBoolean(false);
}

TEST(RouterSms, RequestsAndAnswers) {
  TSmsRecord sms;
  sms.Phone = "+33 6";
  sms.Text = "a\"b";
  EXPECT_EQ(RouterTarget(kRouterSubmit, "u", "p", "T", sms),
            "/api/sms/outbox?data=" + RouterUrlEncode("{\"recipients\": [\"+33 6\"], \"message\": \"a\\\"b\"}") +
                "&token=T&method=POST");
  EXPECT_NE(RouterTarget(kRouterSubmit, "u", "p", "T", sms).find("%2B33%206"), std::string::npos);
  EXPECT_EQ(RouterTarget(kRouterLogin, "", "p", "", sms), "");
  EXPECT_EQ(RouterTarget(kRouterLogin, "u", "", "", sms), "");
  EXPECT_EQ(RouterTarget(kRouterLogout, "u", "p", "", sms), "");
  EXPECT_EQ(RouterMessageJson("1", "\xE9"), "{\"recipients\": [\"1\"], \"message\": \"\\u00E9\"}");
  struct Case {
    int32_t http;
    const char* body;
    bool usable, success;
    const char* token;
  };
  const std::vector<Case> cases = {
      {200, R"({"code":200,"status":"success","result":{"token":"a\"b","timestamp":"x"}})", true, true, "a\"b"},
      {401, R"({"code":401,"status":"fail"})", true, false, ""},
      {200, R"({"code":401,"status":"success"})", true, false, ""},
      {500, R"({"code":200,"status":"success"})", true, false, ""},
      {200, R"({"status":"success"})", false, false, ""},
      {200, R"({"code":200,"status":"success")", false, false, ""},
      {200, R"({"code":200,"status":"succ\u0065ss","token":"t"})", true, true, "t"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    const TRouterAnswer a = RouterReadAnswer(c.http, c.body);
    EXPECT_EQ(a.usable, c.usable);
    EXPECT_EQ(a.success, c.success);
    EXPECT_EQ(a.token, c.token);
  }
}

}  // namespace
