// Key lists and legacy records: round trips in both forms, the header, the
// last line without CR, "[CLEAR]", PINs only on request, and the store
// saved with the structure and loaded back.
#include "terminals/keys/key_list.h"

#include <gtest/gtest.h>

#include "kernel/lib/date_text.h"
#include "terminals/keys/keys_test_fixture.h"

namespace keys_test {
namespace {

// Fill and Dump work as a pair: Fill sets up keys that differ in each saved field, and Dump turns
// a store into text, so a whole store is compared with one string equality.
class KeyList : public KeysFixture {
 protected:
  // A few keys covering every field.
  void Fill() {
    TEKeyRecord& a = Key("A0001", "CAZ", {1, 2, 3, 7});
    a.KeyPIN = "0042";
    a.GMTBirthTime = EncodeSecs(2024, 5, 6, 7, 8, 9);
    a.GMTDeadTime = EncodeSecs(2030, 1, 2, 3, 4, 5);
    a.KeyUseCount = 4;
    a.KeyUseLimit = 10;
    a.KeyKind = kKeyKindWiegand;
    TEKeyRecord& b = Key("B0002", "D", {0});
    b.KeyStatus = kKeyNew;
    b.KeyKind = kKeyKindAssaAbloy;
    TEKeyRecord& c = Key("C0003", "", {});
    c.KeyStatus = kKeyDisabled;
    c.KeyKind = kKeyKindIso2;
    // Added last on purpose: the tests drop this key from a dump by erasing from "D0004" to the
    // end of the text.
    Key("D0004").KeyStatus = kKeyObsolete;
  }
  // Every saved field of every key in use, one line each.
  static std::string Dump(TEKeyBox& box) {
    std::string out;
    for (int32_t slot = 1; slot <= box.HighWater(); ++slot) {
      const TEKeyRecord* k = box.GetKey(slot);
      if (k == nullptr) continue;
      // Groups are written up to number 999 and the PIN is included, so a lost group or PIN shows
      // up as a difference between two dumps.
      out += k->Code + "|" + k->Label + "|" + AttribSetText(k->Groups, 1000, false) + "|" +
             std::to_string(k->GMTBirthTime) + "|" + std::to_string(k->GMTDeadTime) + "|" +
             std::to_string(k->KeyUseCount) + "|" + std::to_string(k->KeyUseLimit) + "|" +
             std::to_string(k->KeyStatus) + "|" + std::to_string(k->KeyKind) + "|" +
             std::to_string(k->KeyApplic) + "|" + k->KeyPIN + "\n";
    }
    return out;
  }
  static std::string Without(std::string dump, const std::string& what) {
    for (size_t at; (at = dump.find(what)) != std::string::npos;) dump.erase(at, what.size());
    return dump;
  }
};

TEST_F(KeyList, ExportThenImportGivesTheSameKeysInBothForms) {
  Fill();
  for (bool semicolon : {false, true}) {
    TKeyListOptions out;
    out.Semicolon = semicolon;
    out.WithPins = true;
    const std::string text = ExportKeyList(Box(), out);
    // A fresh store, so each key found in it afterwards can have come from the text alone.
    TEKeyBox empty(100);
    TKeyImportOptions in;
    in.Semicolon = semicolon;
    EXPECT_TRUE(ImportKeyList(empty, text, in));
    // Obsolete keys are not carried.
    std::string expected = Dump(Box());
    // Erases to the end of the dump, not just one line; this holds as long as the obsolete key has
    // the highest slot.
    expected.erase(expected.find("D0004"));
    EXPECT_EQ(Dump(empty), expected) << text;
  }
}

TEST_F(KeyList, GroupsAreWrittenAsRangesAndTheHeaderComesFirst) {
  Key("A0001", "A", {1, 2, 3, 7});
  TKeyListOptions options;
  const std::string tab = ExportKeyList(Box(), options);
  EXPECT_EQ(tab.substr(0, tab.find("\r\n")),
            "Code\tLibell\xE9\tGroupe\tGMTBirthTime\tGMTDeadTime\tKeyUseCount\tKeyUseLimit\t"
            "KeyStatus\tKeyKind\tKeyApplic\tKeyPIN\tKeyOwner");
  // The literal is split after \xE9 because a hex escape takes every hex digit that follows, and
  // the "f" of "fini" is one.
  EXPECT_NE(tab.find("[A0001]\tLabel A0001\t1-3;7;\t20000101000000\t20000101000000\t0\t0\t"
                     "Enabled\tInd\xE9" "fini\tdkcAz\t\t\r\n"),
            std::string::npos)
      << tab;
  options.Semicolon = true;
  EXPECT_NE(ExportKeyList(Box(), options).find(";1-3|7|;"), std::string::npos);
}

TEST_F(KeyList, PinsLeaveOnlyWhenAskedAndAnEmptyPinFieldKeepsThePin) {
  Key("A0001").KeyPIN = "1234";
  const std::string plain = ExportKeyList(Box(), TKeyListOptions{});
  EXPECT_EQ(plain.find("1234"), std::string::npos);
  TKeyListOptions with;
  with.WithPins = true;
  EXPECT_NE(ExportKeyList(Box(), with).find("\t1234\t"), std::string::npos);
  // Importing the list without PINs over the store keeps the PIN.
  ImportKeyList(Box(), plain, TKeyImportOptions{});
  EXPECT_EQ(Box().GetKey(1)->KeyPIN, "1234");
}

TEST_F(KeyList, LinesAreReadToTheLastOneEvenWithoutItsCR) {
  // The header is skipped by its fourth field, so the spelling of the first three captions does
  // not matter. The lines also stop at different fields, which leaves the remaining ones empty.
  const std::string text =
      "Code\tLibellé\tGroupe\tGMTBirthTime\r\n"
      "[ab 12]\tFirst\t\r\n"
      "[X9]\tShort code: too short once the brackets go\r\n"
      "[LAST1]\tNo CR";
  EXPECT_TRUE(ImportKeyList(Box(), text, TKeyImportOptions{}));
  // The three keys are AB12, X9 and LAST1: "[X9]" is four characters with its brackets, and
  // ImportLine drops codes of two or fewer.
  EXPECT_EQ(Box().Count(), 3);
  ASSERT_NE(Box().FindExact("AB12", 0), nullptr);
  EXPECT_EQ(Box().FindExact("AB12", 0)->Label, "First");
  ASSERT_NE(Box().FindExact("LAST1", 0), nullptr);
  EXPECT_EQ(Box().FindExact("LAST1", 0)->Label, "No CR");
  // Imported keys are disabled unless the list says otherwise.
  EXPECT_EQ(Box().FindExact("LAST1", 0)->KeyStatus, kKeyDisabled);
}

TEST_F(KeyList, AClearLineEmptiesTheStoreOnlyWhereAllowed) {
  Key("OLD1");
  const std::string text = "[OLD2]\r\n[CLEAR]\r\n[NEW1]\r\n";
  TKeyImportOptions network;
  network.AllowClear = false;
  ImportKeyList(Box(), text, network);
  EXPECT_NE(Box().FindExact("OLD1", 0), nullptr);
  // Not obeyed, the line is the key CLEAR, which a list writes back so.
  EXPECT_NE(Box().FindExact("CLEAR", 0), nullptr);
  // OLD1 from the store plus OLD2, CLEAR and NEW1 from the text.
  EXPECT_EQ(Box().Count(), 4);
  EXPECT_NE(ExportKeyList(Box(), TKeyListOptions{}).find("\r\n[CLEAR]\t"), std::string::npos);
  ImportKeyList(Box(), text, TKeyImportOptions{});
  EXPECT_EQ(Box().FindExact("OLD1", 0), nullptr);
  EXPECT_EQ(Box().FindExact("OLD2", 0), nullptr);
  EXPECT_NE(Box().FindExact("NEW1", 0), nullptr);
  // The same text now empties the store at its second line, taking OLD1 and the OLD2 just read
  // with it; NEW1 comes after and stays.
  EXPECT_EQ(Box().Count(), 1);
}

TEST_F(KeyList, GroupRangesAreClampedAndBoundedWhenRead) {
  // A reversed range keeps its first number, so "5-3" gives 5; "998-2000" stops at 999; "1000" and
  // the range starting at 12345678901 give nothing.
  ImportKeyList(Box(), "[K001]\t\t5-3;998-2000;1000;12345678901-2;\t\r\n", TKeyImportOptions{});
  const TEKeyRecord* key = Box().FindExact("K001", 0);
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(AttribSetText(key->Groups, 1000, false), AttribSetText(groups_test::SetOf({5, 998, 999}), 1000, false));
}

// Builds one record with the offsets ImportKeyRecords reads: code at 0, label at 32, groups at 64,
// limit at 204, then status, kind and roles. Bytes not set stay 0, so both times and the use count
// are 0. Code and label must fit their 32-byte fields, count byte included.
std::string Legacy(std::string_view code, std::string_view label, uint8_t status, uint8_t kind,
                   uint8_t roles, uint32_t limit) {
  std::string r(kLegacyKeyRecordSize, '\0');
  r[0] = char(code.size());
  r.replace(1, code.size(), code);
  r[32] = char(label.size());
  r.replace(33, label.size(), label);
  // Bit n of the first byte stands for group n: 0x06 is binary 110, so bits 1 and 2.
  r[64] = 0x06;  // groups 1 and 2
  for (int i = 0; i < 4; ++i) r[size_t(204 + i)] = char((limit >> (8 * i)) & 0xFF);
  r[208] = char(status);
  r[209] = char(kind);
  r[210] = char(roles);
  return r;
}

TEST_F(KeyList, LegacyRecordsAreReadAfterAZeroWord) {
  // The four bytes of "tail" are less than a record and must be passed over without making the
  // import fail.
  const std::string stream = std::string(2, '\0') + Legacy("R1", "Old one", 2, 3, 8, 5) +
                             Legacy("R2", "Old two", 3, 1, 0, 0) + "tail";
  EXPECT_TRUE(ImportKeyRecords(Box(), stream));
  ASSERT_EQ(Box().Count(), 2);
  // Asked with kind 0, the lookup is expected to find a key stored with kind 3.
  const TEKeyRecord* r1 = Box().FindExact("R1", 0);
  ASSERT_NE(r1, nullptr);
  EXPECT_EQ(r1->Label, "Old one");
  EXPECT_EQ(r1->KeyStatus, kKeyEnabled);
  EXPECT_EQ(r1->KeyKind, kKeyKindDallas);
  EXPECT_EQ(r1->KeyApplic, kKeyRolePassage);
  EXPECT_EQ(r1->KeyUseLimit, 5u);
  EXPECT_EQ(AttribSetText(r1->Groups, 1000, false), AttribSetText(groups_test::SetOf({1, 2}), 1000, false));
  // The length is given because the second byte is a NUL, which would end a plain literal. The
  // non-zero word refuses the stream before a record is read, so the count stays 2.
  EXPECT_FALSE(ImportKeyRecords(Box(), std::string("\x01\x00", 2) + Legacy("R3", "", 2, 0, 0, 0)));
  EXPECT_EQ(Box().Count(), 2);
  EXPECT_TRUE(ImportKeyRecords(Box(), ""));
}

TEST_F(KeyList, AUserBlockHandsItsKeyRecordsToTheStore) {
  ASSERT_NE(UserKeyRecords(), nullptr);
  const std::string stream = std::string(2, '\0') + Legacy("U1", "From a user", 2, 0, 0, 0);
  UserKeyRecords()->KeyRecordStream(nullptr, reinterpret_cast<const uint8_t*>(stream.data()),
                                    uint32_t(stream.size()));
  EXPECT_NE(Box().FindExact("U1", 0), nullptr);
}

TEST_F(KeyList, TheStoreIsSavedWithTheStructureWithItsPinsAndLoadedBack) {
  Fill();
  const std::string before = Dump(Box());
  auto stream = Save(folder);
  // Read outside a save, the property carries no PIN.
  TVODRecord rec;
  ASSERT_TRUE(folder->GetProperty(kKeyFolderPropExport, rec));
  EXPECT_EQ(ValueAsBLOB(rec)->View().find("0042"), std::string::npos);
  // Emptied first, so the keys compared below can have come from the saved stream alone.
  Box().Clear();
  Load(folder, *stream);
  std::string expected = before;
  expected.erase(expected.find("D0004"));
  EXPECT_EQ(Dump(Box()), expected);
  EXPECT_EQ(Box().FindExact("A0001", 0)->KeyPIN, "0042");
}

}  // namespace
}  // namespace keys_test
