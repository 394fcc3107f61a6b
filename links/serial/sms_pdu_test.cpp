#include "links/serial/sms_pdu.h"

#include <gtest/gtest.h>

#include <vector>

#include "kernel/lib/encodings.h"

namespace {

// An SMS-DELIVER as a modem reads it out of its store.
std::string Deliver(std::string_view originating, std::string_view text) {
  std::string hex = "0791336000000000" "04" + std::string(originating) + "0000" "32101151400000";
  const std::string septets = AnsiToGsm7(text);
  char udl[3];
  snprintf(udl, sizeof udl, "%02X", static_cast<unsigned>(septets.size()));
  hex += udl;
  for (unsigned char c : Gsm7Pack(septets)) {
    char pair[3];
    snprintf(pair, sizeof pair, "%02X", c);
    hex += pair;
  }
  return hex;
}

TEST(SmsPdu, DestinationAddresses) {
  struct Case {
    const char* number;
    const char* field;
  } cases[] = {
      // Eleven digits written with "+": international, the last pair with F.
      {"+33612345678", "0B913316325476F8"},
      // Ten digits beginning with 0: national, the zero goes.
      {"0612345678", "09A116325476F8"},
      // "00" makes it international; blanks and dashes are dropped.
      {"0033 6-12", "05913316F2"},
      {"", ""},
      {"000", ""},
      {"abc", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(SmsAddressField(c.number), c.field) << c.number;
}

TEST(SmsPdu, SubmitLayoutAndLength) {
  std::string hex;
  const uint16_t length = BuildSmsPdu("+33612345678", "Bonjour", hex);
  // 00 SCA, 11 first octet, 00 reference, address, 00 PID, 00 DCS, B0 validity,
  // 07 septets packed into 7 octets.
  EXPECT_EQ(hex.substr(0, 6), "001100");
  EXPECT_EQ(hex.substr(6, 16), "0B913316325476F8");
  EXPECT_EQ(hex.substr(22, 8), "0000B007");
  EXPECT_EQ(hex.size(), 30u + 14u);
  EXPECT_EQ(length, (hex.size() - 2) / 2);
  EXPECT_EQ(BuildSmsPdu("", "text", hex), 0);
  EXPECT_TRUE(hex.empty());
}

TEST(SmsPdu, EuroSignTakesTwoSeptets) {
  std::string hex;
  BuildSmsPdu("+33612345678", "\x80", hex);  // the euro sign in Windows-1252
  EXPECT_EQ(hex.substr(28, 2), "02");
}

TEST(SmsPdu, LongTextIsCutTo160Septets) {
  std::string hex;
  // 160 euro signs would need 320 septets: cut, never inside a pair.
  BuildSmsPdu("+33612345678", std::string(160, '\x80'), hex);
  EXPECT_EQ(hex.substr(28, 2), "A0");
  BuildSmsPdu("+33612345678", "a" + std::string(159, '\x80'), hex);
  EXPECT_EQ(hex.substr(28, 2), "9F");  // 1 + 79 pairs
}

TEST(SmsPdu, DeliverDecodesNumberAndText) {
  TSmsRecord sms;
  ASSERT_TRUE(DecodeSmsPdu(Deliver("0B913316325476F8", "Pump 3 failed!"), sms));
  EXPECT_EQ(sms.Phone, "+33612345678");
  EXPECT_EQ(sms.Text, "Pump 3 failed!");
  ASSERT_TRUE(DecodeSmsPdu(Deliver("0AA16021436587", "1234567"), sms));
  EXPECT_EQ(sms.Phone, "0612345678");
  EXPECT_EQ(sms.Text, "1234567");  // seven characters, not eight
}

TEST(SmsPdu, SubmitTextReadsBackThroughDeliver) {
  for (const std::string& text :
       std::vector<std::string>{"a", "Alarm @ {site} 20\x80", "Seven!!", std::string(160, 'x')}) {
    std::string hex;
    ASSERT_GT(BuildSmsPdu("+4179000", text, hex), 0);
    // The user data of the submit is what a deliver carries.
    const std::string user_data = hex.substr(6 + SmsAddressField("+4179000").size() + 6);
    TSmsRecord sms;
    ASSERT_TRUE(DecodeSmsPdu("00040191F1" "0000" "32101151400000" + user_data, sms));
    EXPECT_EQ(sms.Text, text);
  }
}

TEST(SmsPdu, RefusesBrokenHeaders) {
  TSmsRecord sms;
  const char* broken[] = {
      "",
      "07913360",                        // ends inside the service centre
      "000419",                          // 25-digit originating address
      "00040B9133163254",                // ends inside the address
      "00040B91ZZ163254",                // not hex inside the address
  };
  for (const char* hex : broken) EXPECT_FALSE(DecodeSmsPdu(hex, sms)) << hex;
  // A message cut after the address still gives the number.
  ASSERT_TRUE(DecodeSmsPdu("00040191F1", sms));
  EXPECT_EQ(sms.Phone, "+1");
  EXPECT_EQ(sms.Text, "");
}

}  // namespace
