// The tele-information client site's pages: the meter type and connection
// for installers, and the grid of the type's variables to tick. Every
// change is an installer's tokened post, checked in its handler.
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ids.h"
#include "links/core/connexion.h"
#include "meters/teleinfo/meter_page_parts.h"
#include "meters/teleinfo/variable_site_pages.h"
#include "meters/teleinfo/meters_ports_ids.h"
#include "meters/teleinfo/teleinfo_ids.h"
#include "meters/teleinfo/tic_client_site.h"
#include "remote/core/ie_site_pages.h"
#include "resources/ress_page.h"
#include "web/pages/connexion_pages.h"
#include "web/toolkit/html_buffer.h"

namespace {

constexpr int32_t kTicClientLabelWidth = 300;
using meter_pages::kSecVariables;

}  // namespace

void TNodRessIESiteEuridisTeleInfo::HtmlPageTabs(TRessPage& page) {
  TNodRessIESite::HtmlPageTabs(page);
  meter_pages::WriteVariableSiteTabs(page, this, kTextVariablesTab);
}

void TNodRessIESiteEuridisTeleInfo::HtmlToolButtons(TRessPage& page) {
  meter_pages::WriteSelectButtons(page);
  TNodRessIESite::HtmlToolButtons(page);
}

// The base class gets the post first, and what it handles ends here. For the variables grid the
// callback turns the tick round, because SetGroupSelected takes a remove flag: a ticked box makes
// the point, a cleared one deletes it.
bool TNodRessIESiteEuridisTeleInfo::HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) {
  if (TNodRessIESite::HandleFormAction(page, argument, code)) return true;
  meter_pages::HandleVariablesPost(page, *this, argument, code,
                                   [this](int index, bool ticked) { SetGroupSelected(index, !ticked); });
  return false;
}

void TNodRessIESiteEuridisTeleInfo::HtmlPageSection(TRessPage& page) {
  TNodRessIESite::HtmlPageSection(page);
  THTMLBuffer& html = page.Html;
  if (IeSectionPreamble(page, *this)) {
    html.BeginFormTable(kTicClientLabelWidth, 0);
    html.WriteSectionRowId(kTextCommunication);
    html.BeginLabelRow(GetLangText(kTextMeterType), 0);
    // The type can be chosen only while the site has no import point. A point holds just an index
    // into the type's table, and the same index means another variable elsewhere: index 2 is
    // ISOUSC for type 1 but BASE for type 3.
    if (HasPoints() || !page.Editable()) {
      html.WriteText(GetLangText(TicClientTypeNameId(meter_type_)));
    } else {
      TNod* prop = PropertyNode(kTicClientPropEKind);
      html.BeginSelect(1, 0, false, {}, true, prop != nullptr ? prop->FullPath() : std::string());
      for (int t = 0; t < kTicClientTypeCount; ++t) {
        html.WriteOption(IntToText(t), GetLangText(TicClientTypeNameId(t)), {}, t == meter_type_);
      }
      html.EndSelect();
    }
    html.EndLabelRow();
    // The mask holds the single bit of protocol 33, so the list is asked for this client's
    // connexions only.
    if (TNodAlias* alias = ConnexionAlias()) {
      HtmlConnexionSelect(html, kTextConnexion, alias, TProtocolSet(1) << kProtocolTicClient,
                          TNodConnexion::StaticClass(), 0, false);
    }
    html.EndTable();
  }
  if (page.Section() != kSecVariables || !page.Installer()) return;
  // The description callback uses the table row without a null test, so it must be called with
  // indexes below the count passed here. A box shows as ticked when its "CPT" point exists; no
  // separate selection is kept.
  meter_pages::WriteVariableGrid(
      html, Lang(kTextVariableList) + " : " + Lang(TicClientTypeNameId(meter_type_)),
      TicClientVariableCount(meter_type_), page.Editable(),
      [this](int index) { return std::string(TicClientVariable(meter_type_, index)->description); },
      [this](int index) { return VariablePoint(index) != nullptr; });
}

void TNodPropIEAddressEuridisTeleInfo::HtmlAddressSection(TRessPage& page) {
  // VariableChanged leaves the description empty when the index has no row in the table. Group and
  // field are then 0, which would read like a real address, so no row is written.
  if (description_.empty()) return;
  page.Html.WriteTextRowId(kTextAddressRow, description_ + Lang(kTextGroupColon) + IntToText(group_) +
                                                Lang(kTextVariableColon) + IntToText(field_));
}
