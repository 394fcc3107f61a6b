/*
 * Checks the Euridis frame functions against frames built by hand. Answer lays out a meter's
 * answer and WithCrc closes it with a CRC from a chosen start value. The tests thus get valid
 * frames, or frames wrong in one chosen respect, without a meter.
 */
#include "meters/teleinfo/euridis_frame.h"

#include <gtest/gtest.h>

#include <vector>

#include "kernel/lib/crc.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes WithCrc(Bytes frame, uint16_t start) {
  const uint16_t crc = Crc16Update(start, frame.data(), frame.size());
  frame.push_back(uint8_t(crc & 0xFF));
  frame.push_back(uint8_t(crc >> 8));
  return frame;
}

// An answer frame of a meter: length, address, 00, status, 00, data, CRC.
Bytes Answer(const TEuridisAddress& address, uint8_t status, const Bytes& data, uint16_t start) {
  // The length byte counts the whole frame: itself, 6 address bytes, 3 header bytes, the data and
  // 2 CRC bytes, so 3 data bytes give 15. The braces make a vector of one element; parentheses
  // would make that many zero bytes.
  Bytes frame{uint8_t(12 + data.size())};
  frame.insert(frame.end(), address.begin(), address.end());
  frame.insert(frame.end(), {0x00, status, 0x00});
  frame.insert(frame.end(), data.begin(), data.end());
  return WithCrc(frame, start);
}

TEST(EuridisFrame, AddressesAreSentFromTheirEndTwoCharactersAtATime) {
  // A short address is completed at its end before the pairs are reversed: "0123" becomes
  // "012399999999", hence four 0x99 first, then 0x23 and 0x01.
  struct Case {
    const char* text;
    TEuridisAddress bytes;
  } cases[] = {
      {"012345678901", {0x01, 0x89, 0x67, 0x45, 0x23, 0x01}},
      {"0123456789AB", {0xAB, 0x89, 0x67, 0x45, 0x23, 0x01}},
      {"0123", {0x99, 0x99, 0x99, 0x99, 0x23, 0x01}},
      {"01234567890X", {0x00, 0x89, 0x67, 0x45, 0x23, 0x01}},
      {"", {0x99, 0x99, 0x99, 0x99, 0x99, 0x99}},
  };
  for (const Case& c : cases) EXPECT_EQ(EuridisAddressBytes(c.text), c.bytes) << c.text;
}

TEST(EuridisFrame, EachTransportStartsTheRequestCrcItsOwnWay) {
  const TEuridisAddress address = EuridisAddressBytes("012345678901");
  // Bus type 0 and module type 6 share the command byte 0x11, so the two requests differ only in
  // their CRC.
  const Bytes head = {12, 0x01, 0x89, 0x67, 0x45, 0x23, 0x01, 0x00, 0x01, 0x11};
  const Bytes bus = EuridisRequest(address, EuridisBusCommand(0), kEuridisBusCrcStart);
  const Bytes module = EuridisRequest(address, EuridisModuleCommand(6), kEuridisModuleCrcStart);
  ASSERT_EQ(bus.size(), kEuridisRequestSize);
  EXPECT_EQ(Bytes(bus.begin(), bus.begin() + 10), head);
  EXPECT_EQ(Bytes(module.begin(), module.begin() + 10), head);
  EXPECT_EQ(bus, WithCrc(head, 0xFFFF));
  EXPECT_EQ(module, WithCrc(head, 0x0000));
  EXPECT_NE(bus, module);
  // The command bytes by type.
  EXPECT_EQ(EuridisBusCommand(3), 0x30);
  EXPECT_EQ(EuridisBusCommand(5), 0x70);
  EXPECT_EQ(EuridisModuleCommand(10), 0x12);
  EXPECT_EQ(EuridisModuleCommand(7), 0x70);
}

