// The ESPA block as it goes on the line, and the reader that cuts what the
// paging system answers into pieces.
#include "alarms/paging/espa_block.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace espa;

std::string S(std::initializer_list<char> bytes) { return std::string(bytes); }

TEST(EspaBlock, RecordsFramesAndBcc) {
  const std::string text = EspaBlockText({"123", "Pump|Overheat", "1", "2", "3", "1"});
  EXPECT_EQ(text, S({'1', kSTX, '1', kUS}) + "123" + S({kRS, '2', kUS}) + "Pump|Overheat" +
                      S({kRS, '3', kUS, '1', kRS, '4', kUS, '2', kRS, '5', kUS, '3', kRS, '6', kUS, '1'}));
  const std::string frame = EspaFrame(text);
  ASSERT_EQ(frame.size(), text.size() + 3);
  EXPECT_EQ(frame.front(), kSOH);
  EXPECT_EQ(frame[frame.size() - 2], kETX);
  // The BCC is the XOR of every byte after SOH through ETX.
  uint8_t x = 0;
  for (size_t i = 1; i + 1 < frame.size(); ++i) x ^= uint8_t(frame[i]);
  EXPECT_EQ(uint8_t(frame.back()), x);
  EXPECT_EQ(EspaCallUp(), S({'1', kENQ, '2', kENQ}));
}

TEST(EspaBlock, ControlBytesInAValueBecomeBlanksAndTheTextIsCut) {
  // A line end from the template or an RS in a caption would end the
  // record at the paging system.
  const std::string text = EspaBlockText({"7", S({'a', '\r', '\n', 'b', kRS, kETX, 'c'}), "", "", "", ""});
  EXPECT_NE(text.find("a  b  c"), std::string::npos);
  EXPECT_EQ(text.find(kETX), std::string::npos);
  const std::string long_text = EspaBlockText({"7", std::string(400, 'x'), "1", "1", "1", "1"});
  EXPECT_EQ(long_text.size(), kEspaTextMost);
}

TEST(EspaReader, CutsControlsAndBlocksAndDropsABadBcc) {
  const std::string good = EspaFrame(S({'2', kSTX, '1', kUS}) + "100");
  std::string bad = good;
  bad.back() = char(bad.back() ^ 0x55);
  struct Case {
    const char* name;
    std::vector<std::string> chunks;
    std::vector<std::string> pieces;  // "C:" control or "B:" block, in order
    uint32_t dropped;
  };
  const std::vector<Case> cases = {
      {"ack", {S({kACK})}, {"C:" + S({kACK})}, 0},
      {"reasoned nak", {S({'1', kNAK})}, {"C:" + S({'1', kNAK})}, 0},
      {"block in two chunks then ack", {good.substr(0, 4), good.substr(4) + S({kACK})},
       {"B:" + S({'2', kSTX, '1', kUS}) + "100", "C:" + S({kACK})}, 0},
      {"bad bcc dropped, ack kept", {bad + S({kACK})}, {"C:" + S({kACK})}, 1},
      {"noise before a block", {"zz" + good}, {"B:" + S({'2', kSTX, '1', kUS}) + "100"}, 0},
      {"earliest control first", {S({kACK, 'x', kENQ})}, {"C:" + S({kACK}), "C:" + S({'x', kENQ})}, 0},
      {"etx without its bcc waits", {S({kSOH, 'a', kETX})}, {}, 0},
      // A BCC that happens to be SOH opens no block.
      {"soh as the bcc", {S({kSTX, kETX, kSOH, kACK})}, {"C:" + S({kACK})}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TEspaReader reader;
    std::vector<std::string> got;
    for (const std::string& chunk : c.chunks) {
      reader.Append(chunk);
      for (TEspaPiece p = reader.Next(); p.kind != TEspaPieceKind::kNone; p = reader.Next())
        got.push_back((p.kind == TEspaPieceKind::kBlock ? "B:" : "C:") + p.bytes);
    }
    EXPECT_EQ(got, c.pieces);
    EXPECT_EQ(reader.Dropped(), c.dropped);
  }
}

TEST(EspaReader, WhatNeverFormsAPieceStaysBounded) {
  TEspaReader reader;
  for (int i = 0; i < 100; ++i) reader.Append(std::string(1000, 'x'));
  EXPECT_EQ(reader.Next().kind, TEspaPieceKind::kNone);
  EXPECT_EQ(reader.Held(), kEspaHeldMost);
  reader.Append(S({kACK}));
  EXPECT_EQ(reader.Next().kind, TEspaPieceKind::kControl);
  EXPECT_EQ(reader.Held(), 0u);
}

}  // namespace
