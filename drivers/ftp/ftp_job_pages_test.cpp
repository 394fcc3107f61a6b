// The transfer jobs' pages through the HTTP dispatcher with real sessions:
// the password typed on the parameters tab is taken from an installer's
// tokened post whether or not a button was pressed, an empty field keeps
// it, and no page ever shows it; the status tab's buttons by kind of job,
// taken only from a tokened post of who may command the job, and what a job
// with nothing local to take says.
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
#include "kernel/lib/dictionary.h"
#include "kernel/lib/id_texts.h"
#include "kernel/host/result_codes.h"
#include "kernel/lib/vod_record.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"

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
  // Gives the job a client connection: a job without one never starts.
  void Connect(TNodRessFTP* j) {
    if (net == nullptr) net = root->AddChild(TNodNetIP::StaticClass(), "IP", true);
    ASSERT_NE(net, nullptr);
    auto* cnx = NodCast<TNodConnexionTCP>(net->AddChild(TNodConnexionTCP::StaticClass(), "J", true));
    ASSERT_NE(cnx, nullptr);
    auto* alias = NodCast<TNodAlias>(j->PropertyNode(TNodRessFTP::kPropConnexion));
    ASSERT_NE(alias, nullptr);
    alias->SetTargetPath(cnx->FullPath());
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
  TNod* net = nullptr;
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
  for (const auto& [node, folder_job] : {std::pair{job, true}, std::pair{set_job, false}}) {
    Get(admin, node, kSecStatus);
    EXPECT_TRUE(Has("'BP_25'")) << answer;
    // A folder job receives and reloads; a set has nothing to receive into.
    EXPECT_EQ(Has("'BP_26'"), folder_job) << answer;
    EXPECT_EQ(Has("'BP_27'"), folder_job) << answer;
    EXPECT_TRUE(Has("'BP_29'"));
    for (const uint32_t caption : {364609u, 364801u}) EXPECT_TRUE(HasText(caption)) << caption;
    EXPECT_EQ(HasText(364673), folder_job);
    EXPECT_EQ(HasText(364737), folder_job);
  }
  // Who may not command the job is offered no button.
  Get(viewer, job, kSecStatus);
  EXPECT_FALSE(Has("'BP_25'")) << answer;
}

TEST_F(FtpJobPages, TheButtonsActOnlyOnATokenedPostOfWhoMayCommand) {
  Connect(job);
  const std::string path = job->WebPath() + "-" + std::to_string(kSecStatus);
  // A receive that starts is in process, then ends on its connection
  // (which has no network to open): either way it is no longer 0.
  ExpectOnlyTokenedPostApplies(path, THTMLBuffer::ButtonKey(26) + "=",
                               [&] { return job->JobError() != kComOk; });
}

// A send or a reload that finds no local file ends at once with Error 8 and
// says so in the user's language, as its status and its journal text.
TEST_F(FtpJobPages, NothingLocalToSendOrReloadIsSaid) {
  Connect(job);
  struct Case {
    uint8_t button;
    uint32_t text;
    const char* french;
    const char* english;
  } cases[] = {
      {25, 364865, "Aucun fichier local \xE0 envoyer", "No local file to send"},
      {27, 364929, "Aucun fichier local \xE0 recharger", "No local file to reload"},
  };
  for (const Case& c : cases) {
    Post(admin, job, kSecStatus, WithToken(admin, THTMLBuffer::ButtonKey(c.button) + "="));
    EXPECT_EQ(job->JobError(), kComErrorParam);
    EXPECT_EQ(job->JobAction(), 0);
    Get(admin, job, kSecStatus);
    EXPECT_TRUE(HasText(c.text)) << answer;
    SetLanguage(kLangFrench);
    EXPECT_EQ(job->ValueText(), c.french);
    SetLanguage(kLangEnglish);
    EXPECT_EQ(job->ValueText(), c.english);
    SetLanguage(kLangFrench);
  }
  // A job that runs forgets it: an error 8 of its own is the settings'.
  Post(admin, job, kSecStatus, WithToken(admin, THTMLBuffer::ButtonKey(26) + "="));
  ASSERT_EQ(job->JobAction(), kFtpJobReceive);
  for (const TComResult e : {kComWait, kComErrorParam}) {
    TVODRecord rec;
    MakeValueLong(rec, ComCode(e));
    job->SetProperty(TNodRessFTP::kPropError, rec);
  }
  EXPECT_EQ(job->ValueText(), "Erreur dans le param\xE8trage du transfert");
}

// A job stopped before its connection carries it (the connection may be
// busy with another's link) ends with the user's stop at once and leaves
// the connection alone; once it carries the job, the stop closes it.
TEST_F(FtpJobPages, AStopClosesTheConnectionOnlyWhenItCarriesTheJob) {
  Connect(job);
  auto* alias = NodCast<TNodAlias>(job->PropertyNode(TNodRessFTP::kPropConnexion));
  auto* cnx = NodCast<TNodConnexionTCP>(alias->Target());
  ASSERT_NE(cnx, nullptr);
  for (const bool carried : {false, true}) {
    SCOPED_TRACE(carried ? "carried" : "waiting");
    job->StartAction(kFtpJobReceive);
    ASSERT_EQ(job->JobAction(), kFtpJobReceive);
    // Carried: the job holds the connection while it connects.
    if (carried) cnx->SetHandler({&TNodRessFTP::ConnectionEvent, job});
    Post(admin, job, kSecStatus, WithToken(admin, THTMLBuffer::ButtonKey(29) + "="));
    EXPECT_EQ(job->JobAction(), 0);
    EXPECT_EQ(job->JobError(), kComAbort);
    EXPECT_EQ(job->ValueText(), "Arr\xEAt utilisateur");
    EXPECT_EQ(cnx->Error() == kComAbort, carried);
    EXPECT_TRUE(cnx->Handler() == TNodConnexion::THandler{});
    cnx->SetError(kComOk);
  }
}

