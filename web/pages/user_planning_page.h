// TUserPlanningPage: the weekly diffusion planning on the user page (tab
// 2), owned by the plannings' layer.
//
// Contract. The plannings register one implementation at start
// (SetUserPlanningPage); UserPlanningPage() is nil while none is
// registered, and tab 2 then links to the planning node.
// - WritePlanningTab: names the planning's choices after the user's
//   diffusion arguments ("..." for none, then arguments 1 to DiffCount)
//   and writes the planning's editor.
// - TakePlanningPost: takes the editor's posted fields into the planning;
//   asked only for a post the user page has found genuine and allowed.
#pragma once

#include <cstdint>

class THTMLBuffer;
class TNod;
class TNodUser;

class TUserPlanningPage {
 public:
  virtual ~TUserPlanningPage() = default;
  virtual void WritePlanningTab(THTMLBuffer& page, TNodUser& user, TNod& planning,
                                bool editable) const = 0;
  virtual void TakePlanningPost(THTMLBuffer& page, TNodUser& user, TNod& planning) const = 0;
};

// The user page's argument of the planning tab.
inline constexpr int32_t kUserPageArgPlanning = 2;

void SetUserPlanningPage(const TUserPlanningPage* page);
const TUserPlanningPage* UserPlanningPage();
