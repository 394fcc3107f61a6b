// The key store: codes cleaned and compared by their significant part,
// kinds that find each other, duplicates, validity and lazy presence expiry.
#include "terminals/keys/key_box.h"

#include <gtest/gtest.h>

#include "terminals/keys/key_constants.h"
#include "terminals/keys/keys_test_fixture.h"

namespace keys_test {
namespace {

TEST(KeyCodes, TextsAndCodesReadAsTheListsWriteThem) {
  EXPECT_EQ(CleanKeyCode(" ab-12 x"), "AB-12X");
  // Forty characters are cut to the 31 a code may hold, and letters are raised to capitals.
  EXPECT_EQ(CleanKeyCode(std::string(40, 'k')), std::string(31, 'K'));
  // The control character, the delete character and the byte above ASCII are all dropped. The
  // literal is split because "\xe9b" would read the b as a further hex digit.
  EXPECT_EQ(CleanKeyCode("a\x01\x7f\xe9" "b"), "AB");
  // A capital sets a role and a small letter leaves it clear, so only C and A count here, and
  // their bits add up to 12.
  EXPECT_EQ(KeyApplicFromText("dkCAz"), 12);
  EXPECT_EQ(KeyApplicText(0), "dkcaz");
  EXPECT_EQ(KeyApplicText(31), "DKCAZ");
  EXPECT_EQ(KeyApplicText(kKeyRoleSuppress | kKeyRoleZone), "dKcaZ");
  EXPECT_EQ(KeyStatusFromText("enabled"), kKeyEnabled);
  // An empty status text reads as disabled, not as free, which would give the slot up.
  EXPECT_EQ(KeyStatusFromText(""), kKeyDisabled);
  EXPECT_EQ(KeyStatusFromText("obsolete"), kKeyObsolete);
  // "iso" alone does not settle on a kind and reads as undefined, while "assa" is enough for ASSA
  // ABLOY.
  EXPECT_EQ(KeyKindFromText("iso"), kKeyKindUndefined);
  EXPECT_EQ(KeyKindFromText("iso2"), kKeyKindIso2);
  EXPECT_EQ(KeyKindFromText("assa"), kKeyKindAssaAbloy);
  EXPECT_EQ(KeyStatusText(9), "?");
  EXPECT_EQ(KeyKindName(kKeyKindAssaAbloy), "ASSA ABLOY");
}

TEST(KeyCodes, PinsCompareWithoutTheirLeadingZeros) {
  const struct {
    const char* pin;
    // Zeros go only from the front and a PIN of nothing but zeros keeps one, so "000" still
    // differs from an empty PIN.
    const char* compared;
  } cases[] = {{"0042", "42"}, {"42", "42"}, {"000", "0"}, {"", ""}, {"0a1", "a1"}};
  for (const auto& c : cases) EXPECT_EQ(PinForCompare(c.pin), c.compared) << c.pin;
}

class KeyBox : public KeysFixture {};

TEST_F(KeyBox, ACodeIsStoredAndFoundCleaned) {
  TEKeyRecord* key = Box().AddKey(" ab-12 x", kKeyKindIso2, true);
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->Code, "AB-12X");
  EXPECT_EQ(key->KeyStatus, kKeyDisabled);
  EXPECT_EQ(key->PresenceMode, kPresenceCancelled);
  // The lookup cleans its argument too, so small letters match. It also finds the key while it is
  // still disabled.
  EXPECT_EQ(Box().FindKey("ab-12x", false, kKeyKindIso2), key->Slot);
}

TEST_F(KeyBox, KindsThatFindEachOther) {
  const struct {
    uint8_t stored;
    uint8_t asked;
    bool found;
  } cases[] = {
      {kKeyKindAssaAbloy, kKeyKindWiegand, true}, {kKeyKindUndefined, kKeyKindWiegand, true},
      {kKeyKindWiegand, kKeyKindAssaAbloy, true}, {kKeyKindDallas, kKeyKindIso2, false},
      {kKeyKindDallas, kKeyKindUndefined, true},  {kKeyKindIso2, kKeyKindIso2, true},
  };
  // The store is emptied for each case, since a key left from an earlier one could answer the
  // lookup. An undefined kind on either side matches, as does the Wiegand and ASSA ABLOY pair in
  // both directions.
  for (const auto& c : cases) {
    Box().Clear();
    Box().AddKey("1234", c.stored, false)->KeyStatus = kKeyEnabled;
    EXPECT_EQ(Box().FindKey("1234", false, c.asked) != 0, c.found)
        << int(c.stored) << " asked " << int(c.asked);
  }
}

TEST_F(KeyBox, OnlyTheSignificantTailTellsWiegandCodesApart) {
  // KeySize 4: the last 12 characters count.
  const struct {
    uint8_t kind;
    bool found;
    bool duplicates;
  } cases[] = {
      {kKeyKindWiegand, true, true},
      {kKeyKindIso2, false, false},
      {kKeyKindAssaAbloy, true, false},
  };
  // Both codes have 14 characters and differ only in the first two, so reduction turns each into
  // "00123456789012". ISO2 codes are compared whole and stay apart. ASSA ABLOY codes are found by
  // FindKey but are no duplicates, because SortKey reduces Wiegand codes only.
  for (const auto& c : cases) {
    Box().Clear();
    TEKeyRecord* a = Box().AddKey("AA123456789012", c.kind, true);
    a->KeyStatus = kKeyEnabled;
    EXPECT_EQ(Box().FindKey("BB123456789012", true, c.kind) == a->Slot, c.found) << int(c.kind);
    TEKeyRecord* b = Box().AddKey("BB123456789012", c.kind, true);
    b->KeyStatus = kKeyEnabled;
    // AddKey may already have set marks; this builds them afresh from the whole store, so the
    // checks below test the full pass.
    Box().MarkDuplicates();
    EXPECT_EQ(Box().DuplicatesPresent(), c.duplicates) << int(c.kind);
    EXPECT_EQ(Box().GetKey(1)->Duplicate, c.duplicates);
    EXPECT_EQ(Box().GetKey(2)->Duplicate, c.duplicates);
  }
  // A smaller KeySize makes shorter tails count.
  Box().Clear();
  // Size 0 gives 2 x 0 + 4 = 4 significant characters, so the first four of eight become zeros.
  // Clear does not restore the size, so this step follows the loop that relies on size 4.
  Box().SetKeySize(0);
  EXPECT_EQ(Box().SignificantCode("12345678", true), "00005678");
  EXPECT_EQ(Box().SignificantCode("12345678", false), "12345678");
}

TEST_F(KeyBox, AFreedSlotKeepsItsCodeButGivesNoRecord) {
  TEKeyRecord* a = Box().AddKey("AAAA", 0, false);
  Box().AddKey("BBBB", 0, false);
  const int32_t slot = a->Slot;
  EXPECT_TRUE(Box().DeleteKey(slot));
  // The slot is already free, so a second delete reports false and changes nothing.
  EXPECT_FALSE(Box().DeleteKey(slot));
  // FindKey does not look at the status, so the code left in the freed slot still matches; GetKey
  // is what turns the free slot into nil.
  EXPECT_EQ(Box().FindKey("AAAA", false, 0), slot);
  EXPECT_EQ(Box().GetKey(slot), nullptr);
  EXPECT_EQ(Box().Count(), 1);
  // The freed slot is the first one reused.
  EXPECT_EQ(Box().AddKey("CCCC", 0, false)->Slot, slot);
}

TEST_F(KeyBox, ValidityByDatesAndUseLimit) {
  const int32_t now = UTCNow();
  const struct {
    int32_t birth;
    int32_t dead;
    uint32_t count;
    uint32_t limit;
    bool valid;
    uint8_t status_after;
  } cases[] = {
      {now + 3600, 0, 0, 0, false, kKeyEnabled},   // not yet born: stays enabled
      {0, now - 1, 0, 0, false, kKeyObsolete},     // dead
      {0, 0, 3, 3, false, kKeyObsolete},           // used up
      {now - 10, now + 10, 2, 3, true, kKeyEnabled},
  };
  for (const auto& c : cases) {
    // Birth and count go into the code so that each case gets a key of its own: the second and
    // third become "K00" and "K03".
    TEKeyRecord& key = Key("K" + std::to_string(c.birth) + std::to_string(c.count));
    key.GMTBirthTime = c.birth;
    key.GMTDeadTime = c.dead;
    key.KeyUseCount = c.count;
    key.KeyUseLimit = c.limit;
    // The last case passes each test: its birth is 10 seconds past, its death 10 seconds ahead,
    // and 2 uses are below the limit of 3.
    EXPECT_EQ(Box().CheckValidity(&key), c.valid) << key.Code;
    EXPECT_EQ(key.KeyStatus, c.status_after) << key.Code;
  }
  EXPECT_FALSE(Box().CheckValidity(nullptr));
}

TEST_F(KeyBox, PresenceLapsesOnTheFirstAccessAfterItsExpiry) {
  TNodAttribZone* zone = NewZone("Hall");
  TEKeyRecord& key = Key("1111");
  folder->SetPresence(key, uint32_t(zone->NodId()), 77, kPresenceEntry);
  // SetPresence does not set an expiry, so the test sets one by hand.
  key.PresenceExpiry = UTCNow() + 5;
  // Cleared so that the full set of change bits seen at the end can only come from the lapse, not
  // from the entry above.
  key.ChangeBits = 0;
  EXPECT_EQ(folder->CountInZone(), 1);
  // After 4 seconds the expiry is still one second ahead and the presence holds. One more second
  // makes the clock equal to it, which is enough to lapse.
  Seconds(4);
  EXPECT_EQ(Box().GetKey(key.Slot)->PresenceZone, uint32_t(zone->NodId()));
  Seconds(1);
  // Time alone changes nothing in the record; this GetKey call cancels the presence.
  const TEKeyRecord* after = Box().GetKey(key.Slot);
  EXPECT_EQ(after->PresenceZone, 0u);
  EXPECT_EQ(after->PresenceMode, kPresenceCancelled);
  EXPECT_EQ(after->PresenceExpiry, 0);
  EXPECT_EQ(after->ChangeBits, kAllChangeBits);
  EXPECT_TRUE(folder->PresenceChanged());
}

TEST_F(KeyBox, ACopyTakesTheTemplateButNotItsRolesCountOrPresence) {
  TEKeyRecord& model = Key("DUPKEY", "DKCAZ", {1, 2});
  // 29 letters plus the 8 of " (Copie)" make 37, so the cut at 31 leaves just " (" of the suffix.
  model.Label = std::string(29, 'L');
  model.KeyPIN = "1234";
  model.KeyUseCount = 9;
  model.KeyUseLimit = 20;
  model.PresenceZone = 5;
  TEKeyRecord* copy = Box().CopyKey("new card", model.Slot);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->Code, "NEWCARD");
  EXPECT_EQ(copy->Label, std::string(29, 'L') + " (");
  // The template holds all five roles; the copy loses D and K and keeps the other three.
  EXPECT_EQ(KeyApplicText(copy->KeyApplic), "dkCAZ");
  EXPECT_EQ(copy->KeyUseCount, 0u);
  EXPECT_EQ(copy->KeyUseLimit, 20u);
  EXPECT_EQ(copy->KeyPIN, "1234");
  // The status comes from the template and replaces the disabled one that AddKey gives a new key.
  EXPECT_EQ(copy->KeyStatus, kKeyEnabled);
  EXPECT_EQ(copy->PresenceZone, 0u);
  EXPECT_EQ(copy->LastUse, UTCNow());
  EXPECT_NE(copy->Slot, model.Slot);
  // Slot 999 holds no key, so the copy fails before anything is added for "OTHER".
  EXPECT_EQ(Box().CopyKey("OTHER", 999), nullptr);
}

