// Journal links for page tests: journal rights from the users' GroupJrnl,
// a fixed number of groups, no file store; one node may stand for a
// resource (its last appearance is event 0), one for a remote site, and a reset of the users'
// event cursors is recorded.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kernel/lib/buffer.h"
#include "tree/core/node.h"
#include "tree/journal/jrnl_links.h"
#include "tree/journal/jrnl_node.h"
#include "tree/users/rights_set.h"
#include "tree/users/user.h"

namespace journal_test {

class TUserGroupJrnlLinks : public TJrnlLinks {
 public:
  explicit TUserGroupJrnlLinks(int32_t group_count = 10) : group_count_(group_count) {}

  bool FileRead(std::string_view, TBuffer&) override { return false; }
  bool FileWrite(std::string_view, const TBuffer&) override { return true; }
  bool FileDelete(std::string_view) override { return true; }
  bool StorageBusy() override { return false; }
  int32_t GroupCount() override { return group_count_; }
  bool UserJournalRights(TNod* node, std::string& login, TJrnlMemberSet& groups) override {
    TNodUser* user = NodCast<TNodUser>(node);
    if (user == nullptr) return false;
    login = user->Identity();
    TAttribSet set;
    user->GetJrnlGroups(set);
    groups = {};
    AttribSetToBytes(set, groups.data());
    return true;
  }
  bool LastAppearanceId(TNod* node, int32_t& id) override {
    id = 0;
    return node != nullptr && node == resource;
  }
  void ResetUserCursors(int32_t last_id) override { cursors_reset_to = last_id; }
  // The site node and the nodes below it belong to that remote site.
  TNod* RemoteSiteOf(TNod* node) override {
    return site != nullptr && node != nullptr && (node == site || node->IsWithin(site)) ? site
                                                                                        : nullptr;
  }

  TNod* resource = nullptr;
  TNod* site = nullptr;
  int32_t cursors_reset_to = -1;

 private:
  int32_t group_count_;
};

// An appearance event of source with that status in one group; its id (0
// while the journal has not read its file yet).
inline int32_t AddGroupEvent(TNodJrnl& jrnl, TNod* source, std::string_view status,
                             int32_t group) {
  JrnlEvent ev;
  ev.StatusText = status;
  ev.EventType = kJrnlAppear;
  ev.Equipment = -1;
  JrnlSetInclude(ev.Groups, group, true);
  return jrnl.AddEvent(source, ev);
}

}  // namespace journal_test
