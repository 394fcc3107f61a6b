/*
 * Writes the status and parameter parts of a connection's tab, takes the protocol option posted
 * there and applies the settings a protocol imposes. Requests enter through CnxHtmlStatusPage,
 * CnxHtmlParamPage and CnxHtmlActionPage, which find the parts object for the connection's class
 * in one shared table, walking up the class chain. The parts objects hold no state and forward to
 * free functions, where the TCP status builds on the abstract one and that on the base.
 * RegisterConnexionPageOps has to run before the first lookup, or these classes get the base
 * parts. The two drop-down lists share WriteAliasSelect and differ in the filter they pass.
 */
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
#include "links/core/net_ip.h"
#include "links/core/net_node.h"
#include "links/core/protocol_registry.h"
#include "tree/core/root.h"
#include "tree/values/links.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"
#include "web/toolkit/page_access.h"

namespace {

// Resources of this class id offer only protocol 36 to their connections.
constexpr int32_t kClassIdEnOceanResource = 701;
// Used as a bit number in a TProtocolSet, so the set for this protocol alone is 1 shifted left by
// 36.
constexpr uint8_t kProtocolEnOcean = 36;
constexpr uint8_t kCmdProtocolOption = 7;
// The resources folder, a child of the process node.
constexpr std::string_view kResourcesFolderName = "RESS";

// Built on the first call, so a registration made during static initialisation finds it ready. It
// stores bare pointers and owns neither the classes nor the parts.
std::unordered_map<const TNodClass*, const TCnxPageSections*>& SectionsTable() {
  static std::unordered_map<const TNodClass*, const TCnxPageSections*> table;
  return table;
}

// ---- TNodConnexion ---------------------------------------------------------

void BaseStatusPage(TNodConnexion& cnx, THTMLBuffer& page, uint16_t flags) {
  (void)flags;
  page.WriteSectionRowId(kTextConnection);
  // The property rows that follow name a property index but no node, so the page must point at the
  // connection before they are written.
  page.PageNode = &cnx;
}

void BaseParamPage(TNodConnexion&, THTMLBuffer&) {}

// False lets the command loop go on, since no command is known at this level.
bool BaseActionPage(TNodConnexion&, THTMLBuffer&, std::string_view, uint8_t) { return false; }

// ---- TNodConnexionAbstract -------------------------------------------------

bool KindEditable(uint16_t flags, const THTMLBuffer& page) {
  return ImposedCnxMode(flags) == 0 && page.CanEdit;
}

void AbstractStatusPage(TNodConnexion& cnx, THTMLBuffer& page, uint16_t flags) {
  BaseStatusPage(cnx, page, flags);
  page.WriteNodCheckBoxRow(Lang(kTextEnabled), true, &cnx);
  std::string status = RunStateLangText(cnx.Status());
  status += ", ";
  status += ComResultLangText(ComCode(cnx.Error()));
  page.WriteTextRowId(kTextStatus, status);
  page.WritePropInputRowId(kTextLegend, kCnxPropTitle, 32);
  if (NetTraceOn())
    page.WriteNodCheckBoxRow(Lang(kTextNetMonitor), true, cnx.PropertyNode(kCnxPropMonitor));
  if (!(flags & kCnxKindsNoAutoStart))
    page.WriteNodCheckBoxRow(Lang(kTextPropAutoStart), true, cnx.PropertyNode(kCnxPropAutoStart));
  const uint8_t imposed = ImposedCnxMode(flags);
  // The imposed mode wins over the stored one because a page view writes nothing: the record may
  // still hold another mode until ApplyConnexionRules runs.
  const uint8_t kind = imposed != 0 ? imposed : cnx.Record().ConnectionMode;
  // The mode is a choice while the connection is switched off, the protocol leaves it free and the
  // page may edit; otherwise it is plain text.
  if (!cnx.Value() && KindEditable(flags, page)) {
    std::string choices;
    HtmlCnxModeChoices(kind, choices);
    page.WritePropChoiceRow(Lang(kTextCnxMode), kCnxPropKind, choices, 120);
  } else {
    page.WriteTextRowId(kTextCnxMode, CnxModeText(kind));
  }
  if (kind == kCnxModeMultiServer || kind == kCnxModeMonoServer)
    page.WritePropInputRowId(kTextCnxServerWait, kCnxPropWDServer, 10);
}

// The node of the resource class that offers only protocol 36, above cnx.
bool BelowEnOceanResource(const TNodConnexion& cnx) {
  // Starts at the parent, so the connection's own class is not tested, and climbs until a match or
  // the top of the tree.
  for (const TNod* n = cnx.Parent(); n != nullptr; n = n->Parent())
    if (NodClassID(n->Class()) == kClassIdEnOceanResource) return true;
  return false;
}

// Null until a layer installs one; WriteSubscribers then adds nothing after the link.
TCnxSubscriberNote g_subscriber_note = nullptr;

void WriteSubscribers(TNodConnexion& cnx, THTMLBuffer& page) {
  if (cnx.SubscriberCount() == 0) return;
  bool any = false;
  // Subscribers are numbered from 1 to the count inclusive.
  for (int32_t i = 1; i <= cnx.SubscriberCount(); ++i) {
    const TMethode m = cnx.SubscriberAt(i);
    // The callback's data is an untyped pointer taken to be a TObject; the dynamic cast then sorts
    // out owners that are not nodes of the tree.
    auto* owner = dynamic_cast<TNod*>(static_cast<TObject*>(m.data));
    if (owner == nullptr || owner == &cnx) continue;
    // A resource binds through its alias property: the list shows the resource.
    if (NodCast<TNodAlias>(owner) != nullptr && owner->Parent() != nullptr)
      owner = owner->Parent();
    // The heading waits for the first row that is really shown, so a connection with nothing but
    // skipped subscribers gets no empty section.
    if (!any) page.WriteSectionRowId(kTextLink);
    any = true;
    page.WriteMarkup("<tr><td>");
    page.WriteLibImage(owner->IconID());
    page.WriteText(" " + std::string(GetLangText(owner->LabelID())));
    page.WriteMarkup("</td><td>");
    page.WriteNodLink(owner, 0, {}, owner->GetCaption(), {}, 0, 0);
    if (g_subscriber_note != nullptr) g_subscriber_note(*owner, page);
    page.WriteMarkup("</td></tr>");
  }
}

void AbstractParamPage(TNodConnexion& cnx, THTMLBuffer& page) {
  page.PageNode = &cnx;
  page.WriteSectionRowId(kTextApplication);
  const uint8_t protocol = cnx.Record().ProtocolNumber;
  // The protocol can be changed only while the connection is off and the page may edit.
  if (cnx.Value() || !page.CanEdit) {
    page.WriteTextRowId(kTextCnxProtocol, ProtocolName(protocol));
  } else {
    // The 1 must have the type of the set: a plain int shifted by 36 would overflow its width.
    // Without such a resource above, the empty set is passed.
    const TProtocolSet allowed =
        BelowEnOceanResource(cnx) ? TProtocolSet{1} << kProtocolEnOcean : TProtocolSet{0};
    page.WritePropChoiceRow(Lang(kTextCnxProtocol), kCnxPropProtocol,
                            ProtocolChoices(allowed, protocol), 160);
  }
  ProtocolClass(protocol).OptionText(&cnx, page);
  // Set again so that the page node is the connection, whatever OptionText did with it.
  page.PageNode = &cnx;
  WriteSubscribers(cnx, page);
}

// The protocol's option is one field of the form among others: taking it
// never ends the loop, or the fields posted after it (the answer delay
// below the framing) would be dropped unread.
bool AbstractActionPage(TNodConnexion& cnx, THTMLBuffer& page, std::string_view value,
                        uint8_t code) {
  (void)page;
  if (code != kCmdProtocolOption) return false;
  TVODRecord rec;
  MakeValueString(rec, value);
  // The protocol is read from the record at this moment, so the class that parses the option is
  // that of the protocol stored when the command is served.
  ProtocolClass(cnx.Record().ProtocolNumber).ParseOption(&cnx, rec);
  return false;
}

// ---- TNodConnexionTCP ------------------------------------------------------

void TcpStatusPage(TNodConnexion& cnx, THTMLBuffer& page, uint16_t flags) {
  AbstractStatusPage(cnx, page, flags);
  const uint8_t imposed = ImposedCnxMode(flags);
  // Same rule as in AbstractStatusPage, so the address rows fit the mode shown above them. A
  // customer gets the remote port and address, a server its own port, and any other mode neither.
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
  // A protocol that lets the user choose gets a live box, one fixed to datagrams a locked box, and
  // the others no row.
  if (flags & kCnxKindsChooseUdp) {
    page.WriteNodCheckBoxRow(Lang(kTextCnxUDP), true, cnx.PropertyNode(kCnxPropUDP));
  } else if (flags & kCnxKindsDatagram) {
    page.WriteNodCheckBoxRow(Lang(kTextCnxUDP), false, cnx.PropertyNode(kCnxPropUDP));
  }
  // Goes through the class table rather than straight to AbstractParamPage, so a derived class
  // with its own parameter part has it written here. The TCP status part thus already contains the
  // parameter part.
  CnxHtmlParamPage(cnx, page);
}

// The nodes of the class under the hardware node, then under the resources
// folder, depth first.
template <class F>
void ForEachListed(const TNod& from, const TNodClass& cls, F&& take) {
  // The starting node serves only to reach the root; the walk does not depend on where it sits.
  const TNod* root = from.Root();
  if (root == nullptr) return;
  // The resources folder is a child of the process node, a child of the root.
  const TNod* resources = nullptr;
  // Stops at the first child of the root that has a folder of that name.
  for (TNod* c = root->FirstChild(); c != nullptr && resources == nullptr; c = c->NextSibling())
    resources = c->ChildByName(kResourcesFolderName);
  // The order fixes the order of the list: hardware first, then resources. Either may be missing
  // and is then skipped.
  for (const TNod* top : {static_cast<const TNod*>(root->PropertyNode(1)), resources}) {
    if (top == nullptr) continue;
    for (TNod* n = top->NextInTreeOfClass(top, cls); n != nullptr;
         n = n->NextInTreeOfClass(top, cls))
      take(n);
  }
}

using TAcceptProc = bool (*)(void* context, TNod* node);

// Shared by both lists. The select is named after the alias's path and each option's value is a
// node's path, with an empty value for no target. A null alias writes nothing at all.
void WriteAliasSelect(THTMLBuffer& page, uint32_t label_id, TNodAlias* alias,
                      const TNodClass& cls, TAcceptProc accept, void* context) {
  if (alias == nullptr) return;
  TNod* target = alias->Target();
  page.BeginLabelRow(Lang(label_id), 0);
  // Two rights are needed: the page's edit right and the right to set this particular alias.
  if (page.CanEdit && page_access::MaySet(page, *alias)) {
    page.BeginSelect(1, 200, false, {}, false, alias->FullPath());
    page.WriteOption({}, "---", {}, target == nullptr);
    bool listed = false;
    ForEachListed(*alias, cls, [&](TNod* n) {
      // The current target skips the filter, so a free_only list still offers the connection this
      // alias already uses.
      if (n != target && !accept(context, n)) return;
      listed = listed || n == target;
      page.WriteOption(n->FullPath(), n->GetCaption(), {}, n == target);
    });
    // A target outside both subtrees, or of another class, was not met in the walk. It is added
    // here so that the list shows the real value and posting the form unchanged keeps it.
    if (target != nullptr && !listed)
      page.WriteOption(target->FullPath(), target->GetCaption(), {}, true);
    page.EndSelect();
  } else {
    page.WriteText(target != nullptr ? target->GetCaption() : std::string("---"));
  }
  if (target != nullptr) {
    page.WriteMarkup(" ");
    page.WriteNodLink(target, 0, {}, GetLangText(target->LabelID()), {}, target->IconID(), 0);
  }
  page.EndLabelRow();
}

// Conditions for AcceptConnexion; a zero in allowed or kinds switches that test off.
struct TCnxFilter {
  const TNodAlias* alias;
  TProtocolSet allowed;
  uint8_t kinds;
  bool free_only;
};

bool AcceptNet(void*, TNod*) { return true; }

bool AcceptConnexion(void* context, TNod* node) {
  const auto& f = *static_cast<const TCnxFilter*>(context);
  auto* cnx = NodCast<TNodConnexion>(node);
  if (cnx == nullptr || NodCast<TNodNet>(cnx->Parent()) == nullptr) return false;
  const uint8_t protocol = cnx->Record().ProtocolNumber;
  // The bound is tested before the shift, which is undefined once it reaches the width of the
  // type. With only bit 36 set, protocol 36 passes and protocol 35 is refused.
  if (f.allowed != 0 && (protocol > 63 || !(f.allowed & (TProtocolSet{1} << protocol))))
    return false;
  const uint8_t kind = cnx->Record().ConnectionMode;
  // The mask has eight bits, so a mode above 7 cannot be in it. A mask of 6 accepts modes 1 and 2.
  if (f.kinds != 0 && (kind > 7 || !(f.kinds & (1u << kind)))) return false;
  if (f.free_only && cnx->SubscriberCount() > 0) return false;
  return true;
}

// Writes only on a real change, so an unchanged value causes no write; a missing property is
// ignored.
void SetBool(TNod* node, bool on) {
  if (node != nullptr && node->AsBoolean() != on) node->SetBoolean(on);
}

}  // namespace

