/*
 * Decides whether a posted command may act on a resource, and writes the status row. The command
 * and setting checks both start from MayPostView, so a post without the token fails before rights
 * are looked at.
 */
#include "resources/ress_page.h"

#include <algorithm>

#include "kernel/lib/dictionary.h"
#include "resources/ress_base.h"
#include "resources/ress_ids.h"
#include "tree/users/user.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/page_access.h"

bool TRessPage::MayPostView(TNodRess& resource) {
  // The page's own rule: whoever is shown the resource's page.
  return Tokened() && page_access::MayView(Html, resource);
}

bool TRessPage::MayPostCommand(TNodRess& resource) {
  return MayPostView(resource) && resource.MayCommand(UserLevel(), NodCast<TNodUser>(Html.User));
}

bool TRessPage::MayPostSetting(TNodRess& resource, int min_level) {
  // The higher level wins: with min_level 2 and an EditLevel of 3, a level 2 user is refused.
  return MayPostView(resource) && UserLevel() >= std::max(min_level, int(resource.EditLevel()));
}

void TRessPage::StatusRow(TNodRess& resource, bool rule, uint32_t label_id) {
  Html.BeginLabelRow(GetLangText(label_id != 0 ? label_id : kTextRessStatusColon), 0);
  StatusCell(resource);
  Html.EndLabelRow();
  if (rule) Html.WriteRuleRow();
}
