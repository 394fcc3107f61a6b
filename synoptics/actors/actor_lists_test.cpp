// The list actors: the drop-down's items, choice and posting; the site list's
// sites by group, its per-session choice and what a post writes.
#include "synoptics/actors/actor_lists.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "kernel/lib/dictionary.h"
#include "resources/ress_test_fixture.h"
#include "synoptics/actors/actor_ids.h"
#include "synoptics/actors/actors_registry.h"
#include "tree/users/rights_set.h"
#include "web/gui/web_styles.h"
#include "web/toolkit/html_session_store.h"
#include "web/toolkit/html_buffer.h"

namespace {

using namespace ress_test;

// One session whose variables are kept.
struct TVarStore : TWebSessionStore {
  uint32_t OpenSession(TNodUser*) override { return 0; }
  bool EndSession(uint32_t) override { return false; }
  TNod* SessionOwner(uint32_t) const override { return nullptr; }
  int32_t SessionCreatedAt(uint32_t) const override { return 0; }
  bool HasSessionVar(uint32_t id, std::string_view name) const override {
    return id == 7 && vars.count(std::string(name)) != 0;
  }
  bool SetSessionVar(uint32_t id, std::string_view name, std::string_view value) override {
    if (id != 7) return false;
    vars[std::string(name)] = std::string(value);
    return true;
  }
  bool GetSessionVar(uint32_t id, std::string_view name, std::string& value) const override {
    auto it = vars.find(std::string(name));
    if (id != 7 || it == vars.end()) return false;
    value = it->second;
    return true;
  }
  bool DeleteSessionVar(uint32_t, std::string_view) override { return false; }
  std::string SessionToken(uint32_t) const override { return {}; }
  std::map<std::string, std::string> vars;
};

class ListActorsTest : public RessFixture {
 protected:
  void SetUp() override {
    RessFixture::SetUp();
    SetLanguage(kLangEnglish);
    RegisterSynopticActorClasses();
    SetWebSessionStore(&store);
    syn = brix->AddChild(TNodFolder::StaticClass(), "SYN_1", true);
    page.ServedRoot = root.get();
    page.PageNode = syn;
    page.UserLevel = 4;
    page.CanEdit = true;
    page.SessionId = 7;
    page.Clear();
  }
  void TearDown() override {
    SetWebSessionStore(nullptr);
    ClearScriptSlots();
    SetLanguage(kLangFrench);
    RessFixture::TearDown();
  }
  template <class T>
  T* Add(std::string_view name) {
    auto* actor = NodCast<T>(syn->AddChild(T::StaticClass(), name, true));
    actor->SetIndex(1);
    return actor;
  }
  std::string Content(TNodWebActeur* actor) {
    page.Clear();
    actor->RenderContent(page, kActModeView, TWebStyleRec{});
    return std::string(page.View());
  }
  static bool Has(const std::string& text, std::string_view part) {
    return text.find(part) != std::string::npos;
  }
  TNod* Site(std::initializer_list<int> groups, bool site = true) {
    TTestRess* r = site ? NewRess(TTestSite::StaticClass()) : NewRess();
    TAttribSet set;
    AttribSetClear(set);
    for (int g : groups) AttribSetInclude(set, g, true);
    r->GroupProperty()->StoreSet(set);
    return r;
  }

