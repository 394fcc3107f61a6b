// The pages of the interface module (its stack on the "Configuration" tab,
// the search button, the firmware row) and of the I/O modules (the channel
// kinds on their "Configuration" tab). Every change is a tokened POST by
// an installer on an editable page.
#include <cstdio>
#include <string>

#include "fieldbus/tavel/tavel_interface.h"
#include "fieldbus/tavel/tavel_models.h"
#include "fieldbus/tavel/tavel_texts.h"
#include "kernel/lib/dictionary.h"
#include "web/toolkit/html_buffer.h"

void TNodRessTAVEL507::HtmlPageTabs(TRessPage& page) {
  TNodRessKelBusSite::HtmlPageTabs(page);
}

void TNodRessTAVEL507::HtmlPageSection(TRessPage& page) {
  TNodRessKelBusSite::HtmlPageSection(page);
}

void TNodRessTAVEL507::HtmlToolButtons(TRessPage& page) {
  TNodRessKelBusSite::HtmlToolButtons(page);
}

bool TNodRessTAVEL507::HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) {
  return TNodRessKelBusSite::HandleFormAction(page, argument, code);
}

void TNodRessTAVELIO::HtmlPageTabs(TRessPage& page) {
  TNodRessTAVEL::HtmlPageTabs(page);
}

void TNodRessTAVELIO::HtmlPageSection(TRessPage& page) {
  TNodRessTAVEL::HtmlPageSection(page);
}

bool TNodRessTAVELIO::HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) {
  return TNodRessTAVEL::HandleFormAction(page, argument, code);
}