TEST_F(KeyBox, AFullStoreAddsNothing) {
  TEKeyBox small(2);
  EXPECT_NE(small.AddKey("A1", 0, false), nullptr);
  EXPECT_NE(small.AddKey("A2", 0, false), nullptr);
  EXPECT_EQ(small.AddKey("A3", 0, false), nullptr);
  // With both slots taken an unknown code has nowhere to go, while the known "A2" below is found
  // without needing a free slot.
  EXPECT_EQ(small.FindOrAddKey("A3", 0), nullptr);
  EXPECT_NE(small.FindOrAddKey("A2", 0), nullptr);
  EXPECT_EQ(Box().Capacity(), kKeyStoreCapacity);
}

TEST_F(KeyBox, PurgeFreesObsoleteKeysAndLowersTheHighWater) {
  Key("A1");
  Key("A2").KeyStatus = kKeyObsolete;
  Key("A3").KeyStatus = kKeyObsolete;
  EXPECT_EQ(Box().HighWater(), 3);
  EXPECT_EQ(Box().CountObsolete(), 2);
  // Slots 2 and 3 are freed together and Recount brings the high water from 3 down to 1. A second
  // purge finds nothing obsolete and returns false.
  EXPECT_TRUE(Box().PurgeObsolete());
  EXPECT_FALSE(Box().PurgeObsolete());
  EXPECT_EQ(Box().HighWater(), 1);
  EXPECT_EQ(Box().Count(), 1);
  EXPECT_EQ(Box().CountEnabled(), 1);
}

