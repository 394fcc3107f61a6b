// Presence lines and the import queue: lines older than a key's presence
// change nothing, newer ones move it without sending it on; queued lists go
// a hundred lines per pass and never empty the store; incremental sends
// stop at 500 keys; change bits per domain.
#include "terminals/keys/key_presence.h"

#include <gtest/gtest.h>

#include "kernel/lib/date_text.h"
#include "terminals/keys/keys_test_fixture.h"

namespace keys_test {
namespace {

class KeyPresence : public KeysFixture {
 protected:
  void Passes(int n) {
    for (int i = 0; i < n; ++i) Pass();
  }
};

TEST_F(KeyPresence, ModeNamesReadIgnoringCase) {
  EXPECT_EQ(PresenceModeFromName("pbout"), kPresenceExit);
  EXPECT_EQ(PresenceModeFromName("PBCancel"), kPresenceCancelled);
  EXPECT_EQ(PresenceModeFromName("other"), kPresenceStd);
  EXPECT_EQ(PresenceModeName(kPresenceEntry), "PBIn");
}

TEST_F(KeyPresence, LinesCarryTheZonePathBelowTheRootAndMoveOnlyOlderKeys) {
  TNodAttribZone* site = NewZone("Site");
  TNodAttribZone* hall = NewZone("Hall", site);
  TEKeyRecord& key = Key("CARD1");
  folder->SetPresence(key, uint32_t(hall->NodId()), 0, kPresenceEntry);
  const int32_t then = key.PresenceTime;
  const std::string lines = folder->ExportAllPresence(nullptr);
  EXPECT_EQ(lines, "CARD1\tPBIn\t" + FormatSecs(then, 8) + "\t\tSite.Hall\t\t\r");
  // Relative to the site, the path starts below it.
  EXPECT_EQ(folder->ExportAllPresence(site), "CARD1\tPBIn\t" + FormatSecs(then, 8) + "\t\tHall\t\t\r");

  // A line as old as the key's presence changes nothing.
  std::string old_line = "CARD1\tPBOut\t" + FormatSecs(then, 8) + "\t\tSite\t\t\r";
  folder->QueueImport(nullptr, old_line, false, true);
  Pass();
  EXPECT_EQ(key.PresenceZone, uint32_t(hall->NodId()));
  // A newer one moves it and is not sent on.
  std::string newer = "CARD1\tPBOut\t" + FormatSecs(then + 5, 8) + "\t" + FormatSecs(then + 60, 8) +
                      "\tSite\tReader\t\r" + "NOBODY\tStd\t\t\t\t\t\r" + "CARD1\tStd\tincomplete";
  EXPECT_TRUE(folder->QueueImport(nullptr, newer, false, true));
  EXPECT_TRUE(newer.empty());  // taken over
  Pass();
  EXPECT_EQ(folder->QueuedImports(), 0u);  // the incomplete last line is dropped
  EXPECT_EQ(key.PresenceZone, uint32_t(site->NodId()));
  EXPECT_EQ(key.PresenceMode, kPresenceExit);
  EXPECT_EQ(key.PresenceTime, then + 5);
  EXPECT_EQ(key.PresenceExpiry, then + 60);
  EXPECT_EQ(key.ChangeBits, 0);
}

TEST_F(KeyPresence, AThousandQueuedKeyLinesTakeTenPassesAndNeverClearTheStore) {
  Key("KEEPME");
  std::string text = "[CLEAR]\r\n";
  for (int n = 0; n < 999; ++n) text += "[K" + std::to_string(1000 + n) + "]\tKey\t\r\n";
  folder->QueueImport(nullptr, text, false, false);
  for (int pass = 1; pass <= 9; ++pass) {
    Pass();
    EXPECT_EQ(Box().Count(), 1 + pass * 100) << pass;  // KEEPME and the lines so far
  }
  EXPECT_EQ(folder->QueuedImports(), 1u);
  Pass();
  EXPECT_EQ(folder->QueuedImports(), 0u);
  // The received [CLEAR] is the key CLEAR, not the command.
  EXPECT_EQ(Box().Count(), 1 + 999 + 1);
  EXPECT_NE(Box().FindExact("KEEPME", 0), nullptr);
}

TEST_F(KeyPresence, IncrementalSendsStopAt500AndChangeBitsArePerDomain) {
  for (int n = 0; n < 700; ++n) Key("K" + std::to_string(1000 + n));
  EXPECT_EQ(folder->TestChangeBits(0x3), 0);
  folder->SetChangeBits(0x3);
  EXPECT_EQ(folder->TestChangeBits(0x3), 0x3);
  std::vector<int32_t> slots;
  const std::string first = folder->ExportChangedPresence(nullptr, 0x1, &slots);
  EXPECT_EQ(std::count(first.begin(), first.end(), '\r'), 500);
  ASSERT_EQ(slots.size(), 500u);
  for (int32_t slot : slots) Box().GetKey(slot)->ChangeBits &= uint16_t(~0x1);
  slots.clear();
  const std::string second = folder->ExportChangedPresence(nullptr, 0x1, &slots);
  EXPECT_EQ(std::count(second.begin(), second.end(), '\r'), 200);
  folder->ClearChangeBits(0x1);
  EXPECT_EQ(folder->TestChangeBits(0x1), 0);
  EXPECT_EQ(folder->TestChangeBits(0x2), 0x2);
  // A presence change raises every bit at once.
  folder->ClearChangeBits(0x2);
  folder->SetPresence(*Box().GetKey(1), 0, 0, kPresenceCancelled);
  EXPECT_EQ(folder->TestChangeBits(0x2), 0x2);
}

}  // namespace
}  // namespace keys_test
