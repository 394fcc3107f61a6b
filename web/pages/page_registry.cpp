/*
 * Maps node classes to page procs in one shared table and serves a node with the nearest entry up
 * its class chain, else the generic page.
 */
#include "web/pages/page_registry.h"

#include <unordered_map>

#include "web/pages/tree_page_registry.h"
#include "web/toolkit/node_page.h"

namespace {

// The one table of class pages.
std::unordered_map<const TNodClass*, TNodPageProc>& PageTable() {
  // Built on the first call, so a registration made during static initialisation already finds a
  // constructed table.
  static std::unordered_map<const TNodClass*, TNodPageProc> table;
  return table;
}

}  // namespace

void RegisterNodePage(const TNodClass& cls, TNodPageProc proc) {
  if (proc == nullptr)
    PageTable().erase(&cls);
  else
    PageTable()[&cls] = proc;
}

TNodPageProc FindNodePage(const TNodClass& cls) {
  const auto& table = PageTable();
  // TNodRoot without an entry takes TNodFolder's page.
  for (const TNodClass* c = &cls; c != nullptr; c = c->Parent()) {
    auto it = table.find(c);
    if (it != table.end()) return it->second;
  }
  return nullptr;
}

void WriteRegisteredNodePage(TNod& node, THTMLBuffer& page) {
  if (TNodPageProc proc = FindNodePage(node.Class()); proc != nullptr)
    proc(node, page);
  else
    WriteGenericNodePage(node, page);
}

void InstallNodePageRegistry() {
  SetDefaultNodePage(&WriteRegisteredNodePage);
  InstallNodeTreePageRegistry();
}
