// Display frames byte for byte, the limits of the payload, the transfers'
// framing and the event-frame parse.
#include "terminals/graphic/vui_display.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Stands in for the link session: it copies each frame, because the display reuses its buffer for
// the next one. The handler captures this, so the collector must outlive the display and must not
// be moved.
struct Collector {
  std::vector<Bytes> frames;
  bool refuse = false;
  TVUIFrameHandler Handler() {
    return [this](std::span<const uint8_t> f) {
      if (refuse) return false;
      frames.emplace_back(f.begin(), f.end());
      return true;
    };
  }
};

// Cuts the payload out by the frame's own length bytes, leaving off the header and the closing 0.
// A wrong length in the frame therefore shows up as a wrong payload.
Bytes Payload(const Bytes& frame) {
  const size_t n = size_t(frame[3] | frame[4] << 8);
  return Bytes(frame.begin() + 5, frame.begin() + 5 + long(n));
}

TEST(VUIDisplay, EachWriterAppendsItsCommandByteForByte) {
  struct Case {
    // Names the case in the trace, as all cases share the same assertions.
    const char* name;
    std::function<bool(TVUIDisplayAbstract&)> write;
    Bytes bytes;
  };
  // Expected bytes are written out by hand rather than computed, so a change of code, field order
  // or byte order fails here. Values above 255 show the low byte first: 300 is 44, 1 and 320 is
  // 64, 1.
  const std::vector<Case> cases = {
      {"clear", [](auto& d) { return d.ClearScreen(); }, {250}},
      {"colour", [](auto& d) { return d.SetColour(52, 110, 194); }, {22, 52, 110, 194}},
      {"back colour", [](auto& d) { return d.SetBackColour(1, 2, 3); }, {23, 1, 2, 3}},
      {"text pos", [](auto& d) { return d.SetTextPos(159, -2); }, {26, 159, 0, 0xFE, 0xFF}},
      {"reset", [](auto& d) { return d.ResetDraw(); }, {27}},
      {"font", [](auto& d) { return d.SetFont(2); }, {31, 2}},
      {"line", [](auto& d) { return d.Line(1, 2, 300, 4); }, {52, 1, 0, 2, 0, 44, 1, 4, 0}},
      {"frame", [](auto& d) { return d.FrameRect(0, 38, 320, 202); }, {53, 0, 0, 38, 0, 64, 1, 202, 0}},
      {"fill", [](auto& d) { return d.FillRect(0, 0, 320, 38); }, {54, 0, 0, 0, 0, 64, 1, 38, 0}},
      {"text", [](auto& d) { return d.Text("Abc"); }, {58, 3, 'A', 'b', 'c'}},
      {"text cut", [](auto& d) { return d.TextCut(300, "ab"); }, {59, 44, 1, 2, 'a', 'b'}},
      {"centred", [](auto& d) { return d.TextCentred("\xe9t\xe9"); }, {63, 3, 0xE9, 't', 0xE9}},
      {"image", [](auto& d) { return d.DrawImage(6, 5, 0); }, {61, 6, 0, 5, 0, 0, 0}},
      {"entry", [](auto& d) { return d.OpenEntry(12, 15, "Code"); }, {62, 12, 15, 4, 'C', 'o', 'd', 'e'}},
      {"disable", [](auto& d) { return d.DisableZone(9); }, {252, 9}},
      {"light", [](auto& d) { return d.SetLight(100); }, {5, 100}},
      {"status", [](auto& d) { return d.StatusRequest(); }, {9, 0}},
      {"language", [](auto& d) { return d.SetLanguage(1); }, {10, 1}},
      {"delays", [](auto& d) { return d.SetLightDelays(10, 180); }, {13, 10, 0, 180, 0}},
      {"start", [](auto& d) { return d.StartSession(); }, {21}},
      {"ident", [](auto& d) { return d.AskIdent(); }, {3}},
      {"menu", [](auto& d) { return d.MenuMark(); }, {50}},
      {"hand over", [](auto& d) { return d.HandOver(); }, {100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Collector out;
    // A new display and collector for each case keep one writer's bytes out of the next case.
    TVUIDisplayAbstract d(kVUIWidth, kVUIHeight, out.Handler());
    d.BeginFrame(0);
    ASSERT_TRUE(c.write(d));
    ASSERT_TRUE(d.SendFrame());
    ASSERT_EQ(out.frames.size(), 1u);
    const Bytes& f = out.frames[0];
    EXPECT_EQ(Payload(f), c.bytes);
    EXPECT_EQ(f.size(), 5 + c.bytes.size() + 1);  // the 0 after the payload
    EXPECT_EQ(f.back(), 0);
    EXPECT_EQ(f[0], 0);
  }
}

TEST(VUIDisplay, ZoneRecordCarriesPositionTwiceAndACaptionOfFifteen) {
  Collector out;
  TVUIDisplayAbstract d(kVUIWidth, kVUIHeight, out.Handler());
  d.BeginFrame(0);
  ASSERT_TRUE(d.AddZone(8, 4, 10, 97, 140, 32, 109, 108, "a caption that is far too long"));
  d.SendFrame();
  // at() throws if no frame arrived, which fails the test instead of reading past the vector.
  const Bytes p = Payload(out.frames.at(0));
  // Position 10, 97 appears before the size and again after the two images. The pressed image 109
  // precedes the normal image 108, as in the argument order. The size adds up as 3 + 8 * 2 + 1 +
  // 15 = 35.
  const Bytes want = {251, 8, 4,   10, 0, 97, 0, 140, 0, 32, 0, 109, 0, 108, 0, 10, 0, 97, 0,
                      15,  'a', ' ', 'c', 'a', 'p', 't', 'i', 'o', 'n', ' ', 't', 'h', 'a', 't', ' '};
  EXPECT_EQ(p, want);
  EXPECT_EQ(p.size(), 35u);
}

TEST(VUIDisplay, AFullFrameTakesFiveBytesMoreButNotSeven) {
  Collector out;
  TVUIDisplayAbstract d(kVUIWidth, kVUIHeight, out.Handler());
  d.BeginFrame(0);
  // 1290 payload bytes: 143 rectangles of 9 bytes and a 3-byte text.
  for (int i = 0; i < 143; ++i) ASSERT_TRUE(d.FillRect(1, 1, 1, 1));
  ASSERT_TRUE(d.Text("a"));
  ASSERT_EQ(d.PayloadLength(), 1290);
  EXPECT_FALSE(d.DrawImage(1, 2, 3));  // 7 bytes: 1297
  // A refused command must leave the length alone, otherwise the shorter command below would not
  // fit either.
  EXPECT_EQ(d.PayloadLength(), 1290);
  EXPECT_TRUE(d.SetTextPos(1, 1));  // 5 bytes: 1295
  EXPECT_FALSE(d.ClearScreen());    // 1296 is not below 1296
  EXPECT_TRUE(d.SendFrame());
  const Bytes& f = out.frames.at(0);
  // This is kVUIFrameSize, the whole buffer: the largest frame there can be.
  EXPECT_EQ(f.size(), 5u + 1295u + 1u);
  EXPECT_EQ(f.back(), 0);
}

TEST(VUIDisplay, TransfersGoInBlocksOfTheirOwn) {
  // An application of 304,968 body bytes: one header frame and 239 blocks
  // (238 of 1280 bytes, one of 328).
  Bytes file(39 + 304968);
  std::memcpy(file.data(), "DOLMEC2.Z7APP20260101120000", 27);
  // The body length, low byte first; 304968 is 0x0004A748, so the fourth byte at file[30] keeps
  // the vector's 0.
  file[27] = uint8_t(304968 & 0xFF);
  file[28] = uint8_t(304968 >> 8);
  file[29] = uint8_t(304968 >> 16);
  // A varying pattern makes a block taken from the wrong place likely to show.
  for (size_t i = 39; i < file.size(); ++i) file[i] = uint8_t(i * 7);
  Collector out;
  TVUIDisplayAbstract d(kVUIWidth, kVUIHeight, out.Handler());
  d.SendApplication(file);
  ASSERT_EQ(out.frames.size(), 240u);
  EXPECT_EQ(d.FileState(), kVUIFileSent);
  const Bytes head = Payload(out.frames[0]);
  // 7 bytes of block head and the 39 of the file header.
  ASSERT_EQ(head.size(), 46u);
  EXPECT_EQ(head[0], 33);
  EXPECT_EQ(Bytes(head.begin() + 1, head.begin() + 7), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 39, 0}));
  EXPECT_EQ(Bytes(head.begin() + 7, head.end()), Bytes(file.begin(), file.begin() + 39));
  // Frame 0 is the file header and frame 1 the body at offset 0, so frame 2 starts at offset 1280,
  // which is 0x0500, and its count is 1280 as well.
  const Bytes second = Payload(out.frames[2]);
  EXPECT_EQ(Bytes(second.begin(), second.begin() + 7), (Bytes{33, 0x00, 0x05, 0, 0, 0x00, 0x05}));
  // The offset in the block counts from the body, so the file's own header length has to be added
  // here.
  EXPECT_EQ(second[7], file[39 + 1280]);
  const Bytes last = Payload(out.frames.back());
  // 238 * 1280 = 304640 leaves 328 bytes for the last block.
  EXPECT_EQ(last.size(), 328u + 7u);
  EXPECT_EQ(last[5] | last[6] << 8, 328);

  // The image library: command 32, blocks of 1280.
  Bytes library(3000, 0x5A);
  // The collector still holds the application's 240 frames, which would spoil the count.
  out.frames.clear();
  d.SendImageLibrary(library);
  ASSERT_EQ(out.frames.size(), 3u);
  EXPECT_EQ(Payload(out.frames[1])[0], 32);
  // 3000 - 2 * 1280 = 440.
  EXPECT_EQ(Payload(out.frames[2]).size(), 440u + 7u);

  // Nothing to send, or a refusing session: the transfer fails.
  d.SendImageLibrary({});
  EXPECT_EQ(d.FileState(), kVUIFileFailed);
  out.refuse = true;
  d.SendApplication(file);
  EXPECT_EQ(d.FileState(), kVUIFileFailed);
}

