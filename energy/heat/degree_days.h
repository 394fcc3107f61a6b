// TNodRessHVAC_DJU: the degree-day counter. Once a minute it follows the
// day's lowest and highest outdoor temperature and computes the current
// day's unified degree days of heating or cooling by one of three methods;
// at the daily cycle start (08:00 by default) it closes the day, keeps its
// value and adds it to a totaliser and to a counter its ClearCount input
// clears.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "resources/ress_base.h"
#include "tree/core/prop_table.h"

inline constexpr int32_t kClassIdRessHVACDJU = 555;

inline constexpr int32_t kDJUOutDoorTemp = 35;
inline constexpr int32_t kDJUClearCount = 36;
inline constexpr int32_t kDJUOldValue = 37;
inline constexpr int32_t kDJUValue = 38;
inline constexpr int32_t kDJUTotal = 39;
inline constexpr int32_t kDJUCount = 40;
inline constexpr int32_t kDJUMaximum = 41;
inline constexpr int32_t kDJUMinimum = 42;
inline constexpr int32_t kDJUFullTotal = 43;
inline constexpr int32_t kDJUFullCount = 44;
inline constexpr int32_t kDJUType = 45;
inline constexpr int32_t kDJUMode = 46;
inline constexpr int32_t kDJUReference = 47;
inline constexpr int32_t kDJUTop = 48;
inline constexpr int32_t kDJUEventMode = 49;
inline constexpr int32_t kDJUEventTop = 50;
inline constexpr int32_t kDJUEventInitCalcul = 51;
inline constexpr int32_t kDJUEventInitTotal = 52;
inline constexpr int32_t kDJUStateKind = 53;

enum : int8_t { kDJUIntegral = 0, kDJUMean = 1, kDJUProfessional = 2 };

// The day's value by the mean (1) or professional (2) method from the
// threshold and the day's extremes; heating unless cooling.
double DJUDayValue(int mode, bool cooling, double threshold, double day_max, double day_min);

class TNodRessHVAC_DJU : public TNodRess {
  BRIXY_NOD_CLASS(TNodRessHVAC_DJU)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Changed(TNod* node) override;
  void Cycle() override;
  std::string ValueText() override;
  std::string ValueText16() override;
  void WriteOutputText(bool raw, std::string_view text) override;
  void AdjustIconRecord(TRessIconRecord& rec) override;
  const TNodClass* SpriteClass() const override;
  void UpdateSprite(THTMLBuffer& page) override;

  // Pages (degree_days_pages.cpp).
  void HtmlPageTabs(TRessPage& page) override;
  void HtmlPageSection(TRessPage& page) override;
  void HtmlToolButtons(TRessPage& page) override;
  bool HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) override;

  double Value() const { return value_; }
  double OldValue() const { return old_value_; }
  double FullTotal() const { return full_total_; }
  double FullCount() const { return full_count_; }
  int32_t Total() const { return total_; }
  int32_t Count() const { return count_; }
  double Maximum() const { return maximum_; }
  double Minimum() const { return minimum_; }
  int32_t CycleDay() const { return cycle_day_; }
  // A new day and a journal event: the change of method or type clears the
  // counter, a start of calculation keeps it.
  void ResetCycle(bool mode_change);

 protected:
  TNodRessHVAC_DJU() = default;

 private:
  static const TPropTable<TNodRessHVAC_DJU>& Props();
  friend struct TDJURows;
  bool Loading() const;
  double OutDoor();
  void MinuteStep();
  void SetTotal(int32_t total);
  template <class V>
  bool Store(int32_t index, V& member, V v);
  void Event(int8_t level, std::string_view text);
  int32_t CycleDayForNow() const;

  double old_value_ = 0;
  double value_ = 0;
  int32_t total_ = 0;
  int32_t count_ = 0;
  double maximum_ = 0;
  double minimum_ = 0;
  double full_total_ = 0;
  double full_count_ = 0;
  int8_t type_ = 0;
  int8_t mode_ = 0;
  double reference_ = 18;
  int32_t top_ = 8 * 3600;
  int8_t event_mode_ = 0;
  int8_t event_top_ = 0;
  int8_t event_calcul_ = 0;
  int8_t event_total_ = 0;
  int8_t state_kind_ = 0;

  double day_max_ = 0;
  double day_min_ = 0;
  int sample_count_ = 0;
  double sample_sum_ = 0;
  double day_value_ = 0;
  int32_t cycle_day_ = 0;
  int last_minute_ = 0;
  bool start_ = false;
  bool clear_in_ = false;
};
