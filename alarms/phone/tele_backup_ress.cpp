// TNodRessTeleSecours: the tele-backup agent seen as a resource.
#include "alarms/phone/backup_texts.h"
#include "alarms/phone/tele_backup.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/vod_record.h"
#include "tree/values/pins.h"

// Shows a tele-backup agent in the resource tree. Cycle looks up the bound agent, derives from its
// backup call whether the backup runs and whether it failed, and keeps the first in in_secours_,
// which the pin and ValueText then serve. The agent is looked up afresh at each use, and no agent
// or no backup counts as not running.
BRIXY_NOD_CLASS_DEFINE(TNodRessTeleSecours, TNodRessTelegestion)

namespace {
// The pin's declaration, its property row and the change notice must all use this index.
constexpr int32_t kPropInSecours = 37;
constexpr int16_t kInSecoursPinRow = 3;
}  // namespace

void TNodRessTeleSecours::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdRessTeleSecours, kIconRess, kTextBackupRessLabel);
}

void TNodRessTeleSecours::Action(int action) {
  // Set before the base class acts, so its create step already finds the wanted class.
  if (action == kActCreate) wanted_class_ = &TNodAgentTeleSecours::StaticClass();
  TNodRessTelegestion::Action(action);
  if (action == kActCreate) {
    NodDeclarePin(this, kPropInSecours, TNodPropIOOutVirtualDigital::StaticClass(),
                  kTextBackupInBackup, true, true, kInSecoursPinRow);
  }
}

const TPropTable<TNodRessTeleSecours>& TNodRessTeleSecours::Props() {
  using P = TProps<TNodRessTeleSecours>;
  using T = TNodRessTeleSecours;
  using virtual_prop_classes::kVBool;
  // The pin shows whether the backup call runs; only the cycle sets it.
  static constexpr TPropRow<T> kRows[] = {
      P::Bool({kPropInSecours, kVBool, 0, 0}, &T::in_secours_).ReadOnly(),
  };
  static constexpr TPropTable<T> kTable(kRows);
  return kTable;
}

bool TNodRessTeleSecours::GetProperty(int32_t index, TVODRecord& rec) {
  // An index outside the table gives an empty result and goes to the base class. A served false is
  // returned as it is.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRessTelegestion::GetProperty(index, rec);
}

void TNodRessTeleSecours::Cycle() {
  TNodRessTelegestion::Cycle();
  auto* agent = NodCast<TNodAgentTeleSecours>(BindAgent());
  const TATActionTeleSecours* backup = agent != nullptr ? agent->Backup() : nullptr;
  // This relies on the order of the states: kActionInit lies below kActionConfirmed and counts as
  // running, while a confirmed backup no longer does.
  const bool in = backup != nullptr && backup->State() < kActionConfirmed;
  // The alarm is the backup's failure, not the agent's result.
  SetWitnessInput(backup != nullptr && backup->State() == kActionError);
  // Stored before the notice, and announced only when it changes, not on every cycle.
  if (in != in_secours_) {
    in_secours_ = in;
    NotifyChildChange(kPropInSecours);
  }
}

// The running state is the one from the last Cycle, so after the agent is switched off the text
// changes to inactive only once a cycle has run.
std::string TNodRessTeleSecours::ValueText() {
  if (in_secours_) return Lang(kTextBackupInBackup);
  auto* agent = NodCast<TNodAgentTeleSecours>(BindAgent());
  if (agent == nullptr || !agent->Enabled()) return Lang(kTextBackupInactive);
  const TATActionTeleSecours* backup = agent->Backup();
  if (backup != nullptr && backup->State() == kActionError) return Lang(kTextBackupInError);
  return Lang(kTextBackupWatching);
}
