// TNodVCADashboard_: the record table of every dashboard resource
// (registered in the DashboardTable slot). A record table made for series
// of measurements: it keeps 20,000 records by default (DBRecMax clamped to
// 5..50,000), the fields its editor adds are named "Serie..." and hold
// doubles, and its pages speak of series.
#pragma once

#include "services/records/record_table.h"

inline constexpr int32_t kVCADashboardRecMax = 20000;
inline constexpr int32_t kVCADashboardRecMaxLeast = 5;
inline constexpr int32_t kVCADashboardRecMaxMost = 50000;

class TNodVCADashboard_ : public TNodVCA {
  BRIXY_NOD_CLASS(TNodVCADashboard_)

 public:
  static void Describe(TNodDescriptor& d) { TNodVCA::Describe(d); }
  void Action(int action) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  // In the dashboard's "Parameters" section: the identity, the recording
  // period (10 minutes to a week) and the records kept with the time they
  // cover. Other sections are the record table's.
  void HtmlResourceSection(THTMLBuffer& page, int section) override;

 protected:
  TNodVCADashboard_() = default;
};
