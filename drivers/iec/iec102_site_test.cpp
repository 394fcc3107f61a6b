// The IEC 102 meter site: which values have pins, what the driver's answer
// storage puts into them, and the access code's clamp and secrecy.
#include <gtest/gtest.h>

#include <string>

#include "drivers/iec/iec102_driver.h"
#include "drivers/iec/iec102_site.h"
#include "drivers/iec/iec_ids.h"
#include "drivers/iec/iec_registry.h"
#include "resources/points/points_registry.h"
#include "resources/ress_test_fixture.h"
#include "tree/values/pins.h"

namespace {

using namespace std::string_literals;

// Each test gets a freshly created site. Tests feed hand-built answers straight to
// Iec102StoreData, so no link or driver session takes part.
class Iec102SiteTest : public ress_test::RessFixture {
 protected:
  // Both registrations come before the fixture's own SetUp and before CreateRessource is given the
  // site's class.
  void SetUp() override {
    RegisterResourcesPointsClasses();
    RegisterIecClasses();
    RessFixture::SetUp();
    site = NodCast<TNodRessIESiteIEC102>(
        folder->CreateRessource(TNodRessIESiteIEC102::StaticClass(), nullptr));
    Pass(100);
  }
  // Counts pins by looking up property 52 + n for n = 0..27. A missing node counts as unpublished,
  // so this checks the nodes themselves and not the choice string.
  int Pins() const {
    int n = 0;
    for (int i = 0; i < kIec102Values; ++i) n += site->PropertyNode(kIec102SitePropValueFirst + i) != nullptr;
    return n;
  }