// An event frame around a payload.
Bytes Event(const Bytes& payload, uint8_t seq = 1) {
  Bytes f = {0, seq, 0, uint8_t(payload.size()), uint8_t(payload.size() >> 8)};
  f.insert(f.end(), payload.begin(), payload.end());
  return f;
}

TEST(VUIDisplay, EventFramesFillTheirSlots) {
  // No handler is needed, since this test sends nothing.
  TVUIDisplaySender d(kVUIWidth, kVUIHeight, nullptr);
  uint8_t key = 0;
  std::string text;
  // Keys and texts, the second key overwriting the first; touch and skip
  // codes pass.
  d.Parse(Event({253, 7, 38, 3, 'a', 'b', 'c', 254, 1, 2, 3, 4, 5, 6, 1, 2, 253, 9}));
  ASSERT_TRUE(d.TakeKey(key));
  EXPECT_EQ(key, 9);
  EXPECT_FALSE(d.TakeKey(key));  // taken
  ASSERT_TRUE(d.TakeText(text));
  EXPECT_EQ(text, "abc");

  // An unknown first code fills nothing.
  d.Parse(Event({77, 253, 7}));
  EXPECT_FALSE(d.TakeKey(key));

  // Status, probe, activity.
  float probe = 0;
  uint8_t status = 0;
  // 00 00 A0 41 is 0x41A00000 low byte first, the float 20.0.
  d.Parse(Event({9, 2, 8, 0x00, 0x00, 0xA0, 0x41, 101}));
  ASSERT_TRUE(d.TakeStatus(status));
  EXPECT_EQ(status, 2);
  ASSERT_TRUE(d.TakeProbe(probe));
  EXPECT_EQ(probe, 20.0f);
  EXPECT_TRUE(d.TakeActivity());
  EXPECT_FALSE(d.TakeActivity());

  // A text longer than 31 characters is kept cut, and the parse goes on
  // after its whole length.
  Bytes long_text = {38, 40};
  for (int i = 0; i < 40; ++i) long_text.push_back(uint8_t('0' + i % 10));
  // The key sits behind all 40 characters; stepping on by the 31 that are kept would land inside
  // the text.
  long_text.insert(long_text.end(), {253, 5});
  d.Parse(Event(long_text));
  ASSERT_TRUE(d.TakeText(text));
  EXPECT_EQ(text.size(), 31u);
  ASSERT_TRUE(d.TakeKey(key));
  EXPECT_EQ(key, 5);
}

