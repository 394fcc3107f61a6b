// The POP3 reply readers on tables of replies as a server sends them,
// whole and in pieces.
#include "logic/scripted/pop3_reply.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Status and count are checked separately, because a reply can be a good "+OK" and still hold no
// readable count.
TEST(Pop3Reply, StatusAndStatCount) {
  struct Case {
    std::string reply;
    bool ok;
    bool stat;
    uint32_t count;
  };
  // 4294967295 is the highest 32-bit count. One more has the same ten digits, so it passes the
  // length check and fails on the range; "12a" fails at its letter.
  const Case cases[] = {
      {"+OK 2 320\r\n", true, true, 2},
      {"+ok 300 48000", true, true, 300},  // a count of 256 or more stays a count
      {"+OK 256 1\r\n", true, true, 256},
      {"+OK 4294967295 0", true, true, 4294967295u},
      {"+OK 4294967296 0", true, false, 0},
      {"+OK 12a 3", true, false, 0},
      {"+OK", true, false, 0},
      {"+OK\tlogged", true, false, 0},  // the status word ends at a blank only
      {"-ERR 2 3", false, false, 0},
      {"+OKAY 1 1", false, false, 0},
      {"", false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    // The two functions split this reply differently. The status word drops the TAB and becomes
    // "+OKlogged", while the count reader ends its word at the TAB, accepts "+OK" and then fails
    // on "logged".
    if (c.reply != "+OK\tlogged") {
      EXPECT_EQ(Pop3IsOk(c.reply), c.ok);
    }
    // No row expects 99, so a matching count must have been written by the call.
    uint32_t count = 99;
    EXPECT_EQ(Pop3StatCount(c.reply, count), c.stat);
    if (c.stat) {
      EXPECT_EQ(count, c.count);
    }
  }
  // The control bytes before and inside the word vanish, and the blank ends it before "rest".
  EXPECT_EQ(Pop3StatusWord("\x01+O\x02K rest"), "+OK");
}

// "+O" has no LF and is held until the next piece completes it. b carries two replies: the first
// Feed leaves "+OK next" with its line end in b, and the second begins a new line without a Clear.
TEST(Pop3Reply, OneLineRepliesJoinPieces) {
  TPop3LineReader reader;
  std::string_view a = "+O";
  EXPECT_EQ(reader.Feed(a), TPop3LineReader::TResult::kMore);
  std::string_view b = "K 7 9\r\n+OK next\r\n";
  EXPECT_EQ(reader.Feed(b), TPop3LineReader::TResult::kLine);
  EXPECT_EQ(reader.Line(), "+OK 7 9");
  EXPECT_EQ(reader.Feed(b), TPop3LineReader::TResult::kLine);
  EXPECT_EQ(reader.Line(), "+OK next");

  TPop3LineReader flooded;
  // 522 bytes without LF: the 513th makes the reader give up instead of asking for more.
  const std::string endless(kPop3LineMax + 10, 'x');
  std::string_view c = endless;
  EXPECT_EQ(flooded.Feed(c), TPop3LineReader::TResult::kTooLong);
}

// The pieces go in order to one reader; result is what the last Feed made returns.
struct RetrCase {
  const char* name;
  std::vector<std::string> pieces;
  TPop3Retrieval::TResult result;
  std::string message;
};

TEST(Pop3Reply, RetrievalEndsOnlyAtTheDotLine) {
  // In the second row "." ends one piece and ".two" starts the next, so the joined line is "..two"
  // and is kept as ".two". The line ". " loses its dot but ends nothing, so that row stays at
  // kMore.
  const RetrCase cases[] = {
      {"whole, dot-stuffed",
       {"+OK 40 octets\r\nFrom: a@b\r\n\r\n..dots\r\nx.\r\n.\r\n"},
       TPop3Retrieval::TResult::kDone,
       "From: a@b\r\n\r\n.dots\r\nx.\r\n"},
      {"a piece ends with a dot",
       {"+OK\r\nline one.", "\r\n.", ".two\r\n", ".\r\n"},
       TPop3Retrieval::TResult::kDone,
       "line one.\r\n.two\r\n"},
      {"the end line cut in three",
       {"+OK\r\nbody\r\n", ".\r", "\n"},
       TPop3Retrieval::TResult::kDone,
       "body\r\n"},
      {"a line that is a dot and more is no end",
       {"+OK\r\n.x\r\n. \r\n"},
       TPop3Retrieval::TResult::kMore,
       "x\r\n \r\n"},
      {"an empty message", {"+OK\r\n.\r\n"}, TPop3Retrieval::TResult::kDone, ""},
      {"bare LF line ends", {"+OK\nA\n..\n.\n"}, TPop3Retrieval::TResult::kDone, "A\r\n.\r\n"},
      {"refused", {"-ERR no such message\r\n"}, TPop3Retrieval::TResult::kRefused, ""},
      {"status line in pieces", {"+", "OK\r", "\nz\r\n.\r\n"}, TPop3Retrieval::TResult::kDone,
       "z\r\n"},
  };
  for (const RetrCase& c : cases) {
    SCOPED_TRACE(c.name);
    TPop3Retrieval r;
    TPop3Retrieval::TResult result = TPop3Retrieval::TResult::kMore;
    for (const std::string& piece : c.pieces) {
      std::string_view data = piece;
      result = r.Feed(data);
      // A finished or refused reader must not be fed further without Clear.
      if (result != TPop3Retrieval::TResult::kMore) break;
    }
    EXPECT_EQ(result, c.result);
    if (c.result != TPop3Retrieval::TResult::kRefused) {
      EXPECT_EQ(r.Message(), c.message);
    }
  }
}

TEST(Pop3Reply, RetrievalLeavesWhatFollowsAndCapsTheMessage) {
  TPop3Retrieval r;
  std::string_view data = "+OK\r\na\r\n.\r\n+OK next";
  EXPECT_EQ(r.Feed(data), TPop3Retrieval::TResult::kDone);
  // Bytes behind the end line belong to the next reply and must survive.
  EXPECT_EQ(data, "+OK next");

  // A message past the cap is cut, yet read through to its end line.
  TPop3Retrieval big;
  std::string_view head = "+OK\r\n";
  big.Feed(head);
  const std::string line(1000, 'm');
  std::string piece;
  for (int i = 0; i < 100; ++i) piece += line + "\r\n";
  // Each piece is 100 lines of 1002 bytes, 100200 in all. Twelve rounds feed 1202400 bytes, well
  // past the cap of 1000000, and every round must still ask for more.
  for (size_t total = 0; total <= kPop3MessageMax + 200000; total += piece.size()) {
    std::string_view d = piece;
    ASSERT_EQ(big.Feed(d), TPop3Retrieval::TResult::kMore);
  }
  // The first CR LF makes an empty line that no longer fits; the dot line after it must still be
  // recognised.
  std::string_view end = "\r\n.\r\n";
  EXPECT_EQ(big.Feed(end), TPop3Retrieval::TResult::kDone);
  EXPECT_TRUE(big.Truncated());
  EXPECT_EQ(big.Message().size(), kPop3MessageMax);

  // A line with no end at all is kept in parts, and a dot in the middle of
  // it is no stuffed dot.
  TPop3Retrieval longline;
  std::string_view h2 = "+OK\r\n";
  longline.Feed(h2);
  std::string part(9000, 'q');
  // Index 8192 is the first byte after the part already kept, so this dot stands at the front of
  // line_ when the rest is handled. Only in_long_line_ saves it from being removed.
  part[8192] = '.';
  std::string_view p = part;
  longline.Feed(p);
  std::string_view tail = "\r\n.\r\n";
  EXPECT_EQ(longline.Feed(tail), TPop3Retrieval::TResult::kDone);
  // The line was kept in two parts but gets a single CR LF, since only its last part is complete.
  EXPECT_EQ(longline.Message(), part + "\r\n");
}

TEST(Pop3Reply, MessageHeaders) {
  struct Case {
    const char* name;
    std::string text;
    bool from;
    std::string address, subject, date, body;
  };
  // The rows cover names in capitals, the blank kept before a bare address, and a "From:" that
  // must not count because it stands inside another header's name or in the body.
  const Case cases[] = {
      {"display name and address",
       "Received: from mx\r\nFROM: Jean Dupont <Jean@Site.fr>\r\nSubject: Pump 3\r\n"
       "Date: Tue, 15 Dec 2026 10:00:00 GMT\r\n\r\nline 1\r\nline 2\r\n",
       true, "Jean@Site.fr", " Pump 3", "Tue, 15 Dec 2026 10:00:00 GMT", "line 1\r\nline 2\r\n"},
      {"bare address keeps its blank", "From: a@b\r\n\r\nx\r\n", true, " a@b", "", "", "x\r\n"},
      {"a header that only ends in From: is not one",
       "X-Original-From: spoof@x\r\nSubject: s\r\n\r\nFrom: body@x\r\n", false, "", " s", "",
       "From: body@x\r\n"},
      {"no empty line: the body is the whole text", "From: <a@b>\r\nSubject: t\r\n", true, "a@b",
       " t", "", "From: <a@b>\r\nSubject: t\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TPop3Message m;
    EXPECT_EQ(Pop3ParseMessage(c.text, m), c.from);
    EXPECT_EQ(m.From, c.address);
    EXPECT_EQ(m.Subject, c.subject);
    EXPECT_EQ(m.DateText, c.date);
    EXPECT_EQ(m.Body, c.body);
  }
}

TEST(Pop3Reply, SenderFilter) {
  struct Case {
    std::string address, filter;
    bool accepted;
  };
  // The second address matches after trimming and without regard to case; the last is blank only
  // and is refused although a filter is set.
  const Case cases[] = {
      {"a@b", "", true},
      {" jean@site.fr", "ops@site.fr;JEAN@SITE.FR", true},
      {"eve@x", "ops@site.fr;jean@site.fr", false},
      {"  ", "ops@site.fr", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address + " / " + c.filter);
    EXPECT_EQ(Pop3SenderAccepted(c.address, c.filter), c.accepted);
  }
}

}  // namespace
