// Editors of typed properties through the generic node page and the real
// dispatcher: the counts of integers and decimals as selects (with their
// "---" choices), applied only from a tokened post at the edit level, and
// secrets never written to the page, their field named only once typed in.
#include "web/pages/value_editors.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "kernel/lib/clock.h"
#include "kernel/lib/text_ids.h"
#include "tree/system/system_ids.h"
#include "tree/users/user.h"
#include "tree/values/typed_props.h"
#include "tree/values/value_ids.h"
#include "tree/values/variables.h"
#include "web/pages/page_registry.h"
#include "web/pages/value_pages.h"
#include "web/server/http_dispatch.h"
#include "web/server/session_test_tree.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"
#include "web/toolkit/node_page.h"

namespace {

class ValueEditorsTest : public session_test::DispatchFixture<session_test::SessionFixture> {
 protected:
  void SetUp() override {
    DispatchFixture::SetUp();
    command_status = 200;  // every command is answered with a page
    InstallNodePageRegistry();
    RegisterValuePages();
    // A user's own page, registered by other suites of the program, is not
    // the one under test: Bob's page is the generic editor here.
    RegisterNodePage(TNodUser::StaticClass(), nullptr);
    display = root->AddChild(TNodFolder::StaticClass(), "Disp", false);
    // Named "Year" and "Month", names without blanks; the names with blanks
    // have their own test.
    integers = display->DeclareProperty(1, TNodPropIntegerCount::StaticClass(), 0xB7,
                                        kTextClockYear);
    decimals = NodCast<TNodPropDecimalCount>(
        display->DeclareProperty(2, TNodPropDecimalCount::StaticClass(), 0xB7, kTextClockMonth));
    ASSERT_TRUE(integers != nullptr && decimals != nullptr);
    display->ApplyAction(kActStart);
    display->SetViewLevel(1);
    display->SetEditLevel(4);
    bob = NewUser("Bob", 4, "old-secret");
    OpenSessions(NewUser("Vera", 2, "pw"));
  }
  void TearDown() override {
    ValueEditorHook() = nullptr;
    SetDefaultNodePage(nullptr);
    DispatchFixture::TearDown();
  }
  // A request of the session; a POST carries the session's token.
  int16_t Send(uint32_t id, uint8_t method, std::string_view path, std::string_view body) {
    return Dispatch(id, method, path, {},
                    method == kHttpPost ? WithToken(id, body) : std::string(body));
  }
  // The options of the select named by the node's path, as "value:caption"
  // joined by ",", the selected one marked "*".
  std::string Options(const TNod* node) const {
    THTMLBuffer escaped;
    escaped.WriteText(node->FullPath());
    const size_t select = answer.find("name=\"" + std::string(escaped.View()) + "\"");
    if (select == std::string::npos) return "none";
    const size_t end = answer.find("</select>", select);
    std::string out;
    for (size_t at = answer.find("<option", select); at < end; at = answer.find("<option", at + 1)) {
      const size_t v = answer.find("value=\"", at) + 7;
      const std::string value = answer.substr(v, answer.find('"', v) - v);
      const size_t close = answer.find('>', at);
      const bool selected = answer.substr(at, close - at).find("selected") != std::string::npos;
      const std::string caption = answer.substr(close + 1, answer.find('<', close) - close - 1);
      if (!out.empty()) out += ",";
      out += (selected ? "*" : "") + value + ":" + caption;
    }
    return out;
  }

