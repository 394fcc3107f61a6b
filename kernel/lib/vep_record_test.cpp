/*
 * Checks the VEP record text in both directions: the bytes AppendVepTag puts on a stream, and what
 * ParseVepTag makes of them or of hand-written tags. The fixture keeps the stream, the data to
 * write and the data read in three separate buffers, so a round trip shows that the source stayed
 * intact and the target was filled from the stream. Several tests also check the stream position,
 * since it decides where the next read starts: behind a finished record, unchanged when bytes are
 * missing, at the end when the text is refused.
 */
#include "kernel/lib/vep_record.h"

#include <string>

#include <gtest/gtest.h>

#include "kernel/lib/buffer.h"
#include "kernel/lib/buffer_registry_check.h"

namespace {

using TVepParse = TBuffer::TVepParse;

class VepTest : public ::testing::Test {
 protected:
  // Data points at data_ even when that buffer is empty; an empty buffer counts as no data, so a
  // test gets a DATA attribute only by filling data_ first.
  VepRecord Record(std::string id, uint8_t cmd, uint8_t coding = kVepCodingNone) {
    VepRecord r;
    r.ID = std::move(id);
    r.Cmd = cmd;
    r.Coding = coding;
    r.Data = &data_;
    return r;
  }
  // ParseVepTag refuses a record without a buffer of its own, hence read_ rather than null or the
  // stream.
  VepRecord ReadInto() {
    VepRecord r;
    r.Data = &read_;
    return r;
  }

