// A station tree for the tests of tree/groups: a root on a manual clock with
// the attribute folder, the set folder, a resources folder and a fake
// resource class standing for the resources (registered under their class
// ids), and the test doubles of the services through which the groups reach
// them.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kernel/lib/clock.h"
#include "kernel/lib/text_ids.h"
#include "kernel/lib/vod.h"
#include "tree/core/class_registry.h"
#include "tree/core/root.h"
#include "tree/core/service_guard.h"
#include "tree/groups/attribute_model.h"
#include "tree/groups/groups_resources.h"
#include "tree/groups/groups_ids.h"
#include "tree/groups/groups_registry.h"
#include "tree/groups/node_set.h"
#include "tree/groups/zone.h"
#include "tree/groups/zone_keys.h"
#include "tree/groups/zone_resource.h"
#include "tree/users/user.h"
#include "tree/values/links.h"
#include "tree/values/typed_props.h"
#include "tree/values/values_registry.h"
#include "tree/values/variables.h"

namespace groups_test {

// A resource as the groups see one: its own Boolean value is its enabled
// state; 3 Title, 4 Group, 5 Equipment, 6 Zone, 7 Class, 17 WZone; the zone
// evaluation reads zone_alarm and takes new_event.
class TFakeRess : public TZoneResource {
  BRIXY_NOD_CLASS(TFakeRess)

 public:
  void Action(int action) override {
    TZoneResource::Action(action);
    if (action != kActCreate) return;
    value_ = true;
    DeclareProperty(3, TNodPropStr63::StaticClass(), 0xB7, kTextPropTitle);
    DeclareProperty(kRessPropGroup, TNodPropAttribSetGroupe::StaticClass(), 0xB7, kTextPropGroup);
    DeclareProperty(kRessPropEquipment, TNodPropShort::StaticClass(), 0xB7, kTextPropEquipment)
        ->SetShort(-1);
    DeclareProperty(kRessPropZone, TNodAlias::StaticClass(), 0xB7, kTextPropZone);
    DeclareProperty(kRessPropClass, TNodPropShort::StaticClass(), 0xB7, kTextPropClass)
        ->SetShort(-1);
    DeclareProperty(kRessPropWZone, TNodPropBoolean::StaticClass(), 0xB7, kTextPropWZone)
        ->SetBoolean(true);
  }
  std::string GetCaption() const override {
    TNod* title = PropertyNode(3);
    std::string text = title != nullptr ? title->AsText() : std::string();
    return text.empty() ? GetName().Str() : text;
  }
  void SetZone(TNod* zone) {
    static_cast<TNodAlias*>(PropertyNode(kRessPropZone))
        ->SetTargetPath(zone != nullptr ? zone->FullPath() : std::string());
  }

  bool ZoneAlarmActive() const override { return zone_alarm && value_; }
  bool TakeZoneNewEvent() override {
    ++takes;
    const bool was = new_event;
    new_event = false;
    return was;
  }

  bool zone_alarm = false;
  bool new_event = false;
  int takes = 0;

 protected:
  TFakeRess() = default;
};
inline BRIXY_NOD_CLASS_DEFINE(TFakeRess, TZoneResource)

// The resources as the groups reach them: the fixture's folder and per-state
// sets.
class TFakeGroupsResources : public TGroupsResources {
 public:
  TNod* ResourcesFolder() override { return folder; }
  void StateSets(int state, TAttribSet& groups, TAttribSet& equipment) override {
    groups = group_states[state];
    equipment = equipment_states[state];
  }

  TNod* folder = nullptr;
  const TAttribSet* group_states = nullptr;
  const TAttribSet* equipment_states = nullptr;
};

// Key access that notes the zones whose keys were cancelled.
class TFakeZoneKeys : public TZoneKeys {
 public:
  void CancelZoneKeys(TNodAttribZone* zone) override { cancelled.push_back(zone); }

  std::vector<TNodAttribZone*> cancelled;
};

// The script resource, the function block and the site, each a resource
// class of its own as the export and the bulk commands see them.
class TFakeScript : public TFakeRess {
  BRIXY_NOD_CLASS(TFakeScript)

 protected:
  TFakeScript() = default;
};
inline BRIXY_NOD_CLASS_DEFINE(TFakeScript, TFakeRess)

class TFakeSite : public TFakeRess {
  BRIXY_NOD_CLASS(TFakeSite)

 protected:
  TFakeSite() = default;
};
inline BRIXY_NOD_CLASS_DEFINE(TFakeSite, TFakeRess)

class TFakeFnct : public TNodFolder {
  BRIXY_NOD_CLASS(TFakeFnct)

