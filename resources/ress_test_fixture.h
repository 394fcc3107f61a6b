// A station tree for the tests of the resources: a root on a manual clock
// with the attribute folder (groups, classes, equipment, zones), the
// journal and the resource folder, and a test resource class whose
// condition a test sets.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/clock.h"
#include "resources/ress_base.h"
#include "resources/ress_folder.h"
#include "resources/ress_page.h"
#include "resources/ress_test_doubles.h"
#include "resources/ress_registry.h"
#include "tree/core/class_registry.h"
#include "tree/core/root.h"
#include "tree/groups/attribute_model.h"
#include "tree/groups/groups_resources.h"
#include "tree/groups/groups_registry.h"
#include "tree/groups/zone.h"
#include "tree/journal/jrnl_links.h"
#include "tree/journal/jrnl_node.h"
#include "tree/users/user.h"
#include "tree/values/links.h"
#include "tree/values/values_registry.h"

namespace ress_test {

// A resource whose witness condition and value text the test sets. Options
// for the next one made go in next_options.
class TTestRess : public TNodRess {
  BRIXY_NOD_CLASS(TTestRess)

 public:
  static void Describe(TNodDescriptor& d) { NodDescribeEx(d, kVtBoolean, 990, kIconRess, 0); }
  void Action(int action) override {
    if (action == kActCreate) SetOptions(next_options);
    TNodRess::Action(action);
  }
  void Cycle() override {
    ++cycles;
    if (feed) SetWitnessInput(condition);
  }
  std::string ValueText() override { return condition ? "ON" : "OFF"; }
  void RunStateChanged() override { ++run_changes; }
  // A page command of code kProbeCommand records the page's three answers.
  bool HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) override {
    if (TNodRess::HandleFormAction(page, argument, code)) return true;
    if (code == kProbeCommand) {
      ++probes;
      posted_view = page.MayPostView(*this);
      posted_command = page.MayPostCommand(*this);
      posted_setting = page.MayPostSetting(*this, 3);
    }
    return false;
  }

  static inline uint16_t next_options = 0;
  bool condition = false;
  bool feed = true;  // the cycle sets the witness input from condition
  int cycles = 0;
  int run_changes = 0;
  static constexpr uint8_t kProbeCommand = 37;
  int probes = 0;
  bool posted_view = false, posted_command = false, posted_setting = false;

 protected:
  TTestRess() = default;
};
inline BRIXY_NOD_CLASS_DEFINE(TTestRess, TNodRess)

// Stand-ins for the site, script and site-network classes the folder counts
// by class id.
class TTestSite : public TTestRess {
  BRIXY_NOD_CLASS(TTestSite)

 protected:
  TTestSite() = default;
};
inline BRIXY_NOD_CLASS_DEFINE(TTestSite, TTestRess)

class TTestBXSNet : public TTestSite {
  BRIXY_NOD_CLASS(TTestBXSNet)

 protected:
  TTestBXSNet() = default;
};
inline BRIXY_NOD_CLASS_DEFINE(TTestBXSNet, TTestSite)

class TTestScript : public TTestRess {
  BRIXY_NOD_CLASS(TTestScript)

 protected:
  TTestScript() = default;
};
inline BRIXY_NOD_CLASS_DEFINE(TTestScript, TTestRess)

inline void RegisterAll() {
  RegisterTreeValuesClasses();
  RegisterUserClasses();
  RegisterTreeGroupsClasses();
  RegisterTreeJournalClasses();
  RegisterResourcesCoreClasses();
  RegisterNodClassAs(990, TTestRess::StaticClass());
  RegisterNodClassAs(kClassIdRessIESiteBase, TTestSite::StaticClass());
  RegisterNodClassAs(kClassIdRessIEBXSNet, TTestBXSNet::StaticClass());
  RegisterNodClassAs(kClassIdRessScriptRes, TTestScript::StaticClass());
}