  TNod* display = nullptr;
  TNod* integers = nullptr;
  TNodPropDecimalCount* decimals = nullptr;
  TNodUser* bob = nullptr;
};

// A posted key as a browser encodes it (blanks of names reach the page as
// non-breaking blanks and come back as such).
std::string Key(const TNod* node) {
  std::string out;
  for (unsigned char c : node->FullPath()) {
    if (c == ' ') {
      out += "%A0";
    } else if (std::isalnum(c) || c == '.' || c == ':' || c == '_') {
      out += char(c);
    } else {
      static const char* hex = "0123456789ABCDEF";
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

TEST_F(ValueEditorsTest, CountsAreSelectsWithTheirUnsetChoice) {
  const struct {
    int integers, decimals, max;
    bool no_unset;
    const char* integer_options;  // first three
    const char* decimal_options;  // whole list
  } cases[] = {
      {0, 9, 8, false, "*0:---,1:1,2:2", "*9:---,0:0,1:1,2:2,3:3,4:4,5:5,6:6,7:7,8:8"},
      {14, 3, 4, false, "0:---,1:1,2:2", "5:---,0:0,1:1,2:2,*3:3,4:4"},
      {5, 2, 2, true, "0:---,1:1,2:2", "0:0,1:1,*2:2"},
  };
  for (const auto& c : cases) {
    decimals->SetMaximum(uint8_t(c.max));
    decimals->SetNoUnset(c.no_unset);
    integers->SetLong(c.integers);
    decimals->SetLong(c.decimals);
    ASSERT_EQ(Send(admin, kHttpGet, "/Disp", {}), 200);
    const std::string ints = Options(integers);
    EXPECT_EQ(ints.substr(0, std::string(c.integer_options).size()), c.integer_options);
    EXPECT_NE(ints.find((c.integers == 0 ? "*0:" : "*" + std::to_string(c.integers) + ":")),
              std::string::npos)
        << ints;
    EXPECT_NE(ints.find("14:14"), std::string::npos);
    EXPECT_EQ(Options(decimals), c.decimal_options) << c.decimals;
  }
}

TEST_F(ValueEditorsTest, CountsShowTextBelowTheEditLevelAndChangeOnlyByTokenedPost) {
  integers->SetLong(0);
  decimals->SetLong(9);
  Send(viewer, kHttpGet, "/Disp", {});
  EXPECT_EQ(Options(integers), "none");
  EXPECT_NE(answer.find("---"), std::string::npos);
  ExpectOnlyTokenedPostApplies("/Disp", Key(integers) + "=7&" + Key(decimals) + "=3&BP_1=", [&] {
    const bool stored = integers->AsLong() == 7;
    EXPECT_EQ(integers->AsLong(), stored ? 7 : 0);
    EXPECT_EQ(decimals->AsLong(), stored ? 3 : 9);
    return stored;
  });
  // The "---" choice stores "not set".
  Send(admin, kHttpPost, "/Disp", Key(decimals) + "=9&BP_1=");
  EXPECT_EQ(decimals->AsLong(), kDecimalCountUnset);
  ASSERT_EQ(Send(admin, kHttpGet, "/Disp", {}), 200);
  EXPECT_EQ(Options(decimals).substr(0, 6), "*9:---");
}

TEST_F(ValueEditorsTest, SecretsAreWriteOnlyAndAnUntouchedFieldPostsNothing) {
  TNod* psw = bob->PropertyNode(kUserPropPSW);
  ASSERT_NE(psw, nullptr);
  EXPECT_TRUE(IsSecretValueNode(*psw));
  EXPECT_FALSE(IsSecretValueNode(*integers));
  ASSERT_EQ(Send(admin, kHttpGet, bob->WebPath(), {}), 200);
  const size_t field = answer.find("type=\"password\"");
  ASSERT_NE(field, std::string::npos) << answer;
  const std::string input = answer.substr(field, answer.find('>', field) - field);
  // No name until something is typed; never a value.
  EXPECT_EQ(input.find(" name="), std::string::npos) << input;
  EXPECT_NE(input.find("this.name='" + psw->FullPath() + "'"), std::string::npos) << input;
  EXPECT_NE(input.find("value=\"\""), std::string::npos);
  EXPECT_EQ(answer.find("old-secret"), std::string::npos);
  // The form as a browser posts it with the field untouched: kept.
  Send(admin, kHttpPost, bob->WebPath(), "BP_1=");
  EXPECT_TRUE(bob->CheckPassword("old-secret"));
  // Typed in: set, only by an editor's tokened post.
  ExpectOnlyTokenedPostApplies(bob->WebPath(), Key(psw) + "=new-secret&BP_1=", [&] {
    const bool set = bob->CheckPassword("new-secret");
    EXPECT_NE(bob->CheckPassword("old-secret"), set);
    return set;
  });
  // Below the edit level the field is not even shown.
  Send(viewer, kHttpGet, bob->WebPath(), {});
  EXPECT_EQ(answer.find("type=\"password\""), std::string::npos);
}

// A date variable's value row is the date input with its calendar, on its
// own page and as a property row; a posted date comes back as the same
// seconds, and a text that is no date leaves the value.
TEST_F(ValueEditorsTest, DateVariablesEditThroughTheCalendarInputAndRoundTrip) {
  TNod* due = display->AddChild(TNodVarDate::StaticClass(), "Due", true);
  TNod* prop = display->DeclareProperty(3, TNodVarDate::StaticClass(), 0xB7, kTextHour);
  ASSERT_TRUE(due != nullptr && prop != nullptr);
  const int32_t t = EncodeSecs(2026, 12, 15, 10, 20, 30);
  due->SetLong(t);
  auto input_of = [&](const TNod* node) {
    const size_t at = answer.find("name=\"" + node->FullPath() + "\"");
    if (at == std::string::npos) return std::string("none");
    const size_t open = answer.rfind("<input", at);
    return answer.substr(open, answer.find("></Div>", at) - open);
  };
  ASSERT_EQ(Send(admin, kHttpGet, due->WebPath(), {}), 200);
  EXPECT_EQ(input_of(due),
            "<input type=\"text\" size=\"17\" name=\":Disp.Due\" value=\"15/12/2026 10:20:30\" "
            "onfocus=\"WCalendar(this,13444);\" onchange=\"WCalendarDoClose();\"")
      << answer;
  // As a property row of its owner; no time shows an empty input.
  ASSERT_EQ(Send(admin, kHttpGet, "/Disp", {}), 200);
  EXPECT_NE(input_of(prop).find("value=\"\" onfocus=\"WCalendar("), std::string::npos) << answer;

  const struct {
    const char* posted;  // URL-encoded, as the calendar leaves it in the input
    int32_t stored;
  } cases[] = {
      {"16%2F12%2F2026+08%3A05%3A00", EncodeSecs(2026, 12, 16, 8, 5, 0)},
      {"17%2F01%2F2027", EncodeSecs(2027, 1, 17, 0, 0, 0)},
      {"not+a+date", EncodeSecs(2027, 1, 17, 0, 0, 0)},
      {"31%2F02%2F2027", EncodeSecs(2027, 1, 17, 0, 0, 0)},
      {"", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.posted);
    Send(admin, kHttpPost, due->WebPath(), Key(due) + "=" + c.posted + "&BP_1=");
    EXPECT_EQ(due->AsLong(), c.stored);
    Send(admin, kHttpPost, "/Disp", Key(prop) + "=" + c.posted + "&BP_1=");
    EXPECT_EQ(prop->AsLong(), c.stored);
  }
  // What the page shows is what a post of it stores.
  due->SetLong(t);
  Send(admin, kHttpGet, due->WebPath(), {});
  const std::string shown = input_of(due);
  const size_t v = shown.find("value=\"") + 7;
  const std::string text = shown.substr(v, shown.find('"', v) - v);
  due->SetLong(0);
  Send(admin, kHttpPost, due->WebPath(), Key(due) + "=" + text + "&BP_1=");
  EXPECT_EQ(due->AsLong(), t) << text;
  // Below the edit level: the date as text, no input, and a post changes nothing.
  Send(viewer, kHttpGet, due->WebPath(), {});
  EXPECT_EQ(input_of(due), "none");
  THTMLBuffer shown_text;
  shown_text.WriteText("15/12/2026 10:20:30");
  EXPECT_NE(answer.find("font-style:italic;\"><nobr>" + std::string(shown_text.View())),
            std::string::npos)
      << answer;
  ExpectOnlyTokenedPostChanges(due->WebPath(), Key(due) + "=01%2F01%2F2030&BP_1=",
                               [&] { return due->AsLong(); }, t, EncodeSecs(2030, 1, 1, 0, 0, 0));
}

// A property named by a dictionary text with a blank is posted back by its
// path like any other.
TEST_F(ValueEditorsTest, PropertiesNamedWithBlanksArePostedBackByTheirPath) {
  TNod* counts = display->DeclareProperty(4, TNodPropIntegerCount::StaticClass(), 0xB7,
                                          kTextIntegerCount);
  ASSERT_NE(counts, nullptr);
  ASSERT_NE(counts->FullPath().find(' '), std::string::npos) << counts->FullPath();
  counts->SetLong(0);
  ASSERT_EQ(Send(admin, kHttpGet, "/Disp", {}), 200);
  EXPECT_EQ(Options(counts).substr(0, 8), "*0:---,1") << answer;
  Send(admin, kHttpPost, "/Disp", Key(counts) + "=6&BP_1=");
  EXPECT_EQ(counts->AsLong(), 6);
  // A plain blank, as a form may post it, too.
  std::string plain = counts->FullPath();
  plain.replace(plain.find('\''), 1, "%27");
  Send(admin, kHttpPost, "/Disp", plain + "=4&BP_1=");
  EXPECT_EQ(counts->AsLong(), 4);
  ASSERT_EQ(Send(admin, kHttpGet, "/Disp", {}), 200);
  EXPECT_NE(Options(counts).find("*4:4"), std::string::npos);
}

}  // namespace
