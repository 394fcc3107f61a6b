/*
 * Checks VOP messages at byte level: the trace names, the bytes the builders write, the fields the
 * parser gives back, and how it sorts cut, ignored and older-peer messages. Expected bytes are
 * mostly spelled out by hand with Bytes, so an error shared by a builder and the parser still
 * shows. Record payloads are compared with what a TVOD encodes, or are plain text where nothing
 * decodes them. The tests share no state and need no station.
 */
#include "remote/vop/vop_message.h"

#include <gtest/gtest.h>

#include <string>

#include "kernel/lib/vod.h"

namespace {

// Takes ints so that values such as 0x80 need no cast, and keeps zero bytes, at which a plain C
// string would end.
std::string Bytes(std::initializer_list<int> list) {
  std::string s;
  for (int b : list) s += char(b);
  return s;
}

TVODRecord LongRecord(int32_t v) {
  TVODRecord rec;
  MakeValueLong(rec, v);
  return rec;
}

TEST(VOPMessage, TraceNamesArePaddedAndUnknownsNamedAsTheProtocolSays) {
  EXPECT_EQ(VOPKindName(kVOPReadVOD), "VOP_ReadVOD    ");
  EXPECT_EQ(VOPKindName(kVOPStatus), "VOP_Status     ");
  EXPECT_EQ(VOPKindName(0), "VOP_?          ");
  // Runs over all sixteen values the header can hold, including the kinds that are never built.
  for (uint8_t k = 0; k < 16; ++k) EXPECT_EQ(VOPKindName(k).size(), 15u) << int(k);
  EXPECT_EQ(VOPStatusName(kVOPErrTrame), "VOP_ErrTrame");
  // The first code past the table. A Pong may still carry it, as the legacy cases below show.
  EXPECT_EQ(VOPStatusName(10), "?");
  EXPECT_EQ(VOPCommandName(kVOPGetClassStructure), "GetClassStructure");
  EXPECT_EQ(VOPCommandName(kVOPPublicClear), "PublicClear");
  EXPECT_EQ(VOPCommandName(0), "");
  // One past kVOPPublicClear, the last command with a name.
  EXPECT_EQ(VOPCommandName(19), "");
  // The number has four bits: 15 + 1 is 16, which masks to 0.
  EXPECT_EQ(VOPNextSeq(15), 0);
}

// Each builder's bytes, as the peer must see them.
TEST(VOPMessage, BuildersWriteEveryByteInPlace) {
  // Each row sets a built message against its bytes. For ReadVOD, kind 1 and number 3 make 0x13,
  // then come flags 0x80, length 4 and the path. Payloads such as "rec" are no real records; these
  // builders copy them as they are.
  struct TCase {
    const char* what;
    std::string built, expected;
  } cases[] = {
      {"ReadVOD", VOPReadVOD(3, kVOPFullRecords, ":A.B"), Bytes({0x13, 0x80, 4}) + ":A.B"},
      {"WriteVOD", VOPWriteVOD(4, kVOPReplaceChild, "X", "rec"), Bytes({0x24, 0x20, 1}) + "Xrec"},
      {"ReadValue", VOPReadValue(15, "P"), Bytes({0x3F, 1}) + "P"},
      {"Ping", VOPPing(1, "ST1", "op:pw", "EV"),
       Bytes({0x81, 3}) + "ST1" + Bytes({5}) + "op:pw" + Bytes({2}) + "EV"},
      {"Ping with nothing", VOPPing(0, "*", "", ""), Bytes({0x80, 1, '*', 0, 0})},
      {"Edite", VOPEdite(2, kVOPRename, 0x01020304, "N", "M"),
       Bytes({0x92, 3, 4, 3, 2, 1, 1, 'N', 1, 'M'})},
      {"Agent", VOPAgent(5, kVOPAgentReply, "", "r"), Bytes({0xA5, 2, 0}) + "r"},
      {"Pong", VOPPong(1, "B", kVOPOk), Bytes({0xB1, 1, 'B', 0})},
      {"RepVOD", VOPRepVOD(6, 0xC0, "xy"), Bytes({0xE6, 0xC0}) + "xy"},
      {"Status", VOPStatusMessage(9, kVOPNotPermiss), Bytes({0xF9, 3})},
  };
  for (const auto& c : cases) EXPECT_EQ(c.built, c.expected) << c.what;
  // A path that cannot be a short text is never cut silently.
  EXPECT_EQ(VOPReadValue(0, std::string(256, 'a')), "");
  // The longest text allowed: one header byte, one length byte and 255 characters make 257.
  EXPECT_EQ(VOPReadValue(0, std::string(255, 'a')).size(), 257u);
}

// The record inside WriteValue and RepValue is the codec's own encoding,
// byte for byte, and reads back.
TEST(VOPMessage, ValueRecordsAreTheCodecsBytes) {
  // A negative value, so that a lost sign would show.
  const TVODRecord rec = LongRecord(-123456);
  TVOD alone;
  ASSERT_TRUE(alone.AppendRecord(rec, false));
  // VOPWriteValue leaves the marks alone, so the unmodified record is the reference here.
  EXPECT_EQ(VOPWriteValue(7, "V", rec), Bytes({0x47, 1, 'V'}) + std::string(alone.View()));

  // VOPRepValue sets both marks itself. The reference therefore needs them set by hand, while the
  // builder is given the unmarked rec.
  TVODRecord marked = rec;
  marked.Marks = kMarkFirst | kMarkLast;
  TVOD expected;
  ASSERT_TRUE(expected.AppendRecord(marked, false));
  const std::string rep = VOPRepValue(8, rec);
  EXPECT_EQ(rep, Bytes({0xD8}) + std::string(expected.View()));

  // From here on the reply is handled as a receiver would: parsed, its Records loaded into a
  // stream, then read as a record.
  TVOPMessage m;
  ASSERT_EQ(VOPParseMessage(rep, m), TVOPParse::kOk);
  TVOD stream;
  ASSERT_TRUE(stream.SetStr(m.Records));
  TVODRecord back;
  ASSERT_TRUE(stream.ReadRecord(back));
  EXPECT_EQ(back.ValueType, kVtLong);
  EXPECT_EQ(back.LongValue(), -123456);
  EXPECT_EQ(back.Marks, kMarkFirst | kMarkLast);
}

TEST(VOPMessage, ParsedMessagesGiveBackWhatWasBuilt) {
  // One message object serves all the parses below, which works because VOPParseMessage resets it
  // first.
  TVOPMessage m;
  ASSERT_EQ(VOPParseMessage(VOPEdite(2, kVOPKill, -5, ":A", "arg"), m), TVOPParse::kOk);
  EXPECT_EQ(m.Kind, kVOPEdite);
  EXPECT_EQ(m.Seq, 2);
  EXPECT_EQ(m.Command, kVOPKill);
  // The id crosses the wire as unsigned bytes and must come back negative.
  EXPECT_EQ(m.ClassId, -5);
  EXPECT_EQ(m.Path, ":A");
  EXPECT_EQ(m.Argument, "arg");

  ASSERT_EQ(VOPParseMessage(VOPPing(4, "ID", "u:p", "ETVB"), m), TVOPParse::kOk);
  EXPECT_EQ(m.Identity, "ID");
  // The parser hands over the log-in unsplit; VOPSplitLogin is a separate step.
  EXPECT_EQ(m.Login, "u:p");
  EXPECT_EQ(m.Options, "ETVB");
  // Nine bytes follow the identity here (1 + 3 for the log-in, 1 + 4 for the options), not the two
  // of the older form.
  EXPECT_FALSE(m.Legacy);

  ASSERT_EQ(VOPParseMessage(VOPWriteVOD(1, kVOPReplaceChild, "P", "records"), m), TVOPParse::kOk);
  EXPECT_EQ(m.Flags, kVOPReplaceChild);
  EXPECT_EQ(m.Path, "P");
  EXPECT_EQ(m.Records, "records");

  // ReadValue ignores what follows its path.
  ASSERT_EQ(VOPParseMessage(VOPReadValue(1, "P") + "junk", m), TVOPParse::kOk);
  EXPECT_EQ(m.Path, "P");
  // The previous parse left "records" in this field, so this also proves that the reset happens.
  EXPECT_TRUE(m.Records.empty());
}

TEST(VOPMessage, LegacyPingAndPongAreRecognised) {
  // Near misses stand beside the legacy forms: one byte more or less, or another status, changes
  // the verdict. The status column is 0 when none was received, which is also kVOPOk, hence the
  // separate has_status.
  struct TCase {
    const char* what;
    std::string bytes;
    bool legacy, has_status;
    uint8_t status;
  } cases[] = {
      {"Ping: identity and two bytes", Bytes({0x80, 1, 'A', 7, 9}), true, false, 0},
      {"Ping: identity, log-in, options", Bytes({0x80, 1, 'A', 1, 'u', 0}), false, false, 0},
      {"Pong without status", Bytes({0xB0, 1, 'B'}), true, false, 0},
      {"Pong busy and one byte", Bytes({0xB0, 1, 'B', 1, 0}), true, true, 1},
      {"Pong 10 and one byte", Bytes({0xB0, 1, 'B', 10, 0}), true, true, 10},
      {"Pong ok and one byte", Bytes({0xB0, 1, 'B', 0, 0}), false, true, 0},
      {"Pong busy alone", Bytes({0xB0, 1, 'B', 1}), false, true, 1},
  };
  for (const auto& c : cases) {
    // Names the row in every failure of this pass, since several checks share it.
    SCOPED_TRACE(c.what);
    TVOPMessage m;
    // Stops the test at once on a failed parse, as the fields would mean nothing after it.
    ASSERT_EQ(VOPParseMessage(c.bytes, m), TVOPParse::kOk);
    EXPECT_EQ(m.Legacy, c.legacy);
    EXPECT_EQ(m.HasStatus, c.has_status);
    EXPECT_EQ(m.Status, c.status);
  }
}

TEST(VOPMessage, CutAndIgnoredMessagesAreToldApart) {
  // The ignored kinds carry a second byte, so it is their kind and not their length that decides.
  // The cut ones stop at different fields: 0x90, 1, 0, 0 leaves two bytes for a four-byte class
  // id, while the longer Edite reads the id and an empty path, then finds no length byte for its
  // argument.
  struct TCase {
    std::string bytes;
    TVOPParse expected;
  } cases[] = {
      {Bytes({0x10}), TVOPParse::kIgnored},                      // header alone
      {Bytes({0x00, 1, 2}), TVOPParse::kIgnored},                // kind 0
      {Bytes({0x50, 1}), TVOPParse::kIgnored},                   // LinkStart
      {Bytes({0x60, 1}), TVOPParse::kIgnored},                   // LinkValue
      {Bytes({0x70, 1}), TVOPParse::kIgnored},                   // LinkStop
      {Bytes({0xC0, 1}), TVOPParse::kIgnored},                   // LinkAck
      {Bytes({0x10, 0x80}), TVOPParse::kMalformed},              // ReadVOD without path
      {Bytes({0x10, 0x80, 5, 'a'}), TVOPParse::kMalformed},      // path cut short
      {Bytes({0x90, 1, 0, 0}), TVOPParse::kMalformed},           // Edite, class id cut
      {Bytes({0x90, 1, 0, 0, 0, 0, 0}), TVOPParse::kMalformed},  // Edite, no argument
      {Bytes({0x80, 1, 'A', 3, 'u', 'v'}), TVOPParse::kMalformed},  // Ping log-in cut
      {Bytes({0xB0, 4, 'B'}), TVOPParse::kMalformed},            // Pong identity cut
      {Bytes({0xF0, 0}), TVOPParse::kOk},                        // Status
  };
  for (const auto& c : cases) {
    TVOPMessage m;
    // PrintToString makes the message readable in a failure, as most of its bytes are not
    // printable.
    EXPECT_EQ(VOPParseMessage(c.bytes, m), c.expected) << testing::PrintToString(c.bytes);
  }
}

TEST(VOPMessage, LogInPasswordNeverReachesItsMaskedForm) {
  std::string user, password;
  // Just the first colon separates; the second belongs to the password.
  VOPSplitLogin("op:se:cret", user, password);
  EXPECT_EQ(user, "op");
  EXPECT_EQ(password, "se:cret");
  // The same strings are used again, so the old password must be overwritten with an empty one.
  VOPSplitLogin("op", user, password);
  EXPECT_EQ(user, "op");
  EXPECT_EQ(password, "");
  // Neither part of a password that itself holds a colon may show.
  EXPECT_EQ(VOPMaskedLogin("op:se:cret"), "op:***");
  EXPECT_EQ(VOPMaskedLogin("op"), "op");
  // An empty log-in stays empty, with no stray colon or stars.
  EXPECT_EQ(VOPMaskedLogin(""), "");
}

}  // namespace
