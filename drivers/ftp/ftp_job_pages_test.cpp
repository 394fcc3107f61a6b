// The transfer jobs' pages through the HTTP dispatcher with real sessions:
// the password typed on the parameters tab is taken from an installer's
// tokened post whether or not a button was pressed, an empty field keeps
// it, and no page ever shows it; the status tab's buttons by kind of job.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "drivers/ftp/ftp_job.h"
#include "links/core/net_ip.h"
#include "tree/values/links.h"
#include "resources/pages/ress_pages_test_support.h"
#include "resources/ress_test_fixture.h"
#include "tree/core/root.h"
#include "tree/users/user.h"
#include "kernel/lib/vod_record.h"
#include "web/toolkit/html_buffer.h"

namespace {

constexpr int32_t kSecStatus = 10;
constexpr int32_t kSecParameters = 13;

class FtpJobTree : public ress_test::RessFixture {
 protected:
  void SetUp() override {
    RegisterFtpJobClasses();
    RessFixture::SetUp();
    root->AddChild(TNodFolderUser::StaticClass(), "User", false)->ApplyAction(kActStart);
    root->AddChild(TNodSessionFolder::StaticClass(), "Session", false)->ApplyAction(kActStart);
    job = NodCast<TNodRessFTP>(folder->CreateRessource(TNodRessFTPFolder::StaticClass(), nullptr));
    set_job = NodCast<TNodRessFTP>(folder->CreateRessource(TNodRessFTPSet::StaticClass(), nullptr));
    root->AssignMissingIDs();
    Pass(10);
  }
  // The stored password, as only the structure file reads it.
  std::string StoredPassword() {
    TVODRecord rec;
    root->SetSaving(true);
    job->GetProperty(TNodRessFTP::kPropPSW, rec);
    root->SetSaving(false);
    return ValueAsText(rec);
  }

  TNodRessFTP* job = nullptr;
  TNodRessFTP* set_job = nullptr;
};

using FtpJobPages = ress_test::RessPagesFixture<FtpJobTree>;

TEST_F(FtpJobPages, ThePasswordIsTakenFromAnInstallersTokenedPostAndNeverShown) {
  const std::string path = job->WebPath() + "-" + std::to_string(kSecParameters);
  // A plain post of the fields (the Enter key): no button code with it.
  ExpectOnlyTokenedPostApplies(path, "FTPPSW=n3w-secret",
                               [&] { return StoredPassword() == "n3w-secret"; });
  // An empty field keeps it.
  Post(admin, job, kSecParameters, WithToken(admin, "FTPPSW="));
  EXPECT_EQ(StoredPassword(), "n3w-secret");
  for (const int32_t section : {kSecStatus, kSecParameters}) {
    Get(admin, job, section);
    EXPECT_FALSE(Has("n3w-secret")) << section;
  }
  EXPECT_TRUE(Has("name=\"FTPPSW\"")) << answer;
  TVODRecord rec;
  ASSERT_TRUE(job->GetProperty(TNodRessFTP::kPropPSW, rec));
  EXPECT_EQ(ValueAsText(rec), "");
}

TEST_F(FtpJobPages, TheStatusButtonsFollowTheKindOfJob) {
  for (const auto& [node, reload] : {std::pair{job, true}, std::pair{set_job, false}}) {
    Get(admin, node, kSecStatus);
    EXPECT_TRUE(Has("'BP_25'")) << answer;
    EXPECT_EQ(Has("'BP_27'"), reload) << answer;
    EXPECT_TRUE(Has("'BP_29'"));
  }
}

TEST_F(FtpJobPages, TheButtonsActOnTheStatusTabOnly) {
  TNod* net = root->AddChild(TNodNetIP::StaticClass(), "IP", true);
  ASSERT_NE(net, nullptr);
  auto* cnx = NodCast<TNodConnexionTCP>(net->AddChild(TNodConnexionTCP::StaticClass(), "J", true));
  ASSERT_NE(cnx, nullptr);
  auto* alias = NodCast<TNodAlias>(job->PropertyNode(TNodRessFTP::kPropConnexion));
  ASSERT_NE(alias, nullptr);
  alias->SetTargetPath(cnx->FullPath());
  // The job has nothing to send: a send that starts ends at once with
  // Error 8. Another tab posting the same code starts nothing.
  const std::string send = THTMLBuffer::ButtonKey(25) + "=";
  Post(admin, job, kSecParameters, WithToken(admin, send));
  EXPECT_EQ(job->JobError(), kComOk);
  Post(admin, job, kSecStatus, WithToken(admin, send));
  EXPECT_EQ(job->JobError(), kComErrorParam);
}

}  // namespace
