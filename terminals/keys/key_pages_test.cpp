// The key folder's pages as a browser reaches them: lists and key page in
// both languages, the PIN never sent back, every change a tokened post of a
// key manager, and exports with PINs only on request.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "kernel/lib/dictionary.h"
#include "terminals/keys/key_texts.h"
#include "terminals/keys/keys_test_fixture.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/token_store_test_support.h"

namespace keys_test {
namespace {

class KeyPages : public KeysFixture {
 protected:
  void SetUp() override {
    KeysFixture::SetUp();
    SetWebSessionStore(&store_);
  }
  void TearDown() override {
    SetWebSessionStore(nullptr);
    SetLanguage(kLangFrench);
    KeysFixture::TearDown();
  }

  // The page of a section for a user of that level; a body makes it a post.
  std::string Page(int32_t section, int level, std::string_view body = {},
                   std::string_view query = {}, std::string* download = nullptr) {
    THTMLBuffer page;
    page.ServedRoot = root.get();
    page.SessionId = 7;
    page.UserLevel = uint8_t(level);
    page.CanEdit = level >= folder->EditLevel();
    page.PageNode = folder;
    page.Arg = uint16_t(section);
    if (!query.empty()) page.SetQueryParam("ID", query);
    if (!body.empty()) {
      page.Method = kHttpPost;
      page.AppendStr(body);
      page.ScanRequest();
    }
    folder->HtmlPage(page);
    if (download != nullptr) *download = page.DownloadName;
    if (page.TableDepth == 0) page.EndPage();
    return std::string(page.View());
  }
  static std::string Token() {
    return std::string(kSessionTokenKey) + "=" + page_test::kTestToken;
  }

