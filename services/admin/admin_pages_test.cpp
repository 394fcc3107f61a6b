// The administration's page through the HTTP dispatcher with real
// sessions: its two commands and the cancel button act only on an
// administrator's tokened post, and its captions come in both languages
// (the administration's own texts in French in every language).
#include <gtest/gtest.h>

#include <string>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/encodings.h"
#include "resources/ress_test_fixture.h"
#include "resources/pages/ress_pages_test_support.h"
#include "services/admin/admin_ress.h"
#include "services/reflections/ptc_kinds.h"
#include "tree/users/user.h"
#include "web/gui/gui_node.h"
#include "web/toolkit/html_buffer.h"

namespace {

constexpr int32_t kSecStatus = 10;

class AdminTree : public ress_test::RessFixture {
 protected:
  void SetUp() override {
    RegisterReflectionClasses();
    RegisterAdminClasses();
    RessFixture::SetUp();
    root->AddChild(TNodFolderUser::StaticClass(), "User", false)->ApplyAction(kActStart);
    root->AddChild(TNodSessionFolder::StaticClass(), "Session", false)->ApplyAction(kActStart);
    admin_ress = NodCast<TNodRessAdmin>(
        folder->CreateRessource(TNodRessAdmin::StaticClass(), nullptr));
    ASSERT_NE(admin_ress, nullptr);
    root->AssignMissingIDs();
  }
  TNodRessAdmin* admin_ress = nullptr;
};

class AdminPages : public ress_test::RessPagesFixture<AdminTree> {
 protected:
  std::string Path() const { return admin_ress->WebPath() + "-" + std::to_string(kSecStatus); }
  bool HasCaption(uint32_t id) const {
    const std::string utf8 = StrAnsiToUtf8(GetLangText(id));
    std::string spaced;
    for (char c : utf8) {
      spaced += c == ' ' ? std::string("&nbsp;") : c == '\'' ? std::string("&#39;") : std::string(1, c);
    }
    return Has(utf8) || Has(spaced) || HasText(id);
  }
  // Takes the queued command back; true when it was code.
  bool TakeQueued(int32_t code) {
    const bool queued = admin_ress->Pending().Code == code;
    admin_ress->Queue(0, {}, {}, {});
    return queued;
  }
};

TEST_F(AdminPages, CommandsTakeOnlyAnAdministratorsTokenedPost) {
  TNodUser* installer = TNodFolderUser::Instance()->GetOrCreateUser("Installer", 3, false);
  const uint32_t installer_session = sessions->CreateSession(installer)->Id();
  struct Case {
    uint8_t button;
    int32_t code;
  } cases[] = {{27, 7}, {28, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.button));
    // An installer may edit the resource but not send the settings out.
    ExpectOnlyTokenedPostApplies(admin, installer_session, Path(),
                                 THTMLBuffer::ButtonKey(c.button) + "=",
                                 [&] { return TakeQueued(c.code); });
    ExpectOnlyTokenedPostApplies(Path(), THTMLBuffer::ButtonKey(c.button) + "=",
                                 [&] { return TakeQueued(c.code); });
  }
  // The queued save names the configured settings file on both sides.
  SendCommand(admin, kHttpPost, true, Path(), THTMLBuffer::ButtonKey(27) + "=");
  EXPECT_EQ(admin_ress->Pending().Source, TNodRessAdmin::SettingsFileName());
  EXPECT_EQ(admin_ress->Pending().Destination, TNodRessAdmin::SettingsFileName());
}

TEST_F(AdminPages, StatusAndCommandsSpeakBothLanguages) {
  for (const uint8_t lang : {kLangFrench, kLangEnglish}) {
    SCOPED_TRACE(int(lang));
    SetLanguage(lang);
    Get(admin, admin_ress, kSecStatus);
    for (uint32_t id : {kTextAdminStatus, kTextAdminRest, kTextAdminImmediate,
                        kTextAdminSaveSettings, kTextAdminSaveConfig}) {
      EXPECT_TRUE(HasCaption(id)) << id;
    }
    EXPECT_TRUE(Has("'BP_27'"));
    EXPECT_TRUE(Has("'BP_28'"));
    // A viewer sees the status, not the commands.
    Get(viewer, admin_ress, kSecStatus);
    EXPECT_FALSE(Has("'BP_27'"));
  }
  SetLanguage(kLangEnglish);
  EXPECT_EQ(GetLangText(kTextAdminStatus), "Status:");
  EXPECT_EQ(GetLangText(kTextAdminRest), "Rest");
  EXPECT_EQ(GetLangText(kTextAdminImmediate), "Immediate command");
  EXPECT_NE(GetLangText(kTextAdminImmediate), GetLangTextIn(kTextAdminImmediate, kLangFrench, true));
  SetLanguage(kLangFrench);
}

}  // namespace
