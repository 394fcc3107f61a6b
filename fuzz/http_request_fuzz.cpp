// Arbitrary bytes as an HTTP request stream: the reader cuts them into
// requests (in two slices, to reach the partial paths), each request is moved
// into a page buffer, its path cut into node path and argument, and read as
// a posted form, a query and an upload.
#include <cstddef>
#include <cstdint>
#include <string>

#include "web/server/http_dispatch.h"
#include "web/server/http_request.h"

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
      page.SetQueryParam("PAGE", "2");
      page.ExtractUpload(file);
      TBuffer out;
      THttpAnswer answer;
      WriteResponseHeader(answer, page, out);
    }
  }
  return 0;
}
