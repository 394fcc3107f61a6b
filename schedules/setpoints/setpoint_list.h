// TNodRessSetPointsPlannedList (376): a resource that drives a value by
// planned setpoints. Its inputs In1..In16 are the values of its setpoints
// (each with a "Caption" and a "Color" child); its periods (setpoint_period.h)
// plan which setpoint holds when. From them it builds a timeline of
// instructions 7 days ahead (setpoint_timeline.h), puts the one in force on
// its outputs Index, Value and Caption, and with anticipation on shows on
// AdvIndex, AdvValue and AdvCaption the setpoint about to come.
//
// Recompute (build, apply, anticipate) runs after every change of the plan,
// of a setpoint value or of the default; otherwise the cycle only looks up
// the instruction in force at the next instruction's time (every 5 s while
// a forcing waits for the next planned change) and rebuilds the whole
// timeline every ComputeDelayMax seconds.
//
// Forcing: FV > 0 puts setpoint FV on the outputs and stops the automatic
// work; with FVPerm on, the forcing ends by itself at the next planned
// change: as soon as an instruction that began after the forcing brings
// another setpoint than the one in force when the forcing began.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "schedules/planning/planning_ress.h"
#include "schedules/setpoints/setpoint_ids.h"
#include "schedules/setpoints/setpoint_timeline.h"
#include "tree/core/prop_table.h"

class TNodPeriod;
class TNodPeriodEvt;
class TNodPropIOInAnalog;

// An import error (kind 2 too many periods, 3 too many setpoints).
struct TErrorParsing {
  uint8_t Kind = 0;
  std::string Text;
  int32_t IdOrigin = -1;
  int32_t IdItem = 0;
};

class TNodRessSetPointsPlannedList : public TNodRessScheduling {
  BRIXY_NOD_CLASS(TNodRessSetPointsPlannedList)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Changed(TNod* node) override;
  void ChildRemoved(TNod* child) override;
  void Cycle() override;
  std::string ValueText() override;
  bool StateFlag(bool& out) override;
  void IconRecord(TRessIconRecord& out) override;
  // The sprite shows the caption and the number of the setpoint in force.
  void UpdateSprite(THTMLBuffer& page) override;
  const TNodClass* SpriteClass() const override;

