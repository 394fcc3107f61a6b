// The fixed children of the System node that this library makes: the
// execution statistics "Exec", the memory and storage figures "Memory", the
// structure file "Structure", the clock "Clock" and the preferences "Pref".
// Each is a property of the System node, named by its dictionary text, and
// serves its own values as virtual properties.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>

#include "kernel/lib/clock.h"
#include "tree/core/node.h"
#include "tree/core/prop_table.h"

// ---- Execution ---------------------------------------------------------------

enum : int32_t {
  kExecPropReset = 1,
  kExecPropStart = 2,
  kExecPropObject = 3,
  kExecPropTask = 4,
  kExecPropLoopMin = 5,
  kExecPropLoopAverage = 6,
  kExecPropLoopMax = 7,
  kExecPropDebug = 8,
};

// "Reset" asks for a restart (RequestStationRestart); while one is pending
// the node runs on every pass and carries it out once storage is idle.
class TNodSystemExec : public TNodProperty {
  BRIXY_NOD_CLASS(TNodSystemExec)

 public:
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Changed(TNod* node) override;

 protected:
  TNodSystemExec() = default;

 private:
  // Its own properties (tree/core/prop_table.h).
  static const TPropTable<TNodSystemExec>& Props();
};

// ---- Memory and storage ------------------------------------------------------

enum : int32_t {
  kMemPropSize = 1,  // not declared: the node's own value
  kMemPropFreeSize = 2,
  kMemPropSizeDisk = 3,
  kMemPropFreeDisk = 4,
  kMemPropFileCount = 5,
  kMemPropFreeFileCount = 6,
  kMemPropFree = 7,
  kMemPropPercentFreeDisk = 8,
};

// Value: the memory size. Runs on every pass and announces "Free" when the
// free-memory percentage changed.
class TNodSystemMemory : public TNodProperty {
  BRIXY_NOD_CLASS(TNodSystemMemory)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool GetValue(TVODRecord& rec) override;

 protected:
  TNodSystemMemory() = default;

 private:
  uint8_t free_percent_ = 0;

  // Its own properties (tree/core/prop_table.h).
  static const TPropTable<TNodSystemMemory>& Props();
};

// ---- Structure file ----------------------------------------------------------

enum : int32_t {
  kStructPropSave = 1,
  kStructPropError = 2,
  kStructPropSize = 3,
  kStructPropFile = 4,
  kStructPropJrnl = 5,
  kStructPropVersion = 6,
};

// "Save" writes the tree unless the store is busy; "File" takes a whole
// structure file, which is checked as a container before it is stored.
class TNodSystemStructure : public TNodProperty {
  BRIXY_NOD_CLASS(TNodSystemStructure)

 public:
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Changed(TNod* node) override;

 protected:
  TNodSystemStructure() = default;

 private:
  // Its own properties (tree/core/prop_table.h).
  static const TPropTable<TNodSystemStructure>& Props();
};

// True when the structure file may be written now: THard::ConfigState is
// neither 5 (busy) nor 2 (wait).
bool StructureStoreReady();

// ---- Clock ---------------------------------------------------------------------

enum : int32_t {
  kClockPropYear = 1,
  kClockPropMonth = 2,
  kClockPropDay = 3,
  kClockPropHour = 4,
  kClockPropMinute = 5,
  kClockPropSecond = 6,
  kClockPropTick = 7,
  kClockPropDayOfYear = 8,
  kClockPropDayOfWeek = 9,
  kClockPropGMT = 10,
  kClockPropWinSum = 11,
  kClockPropUTC = 12,
};

inline constexpr int8_t kZoneHoursMax = 14;
inline constexpr int8_t kZoneHoursMin = -13;
// Seconds a written "UTC" must differ from the clock before it is adopted.
inline constexpr uint16_t kClockAdoptTolerance = 30;

// Value: the local time as text (date format 2); writing a text sets the
// station clock. Once a second it announces the units of the date that
// changed, from the second up.
class TNodSystemClock : public TNodProperty {
  BRIXY_NOD_CLASS(TNodSystemClock)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  bool GetValue(TVODRecord& rec) override;
  bool SetValue(const TVODRecord& rec) override;
  void Changed(TNod* node) override;

  int32_t KeptLocalTime() const { return local_; }
  const TDateRec& KeptDate() const { return date_; }

 protected:
  TNodSystemClock() = default;

 private:
  void ClockPass();

  int32_t local_ = 0;
  TDateRec date_;

  // Its own properties (tree/core/prop_table.h).
  static const TPropTable<TNodSystemClock>& Props();
};

// ---- Preferences -----------------------------------------------------------

enum : int32_t {
  kPrefPropDefVOPPort = 1,
  kPrefPropDOTestDelay = 3,
  kPrefPropScSize = 4,
  kPrefPropPing = 5,
  kPrefPropGraph = 6,
};

inline constexpr int32_t kDefaultVOPPort = 81;
inline constexpr int32_t kDefaultDOTestDelay = 300;
inline constexpr int16_t kWorkAreaSizeMax = 3;
inline constexpr int16_t kGraphKindMax = 4;

// The web interface's process-wide preferences that "Pref" serves.
struct TWebPreferences {
  int16_t WorkAreaSize = 0;  // 0..3
  int16_t GraphKind = 0;     // 0..4
};
TWebPreferences& WebPreferences();

// Called when the graph viewer kind changed (the trends subsystem refreshes
// its graph folder); nil: nothing.
void SetGraphKindChangedHook(std::function<void()> hook);

class TNodSystemPreferences : public TNodProperty {
  BRIXY_NOD_CLASS(TNodSystemPreferences)

 public:
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Changed(TNod* node) override;

 protected:
  TNodSystemPreferences() = default;

 private:
  // Its own properties (tree/core/prop_table.h).
  static const TPropTable<TNodSystemPreferences>& Props();
};

// The preferences node of the running tree, nil when there is none.
TNodSystemPreferences* PreferencesNode();
