// The head of a setpoint resource's value section: the "Status:" row with
// the resource's status text, then a rule.
#pragma once

#include <string_view>

#include "kernel/lib/dictionary.h"
#include "schedules/planning/planning_ids.h"
#include "web/toolkit/html_buffer.h"

inline void WriteSetPointStatusRow(THTMLBuffer& html, std::string_view status) {
  html.BeginLabelRow(GetLangText(kPlnTextStatusColon), 0);
  html.WriteLabel(status, false, false);
  html.EndLabelRow();
  html.WriteRuleRow();
}
