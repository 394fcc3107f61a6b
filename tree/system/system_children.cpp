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
#include "tree/system/system_ids.h"
#include "tree/system/system_node.h"
#include "tree/values/typed_props.h"

namespace {

constexpr uint8_t kFlagsShown = 151;         // readable
constexpr uint8_t kFlagsShownRefresh = 159;  // readable, refresh on read
constexpr uint8_t kFlagsCommand = 167;       // settable, not readable
constexpr uint8_t kFlagsStored = 183;        // readable, settable, saved
constexpr uint8_t kFlagsStatistic = 191;     // readable, settable, refresh on read

TNodSystemPreferences* g_preferences = nullptr;
std::function<void()> g_graph_hook;

// The index of node when it is a property of owner, else 0.
int32_t OwnIndex(const TNod* owner, const TNod* node) {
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
    case kActCreate: {
      const TNodClass& vlong = TNodPropVirtualLong::StaticClass();
      DeclareProperty(kExecPropReset, TNodPropProcedure::StaticClass(), kFlagsCommand,
                      kTextExecReset);
      DeclareProperty(kExecPropStart, TNodPropVirtualString::StaticClass(), kFlagsShownRefresh,
                      kTextExecStart);
      DeclareProperty(kExecPropObject, vlong, kFlagsShownRefresh, kTextExecObject);
      DeclareProperty(kExecPropTask, vlong, kFlagsShown, kTextExecTask);
      DeclareProperty(kExecPropLoopMin, vlong, kFlagsStatistic, kTextExecLoopMin);
      DeclareProperty(kExecPropLoopAverage, vlong, kFlagsStatistic, kTextExecLoopAverage);
      DeclareProperty(kExecPropLoopMax, vlong, kFlagsStatistic, kTextExecLoopMax);
      DeclareProperty(kExecPropDebug, TNodPropVirtualString::StaticClass(), kFlagsStored,
                      kTextExecDebug);
      break;
    }
    case kActStart:
      if (THard* hard = Hard()) hard->SetText({});
      if (TNod* reset = PropertyNode(kExecPropReset)) reset->SetPublic(true);
      // A restart asked for before this tree was built is still carried out.
      if (StationRestartRequested()) SetScheduled(true);
      break;
    case kActCycle:
      RunPendingStationRestart();
      if (!StationRestartRequested()) SetScheduled(false);
      break;
    default:
      break;
  }
}

bool TNodSystemExec::GetProperty(int32_t index, TVODRecord& rec) {
  const TNodRoot* root = Root();
  switch (index) {
    case kExecPropStart:
      MakeValueString(rec, FormatSecs(UTCToLocal(ClockBootTime()), 2));
      return true;
    case kExecPropObject: MakeValueLong(rec, int32_t(root->LiveNodes())); return true;
    case kExecPropTask: MakeValueLong(rec, root->TaskCount()); return true;
    case kExecPropLoopMin: MakeValueLong(rec, root->ShortestPass()); return true;
    case kExecPropLoopAverage: MakeValueLong(rec, root->AveragePeriod()); return true;
    case kExecPropLoopMax: MakeValueLong(rec, root->LongestPass()); return true;
    case kExecPropDebug:
      MakeValueString(rec, Hard() != nullptr ? std::string_view(Hard()->Text())
                                             : std::string_view(""));
      return true;
    default:
      return TNodProperty::GetProperty(index, rec);
  }
}

bool TNodSystemExec::SetProperty(int32_t index, const TVODRecord& rec) {
  switch (index) {
    case kExecPropLoopMin:
    case kExecPropLoopAverage:
    case kExecPropLoopMax:
      // The root offers one way to set its pass figures back: the reset of
      // all of them, taken on its next pass.
      Root()->ResetStatistics();
      return true;
    case kExecPropDebug: {
      THard* hard = Hard();
      if (hard == nullptr) return false;
      const std::string text = ValueAsText(rec);
      if (text != hard->Text()) {
        hard->SetText(text);
        AnnounceProperty(this, index);
      }
      return true;
    }
    default:
      return TNodProperty::SetProperty(index, rec);
  }
}

