// The sector's page: status and level, its ballasts, its parameters.
#include "meters/dali/dali_sector.h"

#include "resources/ress_page.h"

void TNodRessSecteurDali::HtmlPageTabs(TRessPage& page) {
  TNodDaliSectorBase::HtmlPageTabs(page);
}

void TNodRessSecteurDali::HtmlPageSection(TRessPage& page) {
  TNodDaliSectorBase::HtmlPageSection(page);
}

bool TNodRessSecteurDali::HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) {
  return TNodDaliSectorBase::HandleFormAction(page, argument, code);
}
