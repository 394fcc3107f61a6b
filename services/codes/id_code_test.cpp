/*
 * Checks the shared constants first, since the codec depends on them, then the special texts,
 * round trips, damaged characters and malformed input. Literal codes pin the encoding itself,
 * which a round trip alone could not do: a changed permutation would still decode its own output.
 * The random cases use fixed seeds, so the generator delivers the same sequence on each run.
 */
#include "services/codes/id_code.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <set>

#include "services/codes/id_code_constants.h"

namespace {

TEST(IdCodeConstants, AreSoundAndFixed) {
  const auto& c = kIdCodeConstants;
  ASSERT_EQ(c.alphabet.size(), 32u);
  EXPECT_EQ(std::set<char>(c.alphabet.begin(), c.alphabet.end()).size(), 32u);
  for (char ch : c.alphabet) {
    EXPECT_TRUE(ch > ' ' && ch < 127) << ch;
    EXPECT_NE(ch, '#');
    EXPECT_NE(ch, '*');
  }
  // Sorted, the entries must be exactly 0..59: a repeated entry would put one value bit in two
  // places and lose another.
  std::array<uint8_t, 60> sorted = c.permutation;
  std::sort(sorted.begin(), sorted.end());
  for (int i = 0; i < 60; ++i) EXPECT_EQ(sorted[static_cast<size_t>(i)], i);
  // Encoding masks the check to 28 bits, so anything above them would be dropped without notice.
  EXPECT_EQ(c.vci_check >> 28, 0u);
  EXPECT_EQ(c.vac_check >> 28, 0u);
  EXPECT_NE(c.vci_check, c.vac_check);
  ASSERT_EQ(c.scramble_key.size(), 60u);
  for (char ch : c.scramble_key) EXPECT_TRUE(ch > ' ' && ch < 127) << ch;
  // Other stations read these codes: the encoding must never change.
  EXPECT_EQ(IntToVciCode(1), "VCI" + IdCodeEncode(1, c.vci_check));
  // With all 60 bits clear, each group is 0 and selects the first letter of the alphabet.
  EXPECT_EQ(IdCodeEncode(0, 0), "AAAAAAAAAAAA");
  EXPECT_EQ(IntToVciCode(1), "VCIJLAAAU8DSHSA");
  EXPECT_EQ(IntToVacCode(123456), "VACUBJVCS4UCCSN");
}

TEST(IdCode, SpecialTexts) {
  EXPECT_EQ(IntToVciCode(0), "VCI############");
  EXPECT_EQ(VciCodeToInt("VCI############"), 0);
  EXPECT_EQ(IntToVciCode(-1), "VCI************");
  EXPECT_EQ(VciCodeToInt("VCI************"), -1);
  EXPECT_EQ(VciCodeToInt("vci************"), -1);
  EXPECT_EQ(IntToVacCode(0), "VAC############");
  EXPECT_EQ(VacCodeToInt("VAC############"), 0);
  // -1 is an ordinary number for VAC codes.
  const std::string minus_one = IntToVacCode(-1);
  EXPECT_EQ(minus_one.substr(3).find_first_not_of(kIdCodeConstants.alphabet), std::string::npos);
  EXPECT_EQ(VacCodeToInt(minus_one), -1);
  // The VAC reader has no wildcard, so the stars go to the decoder, which refuses them as
  // characters outside the alphabet.
  EXPECT_EQ(VacCodeToInt("VAC************"), 0);
}

TEST(IdCode, RoundTripForAnyNumber) {
  std::mt19937 random(161);
  std::uniform_int_distribution<int32_t> any(std::numeric_limits<int32_t>::min(),
                                             std::numeric_limits<int32_t>::max());
  // Edges of the 5-bit, 16-bit and signed 32-bit ranges, which random draws would rarely hit.
  std::vector<int32_t> numbers = {1, 2, 31, 32, 1023, 65535, 65536, -2,
                                  std::numeric_limits<int32_t>::max(),
                                  std::numeric_limits<int32_t>::min()};
  for (int i = 0; i < 100000; ++i) numbers.push_back(any(random));
  for (int32_t n : numbers) {
    const std::string vci = IntToVciCode(n);
    ASSERT_EQ(vci.size(), 15u);
    ASSERT_EQ(VciCodeToInt(vci), n) << vci;
    const std::string vac = IntToVacCode(n);
    ASSERT_EQ(VacCodeToInt(vac), n) << vac;
    // The kinds do not read each other's codes.
    if (n != 0) {
      // Here the prefix alone is enough to refuse the code; the next two checks swap the prefix,
      // so the differing check values must do it.
      ASSERT_EQ(VacCodeToInt(vci), 0) << vci;
      ASSERT_EQ(VacCodeToInt("VAC" + vci.substr(3)), 0) << vci;
      ASSERT_EQ(VciCodeToInt("VCI" + vac.substr(3)), 0) << vac;
    }
  }
}

TEST(IdCode, AWrongCharacterIsRefused) {
  // A changed character reads as 0 whenever it changes a check bit; when it
  // changes number bits only, it reads as exactly that other number.
  const auto& c = kIdCodeConstants;
  std::mt19937 random(16161);
  // Starting at 1 leaves out 0 and -1, whose special texts hold characters that the alphabet
  // search below would not find.
  std::uniform_int_distribution<int32_t> any(1, std::numeric_limits<int32_t>::max());
  int refused = 0;
  for (int i = 0; i < 300; ++i) {
    const int32_t n = any(random);
    const std::string code = IntToVciCode(n);
    // Starts at 3 to skip the prefix, so (at - 3) * 5 is the first permutation index of the
    // character.
    for (size_t at = 3; at < code.size(); ++at) {
      const size_t from = c.alphabet.find(code[at]);
      for (size_t to = 0; to < c.alphabet.size(); ++to) {
        if (to == from) continue;
        std::string wrong = code;
        wrong[at] = c.alphabet[to];
        bool check_changed = false;
        uint32_t expected = static_cast<uint32_t>(n);
        for (int b = 0; b < 5; ++b) {
          // Only bits that differ between the two characters matter. If just bit 3 of the first
          // code character flips, permutation[3] = 0 says that number bit 0 changes, so 4242 reads
          // as 4243 with its check intact.
          if ((((from ^ to) >> b) & 1) == 0) continue;
          const int bit = c.permutation[(at - 3) * 5 + static_cast<size_t>(b)];
          if (bit >= 32)
            check_changed = true;
          else
            expected ^= 1u << bit;
        }
        if (check_changed) {
          ASSERT_EQ(VciCodeToInt(wrong), 0) << wrong;
          ++refused;
        } else {
          ASSERT_EQ(VciCodeToInt(wrong), static_cast<int32_t>(expected)) << wrong;
        }
      }
      std::string outside = code;
      outside[at] = '#';
      ASSERT_EQ(VciCodeToInt(outside), 0);
    }
  }
  // Shows that the refusal branch really ran, so the loop cannot pass on number changes alone.
  EXPECT_GT(refused, 0);
}

TEST(IdCode, TextsThatAreNotCodes) {
  // The cases are variations of one valid code, so each differs from a readable text in a single
  // respect. The text with NUL characters is built with an explicit length of 15; otherwise it
  // would end after "VCI" and test only the length rule.
  const std::string code = IntToVciCode(4242);
  const struct {
    std::string text;
    int32_t number;
  } cases[] = {
      {code, 4242},
      {"vci" + code.substr(3), 4242},               // prefix in any case
      {code + "trailing", 4242},                    // past the fifteenth ignored
      {code.substr(0, 14), 0},                      // too short
      {"", 0},
      {"XYZ" + code.substr(3), 0},                  // another prefix
      {"VCI" + code.substr(3, 11) + "a", 0},        // lower case is not in the alphabet
      {std::string("VCI\0\0\0\0\0\0\0\0\0\0\0\0", 15), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(VciCodeToInt(c.text), c.number);
  }
  EXPECT_EQ(IdCodeDecode("AAAAAAAAAAA", 0), 0u);     // 11 characters
  EXPECT_EQ(IdCodeDecode("AAAAAAAAAAAAA", 0), 0u);   // 13
  EXPECT_EQ(IdCodeDecode(IdCodeEncode(77, 5), 5), 77u);
  // The number bits are intact here; the different check alone turns the result into 0.
  EXPECT_EQ(IdCodeDecode(IdCodeEncode(77, 5), 6), 0u);
  // Only the low 28 bits of the check count.
  EXPECT_EQ(IdCodeDecode(IdCodeEncode(77, 0xF0000005), 5), 77u);
}

TEST(IdCode, IdCodeTextCutsPrefixAndResult) {
  // Two cuts apply: the prefix shrinks from ten characters to seven, then the whole text to 15,
  // which leaves eight of the twelve "#". A short prefix is not padded, so "X" gives 13
  // characters.
  EXPECT_EQ(IdCodeText("ABCDEFGHIJ", 0, 0), "ABCDEFG########");
  EXPECT_EQ(IdCodeText("X", -1, 0), "X************");
  EXPECT_EQ(IdCodeText("", 9, 3), IdCodeEncode(9, 3));
}

}  // namespace
