#include "web/pages/connexion_pages.h"

#include <string>
#include <unordered_map>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/id_texts.h"
#include "kernel/lib/link_params.h"
#include "kernel/lib/text_ids.h"
#include "kernel/lib/vod_record.h"
#include "links/core/connexion.h"
#include "links/core/link_runtime.h"
#include "links/core/links_text_ids.h"
#include "links/core/net_ip.h"
#include "links/core/protocol_registry.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"

namespace {

// Resources of this class id offer only protocol 36 to their connections.
constexpr int32_t kClassIdEnOceanResource = 701;
constexpr uint8_t kProtocolEnOcean = 36;
constexpr uint8_t kCmdProtocolOption = 7;

std::unordered_map<const TNodClass*, TCnxPageOps>& OpsTable() {
  static std::unordered_map<const TNodClass*, TCnxPageOps> table;
  return table;
}

std::string Lang(uint32_t id) { return std::string(GetLangText(id)); }

// ---- TNodConnexion ---------------------------------------------------------

void BaseStatusPage(TNodConnexion& cnx, THTMLBuffer& page, uint16_t flags) {
  (void)flags;
  page.WriteSectionRowId(kTextNetConnexion);
  page.PageNode = &cnx;
}

void BaseParamPage(TNodConnexion&, THTMLBuffer&) {}

bool BaseActionPage(TNodConnexion&, THTMLBuffer&, std::string_view, uint8_t) { return false; }

// ---- TNodConnexionAbstract -------------------------------------------------

bool KindEditable(uint16_t flags, const THTMLBuffer& page) {
  return ImposedCnxMode(flags) == 0 && page.CanEdit;
}

void AbstractStatusPage(TNodConnexion& cnx, THTMLBuffer& page, uint16_t flags) {
  BaseStatusPage(cnx, page, flags);
  page.WriteNodCheckBoxRow(Lang(kTextNetEnabled), true, &cnx);
  std::string status(RunStateText(cnx.Status()));
  status += ", ";
  status += ComStatusText(cnx.Error());
  page.WriteTextRowId(kTextNetStatus, status);
  page.WritePropInputRowId(kTextLegend, kCnxPropTitle, 32);
  if (NetTraceOn())
    page.WriteNodCheckBoxRow(Lang(kTextNetMonitor), true, cnx.PropertyNode(kCnxPropMonitor));
  if (!(flags & kCnxKindsNoAutoStart))
    page.WriteNodCheckBoxRow(Lang(kTextPropAutoStart), true, cnx.PropertyNode(kCnxPropAutoStart));
  const uint8_t imposed = ImposedCnxMode(flags);
  const uint8_t kind = imposed != 0 ? imposed : cnx.Record().ConnectionMode;
  if (!cnx.Value() && KindEditable(flags, page)) {
    std::string choices;
    HtmlCnxModeChoices(kind, choices);
    page.WritePropChoiceRow(Lang(kTextCnxMode), kCnxPropKind, choices, 120);
  } else {
    page.WriteTextRowId(kTextCnxMode, ConnectionModeText(kind));
  }
  if (kind == kCnxModeMultiServer || kind == kCnxModeMonoServer)
    page.WritePropInputRowId(kTextCnxServerWait, kCnxPropWDServer, 10);
}

// The node of the resource class that offers only protocol 36, above cnx.
bool BelowEnOceanResource(const TNodConnexion& cnx) {
  for (const TNod* n = cnx.Parent(); n != nullptr; n = n->Parent())
    if (NodClassID(n->Class()) == kClassIdEnOceanResource) return true;
  return false;
}

void WriteSubscribers(TNodConnexion& cnx, THTMLBuffer& page) {
  if (cnx.SubscriberCount() == 0) return;
  bool any = false;
  for (int32_t i = 1; i <= cnx.SubscriberCount(); ++i) {
    const TMethode m = cnx.SubscriberAt(i);
    auto* owner = dynamic_cast<TNod*>(static_cast<TObject*>(m.data));
    if (owner == nullptr || owner == &cnx) continue;
    if (!any) page.WriteSectionRowId(kTextCnxLink);
    any = true;
    page.WriteMarkup("<tr><td>");
    page.WriteLibImage(owner->IconID());
    page.WriteText(" " + std::string(GetLangText(owner->LabelID())));
    page.WriteMarkup("</td><td>");
    page.WriteNodLink(owner, 0, {}, owner->GetCaption(), {}, 0, 0);
    page.WriteMarkup("</td></tr>");
  }
}

void AbstractParamPage(TNodConnexion& cnx, THTMLBuffer& page) {
  page.PageNode = &cnx;
  page.WriteSectionRowId(kTextApplication);
  const uint8_t protocol = cnx.Record().ProtocolNumber;
  if (cnx.Value() || !page.CanEdit) {
    page.WriteTextRowId(kTextCnxProtocol, ProtocolName(protocol));
  } else {
    const TProtocolSet allowed =
        BelowEnOceanResource(cnx) ? TProtocolSet{1} << kProtocolEnOcean : TProtocolSet{0};
    page.WritePropChoiceRow(Lang(kTextCnxProtocol), kCnxPropProtocol,
                            ProtocolChoices(allowed, protocol), 160);
  }
  ProtocolClass(protocol).OptionText(&cnx, page);
  page.PageNode = &cnx;
  WriteSubscribers(cnx, page);
}

bool AbstractActionPage(TNodConnexion& cnx, THTMLBuffer& page, std::string_view value,
                        uint8_t code) {
  (void)page;
  if (code != kCmdProtocolOption) return false;
  TVODRecord rec;
  MakeValueString(rec, value);
  return ProtocolClass(cnx.Record().ProtocolNumber).ParseOption(&cnx, rec);
}

// ---- TNodConnexionTCP ------------------------------------------------------

void TcpStatusPage(TNodConnexion& cnx, THTMLBuffer& page, uint16_t flags) {
  AbstractStatusPage(cnx, page, flags);
  const uint8_t imposed = ImposedCnxMode(flags);
  const uint8_t kind = imposed != 0 ? imposed : cnx.Record().ConnectionMode;
  if (kind == kCnxModeCustomer) {
    if (!(flags & kCnxKindsHideDestPort))
      page.WritePropInputRowId(kTextCnxDestPort, kCnxPropDestPort, 6);
    if (!(flags & kCnxKindsHideDestIP))
      page.WritePropInputRowId(kTextCnxDestAddress, kCnxPropDestIP, 32);
  } else if (kind == kCnxModeMultiServer || kind == kCnxModeMonoServer) {
    if (!(flags & kCnxKindsHideHotePort))
      page.WritePropInputRowId(kTextCnxHostPort, kCnxPropHotePort, 6);
  }
  if (flags & kCnxKindsChooseUdp) {
    page.WriteNodCheckBoxRow(Lang(kTextCnxUDP), true, cnx.PropertyNode(kCnxPropUDP));
  } else if (flags & kCnxKindsDatagram) {
    page.WriteNodCheckBoxRow(Lang(kTextCnxUDP), false, cnx.PropertyNode(kCnxPropUDP));
  }
  CnxHtmlParamPage(cnx, page);
}

void SetBool(TNod* node, bool on) {
  if (node != nullptr && node->AsBoolean() != on) node->SetBoolean(on);
}

}  // namespace

