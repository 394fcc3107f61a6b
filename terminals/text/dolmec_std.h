// TNodDolmecStd (class 154): the standard home screen of a Dolmec panel.
// A menu of up to four pages — the journal, the zones, lists of resource
// states with value editing, the traces — two access codes, an inactivity
// time-out and a beeper that follows an input of the panel's site.
//
// Per panel (TDolmecStdContext): the page and everything the panel is
// doing on it, including the entered code, the edit value and the edit
// mode, so a code typed on one panel unlocks that panel only. The screen
// itself holds only its settings.
//
// Node references of a panel (zone, set, resource, trace block) are kept
// as pointers that are never followed: each use looks the node up again
// among the current candidates, and one that went away is simply not found.
//
// Pages: 0 home (menu), 1 journal start, 2 event, 3 period, 4 zones,
// 5 lists of states, 6 states of a set, 7 value edit, 8 code entry,
// 9 traces, 10 trace samples. Line 4 of every page is its key legend.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "terminals/text/dolmec_screen.h"
#include "tree/core/prop_table.h"

class TNodRess;
class TNodSet;
class TNodAttribZone;
class TNodFnctTrace;

enum : int32_t {
  kDolmecPropDelay = 3,
  kDolmecPropGroup = 4,
  kDolmecPropJrnlEnabled = 5,
  kDolmecPropZoneEnabled = 6,
  kDolmecPropEtatEnabled = 7,
  kDolmecPropTraceEnabled = 8,
  kDolmecPropJrnlCodeProtect = 9,
  kDolmecPropZoneCodeProtect = 10,
  kDolmecPropEtatCodeProtect = 11,
  kDolmecPropTraceCodeProtect = 12,
  kDolmecPropCodeCons = 13,
  kDolmecPropCodeComm = 14,
};

enum : uint8_t {
  kDolmecPageHome = 0,
  kDolmecPageJournal = 1,
  kDolmecPageEvent = 2,
  kDolmecPagePeriod = 3,
  kDolmecPageZones = 4,
  kDolmecPageSets = 5,
  kDolmecPageStates = 6,
  kDolmecPageEdit = 7,
  kDolmecPageCode = 8,
  kDolmecPageTraces = 9,
  kDolmecPageSamples = 10,
};

inline constexpr int kDolmecPeriodCount = 18;
inline constexpr size_t kDolmecCodeMax = 15;
inline constexpr size_t kDolmecSecretMax = 255;
inline constexpr int32_t kDolmecRefreshSecs = 10;
inline constexpr int32_t kDolmecIdleRefreshSecs = 60;
inline constexpr int32_t kDolmecKeyWaitSecs = 60;
inline constexpr uint16_t kDolmecBeepEveryMs = 2000;

// The access level of an entered code against the viewing code C and the
// control code M: 4 may command, 2 may view, 0 sees nothing protected.
int DolmecAccessLevel(std::string_view entered, std::string_view view, std::string_view control);
// The French dictionary text of a period 0..17; empty otherwise.
std::string_view DolmecPeriodName(int period);
// The start of a period at the local time now (0 for period 0 and others).
int32_t DolmecPeriodStart(int32_t now, int period);
// The journal choice text, cut or padded to 19.
std::string DolmecJournalChoiceText(int choice, int period);

struct TDolmecStdContext final : public TDolmecScreenContext {
  uint8_t Page = kDolmecPageHome;
  uint8_t ReturnPage = kDolmecPageHome;
  uint8_t Choice = 0;
  int32_t HeldEvent = 0;
  const TNod* Zone = nullptr;
  uint8_t Cursor = 0;  // the menu item on page 0, the event view on page 2
  std::string Menu;
  uint8_t Period = 0;
  int32_t RefreshDue = 0;
  int32_t InactivityDue = 0;
  uint16_t BeeperTimer = 0xFFFF;
  char Digit = '0';
  const TNod* Set = nullptr;
  const TNod* Ress = nullptr;
  std::string EditValue;
  uint8_t EditMode = 1;
  const TNod* Trace = nullptr;
  uint32_t Sample = 0;  // the sample's age index in the trace (0 oldest)
};

class TNodDolmecStd : public TNodScreen {
  BRIXY_NOD_CLASS(TNodDolmecStd)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;

  bool Enter(TDolmecTerminal& term, std::unique_ptr<TDolmecScreenContext>& context) override;
  void Render(TDolmecTerminal& term, TDolmecScreenContext& context, std::string& out,
              bool partial) override;
  void KeyPressed(TDolmecTerminal& term, TDolmecScreenContext& context, uint8_t key,
                  bool lowercase) override;
  void Cycle(TDolmecTerminal& term, TDolmecScreenContext& context) override;