// The TCP connections: ports, address, UDP.
class TTcpCnxPageSections : public TAbstractCnxPageSections {
 public:
  void HtmlStatusPage(TNodConnexion& cnx, THTMLBuffer& page, uint16_t flags) const override {
    TcpStatusPage(cnx, page, flags);
  }
};

void TCnxPageSections::HtmlStatusPage(TNodConnexion& cnx, THTMLBuffer& page,
                                      uint16_t flags) const {
  BaseStatusPage(cnx, page, flags);
}
void TCnxPageSections::HtmlParamPage(TNodConnexion& cnx, THTMLBuffer& page) const {
  BaseParamPage(cnx, page);
}
bool TCnxPageSections::HtmlActionPage(TNodConnexion& cnx, THTMLBuffer& page,
                                      std::string_view value, uint8_t code) const {
  return BaseActionPage(cnx, page, value, code);
}

void TAbstractCnxPageSections::HtmlStatusPage(TNodConnexion& cnx, THTMLBuffer& page,
                                              uint16_t flags) const {
  AbstractStatusPage(cnx, page, flags);
}
void TAbstractCnxPageSections::HtmlParamPage(TNodConnexion& cnx, THTMLBuffer& page) const {
  AbstractParamPage(cnx, page);
}
bool TAbstractCnxPageSections::HtmlActionPage(TNodConnexion& cnx, THTMLBuffer& page,
                                              std::string_view value, uint8_t code) const {
  return AbstractActionPage(cnx, page, value, code);
}