void RegisterCnxPageOps(const TNodClass& cls, const TCnxPageOps& ops) { OpsTable()[&cls] = ops; }

TCnxPageOps CnxPageOpsFrom(const TNodClass* cls) {
  TCnxPageOps found;
  const auto& table = OpsTable();
  for (const TNodClass* c = cls; c != nullptr; c = c->Parent()) {
    auto it = table.find(c);
    if (it == table.end()) continue;
    const TCnxPageOps& o = it->second;
    if (!found.HtmlStatusPage) found.HtmlStatusPage = o.HtmlStatusPage;
    if (!found.HtmlParamPage) found.HtmlParamPage = o.HtmlParamPage;
    if (!found.HtmlActionPage) found.HtmlActionPage = o.HtmlActionPage;
  }
  return found;
}

void CnxHtmlStatusPage(TNodConnexion& cnx, THTMLBuffer& page, uint16_t flags) {
  auto proc = CnxPageOpsFrom(&cnx.Class()).HtmlStatusPage;
  (proc ? proc : &BaseStatusPage)(cnx, page, flags);
}

void CnxHtmlParamPage(TNodConnexion& cnx, THTMLBuffer& page) {
  auto proc = CnxPageOpsFrom(&cnx.Class()).HtmlParamPage;
  (proc ? proc : &BaseParamPage)(cnx, page);
}

