// The System page through the HTTP dispatcher with real sessions: a
// structure upload is checked before it replaces the structure file, the
// page's changes need the token and the System node's edit level, the mail
// password never goes back to the browser, the FTP button takes only a
// plain host name from the request, emptying the journal and the export are
// an administrator's tokened posts, and the maintenance frame holds the
// whole upload form.
#include "web/pages/system_pages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "kernel/lib/date_text.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/vz4.h"
#include "tree/core/structure_save.h"
#include "tree/journal/jrnl_node.h"
#include "tree/system/system_test_fixture.h"
#include "tree/users/user_folder.h"
#include "web/pages/page_registry.h"
#include "web/pages/preferences_page.h"
#include "web/pages/system_options.h"
#include "web/pages/value_pages.h"
#include "web/server/session_test_tree.h"
#include "web/toolkit/html_text.h"
#include "web/toolkit/node_page.h"

namespace {

class SystemPagesTest : public session_test::DispatchFixture<system_test::SystemFixture> {
 protected:
  void SetUp() override {
    RegisterTreeJournalClasses();
    DispatchFixture::SetUp();
    InstallNodePageRegistry();
    RegisterSystemPages();
    RegisterValuePages();
    system->SetEditLevel(4);
    OpenSessions("Viewer", 3);
    // A structure file this program wrote: a valid container.
    ASSERT_TRUE(root->SaveStructure());
    valid = store.file;
    ASSERT_FALSE(valid.empty());
    hard->files.clear();
  }
  void TearDown() override {
    RegisterNodePage(TNodSystem::StaticClass(), nullptr);
    RegisterNodePage(TNodSystemPreferences::StaticClass(), nullptr);
    RegisterNodePage(TNodPropSecretString::StaticClass(), nullptr);
    ValueEditorHook() = nullptr;
    SetDefaultNodePage(nullptr);
    DispatchFixture::TearDown();
  }
  void BuildBeforeStart() override {
    if (TNodFolderUser::Instance() == nullptr)
      root->AddChild(TNodFolderUser::StaticClass(), "Users", false);
    jrnl = NodCast<TNodJrnl>(root->AddChild(TNodJrnlRAM::StaticClass(), "JRNL", false));
  }
  // A tokened POST of the session to a tab.
  int16_t Post(uint32_t id, std::string_view body, int32_t arg = 0) {
    return Send(id, kHttpPost, "", WithToken(id, body), arg);
  }
  // The src of the page's first frame.
  static std::string FrameSource(const std::string& page) {
    const size_t frame = page.find("<IFRAME");
    if (frame == std::string::npos) return {};
    const size_t src = page.find("src=\"", frame);
    if (src == std::string::npos) return {};
    return page.substr(src + 5, page.find('"', src + 5) - src - 5);
  }
  TNod* Clock(int32_t index = 0) {
    TNod* clock = system->PropertyNode(kSysChildClock);
    return index == 0 || clock == nullptr ? clock : clock->PropertyNode(index);
  }
  // The page requested by Send: `path`, else the System node's; a tab.
  std::string PagePath(int32_t arg = 0) const {
    std::string page = path.empty() ? "/" + system->GetName().Str() : path;
    if (arg > 0) page += "-" + std::to_string(arg);
    return page;
  }
  int16_t Send(uint32_t id, uint8_t method, std::string_view query, std::string_view body,
               int32_t arg = 0) {
    return Dispatch(id, method, PagePath(arg), query, body, host);
  }
  // Whether the answer is a container that checks out (the export).
  bool AnswerIsExport() const {
    auto container = std::make_unique<TBuffer>();
    container->AppendStr(answer);
    std::unique_ptr<TVZ4> vz4 = CreateVZ4From(container.get());
    if (vz4 == nullptr) return false;
    vz4->Validate();
    return vz4->Status() == kVZ4StatusOk;
  }
  // The text's first two words as a page writes them (blanks as &nbsp;).
  static std::string FirstWords(uint32_t id) {
    const std::string text(GetLangText(id));
    const size_t a = text.find(' ');
    const size_t b = text.find(' ', a + 1);
    return text.substr(0, a) + "&nbsp;" + text.substr(a + 1, b - a - 1);
  }
  std::string Multipart(uint32_t id, std::string_view data) {
    const std::string b = "------brixyform\r\n";
    return b + "Content-Disposition: form-data; name=\"VTOK\"\r\n\r\n" + Token(id) + "\r\n" + b +
           "Content-Disposition: form-data; name=\"UpLoad\"; filename=\"s.VZ4\"\r\n"
           "Content-Type: application/octet-stream\r\n\r\n" +
           std::string(data) + "\r\n------brixyform--\r\n";
  }
  // The stored mail password (the property never reads it out).
  std::string StoredPassword() { return std::string(StationTexts().MailPassword()); }
  std::string StoredStructure() {
    auto it = hard->files.find(hard->StructureFileName());
    return it == hard->files.end() ? std::string() : it->second;
  }

