/*
 * Extends the network page with what a modem adds. TModemPageSections runs each base-class step
 * first and then the matching modem function, so base rows and commands come before the modem's.
 * Those functions narrow the node with Modem and write nothing for a network of another class.
 * Tabs, the main section and the tab pages take their sub-protocols from SubProtocols, while the
 * trace page picks the one that the current phase names. RegisterModemNetPages has to run before
 * the network page can find these sections or PPP can be shown on a page of its own.
 */
#include "web/pages/modem_net_pages.h"

#include <string>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ids.h"
#include "kernel/lib/text_ops.h"
#include "links/core/connexion.h"
#include "links/core/link_runtime.h"
#include "links/serial/hayes.h"
#include "links/serial/net_modem.h"
#include "links/serial/ppp_protocol.h"
#include "links/serial/sub_protocol.h"
#include "web/pages/modem_net_texts.h"
#include "web/pages/net_pages.h"
#include "web/pages/page_pictures.h"
#include "web/pages/page_registry.h"
#include "web/pages/serial_format_rows.h"
#include "web/pages/sub_protocol_pages.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_frame.h"
#include "web/toolkit/html_text.h"
#include "web/toolkit/page_access.h"

namespace {

constexpr uint32_t kPicResetStats = 15990;
constexpr int32_t kSelectWidth = 300;
constexpr int32_t kPppPageWidth = 200;

TNodNetU* Modem(TNodNet& net) {
  return NodCast<TNodNetU>(&net);
}

// The sub-protocols in the order of their tabs.
TNodSubProtocol* const* SubProtocols(TNodNetU& net, TNodSubProtocol* (&out)[3]) {
  // The slot number plus kModemTabHayes is the tab number, and ModemTabs and ModemConfig both
  // count on it: tab 3 reads slot 2, PPP. A slot may be null, so callers test each one before use.
  out[0] = net.Hayes();
  out[1] = net.AutoConf();
  out[2] = net.PPP();
  return out;
}

// Null when the phase belongs to none of the three sub-protocols; the trace page then shows "---"
// and leaves out the status rows.
TNodSubProtocol* ActiveSubProtocol(TNodNetU& net) {
  switch (net.Phase()) {
    case kModemPhaseHayes:
      return net.Hayes();
    case kModemPhaseAutoConf:
      return net.AutoConf();
    case kModemPhasePPP:
      return net.PPP();
    default:
      return nullptr;
  }
}

std::string KindText(uint8_t kind) {
  // Fields are asked for from 1 while kinds start at 0, so kind 4 reads field 5.
  return StrField(Lang(kTextModemKinds), kind + 1, '|');
}

// The kinds the network may take, the current one marked.
std::string KindChoices(TNodNetU& net) {
  std::string out;
  const bool embedded = NodCast<TNodNetModemEmbedded>(&net) != nullptr;
  // Kinds 2 and 3 are not offered; a network that has one of them gets a list with no entry
  // marked.
  for (uint8_t kind : {0, 1, 4, 5, 6, 7}) {
    // Kinds of embedded modems are offered only when the node itself is of the embedded class.
    if (IsEmbeddedKind(kind) && !embedded) continue;
    // Testing the text instead of the loop position keeps a skipped kind from leaving an empty
    // entry between two bars.
    if (!out.empty()) out += '|';
    // The mark goes before the number: with kind 4 current, its entry starts "#4=" and the others
    // start with the bare number.
    if (kind == net.Kind()) out += '#';
    out += std::to_string(kind) + "=" + KindText(kind);
  }
  return out;
}

// ---- the sections -------------------------------------------------------------

void ModemHook(TNodNet& base, THTMLBuffer& page) {
  TNodNetU* net = Modem(base);
  if (net == nullptr || page.Arg != kNetTabMain || !net->Monitor()) return;
  TNodConnexion* cnx = net->CnxAT();
  // This window is opened for the connection, not for the network, so the connection must exist
  // and have its own monitor on besides the global trace switch.
  if (NetTraceOn() && cnx != nullptr && cnx->Monitor())
    page.AddTitleWindowButton(kPicMonitor, kTextModemMonitorShared, kNetMonitorHeight,
                              kNetMonitorWidth, "WMonitor", cnx, kNetTabMonitor);
  if (IsGsmKind(net->Kind()) && page_access::MayChange(page, *net))
    page.AddTitleSubmitButton(kPicResetStats, Lang(kTextModemInitStats), kModemCmdResetSms);
}

void ModemTabs(TNodNet& base, THTMLBuffer& page) {
  TNodNetU* net = Modem(base);
  if (net == nullptr) return;
  TNodSubProtocol* subs[3];
  SubProtocols(*net, subs);
  const uint32_t captions[3] = {kTextModemTabHayes, kTextModemTabAutoConf, kTextModemTabPPP};
  for (int i = 0; i < 3; ++i) {
    // Tab numbers do not close up when one is left out: with AutoConf disabled, Hayes stays 1 and
    // PPP stays 3.
    if (subs[i] != nullptr && subs[i]->Enabled())
      page.WriteTabId(captions[i], net, kModemTabHayes + i, 0, {});
  }
}

// Returns false on every path, even after a command was carried out. The SMS reset counts only on
// the main tab, and PPP sees the value and code only from its own tab, so the same code posted
// from another tab does nothing here.
bool ModemParse(TNodNet& base, THTMLBuffer& page, std::string_view value, uint8_t code) {
  TNodNetU* net = Modem(base);
  if (net == nullptr) return false;
  if (code == kModemCmdResetSms && page.Arg == kNetTabMain) net->ResetSMSCounters();
  if (page.Arg == kModemTabPPP) {
    if (auto* ppp = NodCast<TNodProtocolPPP>(net->PPP())) ppp->ParseParameter(value, code);
  }
  return false;
}

void MainSection(TNodNetU& net, THTMLBuffer& page) {
  const uint8_t kind = net.Kind();
  page.WriteSectionRowId(kTextModemFrame);
  page.WritePropChoiceRow(Lang(kTextModemType), kModemPropKind, KindChoices(net), kSelectWidth);
  // A numeric range check: the kinds from kModemKelBusPstn to kModemInternalGsm get no serial
  // format rows. A new kind numbered between the two loses them as well.
  if (kind < kModemKelBusPstn || kind > kModemInternalGsm) {
    TSerialFormatRows rows;
    rows.FormatIndex = kModemPropFormat;
    WriteSerialFormatRows(page, net.Settings(), rows);
  }
  page.WritePropInputRowId(kTextModemIncomingNumber, kModemPropModemNumber, 20);
  page.WriteNodCheckBoxRow(Lang(kTextModemAllowedCall), true,
                           net.PropertyNode(kModemPropEnabledDial));
  const bool gsm = IsGsmKind(kind);
  if (gsm) {
    // The PIN's editor is write-only: it starts empty and only a typed
    // value is posted.
    page.WriteNodValueRowId(kTextModemPinCode, 4, "new-password", 0, false,
                            net.PropertyNode(kModemPropGSMPin), true, true);
    page.WritePropInputRowId(kTextModemServerCenter, kModemPropGSMServer, 20);
    page.WriteNodCheckBoxRow(Lang(kTextModemAllowedSms), true,
                             net.PropertyNode(kModemPropSMSTxEnabled));
  }
  // Teltronic modems share this section for the reception row alone; the SMS rows stay with the
  // GSM kinds.
  if (gsm || kind == kModemTetraTeltronic) {
    page.WriteSectionRowId(kTextModemStatistics);
    if (gsm) {
      page.WriteTextRowId(kTextModemSmsRx, IntToText(static_cast<int32_t>(net.SMSRxCount())));
      page.WriteTextRowId(kTextModemSmsTx, IntToText(static_cast<int32_t>(net.SMSTxCount())));
      // A negative count means there is no figure to show, so the row is dropped; an empty queue
      // still gets its row with 0.
      if (const int32_t queued = net.SMSQueueCount(); queued >= 0)
        page.WriteTextRowId(kTextModemSmsWaiting, IntToText(queued));
    }
    page.WriteTextRowId(kTextModemReception, IntToText(net.RadioLevel()) + "%");
  }
  page.WriteSectionRowId(kTextModemProtocols);
  TNodSubProtocol* subs[3];
  SubProtocols(net, subs);
  // Disabled sub-protocols are written here too, unlike in ModemTabs: without a tab, this is where
  // their switch can still be reached.
  for (TNodSubProtocol* p : subs) {
    if (p != nullptr) SubProtocolHtmlPage(*p, page, kSubSectionMain);
  }
}

void ModemConfig(TNodNet& base, THTMLBuffer& page) {
  TNodNetU* net = Modem(base);
  if (net == nullptr) return;
  page.PageNode = net;
  const int32_t tab = page.Arg;
  if (tab == kNetTabMain) {
    MainSection(*net, page);
  } else if (tab >= kModemTabHayes && tab <= kModemTabPPP) {
    TNodSubProtocol* subs[3];
    SubProtocols(*net, subs);
    // Tab 2 gives index 1, AutoConf. The range test above keeps the index within 0 to 2; only a
    // missing sub-protocol leaves the tab without rows.
    if (TNodSubProtocol* p = subs[tab - kModemTabHayes]) SubProtocolHtmlPage(*p, page, tab);
  } else if (tab == kNetTabConnections) {
    page.WriteSectionRowId(kTextModemCallTest);
    page.WritePropInputRowId(kTextModemCallNumber, kModemPropPhoneNumber, 20);
  }
  // Set a second time so that PageNode is the network on return, whatever the section writers did
  // with it.
  page.PageNode = net;
}

// A button of the trace page that posts "1" into a procedure property of
// the network through the network's own page, which checks the user's level
// and the session's token before it takes it.
void ProcedureButton(TNodNetU& net, THTMLBuffer& page, int32_t index, uint32_t caption) {
  TNod* prop = net.PropertyNode(index);
  if (prop == nullptr) return;
  // A button's formaction replaces the action of the form around it, so this post goes to the
  // network's main tab and not to the trace page. The URL and the property path are escaped
  // because they are placed inside quoted attributes by hand.
  page.WriteMarkup("<button type=\"submit\" formaction=\"" +
                   HtmlAttrEscapeRaw(page.NodURL(&net, kNetTabMain, {})) + "\" name=\"" +
                   HtmlAttrEscapeRaw(prop->FullPath()) + "\" value=\"1\">");
  page.WriteText(Lang(caption));
  page.WriteMarkup("</button> ");
}

void ModemMonitorHook(TNodNet& base, THTMLBuffer& page) {
  TNodNetU* net = Modem(base);
  if (net == nullptr) return;
  TNodSubProtocol* active = ActiveSubProtocol(*net);
  page.WriteMarkup("<table border=\"0\" cellspacing=\"0\" cellpadding=\"2\">");
  page.WriteTextRowId(kTextModemProtocolsRun, active != nullptr ? active->GetName().Str() : "---");
  TNodProtocolHayes* hayes = net->Hayes();
  if (hayes != nullptr && page_access::MayChange(page, *net)) {
    // Dialling needs both a ready modem and a number to call; with no number entered, the launch
    // button stays away.
    const bool launch = hayes->IsReadyToDial() && !net->PhoneNumber().empty();
    const bool stop = hayes->IsInCall();
    // Without this test a user with neither button would get an empty table row.
    if (launch || stop) {
      page.WriteMarkup("<tr><td colspan=\"2\">");
      if (launch) ProcedureButton(*net, page, kModemPropCall, kTextModemLaunchCall);
      if (stop) ProcedureButton(*net, page, kModemPropReset, kTextModemStopCall);
      page.WriteMarkup("</td></tr>");
    }
  }
  // Written before the table is closed, so the status rows join the same table as the row above.
  if (active != nullptr) SubProtocolHtmlPage(*active, page, kSubSectionStatus);
  page.WriteMarkup("</table>");
}

// The modem's parent classes have no sections of their own: the modem's
// extend the base's.
class TModemPageSections : public TNetPageSections {
 public:
  void HtmlHook(TNodNet& net, THTMLBuffer& page) const override {
    TNetPageSections::HtmlHook(net, page);
    ModemHook(net, page);
  }
  void HtmlTabs(TNodNet& net, THTMLBuffer& page) const override {
    TNetPageSections::HtmlTabs(net, page);
    ModemTabs(net, page);
  }
  bool ParseParameter(TNodNet& net, THTMLBuffer& page, std::string_view value,
                      uint8_t code) const override {
    // The base class has the first say: once it returns true, the modem does not see the value or
    // the code.
    if (TNetPageSections::ParseParameter(net, page, value, code)) return true;
    return ModemParse(net, page, value, code);
  }
  void HtmlConfigSection(TNodNet& net, THTMLBuffer& page) const override {
    TNetPageSections::HtmlConfigSection(net, page);
    ModemConfig(net, page);
  }
  void MonitorPageHook(TNodNet& net, THTMLBuffer& page) const override {
    TNetPageSections::MonitorPageHook(net, page);
    ModemMonitorHook(net, page);
  }
};

// PPP's own page: a small form with its phase.
void WritePppPage(TNod& node, THTMLBuffer& page) {
  auto* ppp = NodCast<TNodProtocolPPP>(&node);
  if (ppp == nullptr) return;
  page.Clear();
  page.BeginFormPage(ppp->GetCaption(), ppp->IconID(), false, false, 0, 0,
                     ActionBit(kActionRefresh) | ActionBit(kActionBack), page.Arg, ppp);
  page.BeginFormTable(kPppPageWidth, 0);
  page.WriteTextRowId(kTextSubStatus, ppp->StatusText());
  page.EndTable();
}

}  // namespace

void RegisterModemNetPages() {
  RegisterNodePage(TNodProtocolPPP::StaticClass(), &WritePppPage);
  // The registry is given a pointer, so the object is static and outlives this call.
  static const TModemPageSections sections;
  RegisterNetPageSections(TNodNetU::StaticClass(), &sections);
}
