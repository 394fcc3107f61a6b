// The field-bus folder's pages: the count of its points by kind with the
// buttons that enable or disable all inputs or all outputs at once (38),
// and the polling turn's figures (39).
#include <cstdio>
#include <string>

#include "fieldbus/kelbus/kelbus_folder.h"
#include "fieldbus/kelbus/kelbus_texts.h"
#include "kernel/lib/dictionary.h"
#include "web/toolkit/html_buffer.h"

namespace {

constexpr int32_t kSectionStatus = 10;
constexpr int32_t kSectionIO = 38;
constexpr int32_t kSectionLoop = 39;

enum : uint8_t {
  kButtonEnableInputs = 25,
  kButtonDisableInputs = 26,
  kButtonEnableOutputs = 27,
  kButtonDisableOutputs = 28,
  kButtonRestartLoop = 29,
};

constexpr const char* kKindNames[] = {" DI", " DO", " AI", " AO", " SV", " FP"};

// Five digits and "ms", or "-----" while nothing was measured.
std::string LoopText(int32_t ms) {
  if (ms <= 0 || ms >= 0xFFFF) return "-----";
  char text[16];
  std::snprintf(text, sizeof text, "%05d ms", static_cast<int>(ms));
  return text;
}

}  // namespace

void TNodRessKelBusFolder::HtmlPageTabs(TRessPage& page) {
  TNodRess::HtmlPageTabs(page);
  if (!page.Installer()) return;
  page.Html.WriteTabId(kTextKelBusIOManagement, this, kSectionIO, 0, {});
  page.Html.WriteTabId(kTextKelBusStatistics, this, kSectionLoop, 0, {});
}

void TNodRessKelBusFolder::HtmlPageSection(TRessPage& page) {
  TNodRess::HtmlPageSection(page);
  THTMLBuffer& html = page.Html;
  html.PageNode = this;
  switch (page.Section()) {
    case kSectionStatus:
      page.StatusRow(*this, true);
      return;
    case kSectionIO: {
      if (!page.Installer()) return;
      const TPointCounts counts = CountPoints();
      html.WriteSectionRowId(kTextKelBusIOSummary);
      for (int k = 0; k < 6; ++k) {
        html.WriteTextRow({}, std::to_string(counts.Enabled[k]) + " / " +
                                  std::to_string(counts.Total[k]) + kKindNames[k]);
      }
      html.WriteSectionRowId(kTextKelBusIOEnabling);
      if (!page.Editable()) return;
      html.WriteTwoButtonRow(Lang(kTextKelBusInputResources) + " (DI & AI)", 100,
                             kButtonDisableInputs, Lang(kTextKelBusDisable), kButtonEnableInputs,
                             Lang(kTextKelBusEnable));
      html.WriteTwoButtonRow(Lang(kTextKelBusOutputResources) + " (DO,AO,SV,FP)", 100,
                             kButtonDisableOutputs, Lang(kTextKelBusDisable), kButtonEnableOutputs,
                             Lang(kTextKelBusEnable));
      return;
    }
    case kSectionLoop:
      if (!page.Installer()) return;
      html.WriteSectionRowId(kTextKelBusLoop);
      html.WriteTextRowId(kTextKelBusMinimum, LoopText(loop_min_));
      html.WriteTextRowId(kTextKelBusAverage, LoopText(loop_average_));
      html.WriteTextRowId(kTextKelBusMaximum, LoopText(loop_max_));
      if (page.Editable()) {
        html.WriteButtonRow({}, Lang(kTextKelBusInitialize), 100, kButtonRestartLoop);
      }
      return;
    default:
      return;
  }
}

// The buttons act only on a POST carrying the session's token (decided by
// the page before it read the commands) by a user for whom the page writes
// editors; switching every point of the bus is an installer's work, so the
// installer's level is asked too.
bool TNodRessKelBusFolder::HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) {
  if (TNodRess::HandleFormAction(page, argument, code)) return true;
  if (!page.Installer() || !page.Editable() || !page.Tokened()) return false;
  switch (code) {
    case kButtonEnableInputs:
    case kButtonDisableInputs:
      EnableInputs(code == kButtonEnableInputs);
      break;
    case kButtonEnableOutputs:
    case kButtonDisableOutputs:
      EnableOutputs(code == kButtonEnableOutputs);
      break;
    case kButtonRestartLoop:
      RestartLoopStatistics();
      break;
    default:
      break;
  }
  return false;
}
