// The scheduling resources: a planning (planning.h) placed in the resource
// folder. TNodRessScheduling is the base of every resource that carries a
// programme (the anticipation operations); TNodRessPlanning carries a
// planning as property 37 "Index" and publishes its current period's caption
// (38) and value (39), the anticipated period (40..42), journals period
// changes, forcings and programme edits, and feeds its witness while the
// period number is above 0.
//
// - TNodRessPlanningQ (340): daily planning.
// - TNodRessPlanningH (341): weekly planning.
// - TNodRessPlanningA (351): yearly planning (sections 11, 12, 38).
// - TNodRessPlanningPA (358): weekly time ranges (planning_plages.h).
//
// The page: section 10 shows the status and the editor, 13 the settings
// (planning_ress_page.cpp). The posted editor fields are applied in
// HandleToggleAction, which runs for every request of the page: only for a
// tokened POST of a user who may edit the page.
//
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "resources/ress_base.h"
#include "schedules/planning/day_profile.h"
#include "tree/core/prop_table.h"

class TNodPlanning;
class TNodPlanningYear;
class TNodPlanningPeriod;
class TRessPage;

// The rows of a yearly planning's day types (names, colours, the add and
// remove buttons), as the yearly resource's page shows them.
void PlanningDayTypeRows(TRessPage& page, TNodPlanningYear& year);

// What one resource shows on the operator terminals (planning_terminal.cpp):
// the screen on display and the choices made on the way. Times are hours
// and minutes, 99 when unset.
struct TPlanningTermState {
  uint8_t Screen = 1;
  int16_t ReturnStep = 0;
  uint8_t ListPage = 1;
  int Period = 0;
  uint8_t Weekday = 1;
  uint8_t Range = 1;
  int StartHour = 0, StartMinute = 0, EndHour = 0, EndMinute = 0;
  uint8_t Field = 0;
  uint8_t WeekPage = 1;
  bool Pick = false;
  std::string Title;
};

class TNodRessScheduling : public TNodRess {
  BRIXY_NOD_CLASS(TNodRessScheduling)

 public:
  virtual void SetAdvanceStart(int32_t minutes) { (void)minutes; }
  virtual int AdvancePeriod() { return -1; }
  virtual int AdvanceMode() { return -1; }
  bool AdvanceLocked() const { return false; }

 protected:
  TNodRessScheduling() = default;
};

class TNodRessPlanning : public TNodRessScheduling {
  BRIXY_NOD_CLASS(TNodRessPlanning)

 public:
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Changed(TNod* node) override;
  void ChildRemoved(TNod* child) override;
  void Cycle() override;
  std::string ValueText() override;
  char ActiveChar() override;
  std::string ValueText16() override;
  bool StateFlag(bool& out) override;
  void IconRecord(TRessIconRecord& out) override;
  void DefaultPageSize(int& width, int& height) override;
  // The planning sprite: the current period's caption and value on the
  // period's colour, and the forcing.
  const TNodClass* SpriteClass() const override;
  void UpdateSprite(THTMLBuffer& page) override;

  void SetAdvanceStart(int32_t minutes) override;
  int AdvancePeriod() override;
  int AdvanceMode() override;

  void HtmlPageTabs(TRessPage& page) override;
  void HtmlPageSection(TRessPage& page) override;
  void HtmlEventSection(TRessPage& page, bool editable) override;
  bool HandleToggleAction(TRessPage& page) override;
  bool HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) override;
  // The terminal pages: forcing, the day or week programme and its range
  // editor (planning_terminal.cpp).
  void TerminalPageStep(TTerminalStep& step, TVUIDisplay& display) override;
  const TPlanningTermState& TermState() const { return term_; }
  // The editor as a synoptic actor (planning_actor.cpp).
  void ActorControl(TActCallCtx& ctx) override;

  TNodPlanning* Planning() const { return planning_; }
  bool OneShotMode() const { return one_shot_mode_; }
  bool OneShotMA() const { return one_shot_ma_; }
  bool OneShotUserChg() const { return one_shot_user_; }
  // Pins 35, 36, 40, 41 and 42 follow the planning's Advance.
  void EnableAdvancePins(bool on);
  // The planning's AdvMode changed: pins 40..42 report it.
  void AdvanceModeChanged();

 protected:
  TNodRessPlanning() = default;
  virtual const TNodClass& PlanningClass() const = 0;
  // Whether the page sections with the editor take posted fields.
  virtual bool PostSection(int32_t section) const { return section == 10 || section == 13; }
  bool forcing_shown_ = true;
  TPlanningTermState term_;

  // ---- terminal pages (planning_terminal.cpp) --------------------------------------
  // The steps and keys of a kind; false when the kind has nothing for them
  // (the base then handles them).
  virtual bool TermOwnStep(TTerminalStep& step, TVUIDisplay& display) {
    (void)step, (void)display;
    return false;
  }
  virtual bool TermOwnKey(TTerminalStep& step, TVUIDisplay& display) {
    (void)step, (void)display;
    return false;
  }
  virtual bool TermOwnText(TTerminalStep& step) {
    (void)step;
    return false;
  }
  // Time ranges have no forcing keys.
  virtual bool TermHasForcing() const { return true; }
  void TermHome(TTerminalStep& step, TVUIDisplay& display);
  void TermPeriodList(TTerminalStep& step, TVUIDisplay& display);
  void TermDays(TTerminalStep& step, TVUIDisplay& display);
  void TermForcingReturn(TTerminalStep& step, TVUIDisplay& display);
  void TermRangeEditor(TTerminalStep& step, TVUIDisplay& display);
  // The range editor's screen (screen 5) under the title, saying what is edited.
  void TermRangeScreen(TVUIDisplay& display, std::string_view what);
  // A bar of 96 quarter-hour boxes of a profile at y.
  void TermDayBar(TVUIDisplay& display, const TDayProfile* profile, int y, bool today);
  void TermKey(TTerminalStep& step, TVUIDisplay& display);
  void TermText(TTerminalStep& step);
  void TermRangeKey(uint8_t key);
  void TermRangeNormalize();
  void TermApplyRange(TTerminalStep& step);
  std::string TermPeriodText(int period);
  // The text of the period at a position of the list.
  virtual std::string TermListText(int position);

 private:
  static const TPropTable<TNodRessPlanning>& Props();
  // The parent's answer, for an output read while the planning is missing.
  bool Inherited(int32_t index, TVODRecord& rec);
  static bool SetWitnessRow(TNodRessPlanning& self, int32_t index, const TVODRecord& rec);
  void JournalEdit();

  TNodPlanning* planning_ = nullptr;
  bool one_shot_mode_ = false;
  bool one_shot_ma_ = false;
  bool one_shot_user_ = false;
  bool one_shot_witness_ = true;
  bool value_changed_ = false;
};