// The parts are kept by address, so they must outlive their registration. Null erases the entry
// instead of being stored, which lets CnxPageSections dereference whatever it finds.
void RegisterCnxPageSections(const TNodClass& cls, const TCnxPageSections* sections) {
  if (sections == nullptr)
    SectionsTable().erase(&cls);
  else
    SectionsTable()[&cls] = sections;
}

const TCnxPageSections& CnxPageSections(const TNodClass& cls) {
  static const TCnxPageSections base;
  const auto& table = SectionsTable();
  // The class itself is tried first, then its ancestors, so the most derived registration wins.
  for (const TNodClass* c = &cls; c != nullptr; c = c->Parent()) {
    auto it = table.find(c);
    if (it != table.end()) return *it->second;
  }
  return base;
}

void CnxHtmlStatusPage(TNodConnexion& cnx, THTMLBuffer& page, uint16_t flags) {
  CnxPageSections(cnx.Class()).HtmlStatusPage(cnx, page, flags);
}

void CnxHtmlParamPage(TNodConnexion& cnx, THTMLBuffer& page) {
  CnxPageSections(cnx.Class()).HtmlParamPage(cnx, page);
}

bool CnxHtmlActionPage(TNodConnexion& cnx, THTMLBuffer& page, std::string_view value,
                       uint8_t code) {
  return CnxPageSections(cnx.Class()).HtmlActionPage(cnx, page, value, code);
}

