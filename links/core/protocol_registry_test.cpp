/*
 * Checks the choice texts for protocols, protocol modes and connection modes, and the names of
 * results and link states in English and French. Driver registrations and the chosen language stay
 * in force after the call that makes them, so the tests that compare literal texts set the
 * language themselves.
 */
#include "links/core/protocol_registry.h"

#include <gtest/gtest.h>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/id_texts.h"

#include "links/core/connexion.h"
#include "links/core/links_registry.h"

namespace {

TEST(ProtocolChoices, OnlyNumbersWithADriverAndNeverTheHiddenOnes) {
  RegisterLinksCoreClasses();
  // The rows with an empty set expect exactly these three drivers. The registry is shared by the
  // whole process, so another driver registered in it would add an entry and break them.
  RegisterLinksCoreProtocols();  // 1 TELNET, 5 Script Driver, 7 Terminal
  const std::string telnet = "1=" + ProtocolName(1) + "|";
  const std::string script = "5=" + ProtocolName(5) + "|";
  const std::string terminal = "7=" + ProtocolName(7) + "|";
  struct Case {
    TProtocolSet allowed;
    int32_t current;
    std::string want;
  };
  const Case cases[] = {
      {0, 5, telnet + "#" + script + terminal},
      {0, -3, telnet + script + terminal},       // clamped to 0: no driver, not listed
      {(1ull << 5) | (1ull << 11), 80, script},  // 80 clamps to 56, never listed
      {1ull << 7, 7, "#" + terminal},
      {(1ull << 2) | (1ull << 50), 2, ""},  // 2 without driver, 50 hidden
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProtocolChoices(c.allowed, c.current), c.want) << c.allowed << " " << c.current;
  }
}

TEST(ProtocolChoices, ModesAreClamped) {
  const std::string all =
      "0=" + ProtocolModeText(0) + "|1=" + ProtocolModeText(1) + "|2=" + ProtocolModeText(2) + "|";
  EXPECT_EQ(MasterSlaveChoices(1), "0=" + ProtocolModeText(0) + "|#1=" + ProtocolModeText(1) +
                                       "|2=" + ProtocolModeText(2) + "|");
  // The mark is inserted just before its entry, so "#2=" begins where "2=" begins in the unmarked
  // text.
  EXPECT_EQ(MasterSlaveChoices(9).find("#2="), all.rfind("2="));
  // The last '#' being at position 0 shows that the first entry is marked and no other.
  EXPECT_EQ(MasterSlaveChoices(-1).rfind('#'), 0u);
}

TEST(CnxModeChoices, TheThreeEditableModesWithTheCurrentMarked) {
  std::string text;
  SetLanguage(kLangEnglish);
  HtmlCnxModeChoices(kCnxModeMultiServer, text);
  EXPECT_EQ(text, "1=Customer|#2=Multi-Server|3=Mono-Server|");
  // The current mode may be one that the list does not offer; then no entry is marked.
  HtmlCnxModeChoices(kCnxModeServerAgent, text);
  EXPECT_EQ(text, "1=Customer|2=Multi-Server|3=Mono-Server|");
  // In the user's language.
  SetLanguage(kLangFrench);
  HtmlCnxModeChoices(kCnxModeCustomer, text);
  EXPECT_EQ(text, "#1=Client|2=Multi-serveur|3=Mono-serveur|");
  EXPECT_EQ(CnxModeText(kCnxModeServerAgent), "Agent serveur");
  EXPECT_EQ(CnxModeText(kCnxModeNone), "---");
  EXPECT_EQ(CnxModeText(5), "");
}

// Pages name results and link states in the user's language; in English
// the names are the codes' own, code for code.
TEST(CnxModeChoices, ResultsAndStatesAreNamedInTheUsersLanguage) {
  SetLanguage(kLangEnglish);
  for (int code = 0; code <= 25; ++code)
    EXPECT_EQ(ComResultLangText(code), ComStatusText(code)) << code;
  for (int state = 0; state <= 2; ++state)
    EXPECT_EQ(RunStateLangText(state), RunStateText(state)) << state;
  SetLanguage(kLangFrench);
  EXPECT_EQ(ComResultLangText(4), "D\xE9sactiv\xE9");
  EXPECT_EQ(ComResultLangText(13), "Time-Out");
  EXPECT_EQ(ComResultLangText(25), "Pas de certificat");
  // For this code the French name is the status text itself.
  EXPECT_EQ(ComResultLangText(40), std::string(ComStatusText(40)));
  EXPECT_EQ(RunStateLangText(0), "Arr\xEAt");
  EXPECT_EQ(RunStateLangText(2), "Marche");
}

}  // namespace