  // The page (setpoint_list_page.cpp).
  void HtmlPageTabs(TRessPage& page) override;
  void HtmlPageSection(TRessPage& page) override;
  bool HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) override;
  void HtmlToolButtons(TRessPage& page) override;
  void HtmlMadeByRequest(THTMLBuffer& page) override;
  // Argument 41: the instruction text download; else the resource page.
  void HtmlPage(THTMLBuffer& page) override;

  void SetAdvanceStart(int32_t minutes) override;
  int AdvancePeriod() override;
  int AdvanceMode() override;

  // ---- setpoints ------------------------------------------------------------------
  int CountVal() const { return count_val_; }
  // The input pin of setpoint n; nil outside 1..CountVal or without pin.
  TNodPropIOInAnalog* SetPointPin(int n) const;
  // The value of setpoint n; false (and 0) without it.
  bool SetPointValue(int n, double& value) const;
  double SetPointValueOr0(int n) const;
  // The caption of setpoint n; false and "*Indéfini*" without it.
  bool SetPointCaption(int n, std::string& caption) const;
  std::string SetPointCaptionText(int n) const;
  // The "Color" text of setpoint n's pin; empty without one.
  std::string SetPointColorText(int n) const;
  void SetValueCount(int n);

  // ---- periods ---------------------------------------------------------------------
  const std::vector<TNodPeriod*>& Periods() const { return periods_; }
  TNodPeriodEvt* PeriodEvt() const { return period_evt_; }
  int CountPer() const { return count_per_; }
  int MaxPeriods() const { return nb_max_periods_ < 1 ? kSpMaxPeriods : nb_max_periods_; }
  int NbMaxPeriods() const { return nb_max_periods_; }
  TNodPeriod* DefaultPeriod() const;
  void SetPeriodCount(int n);
  // A new unlisted period (Type 0, Status 0); nil when the list is full.
  TNodPeriod* NewPeriod();
  // Lists an imported period (Status 1, Type 3).
  void AddImportedPeriod(TNodPeriod* period);
  // Unlists and frees a period.
  void FreePeriod(TNodPeriod* period);

  // ---- settings and outputs -------------------------------------------------------------
  int Default() const { return default_; }
  int FV() const { return fv_; }
  bool FVPerm() const { return fv_perm_; }
  bool HasAnticipation() const { return has_anticipation_; }
  int AnticipationMode() const { return anticipation_mode_; }
  int32_t Color() const { return color_; }
  bool HasToBeShown() const { return has_to_be_shown_; }
  int32_t ComputeDelayMax() const { return compute_delay_max_; }
  int OutIndex() const { return index_; }
  double OutValue() const { return value_; }
  const std::string& OutCaption() const { return caption_; }
  int OutAdvIndex() const { return adv_index_; }
  double OutAdvValue() const { return adv_value_; }
  const std::string& OutAdvCaption() const { return adv_caption_; }

  // ---- the computation ------------------------------------------------------------------
  void Recompute();
  void BuildInstructions();
  void ApplyCurrentInstruction();
  void ComputeAnticipation();
  const TInstructionTimeline& Timeline() const { return timeline_; }
  int32_t NextRecompute() const { return next_recompute_; }
  int32_t NextApply() const { return next_apply_; }

  // ---- the agenda's import ----------------------------------------------------------------
  // Reads posted periods (setpoint_json.h): 0 accepted, 1 unreadable, 2 or 3
  // a period or a setpoint beyond the limits. A period the text creates
  // is credited to the author (the node id of the user who sent it, 0 none)
  // and dated now.
  int ImportJson(std::string_view text, int32_t author = 0);
  const std::vector<TErrorParsing>& ParseErrors() const { return parse_errors_; }
  void AddParseError(uint8_t kind, std::string_view text, int32_t id_item, int32_t id_origin);
  void ClearParseErrors() { parse_errors_.clear(); }
  bool MissingSetPoint() const { return missing_setpoint_; }
  void SetMissingSetPoint(bool on) { missing_setpoint_ = on; }

  // The instruction text download (one line per instruction).
  std::string InstructionsText();

 protected:
  TNodRessSetPointsPlannedList() = default;

 private:
  static const TPropTable<TNodRessSetPointsPlannedList>& Props();
  static bool SetColorRow(TNodRessSetPointsPlannedList& self, int32_t index, const TVODRecord& rec);
  void SetOutIndex(int n);
  void SetOutValue(double v);
  void SetOutCaption(std::string_view text);
  void SetAdvOutputs(int n);
  void OnIndexChanged();
  void OnDefaultChanged();
  void OnFVChanged();
  void EnableAdvancePins();
  void ClampAdvPin(int32_t index);
  double AdvMinutes(int32_t index) const;
  void ListPeriod(TNodPeriod* period);
  // The default period (or "Period1") names the user who made the list.
  void StampCreator(int32_t user_id);
  // The forcing with FVPerm has met the next planned change.
  bool ForcingEnds(int in_force) const;
  std::string SetPointText(int n, double value, bool with_value) const;
  // The parameters section's rows (setpoint_list_page.cpp).
  void SetPointHeaderRow(TRessPage& page);
  void SetPointRow(TRessPage& page, int n);
  void AnticipationRows(TRessPage& page);
  // The choice text of a select of setpoints ("n=caption = value|...").
  std::string SetPointChoices(int selected, bool with_none) const;

  // Settings.
  int16_t count_val_ = kSpMinPins;
  int16_t count_per_ = 1;
  std::string kind_;
  int16_t default_ = 0;
  bool fv_perm_ = false;
  int16_t fv_ = 0;
  bool has_anticipation_ = false;
  int16_t anticipation_mode_ = 0;
  int32_t color_ = -1;
  int32_t compute_delay_max_ = kSpComputeDelayMin;
  int16_t nb_max_periods_ = kSpMaxPeriods;
  bool has_to_be_shown_ = true;
  // Outputs.
  int32_t index_ = 0;
  double value_ = 0;
  std::string caption_;
  int32_t adv_index_ = 0;
  double adv_value_ = 0;
  std::string adv_caption_;
  // The setpoint before the last change of Index.
  int32_t previous_index_ = 0;
  double previous_value_ = 0;

  std::vector<TNodPeriod*> periods_;
  TNodPeriodEvt* period_evt_ = nullptr;
  TInstructionTimeline timeline_;
  int32_t next_recompute_ = 0;
  int32_t next_apply_ = 0;
  int32_t next_anticipation_ = 0;
  // The forcing: when it began (local) and the instruction then in force.
  int32_t forced_at_ = 0;
  bool forced_ref_valid_ = false;
  TInstruction forced_ref_;
  std::vector<TErrorParsing> parse_errors_;
  bool missing_setpoint_ = false;
  bool witness_on_ = false;
  uint16_t witness_timer_ = 0;
};