TEST_F(FtpJobPages, TheButtonsActOnTheStatusTabOnly) {
  Connect(job);
  // The job has nothing to send: a send that starts ends at once with
  // Error 8. Another tab posting the same code starts nothing.
  const std::string send = THTMLBuffer::ButtonKey(25) + "=";
  Post(admin, job, kSecParameters, WithToken(admin, send));
  EXPECT_EQ(job->JobError(), kComOk);
  Post(admin, job, kSecStatus, WithToken(admin, send));
  EXPECT_EQ(job->JobError(), kComErrorParam);
}

// Each button answers with the way back to the status page, never with
// the posted form (its token) nor a page drawn in the post. A receive on a
// connection that refuses at once (its network is off) has not run a step
// inside the post; the status page that follows runs it once, ends the job
// with the refusal and says so; drawing it again starts nothing.
TEST_F(FtpJobPages, TheButtonsAnswerWithTheWayBackToTheStatusPage) {
  Connect(job);
  auto* cnx = NodCast<TNodConnexionTCP>(
      NodCast<TNodAlias>(job->PropertyNode(TNodRessFTP::kPropConnexion))->Target());
  ASSERT_NE(cnx, nullptr);
  const std::string status_url = job->WebPath() + "-" + std::to_string(kSecStatus);
  for (const uint8_t button : {25, 27, 29, 26}) {
    SCOPED_TRACE(int(button));
    Post(admin, job, kSecStatus, WithToken(admin, THTMLBuffer::ButtonKey(button) + "="));
    EXPECT_NE(answer.find("VUMO.H.setUrl("), std::string::npos) << answer;
    EXPECT_NE(answer.find(status_url + "\""), std::string::npos) << answer;
    EXPECT_EQ(answer.find(Token(admin)), std::string::npos) << answer;
    EXPECT_EQ(answer.find(THTMLBuffer::ButtonKey(button)), std::string::npos) << answer;
  }
  // The receive posted last waits for the page that follows.
  EXPECT_EQ(job->JobAction(), kFtpJobReceive);
  EXPECT_EQ(job->JobError(), kComWait);
  EXPECT_EQ(cnx->Error(), kComOk) << "no opening inside the post";
  Get(admin, job, kSecStatus);
  EXPECT_EQ(job->JobAction(), 0);
  EXPECT_EQ(job->JobError(), kComDisabled);
  EXPECT_TRUE(cnx->Handler() == TNodConnexion::THandler{});
  EXPECT_TRUE(Has(HtmlEscapeText(job->ValueText()))) << answer;
  cnx->SetError(kComOk);
  Get(admin, job, kSecStatus);
  EXPECT_EQ(job->JobAction(), 0);
  EXPECT_EQ(cnx->Error(), kComOk) << "tried again";
}

// The status reads in the user's language, a failure with its result's name
// in that language too; in English the names are the result codes' own.
TEST_F(FtpJobPages, TheStatusIsSaidInTheUsersLanguage) {
  struct Case {
    TComResult error;
    const char* french;
    const char* english;
  } cases[] = {
      {kComOk, "---", "---"},
      {kComWait, "Transfert en cours", "Transfer in process"},
      {kComErrorParam, "Erreur dans le param\xE8trage du transfert", "Error in the transfer settings"},
      {kComAbort, "Arr\xEAt utilisateur", "User stop"},
      {kComDisabled, "Echec du transfert: D\xE9sactiv\xE9", "Transfer failure: Disabled"},
      {kComTimeOut, "Echec du transfert: Time-Out", "Transfer failure: Time-Out"},
      {kComRefused, "Echec du transfert: Refus\xE9", "Transfer failure: Refused"},
      {ComResultOf(25), "Echec du transfert: Pas de certificat", "Transfer failure: No Certificate"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(ComCode(c.error)));
    TVODRecord rec;
    MakeValueLong(rec, ComCode(c.error));
    job->SetProperty(TNodRessFTP::kPropError, rec);
    SetLanguage(kLangFrench);
    EXPECT_EQ(job->ValueText(), c.french);
    SetLanguage(kLangEnglish);
    EXPECT_EQ(job->ValueText(), c.english);
  }
  // Every failure's English name is the result code's own.
  for (int code = 1; code <= 25; ++code) {
    if (code == 2 || code == 3 || code == 8 || code == 17) continue;  // said otherwise
    TVODRecord rec;
    MakeValueLong(rec, code);
    job->SetProperty(TNodRessFTP::kPropError, rec);
    EXPECT_EQ(job->ValueText(), "Transfer failure: " + std::string(ComStatusText(code))) << code;
  }
  SetLanguage(kLangFrench);
}

}  // namespace