uint16_t CnxConnectionKinds(const TNodConnexion& cnx) {
  const TMessagerieClass& protocol = ProtocolClass(cnx.Record().ProtocolNumber);
  // AutoStart means nothing to a connection that only its requester opens.
  return protocol.ConnectionKinds() | (protocol.StartsAlone(cnx) ? 0 : kCnxKindsNoAutoStart);
}

// If several fix bits are set the first test wins: customer, then multi-server, then mono-server.
uint8_t ImposedCnxMode(uint16_t flags) {
  if (flags & kCnxKindsFixCustomer) return kCnxModeCustomer;
  if (flags & kCnxKindsFixMultiServer) return kCnxModeMultiServer;
  if (flags & kCnxKindsFixMonoServer) return kCnxModeMonoServer;
  return kCnxModeNone;
}

// The order matters: the imposed mode is written first, and the port reset and UDP choice follow
// from the result.
void ApplyConnexionRules(TNodConnexion& cnx, uint8_t kind_before) {
  const uint16_t flags = CnxConnectionKinds(cnx);
  if (flags & kCnxKindsNoAutoStart) cnx.SetAutoStart(false);
  if (const uint8_t imposed = ImposedCnxMode(flags);
      imposed != 0 && cnx.Record().ConnectionMode != imposed) {
    if (TNod* kind = cnx.PropertyNode(kCnxPropKind)) kind->SetLong(imposed);
  }
  auto* tcp = NodCast<TNodConnexionTCP>(&cnx);
  if (tcp == nullptr) return;
  // Read again after the imposed mode was written, so a mode forced by the protocol clears the
  // ports just as one picked by the user does. Going from customer to multi-server, for example,
  // clears the destination port and address.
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
  // Without a free choice, UDP follows the datagram bit: on when it is set, off when it is not.
  if (!(flags & kCnxKindsChooseUdp))
    SetBool(cnx.PropertyNode(kCnxPropUDP), (flags & kCnxKindsDatagram) != 0);
}

