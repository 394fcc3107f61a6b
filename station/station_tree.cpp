#include "station/station_tree.h"

#include <vector>

#include "kernel/console/monitor_procs.h"
#include "kernel/flash/flash_store.h"
#include "kernel/host/hard.h"
#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ids.h"
#include "station/hard_node.h"
#include "station/hard_node_page.h"
#include "links/core/links_registry.h"
#include "links/core/protocol_registry.h"
#include "resources/points/points_registry.h"
#include "resources/ress_folder.h"
#include "resources/ress_ids.h"
#include "resources/ress_registry.h"
#include "resources/small_screen/ppc_resource_parts.h"
#include "tree/core/class_registry.h"
#include "tree/groups/attribute_model.h"
#include "tree/groups/groups_registry.h"
#include "tree/groups/node_set.h"
#include "tree/journal/jrnl_node.h"
#include "tree/system/config_net.h"
#include "tree/system/config_node.h"
#include "tree/system/system_children.h"
#include "tree/system/standard_classes.h"
#include "tree/system/system_node.h"
#include "tree/system/station_texts.h"
#include "tree/system/system_registry.h"
#include "tree/users/rights_set.h"
#include "tree/users/user.h"
#include "tree/users/user_folder.h"
#include "tree/values/links.h"
#include "tree/values/typed_props.h"
#include "tree/values/values_registry.h"
#include "web/controls/actor_controls.h"
#include "web/controls/grid_pref.h"
#include "web/controls/node_explorer.h"
#include "web/gui/gui_menu.h"
#include "web/gui/gui_node.h"
#include "web/gui/library_files.h"
#include "web/gui/skins.h"
#include "web/pages/flash_pages.h"
#include "web/pages/config_pages.h"
#include "web/pages/process_pages.h"
#include "web/pages/journal_pages.h"
#include "web/pages/page_registry.h"
#include "web/pages/set_pages.h"
#include "web/pages/system_pages.h"
#include "web/pages/small_screen_pages.h"
#include "web/pages/user_pages.h"
#include "web/pages/value_pages.h"
#include "web/server/firewall.h"
#include "web/server/http_dispatch.h"
#include "web/server/http_driver.h"
#include "web/server/login.h"
#include "web/server/web_session.h"
#include "web/toolkit/node_page.h"

namespace {

constexpr uint8_t kFlagsSkeleton = 0x87;
constexpr uint8_t kFlagsSystem = 0xB7;
constexpr int32_t kClassIdFolderWEB = 8;

constexpr uint32_t Version(uint32_t major, uint32_t minor, uint32_t patch, uint32_t kind) {
  return major << 24 | minor << 16 | patch << 8 | kind;
}

uint8_t g_converter_state = kConvertNone;
TMeterRenaming g_meter_renaming;

// A standard child made as a stand-in folder keeps its real class id.
TNod* KeepClassId(TNod* node, int32_t class_id) {
  if (node != nullptr && &node->Class() == &TNodFolder::StaticClass()) {
    static_cast<TNodMajor*>(node)->SetCachedClassId(class_id);
  }
  return node;
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; }

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (Upper(text[i]) != Upper(prefix[i])) return false;
  }
  return true;
}

// The member number n of a name "ATB" + n (its characters 4 to 7) when it
// lies in 1..1000, else 0.
int32_t OldAttributeNumber(std::string_view name) {
  if (name.size() < 4 || !StartsWithNoCase(name, "ATB")) return 0;
  const int32_t n = TextToIntLoose(name.substr(3, 4));
  return n >= 1 && n <= 1000 ? n : 0;
}

// Puts a text value in place of the record's value; the record's name, ids
// and marks stay.
void ReplaceWithText(TVODRecord& rec, std::string_view text) {
  rec.ValueType = kVtString;
  rec.Blob = nullptr;
  rec.SetText(text.substr(0, 255));
}

