// The telegestion folder's tree page, beside its main page in the menu's
// choice frame: the folder's agents, whose links open in the main frame,
// and, for whoever may add one, the agent classes with an "Add" button
// that the frame's form posts back here with the session's token.
#include "alarms/core/tele_tree_page.h"

#include <algorithm>
#include <string>
#include <vector>

#include "alarms/core/alarms_texts.h"
#include "alarms/core/tele_agent.h"
#include "alarms/core/tele_folder.h"
#include "alarms/core/tele_pages.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ids.h"
#include "tree/core/class_registry.h"
#include "web/pages/set_pages_common.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"
#include "web/toolkit/html_tree.h"
#include "web/toolkit/page_access.h"

namespace {

// Posted fields of the page: (0, n).
constexpr uint16_t kFieldClasses = 1;
constexpr uint16_t kFieldAgents = 2;

// The agent a tokened post of the classes' tree made; nil when none.
TNodAgentTelegestion* AddPostedAgent(THTMLBuffer& page, TNodFolderTelegestion& folder) {
  if (!set_pages::MayChange(page, folder)) return nullptr;
  TNodAgentTelegestion* made = nullptr;
  set_pages::ForEachPostedCommand(page, [&](uint8_t code, const std::string& value) {
    if (code != kCmdFieldKey || page.FieldCodeA != 0 || page.FieldCodeB != kFieldClasses)
      return true;
    const int32_t id = TextToIntLoose(value);
    for (const TNodClass* cls : AgentClasses()) {
      if (NodClassID(*cls) == id) made = folder.NewAgent(*cls);
    }
    return made == nullptr;  // one agent per post
  });
  return made;
}

void WriteAgentsSlide(THTMLBuffer& page, TNodFolderTelegestion& folder, const TNod* chosen) {
  auto* tree =
      new THTMLTree(&page, &folder, nullptr, FieldKey(0, kFieldAgents), "WMain", false, false);
  TTreeItem* top = tree->AddItem(nullptr, Lang(kTextTeleAgentList), NodPathURL(page, &folder, 0),
                                 folder.IconID(), chosen == nullptr, true, folder.FullPath(), 0);
  TNod* cursor = nullptr;
  while (folder.NextChildOfClass(cursor, TNodAgentTelegestion::StaticClass())) {
    tree->AddItem(top, cursor->GetCaption(), NodPathURL(page, cursor, 0), cursor->IconID(),
                  cursor == chosen, false, cursor->FullPath(), 0);
  }
  tree->Render();
}

// The classes by caption, keyed by their class id.
void WriteAddSlide(THTMLBuffer& page, TNodFolderTelegestion& folder) {
  std::vector<const TNodClass*> classes(AgentClasses().begin(), AgentClasses().end());
  std::sort(classes.begin(), classes.end(), [](const TNodClass* a, const TNodClass* b) {
    return NodClassLabel(*a) < NodClassLabel(*b);
  });
  auto* tree = new THTMLTree(&page, &folder, nullptr, FieldKey(0, kFieldClasses), {}, false, false);
  for (const TNodClass* cls : classes) {
    tree->AddItem(nullptr, NodClassLabel(*cls), {}, cls->Descriptor().Icon, false, false,
                  IntToText(NodClassID(*cls)), 0);
  }
  tree->Render();
  page.WriteMarkup(
      "<div style=\"text-align:center;margin:4px\"><input type=\"submit\" id=\"AgentAdd\" "
      "value=\"");
  page.WriteText(Lang(kTextTeleAddButton));
  page.WriteMarkup("\"></div>");
}

}  // namespace

std::string WriteTeleFolderTreePage(TNod& node, THTMLBuffer& page) {
  auto* folder = NodCast<TNodFolderTelegestion>(&node);
  if (folder == nullptr) return {};
  TNodAgentTelegestion* made = AddPostedAgent(page, *folder);
  const TNod* chosen = made;
  if (chosen == nullptr) {
    // "ITEM" is read from the folder when the request names no page node.
    TNod* const page_node = page.PageNode;
    if (page.PageNode == nullptr) page.PageNode = folder;
    TNod* item = page.ItemNod(TNodAgentTelegestion::StaticClass());
    page.PageNode = page_node;
    if (item != nullptr && item->Parent() == folder) chosen = item;
  }
  page.TBuffer::Clear();
  page.BeginSlidePanel(0, 0, 0);
  page.BeginSlide(kTextTeleRemoteAgent, folder->IconID(), true, 0, true);
  WriteAgentsSlide(page, *folder, chosen);
  page.EndSlide();
  if (page_access::MayChange(page, *folder) && !AgentClasses().empty()) {
    page.BeginSlide(kTextTeleAddAgent, folder->IconID(), true, 0, false);
    WriteAddSlide(page, *folder);
    page.EndSlide();
  }
  page.EndSlidePanel();
  // A new agent opens in the main frame; a chosen one is there already.
  if (made != nullptr) return NodPathURL(page, made, 0);
  return chosen != nullptr ? "#" : std::string();
}
