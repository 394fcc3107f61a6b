/*
 * Keeps a unit's plan of commands as a property node and tells the tree when the plan or the
 * command in force changes. The value is read through CurrentCommand, which asks plan_ and stamps
 * reported_time_ when the answer differs from the last one reported. The plan is altered by its
 * text, by the command methods, by a start or by the passing of time, with UTCNow() given to plan_
 * as the present. Most of these paths end in PlanChanged, which dates the change, keeps its source
 * and sends the notifications.
 */
#include "energy/production/up_sequence.h"

#include <algorithm>

#include "kernel/lib/clock.h"
#include "tree/core/root.h"

BRIXY_NOD_CLASS_DEFINE(TNodUPSequence, TNodPropVirtualSmall)

struct TUPSequenceRows {
  using T = TNodUPSequence;
  // Index 2 gives text and the other two rows give a time. The table's getters receive no index,
  // so each row binds its own in a lambda.
  static bool Get(T& n, int32_t index, TVODRecord& rec) {
    if (index == kUPSeqText)
      MakeValueString(rec, n.plan_.Text());
    else
      MakeValueLong(rec, index == kUPSeqDate ? n.reported_time_ : n.last_change_);
    return true;
  }
  static bool Set(T& n, int32_t index, const TVODRecord& rec) {
    if (index == kUPSeqText) {
      if (n.ApplyText(ValueAsText(rec), 0)) n.NotifyChildChange(index);
      return true;
    }
    // Both times share one path: the reference picks the member, and writing the value it already
    // holds sends no notification.
    int32_t& member = index == kUPSeqDate ? n.reported_time_ : n.last_change_;
    const int32_t v = ValueAsLong(rec);
    if (v != member) {
      member = v;
      n.NotifyChildChange(index);
    }
    return true;
  }
};

const TPropTable<TNodUPSequence>& TNodUPSequence::Props() {
  using T = TNodUPSequence;
  using P = TProps<T>;
  using namespace virtual_prop_classes;
  static constexpr P::Row kRows[] = {
      P::Computed({kUPSeqDate, kVLong, kPropFlagsStored, 0},
                  [](T& n, TVODRecord& rec) { return TUPSequenceRows::Get(n, kUPSeqDate, rec); },
                  &TUPSequenceRows::Set)
          .Named("Date"),
      P::Computed({kUPSeqText, kVString, kPropFlagsStored, 0},
                  [](T& n, TVODRecord& rec) { return TUPSequenceRows::Get(n, kUPSeqText, rec); },
                  &TUPSequenceRows::Set)
          .Named("Seq"),
      P::Computed({kUPSeqChange, kVLong, kPropFlagsStored, 0},
                  [](T& n, TVODRecord& rec) {
                    return TUPSequenceRows::Get(n, kUPSeqChange, rec);
                  },
                  &TUPSequenceRows::Set)
          .Named("SeqDate"),
  };
  static constexpr TPropTable<T> kTable(kRows);
  return kTable;
}

void TNodUPSequence::Describe(TNodDescriptor& d) { TNodPropVirtualSmall::Describe(d); }

TNodName TNodUPSequence::PropertyName(int32_t index) const {
  if (const std::string_view name = Props().Name(index); !name.empty()) return TNodName(name);
  return TNodPropVirtualSmall::PropertyName(index);
}

void TNodUPSequence::Action(int action) {
  TNodPropVirtualSmall::Action(action);
  switch (action) {
    case kActCreate:
      plan_ = TUPPlan{};
      Props().Declare(*this);
      break;
    case kActStart: {
      // A run never survives a restart.
      const TUPPlan before = plan_;
      plan_.StartRule(UTCNow());
      // The comparison keeps the stored change time and source when the start rule leaves the plan
      // as it was.
      if (!(plan_ == before)) PlanChanged(0);
      break;
    }
    default:
      break;
  }
}

bool TNodUPSequence::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodPropVirtualSmall::GetProperty(index, rec);
}

bool TNodUPSequence::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodPropVirtualSmall::SetProperty(index, rec);
}

// Reading has a side effect: a command that differs from the last one reported is stored and dated
// here. The unit calls this once a second from its Cycle, so a planned switch is dated even when
// nobody reads the value.
uint8_t TNodUPSequence::CurrentCommand() {
  const uint8_t command = plan_.CurrentCommand();
  if (command != reported_command_) {
    reported_command_ = command;
    reported_time_ = UTCNow();
  }
  return reported_command_;
}

bool TNodUPSequence::GetValue(TVODRecord& rec) {
  MakeValueSmall(rec, int8_t(CurrentCommand()));
  return true;
}

bool TNodUPSequence::SetValue(const TVODRecord& rec) {
  // The clamp turns -1 into 0 and 5 into 2. The plan is untouched, so the next CurrentCommand
  // reports the planned command again if it differs.
  const auto v = uint8_t(std::clamp<int>(ValueAsSmall(rec), 0, 2));
  if (v != reported_command_) {
    reported_command_ = v;
    NotifyChange();
  }
  return true;
}

// Time and source are stored before the notifications, so a listener that reads them back already
// gets the new ones.
void TNodUPSequence::PlanChanged(int32_t source) {
  last_change_ = UTCNow();
  change_source_ = source;
  NotifyChildChange(kUPSeqText);
  NotifyChildChange(kUPSeqChange);
  NotifyChange();
}

void TNodUPSequence::Refresh() {
  // When nothing was dropped, the change time stays and no listener is woken, although this runs
  // every second.
  if (!plan_.DropPast(UTCNow())) return;
  last_change_ = UTCNow();
  NotifyChildChange(kUPSeqText);
  NotifyChange();
}

bool TNodUPSequence::ApplyText(std::string_view text, int32_t source) {
  if (!plan_.ApplyText(text, UTCNow())) return false;
  // A plan loaded with the structure file keeps its stored change time.
  if (Root() != nullptr && Root()->Loading()) return true;
  PlanChanged(source);
  return true;
}

bool TNodUPSequence::CommandStop(bool permanent) {
  plan_.CommandStop(permanent, UTCNow());
  PlanChanged(0);
  return true;
}

bool TNodUPSequence::CommandStandby(bool permanent) {
  plan_.CommandStandby(permanent, UTCNow());
  PlanChanged(0);
  return true;
}

bool TNodUPSequence::CommandRunFor(int32_t duration, uint8_t next) {
  plan_.CommandRunFor(duration, next, UTCNow());
  PlanChanged(0);
  return true;
}

bool TNodUPSequence::CommandRunUntilNext() {
  // The plan can refuse this command; nothing is then dated or notified, and the caller learns it
  // from the false.
  if (!plan_.CommandRunUntilNext(UTCNow())) return false;
  PlanChanged(0);
  return true;
}

void TNodUPSequence::Reset() {
  plan_.Clear(UTCNow());
  NotifyChildChange(kUPSeqText);
  NotifyChange();
}
