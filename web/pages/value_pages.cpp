#include "web/pages/value_pages.h"

#include "kernel/lib/buffer.h"
#include "kernel/lib/link_params.h"
#include "tree/values/variables.h"
#include "web/pages/page_registry.h"
#include "web/pages/value_editors.h"
#include "web/toolkit/html_buffer.h"

namespace {


// The content as a service answer; false (nothing written) when the user
// may not read the node.
bool WriteContent(TNod& node, THTMLBuffer& page, uint8_t content_code) {
  page.Clear();
  if ((page.ServedRoot != nullptr && !node.IsWithin(page.ServedRoot)) ||
      page.UserLevel < node.ViewLevel())
    return false;
  page.BeginRaw();
  page.ContentCode = content_code;
  page.CorsAnswer = true;
  page.Expires = 1;
  if (auto* blob = NodCast<TNodVarBLOB>(&node); blob != nullptr && blob->Buffer() != nullptr)
    page.AppendStr(blob->Buffer()->View());
  page.EndRaw();
  return true;
}

}  // namespace

void WriteBlobTextPage(TNod& node, THTMLBuffer& page) {
  WriteContent(node, page, kContentTextPlain);
}

void WriteBlobJsonPage(TNod& node, THTMLBuffer& page) {
  if (!WriteContent(node, page, kContentJson)) return;
  page.CharsetCode = kCharsetUtf8;
  auto* json = NodCast<TNodVarBlobJson>(&node);
  if (json != nullptr && json->IsGzipped()) page.EncodingCode = kContentEncodingGzip;
}

void RegisterValuePages() {
  RegisterNodePage(TNodVarBLOBText::StaticClass(), &WriteBlobTextPage);
  RegisterNodePage(TNodVarBlobJson::StaticClass(), &WriteBlobJsonPage);
  RegisterValueEditors();
}
