// The command body readers of the kinds, field rule by field rule.
#include <gtest/gtest.h>

#include "services/reflections/ptc_kinds.h"
#include "services/reflections/ptc_test_support.h"

namespace {

using ptc_test::kCan;

// A CAN stands for a whole field and needs no TAB after it, so text appended to this prefix begins
// at field 4.
const std::string kPre = kCan + kCan + kCan;  // fields 1 to 3 absent

// Comparing optionals keeps a refused body (nullopt) apart from an accepted false, which "0" and a
// TAB gives.
TEST(PtcReaders, DigitalNeedsFieldFourEndedByATab) {
  struct Case {
    std::string body;
    std::optional<bool> value;
  } cases[] = {
      {kPre + "1\t\r", true},
      {kPre + "0\t", false},
      {kPre + "1", std::nullopt},      // the last field, not ended
      {kPre + "\r", std::nullopt},     // no field 4
      {kCan + kCan, std::nullopt},     // three fields short
      {kPre + kCan, std::nullopt},     // field 4 absent (CAN)
  };
  for (const Case& c : cases) EXPECT_EQ(PtcReadDigitalCommand(c.body), c.value) << c.body;
}

// The decimal separator is a comma, so "-3,25" reads as -3.25. Text that is no number reads as
// 0.0; what gets refused is a field with no TAB.
TEST(PtcReaders, AnalogAndTextCommands) {
  EXPECT_EQ(PtcReadAnalogCommand(kPre + "-3,25\t"), -3.25);
  EXPECT_EQ(PtcReadAnalogCommand(kPre + "x\t"), 0.0);
  EXPECT_EQ(PtcReadAnalogCommand(kPre + "7"), std::nullopt);
  struct Case {
    std::string text;
    int32_t max_length;
    size_t kept;
  } cases[] = {{std::string(70, 'a'), 255, 63}, {std::string(70, 'a'), 10, 10},
               {"short", 255, 5}, {"", 255, 0}};
  // The lower of 63 and max_length wins: 70 characters keep 63 under a limit of 255, and 10 under
  // a limit of 10.
  for (const Case& c : cases) {
    const auto text = PtcReadTextCommand(kPre + c.text + "\t", c.max_length);
    ASSERT_TRUE(text.has_value()) << c.text;
    EXPECT_EQ(text->size(), c.kept) << c.text << " " << c.max_length;
  }
  EXPECT_EQ(PtcReadTextCommand(kPre + "abc", 255), std::nullopt);
}

// The value comes from field 4 and the mode from field 6, with a CAN filling field 5 between them.
TEST(PtcReaders, ForcedDigitalTakesValueAndModeAndMendsAnEmptyMode) {
  struct Case {
    std::string body;
    bool accepted;
    bool value;
    uint8_t mode;
  } cases[] = {
      {kPre + "1\t" + kCan + "2\t", true, true, 2},
      {kPre + "0\t" + kCan + "1\t", true, false, 1},
      {kPre + "1\t" + kCan + "9\t", true, true, 2},  // clamped to 0..2
      // An empty mode is stored as automatic (0), inside the mode's range.
      {kPre + "1\t" + kCan + "\t", true, true, 0},
      {kPre + "1\t" + kCan + kCan, true, true, 0},
      {kPre + "1\t", false, false, 0},               // no field 6
      {kPre + "1" + kCan + kCan + "2\t", false, false, 0},  // field 4 not ended by a tab
  };
  for (const Case& c : cases) {
    const auto command = PtcReadForcedDigitalCommand(c.body);
    ASSERT_EQ(command.has_value(), c.accepted) << c.body;
    // A refused body holds no command, so reading its fields below would be undefined.
    if (!command) continue;
    EXPECT_EQ(command->Value, c.value) << c.body;
    EXPECT_EQ(command->ForcedMode, c.mode) << c.body;
  }
}

// Class ids are not a fixed offset from the index: 1 gives 720, but 5 gives 722. Indexes just
// outside 1 to 22 give 0.
TEST(PtcReaders, KindIndexToClassId) {
  EXPECT_EQ(PtcClassIdOfKind(0), 0);
  EXPECT_EQ(PtcClassIdOfKind(1), 720);
  EXPECT_EQ(PtcClassIdOfKind(5), 722);
  EXPECT_EQ(PtcClassIdOfKind(13), 732);
  EXPECT_EQ(PtcClassIdOfKind(22), 750);
  EXPECT_EQ(PtcClassIdOfKind(23), 0);
  EXPECT_EQ(PtcClassIdOfKind(-1), 0);
}

}  // namespace
