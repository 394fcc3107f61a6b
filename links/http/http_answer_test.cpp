// The reader of HTTP answers: every framing, cut at every byte, reads the
// same; the failures that bytes from outside may cause.
#include "links/http/http_answer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// What one pass of the reader left behind, copied out because the exchange that holds the answer
// dies with Read.
struct TRead {
  THttpFeed Last = THttpFeed::kMore;
  int32_t Status = 0;
  int32_t Length = 0;
  std::string Body;
  TComResult Error = kComOk;
};

// Reads the answer in pieces of step bytes, then tells the close when the
// answer is still open and close is set.
TRead Read(std::string_view answer, size_t step, bool close, bool head = false) {
  // The exchange is not opened, so it starts without answer buffers; what it holds afterwards came
  // from the reader alone.
  THttpExchange x;
  THttpAnswerReader reader;
  reader.Reset(head);
  TRead r;
  // step must be above 0, or at would never advance. substr clamps the last piece: the 43 bytes of
  // the "length" case at step 7 make six pieces of 7 and one of 1.
  for (size_t at = 0; at < answer.size(); at += step) {
    r.Last = reader.Feed(x, answer.substr(at, step));
    // Both verdicts are final, so the bytes behind them are not fed.
    if (r.Last == THttpFeed::kDone || r.Last == THttpFeed::kFailed) break;
  }
  // The close is told only to an answer still open; End then decides whether the bytes so far make
  // a whole answer.
  if (close && r.Last != THttpFeed::kDone && r.Last != THttpFeed::kFailed) r.Last = reader.End(x);
  r.Status = x.HttpStatus;
  r.Length = x.AnswerLength;
  // An answer can end without a body buffer; Body then stays empty and compares equal to "".
  if (x.AnswerBody) r.Body.assign(x.AnswerBody->View());
  r.Error = reader.Error();
  return r;
}

// One answer with the verdict, status and body it must give at every step size.
struct TCase {
  const char* Name;
  std::string Answer;
  bool Close;  // the server closes after the bytes
  bool Head;
  THttpFeed Last;
  int32_t Status;
  std::string Body;
};

TEST(HttpAnswerReader, FramingsReadTheSameWhateverTheCut) {
  // Where the cases are least obvious: in "chunked" the sizes are hexadecimal, so E covers the 14
  // bytes of " in", two line ends and "chunks.", while the extension after ";" and the trailer
  // line leave no mark on the body. "not modified" and "head" announce a length, yet are done at
  // the blank line. "not http" keeps status 0 and runs to the close. Failing cases still expect
  // the body bytes that came before the failure.
  const TCase cases[] = {
      {"length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", false, false,
       THttpFeed::kDone, 200, "hello"},
      {"extra bytes cut", "HTTP/1.1 200 OK\r\ncontent-length:3\r\n\r\nabcdef", false, false,
       THttpFeed::kDone, 200, "abc"},
      {"empty length", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", false, false,
       THttpFeed::kDone, 200, ""},
      {"until close", "HTTP/1.0 200 OK\r\n\r\nall of it", true, false, THttpFeed::kDone, 200,
       "all of it"},
      {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n"
                  "4;x=y\r\nWiki\r\n5\r\npedia\r\nE\r\n in\r\n\r\nchunks.\r\n0\r\nT: 1\r\n\r\n",
       false, false, THttpFeed::kDone, 200, "Wikipedia in\r\n\r\nchunks."},
      {"not found", "HTTP/1.1 404 Not Found\r\nContent-Length: 12\r\n\r\nno such page", false,
       false, THttpFeed::kDone, 404, "no such page"},
      {"refused, ended by the close", "HTTP/1.1 500 Internal Error\r\n\r\nserver broke", true,
       false, THttpFeed::kDone, 500, "server broke"},
      {"refused, chunked", "HTTP/1.1 403 Forbidden\r\nTransfer-Encoding: chunked\r\n\r\n"
                           "3\r\nnot\r\n5\r\n here\r\n0\r\n\r\n",
       false, false, THttpFeed::kDone, 403, "not here"},
      {"refused, cut short by the close", "HTTP/1.1 404 Not Found\r\nContent-Length: 20\r\n\r\nno",
       true, false, THttpFeed::kFailed, 404, "no"},
      {"not modified", "HTTP/1.1 304 Not Modified\r\nContent-Length: 50\r\n\r\n", false, false,
       THttpFeed::kDone, 304, ""},
      {"interim answer", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 201 Created\r\nContent-Length: 2\r\n\r\nok",
       false, false, THttpFeed::kDone, 201, "ok"},
      {"no content", "HTTP/1.1 204 No Content\r\n\r\n", false, false, THttpFeed::kDone, 204, ""},
      {"head", "HTTP/1.1 200 OK\r\nContent-Length: 99\r\n\r\n", false, true, THttpFeed::kDone, 200,
       ""},
      {"not http", "SSH-2.0-x\r\n\r\nxyz", true, false, THttpFeed::kDone, 0, "xyz"},
      {"bad length", "HTTP/1.1 200 OK\r\nContent-Length: 1x\r\n\r\n", false, false,
       THttpFeed::kFailed, 200, ""},
      {"bad chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", false,
       false, THttpFeed::kFailed, 200, ""},
      {"chunk without its line end", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nab\r\n",
       false, false, THttpFeed::kFailed, 200, "a"},
      {"cut short by the close", "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nabc", true, false,
       THttpFeed::kFailed, 200, "abc"},
  };
  for (const TCase& c : cases) {
    // Step 1 parts every CR from its LF and every digit from the next; the answer's own size feeds
    // it in one piece.
    for (size_t step : {size_t(1), size_t(2), size_t(7), c.Answer.size()}) {
      const TRead r = Read(c.Answer, step, c.Close, c.Head);
      // Only the last verdict is compared: how many kMore or kHeader come before it depends on the
      // cut.
      EXPECT_EQ(r.Last, c.Last) << c.Name << " step " << step;
      EXPECT_EQ(r.Status, c.Status) << c.Name << " step " << step;
      // A refused answer's body too is whole whatever the cut.
      EXPECT_EQ(r.Body, c.Body) << c.Name << " step " << step;
    }
  }
}

