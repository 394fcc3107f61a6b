// Arbitrary bytes as the posted body of a mail agent's page, after the
// session's token: the first byte picks the tab (parameters or format);
// the rest is the body (field paths of the connection, Gather and the
// templates, commands). A fresh tree for every input with the agent, a
// connection, Bob bound and one event queued for him; afterwards the
// subject rule must hold, the templates stay within their length, and the
// mail the action would build is a sound mail: its header lines hold no
// line break of a template's making.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "alarms/core/alarm_test_tree.h"
#include "alarms/mail/mail.h"
#include "alarms/mail/mail_action.h"
#include "alarms/mail/mail_agent.h"
#include "links/core/links_registry.h"
#include "links/core/links_test_support.h"
#include "tree/system/station_texts.h"
#include "web/pages/page_registry.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_session_store.h"
#include "web/toolkit/token_store_test_support.h"

namespace {

constexpr const char* kToken = "0123456789abcdef0123456789abcdef";

struct TTokenStore : page_test::TTokenStore {
  TTokenStore() : page_test::TTokenStore(1, kToken) {}
};

struct TSetup {
  TSetup() {
    alarm_test::RegisterAlarmTestClasses();
    RegisterLinksCoreClasses();
    RegisterMailAgents();
    InstallNodePageRegistry();
    RegisterTelePages();
    SetWebSessionStore(&store);
    StationTexts().SetMail("station@site.test");
  }
  TTokenStore store;
};

// The header block of a mail: every line a header of its own.
bool HeadersSound(const TMail& mail) {
  const std::string text(mail.View());
  const size_t end = text.find("\r\n\r\n");
  const std::string head = text.substr(0, end);
  for (size_t at = 0; at < head.size();) {
    const size_t eol = head.find("\r\n", at);
    const std::string line = head.substr(at, eol == std::string::npos ? eol : eol - at);
    // A folded line of an encoded subject starts with a blank.
    if (line.empty() || (line.find(':') == std::string::npos && line[0] != ' ')) return false;
    for (char c : line) {
      if (c == '\r' || c == '\n') return false;
    }
    if (eol == std::string::npos) break;
    at = eol + 2;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TSetup setup;
  if (size == 0) return 0;
  alarm_test::TAlarmTestTree tree;
  if (!tree.Build()) std::abort();
  TNod* net = tree.root->AddChild(links_test::TTestNet::StaticClass(), "Net", true);
  TNod* smtp = net->AddChild(links_test::TTestConnexion::StaticClass(), "Smtp", true);
  auto* agent = NodCast<TNodAgentTeleAlarmMail>(
      tree.folder->NewAgent(TNodAgentTeleAlarmMail::StaticClass()));
  if (agent == nullptr || smtp == nullptr) std::abort();
  agent->ConnexionAlias()->SetTargetPath(smtp->FullPath());
  TNodUser* bob = tree.NewUser("Bob", agent);
  bob->DiffArg(1)->PropertyNode(2)->SetText("bob@site.test");
  {
    THTMLBuffer page;
    page.ServedRoot = tree.root.get();
    page.SessionId = 1;
    page.UserLevel = 4;
    page.CanEdit = true;
    page.Method = kHttpPost;
    page.Arg = (data[0] & 1) != 0 ? kAgentTabFormat : kAgentTabParameters;
    page.PageNode = agent;
    page.WriteMarkup("VTOK=" + std::string(kToken) + "&");
    page.AppendBytes(data + 1, uint32_t(size - 1));
    page.ScanRequest();
    WriteRegisteredNodePage(*agent, page);
    page.EndPage();
    page.FreeControls();
  }
  if (MailSubjectNamesEventFields(agent->SubjectTemplate()) && agent->Gather()) std::abort();
  if (agent->SubjectTemplate().size() > kMailTemplateMax ||
      agent->BodyTemplate().size() > kMailTemplateMax)
    std::abort();
  // The event, and the action's mail made of the posted templates.
  agent->SetBoolean(true);
  tree.AddEvent("Level high");
  tree.RunMs(200);
  if (auto* action = dynamic_cast<TATActionTeleAlarmMail*>(tree.ActionOf(agent, bob))) {
    if (action->Mail() != nullptr && !HeadersSound(*action->Mail())) std::abort();
  }
  tree.Free();
  return 0;
}
