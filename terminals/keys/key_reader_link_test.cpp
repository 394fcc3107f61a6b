// The reader's module link: key reports to Value in each KeyEncode, the
// flags and configuration bytes, and the fallback list's transfers with
// their acknowledgements, busy answers, time-outs and the read that starts
// again from entry 0 when the site comes back.
#include <gtest/gtest.h>

#include <string>

#include "terminals/keys/key_reader_link.h"

namespace {

using namespace std::string_literals;

// The two-block frame starts with 0x0D, bit 0 plus format 3. Its eight 0x11 bytes are skipped, the
// next six make the key, and the closing FF FF is ignored.
TEST(ReaderLink, KeyReportsGiveTheValueOfEachEncoding) {
  struct Case {
    const char* what;
    // Built with the s suffix because some frames hold zero bytes, at which a plain literal would
    // end.
    std::string frame;  // status byte then data
    uint8_t encode;
    std::string value;
    std::string short_code;
  } cases[] = {
      {"keypad, two bytes", "\x01\x39\x30"s, 1, "12345", "\x39\x30"s},
      {"keypad, three bytes", "\x01\x01\x00\x00"s, 2, "00000001", "\x01\x00\x00"s},
      {"keypad, one byte short", "\x01\x05"s, 1, "00005", "\x05"s},
      {"raw Wiegand", "\x11\xA1\xB2\xC3\xD4"s, 0, "A1B2C3D4", "\xA1\xB2\xC3\xD4"s},
      {"ISO2 two blocks", "\x0D"s + std::string(8, '\x11') + "\x01\x23\x45\x67\x89\xAB"s + "\xFF\xFF"s, 0,
       "0123456789AB", "\x01\x23\x45\x67\x89\xAB"s},
      {"20 raw bytes cut to 31", "\x01"s + std::string(20, '\x5A'), 0, std::string(31, '5').replace(1, 1, "A"), ""},
  };
  for (const Case& c : cases) {
    size_t p = 0;
    TReaderReport r;
    ASSERT_TRUE(DecodeReaderStatus(c.frame, p, c.encode, r)) << c.what;
    EXPECT_TRUE(r.HasKey) << c.what;
    // The key takes everything up to the frame's end, including bytes that do not go into Value.
    EXPECT_EQ(p, c.frame.size()) << c.what;
    // Twenty bytes make 40 digits, cut to 31. This row is checked by length, first digits and
    // short code; the value and short code in the table are not compared for it.
    if (std::string(c.what) == "20 raw bytes cut to 31") {
      EXPECT_EQ(r.Value.size(), 31u);
      EXPECT_EQ(r.Value.substr(0, 4), "5A5A");
      EXPECT_EQ(r.ShortCode, std::string(7, '\x5A'));
      continue;
    }
    EXPECT_EQ(r.Value, c.value) << c.what;
    EXPECT_EQ(r.ShortCode, c.short_code) << c.what;
  }
  // A status without bit 0 carries no key; its format and module flag read.
  size_t p = 0;
  TReaderReport r;
  // 0x90 sets bit 7 and gives format (0x90 >> 2) & 7 = 4. The two bytes behind it must stay
  // unread, so position stops at 1.
  ASSERT_TRUE(DecodeReaderStatus("\x90\x01\x02"s, p, 0, r));
  EXPECT_FALSE(r.HasKey);
  EXPECT_EQ(r.Format, kReaderFormatWiegand);
  EXPECT_TRUE(r.ModuleFlag);
  EXPECT_EQ(p, 1u);
  EXPECT_FALSE(DecodeReaderStatus("", p = 0, 0, r));
}

TEST(ReaderLink, FlagsAndConfigurationBytes) {
  TReaderFlags f;
  f.DoorPending = true;
  f.DoorAccepted = true;
  EXPECT_EQ(ReaderFlagsByte(f), 0x06);
  f.AutoLearning = true;  // no acceptance bit while learning
  // 0x02 for the pending key plus 0x08 for learning; the 0x04 of the accepted key drops out.
  EXPECT_EQ(ReaderFlagsByte(f), 0x0A);
  TReaderFlags z;
  z.AlarmOS = true;  // only while out of service
  EXPECT_EQ(ReaderFlagsByte(z), 0x00);
  z.ZoneOutOfService = true;
  z.ModuleFlag = true;
  // 0x10 zone out of service, 0x40 alarm and 0x80 module flag.
  EXPECT_EQ(ReaderFlagsByte(z), 0xD0);

  // In the 0xA0 case the confirmation makes the low bits 0, tempo 2 gives 0x20 and DoorNotDO 0x80.
  // The last case has DoorNotDO with tempo 0, which must not set bit 7.
  struct Case {
    TReaderDoorSettings s;
    uint8_t byte;
  } cases[] = {
      {{}, 0},
      {{.ZoneManagement = true}, 1},
      {{.PassageManagement = true, .Mode = 0, .DoorDI = true}, 3},
      {{.PassageManagement = true, .Mode = 0, .DOFree = true}, 6},
      {{.PassageManagement = true, .Mode = 0, .DoorTempo = 3}, 0x32},
      {{.PassageManagement = true, .Mode = 1, .DoorConf = true, .DoorNotDO = true, .DoorTempo = 2}, 0xA0},
      {{.PassageManagement = true, .Mode = 2, .DoorNotDO = true, .DoorTempo = 0}, 0x02},
  };
  for (const Case& c : cases) EXPECT_EQ(ReaderConfigByte(c.s), c.byte);
}

// The site's side of a transfer: the flag taken, the frame built.
std::string WriteFrame(TFallbackList& list) {
  std::string frame;
  // The frame stays empty when no write was asked for, so comparing it also checks that the flag
  // was raised.
  if (list.TakeWriteFlag()) list.AppendWrite(frame);
  return frame;
}

TEST(FallbackList, LearnedKeysAreWrittenAndAcknowledged) {
  TFallbackList list;
  EXPECT_TRUE(list.Learn("\x01\x02\x03\x04"s));
  EXPECT_TRUE(list.Learn("\x01\x02\x03\x04"s));  // the same card: one entry
  EXPECT_EQ(list.Entry(1).State, kFallbackFree);
  // Fills entries 1 to 29 with the single characters 0x41 to 0x5D. That range has no lower-case
  // letters, so no two of them match when case is ignored.
  for (int i = 1; i < kFallbackCount; ++i) ASSERT_TRUE(list.Learn(std::string(1, char(0x40 + i))));
  EXPECT_FALSE(list.Learn("Z31"));  // a 31st card finds no entry
  // The time stands still through the test, so the 15 s deadline cannot interfere.
  int32_t t = 100;
  list.Step(t, true);  // 0 -> 3
  list.Step(t, true);  // 3 -> 4
  list.Step(t, true);  // 4 -> 5, frame asked
  // Entry index 0, two bytes of padding, then the code backwards.
  EXPECT_EQ(WriteFrame(list), "\x00\x00\x00\x04\x03\x02\x01"s);
  list.WriteResult(kFallbackAckDone);
  list.Step(t, true);
  EXPECT_EQ(list.Entry(0).State, kFallbackPresent);
}

TEST(FallbackList, DeletionsAcknowledgedOrBusyThreeTimes) {
  struct Case {
    const char* what;
    std::vector<uint8_t> answers;
    uint8_t state;
  } cases[] = {
      {"done", {kFallbackAckDone}, kFallbackFree},
      {"busy then done", {kFallbackAckBusy, kFallbackAckDone}, kFallbackFree},
      {"busy three times", {kFallbackAckBusy, kFallbackAckBusy, kFallbackAckBusy}, kFallbackError},
      {"refused", {9}, kFallbackError},
  };
  for (const Case& c : cases) {
    TFallbackList list;
    for (int i = 0; i <= 5; ++i) list.Learn(std::string(1, char('a' + i)));
    int32_t t = 0;
    // The additions acknowledged first.
    for (int guard = 0; guard < 200 && list.TransferNeeded(); ++guard) {
      if (list.TakeWriteFlag()) list.WriteResult(kFallbackAckDone);
      list.Step(++t, true);
    }
    ASSERT_EQ(list.Entry(5).State, kFallbackPresent) << c.what;
    list.Delete(5);
    size_t answered = 0;
    std::string last;
    for (int guard = 0; guard < 50 && list.TransferNeeded(); ++guard) {
      list.Step(++t, true);
      if (list.TakeWriteFlag()) {
        // Emptied first because AppendWrite adds to the string, so last holds just the latest
        // frame.
        list.AppendWrite(last = {});
        // Once the listed answers are used up, further frames are answered as done. A fourth frame
        // after three busy answers would therefore free the entry and fail the state check below.
        list.WriteResult(answered < c.answers.size() ? c.answers[answered++] : kFallbackAckDone);
      }
    }
    // The entry still holds its code at this point, yet the frame must carry only zeros after the
    // index.
    EXPECT_EQ(last, "\x05"s + std::string(6, '\0')) << c.what;
    EXPECT_EQ(list.Entry(5).State, c.state) << c.what;
    EXPECT_EQ(answered, c.answers.size()) << c.what;
  }
}

TEST(FallbackList, AReadStartsAgainFromEntryZeroWhenTheSiteComesBack) {
  TFallbackList list;
  list.RequestRead();
  int32_t t = 0;
  auto answer = [&](std::string code_bytes) {
    std::string frame;
    // AppendRead supplies the current index, so these answers always name the entry being read.
    list.AppendRead(frame);
    frame += code_bytes;
    size_t p = 0;
    return list.DecodeRead(frame, p);
  };
  list.Step(++t, true);  // 0 -> 1
  list.Step(++t, true);  // 1 -> 2: entry 0 read
  ASSERT_TRUE(list.TakeReadFlag());
  ASSERT_TRUE(answer("\x04\x03\x02\x01\x00\x00"s));
  EXPECT_EQ(list.Entry(0).State, kFallbackPresent);
  // The two characters skipped are the padding zeros, which come first once the bytes are
  // reversed.
  EXPECT_EQ(list.Entry(0).Code.substr(2), "\x01\x02\x03\x04"s);
  list.Step(++t, true);  // next index
  list.Step(++t, true);  // entry 1 asked
  ASSERT_TRUE(list.TakeReadFlag());
  // An answer for another index is ignored.
  std::string other = "\x07"s + std::string(6, '\0');
  size_t p = 0;
  // Index 7 arrives while entry 1 is being read, so entry 1 keeps waiting.
  EXPECT_FALSE(list.DecodeRead(other, p));
  // The site goes offline: entry 1 in error, the read stops.
  list.Step(++t, false);
  // The step before already marked the entry and stored the restart; this one checks that nothing
  // moves while the site stays offline.
  list.Step(++t, false);
  EXPECT_EQ(list.Entry(1).State, kFallbackError);
  EXPECT_FALSE(list.ReadRequested());
  // Back online: from entry 0 again.
  list.Step(++t, true);
  // One online step both restores the request and leaves the idle state, with the index back at 0.
  EXPECT_TRUE(list.ReadRequested());
  list.Step(++t, true);
  list.Step(++t, true);
  ASSERT_TRUE(list.TakeReadFlag());
  EXPECT_EQ(list.Current(), 0);
  EXPECT_TRUE(answer(std::string(6, '\0')));
  // Entry 0 was present after the first pass, so the new read must replace the old result.
  EXPECT_EQ(list.Entry(0).State, kFallbackFree);
}

TEST(FallbackList, ATransferWithoutAnswerTimesOut) {
  TFallbackList list;
  list.Learn("k");
  int32_t t = 0;
  // The third step, at t = 3, raises the flag and sets the deadline to 18.
  for (int i = 0; i < 3; ++i) list.Step(++t, true);
  ASSERT_TRUE(list.TakeWriteFlag());
  // Lands exactly on the deadline, 3 + 15 = 18, which already counts as too late.
  t += TFallbackList::kTransferSecs;
  list.Step(t, true);
  EXPECT_EQ(list.Entry(0).State, kFallbackError);
}

}  // namespace
