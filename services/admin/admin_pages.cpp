// The administration's page: its status and the immediate commands (save
// the settings or Config.ini to the data centre, or cancel the running
// command). A button acts only on a tokened post that the page toolkit's
// one check accepts, from an administrator: these commands send the
// station's settings out, which is more than changing a resource.
#include <string>

#include "kernel/lib/dictionary.h"
#include "services/admin/admin_ress.h"
#include "services/admin/admin_texts.h"
#include "tree/users/user_levels.h"
#include "web/toolkit/html_buffer.h"

namespace {

constexpr int32_t kSecStatus = 10;
constexpr int32_t kSecCommands = 17;
constexpr int32_t kButtonWidth = 300;

enum : uint8_t {
  kActSaveSettings = 27,
  kActSaveConfig = 28,
  kActCancel = 29,
};

// The page's own check, and an editable page (buttons are drawn only there).
bool MayAct(TRessPage& page, TNodRess& admin) {
  return page.Editable() && page.MayPostSetting(admin, kUserLevelAdministrator);
}

}  // namespace

void TNodRessAdmin::HtmlPageSection(TRessPage& page) {
  TNodRess::HtmlPageSection(page);
  if (page.Section() != kSecStatus) return;
  THTMLBuffer& html = page.Html;
  html.PageNode = this;
  html.WriteTextRowId(kTextAdminStatus, StatusValueText());
  html.WriteRuleRow();
  if (!page.Editable() || page.UserLevel() < kUserLevelAdministrator) return;
  html.BeginLabelRow(GetLangText(kTextAdminImmediate), 0);
  if (step_ != 0) {
    html.WriteSubmitButtonStr(kActCancel, GetLangText(kTextAdminCancel), {}, kButtonWidth, 1);
  } else {
    html.WriteSubmitButtonStr(kActSaveSettings, GetLangText(kTextAdminSaveSettings), {},
                              kButtonWidth, 1);
    html.WriteSubmitButtonStr(kActSaveConfig, GetLangText(kTextAdminSaveConfig), {},
                              kButtonWidth, 1);
  }
  html.EndLabelRow();
  if (page_refresh_) {
    page_refresh_ = false;
    html.RefreshSecs = 3;
  }
}

bool TNodRessAdmin::HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) {
  const bool ours = (argument == kSecStatus || argument == kSecCommands) &&
                    code >= kActSaveSettings && code <= kActCancel;
  if (!ours || !MayAct(page, *this)) return TNodRess::HandleFormAction(page, argument, code);
  switch (code) {
    case kActSaveSettings: {
      const std::string settings = SettingsFileName();
      Queue(7, settings, settings, {});
      break;
    }
    case kActSaveConfig: Queue(6, "Config.ini", "Config.ini", {}); break;
    default: RequestAbort(); break;
  }
  page_refresh_ = true;
  page.Html.WriteRedirect(page.Html.FormNode != nullptr ? page.Html.FormNode : this, argument, {});
  return true;
}
