// The pages of the FTP transfer jobs: the status with its buttons,
// and the "Parameters" tab for installers.
#include "drivers/ftp/ftp_job.h"

#include <algorithm>
#include <span>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/lang_text.h"
#include "links/core/connexion.h"
#include "links/core/net_ip.h"
#include "links/core/protocol_registry.h"
#include "tree/values/links.h"
#include "web/pages/connexion_pages.h"
#include "web/toolkit/html_buffer.h"

namespace {

constexpr int32_t kSecStatus = 10;
constexpr int32_t kSecParameters = 13;
constexpr int kLevelOperator = 2;
constexpr uint8_t kButtonSend = 25;
constexpr uint8_t kButtonReceive = 26;
constexpr uint8_t kButtonRefresh = 27;
constexpr uint8_t kButtonStop = 29;
constexpr std::string_view kPasswordKey = "FTPPSW";
constexpr uint32_t kTextSendFiles = 364609;
constexpr uint32_t kTextReceiveFiles = 364673;
constexpr uint32_t kTextReloadFiles = 364737;
constexpr uint32_t kTextStop = 364801;
constexpr int32_t kButtonWidth = 150;
constexpr uint32_t kTextFtpConnection = 364193;
constexpr TLangText kTextJobParameters{99461};  // "Paramètres"
constexpr TLangText kTextStatusColon{137365}; // "Etat:"
constexpr uint32_t kTextFolderExplorer = 364257;
constexpr uint32_t kTextSetInBrixy = 364321;
// The explorer's icons and branches for the local root: any folder of the
// tree, or the node sets.
constexpr uint32_t kPicFolderPicker = 26354;
constexpr uint32_t kFolderBranches = 982991;
constexpr uint32_t kPicSetPicker = 281086;
constexpr uint32_t kSetBranches = 16384;
// The connections a job may use: FTP, and the secured FTP number that has
// no driver here (a job on it never gets a session).
constexpr uint8_t kProtocolFTPSecured = 49;
constexpr TProtocolSet kJobProtocols =
    (TProtocolSet(1) << kProtocolFTP) | (TProtocolSet(1) << kProtocolFTPSecured);

void ValueRow(TRessPage& page, TNod& owner, int32_t n, std::string_view label, int32_t width) {
  TNod* prop = owner.PropertyNode(n);
  if (prop == nullptr) return;
  page.Html.BeginLabelRow(label, 0);
  page.Html.WriteNodValue(prop, page.Editable(), width);
  page.Html.EndLabelRow();
}

struct TButton {
  uint8_t Code;
  uint32_t Caption;
};

// The job's buttons side by side.
void ButtonRow(THTMLBuffer& html, std::span<const TButton> buttons) {
  html.BeginLabelRow({}, 0);
  html.WriteMarkup("<table><tr>");
  for (const TButton& b : buttons) {
    html.WriteMarkup("<td>");
    html.WriteSubmitButtonStr(b.Code, GetLangText(b.Caption), {}, kButtonWidth, 1);
    html.WriteMarkup("</td>");
  }
  html.WriteMarkup("</tr></table>");
  html.EndLabelRow();
}

// A job is started or stopped by who may command the resource (an
// operator of its groups on its status page), not only by who may edit it.
bool MayCommandJob(TRessPage& page) {
  return page.UserLevel() >= kLevelOperator && page.Editable();
}

}  // namespace

void TNodRessFTP::HtmlPageTabs(TRessPage& page) {
  TNodRess::HtmlPageTabs(page);
  if (page.Installer()) page.Html.WriteTab(kTextJobParameters, this, kSecParameters, 0, {});
}