  TBuffer stream_;
  TBuffer data_;
  TBuffer read_;
};

TEST(VepNames, CommandTable) {
  EXPECT_EQ(VepCmdName(5), "PTSyn");
  EXPECT_EQ(VepCmdName(16), "VRV");
  EXPECT_EQ(VepCmdName(0), "");
  EXPECT_EQ(VepCmdName(17), "");
  EXPECT_EQ(VepCmdFromName("ptsyn"), 5);
  EXPECT_EQ(VepCmdFromName("VCACancel"), 11);
  EXPECT_EQ(VepCmdFromName("nope"), 0);
  EXPECT_EQ(VepCmdFromName(""), 0);
  // The name lookup ignores case, so this would also fail if two table entries differed only in
  // case.
  for (uint8_t cmd = 1; cmd <= kVepCmdMax; ++cmd) EXPECT_EQ(VepCmdFromName(VepCmdName(cmd)), cmd);
}

TEST(VepNames, AttributeText) {
  EXPECT_EQ(VepAttrText("a.b.", 127), "a.b_");
  // The quote, the tab (9) and 0xE9 (233) are replaced; "~" is 126, the highest character kept.
  EXPECT_EQ(VepAttrText("a\"b\tc\xE9~", 127), "a_b_c_~");
  EXPECT_EQ(VepAttrText("abcd", 3), "abc");
  EXPECT_EQ(VepAttrText("ab.d", 3), "ab_");  // the final "." after the cut
}

TEST_F(VepTest, RecordWithoutData) {
  // The "-" is dropped from the ID, not replaced by "_" as in ST and ARG.
  EXPECT_TRUE(stream_.AppendVepTag(Record("AB-1", 5)));
  EXPECT_EQ(stream_.View(), "\r<VEP CMD=\"PTSyn\" ID=\"AB1\"/>");
}

TEST_F(VepTest, StatusAndArgumentAreMadeSafe) {
  VepRecord r = Record("U1", 8);
  r.St = "ok\"x.";
  r.Arg = std::string(200, 'a');
  EXPECT_TRUE(stream_.AppendVepTag(r));
  EXPECT_EQ(stream_.View(), "\r<VEP CMD=\"EVENT\" ID=\"U1\" ST=\"ok_x_\" ARG=\"" +
                                std::string(127, 'a') + "\"/>");
}

TEST_F(VepTest, Base64DataRoundTrip) {
  data_.AppendStr("abc");
  EXPECT_TRUE(stream_.AppendVepTag(Record("U1", 12, kVepCodingBase64)));
  // DATA counts the coded bytes: three bytes become four Base64 characters, hence "4|B|".
  EXPECT_EQ(stream_.View(), "\r<VEP CMD=\"VCAData\" ID=\"U1\" DATA=\"4|B|\"/>YWJj");
  EXPECT_EQ(data_.View(), "abc");  // the caller's data is left as it was
  VepRecord r = ReadInto();
  EXPECT_EQ(stream_.ParseVepTag(r), TVepParse::kDone);
  EXPECT_EQ(r.ID, "U1");
  EXPECT_EQ(r.Cmd, 12);
  EXPECT_EQ(r.Coding, kVepCodingBase64);
  EXPECT_EQ(read_.View(), "abc");
  EXPECT_EQ(stream_.Position(), stream_.Count());
}

TEST_F(VepTest, EveryCodingRoundTripsBinaryData) {
  std::string bytes;
  for (int c = 0; c < 256; ++c) bytes.push_back(static_cast<char>(c));
  // The data itself ends like a tag and starts another one, so the reader must go by the stated
  // length and not search for the next "<VEP".
  bytes += "\"/><VEP ";
  for (const uint8_t coding : {kVepCodingNone, kVepCodingHex, kVepCodingBase64}) {
    stream_.Clear();
    data_.SetStr(bytes);
    VepRecord w = Record("X9", 7, coding);
    w.St = "s";
    w.Arg = "a b";
    ASSERT_TRUE(stream_.AppendVepTag(w));
    VepRecord next = Record("Next", 1);
    // Without this the second record would carry the bytes of data_ too.
    next.Data = nullptr;
    ASSERT_TRUE(stream_.AppendVepTag(next));
    VepRecord r = ReadInto();
    ASSERT_EQ(stream_.ParseVepTag(r), TVepParse::kDone);
    EXPECT_EQ(r.Coding, coding);
    EXPECT_EQ(r.St, "s");
    EXPECT_EQ(r.Arg, "a b");
    EXPECT_EQ(read_.View(), bytes);
    // The next record follows the data.
    ASSERT_EQ(stream_.ParseVepTag(r), TVepParse::kDone);
    EXPECT_EQ(r.ID, "Next");
    EXPECT_EQ(r.Cmd, 1);
    // The first record filled read_; a record without data must leave it empty.
    EXPECT_EQ(read_.Count(), 0u);
    EXPECT_EQ(stream_.ParseVepTag(r), TVepParse::kFailed);
    EXPECT_EQ(stream_.Position(), stream_.Count());
  }
}

TEST_F(VepTest, WriterRefusals) {
  stream_.AppendStr("keep");
  EXPECT_FALSE(stream_.AppendVepTag(Record("", 1)));
  EXPECT_FALSE(stream_.AppendVepTag(Record("-_-", 1)));  // nothing left after cleaning
  data_.AppendStr("x");
  // The coding is checked only when there is data, so data_ had to be filled before this line.
  EXPECT_FALSE(stream_.AppendVepTag(Record("A", 1, kVepCodingR)));
  EXPECT_FALSE(stream_.AppendVepTag(Record("A", 1, 9)));
  EXPECT_EQ(stream_.View(), "keep");
  // Coding "R" without data writes no DATA at all.
  data_.Clear();
  EXPECT_TRUE(stream_.AppendVepTag(Record("A", 1, kVepCodingR)));
}

TEST_F(VepTest, DataOfTheStreamItself) {
  stream_.AppendStr("xyz");
  VepRecord w = Record("A", 2);
  // The writer clones the data before it appends the tag; otherwise the length and the bytes would
  // include the tag just written.
  w.Data = &stream_;
  ASSERT_TRUE(stream_.AppendVepTag(w));
  EXPECT_EQ(stream_.View(), "xyz\r<VEP CMD=\"VID\" ID=\"A\" DATA=\"3|N|\"/>xyz");
  VepRecord r = ReadInto();
  r.Data = &stream_;  // reading into the stream itself is refused
  EXPECT_EQ(stream_.ParseVepTag(r), TVepParse::kFailed);
  r.Data = nullptr;
  EXPECT_EQ(stream_.ParseVepTag(r), TVepParse::kFailed);
}

// Too few data bytes: "incomplete", and the same record reads whole once the
// rest has arrived.
TEST_F(VepTest, DataCutOffWaitsForTheRest) {
  data_.AppendStr("0123456789");
  TBuffer whole;
  ASSERT_TRUE(whole.AppendVepTag(Record("A1", 4)));
  const std::string text(whole.View());
  // Cuts the record at each possible byte. Short cuts lack the ">" and later ones have the whole
  // tag but too few data bytes, so both ways to "incomplete" are passed.
  for (size_t cut = 1; cut < text.size(); ++cut) {
    stream_.SetStr("junk" + text.substr(0, cut));
    // Starting inside "junk" makes an untouched position (2) differ from a reset one (0).
    stream_.Seek(2);
    VepRecord r = ReadInto();
    // The text starts with CR, so four bytes give only CR and "<VE"; the fifth completes "<VEP".
    ASSERT_EQ(stream_.ParseVepTag(r), cut <= 4 ? TVepParse::kFailed : TVepParse::kIncomplete)
        << cut;
    if (cut <= 4) continue;  // not even "<VEP" yet
    EXPECT_EQ(stream_.Position(), 2u);
    stream_.AppendStr(text.substr(cut));
    stream_.Seek(2);
    ASSERT_EQ(stream_.ParseVepTag(r), TVepParse::kDone) << cut;
    EXPECT_EQ(read_.View(), "0123456789");
    EXPECT_EQ(stream_.Position(), stream_.Count());
  }
}

TEST_F(VepTest, ReadingForeignTags) {
  // The id, cmd and data are compared for failed reads too: the attributes are taken before DATA
  // is judged, so a refused coding still leaves ID "C", while a tag over the length limit is
  // refused before its ID is read.
  struct Case {
    std::string text;
    TVepParse result;
    std::string id;
    uint8_t cmd;
    std::string data;
  } cases[] = {
      {"<vep CMD=\"ptval\" ID=\"a-b c\"/>", TVepParse::kDone, "abc", 7, ""},
      {"<VEP cmd=\"BP\" ID=\"A\"/>", TVepParse::kDone, "A", 0, ""},  // names are exact
      {"<VEP CMD=\"BP\" ID=\"" + std::string(20, 'z') + "\"/>", TVepParse::kDone,
       std::string(15, 'z'), 1, ""},
      // A value that looks like an attribute is not one.
      {"<VEP CMD=\"BP\" ARG=\"q ID=\" ID=\"REAL\"/>", TVepParse::kDone, "REAL", 1, ""},
      {"<VEP CMD=\"BP\" ARG=\"q DATA=\" ID=\"B\" DATA=\"2|N|\"/>xy", TVepParse::kDone, "B", 1,
       "xy"},
      {"<VEP ID=\"C\" DATA=\"0|B|\"/>rest", TVepParse::kDone, "C", 0, ""},
      {"<VEP ID=\"C\" DATA=\"-5|N|\"/>rest", TVepParse::kDone, "C", 0, ""},
      {"<VEP ID=\"C\" DATA=\"2|R|\"/>xy", TVepParse::kFailed, "C", 0, ""},
      {"<VEP ID=\"C\" DATA=\"2|X|\"/>xy", TVepParse::kFailed, "C", 0, ""},
      {"<VEP ID=\"C\" DATA=\"2|\"/>xy", TVepParse::kFailed, "C", 0, ""},
      {"<VEP ID=\"C\" DATA=\"2\"/>xy", TVepParse::kFailed, "C", 0, ""},
      {"<VEP ID=\"C\" DATA=\"0|X|\"/>xy", TVepParse::kDone, "C", 0, ""},
      {"<VEP ID=\"C\" DATA=\"4|H|\"/>4a4B", TVepParse::kDone, "C", 0, "JK"},
      {"<VEP ID=\"C\" DATA=\"999999999|N|\"/>xy", TVepParse::kIncomplete, "C", 0, ""},
      {"<VEP ID=\"C\" DATA=\"99999999999999999999|N|\"/>xy", TVepParse::kIncomplete, "C", 0, ""},
      {"<VEP ID=\"" + std::string(300, 'x') + "\"/>", TVepParse::kFailed, "", 0, ""},
      {"<VEP ID=\"" + std::string(300, 'x'), TVepParse::kFailed, "", 0, ""},
      {"<VEP ID=\"unterminated/>", TVepParse::kDone, "", 0, ""},
      {"no record here", TVepParse::kFailed, "", 0, ""},
  };
  for (const auto& c : cases) {
    stream_.SetStr(c.text);
    VepRecord r = ReadInto();
    // Old content in the target must be gone after the call, also when the read fails or is
    // incomplete.
    read_.AppendStr("stale");
    EXPECT_EQ(stream_.ParseVepTag(r), c.result) << c.text;
    EXPECT_EQ(r.ID, c.id) << c.text;
    EXPECT_EQ(r.Cmd, c.cmd) << c.text;
    EXPECT_EQ(read_.View(), c.data) << c.text;
    if (c.result == TVepParse::kFailed) {
      EXPECT_EQ(stream_.Position(), stream_.Count());
    }
    if (c.result == TVepParse::kIncomplete) {
      // The position stays put so that a later call finds the same tag again.
      EXPECT_EQ(stream_.Position(), 0u);
    }
  }
}

// The reader applies the limits itself, as a foreign writer may not. The tag is 216 bytes long,
// under the limit of 255, so only the two values are cut.
TEST_F(VepTest, ReadCutsStatusAndArgument) {
  stream_.SetStr("<VEP ID=\"A\" ST=\"" + std::string(40, 's') + "\" ARG=\"" +
                 std::string(150, 'a') + "\"/>");
  VepRecord r = ReadInto();
  ASSERT_EQ(stream_.ParseVepTag(r), TVepParse::kDone);
  EXPECT_EQ(r.St, std::string(31, 's'));
  EXPECT_EQ(r.Arg, std::string(127, 'a'));
}

}  // namespace
