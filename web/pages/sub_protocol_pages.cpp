/*
 * Writes the rows that the Hayes, automatic-configuration and PPP sub-protocols add to a modem
 * network's page. SubProtocolHtmlPage makes the sub-protocol the page node, finds its class by
 * casts and hands over to the writer for that class, which picks its rows by section number. Hayes
 * has tab 1, automatic configuration tab 2 and PPP tab 3, and a writer leaves the page untouched
 * for a section it does not serve. PeerKindSelect stands apart from this path and binds its select
 * to the node it is given.
 */
#include "web/pages/sub_protocol_pages.h"

#include <string>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/link_params.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ids.h"
#include "kernel/lib/text_ops.h"
#include "links/serial/auto_conf.h"
#include "links/serial/auto_conf_parser.h"
#include "links/serial/hayes.h"
#include "links/serial/net_modem.h"
#include "links/serial/ppp_protocol.h"
#include "web/pages/modem_net_pages.h"
#include "web/pages/modem_net_texts.h"
#include "web/toolkit/html_buffer.h"

namespace {

constexpr int32_t kProtocolSelectWidth = 300;
// The hold time without reception, and the byte volumes of PPP and IP.
constexpr uint32_t kTextPppTimeNoRx = 123571;
constexpr uint32_t kTextPppBytesRx = 122269;
constexpr uint32_t kTextPppBytesTx = 122366;
constexpr uint32_t kTextPppVolume = 123683;
constexpr uint32_t kTextIpVolume = 123865;

// "value=caption|..." of the "|"-separated captions of a dictionary text,
// with "#" before the current value.
std::string Choices(uint32_t list_id, int32_t current) {
  // Values count from 0 while StrField counts from 1, hence the i + 1 below. For the text
  // "Off|On|Auto" and current 1 the result is "0=Off|#1=On|2=Auto".
  const std::string list = Lang(list_id);
  std::string out;
  const int n = StrFieldCount(list, '|');
  for (int i = 0; i < n; ++i) {
    if (!out.empty()) out += '|';
    if (i == current) out += '#';
    out += std::to_string(i) + "=" + StrField(list, i + 1, '|');
  }
  return out;
}

// A missing property reads as 0, so Choices then marks the first caption.
int32_t PropLong(TNod& node, int32_t index) {
  TNod* prop = node.PropertyNode(index);
  return prop != nullptr ? prop->AsLong() : 0;
}

// The page's rows name properties of the sub-protocol while it writes.
class TPageNodeScope {
 public:
  // The previous page node is saved before it is replaced, so that the destructor can put it back
  // on whichever early return a section writer takes.
  TPageNodeScope(THTMLBuffer& page, TNod* node) : page_(page), saved_(page.PageNode) {
    page_.PageNode = node;
  }
  ~TPageNodeScope() { page_.PageNode = saved_; }

