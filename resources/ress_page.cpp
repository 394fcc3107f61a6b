#include "resources/ress_page.h"

#include "kernel/lib/dictionary.h"
#include "resources/ress_ids.h"
#include "web/toolkit/html_buffer.h"

void TRessPage::StatusRow(TNodRess& resource, bool rule, uint32_t label_id) {
  Html.BeginLabelRow(GetLangText(label_id != 0 ? label_id : kTextRessStatusColon), 0);
  StatusCell(resource);
  Html.EndLabelRow();
  if (rule) Html.WriteRuleRow();
}
