// The generic node page: what it shows, and which posts change values.

#include "web/toolkit/node_page.h"

#include <gtest/gtest.h>

#include <string>

#include "tree/system/system_test_fixture.h"
#include "tree/values/typed_props.h"
#include "web/toolkit/html_session_store.h"
#include "web/toolkit/token_store_test_support.h"
#include "web/toolkit/html_text.h"
#include "web/toolkit/page_test_support.h"

namespace {

using TTokenStore = page_test::TTokenStore;

using page_test::PageFixture;

using page_test::kTestSession;
using page_test::kTestToken;

// Sessions by id: session 7 has the token above.

enum : int32_t {
  // The indices start at 1 because WriteGenericNodePage passes over children whose PropertyIndex
  // is below 1, and because slot 0 of the name table in PropertyName is empty. A new property
  // needs an entry here, a declaration in Action, and a name and a wider bound in PropertyName.
  kOwnerLong = 1,
  kOwnerText = 2,
  kOwnerGuarded = 3,
  kOwnerReadOnly = 4,
  kOwnerFlag = 5
};

// A page node whose properties cover the cases of the access rules: plain settable values, one
// with a higher edit level than its node, one that cannot be set, and a flag.
class TPageOwner : public TNodMajor {
  BRIXY_NOD_CLASS(TPageOwner)

 public:
  void Action(int action) override {
    TNodMajor::Action(action);
    // The base class handles every action first; the properties are declared on creation alone, so
    // that a later action does not declare them again.
    if (action != kActCreate) return;
    DeclareProperty(kOwnerLong, TNodPropLong::StaticClass(), 0xB5, 0);
    DeclareProperty(kOwnerText, TNodPropString::StaticClass(), 0xB5, 0);
    // Level 4 lies above the owner's edit level of 2, so a user of level 3 may edit the page but
    // not this property.
    DeclareProperty(kOwnerGuarded, TNodPropLong::StaticClass(), 0xB5, 0)->SetEditLevel(4);
    // The third argument differs from the other declarations in bit 0x20 alone (0x95 against
    // 0xB5). The tests expect this property to get no editor and to ignore a post.
    DeclareProperty(kOwnerReadOnly, TNodPropLong::StaticClass(), 0x95, 0);
    DeclareProperty(kOwnerFlag, TNodPropBoolean::StaticClass(), 0xB5, 0);
  }
  TNodName PropertyName(int32_t index) const override {
    static const char* const names[] = {"", "Long", "Text", "Guarded", "ReadOnly", "Flag"};
    // The bound keeps the index inside the six-entry table; index 0 and anything out of range give
    // an empty name.
    return index >= 1 && index <= 5 ? names[index] : "";
  }

 protected:
  TPageOwner() = default;
};
inline BRIXY_NOD_CLASS_DEFINE(TPageOwner, TNodMajor)

class NodePageTest : public PageFixture {
 protected:
  void SetUp() override {
    // The base fixture goes first, because folder and page are used right below.
    PageFixture::SetUp();
    SetWebSessionStore(&store);
    owner = folder->AddChild(TPageOwner::StaticClass(), "Owner", true);
    // View level 1 and edit level 2 leave a level that sees the page without editing it. The tests
    // rely on that gap and on the start values 5, "old" and 1.
    owner->SetViewLevel(1);
    owner->SetEditLevel(2);
    owner->PropertyNode(kOwnerLong)->SetLong(5);
    owner->PropertyNode(kOwnerText)->SetText("old");
    owner->PropertyNode(kOwnerGuarded)->SetLong(1);
    page->SessionId = kTestSession;
    page->UserLevel = 4;
  }
  // The store is a member of this fixture, so its pointer is withdrawn before the fixture goes.
  // The default page is reset too, because EveryNodeReachesTheGenericPageOnceInstalled expects to
  // start without one.
  void TearDown() override {
    SetWebSessionStore(nullptr);
    SetDefaultNodePage(nullptr);
    PageFixture::TearDown();
  }
  // Sends the body as a request of the method and gives the page.
  std::string Request(uint8_t method, const std::string& body) {
    // The body and the answer share one buffer, so the order matters: the body is written and
    // scanned before WriteGenericNodePage reads its pairs and replaces them with the page. Level,
    // session and CanEdit are not set here; they stay as the test left them.
    page->TBuffer::Clear();
    page->WriteMarkup(body);
    page->Method = method;
    page->ScanRequest();
    WriteGenericNodePage(*owner, *page);
    return Out();
  }
  std::string Path(int32_t n) const { return owner->PropertyNode(n)->FullPath(); }
  // The value goes in as given, so a caller writes it already percent-encoded. The closing "&"
  // lets pairs be joined by plain concatenation.
  std::string Post(int32_t n, const std::string& value) const { return Path(n) + "=" + value + "&"; }
  // The key has no leading ':', so ApplyPostedValues passes over this pair; the token is checked
  // separately, before any value is applied.
  std::string Token(const char* token = kTestToken) const {
    return "VTOK=" + std::string(token) + "&";
  }
  int32_t Long(int32_t n) const { return owner->PropertyNode(n)->AsLong(); }

