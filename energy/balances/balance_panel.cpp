// The balance's panel on the small-screen pages: a link to the current
// table of each period that is on, with its caption.
#include "energy/balances/balance_panel.h"

#include "energy/balances/balance_resource.h"
#include "energy/balances/balance_table_node.h"
#include "resources/small_screen/ppc_resource_parts.h"
#include "web/pages/small_screen_pages.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"

namespace {

void BalancePanel(TNodRess& resource, THTMLBuffer& page) {
  auto* balance = NodCast<TNodRessBilan>(&resource);
  if (balance == nullptr || !page.CanEdit) return;
  for (int k = 0; k < kBilanPeriodCount; ++k) {
    if (!balance->Engine().Period(k).enabled) continue;
    TNodBilan* table = balance->LastTableNode(k);
    if (table == nullptr) continue;
    page.WriteMarkup("<a href=\"" + HtmlAttrEscapeRaw(page.NodURL(table, 1, {})) + "\">");
    page.BeginImageTag(table->IconID());
    page.WriteMarkup(" border=\"0\"></a> <b>");
    page.WriteText(BilanPeriodCaption(k, table->Table().Start()));
    page.WriteMarkup("</b>");
    HtmlGridLastCell(page);
  }
}

}  // namespace

void RegisterBalanceCommandPanel() {
  RegisterRessCommandPanel(TNodRessBilan::StaticClass(), &BalancePanel);
}
