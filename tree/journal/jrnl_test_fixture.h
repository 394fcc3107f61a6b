// A station tree with a journal on a manual clock, and links that stand for
// the layers above the journal, for the tests of tree/journal.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "tree/core/class_registry.h"
#include "tree/core/root.h"
#include "tree/journal/jrnl_links.h"
#include "tree/journal/jrnl_node.h"
#include "tree/values/values_registry.h"

namespace jrnl_test {

// A remote site: events of nodes at or below it come from that site.
class TTestSite : public TNodFolder {
  BRIXY_NOD_CLASS(TTestSite)

 public:
  static void Describe(TNodDescriptor& d) { NodDescribe(d, kVtNone, 995); }

 protected:
  TTestSite() = default;
};
inline BRIXY_NOD_CLASS_DEFINE(TTestSite, TNodFolder)

    // A user with a login and journal groups.
    class TTestUser : public TNodFolder {
  BRIXY_NOD_CLASS(TTestUser)

 public:
  static void Describe(TNodDescriptor& d) { NodDescribe(d, kVtNone, 996); }
  std::string login;
  TJrnlMemberSet groups = {};

 protected:
  TTestUser() = default;
};
inline BRIXY_NOD_CLASS_DEFINE(TTestUser, TNodFolder)

    // A node set holding the nodes of its member list.
    class TTestSet : public TNodFolder {
  BRIXY_NOD_CLASS(TTestSet)

 public:
  static void Describe(TNodDescriptor& d) { NodDescribe(d, kVtNone, 997); }
  std::set<TNod*> members;

 protected:
  TTestSet() = default;
};
inline BRIXY_NOD_CLASS_DEFINE(TTestSet, TNodFolder)

    inline TJrnlMemberSet Members(std::initializer_list<int> members) {
  TJrnlMemberSet set = {};
  for (int m : members) JrnlSetInclude(set, m, true);
  return set;
}

class TTestLinks : public TJrnlLinks {
 public:
  // Files: in memory unless the hardware object is to be used.
  bool use_hard = false;
  std::map<std::string, std::string, std::less<>> files;
  bool busy = false;
  bool refuse_writes = false;
  int writes = 0;
  int loop_hooks = 0;

  bool FileRead(std::string_view name, TBuffer& out) override {
    if (use_hard) return TJrnlLinks::FileRead(name, out);
    auto it = files.find(name);
    if (it == files.end()) return false;
    out.Clear();
    return out.AppendStr(it->second);
  }
  bool FileWrite(std::string_view name, const TBuffer& data) override {
    ++writes;
    if (use_hard) return TJrnlLinks::FileWrite(name, data);
    if (refuse_writes) return false;
    files[std::string(name)] = std::string(data.View());
    return true;
  }
  bool FileDelete(std::string_view name) override {
    if (use_hard) return TJrnlLinks::FileDelete(name);
    return files.erase(std::string(name)) != 0;
  }
  bool StorageBusy() override { return busy; }
  void LoopHook() override { ++loop_hooks; }

  std::string identity = "Station";
  std::string StationIdentity() override { return identity; }

  // Resources: every node whose name begins with "R".
  std::map<TNod*, int32_t> last_appearance;
  bool LastAppearanceId(TNod* node, int32_t& id) override {
    id = 0;
    if (node->GetName().View().substr(0, 1) != "R") return false;
    id = last_appearance[node];
    return true;
  }
  void SetLastAppearanceId(TNod* node, int32_t id) override {
    if (node->GetName().View().substr(0, 1) == "R") last_appearance[node] = id;
  }
  bool remote_sites = false;
  bool HasRemoteSites() override { return remote_sites; }

  TNod* RemoteSiteOf(TNod* node) override {
    for (TNod* n = node; n != nullptr; n = n->Parent()) {
      if (n->IsA(TTestSite::StaticClass())) return n;
    }
    return nullptr;
  }
  std::string SiteLabel(TNod* site) override { return "  Site " + site->GetName().Str() + " "; }

  bool export_enabled = false;
  std::vector<std::string> export_lines;
  bool ExportEnabled() override { return export_enabled; }
  void PostExportLine(std::string_view line, const TJrnlMemberSet& groups) override {
    (void)groups;
    export_lines.emplace_back(line);
  }

