/*
 * Pins how modem lines are classified and their numbers read, and checks the radio level and state
 * names of hayes.h. The code table matters most for its order: several lines contain more than one
 * known reply, and the expected code shows which must win.
 */
#include "links/serial/at_reply.h"

#include <gtest/gtest.h>

#include "links/serial/hayes.h"

namespace {

TEST(AtReply, Codes) {
  struct Case {
    const char* line;
    uint8_t code;
  } cases[] = {
      {"OK", kAtOk},
      {"ok", kAtOk},
      {"0", kAtOk},
      {"000", kAtOk},
      {"0000", kAtNone},
      {"3", kAtNone},
      {"RING", kAtRing},
      {"CONNECT 9600", kAtConnect},
      {"+CME ERROR: 515", kAtCme},  // before "ERROR"
      {"+CMS ERROR: 500", kAtCms},
      {"ERROR", kAtError},
      {"NO CARRIER", kAtNoCarrier},
      {"NO DIALTONE", kAtNoDialTone},
      {"BUSY", kAtBusy},
      {"NO ANSWER", kAtNoAnswer},
      {"BLACKLISTED", kAtBlacklisted},
      {"BLACKLIST FULL", kAtBlacklistFull},
      {"+CPIN: READY", kAtPinReady},
      {"+CPIN: SIM PIN", kAtPinSim},
      {"+CPMS: \"SM\",1,20", kAtCpms},
      {"+CMTI: \"SM\",3", kAtCmti},
      {"+CMGR: 0,,23", kAtCmgr},
      {"+CREG: 0,1", kAtCreg},
      {"+CGREG: 1", kAtCgreg},
      {"+CSQ: 20,0", kAtCsq},
      {">", kAtPrompt},
      {"+CGATT: 1", kAtCgatt},
      {"NOKIA 6310", kAtOk},  // a model name holding "OK" counts as OK
      {"0791336000000000", kAtNone},
      {"", kAtNone},
  };
  for (const auto& c : cases) EXPECT_EQ(AtReplyCode(c.line), c.code) << c.line;
}

TEST(AtReply, Fields) {
  int32_t number = -1;
  EXPECT_TRUE(AtErrorNumber("+CME ERROR: 515", number));
  EXPECT_EQ(number, 515);
  // "+CME" alone is not enough; the text "ERROR:" must be there.
  EXPECT_FALSE(AtErrorNumber("+CME: 3", number));
  EXPECT_EQ(AtRegistrationStatus("+CGREG: 1"), 1);
  EXPECT_EQ(AtRegistrationStatus("+CGREG: 0,1"), 1);
  EXPECT_EQ(AtRegistrationStatus("+CREG: 2,5,\"00C3\""), 5);
  EXPECT_EQ(AtReplyField("+CPMS: \"SM\",1,20,\"SM\"", 3), "20");
  // A missing field reads as empty, not as the last one present.
  EXPECT_EQ(AtReplyField("+CPMS: \"SM\"", 3), "");
  EXPECT_EQ(AtNumber("99999999999999"), 999999);
  EXPECT_EQ(AtNumber("x"), -1);
  // Control characters go before the blanks are trimmed; otherwise the line feed and the \x01
  // would shield the blanks beside them.
  EXPECT_EQ(AtCleanLine("\n  +CSQ: 9,0 \x01"), "+CSQ: 9,0");
}

TEST(AtReply, RadioLevel) {
  struct Case {
    int32_t csq;
    uint8_t level;
  } cases[] = {{0, 0}, {1, 3}, {15, 48}, {30, 96}, {31, 100}, {32, 0}, {99, 0}, {-1, 0}};
  // The levels agree with csq * 100 / 31 rounded down: 15 gives 1500 / 31 = 48. Values outside 0
  // to 31 give 0.
  for (const auto& c : cases) EXPECT_EQ(CsqToRadioLevel(c.csq), c.level) << c.csq;
}

TEST(AtReply, StateNames) {
  EXPECT_EQ(HayesStateName(kHS_WDog), "S_WDog");
  EXPECT_EQ(HayesStateName(kHW_KSMS), "W_KSMS");
  EXPECT_EQ(HayesStatusText(kHW_Dial), "Call");
  EXPECT_EQ(HayesStatusText(kHRazS3), "Modem Reset");
}

}  // namespace