// ":Attribute" (groups, classes, equipment, zones), ":brix.JRNL" and
// ":brix.RESS", started, with the clock past the resources' first 3 s.
class RessFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterAll();
    TTestRess::next_options = 0;
    KernelClock().SetSource(&clock);
    ClockInit();
    ClockTick();
    SetJrnlLinks(&links);
    Build();
  }
  void TearDown() override {
    root.reset();
    SetLanguage(kLangFrench);  // a test may have switched the language
    SetJrnlLinks(nullptr);
    KernelClock().SetSource(nullptr);
  }

  void Build() {
    root = TNodRoot::CreateRoot();
    root->SetStationURL("http://st");
    attrib = NodCast<TNodAttribFolderSet>(
        root->AddChild(TNodAttribFolderSet::StaticClass(), "Attribute", false));
    brix = root->AddChild(TNodFolder::StaticClass(), "brix", false);
    jrnl = NodCast<TNodJrnlRAM>(brix->AddChild(TNodJrnlRAM::StaticClass(), "JRNL", false));
    folder = NodCast<TNodFolderRessource>(
        brix->AddChild(TNodFolderRessource::StaticClass(), "RESS", false));
    root->AssignMissingIDs();
    root->RunTasks();  // the first pass starts the tree
    Seconds(3);        // the journal has read its file; resources may run
  }

  TTestRess* NewRess(const TNodClass& cls = TTestRess::StaticClass(), TNod* parent = nullptr) {
    return NodCast<TTestRess>(folder->CreateRessource(cls, parent));
  }

  void Pass(int64_t ms = 10) {
    clock.Advance(ms);
    ClockTick();
    root->RunTasks();
  }
  // Resource cycles run every 100 ms: passes of 100 ms for n seconds.
  void Seconds(int n) {
    for (int i = 0; i < n * 10; ++i) Pass(100);
  }

  // Writes property N as a page does: through its child (a virtual one
  // reaches the owner's SetProperty).
  static void Put(TNod* node, int32_t index, const TVODRecord& rec) {
    TNod* property = node->PropertyNode(index);
    if (property != nullptr && property != node) {
      property->SetValue(rec);
    } else {
      node->SetProperty(index, rec);
    }
  }
  static void Set(TNod* node, int32_t index, int32_t value) {
    TVODRecord rec;
    MakeValueLong(rec, value);
    Put(node, index, rec);
  }
  static void SetText(TNod* node, int32_t index, std::string_view text) {
    TVODRecord rec;
    MakeValueString(rec, text);
    Put(node, index, rec);
  }
  static std::string Text(TNod* node, int32_t index) {
    TVODRecord rec;
    if (!node->GetProperty(index, rec)) return "?";
    return ValueAsText(rec);
  }

  // The journal's events of the node, oldest first, as type letters.
  std::string Events(TNod* node = nullptr) {
    std::string letters;
    for (bool f = jrnl->FirstEvent(false, node, 0, 0, false); f; f = jrnl->NextEvent()) {
      letters += JrnlEventTypeLetter(jrnl->CurrentEvent().EventType);
    }
    jrnl->EndScan();
    return letters;
  }
  // The diffusion flags of the same events ("1" / "0").
  std::string Diffused(TNod* node = nullptr) {
    std::string flags;
    for (bool f = jrnl->FirstEvent(false, node, 0, 0, false); f; f = jrnl->NextEvent()) {
      flags += jrnl->CurrentEvent().Diffuse != 0 ? '1' : '0';
    }
    jrnl->EndScan();
    return flags;
  }

  TNodAttribFolderEquipment* Equipment() const { return TNodAttribFolderEquipment::Instance(); }
  TNodFolderAttribZone* Zones() const { return TNodFolderAttribZone::Instance(); }

  TManualClockSource clock;
  TRessJrnlLinks links;
  TNodRootPtr root;
  TNodAttribFolderSet* attrib = nullptr;
  TNod* brix = nullptr;
  TNodJrnlRAM* jrnl = nullptr;
  TNodFolderRessource* folder = nullptr;
};

}  // namespace ress_test
