#include "station/station_subsystem.h"

#include "kernel/lib/text_ids.h"
#include "remote/vop/vop_publication_folder.h"
#include "resources/ress_folder.h"
#include "resources/ress_registry.h"
#include "station/hard_node.h"
#include "station/hard_node_page.h"
#include "tree/groups/attribute_model.h"
#include "tree/groups/node_set.h"
#include "tree/journal/jrnl_node.h"
#include "tree/core/root.h"
#include "tree/system/config_net.h"
#include "tree/system/config_node.h"
#include "tree/system/station_texts.h"
#include "tree/system/system_children.h"
#include "tree/system/system_node.h"
#include "tree/users/user.h"
#include "tree/users/user_folder.h"
#include "web/gui/gui_menu.h"
#include "web/pages/system_options.h"

namespace {

constexpr std::string_view kNeeds[] = {"tree_system", "tree_groups", "kernel_flash", "links_core",
                                       "web_gui", "web_pages", "resources_core"};

// What the journal asks of the layers above it: the resources' own links,
// and the station texts, users, attribute groups and node sets.
class TStationJrnlLinks final : public TRessJrnlLinks {
 public:
  std::string StationIdentity() override { return StationTexts().Identity(); }
  void ResetUserCursors(int32_t last_id) override {
    if (TNodFolderUser* users = TNodFolderUser::Instance()) users->SyncEventCursors(last_id);
  }
  bool UserJournalRights(TNod* node, std::string& login, TJrnlMemberSet& groups) override {
    auto* user = NodCast<TNodUser>(node);
    if (user == nullptr) return false;
    login = user->Identity();
    TAttribSet set;
    user->GetJrnlGroups(set);
    AttribSetToBytes(set, groups.data());
    return true;
  }
  int32_t GroupCount() override {
    TNodAttribFolderGroup* groups = TNodAttribFolderGroup::Instance();
    return groups != nullptr ? groups->MemberCount() : 0;
  }
  bool MemberCaption(int kind, int32_t member, std::string& caption) override {
    const TNod* folder = kind == 0 ? static_cast<const TNod*>(TNodAttribFolderEquipment::Instance())
                                   : static_cast<const TNod*>(TNodAttribFolderClass::Instance());
    if (folder == nullptr) return false;
    caption = AttribMemberCaption(folder, member);
    return true;
  }
  bool IsNodeSet(TNod* node) override { return NodCast<TNodSet>(node) != nullptr; }
  // Journal events go on to the VOP publications that publish the journal.
  bool ExportEnabled() override { return VOPJournalExportEnabled(); }
  void PostExportLine(std::string_view line, const TJrnlMemberSet& groups) override {
    VOPJournalExport(line, groups.data());
  }
  bool SetHolds(TNod* set, TNod* node) override {
    auto* node_set = NodCast<TNodSet>(set);
    return node_set != nullptr && node_set->HasMember(node);
  }
};

TStationJrnlLinks& StationJrnlLinks() {
  static TStationJrnlLinks links;
  return links;
}

// The System node's entries (its start registers them in the original
// order, one of them the hardware node's "Network", which only the station
// reaches).
void RegisterSystemMenuEntries(TNod& system) {
  constexpr uint32_t kTextExplorer = 3685;
  RegisterGUIMenuItem(0x0300, 3, 0, kTextSystem, &system, 0, false, nullptr);
  RegisterGUIMenuItem(0x0300, 4, 0, kTextPreferences, PreferencesNode(), 0, false, nullptr);
  RegisterGUIMenuItem(0x0300, 4, 0, kTextUser, system.PropertyNode(18), 0, false, nullptr);
  RegisterGUIMenuItem(0x0300, 3, 0, kTextNetwork, HardNode(), 0, false, nullptr);
  RegisterGUIMenuItem(0x0300, 3, 0, kTextMaintenance, &system, 4, false, nullptr);
  RegisterGUIMenuItem(0x0300, 3, 2, kTextSystemOptions, &system, kSystemTabOptions, true,
                      nullptr);
  RegisterGUIMenuItem(0x0300, 4, 2, kTextExplorer, static_cast<TNod*>(system.Root()), -1, true,
                      nullptr);
}

// Config.ini's HTTP port reaches the LAN's "HTTP" connection through the
// hardware node, which restarts the connection on the new port; the DNS
// servers go through the tree.
class TStationConfigNet : public TConfigNetTree {
 public:
  bool SetHttpPort(uint16_t port) override {
    TNodHard* hard = HardNode();
    return hard != nullptr && hard->SetHttpPort(port);
  }
  uint16_t HttpPort() override {
    const TNodHard* hard = HardNode();
    return hard != nullptr ? hard->HttpServerPort() : 0;
  }
};

void Register() {
  RegisterHardNodeClasses();
  SetJrnlLinks(&StationJrnlLinks());
  // Config.ini's HTTP port needs the station's hardware node.
  static TStationConfigNet config_net;
  SetConfigNet(&config_net);
}

void RegisterPages() {
  RegisterHardNodePages();
  AddGUIMenuEntries(TNodSystem::StaticClass(), &RegisterSystemMenuEntries);
}

}  // namespace

constinit const TSubsystem kStationSubsystem{"station", kNeeds, &Register, &RegisterPages};