// An alias naming an old attribute member ":System.Attribute.<folder>.ATBn"
// gets the member's present name.
void ConvertAttributeAlias(TNod* alias, TVODRecord& rec) {
  const std::string text = ValueAsText(rec);
  if (!StartsWithNoCase(text, ":System.Attribute.")) return;
  std::vector<size_t> dots;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '.') dots.push_back(i);
  }
  if (dots.size() < 3) return;
  const size_t end4 = dots.size() > 3 ? dots[3] : text.size();
  const int32_t n = OldAttributeNumber(std::string_view(text).substr(dots[2] + 1, end4 - dots[2] - 1));
  if (n == 0) return;
  TNod* folder = alias->FindByPathOfClass(std::string_view(text).substr(0, dots[2]),
                                          TNodAttribFolder::StaticClass());
  if (folder == nullptr) return;
  std::string path = folder->FullPath() + "." + TNodAttribFolder::MemberName(folder, n - 1);
  if (dots.size() > 3) path += "." + text.substr(dots[3] + 1);
  ReplaceWithText(rec, path);
}

// An attribute set kept as an old set text becomes its text of ranges.
void ConvertAttributeSet(TNodPropAttribSet* prop, TVODRecord& rec) {
  if (rec.ValueType != kVtString) return;
  const TAttribSet set = AttribSetFromLegacy(rec.Text());
  if (!ResetScratchBuffer()) return;
  TBuffer* scratch = ScratchBuffer();
  AttribSetToText(scratch, set, prop->MemberCount(), false);
  rec.ValueType = kVtBLOB;
  rec.Blob = scratch;
}

// Balance records of 400-byte entries keep the first 160 bytes of each.
void ConvertBalanceRecord(TVODRecord& rec) {
  if (rec.ValueType != kVtBLOB || rec.Blob == nullptr || rec.Blob->Count() == 0) return;
  TBuffer* buffer = rec.Blob;
  const uint32_t entries = buffer->Count() / 400;
  for (uint32_t i = 1; i <= entries; ++i) buffer->DeleteRange(i * 160, i * 160 + 240, false);
  buffer->Shrink(false);
  buffer->Seek(0);
  // The property keeps no stored id and gets a fresh one.
  rec.NodId = 0;
  rec.UnitCode = 0;
  rec.Extra = 0;
}

TNod* MeterOf(TNod* node) {
  for (TNod* n = node; n != nullptr; n = n->Parent()) {
    if (NodIsOfClassNamed(n, "TNodRessNEM")) return n;
  }
  return nullptr;
}

void RenameMeterPoint(TNod* meter, TVODRecord& rec) {
  if (meter == nullptr || !g_meter_renaming.current_name) return;
  std::string current;
  if (g_meter_renaming.current_name(meter, rec.Name(), current)) rec.SetName(current);
}

// An alias "path.point" naming an old point of a meter.
void ConvertMeterAlias(TNod* alias, TVODRecord& rec) {
  if (!g_meter_renaming.current_name) return;
  const std::string text = ValueAsText(rec);
  if (text.size() < 4) return;
  const size_t dot = text.rfind('.');
  if (dot == std::string::npos) return;
  const std::string path = text.substr(0, dot);
  const std::string point = text.substr(dot + 1);
  TNod* meter = MeterOf(alias->Parent());
  if (meter == nullptr && g_meter_renaming.find_meter) meter = g_meter_renaming.find_meter(path);
  if (meter == nullptr) return;
  std::string current;
  if (g_meter_renaming.current_name(meter, point, current)) ReplaceWithText(rec, path + "." + current);
}

void BeforeChild(TNod* node, TVODRecord& rec) {
  switch (g_converter_state) {
    case kConvertBefore150:
      if (NodCast<TNodAttribFolder>(node) != nullptr) {
        if (const int32_t n = OldAttributeNumber(rec.Name())) {
          rec.SetName(TNodAttribFolder::MemberName(node, n - 1).substr(0, kVODNameMax));
        }
      }
      if (rec.ClassId == 107 && NodIsOfClassNamed(node, "TNodNetU")) rec.ClassId = 108;
      return;
    case kConvertBefore700:
      if (NodIsOfClassNamed(node, "TNodRessNEM")) RenameMeterPoint(node, rec);
      return;
    case kConvertEarly7001:
      if (rec.ClassId == 157) rec.ClassId = 172;
      else if (rec.ClassId == 158) rec.ClassId = 173;
      return;
    default:
      return;
  }
}

