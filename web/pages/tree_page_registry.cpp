/*
 * Keeps one table from node class to tree-page proc and looks it up by climbing the class chain,
 * so the nearest registered class wins over its ancestors.
 */
#include "web/pages/tree_page_registry.h"

#include <unordered_map>

namespace {

// Built on first use, so a registration made during static initialisation still finds a live
// table.
std::unordered_map<const TNodClass*, TNodTreePageProc>& TreePageTable() {
  static std::unordered_map<const TNodClass*, TNodTreePageProc> table;
  return table;
}

// The default tree page of a node: its registered one, else none.
std::string WriteRegisteredTreePage(TNod& node, THTMLBuffer& page) {
  // An empty string is the fallback because HtmlTreePage itself leads here once installed; calling
  // it back would recurse.
  TNodTreePageProc proc = FindNodeTreePage(node.Class());
  return proc != nullptr ? proc(node, page) : std::string();
}

}  // namespace

void RegisterNodeTreePage(const TNodClass& cls, TNodTreePageProc proc) {
  if (proc == nullptr)
    TreePageTable().erase(&cls);
  else
    TreePageTable()[&cls] = proc;
}

TNodTreePageProc FindNodeTreePage(const TNodClass& cls) {
  const auto& table = TreePageTable();
  for (const TNodClass* c = &cls; c != nullptr; c = c->Parent()) {
    auto it = table.find(c);
    if (it != table.end()) return it->second;
  }
  return nullptr;
}

std::string WriteNodeTreePage(TNod& node, THTMLBuffer& page) {
  if (TNodTreePageProc proc = FindNodeTreePage(node.Class()); proc != nullptr)
    return proc(node, page);
  return node.HtmlTreePage(page);
}

void InstallNodeTreePageRegistry() { SetDefaultNodeTreePage(&WriteRegisteredTreePage); }
