// The planning model: a time programme that turns the station's local time
// into a period number. The day is cut into 96 quarter-hours, each holding
// the number of a period (0..14); the planning's value is the period of the
// current quarter-hour unless an operator forces one (Manual).
//
// - TNodPlanningPeriod (161): a period, text "caption=value=..." (31), with
//   its Color ("#RRGGBB").
// - TNodPlanning: the base, an analog output pin whose value is the period
//   number; properties 1..8 (Kind, Manual, ReturnAuto and the anticipation
//   settings). Its value cannot be written from outside; links read it.
// - TNodPlanningDay (162), TNodPlanningWeek (163): one profile, or one per
//   weekday (properties 9..15, Monday first).
// - TNodPlanningYear (164): per calendar day 2007..2049 a day type
//   (property 9 Data: 7869 bytes), day types TD0..TD14 (165) each with its
//   profile.
// - TNodPlanningPlages (166, planning_plages.h): time ranges per period and
//   weekday.
//
// Evaluation runs at most once per minute of local time (the node runs every
// 1000 ms), and at once after a change that sets the dirty flag; nothing is
// evaluated during the first 5 s of uptime.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "schedules/planning/day_profile.h"
#include "tree/core/prop_table.h"
#include "tree/values/pins.h"
#include "tree/values/variables.h"

class TBuffer;
class THTMLBuffer;

// The default colour of period (or day type) n, "#RRGGBB"; white outside
// 0..14.
std::string PlanningDefaultColor(int n);
// The caption of a period text: before the first "="; the value: between the
// first and the second "=".
std::string PeriodTextCaption(std::string_view text);
std::string PeriodTextValue(std::string_view text);

class TNodPlanningPeriod : public TNodVarStr31 {
  BRIXY_NOD_CLASS(TNodPlanningPeriod)

 public:
  // Text, class id 161.
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Changed(TNod* node) override;

  // The number in the name ("P3" gives 3); -1 when the name has none.
  int Number() const;
  const std::string& Color() const { return color_; }
  void SetColor(std::string_view color) { color_ = std::string(color.substr(0, 7)); }
  bool Activity() const { return activity_; }
  void SetActivity(bool on);

 protected:
  TNodPlanningPeriod() = default;

 private:
  std::string color_;
  bool activity_ = false;
  static const TPropTable<TNodPlanningPeriod>& Props();
};

class TNodPlanning : public TNodPropIOOutAnalog {
  BRIXY_NOD_CLASS(TNodPlanning)

 public:
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  bool GetValue(TVODRecord& rec) override;
  bool SetValue(const TVODRecord& rec) override;
  void Changed(TNod* node) override;
  // The resource's caption, "." and the own name (63).
  std::string GetCaption() const override;

  // ---- the programme ----------------------------------------------------------
  virtual void Evaluate();
  virtual void Anticipate(int value);
  // The profile in force at a local time; nil when none.
  virtual TNodPropPlanningDay* DayAt(int32_t local) { (void)local; return nullptr; }
  // The slot of DayAt for the quarter-hour of the time; 0 without profile.
  int ValueAt(int32_t local);
  // The terminal's range setting; nothing for the yearly kind.
  virtual void SetRange(int value, const TDateRec& start, bool whole, const TDateRec& end) {
    (void)value, (void)start, (void)whole, (void)end;
  }
  // The minimum and maximum number of periods of the kind.
  virtual int MinPeriods() const;
  virtual int MaxPeriods() const;
  virtual std::string PeriodText(int n);
  virtual std::string PeriodCaption(int n);
  virtual std::string PeriodValue(int n);
  // The plain text of period Pn; empty when missing.
  std::string GetPeriodText(int n);
  // The legend of Kind: 1 caption, 2 value, else the whole text; the text
  // when it holds no "=".
  std::string LegendText(int n);
  // The colour of Pn, or its default colour.
  std::string PeriodColor(int n);
  TNodPlanningPeriod* Period(int n) const;
  int PeriodCount() const;
  bool SetPeriodText(int n, std::string_view text);
  bool AddOrRemovePeriod(std::string_view text, bool add);
  void ClearPeriods();

