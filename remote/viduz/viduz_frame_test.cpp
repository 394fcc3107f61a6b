/*
 * Builds VidUZ lines with the framing code, feeds them or hand-written bytes to the receiving
 * functions, and compares the bytes and the parsed fields. Receiving follows a fixed order: the
 * parity bit is stripped, a line is cut off the stream and its check tested, then the station and
 * request number fields are taken off the payload. The check character is computed here a second
 * time, so an error in the framing sum can't hide behind the same error on the receiving side.
 * Status texts, byte folding and request numbering are tested directly, without a stream.
 */
#include "remote/viduz/viduz_frame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/lib/buffer.h"

namespace {

// A framing failure is recorded but does not stop the test, so the caller still compares whatever
// the buffer holds. The result is copied out because the buffer dies on return.
std::string Framed(std::string payload, const TVidUZFraming& f) {
  TBuffer b;
  b.SetStr(payload);
  EXPECT_TRUE(VidUZFrameLine(b, f));
  return std::string(b.View());
}

// The check brings the byte sum up to a multiple of 64. For "A?" plus TAB the sum is 65 + 63 + 9 =
// 137, the remainder is 9 and the check is 119, "w". Results lie in 64 to 127, so a check
// character can't be mistaken for CR, ETX, LF or TAB.
uint8_t CheckOf(std::string_view covered) {
  uint32_t sum = 0;
  for (unsigned char c : covered) sum += c;
  return sum % 64 == 0 ? 64 : uint8_t(128 - sum % 64);
}

// What the receiver does with a whole line: cut, check, header.
TVidUZCut Receive(std::string bytes, TVidUZLine& line, std::string_view own = "") {
  // The stream lives for one call, so bytes after the first line are lost. Tests that need several
  // lines from one stream call VidUZCutLine themselves.
  TBuffer stream;
  stream.SetStr(bytes);
  stream.StripParity();
  const TVidUZCut cut = VidUZCutLine(stream, line);
  if (cut == TVidUZCut::kLine) VidUZTakeHeader(line, own);
  return cut;
}

TEST(VidUZFrame, ClientRequestIsWakeUpPayloadTabCheckCr) {
  TVidUZFraming f;
  f.WakeUp = true;
  const std::string line = Framed("IDENT?", f);
  const std::string covered = "IDENT?\t";
  // The wake-up CR stands outside the covered text. The covered bytes add up to 444, the remainder
  // is 60, and the check is 68, "D".
  EXPECT_EQ(line, "\r" + covered + char(CheckOf(covered)) + "\r");
}

TEST(VidUZFrame, CheckCharacterIsAtSignWhenTheSumIsAMultipleOf64) {
  // "@" (64) alone plus TAB (9) does not do it; find a payload whose sum
  // with the closing TAB is a multiple of 64: "7" (55) + TAB (9) = 64.
  TVidUZFraming f;
  const std::string line = Framed("7", f);
  // The four bytes are "7", TAB, check and CR. This must stop the test on failure, because the
  // next line indexes the string.
  ASSERT_EQ(line.size(), 4u);
  EXPECT_EQ(line[2], '@');
  TVidUZLine got;
  EXPECT_EQ(Receive(line, got), TVidUZCut::kLine);
  EXPECT_EQ(got.Payload, "7\t");
}

TEST(VidUZFrame, StationNumberEndAndLf) {
  TVidUZFraming f;
  f.Station = "SITE A";
  f.Number = 42;
  f.End = kVidUZEtx;
  f.Lf = true;
  const std::string line = Framed("ETAT=\t001", f);
  // The header fields count in the check just as the payload does, and the request number is
  // padded to five digits.
  const std::string covered = "\"SITE A\"\t#00042\tETAT=\t001\t";
  EXPECT_EQ(line, covered + char(CheckOf(covered)) + "\x03\n");
  TVidUZLine got;
  ASSERT_EQ(Receive(line, got), TVidUZCut::kLine);
  EXPECT_TRUE(got.HasStation);
  EXPECT_EQ(got.Station, "SITE A");
  EXPECT_EQ(got.Number, 42);
  EXPECT_EQ(got.End, kVidUZEtx);
  EXPECT_EQ(got.Keyword(), "ETAT=");
  // Fields count from 1 with the keyword first, after the header has been taken off. A field past
  // the end reads as empty.
  EXPECT_EQ(got.Field(2), "001");
  EXPECT_EQ(got.Field(3), "");
}

TEST(VidUZFrame, EvenParityIsClearedByTheReceiver) {
  TVidUZFraming f;
  f.WakeUp = true;
  f.EvenParity = true;
  const std::string line = Framed("ETAT?\t000\t5", f);
  // Parity covers the whole line, the wake-up CR included. CR (0x0D) has three bits set and goes
  // out as 0x8D, while TAB (0x09) has two and stays as it is.
  for (unsigned char c : line) EXPECT_EQ(__builtin_popcount(c) % 2, 0) << int(c);
  TVidUZLine got;
  ASSERT_EQ(Receive(line, got), TVidUZCut::kLine);
  EXPECT_EQ(got.Payload, "ETAT?\t000\t5\t");
}

// Accented letters fold to their base letter, and signs or ligatures without one become a blank.
// Each byte gives exactly one byte, so folding keeps the length of a text.
TEST(VidUZFrame, FoldTable) {
  struct Case {
    int byte;
    char folded;
  };
  const std::vector<Case> cases = {
      {65, 'A'},  {127, 127}, {233, 'e'}, {169, ' '}, {192, 'A'}, {197, 'A'}, {198, ' '},
      {199, 'C'}, {203, 'E'}, {207, 'I'}, {208, 'D'}, {209, 'N'}, {214, 'O'}, {215, ' '},
      {216, ' '}, {220, 'U'}, {221, 'Y'}, {222, ' '}, {223, ' '}, {229, 'a'}, {230, ' '},
      {231, 'c'}, {239, 'i'}, {240, ' '}, {241, 'n'}, {246, 'o'}, {247, ' '}, {248, ' '},
      {252, 'u'}, {253, 'y'}, {254, ' '}, {255, 'y'}, {138, 'S'}, {142, 'Z'}, {159, 'Y'},
      {128, ' '}, {191, ' '},
  };
  for (const Case& c : cases)
    EXPECT_EQ(VidUZFoldByte(uint8_t(c.byte)), uint8_t(c.folded)) << c.byte;
  TBuffer b;
  b.SetStr("Caf\xE9 \xA9");
  VidUZFold(b);
  EXPECT_EQ(b.View(), "Cafe  ");
}

// Numbers run from 0 to 50000 inclusive, and the "no number" value leads to 0, which is therefore
// a valid request number.
TEST(VidUZFrame, RequestNumbersWrapAfter50000) {
  EXPECT_EQ(VidUZNextNumber(kVidUZNoNumber), 0);
  EXPECT_EQ(VidUZNextNumber(0), 1);
  EXPECT_EQ(VidUZNextNumber(49999), 50000);
  EXPECT_EQ(VidUZNextNumber(50000), 0);
}

TEST(VidUZFrame, StatusTextsAndReceivedCodes) {
  EXPECT_EQ(VidUZStatusText(kVidUZOk), "STATUT\t000\tOk");
  EXPECT_EQ(VidUZStatusText(kVidUZEnd), "STATUT\t001\tEnd");
  EXPECT_EQ(VidUZStatusText(kVidUZEndOfTransfer), "STATUT\t001\tFIN");
  EXPECT_EQ(VidUZStatusText(kVidUZProtocolError), "STATUT\t128\tErr.Protocol");
  EXPECT_EQ(VidUZStatusText(kVidUZChecksumError), "STATUT\t130\tErr.Checksum");
  EXPECT_EQ(VidUZStatusText(kVidUZUnknownCommand), "STATUT\t131\tErr.Cmd");
  EXPECT_EQ(VidUZStatusText(kVidUZAccessRefused), "STATUT\t132\tErr.Acces");
  EXPECT_EQ(VidUZStatusText(kVidUZBadParameter), "STATUT\t133\tErr.Parameter");
  EXPECT_EQ(VidUZStatusText(kVidUZBusy), "STATUT\t002\tBusy");
  EXPECT_EQ(VidUZStatusText(kVidUZTokenIncorrect), "STATUT\t146\tToken Incorrect");
  // Results without a text of their own share the syntax error text, so a result sent out and read
  // back may come in as another one.
  for (uint8_t code : {0, 5, 10, 11, 12, 14, 15, 16, 18, 200})
    EXPECT_EQ(VidUZStatusText(code), "STATUT\t129\tErr.Syntax") << int(code);
  VidUZAppendStatus(nullptr, kVidUZOk);  // nothing, no crash

  struct Case {
    const char* code;
    uint8_t result;
  };
  // Several received codes share a result, such as 129 and 136. The code is matched as text: "000"
  // is Ok, but "0" counts as unknown.
  const std::vector<Case> cases = {
      {"000", 1},  {"004", 1},  {"001", 2},  {"128", 4},  {"129", 5},  {"136", 5},
      {"130", 6},  {"131", 7},  {"132", 8},  {"135", 8},  {"133", 9},  {"134", 10},
      {"0", 11},   {"999", 11}, {"", 11},    {"002", 13}, {"137", 14}, {"140", 14},
      {"142", 14}, {"145", 14}, {"141", 15}, {"005", 16}, {"146", 17}, {"003", 11},
  };
  for (const Case& c : cases) EXPECT_EQ(VidUZStatusOf(c.code), c.result) << c.code;

  // The keyword is matched without regard to case. A line that is no STATUT gives kVidUZNone,
  // which the items take to mean that the reply carries data.
  TVidUZLine line;
  line.Payload = "statut\t000\tOk\t";
  EXPECT_EQ(VidUZLineResult(line), kVidUZOk);
  line.Payload = "STATUT\t0\t";
  EXPECT_EQ(VidUZLineResult(line), kVidUZUnknownStatus);
  line.Payload = "ETAT=\t000\t";
  EXPECT_EQ(VidUZLineResult(line), kVidUZNone);
}

TEST(VidUZFrame, WrongCheckIsDroppedAndTheNextLineStillComes) {
  TVidUZFraming f;
  std::string good = Framed("IDENT?", f);
  std::string bad = good;
  // The changed letter raises the sum by one, from 444 to 445, so the old check no longer fits.
  bad[1] = 'E';  // "IEENT?" with IDENT?'s check character
  TBuffer stream;
  stream.SetStr(bad + good);
  TVidUZLine line;
  // A bad line is taken off the stream as well, otherwise the good line behind it could not be
  // reached.
  EXPECT_EQ(VidUZCutLine(stream, line), TVidUZCut::kBadLine);
  EXPECT_EQ(line.Payload.substr(0, 7), "IEENT?\t");
  EXPECT_EQ(VidUZCutLine(stream, line), TVidUZCut::kLine);
  EXPECT_EQ(line.Payload, "IDENT?\t");
  EXPECT_EQ(VidUZCutLine(stream, line), TVidUZCut::kWait);
}

TEST(VidUZFrame, StrayCrAndCrLfBetweenLinesAreDiscarded) {
  TVidUZFraming f;
  const std::string one = Framed("A?", f);
  TBuffer stream;
  // Neither line may be lost or cut short by the CR and LF bytes around it, and none of these may
  // count as an empty line.
  stream.SetStr("\r\r\n" + one + "\n\r\n" + one);
  TVidUZLine line;
  ASSERT_EQ(VidUZCutLine(stream, line), TVidUZCut::kLine);
  ASSERT_EQ(VidUZCutLine(stream, line), TVidUZCut::kLine);
  EXPECT_EQ(line.Payload, "A?\t");
  EXPECT_EQ(stream.Count(), 0u);
}

TEST(VidUZFrame, AllBlankLinesAndTheWakeUpSequenceAreRejected) {
  TVidUZLine line;
  EXPECT_EQ(Receive("   \r", line), TVidUZCut::kBadLine);
  // The calling side's wake-up: four blanks ended by ETX, then ESC "W" nn.
  TBuffer stream;
  stream.SetStr("    \x03\x1bW06");
  EXPECT_EQ(VidUZCutLine(stream, line), TVidUZCut::kBadLine);
  // The ESC tail has no end character, yet it must not stay in the stream, where it would be glued
  // to the front of the next line.
  EXPECT_EQ(VidUZCutLine(stream, line), TVidUZCut::kWait);
  EXPECT_EQ(stream.Count(), 0u);
}

// A quoted first field is a station name even without an own name. An unquoted one counts when it
// is "*" or begins the own name in either case; otherwise it is the keyword and stays in the
// payload. The station keeps the spelling it was sent with.
TEST(VidUZFrame, StationFieldRules) {
  struct Case {
    const char* name;
    std::string payload;
    std::string own;
    bool has;
    std::string station;
    std::string rest;
  };
  const std::vector<Case> cases = {
      {"quoted", "\"PARIS\"\tIDENT?\t", "", true, "PARIS", "IDENT?\t"},
      {"star", "*\tIDENT?\t", "LYON", true, "*", "IDENT?\t"},
      {"own name's beginning", "lyo\tIDENT?\t", "LYON STATION", true, "lyo", "IDENT?\t"},
      {"none", "IDENT?\t", "LYON", false, "", "IDENT?\t"},
      {"none on the calling side", "ETAT=\t", "", false, "", "ETAT=\t"},
  };
  for (const Case& c : cases) {
    TVidUZLine line;
    line.Payload = c.payload;
    VidUZTakeHeader(line, c.own);
    EXPECT_EQ(line.HasStation, c.has) << c.name;
    EXPECT_EQ(line.Station, c.station) << c.name;
    EXPECT_EQ(line.Payload, c.rest) << c.name;
  }
}

TEST(VidUZFrame, RequestNumberField) {
  TVidUZLine line;
  line.Payload = "#00007\tETAT?\t";
  VidUZTakeHeader(line, "");
  EXPECT_EQ(line.Number, 7);
  EXPECT_EQ(line.Payload, "ETAT?\t");
  // The same line object is used again, so the 7 from before must be overwritten. A negative
  // number is still removed from the payload.
  line.Payload = "#-5\tETAT?\t";
  VidUZTakeHeader(line, "");
  EXPECT_EQ(line.Number, kVidUZNoNumber);
  EXPECT_EQ(line.Payload, "ETAT?\t");
}

}  // namespace
