/*
 * Checks the two pure parts of the client without a port or a site: cutting answers out of
 * received bytes, and reading a value out of an answer. Both tests run a table of cases, and the
 * first ends with an answer that never closes.
 */
#include "meters/teleinfo/tic_client.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<uint8_t> LineBytes(std::string_view text) { return {text.begin(), text.end()}; }

TEST(TicClient, AnswersAreTakenByTheirStatusByte) {
  struct Case {
    // A line starting with a zero byte needs its length spelled out, as the string would otherwise
    // end there: status, "123,4" and CR make 7.
    std::string line;
    std::vector<std::string> answers;
    size_t held;
  } cases[] = {
      {std::string("\x00" "123,4\r", 7), {std::string("\x00" "123,4\r", 7)}, 0},
      {"\x01", {"\x01"}, 0},
      {"\x02", {"\x02"}, 0},
      {"\x85", {"\x85"}, 0},
      {"\x05garbage", {}, 0},
      {std::string("\x00" "12", 3), {}, 3},
  };
  for (const Case& c : cases) {
    TTicClientReceiver receiver;
    std::vector<std::string> answers;
    // One byte at a time, as a slow port hands them over.
    for (uint8_t b : LineBytes(c.line)) {
      if (auto a = receiver.Push(std::span(&b, 1))) answers.push_back(*a);
    }
    EXPECT_EQ(answers, c.answers);
    EXPECT_EQ(receiver.Held(), c.held);
  }
  // A value never ended is dropped past the cap.
  TTicClientReceiver receiver;
  // 1 + 1100 = 1101 bytes without a CR, more than the 1024 allowed.
  const std::string open = std::string(1, '\0') + std::string(1100, 'A');
  EXPECT_FALSE(receiver.Push(LineBytes(open)).has_value());
  EXPECT_EQ(receiver.Held(), 0u);
}

TEST(TicClient, ValuesAreNumbersWhenNumberCharactersRemain) {
  struct Case {
    std::string answer;
    int variable;
    bool number;
    double value;
    std::string text;
  } cases[] = {
      {std::string("\x00" "123,4\r", 7), 0, true, 123.4, ""},
      {std::string("\x00" "14:FF:12\r", 10), 2, true, 255, ""},
      {std::string("\x00" "14:25:12:03:HP\r", 16), 5, false, 0, "HP"},
      {std::string("\x00" "14:25\r", 7), 4, false, 0, ""},
      {std::string("\x00" "HC..\r", 6), 0, false, 0, "HC.."},
  };
  for (const Case& c : cases) {
    // Field 2 of "14:FF:12" is "FF", hence 255; field 4 of "14:25" does not exist and gives an
    // empty text, not the number 0.
    const TTicClientValue v = TicClientValue(c.answer, c.variable);
    EXPECT_EQ(v.is_number, c.number) << c.variable;
    EXPECT_DOUBLE_EQ(v.number, c.value);
    EXPECT_EQ(v.text, c.text);
  }
}

}  // namespace
