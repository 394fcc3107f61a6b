/*
 * Answers web requests for text block, JSON and secret text nodes and enters these answers in the
 * node page registry. Both content pages go through WriteContent, which checks the view right
 * before it starts an answer; the JSON page adds its charset and encoding lines only when that
 * succeeded. The secret's page takes its own post and leaves the drawing to the generic node page.
 */
#include "web/pages/value_pages.h"

#include "kernel/lib/buffer.h"
#include "kernel/lib/vod_record.h"
#include "tree/system/system_node.h"
#include "kernel/lib/link_params.h"
#include "tree/values/variables.h"
#include "web/pages/page_registry.h"
#include "web/pages/value_editors.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/node_page.h"
#include "web/toolkit/page_access.h"

namespace {


// The content as a service answer; false (nothing written) when the user
// may not read the node.
bool WriteContent(TNod& node, THTMLBuffer& page, uint8_t content_code) {
  page.Clear();
  if (!page_access::MayView(page, node)) return false;
  page.BeginRaw();
  page.ContentCode = content_code;
  page.CorsAnswer = true;
  page.Expires = 1;
  // A node that is no blob, or one without a buffer, gives an empty answer and still returns true.
  if (auto* blob = NodCast<TNodVarBLOB>(&node); blob != nullptr && blob->Buffer() != nullptr)
    page.AppendStr(blob->Buffer()->View());
  page.EndRaw();
  return true;
}

}  // namespace

void WriteSecretPropertyPage(TNod& node, THTMLBuffer& page) {
  if (page.Method == kHttpPost && page.PostValid && page.Count() > 0) {
    // Only a typed-in secret is written; the generic page then sees no post,
    // so an empty field never clears the stored one.
    if (page_access::MaySet(page, node) && page_access::IsGenuinePost(page)) {
      std::string name, value;
      page.Seek(0);
      while (page.NextPair(name, value))
        if (name == node.FullPath() && !value.empty()) {
          TVODRecord rec;
          MakeValueString(rec, value);
          node.SetValueIfSettable(rec);
        }
      // The loop has moved the read position, so it goes back to the start before the generic page
      // runs.
      page.Seek(0);
    }
    page.Method = kHttpGet;
    WriteGenericNodePage(node, page);
    // Code after this call sees the request's own method again.
    page.Method = kHttpPost;
    return;
  }
  WriteGenericNodePage(node, page);
}

void WriteBlobTextPage(TNod& node, THTMLBuffer& page) {
  WriteContent(node, page, kContentTextPlain);
}

void WriteBlobJsonPage(TNod& node, THTMLBuffer& page) {
  if (!WriteContent(node, page, kContentJson)) return;
  page.CharsetCode = kCharsetUtf8;
  auto* json = NodCast<TNodVarBlobJson>(&node);
  // The property changes the header line alone; the bytes written above stay as they are.
  if (json != nullptr && json->IsGzipped()) page.EncodingCode = kContentEncodingGzip;
}

void RegisterValuePages() {
  RegisterNodePage(TNodVarBLOBText::StaticClass(), &WriteBlobTextPage);
  RegisterNodePage(TNodVarBlobJson::StaticClass(), &WriteBlobJsonPage);
  RegisterNodePage(TNodPropSecretString::StaticClass(), &WriteSecretPropertyPage);
  RegisterValueEditors();
}
