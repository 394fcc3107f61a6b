// TNodDashboard (699): the dashboards page, child "Dashboard" of the
// process node. A stand-alone UTF-8 page: a fixed bar with the menu toggle
// and the chosen dashboard's caption, a sidebar listing the dashboards the
// user may see, and the chosen dashboard's content (RenderDashboard).
//
// A dashboard is offered to a user when it is a dashboard resource in
// service below the resources folder, its groups overlap the user's
// viewing groups and the user's level reaches its view level. The choice
// ("NodId" in the query, else the session's "TDB_NodId", else the first
// offered) is kept in the session; the posted commands 25 (date), 26
// (zoom) and 27 (time scale) change only that session's view.
#pragma once

#include "tree/values/variables.h"

class THTMLBuffer;
class TNodRessTDB_;
struct TAttribSet;

inline constexpr int32_t kClassIdDashboard = 699;
inline constexpr uint16_t kDashboardMenuId = 256;

class TNodDashboard : public TNodVarBoolean {
  BRIXY_NOD_CLASS(TNodDashboard)

 public:
  // Boolean, class id 699, icon 4109299, label "Dashboards".
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  void HtmlPage(THTMLBuffer& page) override;

 protected:
  TNodDashboard() = default;
};

// The dashboard of the node when the page's user may see it; else nil.
TNodRessTDB_* OfferedDashboard(TNod* node, const THTMLBuffer& page, const TAttribSet& view);
// The dashboard the request shows (see above); nil when none is offered.
TNodRessTDB_* ChooseDashboard(THTMLBuffer& page, const TAttribSet& view);
// The posted commands 25..27 into the session's view of the dashboard.
void ApplyDashboardCommands(THTMLBuffer& page, const TNodRessTDB_& dashboard);