TEST(VUIDisplay, ACommandPassingThePayloadsEndStopsTheParse) {
  // One display serves all cases, so whatever a case leaves in a slot would be seen by the next.
  TVUIDisplaySender d(kVUIWidth, kVUIHeight, nullptr);
  uint8_t key = 0;
  std::string text;
  TVUIIdent ident;
  struct Case {
    const char* name;
    Bytes frame;
  };
  const std::vector<Case> cases = {
      {"text longer than the payload", Event({253, 1, 38, 30, 'a'})},
      {"ident cut short", Event({253, 1, 4, 0, 0, 0})},
      {"length beyond what came", Bytes{0, 1, 0, 0x10, 0x00, 253, 1, 38, 9, 'x'}},
      {"length above 1296", Bytes{0, 1, 0, 0x11, 0x05, 38, 1, 'z'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    d.Parse(c.frame);
    EXPECT_FALSE(d.TakeText(text));
    EXPECT_FALSE(d.TakeIdent(ident));
    // Empties the key slot without a check, because the last case sets no key while the others do.
    // A key left over here could satisfy the check after the loop.
    d.TakeKey(key);
  }
  // Only the key before the broken command counts.
  d.Parse(Event({253, 3, 38, 200}));
  EXPECT_TRUE(d.TakeKey(key));
  EXPECT_EQ(key, 3);
}

TEST(VUIDisplay, IdentificationRecordGivesVersionMarkReleaseSerialAndModel) {
  // The record's first byte is the event code itself, so these 68 bytes are the whole payload and
  // the offsets match those in VUIReadIdent.
  Bytes rec(68, 0);
  rec[0] = 4;
  rec[2] = 0x3F;  // version 8511 = 0x213F
  rec[3] = 0x21;
  rec[6] = 0x22;  // mark 290
  rec[7] = 0x01;
  const std::string fields = "DOLMEC\tV2.41\tx";
  rec[10] = uint8_t(fields.size());
  std::memcpy(&rec[11], fields.data(), fields.size());
  rec[42] = 0x39;  // serial 0x00020039: halves 57 and 2
  rec[44] = 0x02;
  rec[46] = 0x10;  // model 18704 = 0x4910
  rec[47] = 0x49;
  TVUIDisplaySender d(kVUIWidth, kVUIHeight, nullptr);
  d.Parse(Event(rec));
  TVUIIdent ident;
  ASSERT_TRUE(d.TakeIdent(ident));
  EXPECT_EQ(ident.Version, 8511u);
  EXPECT_EQ(ident.ImageMark, 290u);
  EXPECT_EQ(ident.Release, "V2.41");
  EXPECT_EQ(ident.Model, 18704u);
  EXPECT_EQ(VUISerialText(ident.Serial), "00057-00002");
}

TEST(VUIDisplay, RadioTelegramGoesThroughTheRadioReader) {
  // An ESP2 4BS telegram: A5 5A, header+length 0x0B, ORG 07, DB3..DB0,
  // ID3..ID0, status, checksum of bytes 2..12.
  Bytes esp2 = {0xA5, 0x5A, 0x0B, 0x07, 0x10, 0x20, 0x30, 0x08, 0x01, 0x02, 0x03, 0x04, 0x00};
  uint8_t sum = 0;
  // The sum starts after the two sync bytes and wraps at 256; here it comes to 0x84.
  for (size_t i = 2; i < esp2.size(); ++i) sum = uint8_t(sum + esp2[i]);
  esp2.push_back(sum);
  Bytes payload = {81};
  payload.insert(payload.end(), esp2.begin(), esp2.end());
  payload.insert(payload.end(), {253, 4});
  TVUIDisplaySender d(kVUIWidth, kVUIHeight, nullptr);
  d.Parse(Event(payload));
  TEnOceanTelegram telegram;
  ASSERT_TRUE(d.TakeRadio(telegram));
  EXPECT_EQ(telegram.senderId, 0x01020304u);
  uint8_t key = 0;
  EXPECT_TRUE(d.TakeKey(key));
  EXPECT_EQ(key, 4);
  // A bad checksum fills nothing and the parse still moves on by 15.
  payload[14] = uint8_t(sum + 1);
  d.Parse(Event(payload));
  EXPECT_FALSE(d.TakeRadio(telegram));
  // TakeKey cleared the slot above, so a key found now can only come from the second parse.
  EXPECT_TRUE(d.TakeKey(key));
}

}  // namespace