  // ---- the web editor (planning_editor.cpp) -------------------------------------
  // The editor of number n into the page (editable: cells answer the mouse).
  virtual void HtmlEditor(THTMLBuffer& page, int n, bool editable, bool show_forcing,
                          bool validate);
  // The posted fields of the editor (the section of the resource page).
  virtual void HandlePost(THTMLBuffer& page, int32_t section);
  // While set, HtmlEditor draws the reduced editor: no row fields and no
  // row scripts (nothing to paint), and an "All" button that posts the
  // brush for the whole day or week (an actor in state 1 or 2).
  void SetReducedEditor(bool on) { reduced_editor_ = on; }
  bool ReducedEditor() const { return reduced_editor_; }
  // Whether an actor's parameter page offers the "Validate button" row: on
  // every planning, so that an actor may do without the Enable button.
  bool ValidateRow() const { return true; }
  // The posted fields of editor number n (an actor's editor).
  void HandleEditorPost(THTMLBuffer& page, int32_t section, int n) {
    editor_ = n;
    HandlePost(page, section);
    editor_ = 0;
  }
  void HtmlSettings(THTMLBuffer& page, bool editable);
  void HtmlCurrentPeriod(THTMLBuffer& page, bool editable);
  // The forcing select: "Automatic", then the periods with a legend.
  void HtmlForcingSelect(THTMLBuffer& page, std::string_view name, bool editable,
                         std::string_view on_change);

  // ---- fields ---------------------------------------------------------------------
  int Value() const { return value_; }
  int Manual() const { return manual_ < 0 ? kAutomatic : manual_; }
  bool Forced() const { return manual_ >= 0; }
  void SetManual(int period);
  bool ReturnAuto() const { return return_auto_; }
  void SetReturnAuto(bool on);
  int LegendKind() const { return legend_kind_; }
  int ScheduledValue() const { return scheduled_; }
  uint8_t KindByte() const { return kind_; }
  bool Advance() const { return advance_; }
  int AdvPeriod() const { return adv_period_; }
  int32_t AdvTimeStart() const { return adv_start_; }
  int32_t AdvTimeStop() const { return adv_stop_; }
  int AdvMode() const { return adv_mode_; }
  void SetAdvTimeStart(int32_t minutes);
  void SetAdvTimeStop(int32_t minutes);
  bool Modified() const { return modified_; }
  int32_t ModifierId() const { return modifier_id_; }
  // Marks the programme edited by a user (noted when none is noted yet).
  void NoteModified(int32_t user_id);
  void ClearModified() { modified_ = false, modifier_id_ = 0; }
  const std::string& PageId() const { return page_id_; }
  bool ReducedDisplay() const { return reduced_; }
  int Brush() const { return brush_; }
  void MarkDirty() { dirty_ = true, reset_ = true; }

  static constexpr int kAutomatic = 255;

 protected:
  TNodPlanning() = default;
  // Properties 1..3; replaced by the time-range kind.
  virtual void DeclareBase();
  void SetKindByte(uint8_t kind) { kind_ = kind; }
  bool EvaluationDue();
  void StoreValue(int v);
  void StoreAdvMode(int v);
  // The web editor parts shared by the kinds (planning_editor.cpp).
  void HtmlHourHeader(THTMLBuffer& page, int n);
  void HtmlPalette(THTMLBuffer& page, int n, bool editable);
  void HtmlFooter(THTMLBuffer& page, int n, bool editable, bool show_forcing, bool validate,
                  bool all_button);
  void HandleBaseField(THTMLBuffer& page, uint16_t code, uint16_t second, std::string_view text);

  // The editor number whose posted rows are taken (0: the resource page's).
  int editor_ = 0;
  int8_t legend_kind_ = 0;
  int8_t manual_ = -1;
  bool return_auto_ = false;
  int value_ = 0;
  int scheduled_ = 255;
  int last_minute_ = -1;
  bool dirty_ = true;
  uint8_t kind_ = 0;
  bool advance_ = false;
  int8_t adv_period_ = 0;
  int32_t adv_start_ = 0;
  int32_t adv_stop_ = 0;
  int8_t adv_mode_ = 0;
  bool reset_ = true;
  bool in_advance_ = false;
  int32_t hold_until_ = 0;
  int32_t next_change_ = 0;
  int8_t brush_ = 0;
  bool modified_ = false;
  int32_t modifier_id_ = 0;
  std::string page_id_;
  bool reduced_ = false;
  bool reduced_editor_ = false;