  page_test::TTokenStore store_{7};
};

TEST_F(KeyPages, ListsAndTheKeyPageInBothLanguagesWithoutThePin) {
  TEKeyRecord& key = Key("CARD1", "A", {1});
  key.KeyPIN = "8642";
  key.Label = "Alice";
  const struct {
    uint8_t lang;
    const char* tab;
    const char* pin_caption;
  } langs[] = {{kLangFrench, "Cl\xE9s&nbsp;activ\xE9" "es&nbsp;(1)", "Code&nbsp;de&nbsp;confirmation"},
               {kLangEnglish, "Keys&nbsp;activated&nbsp;(1)", "Confirmation&nbsp;code"}};
  for (const auto& l : langs) {
    SetLanguage(l.lang);
    const std::string list = Page(1, 2);
    EXPECT_NE(list.find(l.tab), std::string::npos) << list;
    EXPECT_NE(list.find("[CARD1]"), std::string::npos);
    const std::string key_page = Page(9, 4, {}, "1");
    EXPECT_NE(key_page.find(l.pin_caption), std::string::npos) << key_page;
    EXPECT_NE(key_page.find("Alice"), std::string::npos);
    EXPECT_EQ(key_page.find("8642"), std::string::npos) << key_page;
  }
}

TEST_F(KeyPages, StatusAndDeletionAreTokenedPostsOfAKeyManager) {
  TEKeyRecord& key = Key("CARD1");
  Page(11, 4);                   // a link: nothing
  Page(11, 4, "Go=1");           // no token: nothing
  Page(11, 1, Token() + "&Go=1");  // a viewer: nothing
  EXPECT_EQ(key.KeyStatus, kKeyEnabled);
  Page(11, 3, Token() + "&Go=1", "1");
  EXPECT_EQ(key.KeyStatus, kKeyDisabled);
  Page(11, 3, Token() + "&Go=1", "1");
  EXPECT_EQ(key.KeyStatus, kKeyEnabled);
  Page(12, 1, Token() + "&Go=1", "1");
  EXPECT_EQ(Box().Count(), 1);
  Page(12, 2, Token() + "&Go=1", "1");
  EXPECT_EQ(Box().Count(), 0);
}

// The key page lists the key's groups, each with its removal, and offers
// the others to add: tokened posts of a key manager to sections 13 and 14.
TEST_F(KeyPages, AKeysGroupsAreAddedAndRemovedByAKeyManagersTokenedPosts) {
  TEKeyRecord& key = Key("CARD1", "A", {1});
  const std::string slot = std::to_string(key.Slot);
  const std::string shown = Page(9, 2, {}, slot);
  EXPECT_NE(shown.find("EKey-14?ID=" + slot + "&amp;GROUPID=1\""), std::string::npos) << shown;
  EXPECT_NE(shown.find("EKey-13?ID=" + slot + "\""), std::string::npos);
  const std::string groups = shown.substr(shown.find("ekey-groups"));
  EXPECT_NE(groups.find("<option value=\"3\">"), std::string::npos);
  EXPECT_EQ(groups.find("<option value=\"1\">"), std::string::npos) << "already the key's";
  struct Case {
    int level;
    bool token;
    bool applies;
  };
  for (const Case& c : {Case{4, false, false}, Case{1, true, false}, Case{2, true, true}}) {
    SCOPED_TRACE(c.level);
    const std::string body = (c.token ? Token() + "&" : std::string()) + "Go=1&GROUPID=3";
    Page(13, c.level, body, slot);
    EXPECT_EQ(AttribSetHas(key.Groups, 3), c.applies);
  }
  // Out of range or not a number: nothing.
  Page(13, 2, Token() + "&Go=1&GROUPID=1000", slot);
  Page(13, 2, Token() + "&Go=1&GROUPID=x", slot);
  EXPECT_EQ(AttribSetText(key.Groups, kAttribMemberCount, false), "1;3;");
  Page(14, 1, Token() + "&Go=1&GROUPID=1", slot);
  EXPECT_TRUE(AttribSetHas(key.Groups, 1));
  Page(14, 2, Token() + "&Go=1&GROUPID=1", slot);
  EXPECT_FALSE(AttribSetHas(key.Groups, 1));
}

TEST_F(KeyPages, TheKeyPageRecordsItsFieldsAndKeepsAnUntypedPin) {
  TEKeyRecord& key = Key("CARD1", "A", {1});
  key.KeyPIN = "8642";
  const std::string fields = "KS=3&KL=Bob&KC=card+2&KP=&KK=3&KRC=1&KRZ=1&KU=7&KG=4-6%3B9&BP_5=1";
  Page(9, 1, Token() + "&" + fields, "1");  // not a key manager
  EXPECT_EQ(key.Label, "Label CARD1");
  Page(9, 2, Token() + "&" + fields, "1");
  EXPECT_EQ(key.KeyStatus, kKeyDisabled);
  EXPECT_EQ(key.Label, "Bob");
  EXPECT_EQ(key.Code, "CARD2");
  EXPECT_EQ(key.KeyPIN, "8642");
  EXPECT_EQ(key.KeyKind, kKeyKindDallas);
  EXPECT_EQ(KeyApplicText(key.KeyApplic), "dkCaZ");
  EXPECT_EQ(key.KeyUseLimit, 7u);
  EXPECT_EQ(AttribSetText(key.Groups, 1000, false), "4-6;9;");
  Page(9, 2, Token() + "&KP=0077&BP_5=1", "1");
  EXPECT_EQ(key.KeyPIN, "0077");
}

TEST_F(KeyPages, ExportsCarryPinsOnlyWhenAKeyManagerAsks) {
  TNodAttribZone* hall = NewZone("Hall");
  TEKeyRecord& key = Key("CARD1");
  key.KeyPIN = "8642";
  folder->SetPresence(key, uint32_t(hall->NodId()), 0, kPresenceStd);
  std::string name;
  std::string text = Page(7, 2, Token() + "&BP_25=1", {}, &name);
  EXPECT_NE(text.find("[CARD1]"), std::string::npos) << text;
  EXPECT_EQ(text.find("8642"), std::string::npos);
  EXPECT_NE(name.find(".txt"), std::string::npos) << name;
  text = Page(7, 2, Token() + "&WithPins=1&BP_26=1", {}, &name);
  EXPECT_NE(text.find(";8642;"), std::string::npos) << text;
  EXPECT_NE(name.find(".csv"), std::string::npos) << name;
  // The keys in a zone: a key manager's export too.
  name.clear();
  Page(7, 1, Token() + "&BP_27=1", {}, &name);
  EXPECT_EQ(name, "");
  text = Page(7, 2, Token() + "&BP_27=1", {}, &name);
  EXPECT_NE(text.find("[CARD1]"), std::string::npos);
  EXPECT_NE(name, "");
}

TEST_F(KeyPages, ManagementPurgesAndClearsOnTokenedPostsOnly) {
  Key("OLD1").KeyStatus = kKeyObsolete;
  Key("LIVE1");
  Page(7, 4, "BP_2=1");
  EXPECT_EQ(Box().Count(), 2);
  Page(7, 4, Token() + "&BP_2=1");
  EXPECT_EQ(Box().Count(), 1);
  Page(7, 4, Token() + "&BP_3=1");
  EXPECT_EQ(Box().Count(), 0);
}

TEST_F(KeyPages, TheTreeGivesWayToANoteAbove500Keys) {
  for (int n = 0; n < 500; ++n) Key("K" + std::to_string(1000 + n));
  // A key's item in the tree's script, its caption escaped for it.
  const std::string item = "Label\\x26nbsp;K1499";
  std::string tree = Page(10, 1);
  EXPECT_NE(tree.find(item), std::string::npos);
  EXPECT_EQ(tree.find("Arbre"), std::string::npos);
  Key("K2000");
  tree = Page(10, 1);
  EXPECT_NE(tree.find("Arbre&nbsp;d\xE9sactiv\xE9&nbsp;au&nbsp;del\xE0&nbsp;de&nbsp;500&nbsp;badges"),
            std::string::npos)
      << tree.substr(tree.find("ekey-tree"), 200);
  EXPECT_EQ(tree.find(item), std::string::npos);
}

// The folder's own page is two frames: the lists and, 200 pixels wide on
// the right, the slide frame with the keys' tree (its items open in the
// lists' frame, the key asked for selected) and the tree of the user groups
// (opening in the station's main frame). A key recorded from its page
// selects itself in the slide frame.
TEST_F(KeyPages, TheFolderIsTheListsBesideTheTreesOfKeysAndGroups) {
  const std::string frames = Page(0, 1);
  EXPECT_NE(frames.find("<frameset cols=\"*,200\""), std::string::npos) << frames;
  EXPECT_NE(frames.find("name=\"FrEKeyMain\""), std::string::npos);
  EXPECT_NE(frames.find("EKey-1\""), std::string::npos);
  EXPECT_NE(frames.find("name=\"FrEKeySlide\""), std::string::npos);
  EXPECT_NE(frames.find("EKey-10\""), std::string::npos);
  EXPECT_NE(frames.find("</frameset></html>"), std::string::npos);
  TEKeyRecord& key = Key("CARD9");
  key.Label = "Zoe";
  const std::string slot = std::to_string(key.Slot);
  const std::string tree = Page(10, 1, {}, slot);
  EXPECT_NE(tree.find("\"EKeyTree\""), std::string::npos) << tree;
  EXPECT_NE(tree.find("\"FrEKeyMain\""), std::string::npos);
  // The key's item: selected (the third flag), its caption and its page.
  const size_t at = tree.find("\tZoe\t/");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(tree.substr(at - 10, 1), "1") << tree.substr(at - 30, 60);
  EXPECT_NE(tree.find("EKey-9?ID=" + slot, at), std::string::npos);
  // The groups as far as the user may see them.
  const std::string installer = Page(10, 4);
  EXPECT_NE(installer.find(GetLangText(kTextGroupsSlide)), std::string::npos) << installer;
  EXPECT_NE(installer.find("\"WMain\""), std::string::npos);
  // The key recorded: the slide frame reloads with it selected.
  const std::string recorded = Page(9, 2, Token() + "&BP_5=1&KL=Zoe", slot);
  EXPECT_NE(recorded.find("parent.FrEKeySlide.location.replace("), std::string::npos) << recorded;
  EXPECT_NE(recorded.find("ID=" + slot + "\\x26Refr=1"), std::string::npos);
  // So does the page a toggle leads to.
  Page(11, 3, Token() + "&Go=1", slot);
  THTMLBuffer after;
  after.ServedRoot = root.get();
  after.SessionId = 7;
  after.UserLevel = 3;
  after.PageNode = folder;
  after.Arg = 1;
  after.SetQueryParam("Refr", "1");
  folder->HtmlPage(after);
  after.EndPage();
  EXPECT_NE(std::string(after.View()).find("parent.FrEKeySlide.location.replace("), std::string::npos);
}

// The lists search the code, legend and kind of their keys, and sort by a
// column's header, the other way on a second click.
TEST_F(KeyPages, ListsAreSearchedAndSortedByTheirColumns) {
  // The labels in the order the page shows them, and the page.
  auto listed = [&](std::string_view find, int32_t sort) {
    THTMLBuffer page;
    page.ServedRoot = root.get();
    page.SessionId = 7;
    page.UserLevel = 4;
    page.CanEdit = true;
    page.PageNode = folder;
    page.Arg = 1;
    if (!find.empty()) page.SetQueryParam("Find", find);
    if (sort != 0) page.SetQueryParam("Sort", std::to_string(sort));
    folder->HtmlPage(page);
    if (page.TableDepth == 0) page.EndPage();
    const std::string out(page.View());
    std::vector<std::pair<size_t, char>> at;
    for (const char* label : {"Carl", "Alice", "bob"})
      if (const size_t n = out.find(std::string(">") + label + "<"); n != std::string::npos)
        at.emplace_back(n, label[0]);
    std::sort(at.begin(), at.end());
    std::string order;
    for (const auto& [n, c] : at) order += c;
    return std::make_pair(order, out);
  };
  Key("0C03").Label = "Carl";
  Key("0A01").Label = "Alice";
  TEKeyRecord& bob = Key("0B02");
  bob.Label = "bob";
  bob.KeyKind = kKeyKindDallas;
  EXPECT_EQ(listed({}, 0).first, "CAb") << "in slot order";
  EXPECT_EQ(listed("dal", 0).first, "b") << "by kind";
  EXPECT_EQ(listed("CARL", 0).first, "C") << "by label, case ignored";
  EXPECT_EQ(listed("0a0", 0).first, "A") << "by code";
  EXPECT_EQ(listed({}, 3).first, "AbC") << "by label";
  EXPECT_EQ(listed({}, -3).first, "CbA");
  EXPECT_EQ(listed({}, 2).first, "AbC") << "by code";
  // "i": Alice by her label, Carl by his kind ("Indéfini").
  const auto [order, out] = listed("i", -3);
  EXPECT_EQ(order, "CA") << "searched, then sorted";
  // The label's header sorts the other way now, keeping the search.
  EXPECT_NE(out.find("EKey-1?Sort=3&amp;Find=i"), std::string::npos) << out;
}

TEST_F(KeyPages, CodesAreShownAndTypedInDecimalWhenAsked) {
  TEKeyRecord& key = Key("1A2B3C");
  const struct {
    int32_t index;
    int value;
  } settings[] = {{kKeyFolderPropCodeAsDec, 1}, {kKeyFolderPropSiteFChar, 1},
                  {kKeyFolderPropSiteLen, 2},   {kKeyFolderPropCodeFChar, 3},
                  {kKeyFolderPropCodeLen, 4}};
  for (const auto& setting : settings) folder->SetChildText(setting.index, std::to_string(setting.value));
  EXPECT_NE(Page(1, 2).find("[(D)26-11068]"), std::string::npos);
  EXPECT_NE(Page(9, 2, {}, "1").find("value=\"26-11068\""), std::string::npos);
  Page(9, 2, Token() + "&KC=26-11069&BP_5=1", "1");
  EXPECT_EQ(key.Code, "1A2B3D");
}

TEST_F(KeyPages, PreferencesAreKeyManagersPostsThroughTheFoldersProperties) {
  Page(7, 1, Token() + "&KSZ=0&DEC=1&BP_7=1");  // a viewer: nothing
  EXPECT_EQ(folder->ChildSmall(kKeyFolderPropKeySize), 4);
  Page(7, 2, Token() + "&KSZ=9&DEC=1&BP_7=1");
  EXPECT_EQ(folder->ChildSmall(kKeyFolderPropKeySize), 4);  // clamped to 0..4
  EXPECT_TRUE(folder->ChildBoolean(kKeyFolderPropCodeAsDec));
  EXPECT_EQ(Box().SignificantCode("AB1234567890123", true), "000234567890123");
  Page(7, 2, Token() + "&KSZ=1&SF=1&SL=2&BP_7=1");
  EXPECT_EQ(Box().KeySize(), 1);
  EXPECT_FALSE(folder->ChildBoolean(kKeyFolderPropCodeAsDec));
  EXPECT_EQ(folder->ChildSmall(kKeyFolderPropSiteLen), 2);
}

}  // namespace
}  // namespace keys_test
