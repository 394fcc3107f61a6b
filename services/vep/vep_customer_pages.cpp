// The customer's status page: its state, the local times of the last
// exchange and of the next call, the exchange statistics with their reset,
// and the manual connections (optimised data, all data, structure
// synchronisation) and the disconnection. A button acts only on a tokened
// post that the page toolkit's one check accepts, from a user of level 2
// or more.
#include <string>

#include "kernel/lib/clock.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "services/vep/vep_customer_node.h"
#include "web/toolkit/html_buffer.h"

namespace {

constexpr int32_t kSecStatus = 10;
constexpr int32_t kButtonWidth = 120;

enum : uint8_t {
  kActReset = 25,
  kActOptimised = 26,
  kActAll = 27,
  kActSync = 28,
  kActDisconnect = 29,
};

constexpr uint32_t kTextCustStatus = 137365;
constexpr uint32_t kTextLocalTimes = 341951;
constexpr uint32_t kTextClock = 342051;
constexpr uint32_t kTextLastExchange = 365880;
constexpr uint32_t kTextNextCall = 154500;
constexpr uint32_t kTextStatistics = 154600;
constexpr uint32_t kTextExchanges = 154700;
constexpr uint32_t kTextFailedExchanges = 154800;
constexpr uint32_t kTextResetStatistics = 372609;
constexpr uint32_t kTextReset = 398401;
constexpr uint32_t kTextManual = 154900;
constexpr uint32_t kTextSendOptimised = 155000;
constexpr uint32_t kTextSendAll = 155100;
constexpr uint32_t kTextSync = 155200;
constexpr uint32_t kTextSuspend = 155300;
constexpr uint32_t kTextConnect = 295513;
constexpr uint32_t kTextDisconnect = 421201;
constexpr int kButtonLevel = 2;

std::string LocalDate(int32_t utc) { return utc == 0 ? "---" : FormatSecs(UTCToLocal(utc), 0); }

void SectionTitle(THTMLBuffer& html, uint32_t id) {
  html.WriteRuleRow();
  html.WriteItalicTextRow(GetLangText(id), {});
}

void ButtonRow(THTMLBuffer& html, uint32_t caption, uint8_t code, uint32_t button, bool enabled) {
  html.BeginLabelRow(GetLangText(caption), 0);
  if (enabled) html.WriteSubmitButtonStr(code, GetLangText(button), {}, kButtonWidth, 1);
  html.EndLabelRow();
}

// The resource page's rights and its genuine-post check (the toolkit's
// IsGenuinePost), and the level the buttons ask besides them: a user who
// may change the resource but is below level 2 starts no connection.
bool MayAct(TRessPage& page) {
  return page.UserLevel() >= kButtonLevel && page.Editable() && page.Tokened();
}

}  // namespace

void TNodVEPCustomerRess::HtmlPageSection(TRessPage& page) {
  TNodRess::HtmlPageSection(page);
  if (page.Section() != kSecStatus) return;
  THTMLBuffer& html = page.Html;
  html.PageNode = this;
  const bool buttons = page.UserLevel() >= kButtonLevel && page.Editable();
  html.WriteTextRowId(kTextCustStatus, customer_.StatusText());
  if (customer_.DateExchange() != 0 || customer_.NextCall() != 0) {
    SectionTitle(html, kTextLocalTimes);
    html.WriteTextRowId(kTextClock, FormatSecs(LocalNow(), 0));
    html.WriteTextRowId(kTextLastExchange, LocalDate(customer_.DateExchange()));
    html.WriteTextRowId(kTextNextCall, LocalDate(customer_.NextCall()));
  }
  SectionTitle(html, kTextStatistics);
  html.WriteTextRowId(kTextExchanges, IntToText(customer_.ExchangeCount()));
  html.WriteTextRowId(kTextFailedExchanges, IntToText(customer_.ErrorCount()));
  ButtonRow(html, kTextResetStatistics, kActReset, kTextReset, buttons);
  SectionTitle(html, kTextManual);
  ButtonRow(html, kTextSendOptimised, kActOptimised, kTextConnect, buttons);
  ButtonRow(html, kTextSendAll, kActAll, kTextConnect, buttons);
  ButtonRow(html, kTextSync, kActSync, kTextConnect, buttons);
  ButtonRow(html, kTextSuspend, kActDisconnect, kTextDisconnect, buttons);
}

bool TNodVEPCustomerRess::HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) {
  if (argument != kSecStatus || code < kActReset || code > kActDisconnect || !MayAct(page)) {
    return TNodRess::HandleFormAction(page, argument, code);
  }
  switch (code) {
    case kActReset: customer_.ResetStatistics(); break;
    case kActOptimised: customer_.RequestMode(kVepModeOptimised); break;
    case kActAll: customer_.RequestMode(kVepModeAll); break;
    case kActSync: customer_.RequestMode(kVepModeSync); break;
    case kActDisconnect:
      Release();
      customer_.Disconnect();
      break;
    default: break;
  }
  page.Html.WriteRedirect(page.Html.FormNode != nullptr ? page.Html.FormNode : this, argument, {});
  return true;
}