 private:
  static bool SetManualRow(TNodPlanning& self, int32_t index, const TVODRecord& rec);
  static bool SetAdvPeriodRow(TNodPlanning& self, int32_t index, const TVODRecord& rec);
  static const TPropTable<TNodPlanning>& Props();
  void OnManualChanged();
  void OnReturnAutoChanged();
  void OnAdvanceChanged();
  void OnAdvPeriodChanged();
  bool AnticipationScan(int32_t from, int32_t to, bool into, int32_t& found);
};

class TNodPlanningDay : public TNodPlanning {
  BRIXY_NOD_CLASS(TNodPlanningDay)

 public:
  // Small, class id 162.
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  TNodPropPlanningDay* DayAt(int32_t local) override;
  void SetRange(int value, const TDateRec& start, bool whole, const TDateRec& end) override;
  void HtmlEditor(THTMLBuffer& page, int n, bool editable, bool show_forcing,
                  bool validate) override;
  // Another day plan drawn read-only with this planning's periods, as
  // editor n (a day received beside the one edited).
  void HtmlDayPlan(THTMLBuffer& page, int n, const TDayProfile& profile);
  TNodPropPlanningDay* Profile() const;

 protected:
  TNodPlanningDay() = default;
};

class TNodPlanningWeek : public TNodPlanning {
  BRIXY_NOD_CLASS(TNodPlanningWeek)

 public:
  // Small, class id 163.
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  TNodPropPlanningDay* DayAt(int32_t local) override;
  void SetRange(int value, const TDateRec& start, bool whole, const TDateRec& end) override;
  void HtmlEditor(THTMLBuffer& page, int n, bool editable, bool show_forcing,
                  bool validate) override;
  // Weekday 1 Monday .. 7 Sunday.
  TNodPropPlanningDay* Profile(int weekday) const;

 protected:
  TNodPlanningWeek() = default;
};

// A day type of a yearly planning: its name as value, its profile and
// colour.
class TNodPlanningDayType : public TNodVarStr31 {
  BRIXY_NOD_CLASS(TNodPlanningDayType)

 public:
  // Text, class id 165.
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Changed(TNod* node) override;
  int Number() const;
  TNodPropPlanningDay* Profile() const;
  const std::string& Color() const { return color_; }
  void SetColor(std::string_view color) { color_ = std::string(color.substr(0, 7)); }

 protected:
  TNodPlanningDayType() = default;

 private:
  std::string color_;
  static const TPropTable<TNodPlanningDayType>& Props();
};

class TNodPlanningYear : public TNodPlanning {
  BRIXY_NOD_CLASS(TNodPlanningYear)

 public:
  // Small, class id 164.
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  TNodPropPlanningDay* DayAt(int32_t local) override;
  void HtmlEditor(THTMLBuffer& page, int n, bool editable, bool show_forcing,
                  bool validate) override;
  void HandlePost(THTMLBuffer& page, int32_t section) override;

  // year: years since 2000 (7..49); day 1..366. Whether the half-byte changed.
  bool SetDayType(int year, int day, int value);
  int DayType(int year, int day) const;
  bool AddOrRemoveDayType(std::string_view text, bool add);
  TNodPlanningDayType* DayTypeNode(int n) const;
  int DayTypeCount() const;
  std::string DayTypeColor(int n);
  const std::string& Data() const { return data_; }
  void HtmlYearGrid(THTMLBuffer& page, int n, bool editable);
  void HtmlDayTypeGrid(THTMLBuffer& page, int n, bool editable);

 protected:
  TNodPlanningYear() = default;

 private:
  std::string data_ = std::string(size_t(7869), '\0');
  // The block a read of Data hands out; it lives until the next read.
  std::unique_ptr<TBuffer> blob_;
  bool saturday_ = false;
  bool sunday_ = false;
  static const TPropTable<TNodPlanningYear>& Props();
};