// Limits must hold against a server that never stops sending or announces absurd sizes.
TEST(HttpAnswerReader, HeaderAndBodyAreBounded) {
  // The X line never ends, and with the 20 characters before the filler the header is longer than
  // the limit whatever its value.
  const std::string endless = "HTTP/1.1 200 OK\r\nX: " + std::string(kHttpAnswerHeaderMax, 'a');
  TRead r = Read(endless, 4096, false);
  EXPECT_EQ(r.Last, THttpFeed::kFailed);
  EXPECT_EQ(r.Error, kComTooBig);

  // 99999999999 does not fit the 32-bit AnswerLength, whose highest value is 2147483647.
  r = Read("HTTP/1.1 200 OK\r\nContent-Length: 99999999999\r\n\r\n", 64, false);
  EXPECT_EQ(r.Last, THttpFeed::kFailed);

  // FFFFFFFF is 4294967295, or -1 if squeezed into a signed 32-bit number; the size line itself
  // must fail, as no chunk data follows.
  r = Read("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nFFFFFFFF\r\n", 64, false);
  EXPECT_EQ(r.Last, THttpFeed::kFailed);

  THttpExchange x;
  THttpAnswerReader reader;
  reader.Reset(false);
  // With neither length nor chunks the body runs to the close, so nothing but the limit can end it
  // here.
  EXPECT_EQ(reader.Feed(x, "HTTP/1.1 200 OK\r\n\r\n"), THttpFeed::kHeader);
  const std::string block(1024 * 1024, 'b');
  THttpFeed last = THttpFeed::kMore;
  // At most 17 MiB are offered; a kHttpAnswerBodyMax raised that far needs more rounds here.
  for (int i = 0; i < 17 && last == THttpFeed::kMore; ++i) last = reader.Feed(x, block);
  EXPECT_EQ(last, THttpFeed::kFailed);
  // The bytes kept stay within the limit even when the feed fails.
  EXPECT_LE(x.AnswerBody->Count(), kHttpAnswerBodyMax);
}

TEST(HttpAnswerReader, HeaderIsAnsweredOnceWhenABodyFollows) {
  THttpExchange x;
  THttpAnswerReader reader;
  reader.Reset(false);
  // The blank line is still missing, so the header does not count as read.
  EXPECT_EQ(reader.Feed(x, "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n"), THttpFeed::kMore);
  // kHeader is told even though two body bytes came in the same piece; they are already counted.
  EXPECT_EQ(reader.Feed(x, "\r\nab"), THttpFeed::kHeader);
  EXPECT_EQ(x.AnswerLength, 4);
  EXPECT_EQ(x.ReceivedLength, 2);
  EXPECT_EQ(reader.Feed(x, "c"), THttpFeed::kMore);
  // One byte completes the four announced, so "e" is dropped.
  EXPECT_EQ(reader.Feed(x, "de"), THttpFeed::kDone);
  EXPECT_EQ(x.AnswerBody->View(), "abcd");
  // A finished reader keeps answering kDone and leaves the body alone.
  EXPECT_EQ(reader.Feed(x, "more"), THttpFeed::kDone);
  EXPECT_EQ(x.AnswerBody->View(), "abcd");
}

}  // namespace