void TNodSystemExec::Changed(TNod* node) {
  if (OwnIndex(this, node) == kExecPropReset && node->AsBoolean()) RequestStationRestart(false);
}

// ---------------------------------------------------------------------------
// TNodSystemMemory

BRIXY_NOD_CLASS_DEFINE(TNodSystemMemory, TNodProperty)

void TNodSystemMemory::Describe(TNodDescriptor& d) { NodDescribe(d, kVtLong, 0); }

void TNodSystemMemory::Action(int action) {
  TNodProperty::Action(action);
  switch (action) {
    case kActCreate: {
      const TNodClass& vlong = TNodPropVirtualLong::StaticClass();
      const TNodClass& vdouble = TNodPropVirtualDouble::StaticClass();
      const TNodClass& vstring = TNodPropVirtualString::StaticClass();
      DeclareProperty(kMemPropFreeSize, vlong, kFlagsShownRefresh, kTextMemFreeSize);
      DeclareProperty(kMemPropSizeDisk, vdouble, kFlagsShownRefresh, kTextMemSizeDisk);
      DeclareProperty(kMemPropFreeDisk, vdouble, kFlagsShownRefresh, kTextMemFreeDisk);
      DeclareProperty(kMemPropFileCount, vlong, kFlagsShownRefresh, kTextMemFileCount);
      DeclareProperty(kMemPropFreeFileCount, vlong, kFlagsShownRefresh, kTextMemFreeFileCount);
      DeclareProperty(kMemPropFree, vstring, kFlagsShownRefresh, kTextMemFree);
      DeclareProperty(kMemPropPercentFreeDisk, vstring, kFlagsShownRefresh,
                      kTextMemPercentFreeDisk);
      break;
    }
    case kActStart:
      SetScheduled(true);
      break;
    case kActCycle: {
      const uint8_t percent = Hard() != nullptr ? Hard()->MemFreePercent() : 0;
      if (percent != free_percent_) {
        free_percent_ = percent;
        AnnounceProperty(this, kMemPropFree);
      }
      break;
    }
    default:
      break;
  }
}

bool TNodSystemMemory::GetValue(TVODRecord& rec) { return GetProperty(kMemPropSize, rec); }

bool TNodSystemMemory::GetProperty(int32_t index, TVODRecord& rec) {
  const THard* hard = Hard();
  switch (index) {
    case kMemPropSize: MakeValueLong(rec, hard ? int32_t(hard->MemSize()) : 0); return true;
    case kMemPropFreeSize: MakeValueLong(rec, hard ? int32_t(hard->MemFree()) : 0); return true;
    case kMemPropSizeDisk:
      MakeValueDouble(rec, hard ? double(hard->StorageSize()) : 0.0);
      return true;
    case kMemPropFreeDisk:
      MakeValueDouble(rec, hard ? double(hard->StorageFree()) : 0.0);
      return true;
    case kMemPropFileCount: MakeValueLong(rec, hard ? int32_t(hard->FileCount()) : 0); return true;
    case kMemPropFreeFileCount:
      MakeValueLong(rec, hard ? int32_t(hard->FreeFileCount()) : 0);
      return true;
    case kMemPropFree: MakeValueString(rec, PercentText(hard ? hard->MemFreePercent() : 0)); return true;
    case kMemPropPercentFreeDisk:
      MakeValueString(rec, PercentText(hard ? hard->DiskFreePercent() : 0));
      return true;
    default:
      return TNodProperty::GetProperty(index, rec);
  }
}

// ---------------------------------------------------------------------------
// TNodSystemStructure

BRIXY_NOD_CLASS_DEFINE(TNodSystemStructure, TNodProperty)