 protected:
  TFakeFnct() = default;
};
inline BRIXY_NOD_CLASS_DEFINE(TFakeFnct, TNodFolder)

inline void RegisterAll() {
  RegisterTreeValuesClasses();
  RegisterUserClasses();
  RegisterTreeGroupsClasses();
  RegisterNodClassAs(kClassIdRess, TFakeRess::StaticClass());
  RegisterNodClassAs(kClassIdRessScript, TFakeScript::StaticClass());
  RegisterNodClassAs(kClassIdRessIESite, TFakeSite::StaticClass());
  RegisterNodClassAs(kClassIdFnct, TFakeFnct::StaticClass());
}

// A tree: ":Attribute" (the attribute folder), ":Set" (the set folder) and
// ":RESS" (the resources folder, edit level 2), started.
class GroupsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterAll();
    KernelClock().SetSource(&clock);
    ClockTick();
    Build();
  }
  void TearDown() override {
    // The fake reads the fixture: it is not asked while the tree goes.
    resources_guard.reset();
    root.reset();
    KernelClock().SetSource(nullptr);
  }

  void Build() {
    root = TNodRoot::CreateRoot();
    attrib = NodCast<TNodAttribFolderSet>(
        root->AddChild(TNodAttribFolderSet::StaticClass(), "Attribute", false));
    sets = NodCast<TNodFolderSet>(root->AddChild(TNodFolderSet::StaticClass(), "Set", false));
    ress = root->AddChild(TNodFolder::StaticClass(), "RESS", false);
    ress->SetEditLevel(2);  // as the resources folder answers
    root->ApplyAction(kActStart);
    root->RunTasks();  // the first pass only starts the tree
    root->AssignMissingIDs();  // as after a load: new nodes get ids from now on
    RegisterResources();
  }

  // The resources the groups reach: the fixture's folder and per-state sets.
  void RegisterResources() {
    resources.folder = ress;
    resources.group_states = group_states;
    resources.equipment_states = equipment_states;
    resources_guard.emplace(SetGroupsResources, GroupsResources, &resources);
  }

  TFakeRess* NewRess(std::string_view name, TNod* parent = nullptr,
                     const TNodClass& cls = TFakeRess::StaticClass()) {
    return static_cast<TFakeRess*>((parent != nullptr ? parent : ress)->AddChild(cls, name, true));
  }

  void Advance(int64_t ms) {
    clock.Advance(ms);
    ClockTick();
  }
  // Advances the clock, then one scheduler pass.
  void Pass(int64_t ms = 10) {
    Advance(ms);
    root->RunTasks();
  }
  // Enough passes for the attribute folder's once-a-second refresh.
  void Second() {
    for (int i = 0; i < 10; ++i) Pass(110);
  }

  TNodAttribFolderGroup* Groups() const { return TNodAttribFolderGroup::Instance(); }
  TNodAttribFolderClass* Classes() const { return TNodAttribFolderClass::Instance(); }
  TNodAttribFolderEquipment* Equipment() const { return TNodAttribFolderEquipment::Instance(); }
  TNodFolderAttribZone* Zones() const { return TNodFolderAttribZone::Instance(); }

  static void SetCount(TNod* folder, int32_t n) {
    TVODRecord rec;
    MakeValueLong(rec, n);
    folder->SetValue(rec);
  }

  // A subtree as the structure file holds it.
  static std::unique_ptr<TVOD> Save(TNod* node) {
    auto stream = std::make_unique<TVOD>(4096, 4096);
    node->Root()->SetSaving(true);
    const bool ok = node->WriteRecords(*stream, true);
    node->Root()->SetSaving(false);
    EXPECT_TRUE(ok);
    return stream;
  }
  // Loads a stream into a node as the structure file does.
  static void Load(TNod* node, TVOD& stream) {
    stream.Seek(0);
    node->Root()->SetLoading(true);
    EXPECT_TRUE(node->LoadFromStream(stream));
    node->Root()->SetLoading(false);
  }

  TManualClockSource clock;
  TNodRootPtr root;
  TNodAttribFolderSet* attrib = nullptr;
  TNodFolderSet* sets = nullptr;
  TNod* ress = nullptr;
  TAttribSet group_states[kAlarmStateCount];
  TAttribSet equipment_states[kAlarmStateCount];
  TFakeGroupsResources resources;
  std::optional<TServiceGuard<TGroupsResources>> resources_guard;
};

inline TAttribSet SetOf(std::initializer_list<int32_t> members) {
  TAttribSet set;
  for (int32_t m : members) AttribSetInclude(set, m, true);
  return set;
}

}  // namespace groups_test
