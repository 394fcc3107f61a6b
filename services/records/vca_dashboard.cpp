/*
 * Adapts the record table to dashboards: creation sets series defaults, each write of the record
 * limit is clamped, and the parameters section gets rows of its own. Everything else goes to
 * TNodVCA.
 */
#include "services/records/vca_dashboard.h"

#include <algorithm>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "services/codes/id_code.h"
#include "services/records/records_texts.h"
#include "trends/dashboards/dashboard_resource.h"
#include "trends/dashboards/dashboard_texts.h"
#include "web/toolkit/html_buffer.h"

BRIXY_NOD_CLASS_DEFINE(TNodVCADashboard_, TNodVCA)

void TNodVCADashboard_::Action(int action) {
  // The base class acts first, so the defaults below are set on top of its own.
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
  // 100,000 becomes 50,000 and 1 becomes 5.
  MakeValueLong(clamped, std::clamp(ValueAsLong(rec), kVCADashboardRecMaxLeast,
                                    kVCADashboardRecMaxMost));
  return TNodVCA::SetProperty(index, clamped);
}

namespace {

// The periods a dashboard can show: ten minutes to a week.
constexpr int kDashboardPeriodLeast = 10;
constexpr int kDashboardPeriodGreatest = 21;

}  // namespace

void TNodVCADashboard_::HtmlResourceSection(THTMLBuffer& page, int section) {
  if (section != kTDBSecParameters) {
    TNodVCA::HtmlResourceSection(page, section);
    return;
  }
  // The rows edit this table's own properties.
  TNod* const saved_node = page.PageNode;
  // The rows take their node from the page, so it points to this table until they are written and
  // is then put back for the caller.
  page.PageNode = this;
  const bool edit = SettingsEditable(page);
  if (Identity() != 0)
    page.WriteTextRow(GetLangText(kTDBTextFlowIdentifier), IntToVciCode(Identity()));
  HtmlPeriodRow(page, kDashboardPeriodLeast, kDashboardPeriodGreatest,
                GetLangText(kTDBTextSelectPeriod), edit);
  page.BeginLabelRow(GetLangText(kTextVCARecordsMax), 0);
  page.WriteNodValue(PropertyNode(kVCAPropRecMax), edit, 10);
  // 20,000 records at ten minutes cover 12,000,000 s, shown as 19 weeks, 5 days, 21 hours and 20
  // minutes. Without a period the brackets stay empty.
  page.WriteText(" (" + SizeToKoText(BlobSize()) + ") (" +
                 DurationText(RecMax(), SeriesPeriodSeconds()) + ")");
  page.EndLabelRow();
  page.PageNode = saved_node;
}