TEST(EuridisFrame, TheBusReceiverFindsAFrameAfterNoiseAndInPieces) {
  const TEuridisAddress address = EuridisAddressBytes("012345678901");
  const Bytes answer = Answer(address, 2, {0x10, 0x27, 0x00}, kEuridisBusCrcStart);
  // Taken for a length byte, 0xFF would announce 255 bytes; the receiver must still deliver the
  // 15-byte answer without waiting for them.
  Bytes line = {0x05, 0xFF, 0x00};
  line.insert(line.end(), answer.begin(), answer.end());
  TEuridisBusReceiver receiver;
  std::optional<Bytes> frame;
  for (uint8_t b : line) {
    // Tested before each push, so a frame delivered before the last of the 18 bytes fails here.
    ASSERT_FALSE(frame.has_value());
    frame = receiver.Push(std::span(&b, 1));
  }
  ASSERT_TRUE(frame.has_value());
  // The length byte and the two CRC bytes are gone: 15 - 3 = 12.
  EXPECT_EQ(frame->size(), answer.size() - 3);
  const TEuridisReading reading = EuridisReadBusAnswer(*frame, address);
  EXPECT_EQ(reading.result, EEuridisAnswer::kData);
  EXPECT_EQ(reading.data, (Bytes{0x10, 0x27, 0x00}));
  // A frame checked with the module's start value never passes on the bus.
  EXPECT_FALSE(receiver.Push(Answer(address, 2, {1}, kEuridisModuleCrcStart)).has_value());
  // Noise never holds more than the buffer's size.
  const Bytes noise(2000, 0xFF);
  EXPECT_FALSE(receiver.Push(noise).has_value());
  EXPECT_LE(receiver.Held(), kEuridisReceiveMax);
}

TEST(EuridisFrame, AnswersOfOtherAddressesOrStatusesAreSetApart) {
  const TEuridisAddress sent = EuridisAddressBytes("012345678901");
  const TEuridisAddress other = EuridisAddressBytes("999999999999");
  // The last case has a length byte matching its 4 bytes and a good CRC, so its size alone makes
  // it kShort.
  struct Case {
    Bytes answer;
    EEuridisAnswer result;
  } cases[] = {
      {Answer(sent, 2, {1, 2}, 0), EEuridisAnswer::kData},
      {Answer(other, 2, {1, 2}, 0), EEuridisAnswer::kOtherAddress},
      {Answer(sent, 3, {1, 2}, 0), EEuridisAnswer::kBadStatus},
      {Answer(sent, 2, {1, 2}, 0xFFFF), EEuridisAnswer::kBadCrc},
      {WithCrc({4, 1}, 0), EEuridisAnswer::kShort},
  };
  for (const Case& c : cases) EXPECT_EQ(EuridisReadModuleAnswer(c.answer, sent).result, c.result);
  // The module's answer data end before the CRC.
  EXPECT_EQ(EuridisReadModuleAnswer(Answer(sent, 2, {1, 2}, 0), sent).data, (Bytes{1, 2}));
}

TEST(EuridisFrame, ValuesAreReadLeastSignificantByteFirst) {
  Bytes data(17, 0);
  data[14] = 0x10;
  data[15] = 0x27;
  // 0x10 + 0x27 * 256 = 16 + 9984 = 10000. The three bytes end exactly with the 17-byte data;
  // offset 15 below needs one byte more.
  EXPECT_EQ(EuridisValue(data, 14, 3), 10000u);
  EXPECT_EQ(EuridisValue(Bytes{0x10, 0x11, 0x12, 0x13}, 2, 2), 0x1312u);
  EXPECT_FALSE(EuridisValue(data, 15, 3).has_value());
  EXPECT_FALSE(EuridisValue(data, -1, 1).has_value());
}

}  // namespace

TEST(MeterTrace, BytesAreHexPairsBetweenBars) {
  const uint8_t bytes[] = {0x0C, 0xAB, 0x00, 0xFF};
  EXPECT_EQ(MeterTraceHex(bytes), "0C|AB|00|FF");
  EXPECT_EQ(MeterTraceHex({}), "");
}