 private:
  THTMLBuffer& page_;
  TNod* saved_;
};

void StatusRow(TNodSubProtocol& p, THTMLBuffer& page) {
  // A disabled sub-protocol gets no status row, but the rows its caller adds after this one are
  // still written.
  if (p.Enabled()) page.WriteTextRowId(kTextSubStatus, p.StatusText());
}

// The switch of the sub-protocol, labelled with its class.
void SwitchRow(TNodSubProtocol& p, THTMLBuffer& page, uint32_t label_id) {
  // The box is bound to the sub-protocol node itself, not to one of its properties.
  page.WriteNodCheckBoxRow(Lang(label_id), true, &p);
}

// ---- Hayes dialogue -----------------------------------------------------------

void HayesPage(TNodProtocolHayes& h, THTMLBuffer& page, int32_t section) {
  TNodNetU* net = h.Net();
  // Without a network the kind is taken as kModemPstn, so the tests below need no null check.
  const uint8_t kind = net != nullptr ? net->Kind() : uint8_t{kModemPstn};
  if (section == kSubSectionStatus) {
    StatusRow(h, page);
    if (page.UserExpert) page.WriteTextRowId(kTextSubPhase, HayesStateName(h.State()));
    return;
  }
  // Hayes writes no switch, so the main section ends here too, unlike in the other two writers.
  if (section != 1) return;
  if (kind != kModemTetraMotorola) {
    page.WriteSectionRowId(kTextModemFrame);
    page.WriteTextRowId(kTextHayesKind, h.Model());
    page.WriteTextRowId(kTextHayesRelease, h.Release());
  }
  page.WriteSectionRowId(kTextSubParameters);
  page.WritePropInputRowId(kTextHayesInit, kHayesPropInit, 60);
  page.WritePropInputRowId(kTextHayesPrefixes, kHayesPropPrefixes, 10);
  // Three groups part here: other kinds stop after the initialisation and prefix rows, TETRA kinds
  // go on to the link choice, and GSM kinds also get the class, IMEI, access point and log-on
  // rows.
  if (!IsGsmKind(kind) && !IsTetraKind(kind)) return;
  if (IsTetraKind(kind)) {
    // The kind is zero-based and StrField is one-based: kind 4 takes the fifth caption of the
    // list.
    page.WriteSectionRow(StrField(Lang(kTextModemKinds), kind + 1, '|'));
  } else {
    page.WriteSectionRowId(kTextHayesGprs);
  }
  page.WritePropChoiceRow(Lang(kTextHayesLink), kHayesPropGPRSEnabled,
                          Choices(kTextHayesGprsModes, h.GPRSMode()), kProtocolSelectWidth);
  if (!IsGsmKind(kind)) return;
  page.WriteTextRowId(kTextHayesClass, h.GprsClass());
  page.WriteTextRowId(kTextHayesImei, h.Imei());
  page.WritePropInputRowId(kTextHayesApn, kHayesPropGPRSAPN, 31);
  page.WritePropInputRowId(kTextHayesLogOn, kHayesPropLogOn, 31);
  // The password's editor is write-only.
  page.WriteNodValueRowId(kTextHayesPsw, 15, "new-password", 0, false,
                          h.PropertyNode(kHayesPropPSW), true, true);
}

// ---- Automatic configuration -----------------------------------------------------

void AutoConfPage(TNodProtocolAutoConf& a, THTMLBuffer& page, int32_t section) {
  if (section == kSubSectionMain) {
    SwitchRow(a, page, kTextAutoConfLabel);
    return;
  }
  if (section == kSubSectionStatus) {
    StatusRow(a, page);
    return;
  }
  if (section != 2) return;
  page.WriteSectionRowId(kTextSubParameters);
  page.WritePropInputRowId(kTextAutoConfTempo, kAutoConfPropTempo, 6);
  // The stored number is the position of its caption in the dictionary list, so reordering that
  // list would change what saved values mean.
  page.WritePropChoiceRow(Lang(kTextAutoConfMode), kAutoConfPropAutoCreateSite,
                          Choices(kTextAutoConfModes, PropLong(a, kAutoConfPropAutoCreateSite)),
                          kProtocolSelectWidth);
}

// ---- PPP ---------------------------------------------------------------------------

std::string Pair(uint32_t a, uint32_t b) {
  return IntToTextGrouped(static_cast<int32_t>(a)) + " / " +
         IntToTextGrouped(static_cast<int32_t>(b));
}

void PppPage(TNodProtocolPPP& p, THTMLBuffer& page, int32_t section) {
  if (section == kSubSectionMain) {
    SwitchRow(p, page, kTextPppLabel);
    return;
  }
  if (section == kSubSectionStatus) {
    StatusRow(p, page);
    // Only the status text depends on the switch; the addresses and volumes are written for a
    // disabled PPP as well.
    page.WriteTextRowId(kTextPppLocalBoth,
                        IPToText(p.HoteIP()) + " / " + IPToText(p.LocalAddress()));
    page.WriteTextRowId(kTextPppPeerBoth, IPToText(p.DestIP()) + " / " + IPToText(p.PeerAddress()));
    // Received comes before sent in both volume rows, the same order as the two counters on the
    // PPP tab.
    page.WriteTextRowId(kTextPppVolume, Pair(p.PppBytesReceived(), p.PppBytesSent()));
    page.WriteTextRowId(kTextIpVolume, Pair(p.IpBytesReceived(), p.IpBytesSent()));
    return;
  }
  if (section != 3) return;
  page.WriteSectionRowId(kTextSubParameters);
  const struct {
    uint32_t label;
    int32_t index;
  } switches[] = {{kTextPppAddCompress, kPppPropAddCompress},
                  {kTextPppProtCompress, kPppPropProtCompress},
                  {kTextPppPapCan, kPppPropPAPCanAuth},
                  {kTextPppPapWant, kPppPropPAPWantAuth},
                  {kTextPppChapWant, kPppPropCHAPWantAuth}};
  for (const auto& s : switches)
    page.WriteNodCheckBoxRow(Lang(s.label), true, p.PropertyNode(s.index));
  page.WritePropInputRowId(kTextPppAccm, kPppPropACCM, 8);
  TNodNetU* net = p.Net();
  TNodProtocolHayes* hayes = net != nullptr ? net->Hayes() : nullptr;
  // The two hold times need a Hayes dialogue whose mode is not 2. In mode 2, or with no network or
  // no Hayes node, the single time without reception takes their place.
  if (hayes != nullptr && hayes->GPRSMode() != 2) {
    page.WritePropInputRowId(kTextPppHoldOut, kPppPropTimeHoldOut, 6);
    page.WritePropInputRowId(kTextPppHoldIn, kPppPropTimeHoldIn, 6);
  } else {
    page.WritePropInputRowId(kTextPppTimeNoRx, kPppPropTimeNoRx, 6);
  }
  page.WriteSectionRowId(kTextPppSuggested);
  page.WritePropInputRowId(kTextPppLocal, kPppPropHoteIP, 16);
  page.WritePropInputRowId(kTextPppPeer, kPppPropDestIP, 16);
  page.WriteSectionRowId(kTextModemStatistics);
  page.WritePropTextRowId(kTextPppBytesRx, kPppPropCumulRxByte);
  page.WritePropTextRowId(kTextPppBytesTx, kPppPropCumulTxByte);
  // The button only carries the command; the counters are not cleared here.
  if (page.CanEdit) page.WriteButtonRow({}, Lang(kTextPppStatsClear), 160, kModemCmdPppStatsClear);
}

}  // namespace

