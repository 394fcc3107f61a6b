// Arbitrary bytes as the request of a user page, the journal page or their
// navigation trees, posted with the session's token by an administrator:
// the first byte picks the page and its argument, the second the length of
// the query text taken from the bytes that follow (filters, "EvID",
// "EvJFileID", "ITEM", "EvAcq", "EvKill" ...), the rest is the posted body
// (field keys of the group matrix, fields named by node paths, commands).
// The session keeps its variables across the pages of one input. A fresh
// tree for every input, with the attribute groups and a journal holding one
// event with an attached file.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <map>
#include <memory>
#include <string>

#include "kernel/lib/buffer.h"
#include "tree/core/root.h"
#include "tree/groups/attribute_model.h"
#include "tree/groups/groups_registry.h"
#include "tree/journal/jrnl_node.h"
#include "tree/users/user.h"
#include "tree/users/user_folder.h"
#include "web/pages/journal_pages.h"
#include "web/pages/page_registry.h"
#include "web/pages/tree_page_registry.h"
#include "web/pages/user_pages.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_session_store.h"
#include "web/toolkit/html_text.h"
#include "web/toolkit/token_store_test_support.h"

namespace {

constexpr uint32_t kSession = 7;

// The token store, with the session's variables kept.
struct TStore : page_test::TTokenStore {
  TStore() : page_test::TTokenStore(kSession) {}
  bool HasSessionVar(uint32_t, std::string_view name) const override {
    return vars.count(std::string(name)) != 0;
  }
  bool SetSessionVar(uint32_t, std::string_view name, std::string_view value) override {
    vars[std::string(name)] = std::string(value);
    return true;
  }
  bool GetSessionVar(uint32_t, std::string_view name, std::string& value) const override {
    auto it = vars.find(std::string(name));
    if (it == vars.end()) return false;
    value = it->second;
    return true;
  }
  bool DeleteSessionVar(uint32_t, std::string_view name) override {
    return vars.erase(std::string(name)) != 0;
  }
  std::map<std::string, std::string> vars;
};

struct TSetup {
  TSetup() {
    RegisterUserClasses();
    RegisterTreeGroupsClasses();
    RegisterTreeJournalClasses();
    InstallNodePageRegistry();
    RegisterUserPages();
    RegisterJournalPages();
    SetWebSessionStore(&store);
  }
  TStore store;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TSetup setup;
  if (size < 2) return 0;
  setup.store.vars.clear();
  TNodRootPtr root = TNodRoot::CreateRoot();
  auto* users = NodCast<TNodFolderUser>(root->AddChild(TNodFolderUser::StaticClass(), "User", false));
  root->AddChild(TNodAttribFolderSet::StaticClass(), "Attribute", false);
  auto* jrnl = NodCast<TNodJrnl>(root->AddChild(TNodJrnlRAM::StaticClass(), "JRNL", false));
  TNod* pump = root->AddChild(TNodFolder::StaticClass(), "Pump", false);
  root->ApplyAction(kActStart);
  root->AssignMissingIDs();
  if (users == nullptr || jrnl == nullptr) return 0;
  jrnl->ApplyAction(kActCycle);  // reads no file: events are stored from now on
  TNodUser* bob = users->GetOrCreateUser("Bob", kUserLevelUser, false);
  JrnlEvent ev;
  ev.StatusText = "ON";
  ev.EventType = kJrnlAppear;
  ev.Equipment = -1;
  JrnlSetInclude(ev.Groups, 0, true);
  if (const int32_t id = jrnl->AddEvent(pump, ev); id != 0) {
    TBuffer report;
    report.AppendStr("report");
    jrnl->AttachFile(id, "r.txt", report);
  }

  const uint8_t pick = data[0];
  const size_t query_size = std::min<size_t>(data[1], size - 2);
  const std::string query(reinterpret_cast<const char*>(data + 2), query_size);
  TNod* node = (pick & 3) == 0 ? static_cast<TNod*>(bob)
               : (pick & 3) == 1 ? static_cast<TNod*>(users)
                                 : static_cast<TNod*>(jrnl);
  {
    THTMLBuffer page;
    page.ServedRoot = root.get();
    page.SessionId = kSession;
    page.User = users->PrincipalUser();
    page.UserLevel = kUserLevelAdministrator;
    page.CanEdit = true;
    page.Method = (pick & 0x80) ? kHttpPost : kHttpGet;
    page.Arg = (pick >> 2) % 11;
    page.PageNode = node;
    page.QueryText = NormalizeQueryText(query);
    page.WriteMarkup("VTOK=" + std::string(page_test::kTestToken) + "&");
    page.AppendBytes(data + 2 + query_size, uint32_t(size - 2 - query_size));
    page.ScanRequest();
    if ((pick & 0x40) && (pick & 3) != 0)
      WriteNodeTreePage(*node, page);
    else
      node->HtmlPage(page);
    page.EndPage();
    page.FreeControls();
  }
  ClearScriptSlots();
  root->RunTasks();
  root.reset();
  return 0;
}