#define BRIXY_PLANNING_RESS_CLASS(Name)                                        \
  class Name : public TNodRessPlanning {                                       \
    BRIXY_NOD_CLASS(Name)                                                      \
                                                                               \
   public:                                                                     \
    static void Describe(TNodDescriptor& d);                                   \
                                                                               \
   protected:                                                                  \
    Name() = default;                                                          \
    const TNodClass& PlanningClass() const override;                           \
  };

// The daily planning: it may carry a daily-planning reflection (class 723)
// whose remote commands set its day plan and its forced period.
class TNodRessPlanningQ : public TNodRessPlanning {
  BRIXY_NOD_CLASS(TNodRessPlanningQ)

 public:
  static void Describe(TNodDescriptor& d);
  bool AcceptsPTClass(int32_t class_id, bool& commandable) const override;
  bool HasPTC() const override { return PTChild() != nullptr; }
  void CreatePTC() override;
  int32_t PTCKind() override;

 protected:
  TNodRessPlanningQ() = default;
  const TNodClass& PlanningClass() const override;
};

BRIXY_PLANNING_RESS_CLASS(TNodRessPlanningH)

#undef BRIXY_PLANNING_RESS_CLASS

class TNodRessPlanningA : public TNodRessPlanning {
  BRIXY_NOD_CLASS(TNodRessPlanningA)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void HtmlPageTabs(TRessPage& page) override;
  void HtmlPageSection(TRessPage& page) override;
  bool HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) override;

 protected:
  TNodRessPlanningA() = default;
  const TNodClass& PlanningClass() const override;
  bool PostSection(int32_t section) const override {
    return (section >= 10 && section <= 13) || section == 38;
  }

  // ---- terminal pages (planning_terminal_year.cpp) ----------------------------------
  bool TermOwnStep(TTerminalStep& step, TVUIDisplay& display) override;
  bool TermOwnKey(TTerminalStep& step, TVUIDisplay& display) override;

 private:
  void TermMonthPage(TTerminalStep& step, TVUIDisplay& display);
  void TermWeekDaysPage(TTerminalStep& step, TVUIDisplay& display);
  void TermDayTypePage(TTerminalStep& step, TVUIDisplay& display);
  // The first day (local midnight) of the week shown by the week offset.
  int32_t TermWeekStart() const;
  std::string TermWeekTitle() const;
  // The yearly screens' state: the chosen day type (1-based among the
  // existing ones), the month shown, the week chosen in it and its days.
  int term_day_type_ = 1;
  bool term_week_mode_ = false;
  int32_t term_month_ = 0;
  int term_week_offset_ = 0;
  std::array<bool, 7> term_days_{};
  void YearStatusSection(TRessPage& page, TNodPlanningYear& year);
  int16_t year_modified_ = 0;
  static const TPropTable<TNodRessPlanningA>& Props();
};

class TNodRessPlanningPA : public TNodRessPlanning {
  BRIXY_NOD_CLASS(TNodRessPlanningPA)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  std::string ValueText() override;
  bool StateFlag(bool& out) override;

 protected:
  TNodRessPlanningPA() = default;
  const TNodClass& PlanningClass() const override;

  // ---- terminal pages (planning_terminal_plages.cpp) --------------------------------
  bool TermOwnStep(TTerminalStep& step, TVUIDisplay& display) override;
  bool TermOwnKey(TTerminalStep& step, TVUIDisplay& display) override;
  bool TermOwnText(TTerminalStep& step) override;
  bool TermHasForcing() const override { return false; }
  std::string TermListText(int position) override;

 private:
  TNodPlanningPeriod* TermPeriod() const;
  void TermWeekPage(TTerminalStep& step, TVUIDisplay& display);
  void TermRangesPage(TTerminalStep& step, TVUIDisplay& display);
  void TermPlageEditor(TTerminalStep& step, TVUIDisplay& display);
  void TermApplyPlage(TTerminalStep& step);
  // The chosen period, by name, and the weekday's title.
  std::string term_period_;
  std::string TermDayTitle(std::string_view part) const;
};
