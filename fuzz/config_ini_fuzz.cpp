// The configuration store "Config.ini": arbitrary bytes taken as the store's
// text (lines "section.key=value" ended by CR) and applied to a station tree
// by the configuration node, then written back. SYSTEM keys and USER lines
// reach the station texts, the structure file's name and any node by path;
// nothing may crash, and a USER line may only change settable nodes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "kernel/host/kernel_state.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/dictionary.h"
#include "tree/core/node_props.h"
#include "tree/core/root.h"
#include "tree/system/config_node.h"
#include "tree/system/memory_hard_for_tests.h"
#include "tree/system/process_node.h"
#include "tree/system/station_texts.h"
#include "tree/system/system_node.h"
#include "tree/system/system_registry.h"

namespace {

TMemoryHard& Hardware() {
  static TManualClockSource clock;
  static THardPtr<TMemoryHard> hard = [] {
    RegisterTreeSystemClasses();
    KernelClock().SetSource(&clock);
    return THard::Create<TMemoryHard>();
  }();
  return *hard;
}

// One tree for the whole run (making a root is costly): what one input
// changes stays for the next, as the store's lines would on a station.
TNodRoot& Tree() {
  static TNodRootPtr root = [] {
    Hardware();
    TNodRootPtr r = TNodRoot::CreateRoot();
    r->DeclareProperty(2, TNodSystem::StaticClass(), kPropFlagsStored, 44316);
    r->DeclareNamedChild(4, TNodProcess::StaticClass(), 0x87, kProcessNodeName);
    r->RunTasks();  // starts the tree
    r->RunTasks();  // the configuration node applies the (empty) store once
    return r;
  }();
  return *root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TMemoryHard& hard = Hardware();
  hard.files.clear();
  hard.files["Tree.bin"] = "x";
  hard.SetStructureFileName("Structure.VZ4");
  hard.SetIniText(std::string_view(reinterpret_cast<const char*>(data), size));

  TNodRoot& root = Tree();
  TNodConfig* config = ConfigNode();
  if (config == nullptr) __builtin_trap();
  const TConfigReport& report = config->ApplyConfig();
  for (const std::string& path : report.Refused) {
    TNod* node = root.FindByPath(path);
    if (node == nullptr || node->IsSettable()) __builtin_trap();
  }
  config->StoreConfig();
  config->ListUserEntries();
  root.RunTasks();

  std::string path, value;
  SplitUserEntry(std::string_view(reinterpret_cast<const char*>(data), size), path, value);
  for (int p = 0; p < kConfigKeyCount; ++p) ValidateConfigValue(p, value);

  CancelStationRestart();
  SetLanguage(kLangFrench);
  StationTexts().ResetAll();
  return 0;
}
