#include "meters/teleinfo/euridis_site.h"

// Pages come next; until then the sites show the base pages.
void TNodPropIEAddressEuridisXXX::HtmlAddressSection(TRessPage& page) { TNodPropIEAddress::HtmlAddressSection(page); }
void TNodPropIEAddressCptEuridisTIC::HtmlAddressSection(TRessPage& page) {
  TNodPropIEAddressEuridisXXX::HtmlAddressSection(page);
}
void TNodRessIEEuridisXXX::HtmlPageTabs(TRessPage& page) { TNodRessIESite::HtmlPageTabs(page); }
void TNodRessIEEuridisXXX::HtmlToolButtons(TRessPage& page) { TNodRessIESite::HtmlToolButtons(page); }
bool TNodRessIEEuridisXXX::HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) {
  return TNodRessIESite::HandleFormAction(page, argument, code);
}
void TNodRessIEEuridisXXX::HtmlPageSection(TRessPage& page) { TNodRessIESite::HtmlPageSection(page); }

#include "meters/teleinfo/pmepmi_site.h"
void TNodRessIECptPmePmi::HtmlPageTabs(TRessPage& page) { TNodRessIECptEuridisTIC::HtmlPageTabs(page); }
void TNodRessIECptPmePmi::HtmlToolButtons(TRessPage& page) { TNodRessIECptEuridisTIC::HtmlToolButtons(page); }
bool TNodRessIECptPmePmi::HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) {
  return TNodRessIECptEuridisTIC::HandleFormAction(page, argument, code);
}
void TNodRessIECptPmePmi::HtmlPageSection(TRessPage& page) { TNodRessIECptEuridisTIC::HtmlPageSection(page); }
