// The key check of a reader, case by case on the station clock: PIN wait,
// duplication and suppression windows, anti-passback in both directions,
// door confirmation, use limits, validity dates and auto-learning.
#include "terminals/keys/key_check.h"

#include <gtest/gtest.h>

#include <map>

#include "kernel/lib/dictionary.h"
#include "terminals/keys/keys_test_fixture.h"

namespace keys_test {
namespace {

// A reader in zone 20 ("Hall"), itself in zone 10 ("Site"); zone 30 elsewhere.
class TFakePlace : public TKeyReaderPlace {
 public:
  uint32_t ReaderId() const override { return 500; }
  uint32_t ReaderZone() const override { return zone; }
  // The parents map doubles as the list of existing zones, so a top zone needs an entry too, with
  // parent 0.
  bool ZoneExists(uint32_t z) const override { return parents.count(z) != 0; }
  bool ZoneWithin(uint32_t z, uint32_t other) const override {
    // Climbs from the zone to its top: 20, then 10, then 0 ends the walk, so 20 is within 10 but
    // 10 is not within 20. A zone missing from the map makes at() throw, which fails a test if the
    // check asks about an unknown zone.
    for (uint32_t at = z; at != 0; at = parents.at(at))
      if (at == other) return true;
    return false;
  }
  uint32_t ZoneAbove(uint32_t z) const override { return parents.at(z); }
  bool ZoneInService(uint32_t z) const override { return in_service.count(z) != 0; }
  void ToggleZone(uint32_t z) override {
    // A zone is in service when its id is in the map. erase returns 0 if it was absent, and then
    // it is added, so two toggles restore the first state.
    if (!in_service.erase(z)) in_service[z] = true;
    ++toggles;
  }
  // Groups above 3 do not exist here, so a key holding only such groups would be refused.
  TAttribSet DefinedGroups() const override { return groups_test::SetOf({0, 1, 2, 3}); }
  // Keeps the last set pulsed, not a history.
  void PulseGroups(const TAttribSet& g) override { pulsed = g; }
  void SetDoorOutput(bool active) override { door_output = active; }
  bool DoorInput() const override { return door_input; }

  uint32_t zone = 20;
  std::map<uint32_t, uint32_t> parents{{10, 0}, {20, 10}, {30, 0}};
  std::map<uint32_t, bool> in_service;
  int toggles = 0;
  TAttribSet pulsed;
  bool door_output = false;
  bool door_input = false;
};

// Gives the tests a reader in standard mode with door group 1. The settings stay in the check
// between readings, so a loop over cases must set again what it varies.
class KeyCheck : public KeysFixture {
 protected:
  void SetUp() override {
    KeysFixture::SetUp();
    // The expected status texts are English; TearDown switches the language to French again for
    // the tests that follow.
    SetLanguage(kLangEnglish);
    check.Settings().DoorGroup = groups_test::SetOf({1});
    check.Settings().ReaderGroups = groups_test::SetOf({1, 2});
  }
  void TearDown() override {
    SetLanguage(kLangFrench);
    KeysFixture::TearDown();
  }
  TKeyReaderSettings& S() { return check.Settings(); }
  // Seconds on the clock with the reader's cycle running.
  void Run(int secs) {
    // Ten steps of 100 ms make a second, with a cycle after each. Run(2) therefore ends on a cycle
    // at 2000 ms, just enough to end a pulse.
    for (int i = 0; i < secs * 10; ++i) {
      Advance(100);
      check.Cycle();
    }
  }