  TVarStore store;
  THTMLBuffer page;
  TNod* syn = nullptr;
};

TEST(DropDownItems, SplitIntoCaptionsAndTrimmedValues) {
  const struct {
    const char* text;
    std::vector<std::pair<std::string, std::string>> items;
  } cases[] = {
      {"", {}},
      {" Pump 1 = P1 ", {{" Pump 1 ", "P1"}}},
      {"A|B=2", {{"A", "A"}, {"B", "2"}}},
      {" Off |On=1=x|", {{" Off ", "Off"}, {"On", "1=x"}, {"", ""}}},
  };
  for (const auto& c : cases) {
    const auto items = SplitDropDownItems(c.text);
    ASSERT_EQ(items.size(), c.items.size()) << c.text;
    for (size_t i = 0; i < items.size(); ++i) {
      EXPECT_EQ(items[i].caption, c.items[i].first) << c.text;
      EXPECT_EQ(items[i].value, c.items[i].second) << c.text;
    }
  }
}

TEST_F(ListActorsTest, DropDownOffersItsItemsAndPostsItsChoice) {
  auto* list = Add<TNodWebActDropDownList>("L1");
  ASSERT_NE(list->PropertyNode(15), nullptr);
  EXPECT_EQ(list->PropertyNode(15)->GetName().Str(), "ItemList");
  list->PropertyNode(15)->SetText(" Pump 1 = P1 |Pump <2>=P2|Stop");
  list->SetChildText(16, "P2");
  std::string html = Content(list);
  // Captions keep their blanks (as the page writes them) and are escaped.
  EXPECT_TRUE(Has(html, "<option value=\"P1\">&nbsp;Pump&nbsp;1&nbsp;</option>")) << html;
  EXPECT_TRUE(Has(html, "<option value=\"P2\" selected>Pump&nbsp;&lt;2&gt;</option>")) << html;
  EXPECT_TRUE(Has(html, "style=\"width:150px;\"")) << html;
  EXPECT_TRUE(Has(html, "<option value=\"Stop\">Stop</option>")) << html;
  EXPECT_TRUE(Has(html, "id=\"C_00030001\"")) << html;
  // Posting on change only with AutoValid, which a new list has off.
  EXPECT_FALSE(Has(html, "onChange="));
  EXPECT_FALSE(Has(html, "disabled"));
  list->SetChildBoolean(14, true);
  list->SetChildBoolean(kActPropEnabled, false);
  html = Content(list);
  EXPECT_TRUE(Has(html, " onChange=\"document.WFORM.action='/VSID0000000007/brix/SYN_1-5?ITEM='+this.id; "
                        "document.WFORM.submit();\""))
      << html;
  EXPECT_TRUE(Has(html, " disabled=\"true\" "));
  // A post takes the text as it is, even on a disabled list.
  list->ApplyPostedValue(page, kActElemContent, "Stop");
  EXPECT_EQ(list->Value(), "Stop");
  EXPECT_EQ(list->PropertyNode(16)->AsText(), "Stop");
  EXPECT_TRUE(Has(Content(list), "<option value=\"Stop\" selected>"));
}

TEST_F(ListActorsTest, SiteListShowsTheSitesOfItsGroupsAndKeepsTheSessionsChoice) {
  TNod* north = Site({1});
  TNod* south = Site({2});
  TNod* both = Site({1, 2});
  TNod* pump = Site({1}, false);  // a resource that is no site
  auto* list = Add<TNodWebActSiteList>("S1");
  EXPECT_TRUE(list->PropertyNode(14)->AsBoolean());
  // No group: only "All", selected; the session now holds "0".
  std::string html = Content(list);
  EXPECT_TRUE(Has(html, "<option value=\"0\" selected>All</option>")) << html;
  EXPECT_FALSE(Has(html, north->GetCaption()));
  EXPECT_EQ(store.vars["S1_ListItem"], "0");
  EXPECT_TRUE(Has(html, "onChange=")) << html;

  TAttribSet groups;
  AttribSetClear(groups);
  AttribSetInclude(groups, 1, true);
  NodCast<TNodPropAttribSet>(list->PropertyNode(15))->StoreSet(groups);
  html = Content(list);
  const std::string north_id = std::to_string(north->NodId());
  const std::string both_id = std::to_string(both->NodId());
  EXPECT_TRUE(Has(html, "value=\"" + north_id + "\">" + north->GetCaption() + "</option>"))
      << html;
  EXPECT_TRUE(Has(html, "value=\"" + both_id + "\">" + both->GetCaption() + "</option>"));
  EXPECT_FALSE(Has(html, ">" + south->GetCaption() + "<"));
  EXPECT_FALSE(Has(html, ">" + pump->GetCaption() + "<"));

  // A post sets SiteID and this session's choice.
  list->ApplyPostedValue(page, kActElemContent, both_id);
  EXPECT_EQ(list->SiteID(), int32_t(both->NodId()));
  EXPECT_EQ(store.vars["S1_ListItem"], both_id);
  html = Content(list);
  EXPECT_TRUE(Has(html, "value=\"" + both_id + "\" selected>")) << html;
  EXPECT_TRUE(Has(html, "<option value=\"0\">All</option>"));

  // Another session (none here) sees "All" chosen.
  page.SessionId = 0;
  html = Content(list);
  EXPECT_TRUE(Has(html, "<option value=\"0\" selected>All</option>")) << html;
}

// A SiteID set on the actor's property page is the choice of the session
// that posted it. Set any other way (a script, a loaded structure) while
// some other request is in flight, it is nobody's choice: that request's
// session and answer stay as they were.
TEST_F(ListActorsTest, OnlyThePropertyPagesPostMakesTheSiteIdTheSessionsChoice) {
  TNod* north = Site({1});
  TNod* south = Site({1});
  auto* list = Add<TNodWebActSiteList>("S1");
  const std::string south_id = std::to_string(south->NodId());
  const std::string in_flight = "{\"agenda\":[";
  page.AppendStr(in_flight);
  list->SetChildLong(16, int32_t(north->NodId()));
  EXPECT_EQ(list->SiteID(), int32_t(north->NodId()));
  EXPECT_EQ(store.vars.count("S1_ListItem"), 0u);
  EXPECT_EQ(std::string(page.View()), in_flight);

  // The property page posts the other site.
  page.Clear();
  page.Method = kHttpPost;
  page.PostValid = true;
  page.PageNode = page.FormNode = list;
  page.AppendStr(list->PropertyNode(16)->FullPath() + "=" + south_id);
  list->HtmlPage(page);
  EXPECT_EQ(list->SiteID(), int32_t(south->NodId()));
  EXPECT_EQ(store.vars["S1_ListItem"], south_id);
}

}  // namespace
