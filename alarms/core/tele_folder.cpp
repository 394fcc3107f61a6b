/*
 * Drives the queue of remote actions from the node's action events and makes new agents. The start
 * event puts the folder on the schedule, and from then on each cycle event runs one queue step.
 * The release event gives back the web menu entry that RegisterMenuEntry took.
 */
#include "alarms/core/tele_folder.h"

#include "alarms/core/alarms_texts.h"
#include "alarms/core/tele_agent.h"
#include "tree/core/class_registry.h"
#include "web/gui/gui_menu.h"

namespace {

// Top menu 2, as the menu ids count (high byte); for installers, as the
// other entries of the settings menu.
constexpr uint16_t kMenuRemoteManagement = 512;
constexpr uint8_t kMenuLevel = 3;
constexpr int kAgentNameDigits = 3;

}  // namespace

BRIXY_NOD_CLASS_DEFINE(TNodFolderTelegestion, TNodTeleActionFolder)

void TNodFolderTelegestion::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtNone, kClassIdFolderTelegestion, kIconFolder, kTextTeleFolderLabel);
}

TNodFolderTelegestion* TelegestionFolder() {
  return NodCast<TNodFolderTelegestion>(TeleActionFolder());
}

void TNodFolderTelegestion::Action(int action) {
  TNodTeleActionFolder::Action(action);
  switch (action) {
    case kActStart:
      // Every pass looks at one action of the queue.
      SetScheduled(true);
      break;
    case kActCycle:
      RunQueueStep();
      break;
    case kActRelease:
      // An id of 0 means no entry is held. Clearing it keeps a second release from freeing the
      // entry twice and lets RegisterMenuEntry take one again.
      if (menu_id_ != 0) FreeGUIMenuItem(menu_id_);
      menu_id_ = 0;
      break;
    default:
      break;
  }
}

void TNodFolderTelegestion::RegisterMenuEntry() {
  if (menu_id_ == 0) {
    menu_id_ = RegisterGUIMenuItem(kMenuRemoteManagement, kMenuLevel, 0, kTextTeleRemoteManagement,
                                   this, 0, false, nullptr);
  }
}

TNodAgentTelegestion* TNodFolderTelegestion::NewAgent(const TNodClass& cls, TNod* parent) {
  if (!cls.InheritsFrom(TNodAgentTelegestion::StaticClass())) return nullptr;
  if (parent == nullptr) parent = this;
  // The name is settled before the child is made, so a full range of names leaves the tree
  // unchanged.
  const std::string name = parent->NumberedChildName("T", kAgentNameDigits);
  if (name.empty()) return nullptr;
  return NodCast<TNodAgentTelegestion>(parent->AddChild(cls, name, true));
}
