/*
 * Stores a radio ID as a plain 32-bit number and converts it to and from hex text only at the
 * node-value boundary, so code calling Id() needs no parsing; the page row edits that same node
 * value.
 */
#include "meters/enocean/enocean_address.h"

#include "kernel/lib/dictionary.h"
#include "meters/enocean/enocean_decode.h"
#include "meters/enocean/enocean_node_ids.h"
#include "resources/ress_page.h"
#include "web/toolkit/html_buffer.h"

BRIXY_NOD_CLASS_DEFINE(TNodRessIEEnOceanAdd, TNodPropIEAddress)

void TNodRessIEEnOceanAdd::Describe(TNodDescriptor& d) { NodDescribe(d, kVtString, 0); }

std::string TNodRessIEEnOceanAdd::AddressText() const { return EnOceanAddressText(id_); }

void TNodRessIEEnOceanAdd::SetAddressText(std::string_view text) { id_ = EnOceanAddressFromText(text); }

void TNodRessIEEnOceanAdd::HtmlAddressSection(TRessPage& page) {
  THTMLBuffer& html = page.Html;
  html.WriteSectionRowId(kTextEnoSensor);
  html.BeginLabelRow(Lang(kTextEnoAddressRow), 0);
  // The input is editable only when the page is editable and its user is an installer.
  html.WriteNodValue(this, page.Editable() && page.Installer(), 8);
  html.EndLabelRow();
}
