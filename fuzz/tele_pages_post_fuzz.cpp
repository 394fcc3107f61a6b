// Arbitrary bytes as the posted body of the telegestion pages, after the
// session's token: the first byte picks the page (the folder's list, its
// delete-action and add-agent arguments, its side panel, an agent's tabs) and the action
// id in the address; the rest is the body (class ids, field paths,
// commands). A fresh tree with two agents, a user and two queued actions
// for every input; afterwards the queue and the agents must still hold
// together.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "alarms/core/alarm_test_tree.h"
#include "web/pages/page_registry.h"
#include "web/pages/tree_page_registry.h"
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
    InstallNodePageRegistry();
    RegisterTelePages();
    SetWebSessionStore(&store);
  }
  TTokenStore store;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TSetup setup;
  if (size == 0) return 0;
  alarm_test::TAlarmTestTree tree;
  if (!tree.Build()) std::abort();
  alarm_test::TTestAlarmAgent* agent = tree.NewAgent();
  tree.NewAgent(false);
  TNodUser* bob = tree.NewUser("Bob", agent);
  for (int i = 0; i < 2; ++i) {
    QueueTeleAction(std::make_unique<alarm_test::TTestDelivery>(agent, bob->DiffArg(1), bob, 1));
  }
  {
    THTMLBuffer page;
    page.ServedRoot = tree.root.get();
    page.SessionId = 1;
    page.UserLevel = 4;
    page.CanEdit = true;
    page.Method = kHttpPost;
    TNod* node = (data[0] & 0x80) != 0 ? static_cast<TNod*>(agent) : tree.folder;
    page.Arg = data[0] & 0x03;
    page.PageNode = node;
    page.QueryText = "ID=" + std::to_string((data[0] >> 2) & 0x07);
    page.WriteMarkup("VTOK=" + std::string(kToken) + "&");
    page.AppendBytes(data + 1, uint32_t(size - 1));
    page.ScanRequest();
    // Argument 3 of the folder: its side panel, which reads the same post.
    if (node == tree.folder && page.Arg == 3) {
      WriteNodeTreePage(*node, page);
    } else {
      WriteRegisteredNodePage(*node, page);
    }
    page.EndPage();
    page.FreeControls();
  }
  tree.RunMs(100);
  // Whatever was posted, the queue and the settings hold together.
  const TTeleAgentDelays& d = agent->Delays();
  if (d.MaxTenta < 1 || d.DelayDisabled > d.DelayError || d.DelayWDExch > 120) std::abort();
  int32_t n = 0;
  for (TATAction* a = tree.folder->FirstAction(); a != nullptr;
       a = TNodTeleActionFolder::NextAction(a)) {
    if (a->State() > kActionError || tree.folder->FindActionById(a->Id) != a) std::abort();
    ++n;
  }
  if (n != tree.folder->ActionCount() || n > 2) std::abort();
  // One post adds one agent at most.
  if (tree.folder->CountChildrenOfClass(TNodAgentTelegestion::StaticClass()) > 3) std::abort();
  tree.Free();
  return 0;
}
