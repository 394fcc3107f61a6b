/*
 * Replaces whatever the page held with a plain-text download; clearing comes first so no earlier
 * markup precedes the text.
 */
#include "web/toolkit/text_download.h"

#include "kernel/lib/link_params.h"
#include "web/toolkit/html_buffer.h"

void WriteTextDownload(THTMLBuffer& page, std::string_view name, bool dated,
                       std::string_view extension, std::string_view text) {
  page.Clear();
  page.BeginRaw();
  page.SetDownloadName(kContentTextPlain, name, dated, extension);
  page.AppendStr(text);
  page.EndRaw();
}