void WriteConnexionPasswordRow(THTMLBuffer& page, uint32_t label_id) {
  // Never the stored password: an empty input whose empty post keeps it.
  page.WriteInputRow(Lang(label_id), kCnxPasswordKey, true, 16, {});
}

bool TakePostedConnexionPassword(TNodConnexion& cnx, THTMLBuffer& page) {
  std::string value;
  // An empty field means no change, so this path cannot clear a password.
  if (!page.IsPosted(kCnxPasswordKey, value) || value.empty()) return false;
  cnx.SetPasswordText(value);
  return true;
}

void HtmlNetSelect(THTMLBuffer& page, uint32_t label_id, TNodAlias* alias,
                   const TNodClass& cls) {
  WriteAliasSelect(page, label_id, alias, cls, &AcceptNet, nullptr);
}

void HtmlConnexionSelect(THTMLBuffer& page, uint32_t label_id, TNodAlias* alias,
                         TProtocolSet allowed, const TNodClass& cls, uint8_t allowed_kinds,
                         bool free_only) {
  // May live on the stack, as WriteAliasSelect uses it only during the call.
  TCnxFilter filter{alias, allowed, allowed_kinds, free_only};
  WriteAliasSelect(page, label_id, alias, cls, &AcceptConnexion, &filter);
}

void RegisterConnexionPageOps() {
  // Static because the table keeps their addresses after this function returns.
  static const TAbstractCnxPageSections abstract;
  static const TTcpCnxPageSections tcp;
  RegisterCnxPageSections(TNodConnexionAbstract::StaticClass(), &abstract);
  RegisterCnxPageSections(TNodConnexionTCP::StaticClass(), &tcp);
}

void SetConnexionSubscriberNote(TCnxSubscriberNote note) {
  g_subscriber_note = note;
}