  TNodRessIESiteIEC102* site = nullptr;
};

// Instantaneous values: totals (Q4 invalid), power with cos phi 0x3E8 and
// the active sense bit, and the three phases.
std::string InstantAnswer() {
  // Writes v least significant byte first in n bytes: le(2301, 4) gives FD 08 00 00.
  auto le = [](uint32_t v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s.push_back(char((v >> (8 * i)) & 0xFF));
    return s;
  };
  const std::string time(5, '\0');
  std::string totals;
  for (uint32_t v : {123456u, 0u, 11u, 22u, 33u, 44u | 0x80000000u}) totals += le(v, 4);
  // 0x3E8 (1000) fits in the low ten bits and 0x400 is the next bit up, so cos phi and the sense
  // bit share one 16-bit field without overlap.
  std::string power = le(1500, 3) + le(300, 3) + le(0x3E8 | 0x400, 2);
  for (int i = 0; i < 3; ++i) power += le(10, 3) + le(20, 3) + le(950, 2);
  std::string volts;
  for (int i = 0; i < 3; ++i) volts += le(105, 3) + le(2301, 4);
  return "\xA3\x03\x05\x01\x00\x00"s + "\xC0"s + totals + time + "\xC1"s + power + time +
         "\xC2"s + volts + time;
}

TEST_F(Iec102SiteTest, PublishedValuesHavePins) {
  EXPECT_EQ(Pins(), 28) << "a new site publishes every value";
  EXPECT_NE(NodCast<TNodPropIOOutVirtualInteger>(site->PropertyNode(kIec102SitePropValueFirst + 7)),
            nullptr);
  // The same answer is stored twice, first with nothing published and then with value 7 alone.
  // This shows that the choice is tested at the moment of storing, and that publishing later does
  // not bring back an earlier answer.
  site->PublishAll(false);
  EXPECT_EQ(Pins(), 0);
  Iec102StoreData(*site, InstantAnswer(), 2);
  EXPECT_EQ(site->Value(0), 0) << "an unpublished value is not stored";
  site->Publish(7, true);  // kW_Total only
  EXPECT_EQ(Pins(), 1);
  EXPECT_EQ(site->ProfilChoice().substr(0, 9), "000000010");
  Iec102StoreData(*site, InstantAnswer(), 2);
  EXPECT_EQ(site->Value(7), 1500);
  EXPECT_EQ(site->Value(0), 0);
}

TEST_F(Iec102SiteTest, AnswersFillTheValues) {
  Iec102StoreData(*site, InstantAnswer(), 2);
  EXPECT_EQ(site->Value(0), 123456);
  EXPECT_EQ(site->Value(5), 0) << "an invalid total leaves the value unchanged";
  EXPECT_EQ(site->Value(19), 1.0) << "cos phi 0x3E8";
  EXPECT_EQ(site->Value(6), 2);
  EXPECT_EQ(site->Value(8), 1);
  EXPECT_DOUBLE_EQ(site->Value(16), 0.95);
  // Voltages and currents arrive in tenths and cos phi in thousandths: 2301 becomes 230.1, 105
  // becomes 10.5 and 950 becomes 0.95.
  EXPECT_DOUBLE_EQ(site->Value(10), 230.1);
  EXPECT_DOUBLE_EQ(site->Value(13), 10.5);
  // Group RM_2 and the tariff period; an unknown object ends the walk.
  Iec102StoreData(*site, "\x9D\x03\x05\x01\x00\x00\xC3\x02\x00\xC4\x01\x01\x00\xC9\x02\x02"s, 2);
  EXPECT_EQ(site->Value(26), 1);
  EXPECT_EQ(site->Value(27), 0);
  EXPECT_EQ(site->Value(23), 1);
  EXPECT_EQ(site->Value(25), 0);
  Iec102StoreData(*site, "\x97\x01\x05\x01\x00\x86\xC5\x03\x01\x02\x00\x00\x01\x01\x18"s, 2);
  EXPECT_EQ(site->Value(20), 3);
  // A configuration answer: identification and battery load; a truncated
  // one stores nothing and reads nothing past its end.
  Iec102StoreData(*site, "\x8E\x01\x05\x01\x00\x00\x2A" "AB\x07\x06\x05\x04\x03\x00\x1E\x0E\x0F\x06\x18\x58"s, 2);
  // The literal is split after \x2A because a hex escape takes in every hex digit that follows,
  // and A and B are hex digits. The serial number is sent low byte first: 06 05 04 03 reads as
  // 0x03040506.
  EXPECT_EQ(site->Identity().Model, "AB");
  EXPECT_EQ(site->Identity().Serial, 0x03040506u);
  EXPECT_EQ(site->BatLoad(), 88);
  EXPECT_EQ(site->Identity().ProtocolDate, EncodeSecs(2024, 6, 15, 14, 30, 0));
  Iec102StoreData(*site, "\x8E\x01\x05\x01\x00\x00\x01"s, 2);
  EXPECT_EQ(site->BatLoad(), 88);
}

TEST_F(Iec102SiteTest, AccessCodeIsClampedAndNeverReadOut) {
  // 4294967296 is 2^32, one more than AccessCode() can return. The code is held as a double, and
  // converting an out-of-range double to uint32_t is undefined, so the setter has to clamp at both
  // ends.
  site->SetAccessCode(4294967296.0);
  EXPECT_EQ(site->AccessCode(), 4294967295u);
  site->SetAccessCode(-5);
  EXPECT_EQ(site->AccessCode(), 0u);
  site->SetAccessCode(4242);
  TNod* code = site->PropertyNode(kIec102SitePropCode);
  ASSERT_NE(code, nullptr);
  EXPECT_EQ(code->AsText(), "") << "a secret reads as empty";
}

// The bytes are minute, hour, day, month and year: 1E 0E 0F 06 18 is 30, 14, 15, 6, 24. 0x9E is
// the same minute with bit 7 set. An invalid or short tag gives 0.
TEST(Iec102TimeTag, FiveBytes) {
  EXPECT_EQ(Iec102TimeTag5ToSecs("\x1E\x0E\x0F\x06\x18"s), EncodeSecs(2024, 6, 15, 14, 30, 0));
  EXPECT_EQ(Iec102TimeTag5ToSecs("\x9E\x0E\x0F\x06\x18"s), 0) << "invalid bit";
  EXPECT_EQ(Iec102TimeTag5ToSecs("\x1E\x0E"s), 0);
}

}  // namespace
