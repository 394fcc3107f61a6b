// The plan of a planned-setpoint list (setpoint_list.h): its periods, their
// timed setpoints and their recurrence rules, as nodes of the tree.
//
// - TNodRecurrence: the rule of a repeating period (Type NONE, DAILY,
//   WEEKLY, MONTHLY, YEARLY; every NbOnType; NbOccur times, 0 unlimited;
//   MonthNum and DayNum of monthly and yearly rules; WeekNum kept only).
// - TNodSetPoint: one timed setpoint "SetPointN": a start offset from the
//   period's anchor (negative: a free slot), a duration (kNoEnd: none), the
//   number of the list's setpoint (Index), label, description and colour.
//   Reading its Value gives the list's live value of setpoint Index.
// - TNodPeriod: "PeriodN" of a list. UTC dates, a priority (0..21), a
//   status (0 free slot, 1 in use), a type (0 created empty, 1 the default
//   period, 2 the event period, 3 imported), and its listed setpoints. At
//   most MaxSetPoints setpoints (20).
// - TNodPeriodEvt: the list's event period: 100 setpoints, never a rule,
//   laid over every other period.
//
// A period is made with all its setpoint slots (a structure file finds them
// by name); on start it keeps those with a start offset and frees the
// others (SetCount). The list owns the order of its periods; a period owns
// the order of its setpoints (the listed ones, in list order).
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "schedules/setpoints/setpoint_ids.h"
#include "schedules/setpoints/setpoint_timeline.h"
#include "tree/core/prop_table.h"
#include "tree/values/variables.h"

class TNodRessSetPointsPlannedList;

class TNodRecurrence : public TNodVarBoolean {
  BRIXY_NOD_CLASS(TNodRecurrence)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;

  TRecurrenceRule Rule() const;
  void SetRule(const TRecurrenceRule& rule);

 protected:
  TNodRecurrence() = default;

 private:
  static const TPropTable<TNodRecurrence>& Props();
  int16_t type_ = kRecNone;
  int16_t nb_on_type_ = 1;
  int16_t nb_occur_ = 0;
  int16_t week_num_ = 0;
  int16_t month_num_ = 0;
  int16_t day_num_ = 0;
};

class TNodSetPoint : public TNodVarBoolean {
  BRIXY_NOD_CLASS(TNodSetPoint)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;

  // The number in the name ("SetPoint7" gives 7); 0 without one.
  int Number() const;
  int32_t StartOffset() const { return start_offset_; }
  int32_t Duration() const { return duration_; }
  double StoredValue() const { return value_; }
  const std::string& Label() const { return label_; }
  const std::string& Description() const { return description_; }
  int Index() const { return index_; }
  int32_t Color() const { return color_; }
  void SetStartOffset(int32_t v) { StoreLong(kSptPropStartOffset, v, start_offset_); }
  void SetDuration(int32_t v) { StoreLong(kSptPropDuration, v, duration_); }
  void SetStoredValue(double v) { StoreDouble(kSptPropValue, v, value_); }
  void SetLabel(std::string_view v);
  void SetDescription(std::string_view v);
  void SetIndex(int v);
  void SetColor(int32_t v) { StoreLong(kSptPropColor, v, color_); }
  // Back to a free slot.
  void Reset();
  // The list two levels up; nil elsewhere.
  TNodRessSetPointsPlannedList* List() const;

 protected:
  TNodSetPoint() = default;

 private:
  static const TPropTable<TNodSetPoint>& Props();
  static bool GetLiveValue(TNodSetPoint& self, TVODRecord& rec);
  static bool SetColorRow(TNodSetPoint& self, int32_t index, const TVODRecord& rec);

  int32_t start_offset_ = -1;
  int32_t duration_ = 0;
  double value_ = 0;
  std::string label_;
  std::string description_;
  int16_t index_ = 0;
  int32_t color_ = -1;
};

class TNodPeriod : public TNodVarBoolean {
  BRIXY_NOD_CLASS(TNodPeriod)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Changed(TNod* node) override;
  void ChildRemoved(TNod* child) override;