bool StructureStoreReady() {
  THard* hard = Hard();
  if (hard == nullptr) return true;
  const TComResult state = hard->ConfigState();
  return state != kComBusy && state != kComWait;
}

void TNodSystemStructure::Action(int action) {
  TNodProperty::Action(action);
  if (action != kActCreate) return;
  const TNodClass& vblob = TNodPropVirtualBLOB::StaticClass();
  DeclareProperty(kStructPropSave, TNodPropProcedure::StaticClass(), kFlagsCommand,
                  kTextStructSave);
  DeclareProperty(kStructPropError, TNodPropVirtualString::StaticClass(), kFlagsShownRefresh,
                  kTextPropError);
  DeclareProperty(kStructPropSize, TNodPropVirtualLong::StaticClass(), kFlagsShownRefresh,
                  kTextPropSize);
  DeclareProperty(kStructPropFile, vblob, kFlagsStatistic, kTextStructFile);
  DeclareProperty(kStructPropJrnl, vblob, kFlagsShownRefresh, kTextPropJrnl);
  DeclareProperty(kStructPropVersion, TNodPropVirtualString::StaticClass(), kFlagsShownRefresh,
                  kTextSysVersion);
}

bool TNodSystemStructure::GetProperty(int32_t index, TVODRecord& rec) {
  const TNodRoot* root = Root();
  switch (index) {
    case kStructPropError:
      MakeValueString(rec,
                      ComStatusText(ComCode(Hard() != nullptr ? Hard()->ConfigState() : kComEnd)));
      return true;
    case kStructPropSize: MakeValueLong(rec, int32_t(root->StructureSize())); return true;
    case kStructPropFile:
    case kStructPropJrnl:
      // No buffer: an empty block.
      MakeValueBLOB(rec, nullptr);
      return true;
    case kStructPropVersion: {
      const uint32_t number = uint32_t(root->FileVersion());
      if (number == 0) {
        MakeValueString(rec, "");
        return true;
      }
      TVersionRec version;
      version.Date = root->FileDate();
      version.Kind = uint8_t(number);
      version.Patch = uint8_t(number >> 8);
      version.Minor = uint8_t(number >> 16);
      version.Major = uint8_t(number >> 24);
      MakeValueString(rec, VersionText(version, true));
      return true;
    }
    default:
      return TNodProperty::GetProperty(index, rec);
  }
}

bool TNodSystemStructure::SetProperty(int32_t index, const TVODRecord& rec) {
  if (index != kStructPropFile) return TNodProperty::SetProperty(index, rec);
  // Loading a structure file must not write one: the file itself holds an
  // empty block for this property.
  if (State() != kNodRunning || Root()->Loading()) return true;
  TBuffer* buffer = rec.ValueType == kVtBLOB ? rec.Blob : ValueAsBLOB(rec);
  if (buffer == nullptr || Hard() == nullptr) return false;
  // Only a container this program can read replaces the structure file: a
  // damaged or foreign one would leave an empty tree after the restart.
  std::unique_ptr<TVZ4> check = CreateVZ4From(buffer);
  if (!check || !check->Validate()) return false;
  const uint8_t status = check->Status();
  if (status != kVZ4StatusOk && status != kVZ4StatusNewer) return false;
  return Hard()->SaveConfig(buffer);
}