bool CnxHtmlActionPage(TNodConnexion& cnx, THTMLBuffer& page, std::string_view value,
                       uint8_t code) {
  auto proc = CnxPageOpsFrom(&cnx.Class()).HtmlActionPage;
  return (proc ? proc : &BaseActionPage)(cnx, page, value, code);
}

uint16_t CnxConnectionKinds(const TNodConnexion& cnx) {
  return ProtocolClass(cnx.Record().ProtocolNumber).ConnectionKinds();
}

uint8_t ImposedCnxMode(uint16_t flags) {
  if (flags & kCnxKindsFixCustomer) return kCnxModeCustomer;
  if (flags & kCnxKindsFixMultiServer) return kCnxModeMultiServer;
  if (flags & kCnxKindsFixMonoServer) return kCnxModeMonoServer;
  return kCnxModeNone;
}

void ApplyConnexionRules(TNodConnexion& cnx, uint8_t kind_before) {
  const uint16_t flags = CnxConnectionKinds(cnx);
  if (flags & kCnxKindsNoAutoStart) cnx.SetAutoStart(false);
  if (const uint8_t imposed = ImposedCnxMode(flags);
      imposed != 0 && cnx.Record().ConnectionMode != imposed) {
    if (TNod* kind = cnx.PropertyNode(kCnxPropKind)) kind->SetLong(imposed);
  }
  auto* tcp = NodCast<TNodConnexionTCP>(&cnx);
  if (tcp == nullptr) return;
  const uint8_t kind = cnx.Record().ConnectionMode;
  if (kind != kind_before) {
    // The ports of the side the connection left no longer apply.
    if (kind == kCnxModeCustomer) {
      tcp->SetHotePort(0);
    } else if (kind == kCnxModeMultiServer || kind == kCnxModeMonoServer) {
      tcp->SetDestPort(0);
      tcp->SetDestIPText({});
    }
  }
  if (!(flags & kCnxKindsChooseUdp))
    SetBool(cnx.PropertyNode(kCnxPropUDP), (flags & kCnxKindsDatagram) != 0);
}

void WriteConnexionPasswordRow(THTMLBuffer& page, uint32_t label_id) {
  // Never the stored password: an empty input whose empty post keeps it.
  page.WriteInputRow(Lang(label_id), kCnxPasswordKey, true, 16, {});
}

bool TakePostedConnexionPassword(TNodConnexion& cnx, THTMLBuffer& page) {
  std::string value;
  if (!page.IsPosted(kCnxPasswordKey, value) || value.empty()) return false;
  cnx.SetPasswordText(value);
  return true;
}

void RegisterConnexionPageOps() {
  RegisterCnxPageOps(TNodConnexion::StaticClass(),
                     {&BaseStatusPage, &BaseParamPage, &BaseActionPage});
  RegisterCnxPageOps(TNodConnexionAbstract::StaticClass(),
                     {&AbstractStatusPage, &AbstractParamPage, &AbstractActionPage});
  RegisterCnxPageOps(TNodConnexionTCP::StaticClass(), {&TcpStatusPage, nullptr, nullptr});
}
