/*
 * Checks the parser with byte strings as they would wait on the line, without a port or a modem.
 * One table runs single sequences through a new parser each, a second test keeps one parser across
 * calls to follow the block state, and the last one checks the code and id translations.
 */
#include "links/serial/auto_conf_parser.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(AutoConfParser, Sequences) {
  using A = TAcAction;
  using E = TAcEvent;
  struct Case {
    // The literals are split after a hex escape because the compiler would otherwise read the hex
    // digits behind it, as in \x01 followed by 2C, into the same escape.
    std::string bytes;
    bool ppp_armed;
    A action;
    size_t length;
    E event;
    std::string text;
    int32_t app;
  } cases[] = {
      {"x", false, A::kPass, 1, E::kNone, "", 0},
      {"\x05", false, A::kTake, 1, E::kEnq, "", 0},
      {"\x85", false, A::kTake, 1, E::kEnq, "", 0},  // the peer's parity bit
      {"\x01" "2C\x04", false, A::kTake, 4, E::kPeerKind, "2C", 0},
      {"\x01" "2C", false, A::kWait, 0, E::kNone, "", 0},
      {"\x01" "1.2\x04", false, A::kTake, 5, E::kPeerVersion, "1.2", 0},
      {"\x01" "SITE-7\x04", false, A::kTake, 8, E::kPeerIdentity, "SITE-7", 0},
      // Longer than 15 without EOT: the first 15 characters.
      {"\x01" "ABCDEFGHIJKLMNOPQ", false, A::kTake, 16, E::kPeerIdentity, "ABCDEFGHIJKLMNO", 0},
      {"\x01" "AB\x01", false, A::kTake, 1, E::kNone, "", 0},
      {"\x1B" "9g", false, A::kTake, 3, E::kStopModem, "9g", 0},
      {"\x1B" "9z", false, A::kTake, 3, E::kIdentityAsked, "9z", 0},
      {"\x1B" "9", false, A::kWait, 0, E::kNone, "", 0},
      {"\x1B" "W06", false, A::kTake, 4, E::kAppAnnounced, "W06", 6},
      {"\x1B" "w20", false, A::kTake, 4, E::kAppAnswered, "w20", 20},
      // An application without protocol still takes its four bytes.
      {"\x1B" "W99", false, A::kTake, 4, E::kAppAnnounced, "W99", 99},
      {"\x1B" "W?", false, A::kTake, 3, E::kAppAsked, "W?", 0},
      {"\x1B" "Wx", false, A::kPass, 1, E::kNone, "", 0},
      {"\x1B" "A", false, A::kPass, 1, E::kNone, "", 0},
      {"\x1B" ":abc", false, A::kTake, 4, E::kNone, "", 0},
      {"\x13" "Q", false, A::kTake, 2, E::kNone, "", 0},
      // PPP only when armed, in its three forms.
      {std::string("\x7E\xFF\x03\xC0", 4), true, A::kPass, 1, E::kPpp, "", 0},
      {std::string("\x7E\xFF\x7D\x23\xC0", 5), true, A::kPass, 1, E::kPpp, "", 0},
      {std::string("\x7E\x7D\xDF\x7D\x23\xC0", 6), true, A::kPass, 1, E::kPpp, "", 0},
      {std::string("\x7E\xFF", 2), true, A::kWait, 0, E::kNone, "", 0},
      {std::string("\x7E\xFF\x03\xC0", 4), false, A::kPass, 1, E::kNone, "", 0},
      {std::string("\x7E\x41", 2), true, A::kPass, 1, E::kNone, "", 0},
  };
  for (const auto& c : cases) {
    // A new parser for each row, so that an open block cannot carry over into the next one.
    TAutoConfParser parser;
    const TAcResult r = parser.Parse(c.bytes, c.ppp_armed);
    // PrintToString makes the control bytes readable in a failure message.
    EXPECT_EQ(r.Action, c.action) << testing::PrintToString(c.bytes);
    // A wait consumes nothing, so its length is not compared.
    if (r.Action != A::kWait) {
      EXPECT_EQ(r.Length, c.length) << testing::PrintToString(c.bytes);
    }
    EXPECT_EQ(r.Event, c.event) << testing::PrintToString(c.bytes);
    // An empty text in a row means "not checked", not "must be empty": the DC3 and ESC ":" rows
    // rely on their event alone.
    if (!c.text.empty()) {
      EXPECT_EQ(r.Text, c.text) << testing::PrintToString(c.bytes);
    }
    EXPECT_EQ(r.AppId, c.app) << testing::PrintToString(c.bytes);
  }
}

TEST(AutoConfParser, BlocksPassUntouched) {
  TAutoConfParser parser;
  // The STX is taken and opens the block; the same parser must serve all the calls that follow.
  EXPECT_EQ(parser.Parse("\x02", false).Action, TAcAction::kTake);
  // Inside a block even ENQ and ESC go on to the session.
  EXPECT_EQ(parser.Parse("\x05", false).Action, TAcAction::kPass);
  EXPECT_EQ(parser.Parse("\x1B" "9g", false).Action, TAcAction::kPass);
  // The ETX still passes as block content but closes the block, which is why the ENQ after it is
  // an event again.
  EXPECT_EQ(parser.Parse("\x03", false).Action, TAcAction::kPass);
  EXPECT_EQ(parser.Parse("\x05", false).Event, TAcEvent::kEnq);
}

TEST(AutoConfParser, KindsAndApplications) {
  // The rows include both ends of the range "20" to "28", the fallback after '1' ("1X"), an
  // unlisted second character ("2Z") and a code that is too short ("9").
  struct Case {
    const char* code;
    uint8_t kind;
  } cases[] = {{"15", 2}, {"16", 4}, {"1X", 3}, {"20", 6}, {"28", 6}, {"29", 7}, {"2A", 7},
               {"2C", 9}, {"2D", 4}, {"2E", 5}, {"2F", 14}, {"2Z", 0}, {"3Q", 2}, {"9", 0}};
  for (const auto& c : cases) EXPECT_EQ(PeerKindOfCode(c.code), c.kind) << c.code;
  EXPECT_EQ(AppIdToProtocol(6), 2);
  EXPECT_EQ(AppIdToProtocol(20), 3);
  EXPECT_EQ(AppIdToProtocol(3), 14);
  // Ids and protocols without a counterpart give 0 in both directions.
  EXPECT_EQ(AppIdToProtocol(99), 0);
  EXPECT_EQ(ProtocolToAppId(2), 6);
  EXPECT_EQ(ProtocolToAppId(7), 0);
  EXPECT_EQ(PeerKindName(9), "BRIX");
}

}  // namespace
