// The push publication's pages through the HTTP dispatcher with real
// sessions: the parameters tab in French and English for installers, the
// published identity escaped, and the publication's log-in taken only from
// an installer's tokened post and never shown.
#include <gtest/gtest.h>

#include <string>

#include "kernel/lib/dictionary.h"
#include "remote/vop/remote_vop_texts.h"
#include "remote/vop/vop_publication.h"
#include "resources/pages/ress_pages_test_support.h"
#include "resources/ress_test_fixture.h"
#include "tree/core/root.h"
#include "tree/users/user.h"
#include "tree/users/user_folder.h"
#include "web/server/session_test_tree.h"

namespace {

// Repeated here because the pages' own constant is local to their source file; the two must agree.
constexpr int32_t kSecParameters = 13;

// Adds the user and session folders that logged-in page requests need to the resources tree, with
// one publication to show.
class PublicationTree : public ress_test::RessFixture {
 protected:
  void SetUp() override {
    RegisterVOPPublicationClasses();
    RessFixture::SetUp();
    // These two folders are added without being started, so the start action is applied by hand.
    root->AddChild(TNodFolderUser::StaticClass(), "User", false)->ApplyAction(kActStart);
    root->AddChild(TNodSessionFolder::StaticClass(), "Session", false)->ApplyAction(kActStart);
    pub = NodCast<TNodRessVOPExport>(
        folder->CreateRessource(TNodRessVOPExport::StaticClass(), nullptr));
    root->AssignMissingIDs();
    Pass(10);
  }
  // An ordinary read of the log-in gives an empty text. It comes out only while the root is marked
  // as saving, so the mark is set for this one read and taken back at once.
  std::string Login() {
    TVODRecord rec;
    root->SetSaving(true);
    pub->GetProperty(kPubPropPushLogin, rec);
    root->SetSaving(false);
    return ValueAsText(rec);
  }
  TNodRessVOPExport* pub = nullptr;
};

class VOPPublicationPages : public ress_test::RessPagesFixture<PublicationTree> {
 protected:
  // A caption with an apostrophe, as the page escapes it.
  bool HasEscaped(uint32_t id) const {
    std::string text;
    // Turns "a b'c" into "a&nbsp;b&#39;c". Other special characters are left as they are, so a
    // caption with "&" or "<" would not be matched here.
    for (char c : GetLangText(id)) {
      if (c == '\'') {
        text += "&#39;";
      } else if (c == ' ') {
        text += "&nbsp;";
      } else {
        text += c;
      }
    }
    return Has(text);
  }
};

TEST_F(VOPPublicationPages, TheParametersTabInBothLanguagesWithTheIdentityEscaped) {
  // Markup as identity: the page must contain the escaped form and must not contain the raw one.
  SetText(pub, kPubPropPushIdentity, "<b>B&B</b>");
  const uint32_t captions[] = {kTextVOPAutoStart,      kTextVOPWatchDog,   kTextVOPPublishJournal,
                               kTextVOPPublishRouted,  kTextVOPPublishOnConnect,
                               kTextVOPPublishLast,    kTextVOPExtendedNames,
                               kTextVOPIdentitySection, kTextVOPForceIdentity,
                               kTextVOPIdentityPublished, kTextVOPPublicationLogin};
  for (const uint8_t lang : {kLangFrench, kLangEnglish}) {
    SetLanguage(lang);
    Get(admin, pub, kSecParameters);
    for (const uint32_t id : captions) {
      // Asks for a text in this very language, so a caption missing from one dictionary fails
      // here.
      EXPECT_FALSE(GetLangTextIn(id, lang, false).empty()) << id;
      EXPECT_TRUE(HasText(id) || HasEscaped(id)) << id << " " << int(lang) << answer;
    }
    EXPECT_TRUE(Has("&lt;b&gt;B&amp;B&lt;/b&gt;"));
    EXPECT_FALSE(Has("<b>B&B</b>"));
  }
  SetLanguage(kLangFrench);
  // Below the installers' level: no parameters.
  Get(viewer, pub, kSecParameters);
  // The viewer names section 13 directly, so this tests the section's own level check and not just
  // the missing tab.
  EXPECT_FALSE(HasText(kTextVOPPublicationLogin));
}

TEST_F(VOPPublicationPages, TheLogInIsTakenFromAnInstallersTokenedPostAndNeverShown) {
  const std::string path = pub->WebPath() + "-" + std::to_string(kSecParameters);
  // The function given tells from the stored log-in whether a post took effect.
  ExpectOnlyTokenedPostApplies(path, "VOPPUBLOGIN=pub:s3cret",
                               [&] { return Login() == "pub:s3cret"; });
  // An empty field keeps it.
  Post(admin, pub, kSecParameters, WithToken(admin, "VOPPUBLOGIN="));
  EXPECT_EQ(Login(), "pub:s3cret");
  // Covers the status section as well as the parameters. The parameters come last because the
  // check after the loop reads the last answer.
  for (const int32_t section : {10, kSecParameters}) {
    Get(admin, pub, section);
    EXPECT_FALSE(Has("s3cret")) << section;
  }
  // The field itself has to be there; otherwise the absence of the secret would prove little.
  EXPECT_TRUE(Has("name=\"VOPPUBLOGIN\"")) << answer;
}

}  // namespace
