// The module site's page: on its status section, for installers, the
// module's release (its VID and version). A module is winked from its
// network's page.
#include <cstdio>
#include <string>

#include "fieldbus/kelbus/kelbus_site.h"
#include "fieldbus/kelbus/kelbus_texts.h"
#include "kernel/lib/dictionary.h"
#include "web/toolkit/html_buffer.h"

namespace {

constexpr int32_t kSectionStatus = 10;

// "1.2.0" for version byte 0x12.
std::string VersionText(uint8_t version) {
  char text[16];
  std::snprintf(text, sizeof text, "%X.%X.0", version >> 4, version & 15);
  return text;
}

}  // namespace

void TNodRessKelBusSite::HtmlPageSection(TRessPage& page) {
  TNodRess::HtmlPageSection(page);
  if (page.Section() != kSectionStatus) return;
  THTMLBuffer& html = page.Html;
  html.PageNode = this;
  page.StatusRow(*this, true);
  if (!page.Installer()) return;
  html.WriteSectionRowId(kTextKelBusRelease);
  html.WriteTextRowId(kTextKelBusId, KelBusVIDText(VID()));
  html.WriteTextRowId(kTextKelBusRelease, VersionText(identity_.Bytes[TKelBusIdentity::kVersion]));
}