  TTokenStore store;
  TNod* owner = nullptr;
};

TEST_F(NodePageTest, GetShowsNameClassValuesAndEditors) {
  const std::string out = Request(kHttpGet, "");
  EXPECT_NE(out.find("Owner"), std::string::npos);
  EXPECT_NE(out.find("TPageOwner"), std::string::npos);  // a class without label shows its name
  EXPECT_NE(out.find("<form method=\"post\" action=\"/VSID0000000007/brix/Folder1/Owner\">"
                     "<input type=\"hidden\" name=\"VTOK\" value=\"" +
                     std::string(kTestToken) + "\">"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("name=\"" + Path(kOwnerLong) + "\" value=\"5\""), std::string::npos);
  EXPECT_NE(out.find("name=\"" + Path(kOwnerText) + "\" value=\"old\""), std::string::npos);
  EXPECT_NE(out.find("name=\"" + Path(kOwnerGuarded) + "\""), std::string::npos);
  // A property that is not settable shows its value as text.
  EXPECT_EQ(out.find("name=\"" + Path(kOwnerReadOnly) + "\""), std::string::npos);
  EXPECT_NE(out.find("Ip.name='BP_1'"), std::string::npos);  // the record button
  EXPECT_NE(out.find("</form>"), std::string::npos);
  EXPECT_NE(out.find("</body></html>"), std::string::npos);
}

TEST_F(NodePageTest, ALowerUserSeesValuesWithoutEditors) {
  page->UserLevel = 3;  // reaches the owner (2) but not Guarded (4)
  std::string out = Request(kHttpGet, "");
  EXPECT_NE(out.find("name=\"" + Path(kOwnerLong) + "\""), std::string::npos);
  EXPECT_EQ(out.find("name=\"" + Path(kOwnerGuarded) + "\""), std::string::npos);

  // Level 1 still reaches the view level of 1, so the page is written, but MayChange fails for the
  // owner. That turns CanEdit off for the whole page, and the value 5 appears as plain text.
  page->UserLevel = 1;  // below the edit level: text only, no button
  out = Request(kHttpGet, "");
  EXPECT_EQ(out.find("name=\"" + Path(kOwnerLong) + "\""), std::string::npos);
  EXPECT_NE(out.find("<nobr>5</nobr>"), std::string::npos);
  EXPECT_EQ(out.find("BP_1"), std::string::npos);
}

TEST_F(NodePageTest, PostsChangeValuesOnlyWithTokenAndLevel) {
  struct Case {
    const char* what;
    uint8_t method;
    uint8_t level;
    // When false, the pair is left out of the body altogether and token_text is unused.
    bool token;
    const char* token_text;
    bool changes;
  } cases[] = {
      {"GET with the pairs", kHttpGet, 4, true, kTestToken, false},
      {"POST without token", kHttpPost, 4, false, kTestToken, false},
      {"POST with a wrong token", kHttpPost, 4, true, "0123456789abcdef0123456789abcdee", false},
      {"POST with a cut token", kHttpPost, 4, true, "0123456789abcdef", false},
      {"POST by a user below the edit level", kHttpPost, 1, true, kTestToken, false},
      {"POST with token and level", kHttpPost, 4, true, kTestToken, true},
  };
  for (const Case& c : cases) {
    // Both values are put back before each case, so a change made by one case cannot pass for the
    // result of the next.
    owner->PropertyNode(kOwnerLong)->SetLong(5);
    owner->PropertyNode(kOwnerText)->SetText("old");
    page->UserLevel = c.level;
    // "new%20t" must arrive decoded as "new t". BP_1 stands for the pressed button; it names no
    // node and must not disturb the other pairs.
    std::string body = Post(kOwnerLong, "9") + Post(kOwnerText, "new%20t") + "BP_1=&";
    if (c.token) body = Token(c.token_text) + body;
    Request(c.method, body);
    EXPECT_EQ(Long(kOwnerLong), c.changes ? 9 : 5) << c.what;
    EXPECT_EQ(owner->PropertyNode(kOwnerText)->AsText(), c.changes ? "new t" : "old") << c.what;
  }
}

TEST_F(NodePageTest, APostSetsOnlyWhatTheUserMayEditBelowThePage) {
  page->UserLevel = 3;
  // Each pair is judged by itself, so the three refused ones do not stop the accepted one. With
  // level 3 the owner's 2 is reached and Long becomes 9, while Guarded asks for 4.
  Request(kHttpPost, Token() + Post(kOwnerLong, "9") + Post(kOwnerGuarded, "9") +
                         Post(kOwnerReadOnly, "9") + number->FullPath() + "=77&");
  EXPECT_EQ(Long(kOwnerLong), 9);
  EXPECT_EQ(Long(kOwnerGuarded), 1);   // its own edit level is 4
  EXPECT_EQ(Long(kOwnerReadOnly), 0);  // not settable
  EXPECT_EQ(number->AsLong(), 42);  // outside the page node

  // Without a session there is no token to match.
  page->SessionId = 0;
  page->UserLevel = 4;
  // IsGenuinePost already fails on session 0, so the right token and level 4 do not help. Long
  // keeps the 9 from the first post, not the 5 of SetUp.
  Request(kHttpPost, Token() + Post(kOwnerLong, "11"));
  EXPECT_EQ(Long(kOwnerLong), 9);
}

// A property open from a lower level than its node is still a change of a
// page the user may not edit: CanEdit (the dispatcher's answer for the page
// node) is asked too, and no editor is offered.
TEST_F(NodePageTest, APropertyBelowItsNodesEditLevelNeedsTheRightOnThePage) {
  // The levels are reversed here: the node asks for 3, the property for 1, and the user has 2. The
  // user reaches the property's own level, yet the post is refused at the page node before any
  // pair is read.
  owner->SetEditLevel(3);
  owner->PropertyNode(kOwnerLong)->SetEditLevel(1);
  page->UserLevel = 2;
  page->CanEdit = false;  // 2 < the owner's 3, as the dispatcher sets it
  const std::string out = Request(kHttpPost, Token() + Post(kOwnerLong, "9"));
  EXPECT_EQ(Long(kOwnerLong), 5);
  EXPECT_EQ(out.find("name=\"" + Path(kOwnerLong) + "\""), std::string::npos) << out;

  // WriteGenericNodePage puts back the CanEdit it found, which was false, so it has to be raised
  // by hand along with the level; otherwise MayChange would still refuse the page node.
  page->CanEdit = true;
  page->UserLevel = 3;
  Request(kHttpPost, Token() + Post(kOwnerLong, "9"));
  EXPECT_EQ(Long(kOwnerLong), 9);
}

TEST_F(NodePageTest, AVariableEditsItsOwnValue) {
  number->SetViewLevel(0);
  page->TBuffer::Clear();
  page->WriteMarkup(Token() + number->FullPath() + "=7&");
  page->Method = kHttpPost;
  page->ScanRequest();
  // Request always writes the owner's page, so the steps are repeated here for number. The page
  // node itself counts as part of its subtree, which lets the post set its value.
  WriteGenericNodePage(*number, *page);
  EXPECT_EQ(number->AsLong(), 7);
  // Posted values are applied before the page is written, so the answer to the post already shows
  // 7.
  EXPECT_NE(Out().find("name=\"" + number->FullPath() + "\" value=\"7\""), std::string::npos);
}

TEST_F(NodePageTest, CheckBoxesPostTheirTwinValue) {
  Request(kHttpPost, Token() + Post(kOwnerFlag, "1"));
  EXPECT_TRUE(owner->PropertyNode(kOwnerFlag)->AsBoolean());
  // A property whose name is missing from the body is left alone, so clearing a flag takes an
  // explicit "0". Posting "1" first makes this a real change.
  Request(kHttpPost, Token() + Post(kOwnerFlag, "0"));
  EXPECT_FALSE(owner->PropertyNode(kOwnerFlag)->AsBoolean());
}

TEST_F(NodePageTest, NothingForAUserBelowTheViewLevelOrOutsideTheServedRoot) {
  owner->SetViewLevel(3);
  page->UserLevel = 2;
  // The body is not empty on purpose: a refused request must clear the buffer, or "a=1" would come
  // back as the answer.
  EXPECT_EQ(Request(kHttpGet, "a=1"), "");
  page->UserLevel = 4;
  // Level 4 is high enough, but the owner lies outside folder2. MayView fails, and the function
  // returns before it looks at the posted values, so Long stays 5.
  page->ServedRoot = folder2;
  EXPECT_EQ(Request(kHttpPost, Token() + Post(kOwnerLong, "9")), "");
  EXPECT_EQ(Long(kOwnerLong), 5);
}

TEST_F(NodePageTest, TextsAreEscaped) {
  owner->PropertyNode(kOwnerText)->SetText("\"><script>x</script>");
  // Below the edit level of 2 the value is written as text instead of into an editor, and that is
  // the output checked here.
  page->UserLevel = 1;
  const std::string out = Request(kHttpGet, "");
  EXPECT_EQ(out.find("<script>x"), std::string::npos);
  EXPECT_NE(out.find("&quot;&gt;&lt;script&gt;x&lt;/script&gt;"), std::string::npos);
}

TEST_F(NodePageTest, EveryNodeReachesTheGenericPageOnceInstalled) {
  page->TBuffer::Clear();
  owner->HtmlPage(*page);
  EXPECT_EQ(Out(), "");  // no default page yet
  InstallGenericNodePage();
  owner->HtmlPage(*page);
  EXPECT_NE(Out().find("name=\"" + Path(kOwnerLong) + "\""), std::string::npos);
}

// The System node's "Identity" through its page: shown, posted, kept.
class SystemPageTest : public system_test::SystemFixture {
 protected:
  void SetUp() override {
    SystemFixture::SetUp();
    // The language is fixed because the test looks for the English row label "Identity".
    SetLanguage(kLangEnglish);
    SetWebSessionStore(&store);
    page.ServedRoot = root.get();
    page.SessionId = kTestSession;
    page.UserLevel = 4;
    page.CanEdit = true;  // as the dispatcher sets it for level 4
  }
  void TearDown() override {
    SetWebSessionStore(nullptr);
    ClearScriptSlots();
    SystemFixture::TearDown();
  }
  std::string Request(uint8_t method, const std::string& body) {
    page.Clear();
    page.WriteMarkup(body);
    page.Method = method;
    page.ScanRequest();
    WriteGenericNodePage(*system, page);
    // The result is a copy, since the next request clears the buffer.
    return std::string(page.View());
  }

  TTokenStore store;
  THTMLBuffer page;
};

TEST_F(SystemPageTest, IdentityIsShownChangedAndKept) {
  const std::string path = Sys(kSysPropIdentity)->FullPath();
  std::string out = Request(kHttpGet, "");
  EXPECT_NE(out.find(">Identity</nobr>"), std::string::npos) << out;
  EXPECT_NE(out.find("name=\"" + path + "\""), std::string::npos) << out;

  Request(kHttpPost, "VTOK=" + std::string(kTestToken) + "&" + path + "=Pump%20North&BP_1=");
  // Reading through StationTexts shows that the post reached the station's identity and not just
  // the page.
  EXPECT_EQ(StationTexts().Identity(), "Pump North");
  // A fresh GET carries no posted value, so the name it shows must come from the node.
  out = Request(kHttpGet, "");
  EXPECT_NE(out.find("name=\"" + path + "\" value=\"Pump North\""), std::string::npos) << out;
}

}  // namespace

namespace {

// KILL in the query deletes only on a POST carrying the session's token, by a
// user who may edit the node and its parent, and never the page's own branch.
TEST_F(NodePageTest, KillQueryDeletesOnlyByTokenedPost) {
  struct Case {
    const char* what;
    uint8_t method;
    bool token;
    int level;
    bool ancestor;  // kill the page node's own folder
    bool deleted;
  } const cases[] = {
      {"GET with the token", kHttpGet, true, 4, false, false},
      {"POST without token", kHttpPost, false, 4, false, false},
      {"POST by a user below the edit level", kHttpPost, true, 1, false, false},
      {"POST of the page's own folder", kHttpPost, true, 4, true, false},
      {"POST with token and level", kHttpPost, true, 4, false, true},
  };
  for (const Case& c : cases) {
    // The victim is made anew for each case, because the accepted one deletes it. It sits in
    // folder2, outside the branch of the page node used in the ordinary cases.
    TNod* victim = folder2->AddChild(TNodVarLong::StaticClass(), "Victim", false);
    ASSERT_NE(victim, nullptr);
    victim->SetEditLevel(2);
    // In the ancestor case the page node is the owner and the target is its parent folder, so the
    // deletion would take the page node with it.
    page->PageNode = c.ancestor ? owner : folder;
    const TNod* target = c.ancestor ? folder : victim;
    page->TBuffer::Clear();
    if (c.token) page->WriteMarkup(Token());
    page->Method = c.method;
    page->ScanRequest();
    page->UserLevel = uint8_t(c.level);
    page->QueryText = "KILL=" + target->WebPath();
    EXPECT_EQ(KillQueryNod(*page), c.deleted) << c.what;
    const bool gone = c.ancestor ? folder->ChildByName("Owner") == nullptr
                                 : folder2->ChildByName("Victim") == nullptr;
    EXPECT_EQ(gone, c.deleted) << c.what;
    // A refused case leaves its victim behind; it is freed so that the next case starts without a
    // child of that name.
    if (TNod* left = folder2->ChildByName("Victim")) TNod::Free(left);
  }
}

}  // namespace