void TNodSystemStructure::Changed(TNod* node) {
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
      const TNodClass& vsmall = TNodPropVirtualSmall::StaticClass();
      const TNodClass& vshort = TNodPropVirtualShort::StaticClass();
      DeclareProperty(kClockPropYear, vsmall, kFlagsShown, kTextClockYear);
      DeclareProperty(kClockPropMonth, vsmall, kFlagsShown, kTextClockMonth);
      DeclareProperty(kClockPropDay, vsmall, kFlagsShown, kTextClockDay);
      DeclareProperty(kClockPropHour, vsmall, kFlagsShown, kTextClockHour);
      DeclareProperty(kClockPropMinute, vsmall, kFlagsShown, kTextClockMinute);
      DeclareProperty(kClockPropSecond, vsmall, kFlagsShown, kTextClockSecond);
      DeclareProperty(kClockPropTick, vshort, kFlagsShown, kTextClockTick);
      DeclareProperty(kClockPropDayOfYear, vshort, kFlagsShown, kTextClockDayOfYear);
      DeclareProperty(kClockPropDayOfWeek, vsmall, kFlagsShown, kTextClockDayOfWeek);
      DeclareProperty(kClockPropGMT, vsmall, kFlagsStored, kTextClockGMT);
      DeclareProperty(kClockPropWinSum, TNodPropVirtualBoolean::StaticClass(), kFlagsStored,
                      kTextClockWinSum);
      DeclareProperty(kClockPropUTC, TNodPropVirtualLong::StaticClass(), kFlagsStored,
                      kTextClockUTC);
      KernelClock().SetSummerTime(true);
      KernelClock().SetZoneHours(1);
      break;
    }
    case kActStart:
      ClockTick();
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
  if (now == local_) return;
  local_ = now;
  ScheduleIn(990);
  const TDateRec old = date_;
  date_ = SecsToDateRec(now);
  // From the smallest unit up, stopping at the first that did not change.
  AnnounceProperty(this, kClockPropSecond);
  if (date_.minute == old.minute) return;
  AnnounceProperty(this, kClockPropMinute);
  if (date_.hour == old.hour) return;
  AnnounceProperty(this, kClockPropHour);
  if (date_.day == old.day) return;
  AnnounceProperty(this, kClockPropDay);
  AnnounceProperty(this, kClockPropDayOfYear);
  AnnounceProperty(this, kClockPropDayOfWeek);
  if (date_.month == old.month) return;
  AnnounceProperty(this, kClockPropMonth);
  if (date_.year == old.year) return;
  AnnounceProperty(this, kClockPropYear);
}

bool TNodSystemClock::GetProperty(int32_t index, TVODRecord& rec) {
  switch (index) {
    case kClockPropYear: MakeValueSmall(rec, int8_t(date_.year)); return true;
    case kClockPropMonth: MakeValueSmall(rec, int8_t(date_.month)); return true;
    case kClockPropDay: MakeValueSmall(rec, int8_t(date_.day)); return true;
    case kClockPropHour: MakeValueSmall(rec, int8_t(date_.hour)); return true;
    case kClockPropMinute: MakeValueSmall(rec, int8_t(date_.minute)); return true;
    case kClockPropSecond: MakeValueSmall(rec, int8_t(date_.second)); return true;
    case kClockPropTick: MakeValueShort(rec, int16_t(NowMs())); return true;
    case kClockPropDayOfYear: MakeValueShort(rec, int16_t(DayOfYear(date_))); return true;
    case kClockPropDayOfWeek: MakeValueSmall(rec, int8_t(DayOfWeek(local_))); return true;
    case kClockPropGMT: MakeValueSmall(rec, KernelClock().ZoneHours()); return true;
    case kClockPropWinSum: MakeValueBoolean(rec, KernelClock().SummerTime()); return true;
    case kClockPropUTC: MakeValueLong(rec, UTCNow()); return true;
    default:
      return TNodProperty::GetProperty(index, rec);
  }
}

bool TNodSystemClock::SetProperty(int32_t index, const TVODRecord& rec) {
  switch (index) {
    case kClockPropGMT: {
      const int32_t zone = std::clamp<int32_t>(ValueAsLong(rec), kZoneHoursMin, kZoneHoursMax);
      if (zone != KernelClock().ZoneHours()) {
        KernelClock().SetZoneHours(int8_t(zone));
        AnnounceProperty(this, index);
      }
      return true;
    }
    case kClockPropWinSum: {
      const bool on = ValueAsBoolean(rec);
      if (on != KernelClock().SummerTime()) {
        KernelClock().SetSummerTime(on);
        AnnounceProperty(this, index);
      }
      return true;
    }
    case kClockPropUTC:
      // A time saved in the structure file is long past: never adopt it.
      if (!Root()->Loading() && AdoptClock(ValueAsLong(rec), kClockAdoptTolerance)) {
        AnnounceProperty(this, index);
      }
      return true;
    default:
      return TNodProperty::SetProperty(index, rec);
  }
}

