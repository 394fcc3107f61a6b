// TNodRessTDB_Rep: the distribution dashboard. Up to seven consumption
// series (fields 4..10 of its record table, Serie001..Serie003 at first)
// are compared as columns over the displayed period and as a pie over the
// zoom period, with a statistics row each. Every series has its colour,
// property 36 + series ("Color001".."Color007"), which exists only while
// the series does.
//
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "trends/dashboards/dashboard_resource.h"
#include "tree/core/prop_table.h"

inline constexpr int32_t kClassIdRessTDBRep = 698;
inline constexpr int32_t kTDBRepPropFirstColour = 37;  // 37..43
inline constexpr int32_t kTDBRepPropFirstInput = 44;
inline constexpr int kTDBRepSeriesMax = 7;

class TNodRessTDB_Rep : public TNodRessTDB_ {
  BRIXY_NOD_CLASS(TNodRessTDB_Rep)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  int PTClassIndex() const override { return kPTClassDistribution; }
  void SetupVCAFields() override;
  void UpdateVCAInputs() override;
  std::string ValueText() override;
  void AdjustIconRecord(TRessIconRecord& rec) override;
  void HtmlPageSection(TRessPage& page) override;
  void RenderDashboard(THTMLBuffer& page) override;

  // The number of series (the record table's fields beyond the third).
  int SeriesCount() const;
  const std::string& Colour(int series) const { return colours_[size_t(series - 1)]; }

 protected:
  TNodRessTDB_Rep();

 private:
  static constexpr int32_t kPTClassDistribution = 21;
  static const TPropTable<TNodRessTDB_Rep>& Props();
  template <int S>
  friend struct TRepColourRow;
  void WriteResizeScript(THTMLBuffer& page);

  std::array<std::string, kTDBRepSeriesMax> colours_;
};
