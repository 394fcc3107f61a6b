#include "schedules/planning/planning_user_tab.h"

#include <string>
#include <vector>

#include "schedules/planning/planning.h"
#include "tree/users/user.h"
#include "web/pages/page_registry.h"
#include "web/pages/user_planning_page.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/node_page.h"

namespace {

// The choices of a user's planning: "..." (no argument), then the texts of
// arguments 1 to DiffCount. Only what differs is changed, so that drawing
// the tab leaves an unchanged planning as it was (no save for a view).
void NameChoices(TNodPlanning& planning, TNodUser& user) {
  std::vector<std::string> choices{"..."};
  for (int32_t n = 1; n <= user.DiffCount() && n <= kUserDiffMax; ++n) {
    TNodPropUserDiffArg* diff = user.DiffArg(n);
    choices.push_back(diff != nullptr ? diff->AsText() : std::string());
  }
  while (planning.PeriodCount() > int(choices.size()) &&
         planning.AddOrRemovePeriod({}, false)) {
  }
  for (size_t i = 0; i < choices.size(); ++i) {
    if (int(i) < planning.PeriodCount())
      planning.SetPeriodText(int(i), choices[i]);
    else if (!planning.AddOrRemovePeriod(choices[i], true))
      break;
  }
}

class TUserPlanningTab : public TUserPlanningPage {
 public:
  void WritePlanningTab(THTMLBuffer& page, TNodUser& user, TNod& node,
                        bool editable) const override {
    auto* planning = NodCast<TNodPlanningWeek>(&node);
    if (planning == nullptr) return;
    NameChoices(*planning, user);
    planning->HtmlEditor(page, 0, editable, false, editable);
  }
  void TakePlanningPost(THTMLBuffer& page, TNodUser& user, TNod& node) const override {
    (void)user;
    if (auto* planning = NodCast<TNodPlanningWeek>(&node)) planning->HandlePost(page, 0);
  }
};

// A user's planning is shown on its user's planning tab; any other weekly
// planning keeps the node page.
void WriteWeekPlanningPage(TNod& node, THTMLBuffer& page) {
  if (auto* user = NodCast<TNodUser>(node.Parent());
      user != nullptr && user->PropertyNode(kUserPropDiffPlanning) == &node) {
    page.WriteRedirect(user, kUserPageArgPlanning, {});
    return;
  }
  WriteGenericNodePage(node, page);
}

}  // namespace

void RegisterUserPlanningPages() {
  static const TUserPlanningTab tab;
  SetUserPlanningPage(&tab);
  RegisterNodePage(TNodPlanningWeek::StaticClass(), &WriteWeekPlanningPage);
}
