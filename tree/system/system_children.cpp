/*
 * Serves the station's live figures and settings as properties of five node classes: execution,
 * memory, structure file, clock and preferences. Each class has one static table whose rows tie a
 * property index either to a node class that holds the value or to functions that compute and
 * accept it. GetProperty and SetProperty ask the table first and fall back to TNodProperty. Action
 * declares the rows at creation and does the periodic work in kActCycle, while Changed turns
 * writes to the node's own properties into commands. Much of the state is process-wide, behind
 * Hard(), KernelClock() and WebPreferences(), so it does not belong to a single node.
 */
#include "tree/system/system_children.h"

#include <algorithm>
#include <memory>

#include "kernel/host/hard.h"
#include "kernel/host/result_codes.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/id_texts.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/vz4.h"
#include "tree/core/root.h"
#include "tree/core/structure_save.h"
#include "tree/system/system_ids.h"
#include "tree/system/system_node.h"
#include "tree/values/typed_props.h"

namespace {

constexpr uint8_t kFlagsCommand = 167;    // settable, not readable
constexpr uint8_t kFlagsStatistic = 191;  // readable, settable, refresh on read

using namespace virtual_prop_classes;

// Not owned: the node enters itself at kActCreate and takes itself out at kActStop or kActRelease,
// so PreferencesNode() can answer nullptr.
TNodSystemPreferences* g_preferences = nullptr;
std::function<void()> g_graph_hook;

// The index of node when it is a property of owner, else 0.
int32_t OwnIndex(const TNod* owner, const TNod* node) {
  // The indices of this file's properties start at 1, so 0 matches none of them. A nonzero answer
  // also proves that node is not null, which lets the callers use node right after the test.
  return node != nullptr && node != owner && node->Parent() == owner ? node->PropertyIndex() : 0;
}

std::string PercentText(uint8_t percent) { return IntToText(percent) + "%"; }

}  // namespace

// ---------------------------------------------------------------------------
// TNodSystemExec

BRIXY_NOD_CLASS_DEFINE(TNodSystemExec, TNodProperty)

void TNodSystemExec::Action(int action) {
  TNodProperty::Action(action);
  switch (action) {
    case kActCreate:
      // The rows must be declared here, because kActStart looks up the kExecPropReset node by its
      // index.
      Props().Declare(*this);
      break;
    case kActStart:
      // Clears the text that kExecPropDebug reads, since that property keeps no copy of its own
      // and works directly on Hard().
      if (THard* hard = Hard()) hard->SetText({});
      if (TNod* reset = PropertyNode(kExecPropReset)) reset->SetPublic(true);
      // A restart asked for before this tree was built is still carried out.
      if (StationRestartRequested()) SetScheduled(true);
      break;
    case kActCycle:
      // Runs before the test below, so a request that this call settles also ends the scheduling
      // in the same pass. One that stays pending keeps the node scheduled and is tried again on
      // the next pass.
      RunPendingStationRestart();
      if (!StationRestartRequested()) SetScheduled(false);
      break;
    default:
      break;
  }
}

