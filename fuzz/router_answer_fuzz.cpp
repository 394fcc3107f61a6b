// The router's answers on arbitrary bytes: the HTTP answer reader in two
// pieces, then the JSON reading of its body; the result is consistent (a
// success is usable with code 200 and status "success").
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "alarms/paging/router_sms.h"
#include "links/http/http_answer.h"
#include "links/http/http_exchange.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  THttpExchange x;
  x.Open();
  THttpAnswerReader reader;
  reader.Reset(false);
  THttpFeed feed = reader.Feed(x, bytes.substr(0, size / 2));
  if (feed != THttpFeed::kDone && feed != THttpFeed::kFailed) feed = reader.Feed(x, bytes.substr(size / 2));
  if (feed != THttpFeed::kDone && feed != THttpFeed::kFailed) feed = reader.End(x);
  if (feed == THttpFeed::kDone && x.AnswerBody) {
    const TRouterAnswer a = RouterReadAnswer(x.HttpStatus, x.AnswerBody->View());
    if (a.success && (!a.usable || a.code != 200 || a.status != "success")) std::abort();
  }
  const TRouterAnswer direct = RouterReadAnswer(200, bytes);
  if (direct.token.size() > 255 || direct.status.size() > 255) std::abort();
  x.Free();
  return 0;
}