  TFakePlace place;
  // Declared after place because it keeps a reference to it, and members are built in order of
  // declaration.
  TKeyCheck check{place};
};

TEST_F(KeyCheck, AnEnabledKeyOfTheDoorGroupPassesAndIsCounted) {
  TEKeyRecord& key = Key("CARD1", "A", {1, 2});
  // Read in lower case on purpose: the lookup has to find the key stored as CARD1.
  check.Read("card1");
  EXPECT_EQ(check.DoorState(), kDoorAccepted);
  EXPECT_EQ(check.StatusText(), "Key allowed \"CARD1\" !");
  EXPECT_EQ(check.KeyCountRun(), 1);
  EXPECT_EQ(check.KeyCountAck(), 1);
  EXPECT_EQ(key.KeyUseCount, 1u);
  EXPECT_EQ(key.PresenceZone, 20u);  // standard mode records the reader's zone
  EXPECT_TRUE(check.Witness());
  // The reader's groups {1, 2}, the key's {1, 2} and the defined {0, 1, 2, 3} have {1, 2} in
  // common.
  EXPECT_TRUE(place.pulsed == groups_test::SetOf({1, 2}));
  Run(2);
  EXPECT_FALSE(check.Witness());
}

TEST_F(KeyCheck, RefusalsOfOrdinaryKeys) {
  const struct {
    const char* name;
    const char* roles;
    std::initializer_list<int32_t> groups;
    uint8_t status;
    bool door_disable;
  } cases[] = {
      {"no passage role", "c", {1}, kKeyEnabled, false},
      {"not in the door group", "A", {2}, kKeyEnabled, false},
      {"disabled", "A", {1}, kKeyDisabled, false},
      {"new", "A", {1}, kKeyNew, false},
      {"door disabled", "A", {1}, kKeyEnabled, true},
  };
  for (const auto& c : cases) {
    // Starting from an empty store puts the key in slot 1, where the use count is read below.
    Box().Clear();
    Key("K1", c.roles, c.groups).KeyStatus = c.status;
    S().DoorDisable = c.door_disable;
    check.Read("K1");
    EXPECT_EQ(check.DoorState(), kDoorRefused) << c.name;
    EXPECT_EQ(check.StatusText(), "### Key refused \"K1\" ###") << c.name;
    EXPECT_EQ(Box().GetKey(1)->KeyUseCount, 0u) << c.name;
  }
  check.Read("UNKNOWN");
  EXPECT_EQ(check.DoorState(), kDoorRefused);
  // Neither the five refused keys nor the unknown card may count as acknowledged.
  EXPECT_EQ(check.KeyCountAck(), 0);
}

TEST_F(KeyCheck, TheStatusTemplatesTakeTheKeysFigures) {
  TEKeyRecord& key = Key("K1");
  key.Label = "Alice";
  S().KeyStrAck = "^2 slot ^1 uses ^4 code ^5 run ^6 ack ^7";
  S().KeyStrNak = "no: ^2^3 (^5)";  // ^3 is "?" too for an unknown key
  check.Read("K1");
  // The use, run and acknowledgement figures are all 1, which shows that the text is built after
  // the counting.
  EXPECT_EQ(check.StatusText(), "Alice slot 1 uses 1 code K1 run 1 ack 1");
  check.Read("NOBODY");
  EXPECT_EQ(check.StatusText(), "no: ?? (NOBODY)");
}

TEST_F(KeyCheck, APinIsAwaitedFor15SecondsThenTheKeyPasses) {
  S().PINActif = true;
  TEKeyRecord& key = Key("CARD1");
  key.KeyPIN = "0042";  // stored with a leading zero: still the PIN 42
  const struct {
    int wait;
    const char* typed;
    uint8_t door;
  } cases[] = {
      {3, "42", kDoorAccepted},
      {3, "0042", kDoorAccepted},
      {3, "43", kDoorRefused},
      {16, "42", kDoorRefused},  // too late: "42" is read as a key code
  };
  for (const auto& c : cases) {
    check.Read("CARD1");
    // Asking for the PIN is itself a refusal of this reading; the text is what sets it apart from
    // a real one.
    EXPECT_EQ(check.DoorState(), kDoorRefused);
    EXPECT_EQ(check.StatusText(), "CARD1 PIN?");
    Run(c.wait);
    check.Read(c.typed);
    EXPECT_EQ(check.DoorState(), c.door) << c.typed << " after " << c.wait;
    if (c.wait > 15) EXPECT_EQ(check.StatusText(), "### Key refused \"42\" ###");
    // Outlasts both the 15-second wait and the witness pulse, so a case cannot inherit anything
    // from the one before.
    Run(20);
  }
  // Two of the four cases pass. The readings that merely ask for a PIN are refused and must not
  // count as uses.
  EXPECT_EQ(key.KeyUseCount, 2u);
}

TEST_F(KeyCheck, ADuplicationKeyThenAnUnknownCardMakesACopy) {
  TEKeyRecord& model = Key("MASTER", "DA", {1});
  model.Label = "Concierge";
  model.KeyPIN = "77";
  model.KeyUseLimit = 50;
  check.Read("MASTER");
  // Five seconds is inside the 10-second duplication window.
  Run(5);
  check.Read("NEWCARD");
  EXPECT_EQ(check.DoorState(), kDoorRefused);  // refused on this reading
  const TEKeyRecord* copy = Box().FindExact("NEWCARD", 0);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->Label, "Concierge (Copie)");
  // A capital stands for a role held. The copy keeps the passage role A of the model but not its
  // duplication role D, so it cannot make further copies.
  EXPECT_EQ(KeyApplicText(copy->KeyApplic), "dkcAz");
  EXPECT_EQ(copy->KeyPIN, "77");
  EXPECT_EQ(copy->KeyUseLimit, 50u);
  // The second reading finds the copy as an ordinary key and lets it pass.
  check.Read("NEWCARD");
  EXPECT_EQ(check.DoorState(), kDoorAccepted);
  // After the window, an unknown card stays unknown.
  check.Read("MASTER");
  // One second past the window, so the next unknown card finds it expired and is not stored.
  Run(11);
  check.Read("LATECARD");
  EXPECT_EQ(Box().FindExact("LATECARD", 0), nullptr);
}

TEST_F(KeyCheck, ASuppressionKeyMakesTheNextKeyObsolete) {
  Key("REMOVER", "K", {1});
  TEKeyRecord& victim = Key("VICTIM");
  TEKeyRecord& later = Key("LATER");
  check.Read("REMOVER");
  // Nine seconds keeps the next reading inside the suppression window.
  Run(9);
  check.Read("VICTIM");
  EXPECT_EQ(check.DoorState(), kDoorRefused);
  EXPECT_EQ(victim.KeyStatus, kKeyObsolete);
  EXPECT_EQ(victim.LastUse, UTCNow());
  // The window closes with its first use, and after 10 s.
  check.Read("LATER");
  // Shows that the window took one victim: LATER is read at the same moment and still passes.
  EXPECT_EQ(check.DoorState(), kDoorAccepted);
  check.Read("REMOVER");
  Run(11);
  check.Read("LATER");
  // Here the window expired unused, so the key read after it keeps its status.
  EXPECT_EQ(later.KeyStatus, kKeyEnabled);
}

TEST_F(KeyCheck, EntryAntiPassback) {
  S().DoorKind = kPassEntry;
  S().DoorTL = 600;
  const struct {
    const char* name;
    uint32_t present_in;
    bool apb_disable;
    uint8_t door;
    uint32_t zone_after;
  } cases[] = {
      {"present nowhere", 0, false, kDoorAccepted, 20},
      {"present elsewhere", 30, false, kDoorAccepted, 20},
      {"present in the zone above", 10, false, kDoorAccepted, 20},
      {"already in the reader's zone", 20, false, kDoorRefused, 20},
      {"already in, anti-passback off", 20, true, kDoorAccepted, 20},
  };
  for (const auto& c : cases) {
    // A new key for each case, because an accepted reading changes the presence that the next case
    // starts from.
    Box().Clear();
    TEKeyRecord& key = Key("K1");
    key.PresenceZone = c.present_in;
    S().APBDisable = c.apb_disable;
    check.Read("K1");
    EXPECT_EQ(check.DoorState(), c.door) << c.name;
    // A refused key must stay where it was, while an accepted one ends in the reader's zone 20.
    EXPECT_EQ(key.PresenceZone, c.zone_after) << c.name;
    if (c.door == kDoorAccepted) {
      EXPECT_EQ(key.PresenceMode, kPresenceEntry) << c.name;
      // The clock does not move between the reading and this line, so the expiry is exactly
      // DoorTL, 600 seconds, ahead.
      EXPECT_EQ(key.PresenceExpiry, UTCNow() + 600) << c.name;
    } else {
      EXPECT_EQ(check.StatusText(), "### Key refused (Anti-Passback) \"K1\" ###") << c.name;
    }
  }
}

TEST_F(KeyCheck, ExitAntiPassback) {
  S().DoorKind = kPassExit;
  const struct {
    const char* name;
    uint32_t present_in;
    bool exit_free;
    uint8_t door;
    uint32_t zone_after;
  } cases[] = {
      {"present in the reader's zone", 20, true, kDoorAccepted, 10},
      {"present nowhere, exit free", 0, true, kDoorRefused, 0},
      {"present nowhere, exit not free", 0, false, kDoorRefused, 0},
      {"present elsewhere", 30, true, kDoorRefused, 30},
  };
  for (const auto& c : cases) {
    Box().Clear();
    TEKeyRecord& key = Key("K1");
    key.PresenceZone = c.present_in;
    S().ExitFree = c.exit_free;
    check.Read("K1");
    EXPECT_EQ(check.DoorState(), c.door) << c.name;
    // Leaving zone 20 puts the key in its parent, zone 10. A refusal leaves the presence
    // untouched, as with zone 30.
    EXPECT_EQ(key.PresenceZone, c.zone_after) << c.name;
  }
}

TEST_F(KeyCheck, WithConfirmationThePassageCountsOnceTheDoorOpens) {
  S().DoorKind = kPassEntry;
  S().DoorConf = true;
  S().ConfTL = 15;
  TEKeyRecord& key = Key("K1");
  TEKeyRecord& other = Key("K2");
  check.Read("K1");
  EXPECT_EQ(check.DoorState(), kDoorAccepted);
  EXPECT_TRUE(check.Awaiting());
  EXPECT_TRUE(place.door_output);
  // The door is released but nobody has gone through yet, so nothing is counted.
  EXPECT_EQ(check.KeyCountAck(), 0);
  // A second key while the door waits is refused.
  check.Read("K2");
  EXPECT_EQ(check.DoorState(), kDoorRefused);
  Run(3);
  // The input was inactive when the passage began, so the next cycle takes this as the opening
  // without the 2000 ms contact delay. Three seconds have passed, well inside the 15 of ConfTL.
  place.door_input = true;
  Run(1);
  EXPECT_FALSE(check.Awaiting());
  EXPECT_FALSE(place.door_output);
  EXPECT_EQ(check.KeyCountAck(), 1);
  EXPECT_EQ(key.KeyUseCount, 1u);
  EXPECT_EQ(key.PresenceZone, 20u);
  // A door that never opens counts nothing.
  place.door_input = false;
  check.Read("K2");
  // One second more than ConfTL, so the wait for K2 times out.
  Run(16);
  EXPECT_FALSE(check.Awaiting());
  EXPECT_FALSE(place.door_output);
  EXPECT_EQ(other.KeyUseCount, 0u);
  EXPECT_EQ(check.KeyCountAck(), 1);
}

TEST_F(KeyCheck, AUseLimitReachedOnThisUseAcceptsOnce) {
  TEKeyRecord& key = Key("K1");
  key.KeyUseLimit = 3;
  // The accepted reading is the third use and reaches the limit of 3: the door still opens, and
  // the key is obsolete from the next reading on.
  key.KeyUseCount = 2;
  check.Read("K1");
  EXPECT_EQ(check.DoorState(), kDoorAccepted);
  EXPECT_EQ(key.KeyStatus, kKeyObsolete);
  check.Read("K1");
  EXPECT_EQ(check.DoorState(), kDoorRefused);
}

TEST_F(KeyCheck, ValidityDatesDecide) {
  TEKeyRecord& early = Key("EARLY");
  early.GMTBirthTime = UTCNow() + 3600;
  TEKeyRecord& late = Key("LATE");
  late.GMTDeadTime = UTCNow() - 1;
  check.Read("EARLY");
  EXPECT_EQ(check.DoorState(), kDoorRefused);
  // A key not yet valid is refused but stays enabled, so it can work once its date comes. The
  // expired one below is made obsolete for good measure of its end date.
  EXPECT_EQ(early.KeyStatus, kKeyEnabled);
  check.Read("LATE");
  EXPECT_EQ(check.DoorState(), kDoorRefused);
  EXPECT_EQ(late.KeyStatus, kKeyObsolete);
}

TEST_F(KeyCheck, ZoneKeysToggleTheReadersZoneAndOutputKeysPulse) {
  // With no door group Passage is skipped, so the accepted door comes from the zone action alone.
  S().DoorGroup = TAttribSet{};
  S().ZoneGroup = groups_test::SetOf({1});
  S().CmdGroup = groups_test::SetOf({1});
  Key("ZONER", "Z", {1});
  Key("OPENER", "C", {1});
  check.Read("ZONER");
  EXPECT_EQ(check.DoorState(), kDoorAccepted);
  EXPECT_TRUE(place.ZoneInService(20));
  S().ZoneDisable = true;
  check.Read("ZONER");
  // Still the one toggle from before: ZoneDisable stopped the second.
  EXPECT_EQ(place.toggles, 1);
  check.Read("OPENER");
  EXPECT_TRUE(check.Output());
  Run(2);
  EXPECT_FALSE(check.Output());
}

TEST_F(KeyCheck, WitnessModes) {
  Key("GOOD");
  const struct {
    uint8_t mode;
    bool on_accept;
    bool on_refuse;
  } cases[] = {{0, true, false}, {1, false, true}, {2, true, true}};
  for (const auto& c : cases) {
    S().KeyWMode = c.mode;
    check.Read("GOOD");
    EXPECT_EQ(check.Witness(), c.on_accept) << int(c.mode);
    // Longer than the 2-second pulse, so a witness seen afterwards belongs to the next reading.
    Run(3);
    check.Read("BAD");
    EXPECT_EQ(check.Witness(), c.on_refuse) << int(c.mode);
    Run(3);
  }
}

TEST_F(KeyCheck, AutoLearningStoresUnknownCardsAsNewAndRefusesThem) {
  check.LearnNewKeysUntil(UTCNow() + 60);
  check.Read("FRESH");
  EXPECT_EQ(check.DoorState(), kDoorRefused);
  const TEKeyRecord* key = Box().FindExact("FRESH", 0);
  ASSERT_NE(key, nullptr);
  // Stored as new and not enabled, which is why the card is refused now and would be refused
  // again.
  EXPECT_EQ(key->KeyStatus, kKeyNew);
  EXPECT_EQ(key->Label, "Self-learning card");
  // One second past the learning time, so the next card stays unknown.
  Run(61);
  check.Read("FRESH2");
  EXPECT_EQ(Box().FindExact("FRESH2", 0), nullptr);
}

TEST_F(KeyCheck, ADuplicationKeyWithPinsOnRegistersTheNextKeysPin) {
  S().PINActif = true;
  Key("MASTER", "D", {1});
  TEKeyRecord& key = Key("CARD1");
  check.Read("MASTER");
  // Within the duplication window and with PINs on, this makes CARD1 the key whose PIN is
  // registered, instead of asking for its present one.
  check.Read("CARD1");
  // Taken as the new PIN, not looked up as a key. It is stored without its leading zeros.
  check.Read("000975");
  EXPECT_EQ(key.KeyPIN, "975");
  EXPECT_EQ(check.DoorState(), kDoorAccepted);
  check.Read("CARD1");
  // The registered PIN now works in an ordinary wait.
  check.Read("975");
  EXPECT_EQ(check.DoorState(), kDoorAccepted);
}

}  // namespace
}  // namespace keys_test
