#include "services/records/vca_dashboard.h"

#include <algorithm>

BRIXY_NOD_CLASS_DEFINE(TNodVCADashboard_, TNodVCA)

void TNodVCADashboard_::Action(int action) {
  TNodVCA::Action(action);
  if (action != kActCreate) return;
  SetSeriesWording(true);
  SetNewFieldStyle("Serie", kVCAKindDouble);
  TVODRecord rec;
  MakeValueLong(rec, kVCADashboardRecMax);
  SetProperty(kVCAPropRecMax, rec);
}

bool TNodVCADashboard_::SetProperty(int32_t index, const TVODRecord& rec) {
  if (index != kVCAPropRecMax) return TNodVCA::SetProperty(index, rec);
  TVODRecord clamped;
  MakeValueLong(clamped, std::clamp(ValueAsLong(rec), kVCADashboardRecMaxLeast,
                                    kVCADashboardRecMaxMost));
  return TNodVCA::SetProperty(index, clamped);
}