  TNodJrnl* jrnl = nullptr;
  std::string valid, host = "station.local:8080";
  // The page requested by Send; empty: the System node's.
  std::string path;
};

TEST(FtpAddressOfHost, OnlyPlainHostNamesAndAddresses) {
  const struct {
    const char* host;
    const char* ftp;
  } cases[] = {
      {"station.local:8080", "ftp://station.local"},
      {"10.0.0.1", "ftp://10.0.0.1"},
      {"[fe80::1]:80", "ftp://[fe80::1]"},
      {"x'onmouseover=alert(1)", ""},
      {"a\"><script>", ""},
      {"host name", ""},
      {"[fe80::1", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(FtpAddressOfHost(c.host), c.ftp) << c.host;
}

TEST_F(SystemPagesTest, StructureUploadIsCheckedBeforeItIsStored) {
  // Damaged: one byte changed in the middle fails the check; nothing stored.
  std::string damaged = valid;
  damaged[damaged.size() / 2] ^= 0x55;
  ASSERT_EQ(Send(admin, kHttpPost, "", Multipart(admin, damaged)), 200);
  EXPECT_EQ(StoredStructure(), "");
  EXPECT_EQ(system->StructureCheckState(), 1);
  // The answer is the maintenance tab with the result line.
  EXPECT_NE(answer.find(FirstWords(425501)), std::string::npos);
  // Not a container at all.
  Send(admin, kHttpPost, "", Multipart(admin, "plain text, no container"));
  EXPECT_EQ(StoredStructure(), "");
  EXPECT_NE(system->StructureCheckState(), 0);

  // A user below the System node's edit level: refused.
  Send(viewer, kHttpPost, "", Multipart(viewer, valid));
  EXPECT_EQ(StoredStructure(), "");

  // The valid container from the admin: stored, restart asked for.
  Send(admin, kHttpPost, "", Multipart(admin, valid));
  EXPECT_TRUE(StoredStructure() == valid);
  EXPECT_EQ(system->StructureCheckState(), 0);
  EXPECT_NE(answer.find(FirstWords(425351)), std::string::npos);
  // Another session never uploaded: no result line.
  Send(viewer, kHttpGet, "", "");
  EXPECT_EQ(answer.find(FirstWords(425351)), std::string::npos);
}

TEST_F(SystemPagesTest, TheUploadFormAsksFirstAndOnlyEditorsGetIt) {
  Send(admin, kHttpGet, "", "");
  ASSERT_EQ(Send(admin, kHttpGet, "", ""), 200);
  auto page = std::make_unique<THTMLBuffer>();
  // Tab 10 through the query argument is the dispatcher's business; the
  // writer is called directly for the form.
  page->ServedRoot = root.get();
  page->UserLevel = 4;
  page->Arg = kSystemTabUpload;
  page->SessionId = admin;
  WriteSystemPage(*system, *page);
  const std::string form(page->View());
  EXPECT_NE(form.find("enctype=\"multipart/form-data\""), std::string::npos);
  EXPECT_NE(form.find("return confirm("), std::string::npos);

  page = std::make_unique<THTMLBuffer>();
  page->ServedRoot = root.get();
  page->UserLevel = 3;
  page->Arg = kSystemTabUpload;
  WriteSystemPage(*system, *page);
  EXPECT_EQ(std::string(page->View()).find("UpLoad"), std::string::npos);
}

TEST_F(SystemPagesTest, MailPasswordIsNeverShownAndAnEmptyFieldKeepsIt) {
  TNod* pass = system->PropertyNode(kSysPropMailPassword);
  TNod* ident = system->PropertyNode(kSysPropIdentity);
  ASSERT_NE(pass, nullptr);
  pass->SetText("hunter2");
  ASSERT_EQ(Send(admin, kHttpGet, "", ""), 200);
  EXPECT_EQ(answer.find("hunter2"), std::string::npos);
  EXPECT_NE(answer.find("type=\"password\""), std::string::npos) << answer;

  // Posting the form as shown: identity changed, password field empty.
  Send(admin, kHttpPost, "",
       ident->FullPath() + "=Plant+7&" + pass->FullPath() + "=&BP_1=&VTOK=" + Token(admin));
  EXPECT_EQ(ident->AsText(), "Plant 7");
  EXPECT_EQ(StoredPassword(), "hunter2");
  // Without the token nothing changes.
  Send(admin, kHttpPost, "", ident->FullPath() + "=Other&BP_1=");
  EXPECT_EQ(ident->AsText(), "Plant 7");
}

TEST_F(SystemPagesTest, MaintenanceTabShowsTheFtpButtonOnlyForAPlainHost) {
  auto page = std::make_unique<THTMLBuffer>();
  page->ServedRoot = root.get();
  page->UserLevel = 4;
  page->Arg = kSystemTabMaintenance;
  page->HostHeader = "station.local:8080";
  WriteSystemPage(*system, *page);
  // The address sits in a script text, its slashes escaped.
  EXPECT_NE(std::string(page->View()).find("window.open('ftp:\\/\\/station.local')"),
            std::string::npos);

  page = std::make_unique<THTMLBuffer>();
  page->ServedRoot = root.get();
  page->UserLevel = 4;
  page->Arg = kSystemTabMaintenance;
  page->HostHeader = "x');alert(1);//";
  WriteSystemPage(*system, *page);
  const std::string out(page->View());
  EXPECT_EQ(out.find("ftp://"), std::string::npos);
  EXPECT_EQ(out.find("alert(1)"), std::string::npos);
}

TEST_F(SystemPagesTest, LocalisationAndRiaFieldsNeedTheTokenAndTheEditLevel) {
  TNod* zone = Clock(kClockPropGMT);
  TNod* summer = Clock(kClockPropWinSum);
  TNod* lang = Sys(kSysPropLanguage);
  TNod* ria = Sys(kSysPropRootPath);
  TNod* premises = Sys(kSysPropOnPremises);
  ASSERT_TRUE(zone && summer && lang && ria && premises);
  summer->SetBoolean(true);
  zone->SetLong(1);
  ASSERT_EQ(Send(admin, kHttpGet, "", ""), 200);
  // The general tab shows every field of the sections, named by its path.
  for (TNod* node : {zone, summer, lang, ria, premises})
    EXPECT_NE(answer.find("name=\"" + node->FullPath() + "\""), std::string::npos)
        << node->FullPath();
  const std::string body = zone->FullPath() + "=3&" + summer->FullPath() + "=0&" +
                           lang->FullPath() + "=1&" + ria->FullPath() +
                           "=https%3A%2F%2Fria.example%2Fweb&" + premises->FullPath() + "=1&BP_1=";
  // A GET, no token, or a user below the node's edit level: nothing
  // changes. The administrator's tokened post: all of them, and the zone
  // kept although summer time was switched in the same post.
  ExpectOnlyTokenedPostApplies(PagePath(), body, [&] {
    const bool applied = zone->AsLong() != 1;
    EXPECT_EQ(zone->AsLong(), applied ? 3 : 1);
    EXPECT_EQ(summer->AsBoolean(), !applied);
    EXPECT_EQ(premises->AsBoolean(), applied);
    return applied;
  });
  EXPECT_EQ(CurrentLanguage(), kLangEnglish);
  EXPECT_EQ(ria->AsText(), "https://ria.example/web");
  EXPECT_TRUE(premises->AsBoolean());
  SetLanguage(kLangFrench);
  // A zone above the list's (+13, +14) is offered too, so that saving the
  // page keeps it.
  zone->SetLong(14);
  ASSERT_EQ(Send(admin, kHttpGet, "", ""), 200);
  const size_t select = answer.find("name=\"" + zone->FullPath() + "\"");
  ASSERT_NE(select, std::string::npos);
  const std::string options = answer.substr(select, answer.find("</select>", select) - select);
  EXPECT_NE(options.find("value=\"14\" selected"), std::string::npos) << options;
  EXPECT_EQ(options.find("value=\"-13\" selected"), std::string::npos);
}

// The kernel clock of this host never moves the host's own clock (it only
// re-reads it), so what the tab's post does to the time is not observable
// here: the form is checked.
TEST_F(SystemPagesTest, TheClockTabIsAFormOnlyForThoseWhoMaySetTheClock) {
  TNod* clock = Clock();
  ASSERT_NE(clock, nullptr);
  ASSERT_EQ(Send(admin, kHttpGet, "", "", kSystemTabClock), 200);
  // Posted empty unless a field is changed or the browser's clock taken.
  EXPECT_NE(answer.find("name=\"" + clock->FullPath() + "\" value=\"\""), std::string::npos);
  EXPECT_NE(
      answer.find("name=\"DD\" size=\"10\" value=\"" + FormatSecs(LocalNow(), 2).substr(0, 10)),
      std::string::npos);
  EXPECT_NE(answer.find("name=\"HH\" size=\"8\" value=\"" + FormatSecs(LocalNow(), 6)),
            std::string::npos);
  EXPECT_NE(answer.find("SysClockFill(true)"), std::string::npos);
  // The localisation section is part of it.
  EXPECT_NE(answer.find("name=\"" + Clock(kClockPropGMT)->FullPath() + "\""), std::string::npos);
  // Posting closes the pop-up.
  EXPECT_NE(answer.find("WThisWinDoClose"), std::string::npos);
  // Below the clock's edit level: no setting form, values only.
  system->SetEditLevel(3);
  clock->SetEditLevel(4);
  Send(viewer, kHttpGet, "", "", kSystemTabClock);
  EXPECT_EQ(answer.find("name=\"" + clock->FullPath() + "\""), std::string::npos);
  EXPECT_EQ(answer.find("SysClockFill"), std::string::npos);
}

// The general tab opens the clock tab as a sub-window beside the clock, for
// who may set the clock; the clock tab does not open itself.
TEST_F(SystemPagesTest, TheGeneralTabLinksTheClockSettingForThoseWhoMaySetIt) {
  TNod* clock = Clock();
  ASSERT_NE(clock, nullptr);
  // (The URL may carry the session's prefix.)
  const std::string open = system->WebPath() + "-1', null,";
  ASSERT_EQ(Send(admin, kHttpGet, "", "", 0), 200);
  const size_t link = answer.find(open);
  ASSERT_NE(link, std::string::npos) << answer;
  EXPECT_NE(answer.rfind("WGUIOpenSubWindow('", link), std::string::npos);
  EXPECT_NE(answer.find("/WEB/LIB.js-492168"), std::string::npos) << "the sub-window's script";
  EXPECT_LT(answer.find(clock->AsText().substr(0, 10)), link) << "beside the clock";
  Send(admin, kHttpGet, "", "", kSystemTabClock);
  EXPECT_EQ(answer.find(open), std::string::npos);
  system->SetEditLevel(3);
  clock->SetEditLevel(4);
  Send(viewer, kHttpGet, "", "", 0);
  EXPECT_EQ(answer.find(open), std::string::npos);
}

TEST_F(SystemPagesTest, EmptyingTheJournalIsAnAdministratorsConfirmedPost) {
  ASSERT_NE(jrnl, nullptr);
  JrnlEvent ev;
  ev.StatusText = "kept";
  ev.EventType = kJrnlAppear;
  int32_t id = jrnl->AddEvent(system, ev);
  Pass(3);
  if (id == 0) id = jrnl->LastId();
  ASSERT_TRUE(jrnl->EventExists(id));
  ASSERT_EQ(Send(admin, kHttpGet, "", "", kSystemTabMaintenance), 200);
  // The button asks first.
  const size_t button = answer.find("'BP_15'");
  ASSERT_NE(button, std::string::npos);
  EXPECT_NE(answer.rfind("confirm(", button), std::string::npos);
  // An installer who may change the node: nothing erased.
  system->SetEditLevel(3);
  Post(viewer, "BP_15=", kSystemTabMaintenance);
  system->SetEditLevel(4);
  EXPECT_TRUE(jrnl->EventExists(id));
  // Nor by a GET carrying the key, a post without token, or below the
  // node's edit level.
  ExpectOnlyTokenedPostApplies(PagePath(kSystemTabMaintenance),
                               "BP_15=", [&] { return !jrnl->EventExists(id); });
}

TEST_F(SystemPagesTest, TheExportIsTheAnswerOfTheAdministratorsPostOnly) {
  // Asked by URL: the general tab, no file.
  ASSERT_EQ(Send(admin, kHttpGet, "", "", kSystemTabExport), 200);
  EXPECT_NE(answer.find("<form"), std::string::npos);
  // An installer may change the node but not take the whole tree away.
  system->SetEditLevel(3);
  Post(viewer, "BP_29=", kSystemTabMaintenance);
  EXPECT_NE(answer.find("<form"), std::string::npos);
  EXPECT_FALSE(AnswerIsExport());
  system->SetEditLevel(4);
  ExpectOnlyTokenedPostApplies(PagePath(kSystemTabMaintenance),
                               "BP_29=", [&] { return AnswerIsExport(); });
  auto container = std::make_unique<TBuffer>();
  container->AppendStr(answer);
  std::unique_ptr<TVZ4> vz4 = CreateVZ4From(container.get());
  ASSERT_NE(vz4, nullptr) << answer.substr(0, 200);
  vz4->Validate();
  EXPECT_EQ(vz4->Status(), kVZ4StatusOk);
}

TEST_F(SystemPagesTest, SaveTakesTheTreeAtOnceAndStoresItOverTheNextPasses) {
  const int saves = store.saves;
  Post(admin, "BP_25=", kSystemTabMaintenance);
  ASSERT_TRUE(StructureSaveRunning(*root));
  EXPECT_EQ(store.saves, saves) << "nothing stored in the pass of the post";
  // Changed while the file is built: for the next save only.
  root->AddChild(TNodFolder::StaticClass(), "LaterFolder", false);
  // A second press while it runs does not start it again.
  Post(admin, "BP_25=", kSystemTabMaintenance);
  for (int i = 0; i < 20 && StructureSaveRunning(*root); ++i) Pass();
  ASSERT_FALSE(StructureSaveRunning(*root));
  ASSERT_EQ(store.saves, saves + 1);
  EXPECT_EQ(LastStructureSaveResult(*root), 1);
  auto body = [&] {
    TBuffer bytes;
    bytes.AppendStr(store.file);
    std::unique_ptr<TVZ4> file = CreateVZ4From(&bytes);
    return file != nullptr && file->Unpack() ? std::string(file->View()) : std::string();
  };
  ASSERT_NE(body(), "");
  EXPECT_EQ(body().find("LaterFolder"), std::string::npos);
  EXPECT_EQ(system->PropertyNode(kSysChildStructure)->ChildLong(kStructPropSize),
            int32_t(store.file.size()));
  // The next save has it.
  ASSERT_TRUE(root->SaveStructure());
  EXPECT_NE(body().find("LaterFolder"), std::string::npos);
}

TEST_F(SystemPagesTest, TheMaintenanceFrameShowsTheWholeUploadForm) {
  ASSERT_EQ(Send(admin, kHttpGet, "", "", kSystemTabMaintenance), 200);
  const std::string src = FrameSource(answer);
  ASSERT_NE(src.find("/System-10"), std::string::npos) << src;
  // Tall enough for the label, the file field and the button.
  const size_t frame = answer.find("<IFRAME");
  EXPECT_NE(answer.find("height:64px", frame), std::string::npos);
  ASSERT_EQ(Send(admin, kHttpGet, "", "", kSystemTabUpload), 200);
  EXPECT_NE(answer.find("name=\"UpLoad\""), std::string::npos);
  // The button submits by script, which passes onsubmit by: it asks itself.
  const size_t button = answer.find("'BP_33'");
  ASSERT_NE(button, std::string::npos);
  const size_t row = answer.rfind("<TR", button);
  ASSERT_NE(row, std::string::npos);
  EXPECT_NE(answer.substr(row, button - row).find("confirm("), std::string::npos)
      << answer.substr(row, button - row + 40);
  // A viewer gets no frame and no form.
  Send(viewer, kHttpGet, "", "", kSystemTabMaintenance);
  EXPECT_EQ(answer.find("<IFRAME"), std::string::npos);
}

TEST(LooksLikePicture, OnlyGifPngAndJpegHeads) {
  const struct {
    std::string bytes;
    bool picture;
  } cases[] = {{"GIF89a\x01\x00", true},
               {"GIF87a", true},
               {std::string("\x89PNG\r\n\x1a\n\0\0", 10), true},
               {"\xFF\xD8\xFF\xE0", true},
               {"<svg onload=alert(1)>", false},
               {"<html><script>", false},
               {"GIF8", false},
               {"", false}};
  for (const auto& c : cases) EXPECT_EQ(LooksLikePicture(c.bytes), c.picture) << c.bytes;
}

TEST_F(SystemPagesTest, PreferencesChangeOnlyTheirOwnFieldsByTokenedPost) {
  TNod* pref = system->PropertyNode(kSysChildPref);
  ASSERT_NE(pref, nullptr);
  TNod* graph = pref->PropertyNode(kPrefPropGraph);
  TNod* area = pref->PropertyNode(kPrefPropScSize);
  TNod* emulation = process->PropertyNode(kProcOptVumoNet);
  TNod* ident = Sys(kSysPropIdentity);
  ASSERT_TRUE(graph && area && emulation && ident);
  path = pref->WebPath();
  ASSERT_EQ(Send(admin, kHttpGet, "", ""), 200);
  for (TNod* node : {graph, area, emulation})
    EXPECT_NE(answer.find("name=\"" + node->FullPath() + "\""), std::string::npos)
        << node->FullPath();
  const std::string body = graph->FullPath() + "=3&" + area->FullPath() + "=2&" +
                           emulation->FullPath() + "=1&" + ident->FullPath() + "=Elsewhere&BP_1=";
  // By a GET, without token, or below the node's edit level: nothing.
  ExpectOnlyTokenedPostApplies(PagePath(), body, [&] {
    const bool applied = graph->AsLong() != 0;
    EXPECT_EQ(graph->AsLong(), applied ? 3 : 0);
    EXPECT_EQ(area->AsLong(), applied ? 2 : 0);
    EXPECT_EQ(emulation->AsBoolean(), applied);
    return applied;
  });
  // A field the page does not show is not taken, whatever it names.
  EXPECT_NE(ident->AsText(), "Elsewhere");
  // The title frame follows the change.
  EXPECT_NE(answer.find("VUMO.H.reload(parent.WTitle);"), std::string::npos);
  // Viewers see the values, not the editors.
  Send(viewer, kHttpGet, "", "");
  EXPECT_EQ(answer.find("name=\"" + graph->FullPath() + "\""), std::string::npos);
}

// The Options tab: a row per process-wide option, with the caption the
// preferences page gives it, and boxes that only the tokened post of an
// editor applies; on the Options tab only.
TEST_F(SystemPagesTest, TheOptionsTabListsTheProcessOptionsAndChangesThemByTokenedPost) {
  TNod* lock = process->PropertyNode(kProcOptLockKeyBox);
  TNod* led = process->PropertyNode(kProcOptReverseLedDI);
  ASSERT_TRUE(lock && led);
  ASSERT_EQ(Send(admin, kHttpGet, "", "", kSystemTabOptions), 200);
  EXPECT_NE(answer.find(HtmlEscapeText(std::string(GetLangText(kTextSystemOptions)))),
            std::string::npos);
  for (int32_t index : {kProcOptVumoNet, kProcOptVNProtocol, kProcOptVNTrsIILF,
                        kProcOptSIATransInUser, kProcOptLockKeyBox, kProcOptReverseLedDI}) {
    TNod* option = process->PropertyNode(index);
    ASSERT_NE(option, nullptr) << index;
    EXPECT_NE(answer.find("name=\"" + option->FullPath() + "\""), std::string::npos) << index;
    EXPECT_NE(answer.find(HtmlEscapeText(option->DisplayName())), std::string::npos) << index;
  }
  EXPECT_NE(answer.find(HtmlEscapeText(std::string(GetLangText(397001)))), std::string::npos);
  const std::string body = lock->FullPath() + "=1&" + led->FullPath() + "=1";
  ExpectOnlyTokenedPostApplies(PagePath(kSystemTabOptions), body, [&] {
    EXPECT_EQ(lock->AsBoolean(), led->AsBoolean());
    return lock->AsBoolean();
  });
  // An option named on another tab is not taken.
  Post(admin, lock->FullPath() + "=0", kSystemTabGeneral);
  EXPECT_TRUE(lock->AsBoolean());
  // Viewers see the options, not their boxes.
  ASSERT_EQ(Send(viewer, kHttpGet, "", "", kSystemTabOptions), 200);
  EXPECT_EQ(answer.find("name=\"" + lock->FullPath() + "\""), std::string::npos);
  EXPECT_NE(answer.find(HtmlEscapeText(lock->DisplayName())), std::string::npos);
}

TEST_F(SystemPagesTest, TheMailPasswordsOwnPageIsWriteOnlyToo) {
  TNod* pass = Sys(kSysPropMailPassword);
  ASSERT_NE(pass, nullptr);
  pass->SetText("hunter2");
  path = pass->WebPath();
  ASSERT_EQ(Send(admin, kHttpGet, "", ""), 200);
  EXPECT_EQ(answer.find("hunter2"), std::string::npos);
  const size_t field = answer.find("type=\"password\"");
  ASSERT_NE(field, std::string::npos) << answer;
  EXPECT_EQ(answer.substr(field, answer.find('>', field) - field).find(" name="),
            std::string::npos);
  // Posted empty (by hand: the browser leaves the untouched field out): kept.
  Post(admin, pass->FullPath() + "=&BP_1=");
  EXPECT_EQ(StoredPassword(), "hunter2");
  // Typed in, but by a GET, without the token or below the edit level: kept.
  ExpectOnlyTokenedPostApplies(PagePath(), pass->FullPath() + "=s3cret&BP_1=", [&] {
    const bool applied = StoredPassword() != "hunter2";
    EXPECT_EQ(StoredPassword(), applied ? "s3cret" : "hunter2");
    return applied;
  });
}

TEST_F(SystemPagesTest, RefrRedirectsToThePageWithoutTheKey) {
  ASSERT_EQ(Send(admin, kHttpGet, "Refr=1&X=2", "", kSystemTabMaintenance), 200);
  EXPECT_NE(answer.find("VUMO.H.setUrl(window,"), std::string::npos) << answer;
  EXPECT_NE(answer.find("System-4"), std::string::npos);
  EXPECT_EQ(answer.find("Refr"), std::string::npos);
  EXPECT_EQ(answer.find("<form"), std::string::npos);
}

}  // namespace
