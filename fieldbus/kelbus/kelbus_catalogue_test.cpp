/*
 * Checks the catalogue's table, the lookup by type code and by channel counts, the pick list and
 * the texts against literal numbers. Counts builds identities by hand for the lookup cases, while
 * KelBusIdentityOf makes them from the entries for the round trip. A deliberate change to the
 * table usually means changing the totals here as well. The text test also depends on the
 * dictionary's entry 6558.
 */
#include "fieldbus/kelbus/kelbus_catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "kernel/lib/dictionary.h"

namespace {

// The analogue output count has no parameter because the lookup does not read it.
TKelBusIdentity Counts(uint8_t code, uint8_t di, uint8_t dout, uint8_t ai, uint8_t ports) {
  TKelBusIdentity id;
  id.Bytes[TKelBusIdentity::kTypeCode] = code;
  id.Bytes[TKelBusIdentity::kDI] = di;
  id.Bytes[TKelBusIdentity::kDO] = dout;
  id.Bytes[TKelBusIdentity::kAI] = ai;
  id.Bytes[TKelBusIdentity::kPorts] = ports;
  return id;
}

TEST(KelBusCatalogue, HoldsItsSixtyOneEntries) {
  EXPECT_EQ(KelBusKind(0).Name, "?");
  EXPECT_EQ(KelBusKind(1).Name, "8.0.0.0");
  EXPECT_EQ(KelBusKind(6).Name, "2.2.3.1");
  EXPECT_EQ(KelBusKind(43).Name, "BRIX");
  EXPECT_EQ(KelBusKind(43).Code, 192);
  EXPECT_EQ(KelBusKind(37).Code, 135);
  EXPECT_EQ(KelBusKind(48).Name, "Refrigeration Controller DI24E-2/DI24D-2");
  EXPECT_EQ(KelBusKind(58).Name, "Bridge EnOcean");
  EXPECT_EQ(KelBusKind(60).Code, 14);
  EXPECT_EQ(KelBusKind(60).Name, "");
  EXPECT_EQ(KelBusKind(61).Name, "?");  // out of range reads as index 0
  int offered = 0, own = 0, with_ports = 0;
  for (size_t i = 0; i < kKelBusKindCount; ++i) {
    offered += KelBusKind(i).Offered;
    own += KelBusKind(i).OwnPicture;
    with_ports += KelBusKind(i).Ports != 0;
  }
  // The 37 include index 0 and also 59 and 60, which carry the flag although KelBusOfferedKinds
  // stops before them.
  EXPECT_EQ(offered, 37);
  EXPECT_EQ(own, 21);
  EXPECT_EQ(with_ports, 16);
}

TEST(KelBusCatalogue, TypeIndexByCodeThenByCounts) {
  struct TCase {
    const char* what;
    TKelBusIdentity id;
    size_t index;
  };
  // Rows with code 0, and the one with the unlisted code 200, are settled by the channel counts;
  // the others stop at the type code.
  const TCase cases[] = {
      {"code 116 is index 49, never 51", Counts(116, 0, 0, 0, 0), 49},
      {"code 128", Counts(128, 8, 0, 0, 0), 2},
      {"a station master", Counts(192, 0, 0, 0, 0), 43},
      {"code 14, the last entry", Counts(14, 0, 0, 0, 1), 60},
      {"unlisted code with two ports", Counts(200, 0, 0, 0, 2), 30},
      {"no code, 8 DI", Counts(0, 8, 0, 0, 0), 1},
      {"no code, 1 DI", Counts(0, 1, 0, 0, 0), 0},
      {"no code, nothing", Counts(0, 0, 0, 0, 0), 11},
      {"0.0.4.0", Counts(0, 0, 0, 4, 0), 5},
      {"0 DI 3 DO", Counts(0, 0, 3, 2, 0), 10},
      {"0.8.0.0", Counts(0, 0, 8, 0, 0), 4},
      {"0 DI 1 DO", Counts(0, 0, 1, 0, 0), 0},
      {"2.2.3.1", Counts(0, 2, 2, 3, 0), 6},
      {"2.5.3.0", Counts(0, 2, 5, 3, 0), 13},
      {"2 DI 1 DO", Counts(0, 2, 1, 0, 0), 0},
      {"4 DI", Counts(0, 4, 4, 0, 0), 7},
      {"5 DI", Counts(0, 5, 1, 2, 0), 9},
      {"6 DI", Counts(0, 6, 2, 0, 0), 8},
      {"7 DI", Counts(0, 7, 2, 1, 0), 12},
      {"15 DI", Counts(0, 15, 0, 0, 0), 3},
      {"two ports win over DI", Counts(0, 8, 0, 0, 2), 30},
  };
  // EXPECT lets the remaining rows run after a failure, and the text names the row that failed.
  for (const TCase& c : cases) EXPECT_EQ(KelBusTypeIndex(c.id), c.index) << c.what;
}

TEST(KelBusCatalogue, EveryEntryButTheSharedCodesFindsItselfAgain) {
  // An identity made from an entry comes back to that entry, except where
  // an earlier entry shares its code (or its code is 0 and its counts are
  // another entry's).
  for (size_t i = 0; i < kKelBusKindCount; ++i) {
    // The four bytes of this VID all differ, so a wrong byte order would show.
    const TKelBusIdentity id = KelBusIdentityOf(i, 0x0A0B0C0D);
    EXPECT_EQ(id.VID(), 0x0A0B0C0Du);
    EXPECT_EQ(id.Bytes[0], 0x0D);  // least significant byte first
    const size_t back = KelBusTypeIndex(id);
    // Two entries come back elsewhere: 51 as 49 through the shared code, and 0 as 11, because no
    // code and zero counts read as 0.0.0.4.
    if (back != i) {
      EXPECT_TRUE((i == 51 && back == 49) || (i == 30 && back == 30) ||
                  (KelBusTypeCode(i) == 0 && KelBusTypeCode(back) == 0) || (i == 31 && back == 31))
          << i << " came back as " << back;
    }
  }
  EXPECT_EQ(KelBusTypeIndex(KelBusIdentityOf(51, 1)), 49u);
  // Index 12 has no type code, so its 7 digital inputs alone bring it back.
  EXPECT_EQ(KelBusTypeIndex(KelBusIdentityOf(12, 1)), 12u);
  const TKelBusIdentity id = KelBusIdentityOf(6, 7);
  EXPECT_EQ(id.Bytes[TKelBusIdentity::kVersion], 0);
  EXPECT_EQ(id.Bytes[TKelBusIdentity::kDI], 2);
  EXPECT_EQ(id.Bytes[TKelBusIdentity::kAO], 1);
  EXPECT_EQ(id.Bytes[TKelBusIdentity::kModuleByte], 0);
}

TEST(KelBusCatalogue, KindSelectOffersZeroFirstAndNeverTheLastTwo) {
  const std::vector<size_t> all = KelBusOfferedKinds(false);
  // ASSERT ends the test here, since calling front() on an empty vector is undefined.
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all.front(), 0u);
  EXPECT_EQ(std::count(all.begin(), all.end(), 59), 0);
  EXPECT_EQ(std::count(all.begin(), all.end(), 60), 0);
  EXPECT_EQ(std::count(all.begin(), all.end(), 10), 0);  // "IAV" is not offered
  EXPECT_EQ(all.size(), 35u);  // 0 and the 34 offered entries from 1 to 58