  int AccessLevel(std::string_view code) const {
    return DolmecAccessLevel(code, code_cons_, code_comm_);
  }
  // The menu text from the enabled pages ("1=Journal|2=Traces").
  std::string MenuText() const;
  bool ControlCodeSet() const { return !code_comm_.empty(); }
  int16_t Delay() const { return delay_; }

  // The candidates a panel browses (depth first, in tree order).
  std::vector<TNodAttribZone*> Zones() const;
  std::vector<TNodSet*> SetList() const;
  std::vector<TNodFnctTrace*> TraceBlocks() const;

 protected:
  TNodDolmecStd() = default;

 private:
  static const TPropTable<TNodDolmecStd>& Props();
  // dolmec_std_pages.cpp
  void RenderPage(TDolmecTerminal& term, TDolmecStdContext& ctx, std::string& out);
  void PageKey(TDolmecTerminal& term, TDolmecStdContext& ctx, uint8_t key);
  void HomeKey(TDolmecTerminal& term, TDolmecStdContext& ctx, uint8_t key);
  void JournalKey(TDolmecTerminal& term, TDolmecStdContext& ctx, uint8_t key);
  void EventKey(TDolmecTerminal& term, TDolmecStdContext& ctx, uint8_t key);
  void PeriodKey(TDolmecTerminal& term, TDolmecStdContext& ctx, uint8_t key);
  void ZoneKey(TDolmecTerminal& term, TDolmecStdContext& ctx, uint8_t key);
  void SetsKey(TDolmecTerminal& term, TDolmecStdContext& ctx, uint8_t key);
  void StatesKey(TDolmecTerminal& term, TDolmecStdContext& ctx, uint8_t key);
  void EditKey(TDolmecTerminal& term, TDolmecStdContext& ctx, uint8_t key);
  void CodeKey(TDolmecTerminal& term, TDolmecStdContext& ctx, uint8_t key);
  void TracesKey(TDolmecTerminal& term, TDolmecStdContext& ctx, uint8_t key);
  void SamplesKey(TDolmecTerminal& term, TDolmecStdContext& ctx, uint8_t key);
  void RenderHome(TDolmecTerminal& term, TDolmecStdContext& ctx, std::string& out);
  void RenderJournal(TDolmecTerminal& term, TDolmecStdContext& ctx, std::string& out);
  void RenderEvent(TDolmecTerminal& term, TDolmecStdContext& ctx, std::string& out);
  void RenderPeriod(TDolmecTerminal& term, TDolmecStdContext& ctx, std::string& out);
  void RenderZone(TDolmecTerminal& term, TDolmecStdContext& ctx, std::string& out);
  void RenderSets(TDolmecTerminal& term, TDolmecStdContext& ctx, std::string& out);
  void RenderStates(TDolmecTerminal& term, TDolmecStdContext& ctx, std::string& out);
  void RenderEdit(TDolmecTerminal& term, TDolmecStdContext& ctx, std::string& out);
  void RenderCode(TDolmecTerminal& term, TDolmecStdContext& ctx, std::string& out);
  void RenderTraces(TDolmecTerminal& term, TDolmecStdContext& ctx, std::string& out);
  void RenderSamples(TDolmecTerminal& term, TDolmecStdContext& ctx, std::string& out);
  // The panel's current object, found again (nil when gone or none).
  TNodAttribZone* CurrentZone(TDolmecStdContext& ctx) const;
  TNodSet* CurrentSet(TDolmecStdContext& ctx) const;
  TNodRess* CurrentRess(TDolmecStdContext& ctx) const;
  TNodFnctTrace* CurrentTrace(TDolmecStdContext& ctx) const;
  void StepTrace(TDolmecStdContext& ctx, bool backward) const;
  bool JournalSeek(TDolmecStdContext& ctx, bool forward) const;
  void ApplyEdit(TDolmecTerminal& term, TDolmecStdContext& ctx, std::string_view text);
  bool Protected(uint8_t page) const;

  int16_t delay_ = 60;
  bool jrnl_enabled_ = true;
  bool zone_enabled_ = true;
  bool etat_enabled_ = true;
  bool trace_enabled_ = false;
  bool jrnl_protect_ = false;
  bool zone_protect_ = false;
  bool etat_protect_ = false;
  bool trace_protect_ = false;
  std::string code_cons_;
  std::string code_comm_;
};