void Pass2Record(TNod* node, TVODRecord& rec) {
  switch (g_converter_state) {
    case kConvertBefore150:
      if (NodCast<TNodAlias>(node) != nullptr) {
        ConvertAttributeAlias(node, rec);
      } else if (auto* prop = NodCast<TNodPropAttribSet>(node)) {
        ConvertAttributeSet(prop, rec);
      }
      return;
    case kConvertBefore700:
      if (NodCast<TNodAlias>(node) != nullptr) ConvertMeterAlias(node, rec);
      return;
    case kConvert1002:
      if (NodCast<TNodPropVirtualBLOB>(node) != nullptr && node->Parent() != nullptr &&
          NodIsOfClassNamed(node->Parent(), "TNodBilan")) {
        ConvertBalanceRecord(rec);
      }
      return;
    default:
      return;
  }
}

// The root reaches the structure file through the hardware object.
class TStationStructureStore final : public TStructureStore {
 public:
  bool LoadConfig(TBuffer& buffer) override {
    return Hard() != nullptr && Hard()->LoadConfig(&buffer);
  }
  bool SaveConfig(TBuffer& buffer) override {
    return Hard() != nullptr && Hard()->SaveConfig(&buffer);
  }
  void SetConfigState(uint8_t state) override {
    if (Hard() != nullptr) Hard()->SetConfigStatus(state);
  }
};

TStationStructureStore& StationStructureStore() {
  static TStationStructureStore store;
  return store;
}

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
  bool SetHolds(TNod* set, TNod* node) override {
    auto* node_set = NodCast<TNodSet>(set);
    return node_set != nullptr && node_set->HasMember(node);
  }
};

TStationJrnlLinks& StationJrnlLinks() {
  static TStationJrnlLinks links;
  return links;
}

// The web menu entries of the station's nodes whose layers lie below the
// web; the menu folder calls this once when it starts.
void RegisterStationMenuEntries(TNod* root) {
  constexpr uint32_t kTextExplorer = 3685;
  if (TNodFolderRessource* ress = TNodFolderRessource::Instance()) {
    RegisterGUIMenuItem(0x0100, 1, 1, kTextPropStatus, ress, 65, false, nullptr);
    RegisterGUIMenuItem(0x0200, 3, 0, kTextRessResources, ress, 0, false, nullptr);
  }
  TNod* system = SystemNode();
  RegisterGUIMenuItem(0x0300, 3, 0, kTextSystem, system, 0, false, nullptr);
  RegisterGUIMenuItem(0x0300, 4, 0, kTextPreferences, PreferencesNode(), 0, false, nullptr);
  RegisterGUIMenuItem(0x0300, 4, 0, kTextUser, system ? system->PropertyNode(18) : nullptr, 0,
                      false, nullptr);
  RegisterGUIMenuItem(0x0300, 3, 0, kTextNetwork, HardNode(), 0, false, nullptr);
  RegisterGUIMenuItem(0x0300, 3, 0, kTextMaintenance, system, 4, false, nullptr);
  RegisterGUIMenuItem(0x0300, 4, 2, kTextExplorer, root, -1, true, nullptr);
  RegisterGUIMenuItem(0x0300, 4, 2, kTextConfigIni, ConfigNode(), 0, true, nullptr);
}

}  // namespace

bool NodIsOfClassNamed(const TNod* node, std::string_view class_name) {
  if (node == nullptr) return false;
  for (const TNodClass* c = &node->Class(); c != nullptr; c = c->Parent()) {
    if (c->Name() == class_name) return true;
  }
  return false;
}

void SetMeterRenaming(TMeterRenaming renaming) { g_meter_renaming = std::move(renaming); }

uint8_t ConverterState() { return g_converter_state; }

uint8_t ConverterStateFor(uint32_t version, int32_t date) {
  if (version < Version(1, 5, 0, 0)) return kConvertBefore150;
  if (version < Version(7, 0, 0, 0)) return kConvertBefore700;
  if (version == Version(7, 0, 0, 1)) {
    const int32_t july_2013 = DateRecToSecs(MakeDateRec(2013, 7, 1, 0, 0, 0, 0));
    return date < july_2013 ? kConvertEarly7001 : kConvertNone;
  }
  if (version >= Version(10, 0, 2, 0) && version < Version(10, 0, 4, 0)) return kConvert1002;
  return kConvertNone;
}