  const std::vector<size_t> io = KelBusOfferedKinds(true);
  EXPECT_EQ(io.front(), 0u);
  // Two fewer than the 35 above: 15 and 38 are offered but have no channels.
  EXPECT_EQ(io.size(), 33u);
  EXPECT_EQ(std::count(io.begin(), io.end(), 15), 0);  // "4SVA" has no channels
  EXPECT_EQ(std::count(io.begin(), io.end(), 14), 1);
  for (size_t i : io) EXPECT_TRUE(i == 0 || KelBusKind(i).HasChannels()) << i;
}

TEST(KelBusCatalogue, KindTextAndCarrierSlots) {
  const std::string text = KelBusKindText(1);
  // The expected text takes its first word from the dictionary too, so the check does not depend
  // on the current language.
  EXPECT_EQ(text, std::string(GetLangText(6558)) + " 8.0.0.0");
  // The word before the name is the dictionary's, in either language.
  EXPECT_EQ(GetLangTextIn(6558, kLangFrench, true), "Extension");
  EXPECT_EQ(GetLangTextIn(6558, kLangEnglish, true), "Expension");
  EXPECT_EQ(KelBusCarrierSlotKind(3).AI, 4);
  EXPECT_EQ(KelBusCarrierSlotKind(5).Name, "DORLE");
  // Code 9 lies past the last slot code, 5, and reads as entry 0.
  EXPECT_EQ(KelBusCarrierSlotKind(9).Name, "?");
}

}  // namespace
