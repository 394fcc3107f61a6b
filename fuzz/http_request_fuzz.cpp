// Arbitrary bytes as an HTTP request stream: the reader cuts them into
// requests (in two slices, to reach the partial paths), each request is moved
// into a page buffer, its path cut into node path and argument, and read as
// a posted form, a query and an upload. Looking query pairs up and taking
// one out must agree with reading the pairs in turn.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "kernel/lib/text_ops.h"
#include "web/server/http_dispatch.h"
#include "web/server/http_request.h"
#include "web/toolkit/html_text.h"

namespace {

// The query without the pairs named `name`, every other pair decoded and
// written again, as far as they fit: what taking a pair out must give,
// whether or not the query is rewritten.
std::string RewrittenWithout(const THTMLBuffer& page, std::string_view name) {
  std::string out, n, v;
  for (int i = 1; page.GetQueryPair(i, n, v); ++i) {
    if (StrSameText(n, name)) continue;
    const std::string pair = QueryPair(n, v);
    if (out.size() + pair.size() <= 255) out += pair;
  }
  return out;
}

// Looking a pair up and taking one out agree with reading the pairs in turn.
void CheckQuery(THTMLBuffer& page) {
  for (const char* name : {"SCD", "TScreen", "zz"}) {
    std::string got, want, n;
    bool has = false;
    for (int i = 1; !has && page.GetQueryPair(i, n, want); ++i) has = StrSameText(n, name);
    if (!has) want.clear();
    if (want.size() > 255) want.resize(255);
    if (page.GetQueryParam(name, got) != has || got != want) std::abort();
  }
  for (int round = 0; round < 2; ++round) {
    const std::string want = RewrittenWithout(page, "zz");
    page.DeleteQueryParam("zz");
    if (page.QueryText != want) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  THttpRequestReader reader(4096);
  const size_t half = size / 2;
  reader.Feed(data, uint32_t(half));
  for (int round = 0; round < 2; ++round) {
    if (round == 1) reader.Feed(data + half, uint32_t(size - half));
    for (int n = 0; n < 16 && reader.Step() == THttpStep::kReady; ++n) {
      THTMLBuffer page;
      reader.TakeRequest(page);
      std::string path;
      int32_t arg = 0;
      SplitPathArg(page.RequestPath, path, arg);
      IsApiPath(page.RequestPath);
      page.ScanRequest();
      std::string name, value, file;
      uint8_t code = 0;
      while (page.NextCommand(value, 255, code)) {
      }
      for (int i = 1; page.GetQueryPair(i, name, value); ++i) {
      }
      CheckQuery(page);
      page.SetQueryParam("PAGE", "2");
      page.ExtractUpload(file);
      TBuffer out;
      THttpAnswer answer;
      WriteResponseHeader(answer, page, out);
    }
  }
  return 0;
}
