// TNodFolderTelegestion: the station's one telegestion folder (property 23
// "Telegestion" of the process node, class id 112). It owns the agents (its
// children, made by the user on its page) and the one queue of actions of
// every agent (TNodTeleActionFolder, links/core/tele_action.h), which it
// runs on every scheduler pass, one action per pass.
//
// Its page lists the agents and adds one of a class the user picks; its
// entry "Remote Management" sits in the web menu (top menu 2).
#pragma once

#include <cstdint>
#include <string>

#include "links/core/tele_action.h"

class THTMLBuffer;
class TNodAgentTelegestion;

inline constexpr int32_t kClassIdFolderTelegestion = 112;
// Folder page arguments.
enum : int32_t { kTeleFolderList = 0, kTeleFolderDeleteAction = 1, kTeleFolderAddAgent = 2 };

class TNodFolderTelegestion : public TNodTeleActionFolder {
  BRIXY_NOD_CLASS(TNodFolderTelegestion)

 public:
  // No value, class id 112, folder picture, "Folder of remote action
  // agents".
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;

  // A new agent of the class under parent (the folder when nil), named by
  // the first free name of T001 .. T999; nil when none is free or the class
  // is no agent class that can be made.
  TNodAgentTelegestion* NewAgent(const TNodClass& cls, TNod* parent = nullptr);
  // A select of the agents that the alias property may name, for the
  // property's own field: "---" (an empty value: unbound), then each child
  // agent of the class whose kinds share one with kinds (any when kinds is
  // 0), by caption, valued by its path; the agent the alias resolves to is
  // chosen. A link to that agent's page follows. Read-only, the bound
  // agent's caption ("---" without one).
  void HtmlAgentSelect(THTMLBuffer& page, TNod& property, const TNodClass& cls, uint64_t kinds,
                       bool editable);
  // Enters "Remote Management" in the web menu (top menu 2), once. Done
  // when the station has started, after the entries its start makes, so
  // that theirs keep their places.
  void RegisterMenuEntry();

 protected:
  TNodFolderTelegestion() = default;

 private:
  uint16_t menu_id_ = 0;
};

// The station's telegestion folder, nil when there is none.
TNodFolderTelegestion* TelegestionFolder();