void ConvertOnLoad(TNod* node, TVODRecord& rec, int code) {
  switch (code) {
    case kLoadBeforeContainer: {
      const TNodRoot* root = node != nullptr ? node->Root() : nullptr;
      g_converter_state =
          root != nullptr ? ConverterStateFor(uint32_t(root->FileVersion()), root->FileDate())
                          : uint8_t(kConvertNone);
      return;
    }
    case kLoadAfterContainer:
      g_converter_state = kConvertNone;
      return;
    case kLoadBeforeChild:
      if (node != nullptr) BeforeChild(node, rec);
      return;
    case kLoadAfterRecord:
      if (g_converter_state == kConvertBefore700 && node != nullptr && node->Parent() != nullptr &&
          NodIsOfClassNamed(node->Parent(), "TNodRessNEM")) {
        RenameMeterPoint(node->Parent(), rec);
      }
      return;
    case kLoadPass2Record:
      if (node != nullptr) Pass2Record(node, rec);
      return;
    default:
      return;
  }
}

TNodRootPtr BuildStationTree() {
  g_converter_state = kConvertNone;
  TNodRootPtr root = TNodRoot::CreateRoot(ConvertOnLoad, nullptr);
  if (root == nullptr) return root;
  root->SetStructureStore(&StationStructureStore());

  TNod* net = root->DeclareProperty(1, TNodHardBrixIO::StaticClass(), kFlagsSkeleton, kTextNameNet);
  root->DeclareProperty(2, TNodSystem::StaticClass(), kFlagsSystem, kTextNameSystem);
  const TNodClass& web_class = StandardNodeClass("TNodFolderWEB", kClassIdFolderWEB);
  TNod* web = KeepClassId(root->DeclareProperty(3, web_class, kFlagsSkeleton, kTextNameWeb),
                          kClassIdFolderWEB);
  if (web != nullptr) {
    web->AddChild(StandardNodeClass("TNodWebService", 0), "WebService", false);
    if (TNod* activex = web->AddChild(TNodFolder::StaticClass(), "ActiveX", false)) {
      activex->AddChild(TNodFolder::StaticClass(), "Param", false);
    }
  }
  if (auto* hard = NodCast<TNodHard>(net)) hard->CreateProcess(root.get());

  root->ApplyAction(kActStart);
  root->LoadStructure();
  return root;
}

namespace {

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

}  // namespace

void RegisterStationClasses() {
  RegisterTreeCoreClasses();
  RegisterTreeValuesClasses();
  RegisterUserClasses();
  RegisterRightsSetClasses();
  RegisterTreeJournalClasses();
  RegisterTreeSystemClasses();
  RegisterTreeGroupsClasses();
  RegisterFlashClasses();
  RegisterLinksCoreClasses();
  RegisterLinksCoreProtocols();
  RegisterHttpDriver();
  InstallGenericNodePage();
  // Classes with pages of their own are looked up before the generic page.
  InstallNodePageRegistry();
  RegisterFlashPages();
  RegisterProcessPages();
  RegisterConfigPages();
  RegisterValuePages();
  RegisterSystemPages();
  RegisterUserPages();
  RegisterJournalPages();
  RegisterSetPages();
  RegisterSmallScreenPages();
  RegisterWebControlsClasses();
  // "?Explore" requests show the node explorer.
  SetHttpExplorePage(&ExploreNod);
  // Node-bound actors get the standard controls from every node.
  InstallDefaultActorControl();
  RegisterWebGuiClasses();
  RegisterGUIClasses();
  SetGUIMenuRegistrar(&RegisterStationMenuEntries);
  // The login page draws its banner with the skin and the logo panel.
  SetLoginBannerSource({&WriteTitleFrameBody, &WriteLogoFrame});
  RegisterFireWallClasses();
  RegisterSessionClasses();
  RegisterResourcesCoreClasses();
  RegisterResourcesPointsClasses();
  RegisterSmallScreenResourceParts();
  RegisterHardNodeClasses();
  RegisterHardNodePages();
  SetJrnlLinks(&StationJrnlLinks());
  // Flash stores made from now on enter their commands in the console.
  InstallFlashConsoleProcs();

  // The standard children that the System and process nodes declare.
  RegisterStandardNodeClass(TNodFolderUser::StaticClass());
  RegisterStandardNodeClass(TNodJrnlRAM::StaticClass());
  RegisterStandardNodeClass(TNodAttribFolderSet::StaticClass());
  RegisterStandardNodeClass(TNodFolderSet::StaticClass());

  // Station glue: the HTTP port needs the station's hardware node.
  static TStationConfigNet config_net;
  SetConfigNet(&config_net);
}