  // ---- fields ----------------------------------------------------------------
  const std::string& Label() const { return label_; }
  const std::string& Description() const { return description_; }
  int32_t DateStart() const { return date_start_; }
  int32_t DateEnd() const { return date_end_; }
  int Priority() const { return priority_; }
  int32_t CreatorId() const { return creator_id_; }
  int32_t CreateDate() const { return create_date_; }
  int32_t UpdaterId() const { return updater_id_; }
  int32_t UpdateDate() const { return update_date_; }
  int CountIndex() const { return count_index_; }
  bool HasRecurence() const { return has_recurence_; }
  int Status() const { return status_; }
  int Type() const { return type_; }
  void SetLabel(std::string_view v);
  void SetDescription(std::string_view v);
  void SetDateStart(int32_t v);
  void SetDateEnd(int32_t v);
  void SetPriority(int v);
  void SetCreatorId(int32_t v);
  void SetCreateDate(int32_t v);
  void SetUpdaterId(int32_t v);
  void SetUpdateDate(int32_t v);
  void SetHasRecurence(bool on);
  void SetStatus(int v);
  void SetType(int v);

  // The number in the name after its first 6 characters ("Period12" gives
  // 12); 0 without one.
  int Number() const;
  // The rule child; nil when there is none.
  TNodRecurrence* Recurrence() const;
  // The rule child, made when missing.
  TNodRecurrence* EnsureRecurrence();
  // Frees the rule and turns HasRecurence off.
  void DropRecurrence();
  // HasRecurence on and a rule present.
  bool Repeats() const;

  // ---- setpoints ----------------------------------------------------------------
  const std::vector<TNodSetPoint*>& SetPoints() const { return list_; }
  int Count() const { return int(list_.size()); }
  // NbMaxSp, or the kind's default when it is below 1.
  int MaxSetPoints() const;
  virtual int DefaultMaxSetPoints() const;
  // Local start of an offset (SetPointStart).
  int32_t SetPointStart(int32_t offset) const;
  void SetCount(int n);
  // A new unlisted setpoint; nil when the period is full.
  virtual TNodSetPoint* NewSetPoint();
  void AddSetPoint(TNodSetPoint* sp);
  int FreeSetPointNumber() const;
  // Frees the setpoints that start after t (UTC), or every one of a
  // repeating period; true when it removed any.
  bool PurgeFrom(int32_t t);
  void Reset();
  void AppendDefaultSetPoint(std::string_view label, std::string_view description, int32_t color,
                             int index, double value);
  // The listed setpoints sorted by StartOffset (ascending or descending).
  std::vector<TNodSetPoint*> SortedByOffset(bool descending) const;
  TNodRessSetPointsPlannedList* List() const;

 protected:
  TNodPeriod() = default;
  // Frees a listed setpoint (unlists it first).
  void FreeSetPoint(TNodSetPoint* sp);
  TNodSetPoint* MakeSetPoint(int n);
  void SyncCount();

 private:
  static const TPropTable<TNodPeriod>& Props();

  std::string label_;
  std::string description_;
  int32_t date_start_ = 0;
  int32_t date_end_ = 0;
  int16_t priority_ = 0;
  int32_t creator_id_ = 0;
  int32_t create_date_ = 0;
  int32_t updater_id_ = 0;
  int32_t update_date_ = 0;
  int16_t count_index_ = 0;
  bool has_recurence_ = false;
  int16_t status_ = 0;
  int16_t type_ = 0;
  int16_t nb_max_sp_ = 0;
  std::vector<TNodSetPoint*> list_;
};

class TNodPeriodEvt : public TNodPeriod {
  BRIXY_NOD_CLASS(TNodPeriodEvt)

 public:
  void Action(int action) override;
  int DefaultMaxSetPoints() const override;
  // A full event period reuses its earliest setpoint once it has ended.
  TNodSetPoint* NewSetPoint() override;

 protected:
  TNodPeriodEvt() = default;
};