const TPropTable<TNodSystemExec>& TNodSystemExec::Props() {
  using P = TProps<TNodSystemExec>;
  using T = TNodSystemExec;
  // The root offers one way to set its pass figures back: the reset of all
  // of them, taken on its next pass.
  constexpr auto reset_statistics = [](T& n, int32_t, const TVODRecord&) {
    // The written value is ignored: writing 0 or 500 to the minimum, the average or the maximum
    // has the same effect and clears all of them.
    n.Root()->ResetStatistics();
    return true;
  };
  // The rows belong to the class and not to a node, so their functions capture nothing and receive
  // the node they work for as the first argument.
  static constexpr TPropRow<T> kRows[] = {
      P::Declared({kExecPropReset, &TNodPropProcedure::StaticClass, kFlagsCommand,
                   kTextExecReset}),
      P::Computed({kExecPropStart, kVString, kPropFlagsShownRefresh, kTextExecStart},
                  [](T&, TVODRecord& rec) {
                    // The boot time is kept in UTC and converted on each read. The text uses date
                    // format 2, the same as the value of the clock node.
                    MakeValueString(rec, FormatSecs(UTCToLocal(ClockBootTime()), 2));
                    return true;
                  }),
      P::Computed({kExecPropObject, kVLong, kPropFlagsShownRefresh, kTextExecObject},
                  [](T& n, TVODRecord& rec) {
                    MakeValueLong(rec, int32_t(n.Root()->LiveNodes()));
                    return true;
                  }),
      P::Computed({kExecPropTask, kVLong, kPropFlagsShown, kTextExecTask},
                  [](T& n, TVODRecord& rec) {
                    MakeValueLong(rec, n.Root()->TaskCount());
                    return true;
                  }),
      P::Computed({kExecPropLoopMin, kVLong, kFlagsStatistic, kTextExecLoopMin},
                  [](T& n, TVODRecord& rec) {
                    MakeValueLong(rec, n.Root()->ShortestPass());
                    return true;
                  },
                  reset_statistics),
      P::Computed({kExecPropLoopAverage, kVLong, kFlagsStatistic, kTextExecLoopAverage},
                  [](T& n, TVODRecord& rec) {
                    MakeValueLong(rec, n.Root()->AveragePeriod());
                    return true;
                  },
                  reset_statistics),
      P::Computed({kExecPropLoopMax, kVLong, kFlagsStatistic, kTextExecLoopMax},
                  [](T& n, TVODRecord& rec) {
                    MakeValueLong(rec, n.Root()->LongestPass());
                    return true;
                  },
                  reset_statistics),
      P::Computed({kExecPropDebug, kVString, kPropFlagsStored, kTextExecDebug},
                  [](T&, TVODRecord& rec) {
                    // Without a THard the property still answers, with an empty text; the setter
                    // below refuses the write in that case.
                    MakeValueString(rec, Hard() != nullptr ? std::string_view(Hard()->Text())
                                                           : std::string_view(""));
                    return true;
                  },
                  [](T& n, int32_t index, const TVODRecord& rec) {
                    THard* hard = Hard();
                    if (hard == nullptr) return false;
                    const std::string text = ValueAsText(rec);
                    // An unchanged text counts as taken but is not announced. A changed one is
                    // stored before the announcement, so whoever reads the property in response
                    // gets the new text.
                    if (text != hard->Text()) {
                      hard->SetText(text);
                      AnnounceProperty(&n, index);
                    }
                    return true;
                  }),
  };
  // Static, so the returned reference stays valid after the call and every call hands out the same
  // table.
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

bool TNodSystemExec::GetProperty(int32_t index, TVODRecord& rec) {
  // The test asks whether a row served the index, not whether it succeeded. A row that answers
  // false ends the search, and the base class is asked only for indices the table does not serve.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodProperty::GetProperty(index, rec);
}

bool TNodSystemExec::SetProperty(int32_t index, const TVODRecord& rec) {
  // A refused write, such as kExecPropDebug without a THard, returns false from here and is not
  // offered to the base class.
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodProperty::SetProperty(index, rec);
}

void TNodSystemExec::Changed(TNod* node) {
  // This only files the request; kActCycle carries it out through RunPendingStationRestart. The
  // AsBoolean test lets the property go back to false without filing another request.
  if (OwnIndex(this, node) == kExecPropReset && node->AsBoolean()) RequestStationRestart(false);
}

// ---------------------------------------------------------------------------
// TNodSystemMemory

BRIXY_NOD_CLASS_DEFINE(TNodSystemMemory, TNodProperty)

void TNodSystemMemory::Describe(TNodDescriptor& d) { NodDescribe(d, kVtLong, 0); }

void TNodSystemMemory::Action(int action) {
  TNodProperty::Action(action);
  switch (action) {
    case kActCreate:
      Props().Declare(*this);
      break;
    case kActStart:
      SetScheduled(true);
      break;
    case kActCycle: {
      // Without a THard the figure is 0, which equals the initial free_percent_, so nothing is
      // announced.
      const uint8_t percent = Hard() != nullptr ? Hard()->MemFreePercent() : 0;
      if (percent != free_percent_) {
        // Stored before announcing, so the same percentage is announced once and not on every
        // pass. A fall from 42 to 41 announces once, and later passes that read 41 stay silent.
        free_percent_ = percent;
        AnnounceProperty(this, kMemPropFree);
      }
      break;
    }
    default:
      break;
  }
}

// The node's own value and property kMemPropSize are one figure, so both go through the same table
// row.
bool TNodSystemMemory::GetValue(TVODRecord& rec) { return GetProperty(kMemPropSize, rec); }

const TPropTable<TNodSystemMemory>& TNodSystemMemory::Props() {
  using P = TProps<TNodSystemMemory>;
  using T = TNodSystemMemory;
  constexpr uint8_t kShown = kPropFlagsShownRefresh;
  static constexpr TPropRow<T> kRows[] = {
      // Not declared: the node's own value.
      P::Computed(PropByHand(kMemPropSize),
                  [](T&, TVODRecord& rec) {
                    const THard* hard = Hard();
                    MakeValueLong(rec, hard ? int32_t(hard->MemSize()) : 0);
                    return true;
                  }),
      P::Computed({kMemPropFreeSize, kVLong, kShown, kTextMemFreeSize},
                  [](T&, TVODRecord& rec) {
                    const THard* hard = Hard();
                    // Like the other rows of this table, this reads Hard() at the moment of the
                    // call; free_percent_ serves only to detect a change.
                    MakeValueLong(rec, hard ? int32_t(hard->MemFree()) : 0);
                    return true;
                  }),
      P::Computed({kMemPropSizeDisk, kVDouble, kShown, kTextMemSizeDisk},
                  [](T&, TVODRecord& rec) {
                    const THard* hard = Hard();
                    // Storage figures go out as double because a kVLong value ends at 2147483647,
                    // while a double holds whole numbers exactly up to 2 to the power of 53.
                    MakeValueDouble(rec, hard ? double(hard->StorageSize()) : 0.0);
                    return true;
                  }),
      P::Computed({kMemPropFreeDisk, kVDouble, kShown, kTextMemFreeDisk},
                  [](T&, TVODRecord& rec) {
                    const THard* hard = Hard();
                    MakeValueDouble(rec, hard ? double(hard->StorageFree()) : 0.0);
                    return true;
                  }),
      P::Computed({kMemPropFileCount, kVLong, kShown, kTextMemFileCount},
                  [](T&, TVODRecord& rec) {
                    const THard* hard = Hard();
                    MakeValueLong(rec, hard ? int32_t(hard->FileCount()) : 0);
                    return true;
                  }),
      P::Computed({kMemPropFreeFileCount, kVLong, kShown, kTextMemFreeFileCount},
                  [](T&, TVODRecord& rec) {
                    const THard* hard = Hard();
                    MakeValueLong(rec, hard ? int32_t(hard->FreeFileCount()) : 0);
                    return true;
                  }),
      P::Computed({kMemPropFree, kVString, kShown, kTextMemFree},
                  [](T&, TVODRecord& rec) {
                    const THard* hard = Hard();
                    // The percentage becomes text with its sign, so 37 reads as "37%" and a
                    // missing THard as "0%".
                    MakeValueString(rec, PercentText(hard ? hard->MemFreePercent() : 0));
                    return true;
                  }),
      P::Computed({kMemPropPercentFreeDisk, kVString, kShown, kTextMemPercentFreeDisk},
                  [](T&, TVODRecord& rec) {
                    const THard* hard = Hard();
                    MakeValueString(rec, PercentText(hard ? hard->DiskFreePercent() : 0));
                    return true;
                  }),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

bool TNodSystemMemory::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodProperty::GetProperty(index, rec);
}

// ---------------------------------------------------------------------------
// TNodSystemStructure

BRIXY_NOD_CLASS_DEFINE(TNodSystemStructure, TNodProperty)

bool StructureStoreReady() {
  THard* hard = Hard();
  // With no THard there is no store that could be busy, so the answer is true.
  if (hard == nullptr) return true;
  const TComResult state = hard->ConfigState();
  return state != kComBusy && state != kComWait;
}

void TNodSystemStructure::Action(int action) {
  TNodProperty::Action(action);
  if (action == kActCreate) Props().Declare(*this);
}

namespace {

// The version of the structure file read last (empty: none).
bool FileVersionValue(const TNodRoot* root, TVODRecord& rec) {
  // Unsigned, so that the shifts below bring in zeros even when the top byte is 128 or more.
  const uint32_t number = uint32_t(root->FileVersion());
  if (number == 0) {
    MakeValueString(rec, "");
    return true;
  }
  TVersionRec version;
  version.Date = root->FileDate();
  // The number packs four parts, lowest byte first, and each cast keeps one byte. For example
  // 0x02010503 gives Kind 3, Patch 5, Minor 1 and Major 2.
  version.Kind = uint8_t(number);
  version.Patch = uint8_t(number >> 8);
  version.Minor = uint8_t(number >> 16);
  version.Major = uint8_t(number >> 24);
  MakeValueString(rec, VersionText(version, true));
  return true;
}

bool WriteStructureFile(const TNod& node, const TVODRecord& rec) {
  // Loading a structure file must not write one: the file itself holds an
  // empty block for this property.
  if (node.State() != kNodRunning || node.Root()->Loading()) return true;
  // A record that already holds a blob is used directly; other value types are converted first.
  // Both ways can yield nullptr, which is refused on the next line.
  TBuffer* buffer = rec.ValueType == kVtBLOB ? rec.Blob : ValueAsBLOB(rec);
  if (buffer == nullptr || Hard() == nullptr) return false;
  // Only a container this program can read replaces the structure file: a
  // damaged or foreign one would leave an empty tree after the restart.
  std::unique_ptr<TVZ4> check = CreateVZ4From(buffer);
  // Short-circuiting keeps Validate from being called when no container could be made from the
  // buffer.
  if (!check || !check->Validate()) return false;
  // Validate alone is not enough: the status must also be one of the two accepted here, and
  // kVZ4StatusNewer is accepted as well as kVZ4StatusOk.
  const uint8_t status = check->Status();
  if (status != kVZ4StatusOk && status != kVZ4StatusNewer) return false;
  // The buffer is stored as it was received; the container above served only for checking. The
  // result of SaveConfig becomes the result of the property write.
  return Hard()->SaveConfig(buffer);
}

}  // namespace

const TPropTable<TNodSystemStructure>& TNodSystemStructure::Props() {
  using P = TProps<TNodSystemStructure>;
  using T = TNodSystemStructure;
  constexpr uint8_t kShown = kPropFlagsShownRefresh;
  // No buffer: an empty block.
  constexpr auto empty_block = [](T&, TVODRecord& rec) {
    // Reading the file or the journal property succeeds with a null blob, so a true answer does
    // not mean that there is content.
    MakeValueBLOB(rec, nullptr);
    return true;
  };
  static constexpr TPropRow<T> kRows[] = {
      P::Declared({kStructPropSave, &TNodPropProcedure::StaticClass, kFlagsCommand,
                   kTextStructSave}),
      P::Computed({kStructPropError, kVString, kShown, kTextPropError},
                  [](T& n, TVODRecord& rec) {
                    // kComEnd stands in when there is no THard. The line after next can still
                    // replace this state, so a save in progress wins over whatever the store
                    // reports.
                    int state = Hard() != nullptr ? int(Hard()->ConfigState()) : int(kComEnd);
                    // A save built over passes is busy before the store sees it.
                    if (n.Root() != nullptr && StructureSaveRunning(*n.Root())) state = int(kComBusy);
                    MakeValueString(rec, ComStatusText(state));
                    return true;
                  }),
      P::Computed({kStructPropSize, kVLong, kShown, kTextPropSize},
                  [](T& n, TVODRecord& rec) {
                    MakeValueLong(rec, int32_t(StructureFileSize(*n.Root())));
                    return true;
                  }),
      P::Computed({kStructPropFile, kVBLOB, kFlagsStatistic, kTextStructFile}, empty_block,
                  [](T& n, int32_t, const TVODRecord& rec) { return WriteStructureFile(n, rec); }),
      P::Computed({kStructPropJrnl, kVBLOB, kShown, kTextPropJrnl}, empty_block),
      P::Computed({kStructPropVersion, kVString, kShown, kTextSysVersion},
                  [](T& n, TVODRecord& rec) { return FileVersionValue(n.Root(), rec); }),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

bool TNodSystemStructure::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodProperty::GetProperty(index, rec);
}

bool TNodSystemStructure::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodProperty::SetProperty(index, rec);
}

void TNodSystemStructure::Changed(TNod* node) {
  // A save asked for while the store is busy or waiting is dropped here and not queued. The
  // AsBoolean test keeps the property's return to false from starting a second save.
  if (OwnIndex(this, node) == kStructPropSave && node->AsBoolean() && StructureStoreReady()) {
    Root()->SaveStructure();
  }
}

// ---------------------------------------------------------------------------
// TNodSystemClock

BRIXY_NOD_CLASS_DEFINE(TNodSystemClock, TNodProperty)

void TNodSystemClock::Describe(TNodDescriptor& d) { NodDescribe(d, kVtString, 0); }

void TNodSystemClock::Action(int action) {
  TNodProperty::Action(action);
  switch (action) {
    case kActCreate: {
      Props().Declare(*this);
      // Summer time and zone +1 are set at creation, so they hold only until the stored
      // kClockPropWinSum and kClockPropGMT are written through their setters. Both live in
      // KernelClock(), so creating this node changes them for the whole process.
      KernelClock().SetSummerTime(true);
      KernelClock().SetZoneHours(1);
      break;
    }
    case kActStart:
      ClockTick();
      // Seeds the kept time and date, so the first pass compares with the present and not with 0,
      // and the getters have a valid date before that pass.
      local_ = LocalNow();
      date_ = SecsToDateRec(local_);
      SetScheduled(true);
      break;
    case kActCycle:
      ClockPass();
      break;
    default:
      break;
  }
}

void TNodSystemClock::ClockPass() {
  const int32_t now = LocalNow();
  // Tests for a difference and not for a later time, so a clock that was set back also counts as a
  // change. Passes within the same second end here.
  if (now == local_) return;
  local_ = now;
  ScheduleIn(990);
  // The old date is saved and the new one stored before the first announcement, so whoever reacts
  // to the seconds already reads the new minute, hour and day.
  const TDateRec old = date_;
  date_ = SecsToDateRec(now);
  // From the smallest unit up, stopping at the first that did not change.
  AnnounceProperty(this, kClockPropSecond);
  // From 10:59:59 to 11:00:00 the second, minute and hour are announced, and the unchanged day
  // ends the chain. From 10:15:07 to 10:15:08 only the second is.
  if (date_.minute == old.minute) return;
  AnnounceProperty(this, kClockPropMinute);
  if (date_.hour == old.hour) return;
  AnnounceProperty(this, kClockPropHour);
  if (date_.day == old.day) return;
  AnnounceProperty(this, kClockPropDay);
  // The day of the year and the day of the week have no test of their own, since they move
  // together with the day.
  AnnounceProperty(this, kClockPropDayOfYear);
  AnnounceProperty(this, kClockPropDayOfWeek);
  if (date_.month == old.month) return;
  AnnounceProperty(this, kClockPropMonth);
  if (date_.year == old.year) return;
  AnnounceProperty(this, kClockPropYear);
}

const TPropTable<TNodSystemClock>& TNodSystemClock::Props() {
  using P = TProps<TNodSystemClock>;
  using T = TNodSystemClock;
  constexpr uint8_t kShown = kPropFlagsShown;
  static constexpr TPropRow<T> kRows[] = {
      P::Computed({kClockPropYear, kVSmall, kShown, kTextClockYear},
                  [](T& n, TVODRecord& rec) {
                    // The date units come from date_ and not from the running clock, so values
                    // read between two passes all belong to the same second.
                    MakeValueSmall(rec, int8_t(n.date_.year));
                    return true;
                  }),
      P::Computed({kClockPropMonth, kVSmall, kShown, kTextClockMonth},
                  [](T& n, TVODRecord& rec) {
                    MakeValueSmall(rec, int8_t(n.date_.month));
                    return true;
                  }),
      P::Computed({kClockPropDay, kVSmall, kShown, kTextClockDay},
                  [](T& n, TVODRecord& rec) {
                    MakeValueSmall(rec, int8_t(n.date_.day));
                    return true;
                  }),
      P::Computed({kClockPropHour, kVSmall, kShown, kTextClockHour},
                  [](T& n, TVODRecord& rec) {
                    MakeValueSmall(rec, int8_t(n.date_.hour));
                    return true;
                  }),
      P::Computed({kClockPropMinute, kVSmall, kShown, kTextClockMinute},
                  [](T& n, TVODRecord& rec) {
                    MakeValueSmall(rec, int8_t(n.date_.minute));
                    return true;
                  }),
      P::Computed({kClockPropSecond, kVSmall, kShown, kTextClockSecond},
                  [](T& n, TVODRecord& rec) {
                    MakeValueSmall(rec, int8_t(n.date_.second));
                    return true;
                  }),
      P::Computed({kClockPropTick, kVShort, kShown, kTextClockTick},
                  [](T&, TVODRecord& rec) {
                    // Only the low 16 bits of the millisecond count survive, so the value wraps
                    // every 65536 ms and can be negative: 40000 reads as -25536. Use it for
                    // differences, not as a time.
                    MakeValueShort(rec, int16_t(NowMs()));
                    return true;
                  }),
      P::Computed({kClockPropDayOfYear, kVShort, kShown, kTextClockDayOfYear},
                  [](T& n, TVODRecord& rec) {
                    MakeValueShort(rec, int16_t(DayOfYear(n.date_)));
                    return true;
                  }),
      P::Computed({kClockPropDayOfWeek, kVSmall, kShown, kTextClockDayOfWeek},
                  [](T& n, TVODRecord& rec) {
                    // Taken from local_, which is set together with date_, so the weekday matches
                    // the day served above.
                    MakeValueSmall(rec, int8_t(DayOfWeek(n.local_)));
                    return true;
                  }),
      P::Computed({kClockPropGMT, kVSmall, kPropFlagsStored, kTextClockGMT},
                  [](T&, TVODRecord& rec) {
                    MakeValueSmall(rec, KernelClock().ZoneHours());
                    return true;
                  },
                  [](T& n, int32_t index, const TVODRecord& rec) {
                    // Clamped as a 32-bit number before it is narrowed to int8_t: 257 becomes 14,
                    // whereas narrowing first would turn it into a plausible 1.
                    const int32_t zone =
                        std::clamp<int32_t>(ValueAsLong(rec), kZoneHoursMin, kZoneHoursMax);
                    if (zone != KernelClock().ZoneHours()) {
                      KernelClock().SetZoneHours(int8_t(zone));
                      AnnounceProperty(&n, index);
                    }
                    return true;
                  }),
      P::Computed({kClockPropWinSum, &TNodPropVirtualBoolean::StaticClass, kPropFlagsStored,
                   kTextClockWinSum},
                  [](T&, TVODRecord& rec) {
                    MakeValueBoolean(rec, KernelClock().SummerTime());
                    return true;
                  },
                  [](T& n, int32_t index, const TVODRecord& rec) {
                    const bool on = ValueAsBoolean(rec);
                    // Only a real switch is stored and announced; writing the current setting
                    // again is accepted silently.
                    if (on != KernelClock().SummerTime()) {
                      KernelClock().SetSummerTime(on);
                      AnnounceProperty(&n, index);
                    }
                    return true;
                  }),
      P::Computed({kClockPropUTC, kVLong, kPropFlagsStored, kTextClockUTC},
                  [](T&, TVODRecord& rec) {
                    MakeValueLong(rec, UTCNow());
                    return true;
                  },
                  [](T& n, int32_t index, const TVODRecord& rec) {
                    // A time saved in the structure file is long past: never adopt it.
                    if (!n.Root()->Loading() &&
                        n.AdoptClock(ValueAsLong(rec), kClockAdoptTolerance)) {
                      AnnounceProperty(&n, index);
                    }
                    // A write that was ignored, during loading or because it lies within the 30
                    // seconds of kClockAdoptTolerance, still counts as taken. Only an adopted time
                    // is announced.
                    return true;
                  }),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

bool TNodSystemClock::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodProperty::GetProperty(index, rec);
}

bool TNodSystemClock::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodProperty::SetProperty(index, rec);
}

bool TNodSystemClock::GetValue(TVODRecord& rec) {
  // Reads the clock directly, so this text can be a second ahead of the kept date that the
  // property rows serve.
  MakeValueString(rec, FormatSecs(LocalNow(), 2));
  return true;
}

bool TNodSystemClock::SetValue(const TVODRecord& rec) {
  // A time read from a structure file is accepted but not applied, as with kClockPropUTC.
  if (Root()->Loading()) return true;
  const int32_t local = ParseSecs(ValueAsText(rec), 2);
  // A parse result of 0 counts as unreadable text, so the write is refused and the clock stays as
  // it is.
  if (local == 0) return false;
  // The text is local time and the clock is adopted in UTC. Tolerance 0 replaces the 30 seconds of
  // kClockPropUTC, so a small correction made by hand is not held back by that margin.
  AdoptClock(LocalToUTC(local), 0);
  return true;
}

void TNodSystemClock::Changed(TNod* node) {
  const int32_t index = OwnIndex(this, node);
  // The zone is kept when summer time is switched: switching it must not
  // move the station to another time zone.
  if (index == kClockPropGMT || index == kClockPropWinSum) ClockTick();
}

// ---------------------------------------------------------------------------
// TNodSystemPreferences

BRIXY_NOD_CLASS_DEFINE(TNodSystemPreferences, TNodProperty)

TWebPreferences& WebPreferences() {
  // Created on the first call and kept until the process ends. Creating a preferences node does
  // not reset it, so a rebuilt tree starts with the values last set.
  static TWebPreferences preferences;
  return preferences;
}

// One hook is held at a time: a new one replaces the old, and an empty function switches the
// notice off.
void SetGraphKindChangedHook(std::function<void()> hook) { g_graph_hook = std::move(hook); }

TNodSystemPreferences* PreferencesNode() { return g_preferences; }

void TNodSystemPreferences::Action(int action) {
  TNodProperty::Action(action);
  switch (action) {
    case kActCreate: {
      g_preferences = this;
      const TPropTable<TNodSystemPreferences>& props = Props();
      // The rows are declared one by one, because these properties hold their own values and need
      // a default put into the returned node. Work area size and graph kind get none here, since
      // WebPreferences() holds them.
      if (TNod* p = props.Declare(*this, kPrefPropDefVOPPort)) p->SetLong(kDefaultVOPPort);
      if (TNod* p = props.Declare(*this, kPrefPropDOTestDelay)) p->SetLong(kDefaultDOTestDelay);
      props.Declare(*this, kPrefPropScSize);
      if (TNod* p = props.Declare(*this, kPrefPropPing)) p->SetBoolean(false);
      props.Declare(*this, kPrefPropGraph);
      break;
    }
    case kActStop:
    case kActRelease:
      // If a new tree's node was created before the old one is released, the pointer already names
      // the new node, and the late release must not clear it.
      if (g_preferences == this) g_preferences = nullptr;
      break;
    default:
      break;
  }
}

const TPropTable<TNodSystemPreferences>& TNodSystemPreferences::Props() {
  using P = TProps<TNodSystemPreferences>;
  using T = TNodSystemPreferences;
  constexpr uint8_t kStored = kPropFlagsStored;
  static constexpr TPropRow<T> kRows[] = {
      P::Declared({kPrefPropDefVOPPort, &TNodPropLong::StaticClass, kStored,
                   kTextPrefDefVOPPort}),
      P::Declared({kPrefPropDOTestDelay, &TNodPropLong::StaticClass, kStored,
                   kTextPrefDOTestDelay}),
      P::Computed({kPrefPropScSize, kVShort, kStored, kTextPrefScSize},
                  [](T&, TVODRecord& rec) {
                    MakeValueShort(rec, WebPreferences().WorkAreaSize);
                    return true;
                  },
                  [](T& n, int32_t index, const TVODRecord& rec) {
                    // Clamped before it is narrowed to int16_t: 65537 becomes 3, whereas narrowing
                    // first would turn it into a valid-looking 1. Negative input becomes 0.
                    const int16_t size =
                        int16_t(std::clamp<int32_t>(ValueAsLong(rec), 0, kWorkAreaSizeMax));
                    if (size != WebPreferences().WorkAreaSize) {
                      WebPreferences().WorkAreaSize = size;
                      AnnounceProperty(&n, index);
                    }
                    return true;
                  }),
      P::Declared({kPrefPropPing, &TNodPropBoolean::StaticClass, kStored, kTextPrefPing}),
      P::Computed({kPrefPropGraph, kVShort, kStored, kTextPrefGraph},
                  [](T&, TVODRecord& rec) {
                    MakeValueShort(rec, WebPreferences().GraphKind);
                    return true;
                  },
                  [](T& n, int32_t index, const TVODRecord& rec) {
                    const int16_t kind =
                        int16_t(std::clamp<int32_t>(ValueAsLong(rec), 0, kGraphKindMax));
                    // The announcement is made only for a real change, after the new kind is in
                    // place, so a reader that reacts to it finds the new value.
                    if (kind != WebPreferences().GraphKind) {
                      WebPreferences().GraphKind = kind;
                      AnnounceProperty(&n, index);
                    }
                    return true;
                  }),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

bool TNodSystemPreferences::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodProperty::GetProperty(index, rec);
}

bool TNodSystemPreferences::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodProperty::SetProperty(index, rec);
}

void TNodSystemPreferences::Changed(TNod* node) {
  switch (OwnIndex(this, node)) {
    case kPrefPropDOTestDelay:
      // Keeps the delay at 1 or more: a written 0 or -5 becomes 1. Should the correction lead back
      // here, the value is 1 and the test stops any repetition.
      if (node->AsLong() < 1) node->SetLong(1);
      break;
    case kPrefPropGraph:
      // The test is needed because calling an empty std::function throws std::bad_function_call.
      if (g_graph_hook) g_graph_hook();
      break;
    default:
      break;
  }
}