bool TNodSystemClock::GetValue(TVODRecord& rec) {
  MakeValueString(rec, FormatSecs(LocalNow(), 2));
  return true;
}

bool TNodSystemClock::SetValue(const TVODRecord& rec) {
  if (Root()->Loading()) return true;
  const int32_t local = ParseSecs(ValueAsText(rec), 2);
  if (local == 0) return false;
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
  static TWebPreferences preferences;
  return preferences;
}

void SetGraphKindChangedHook(std::function<void()> hook) { g_graph_hook = std::move(hook); }

TNodSystemPreferences* PreferencesNode() { return g_preferences; }

void TNodSystemPreferences::Action(int action) {
  TNodProperty::Action(action);
  switch (action) {
    case kActCreate: {
      g_preferences = this;
      const TNodClass& vshort = TNodPropVirtualShort::StaticClass();
      if (TNod* p = DeclareProperty(kPrefPropDefVOPPort, TNodPropLong::StaticClass(), kFlagsStored,
                                    kTextPrefDefVOPPort)) {
        p->SetLong(kDefaultVOPPort);
      }
      if (TNod* p = DeclareProperty(kPrefPropDOTestDelay, TNodPropLong::StaticClass(),
                                    kFlagsStored, kTextPrefDOTestDelay)) {
        p->SetLong(kDefaultDOTestDelay);
      }
      DeclareProperty(kPrefPropScSize, vshort, kFlagsStored, kTextPrefScSize);
      if (TNod* p = DeclareProperty(kPrefPropPing, TNodPropBoolean::StaticClass(), kFlagsStored,
                                    kTextPrefPing)) {
        p->SetBoolean(false);
      }
      DeclareProperty(kPrefPropGraph, vshort, kFlagsStored, kTextPrefGraph);
      break;
    }
    case kActStop:
    case kActRelease:
      if (g_preferences == this) g_preferences = nullptr;
      break;
    default:
      break;
  }
}

bool TNodSystemPreferences::GetProperty(int32_t index, TVODRecord& rec) {
  switch (index) {
    case kPrefPropScSize: MakeValueShort(rec, WebPreferences().WorkAreaSize); return true;
    case kPrefPropGraph: MakeValueShort(rec, WebPreferences().GraphKind); return true;
    default: return TNodProperty::GetProperty(index, rec);
  }
}

bool TNodSystemPreferences::SetProperty(int32_t index, const TVODRecord& rec) {
  switch (index) {
    case kPrefPropScSize: {
      const int16_t size = int16_t(std::clamp<int32_t>(ValueAsLong(rec), 0, kWorkAreaSizeMax));
      if (size != WebPreferences().WorkAreaSize) {
        WebPreferences().WorkAreaSize = size;
        AnnounceProperty(this, index);
      }
      return true;
    }
    case kPrefPropGraph: {
      const int16_t kind = int16_t(std::clamp<int32_t>(ValueAsLong(rec), 0, kGraphKindMax));
      if (kind != WebPreferences().GraphKind) {
        WebPreferences().GraphKind = kind;
        AnnounceProperty(this, index);
      }
      return true;
    }
    default:
      return TNodProperty::SetProperty(index, rec);
  }
}

void TNodSystemPreferences::Changed(TNod* node) {
  switch (OwnIndex(this, node)) {
    case kPrefPropDOTestDelay:
      if (node->AsLong() < 1) node->SetLong(1);
      break;
    case kPrefPropGraph:
      if (g_graph_hook) g_graph_hook();
      break;
    default:
      break;
  }
}
