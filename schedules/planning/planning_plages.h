// The time-range planning (166): each period has, per weekday, up to four
// time ranges (TNodPlanningDayPlg, 167, properties 9..15 of the period); the
// value is the 1-based number of the period whose range holds the local
// time, 0 outside every range. Ranges are checked as they are written
// (PlgParseRanges): an invalid range ends the day's list, ranges of one
// period that overlap are cut, and a range that overlaps a range of another
// period on the same weekday is refused with that period's text as error.
//
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "schedules/planning/planning.h"

struct TPlgRange {
  int32_t Start = 9999;  // seconds since midnight; 9999 unset
  int32_t End = 9999;
  bool Set() const { return Start != 9999 && End != 9999; }
};
using TPlgRanges = std::array<TPlgRange, 4>;

// "hh:mm" read back as written: "23:59" itself, or any hh:mm that does not
// read as 23:59; -1 when invalid, else the seconds.
int32_t PlgRangeTime(std::string_view text);
// The ranges of a day as text: count ranges "hh:mm;hh:mm" joined by "|",
// unset ones "00:00;00:00".
std::string PlgRangesText(const TPlgRanges& ranges, int count);

// Checks another period's ranges of the same weekday against a range.
struct TPlgOverlapCheck {
  virtual ~TPlgOverlapCheck() = default;
  // The text of the first other period with a set range r (r.End > start,
  // r.Start < end), or nothing (false).
  virtual bool Overlaps(int32_t start, int32_t end, std::string& period_text) = 0;
};

// The parser: the text read into count ranges (1..4). Overlap errors go
// to error (the last one found).
TPlgRanges PlgParseRanges(std::string_view text, int count, TPlgOverlapCheck* others,
                          std::string& error);

class TNodPlanningPlages;

class TNodPlanningDayPlg : public TNodVarString {
  BRIXY_NOD_CLASS(TNodPlanningDayPlg)

 public:
  // Text, class id 167.
  static void Describe(TNodDescriptor& d);
  bool SetValue(const TVODRecord& rec) override;
  const TPlgRanges& Ranges() const { return ranges_; }
  // 1 Monday .. 7 Sunday.
  int Weekday() const { return PropertyIndex() - 8; }
  TNodPlanningPlages* Planning() const;

 protected:
  TNodPlanningDayPlg() = default;

 private:
  TPlgRanges ranges_{};
};

class TNodPlanningPlages : public TNodPlanning {
  BRIXY_NOD_CLASS(TNodPlanningPlages)

 public:
  // Small, class id 166.
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Evaluate() override;
  int MinPeriods() const override;
  int MaxPeriods() const override;
  std::string PeriodText(int n) override;
  std::string PeriodCaption(int n) override;
  std::string PeriodValue(int n) override;
  void HtmlEditor(THTMLBuffer& page, int n, bool editable, bool show_forcing,
                  bool validate) override;
  void HandlePost(THTMLBuffer& page, int32_t section) override;

  int PlgCount() const { return plg_count_; }
  const std::string& DefaultCaption() const { return default_caption_; }
  // 1-based position of the first period active at the local time; 0 none.
  int PeriodAt(int32_t local, bool update);
  bool PeriodActiveAt(TNodPlanningPeriod* period, int32_t local, bool update);
  // The range of the period holding t (shifted by the anticipation times):
  // its window end and its real end.
  bool PeriodWindow(TNodPlanningPeriod* period, int32_t t, bool shifted, int32_t& window_end,
                    int32_t& real_end);
  TNodPlanningDayPlg* DayRanges(TNodPlanningPeriod* period, int weekday) const;
  // The error of a refused range when no page request was running.
  const std::string& LastOverlapError() const { return last_error_; }
  void SetLastOverlapError(std::string_view text) { last_error_ = std::string(text.substr(0, 31)); }
  void ClearLastOverlapError() { last_error_.clear(); }

 protected:
  TNodPlanningPlages() = default;
  void DeclareBase() override;

 private:
  static const TPropTable<TNodPlanningPlages>& Props();
  int8_t plg_count_ = 4;
  std::string default_caption_ = "OFF";
  std::string last_error_;
};
