// Requests of the web service come from any remote program: the input up to
// its first LF is the query, the rest the posted body (usually a
// "<VUMO_ASCII>" block with a DATA64 block). Whatever they hold, the reply is
// one envelope, nothing is written outside the served folder, and every
// node a PUT makes is a plain BLOB variable.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "tree/core/root.h"
#include "tree/values/variables.h"
#include "web/service/service_tags.h"
#include "web/service/web_service.h"
#include "web/toolkit/html_buffer.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

struct TTree : TFuzzPageTree {
  TTree() {
    TNod* web = root->AddChild(TNodFolder::StaticClass(), "WEB", false);
    service = static_cast<TNodWebService*>(
        web->AddChild(TNodWebService::StaticClass(), "WebService", false));
    served = root->AddChild(TNodFolder::StaticClass(), "Served", false);
    files = served->AddChild(TNodFolder::StaticClass(), "Files", false);
    outside = root->AddChild(TNodFolder::StaticClass(), "Outside", false);
    Start();
  }
  TNodWebService* service = nullptr;
  TNod* served = nullptr;
  TNod* files = nullptr;
  TNod* outside = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TTree tree;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t lf = input.find('\n');
  THTMLBuffer page;
  page.ServedRoot = tree.served;
  page.SessionId = kFuzzSession;
  page.User = tree.files;
  page.UserLevel = 4;
  page.Method = kHttpPut;
  page.QueryText = std::string(input.substr(0, lf));
  if (lf != std::string_view::npos) page.AppendStr(input.substr(lf + 1));
  tree.service->HtmlPage(page);
  const std::string_view reply = page.View();
  Check(reply.rfind("<VUMO_ASCII>\r\n", 0) == 0);
  Check(reply.size() >= 15 && reply.substr(reply.size() - 15) == "</VUMO_ASCII>\r\n");
  Check(tree.outside->FirstChild() == nullptr);
  for (TNod* n = tree.files->FirstChild(); n != nullptr; n = n->NextSibling())
    Check(&n->Class() == &TNodVarBLOB::StaticClass());
  for (TNod* n = tree.served->FirstChild(); n != nullptr; n = n->NextSibling())
    Check(n == tree.files || &n->Class() == &TNodVarBLOB::StaticClass());
  // Each input starts from the same tree.
  tree.files->DeleteChild(nullptr);
  for (TNod* n = tree.served->FirstChild(); n != nullptr;) {
    TNod* next = n->NextSibling();
    if (n != tree.files) tree.served->DeleteChild(n);
    n = next;
  }
  // The tag readers over the same bytes.
  TBuffer copy;
  copy.AppendStr(input);
  ReadTaggedField(copy, "Libelle", 255);
  DecodeData64Block(copy);
  return 0;
}
