// The module site's page: on its main view, for installers, the module's
// wink switch and its release (its VID and version). For installers, a
// module whose channels can be turned into other points (an analog output
// into an analog value, a valve into two outputs) has a "Configuration"
// tab: one check box per such channel, ticked when its Option bit is set.
// The statistics pop-up (1041), a page of its own, shows the module's
// exchanges and the errors counted on them.
#include <algorithm>
#include <cstdio>
#include <string>

#include "fieldbus/kelbus/kelbus_site.h"
#include "fieldbus/kelbus/kelbus_texts.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "resources/outputs/pid_point.h"
#include "resources/outputs/valve_outputs.h"
#include "resources/ress_page.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"

namespace {

constexpr int32_t kSectionMain = 1;
constexpr int32_t kSiteSectionStatus = 10;
constexpr int32_t kSectionConfiguration = 38;
constexpr int32_t kSectionStatistics = 1041;
constexpr uint16_t kOptionField = 2;
constexpr uint32_t kTextConfiguration = 108259;  // "Configuration"
constexpr size_t kOptionChannels = 32;

// "1.2.0" for version byte 0x12.
std::string VersionText(uint8_t version) {
  char text[16];
  std::snprintf(text, sizeof text, "%X.%X.0", version >> 4, version & 15);
  return text;
}

void CounterRow(THTMLBuffer& html, uint32_t label, uint32_t value) {
  html.WriteTextRowId(label, KelBusCounterText(value));
}

}  // namespace

std::string KelBusCounterText(uint32_t value) {
  if (value == 0) return "---";
  char text[16];
  std::snprintf(text, sizeof text, "%10u", value);
  return text;
}

std::string KelBusDelayText(uint16_t ms) {
  if (ms == 0) return "---";
  char text[8];
  std::snprintf(text, sizeof text, "%4u", ms);
  return text;
}

bool TNodRessKelBusSite::SectionIsOwnPage(int32_t section) const {
  return section == kSectionStatistics;
}

// A page of its own in a small window: no tabs, the module named in the
// title, the titles across the window's width.
void TNodRessKelBusSite::HtmlStatisticsSection(TRessPage& page) {
  THTMLBuffer& html = page.Html;
  html.PageNode = this;
  html.SetCompact();
  html.BeginForm(GetCaption(), IconId(), false, true, 0, kSectionStatistics, this);
  html.BeginFormTable(150, 0);
  const TKelBusStats& s = stats_;
  html.WriteCaptionRow(Lang(kTextKelBusStatistics));
  html.WriteTextRowId(kTextKelBusLastExchange, FormatSecs(LastExchangeTime(), 2));
  CounterRow(html, kTextKelBusReceived, s.RX);
  CounterRow(html, kTextKelBusTransmitted, s.TX);
  html.WriteCaptionRow(Lang(kTextKelBusCPUErrors));
  CounterRow(html, kTextKelBusWeave, s.Frame);
  CounterRow(html, kTextKelBusParity, s.Parity);
  CounterRow(html, kTextKelBusOverflow, s.Overload);
  CounterRow(html, kTextKelBusCRC, s.CRC);
  CounterRow(html, kTextKelBusLength, s.Len);
  html.WriteTextRowId(kTextKelBusDelayMax, KelBusDelayText(s.DelayMax));
  html.WriteCaptionRow(Lang(kTextKelBusModuleErrors));
  CounterRow(html, kTextKelBusEeprom, s.Eeprom);
  CounterRow(html, kTextKelBusFrameLength, s.ModuleLen);
  CounterRow(html, kTextKelBusControlCode, s.Code);
  CounterRow(html, kTextKelBusBusy, s.Busy);
  CounterRow(html, kTextKelBusUnknownVID, s.VID);
  CounterRow(html, kTextKelBusOthers, s.Misc);
  html.EndTable();
}

void TNodRessKelBusSite::HtmlPageTabs(TRessPage& page) {
  TNodRess::HtmlPageTabs(page);
  if (!page.Installer() || configurable_ == 0) return;
  page.Html.WriteTabId(kTextConfiguration, this, kSectionConfiguration, 0, {});
}

void TNodRessKelBusSite::HtmlConfigurationSection(TRessPage& page) {
  THTMLBuffer& html = page.Html;
  html.PageNode = this;
  for (size_t n = 1; n <= std::min(channel_count_, kOptionChannels); ++n) {
    if ((configurable_ & (1u << (n - 1))) == 0 || channels_[n - 1] == nullptr) continue;
    TNodRess* point = channels_[n - 1];
    const bool valve = point->IsA(TNodRessKelBus_PID_SVA::StaticClass()) ||
                       point->IsA(TNodRessKelBus_SV2DO::StaticClass());
    const std::string label = Lang(valve ? kTextKelBusConfigureTwoDO : kTextKelBusConfigurePID) +
                              " " + point->GetCaption();
    html.BeginLabelRow(label, 0);
    html.WriteCheckBox(FieldKey(kOptionField, static_cast<uint16_t>(n)), {}, page.Editable(),
                       (Option() & (1u << (n - 1))) != 0);
    html.EndLabelRow();
  }
}

bool TNodRessKelBusSite::HandleFieldKey(TRessPage& page, int32_t argument, uint16_t a, uint16_t b,
                                        std::string_view value) {
  if (argument != kSectionConfiguration || a != kOptionField) return false;
  if (b < 1 || b > kOptionChannels || (configurable_ & (1u << (b - 1))) == 0) return false;
  if (!page.MayPostSetting(*this, TRessPage::kInstallerLevel)) return false;
  // A box left clear posts "0" through its hidden twin.
  SetChannelOption(b, TextToBoolLoose(value));
  return false;
}

void TNodRessKelBusSite::HtmlPageSection(TRessPage& page) {
  TNodRess::HtmlPageSection(page);
  if (page.Section() == kSectionConfiguration && page.Installer()) {
    HtmlConfigurationSection(page);
    return;
  }
  if (page.Section() == kSectionStatistics) {
    HtmlStatisticsSection(page);
    return;
  }
  THTMLBuffer& html = page.Html;
  html.PageNode = this;
  if (page.Section() == kSiteSectionStatus) {
    page.StatusRow(*this, true);
    return;
  }
  if (page.Section() != kSectionMain || !page.Installer()) return;
  // Ticked, the module signals itself (the request goes with its next turn).
  html.WriteRuleRow();
  html.WriteNodCheckBoxRow(Lang(kTextKelBusWink), page.Editable(),
                           PropertyNode(kKelBusSitePropWink));
  html.WriteSectionRowId(kTextKelBusRelease);
  html.WriteTextRowId(kTextKelBusId, KelBusVIDText(VID()));
  html.WriteTextRowId(kTextKelBusRelease, VersionText(identity_.Bytes[TKelBusIdentity::kVersion]));
}