void TNodRessFTP::HtmlPageSection(TRessPage& page) {
  TNodRess::HtmlPageSection(page);
  page.Html.PageNode = this;
  if (page.Section() == kSecStatus) {
    page.Html.BeginLabelRow(kTextStatusColon, 0);
    page.Html.WriteText(ValueText());
    page.Html.EndLabelRow();
    if (!MayCommandJob(page)) return;
    if (IsSetJob()) {
      static constexpr TButton kSetButtons[] = {{kButtonSend, kTextSendFiles},
                                                {kButtonStop, kTextStop}};
      ButtonRow(page.Html, kSetButtons);
    } else {
      static constexpr TButton kFolderButtons[] = {{kButtonSend, kTextSendFiles},
                                                   {kButtonReceive, kTextReceiveFiles},
                                                   {kButtonRefresh, kTextReloadFiles},
                                                   {kButtonStop, kTextStop}};
      ButtonRow(page.Html, kFolderButtons);
    }
    return;
  }
  if (page.Section() != kSecParameters || !page.Installer()) return;
  page.Html.WriteSectionRow("Communication");
  if (auto* alias = NodCast<TNodAlias>(PropertyNode(kPropConnexion))) {
    HtmlConnexionSelect(page.Html, kTextFtpConnection, alias, kJobProtocols,
                        TNodConnexionTCP::StaticClass(), 0, false);
  }
  ValueRow(page, *this, kPropPASVDelay, TLangText{99850}, 5);
  page.Html.WriteSectionRow(TLangText{99915});
  ValueRow(page, *this, kPropLogin, TLangText{99975}, 30);
  // Never the stored password: an empty field keeps it.
  if (page.Editable()) page.Html.WriteInputRow(TLangText{99994}, kPasswordKey, true, 16, {});
  page.Html.WriteSectionRow(TLangText{100018});
  if (IsSetJob()) {
    page.Html.WritePickerPropRowId(kTextSetInBrixy, kPropHoteRoot, kPicSetPicker, kSetBranches, 40);
  } else {
    page.Html.WritePickerPropRowId(kTextFolderExplorer, kPropHoteRootPath, kPicFolderPicker,
                                   kFolderBranches, 40);
    ValueRow(page, *this, kPropFileName, TLangText{100033}, 50);
  }
  ValueRow(page, *this, kPropPeerRoot, TLangText{100060}, 50);
  page.Html.WriteSectionRow(TLangText{100102});
  ValueRow(page, *this, kPropEventOk, TLangText{100120}, 0);
  ValueRow(page, *this, kPropEventError, TLangText{100169}, 0);
}

bool TNodRessFTP::HandleToggleAction(TRessPage& page) {
  // The parameters' password: only an installer's tokened post; an empty
  // field keeps the stored one.
  THTMLBuffer& html = page.Html;
  std::string password;
  if (page.Section() == kSecParameters && page.Installer() &&
      page.UserLevel() >= EditLevel() && html.Method == kHttpPost && html.PostValid &&
      html.SessionId != 0 && html.IsPosted(kPasswordKey, password, 63) && !password.empty() &&
      html.CheckSessionToken()) {
    SetPassword(password);
  }
  std::fill(password.begin(), password.end(), '\0');
  return TNodRess::HandleToggleAction(page);
}

bool TNodRessFTP::HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) {
  // The buttons are the status tab's: other tabs post the same codes for
  // commands of their own. Only a genuine post of the page starts or stops
  // a transfer (never a link or another site's form).
  if (argument == kSecStatus && MayCommandJob(page) && page.Tokened()) {
    switch (code) {
      case kButtonSend:
        StartAction(kFtpJobSend);
        return AnswerStatusPage(page, argument);
      case kButtonReceive:
        if (!IsSetJob()) StartAction(kFtpJobReceive);
        return AnswerStatusPage(page, argument);
      case kButtonRefresh:
        if (!IsSetJob()) StartAction(kFtpJobRefresh);
        return AnswerStatusPage(page, argument);
      case kButtonStop:
        StartAction(kFtpJobAbort);
        return AnswerStatusPage(page, argument);
      default:
        break;
    }
  }
  return TNodRess::HandleFormAction(page, argument, code);
}

bool TNodRessFTP::AnswerStatusPage(TRessPage& page, int32_t argument) {
  // The post answers by sending the browser to the status page: the job
  // runs its first step there, on the next request, and a reload of the
  // page shown starts nothing again. Drawn in this request, the page would
  // run the job's step inside the post that started it.
  page.Html.WriteRedirect(page.Html.FormNode != nullptr ? page.Html.FormNode : this, argument, {});
  return true;
}