TEST_F(KeyBox, ALeavingZoneCancelsThePresenceOfItsKeys) {
  TNodAttribZone* hall = NewZone("Hall");
  TNodAttribZone* yard = NewZone("Yard");
  TEKeyRecord& a = Key("A1");
  TEKeyRecord& b = Key("A2");
  folder->SetPresence(a, uint32_t(hall->NodId()), 1, kPresenceStd);
  folder->SetPresence(b, uint32_t(yard->NodId()), 1, kPresenceStd);
  // A nonzero last use makes its reset to 0 visible. The key in the yard has another zone id and
  // must keep its presence.
  a.LastUse = 5;
  // Through the tree's interface, as the zone's CancelKey does.
  ASSERT_NE(ZoneKeys(), nullptr);
  ZoneKeys()->CancelZoneKeys(hall);
  EXPECT_EQ(a.PresenceZone, 0u);
  EXPECT_EQ(a.LastUse, 0);
  EXPECT_EQ(b.PresenceZone, uint32_t(yard->NodId()));
}

}  // namespace
}  // namespace keys_test

namespace keys_test {
namespace {

// The key base as the remote badge commands reach it: the tree's interface,
// filled by the key folder.
TEST_F(KeyBox, TheBadgeCommandsReachTheStoreThroughTheTreesInterface) {
  TUserKeyRecords* base = UserKeyRecords();
  ASSERT_NE(base, nullptr);
  EXPECT_TRUE(base->HasKeyBase());
  EXPECT_EQ(base->KeyCapacity(), kKeyStoreCapacity);
  // Cleaning turns the text into "BADGE1", and an empty store hands out slot 1 first.
  const int32_t position = base->AddEnabledKey(" badge 1");
  ASSERT_EQ(position, 1);
  EXPECT_EQ(base->FindKeyPosition("BADGE1"), 1);
  TKeyBadgeWrite w;
  w.Label = "Front door";
  w.Groups = groups_test::SetOf({1, 2, 3, 40});
  w.Applic = "dkcAz";
  w.Kind = "Dallas";
  w.UseLimit = 2;
  EXPECT_TRUE(base->WriteKey(position, w));
  TKeyBadge b;
  ASSERT_TRUE(base->ReadKey(position, b));
  EXPECT_EQ(b.Code, "BADGE1");
  EXPECT_EQ(b.Label, "Front door");
  EXPECT_EQ(b.Applic, "dkcAz");
  EXPECT_EQ(b.Kind, "Dallas");
  EXPECT_EQ(b.Status, "Enabled");
  // Runs of neighbouring groups are joined, so 1, 2, 3 and 40 read as "1-3;40;".
  EXPECT_EQ(AttribSetText(b.Groups, 1000, false), "1-3;40;");
  // A key at its use limit is not enabled again.
  Box().GetKey(position)->KeyUseCount = 2;
  TKeyBadgeWrite status;
  // Status 3 disables the key first. The request for status 2 is then refused because the count of
  // 2 has reached the limit of 2, so the key stays disabled.
  status.Status = 3;
  base->WriteKey(position, status);
  status.Status = 2;
  base->WriteKey(position, status);
  EXPECT_EQ(Box().GetKey(position)->KeyStatus, kKeyDisabled);
  status.Status = 9;  // clamped to obsolete
  base->WriteKey(position, status);
  EXPECT_EQ(Box().GetKey(position)->KeyStatus, kKeyObsolete);
  // An obsolete key still occupies its slot and can be deleted; once the slot is free, ReadKey
  // finds no record there.
  EXPECT_TRUE(base->DeleteKey(position));
  EXPECT_FALSE(base->ReadKey(position, b));
  // One key is added again so that ClearKeys has something to remove.
  base->AddEnabledKey("OTHER");
  base->ClearKeys();
  EXPECT_EQ(Box().Count(), 0);
}

}  // namespace
}  // namespace keys_test