void SubProtocolHtmlPage(TNodSubProtocol& protocol, THTMLBuffer& page, int32_t section) {
  // The scope must be a named local set up before the writers run: their property rows pass just
  // an index, which is looked up on the page node. An unnamed temporary would restore the old node
  // at once.
  TPageNodeScope scope(page, &protocol);
  if (auto* hayes = NodCast<TNodProtocolHayes>(&protocol)) {
    HayesPage(*hayes, page, section);
  } else if (auto* autoconf = NodCast<TNodProtocolAutoConf>(&protocol)) {
    AutoConfPage(*autoconf, page, section);
  } else if (auto* ppp = NodCast<TNodProtocolPPP>(&protocol)) {
    PppPage(*ppp, page, section);
  } else if (section == kSubSectionStatus) {
    // Any other sub-protocol class has no tab or switch here and shows its status row alone.
    StatusRow(protocol, page);
  }
}

void PeerKindSelect(THTMLBuffer& page, uint32_t label_id, TNod* node, uint16_t mask) {
  if (node == nullptr) return;
  // 0x7FFF sets bits 0 to 14, one for each kind the loop visits. A mask of 5 would offer kinds 0
  // and 2 only.
  if (mask == 0) mask = 0x7FFF;
  const int32_t value = node->AsLong();
  // A stored -3 selects kind 0 and a stored 20 selects kind 14; the node itself is not changed by
  // this.
  const int32_t current = value < 0 ? 0 : value > 14 ? 14 : value;
  std::string choices;
  for (int32_t kind = 0; kind <= 14; ++kind) {
    if ((mask & (1u << kind)) == 0) continue;
    if (!choices.empty()) choices += '|';
    if (kind == current) choices += '#';
    choices += std::to_string(kind) + "=" + std::string(PeerKindName(static_cast<uint8_t>(kind)));
  }
  page.WriteChoiceRow(Lang(label_id), choices, node, kProtocolSelectWidth);
}