  int32_t cursors_reset_to = -1;
  void ResetUserCursors(int32_t last_id) override { cursors_reset_to = last_id; }
  bool UserJournalRights(TNod* user, std::string& login, TJrnlMemberSet& groups) override {
    auto* u = NodCast<TTestUser>(user);
    if (u == nullptr) return false;
    login = u->login;
    groups = u->groups;
    return true;
  }
  int32_t group_count = 0;
  int32_t GroupCount() override { return group_count; }
  std::map<int32_t, std::string> equipment_captions;
  bool MemberCaption(int kind, int32_t member, std::string& caption) override {
    if (kind != 0) return false;
    caption = equipment_captions[member];
    return true;
  }
  bool IsNodeSet(TNod* node) override { return node->IsA(TTestSet::StaticClass()); }
  bool SetHolds(TNod* set, TNod* node) override {
    return static_cast<TTestSet*>(set)->members.count(node) != 0;
  }
};

inline void RegisterTestClasses() {
  RegisterTreeValuesClasses();
  RegisterTreeJournalClasses();
  RegisterNodClassAs(995, TTestSite::StaticClass());
  RegisterNodClassAs(996, TTestUser::StaticClass());
  RegisterNodClassAs(997, TTestSet::StaticClass());
}

// The tree ":brix.JRNL" beside ":brix.RESS" with the resources R1 and R2,
// the remote site SITE1 holding R3, and the plain node "Other".
class JournalFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTestClasses();
    KernelClock().SetSource(&clock);
    ClockTick();
    SetJrnlLinks(&links);
    Build();
  }
  void TearDown() override {
    root.reset();
    SetJrnlLinks(nullptr);
    KernelClock().SetSource(nullptr);
  }

 public:
  // Builds the tree, gives ids, starts it and runs the journal's first
  // cycle (which reads the journal file) unless told not to.
  void Build(int32_t capacity = 0, bool first_cycle = true) {
    root = TNodRoot::CreateRoot();
    root->SetStationURL("http://st");
    brix = root->AddChild(TNodFolder::StaticClass(), "brix", false);
    jrnl = static_cast<TNodJrnlRAM*>(brix->AddChild(TNodJrnlRAM::StaticClass(), "JRNL", false));
    ress = brix->AddChild(TNodFolder::StaticClass(), "RESS", false);
    r1 = ress->AddChild(TNodFolder::StaticClass(), "R1", false);
    r2 = ress->AddChild(TNodFolder::StaticClass(), "R2", false);
    site = ress->AddChild(TTestSite::StaticClass(), "SITE1", false);
    r3 = site->AddChild(TNodFolder::StaticClass(), "R3", false);
    other = brix->AddChild(TNodFolder::StaticClass(), "Other", false);
    root->AssignMissingIDs();
    if (capacity != 0) jrnl->SetChildLong(kJrnlPropEventMax, capacity);
    Pass();  // starts the tree
    if (first_cycle) Pass();
  }
  // Frees the tree (the journal stops) and builds it again.
  void Restart(int32_t capacity = 0) {
    root.reset();
    Build(capacity);
  }
  void Pass(int64_t ms = 10) {
    clock.Advance(ms);
    ClockTick();
    root->RunTasks();
  }
  // Fires BackUp and runs the journal once.
  void BackUp() {
    jrnl->SetChildBoolean(kJrnlPropBackUp, true);
    Pass(1000);
  }
  static JrnlEvent Ev(std::string_view status, uint8_t type = kJrnlAppear) {
    JrnlEvent ev;
    ev.StatusText = status;
    ev.EventType = type;
    ev.Equipment = -1;
    return ev;
  }
  int32_t Add(TNod* node, std::string_view status, uint8_t type = kJrnlAppear) {
    JrnlEvent ev = Ev(status, type);
    return jrnl->AddEvent(node, ev);
  }
  // Ids of a whole scan.
  std::vector<int32_t> Scan(bool newest_first, TNod* node = nullptr, uint32_t from = 0,
                            uint32_t to = 0) {
    std::vector<int32_t> ids;
    for (bool f = jrnl->FirstEvent(false, node, from, to, newest_first); f; f = jrnl->NextEvent()) {
      ids.push_back(jrnl->CurrentEvent().EventID);
    }
    jrnl->EndScan();
    return ids;
  }

  TManualClockSource clock;
  TTestLinks links;
  TNodRootPtr root;
  TNod* brix = nullptr;
  TNodJrnlRAM* jrnl = nullptr;
  TNod* ress = nullptr;
  TNod* r1 = nullptr;
  TNod* r2 = nullptr;
  TNod* site = nullptr;
  TNod* r3 = nullptr;
  TNod* other = nullptr;
};

}  // namespace jrnl_test
