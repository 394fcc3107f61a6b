// The share pages through the HTTP dispatcher with real sessions: the
// domain's commands and the peer addresses act only on a tokened post of a
// user whose level the command needs; every caption comes in both
// languages; the share resource the folder makes shows its connection.
#include <gtest/gtest.h>

#include <string>

#include "kernel/lib/dictionary.h"
#include "resources/ress_test_fixture.h"
#include "resources/pages/ress_pages_test_support.h"
#include "services/share/share_nodes.h"
#include "services/share/share_texts.h"
#include "tree/users/user.h"
#include "web/gui/gui_node.h"
#include "web/toolkit/html_buffer.h"

namespace {

class ShareTree : public ress_test::RessFixture {
 protected:
  void SetUp() override {
    RegisterShareClasses();
    RessFixture::SetUp();
    root->AddChild(TNodFolderUser::StaticClass(), "User", false)->ApplyAction(kActStart);
    root->AddChild(TNodSessionFolder::StaticClass(), "Session", false)->ApplyAction(kActStart);
    share = NodCast<TNodRessBShare>(folder->ChildByName("bShare"));
    domain = NodCast<TNodRessBShareDomain>(
        folder->GetOrCreateChild(TNodRessBShareDomain::StaticClass(), nullptr, "Dom"));
    ASSERT_NE(share, nullptr);
    ASSERT_NE(domain, nullptr);
    domain->Domain().Settings.RefUTL = true;
    root->AssignMissingIDs();
  }
  TNodRessBShare* share = nullptr;
  TNodRessBShareDomain* domain = nullptr;
};

class SharePages : public ress_test::RessPagesFixture<ShareTree> {
 protected:
  std::string Path(int32_t section) const { return domain->WebPath() + "-" + std::to_string(section); }
  // A caption as the page escapes it.
  bool HasCaption(uint32_t id) const {
    std::string text;
    for (char c : GetLangText(id)) {
      text += c == ' ' ? std::string("&nbsp;") : c == '\'' ? std::string("&#39;") : std::string(1, c);
    }
    return Has(text) || HasText(id);
  }
};

TEST_F(SharePages, CommandsAndAddressesTakeOnlyATokenedPost) {
  ExpectOnlyTokenedPostApplies(Path(10), THTMLBuffer::ButtonKey(26) + "=",
                               [&] { return domain->Domain().Requested() == kBSKindAllData; });
  ExpectOnlyTokenedPostApplies(Path(38), "BSA1=10.0.0.9%3A8080&" + THTMLBuffer::ButtonKey(30) + "=",
                               [&] { return domain->Domain().Peers()[0].Port == 8080; });
  EXPECT_EQ(domain->Domain().Peers()[0].Address, 0x0A000009u);
  ExpectOnlyTokenedPostApplies(Path(10), THTMLBuffer::ButtonKey(27) + "=",
                               [&] { return domain->Domain().Requested() == 0; });
}

TEST_F(SharePages, PagesSpeakBothLanguages) {
  ASSERT_TRUE(domain->Domain().SetPeerAddress(2, "10.0.0.2:80"));
  for (const uint8_t lang : {kLangFrench, kLangEnglish}) {
    SetLanguage(lang);
    Get(admin, domain, 10);
    for (uint32_t id : {kBSTextStatus, kBSTextBroadcastCommand, kBSTextSendStructures, kBSTextSendAll,
                        kBSTextSuspend, kBSTextSync, kBSTextNotConfigured, kBSTextParameters, kBSTextUnits}) {
      EXPECT_TRUE(HasCaption(id)) << int(lang) << " " << id;
    }
    Get(admin, domain, 13);
    for (uint32_t id : {kBSTextDomainName, kBSTextDomainCode, kBSTextSecurity, kBSTextSchemaLocked,
                        kBSTextPermissions, kBSTextReference, kBSTextWatchDog, kBSTextMinSleep, kBSTextTenta}) {
      EXPECT_TRUE(HasCaption(id)) << int(lang) << " " << id;
    }
    EXPECT_FALSE(Has(">MinSleep<")) << "internal names are no captions";
    Get(admin, domain, 38);
    for (uint32_t id : {kBSTextColLabel, kBSTextColSoftware, kBSTextColAddress, kBSTextColLastCall,
                        kBSTextResetStatistics}) {
      EXPECT_TRUE(HasCaption(id)) << int(lang) << " " << id;
    }
    EXPECT_TRUE(Has("value=\"10.0.0.2:80\""));
    Get(admin, share, 13);
    EXPECT_TRUE(HasText(kBSTextCommunication));
  }
  SetLanguage(kLangFrench);
  // A level-2 user sees the peer table; only level 4 edits its addresses.
  Get(viewer, domain, 38);
  EXPECT_TRUE(Has("10.0.0.2:80"));
  EXPECT_FALSE(Has("value=\"10.0.0.2:80\""));
}

}  // namespace
