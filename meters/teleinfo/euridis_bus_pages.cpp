// The Euridis bus site's pages: the meter type, address, reading period and
// connection for installers ("Possible inconsistency!" when the address's
// code names another kind of meter), and the grid of the type's variables
// to tick. Every change is an installer's tokened post, checked in its
// handler (IePostAllowed).
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ids.h"
#include "links/core/connexion.h"
#include "meters/teleinfo/euridis_bus.h"
#include "meters/teleinfo/meter_page_parts.h"
#include "meters/teleinfo/variable_site_pages.h"
#include "meters/teleinfo/meters_ports_ids.h"
#include "meters/teleinfo/teleinfo_ids.h"
#include "remote/core/ie_site_pages.h"
#include "resources/ress_page.h"
#include "web/pages/connexion_pages.h"
#include "web/toolkit/html_buffer.h"

namespace {

constexpr int32_t kLabelWidth = 300;
using meter_pages::kSecVariables;
constexpr uint32_t kTextReadingFrequency = 359833;  // "Fréquence de lecture" / "Reading frequency"

}  // namespace

void TNodRessIESiteEuridisBUS::HtmlPageTabs(TRessPage& page) {
  TNodRessIESite::HtmlPageTabs(page);
  meter_pages::WriteVariableSiteTabs(page, this, kTextVariablesTab);
}

void TNodRessIESiteEuridisBUS::HtmlToolButtons(TRessPage& page) {
  meter_pages::WriteSelectButtons(page);
  TNodRessIESite::HtmlToolButtons(page);
}

// The base class has first go at the post. A tick creates the point and an unticked box deletes
// it, hence the negation for the remove argument. The result is true only when the base class took
// the post.
bool TNodRessIESiteEuridisBUS::HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) {
  if (TNodRessIESite::HandleFormAction(page, argument, code)) return true;
  meter_pages::HandleVariablesPost(page, *this, argument, code,
                                   [this](int index, bool ticked) { SetVariableSelected(index, !ticked); });
  return false;
}

void TNodRessIESiteEuridisBUS::HtmlCommunicationSection(TRessPage& page) {
  THTMLBuffer& html = page.Html;
  // Type and address turn to plain text once there are import points, because those points hold
  // offsets taken from the type's table; to change the type here, the points must go first.
  const bool fixed = HasPoints() || !page.Editable();
  html.BeginFormTable(kLabelWidth, 0);
  html.WriteSectionRowId(kTextCommunication);
  html.BeginLabelRow(GetLangText(kTextMeterType), 0);
  if (fixed) {
    html.WriteText(GetLangText(EuridisBusTypeNameId(bus_type_)));
  } else {
    TNod* prop = PropertyNode(kEurBusPropEKind);
    html.BeginSelect(1, 0, false, {}, true, prop != nullptr ? prop->FullPath() : std::string());
    for (int t = 0; t < kEuridisBusTypeCount; ++t) {
      html.WriteOption(IntToText(t), GetLangText(EuridisBusTypeNameId(t)), {}, t == bus_type_);
    }
    html.EndSelect();
  }
  // The note is only a hint: it stands beside the type in both the fixed and the editable form,
  // and nothing is rejected.
  if (!EuridisBusAddressFits(address_, bus_type_)) {
    html.WriteImageNote(kPictureInconsistency, GetLangText(kTextPossibleInconsistency));
  }
  html.EndLabelRow();
  if (fixed) {
    html.WriteTextRowId(kTextAddressRow, address_);
  } else {
    // The limit of 12 matches EuridisAddressBytes, which ignores further characters.
    html.WritePropInputRowId(kTextAddressRow, kEurBusPropAddress, 12);
  }
  html.WritePropSecondsRowId(kTextReadingFrequency, kEurBusPropFrequence);
  if (TNodAlias* alias = ConnexionAlias()) {
    // The set has one bit per protocol. The 1 is converted to TProtocolSet before the shift
    // because bit 34 lies outside a 32-bit integer.
    HtmlConnexionSelect(html, kTextEuridisConnexion, alias, TProtocolSet(1) << kProtocolEuridisBus,
                        TNodConnexion::StaticClass(), 0, false);
  }
  html.EndTable();
}

// The box state is not stored anywhere: a variable counts as ticked when its point exists. Boxes
// can be changed only if the page is editable and the user is an installer.
void TNodRessIESiteEuridisBUS::HtmlVariablesSection(TRessPage& page) {
  meter_pages::WriteVariableGrid(
      page.Html, Lang(kTextVariableList) + " : " + Lang(EuridisBusTypeNameId(bus_type_)),
      EuridisBusVariableCount(bus_type_), page.Editable() && page.Installer(),
      [this](int index) { return EuridisBusLabel(bus_type_, index); },
      [this](int index) { return VariablePoint(index) != nullptr; });
}

void TNodRessIESiteEuridisBUS::HtmlPageSection(TRessPage& page) {
  TNodRessIESite::HtmlPageSection(page);
  const bool parameters = IeSectionPreamble(page, *this);
  if (parameters) HtmlCommunicationSection(page);
  // The section is checked for an installer here too, so asking for it directly shows other users
  // no grid.
  if (page.Section() == kSecVariables && page.Installer()) HtmlVariablesSection(page);
}

void TNodPropIEAddressEuridisBUS::HtmlAddressSection(TRessPage& page) {
  // The label is empty when the variable has no row in the type's table; offset and octet are then
  // 0 and would say nothing.
  if (label_.empty()) return;
  page.Html.WriteTextRowId(kTextAddressRow, label_ + Lang(kTextOffsetColon) + IntToText(offset_) +
                                                Lang(kTextOctetColon) + IntToText(octet_));
}
