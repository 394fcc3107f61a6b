/*
 * Runs SNMP exchanges in both directions over one datagram channel. Each tick takes one step of a
 * small state machine: Poll picks a site, then a pending point, builds a request and waits, and
 * HandleResponse stores the reply and puts the session back to idle. Incoming requests take a
 * separate path, from Receive through HandleMessage to Answer, and touch none of the polling
 * state. Between ticks the session keeps paths and cursors instead of node pointers, so each step
 * looks its nodes up again and must cope with their absence. The protocol instance holds the
 * bad-version counter and masks the channel's traces.
 */
#include "drivers/snmp/snmp_driver.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "drivers/snmp/snmp_ber.h"
#include "drivers/snmp/snmp_ids.h"
#include "drivers/snmp/snmp_site.h"
#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "links/core/connexion.h"
#include "links/core/net_ip.h"
#include "links/core/net_lan.h"
#include "links/core/net_trace.h"
#include "links/core/protocol_registry.h"
#include "remote/core/ie_point_analog.h"
#include "remote/core/ie_point_text.h"
#include "resources/points/analog_point.h"
#include "resources/points/digital_point.h"
#include "resources/points/text_point.h"
#include "resources/ress_folder.h"
#include "tree/values/typed_props.h"
#include "web/toolkit/html_buffer.h"

namespace {

// SendTrap writes these two names as a trap's first two bindings, in this order, as the
// SNMPv2-Trap format requires.
constexpr std::string_view kSysUpTime = "1.3.6.1.2.1.1.3.0";
constexpr std::string_view kSnmpTrapOid = "1.3.6.1.6.3.1.1.4.1.0";
// snmpInBadVersions of the SNMP group (RFC 1213).
constexpr std::string_view kSnmpInBadVersions = "1.3.6.1.2.1.11.3.0";

// The versions the station speaks: SNMPv1 (0) and SNMPv2c (1).
bool KnownVersion(int32_t version) { return version == 0 || version == 1; }

// The site of a connection's subscriber at a place of its list.
TNodRessIESiteSnmp* SubscriberSite(TNod* connection, int32_t position) {
  // A subscriber is a bound method whose object is a node placed under the site, hence the step to
  // its parent. The static cast relies on the method's data pointing to a TObject. The result is
  // null when the place holds no method or the parent is not an SNMP site.
  const TMethode m = connection->SubscriberAt(position);
  if (m.IsNil() || m.data == nullptr) return nullptr;
  auto* node = dynamic_cast<TNod*>(static_cast<TObject*>(m.data));
  return node != nullptr ? NodCast<TNodRessIESiteSnmp>(node->Parent()) : nullptr;
}

// Splits a dotted text into numbers, so that OIDs compare by value: "1.3.10" gives {1, 3, 10},
// which sorts after {1, 3, 9} although the text sorts before. An empty piece gives 0, so an empty
// text gives {0} and not an empty list. Characters other than digits and dots are skipped.
std::vector<uint32_t> Arcs(std::string_view oid) {
  std::vector<uint32_t> arcs;
  size_t start = 0;
  while (start <= oid.size()) {
    const size_t dot = std::min(oid.find('.', start), oid.size());
    uint64_t v = 0;
    for (char c : oid.substr(start, dot - start)) {
      // An arc has 32 bits. Stopping at the limit after each digit also keeps the 64-bit product
      // from overflowing on a very long number.
      if (c >= '0' && c <= '9') v = std::min<uint64_t>(v * 10 + uint64_t(c - '0'), 0xFFFFFFFFu);
    }
    arcs.push_back(uint32_t(v));
    start = dot + 1;
  }
  return arcs;
}

// A name lies in a table when it is below the table's OID, arc by arc (a
// text test would take 1.3.6.1.2.1.2.2.1.10 for a row of ...1.1).
bool InTable(std::string_view name, std::string_view table) {
  // The size test comes first: it makes the read of name[table.size()] valid, and it means the
  // table's own OID does not count as lying in the table.
  return table.size() < name.size() && name.substr(0, table.size()) == table &&
         name[table.size()] == '.';
}

bool IsNumberTag(uint8_t tag) {
  return tag == kBerInteger || SnmpTagUnsigned(tag);
}

std::string IpAddressBytes(std::string_view text) {
  std::string out;
  for (uint32_t arc : Arcs(text)) {
    if (out.size() < 4) out.push_back(char(std::min<uint32_t>(arc, 255)));
  }
  out.resize(4, '\0');
  return out;
}

// The value element of a point for a given tag: what it exports when it
// exports, else what it imported last.
std::string PointValue(TNodRessImportExport_* point, uint8_t tag) {
  uint16_t number = 0;
  const bool exports = point->Exports();
  // A digital point goes out as INTEGER 0 or 1 whatever tag was asked for, so this test must stay
  // ahead of the ones on the tag.
  if (NodCast<TNodRessIEDigital>(point) != nullptr) {
    bool v = false;
    exports ? point->ExportBool(v, number) : point->ImportedBool(v, number);
    return SnmpIntegerValue(kBerInteger, v ? 1 : 0);
  }
  if (IsNumberTag(tag)) {
    double v = 0;
    exports ? point->ExportReal(v, number) : point->ImportedReal(v, number);
    // Converting a NaN or an out-of-range double to an integer is undefined, so the value is made
    // finite, rounded and clamped while still a double. For an unsigned tag -5 becomes 0; for
    // INTEGER 3000000000 becomes 2147483647, and 2.5 becomes 3.
    const double whole = std::isfinite(v) ? std::round(v) : 0;
    const int64_t value = SnmpTagUnsigned(tag)
                              ? int64_t(std::clamp(whole, 0.0, 4294967295.0))
                              : int64_t(std::clamp(whole, -2147483648.0, 2147483647.0));
    return SnmpIntegerValue(tag, value);
  }
  if (tag == kBerNull) return SnmpNullValue();
  std::string text;
  if (auto* s = NodCast<TNodRessIEString>(point); s != nullptr && !exports) {
    text = s->ImportValue();
  } else {
    point->ExportText(text, number);
  }
  if (tag == kSnmpIpAddress) return SnmpTextValue(tag, IpAddressBytes(text));
  // Tag 0 means that the address has no type set; the text then goes out as an OCTET STRING.
  return SnmpTextValue(tag == 0 ? uint8_t(kBerOctetString) : tag, text);
}

// The value of a trap set member, as the trap's third binding.
std::string MemberValue(TNod* node) {
  if (auto* d = NodCast<TNodRessBasicDigital_>(node)) {
    return SnmpIntegerValue(kBerInteger, d->Output() ? 1 : 0);
  }
  if (auto* a = NodCast<TNodRessAI_>(node)) {
    const double v = std::isfinite(a->Output()) ? std::round(a->Output()) : 0;
    return SnmpIntegerValue(kBerInteger, int64_t(std::clamp(v, -2147483648.0, 2147483647.0)));
  }
  if (auto* s = NodCast<TNodRessBasicString_>(node)) {
    return SnmpTextValue(kBerOctetString, s->OutputText().substr(0, kSnmpTextMax));
  }
  if (auto* r = NodCast<TNodRess>(node)) {
    return SnmpTextValue(kBerOctetString, r->StatusValueText().substr(0, kSnmpTextMax));
  }
  // A member of none of the classes above still gets a value, an empty string, so the trap keeps
  // its third binding.
  return SnmpTextValue(kBerOctetString, "");
}

}  // namespace

// ---------------------------------------------------------------------------
// TSocketSNMP

void TSocketSNMP::TraceLine(uint8_t kind, std::string_view text) {
  if (Instance() == nullptr || !Instance()->TraceRecording(Connexion())) return;
  // The text is cut at 1000 characters, which bounds the trace of a large datagram in hexadecimal.
  Trace(kind, "SNMP: " + std::string(text.substr(0, 1000)));
}

void TSocketSNMP::Event(TTeleEvent kind) {
  switch (kind) {
    case kTeleOpened:
      // Opening starts a fresh round of the sites from the first subscriber. request_id_ is left
      // as it is, so a session opened again goes on counting and does not reuse the ids it sent
      // last.
      state_ = kSnmpIdle;
      failures_ = 0;
      deadline_ = 0;
      site_cursor_ = 0;
      site_path_.clear();
      point_path_.clear();
      point_cursor_.clear();
      export_cursor_.clear();
      break;
    case kTeleClosing:
      break;
    case kTeleTick:
      Poll();
      break;
  }
}

void TSocketSNMP::Close(TComResult reason) {
  if (Closed()) return;
  // The site has to be marked before its path is cleared, since CurrentSite finds it through that
  // path. The Closed test above keeps a second call from doing this again.
  if (TNodRessIESiteSnmp* site = CurrentSite()) site->MarkDisconnected();
  site_path_.clear();
  point_path_.clear();
  TSocketMono::Close(reason);
}

TNodRessIESiteSnmp* TSocketSNMP::CurrentSite() const {
  TNod* cnx = Connexion();
  if (site_path_.empty() || cnx == nullptr) return nullptr;
  // The path is resolved at each use, so a site deleted between two ticks comes back as null and
  // not as a dangling pointer. CurrentPoint works the same way, and callers must test both.
  return NodCast<TNodRessIESiteSnmp>(cnx->FindByPath(site_path_));
}

TNodRessImportExport_* TSocketSNMP::CurrentPoint() const {
  TNod* cnx = Connexion();
  if (point_path_.empty() || cnx == nullptr) return nullptr;
  return NodCast<TNodRessImportExport_>(cnx->FindByPath(point_path_));
}

bool TSocketSNMP::NextSite() {
  site_path_.clear();
  point_path_.clear();
  point_cursor_.clear();
  export_cursor_.clear();
  TNod* cnx = Connexion();
  if (cnx == nullptr) return false;
  const int32_t count = cnx->SubscriberCount();
  // Places count from 1, and 0 stands for "before the first". With three subscribers and the
  // cursor at 1, places 2 and 3 are tried; if neither is a running site with its poll flag set,
  // the cursor goes back to 0 and the next idle tick starts again at place 1.
  while (++site_cursor_ <= count) {
    TNodRessIESiteSnmp* site = SubscriberSite(cnx, site_cursor_);
    if (site == nullptr || !site->Running() || !site->PollFlag()) continue;
    // Taking the flag down here limits the site to one serving until the flag is raised again.
    site->ClearPollFlag();
    site_path_ = site->FullPath();
    return true;
  }
  site_cursor_ = 0;
  return false;
}

void TSocketSNMP::Poll() {
  // A connection that listens has no peer to poll or to send traps to: its
  // datagrams would go to whoever asked last. It only answers.
  const uint8_t mode = Params().ConnectionMode;
  if (mode == kCnxModeMultiServer || mode == kCnxModeMonoServer || mode == kCnxModeServerAgent) {
    return;
  }
  switch (state_) {
    case kSnmpIdle:
      PollIdle();
      break;
    case kSnmpResend:
      PollResend();
      break;
    case kSnmpWaitGet:
    case kSnmpWaitGetNext:
    case kSnmpWaitSet:
      PollWaiting();
      break;
    default:
      break;
  }
}

TNodRessImportExport_* TSocketSNMP::FindPending(TNodRessIESiteSnmp* site,
                                                const std::string& after_path, bool import) {
  // An empty path opens the search at once; otherwise it opens just after the named child. With
  // children A, B, C and the path of A, B is the first one considered. If no addressed child has
  // that path any more, the result is null and the caller goes on as if nothing were pending.
  bool after = after_path.empty();
  for (TNod* c = site->FirstChild(); c != nullptr; c = c->NextSibling()) {
    auto* point = NodCast<TNodRessImportExport_>(c);
    // Children without an SNMP address are skipped before the path is compared, so a cursor must
    // name a point that has one. HandleResponse keeps to this when it moves the cursor back.
    if (point == nullptr || SnmpAddressOf(point) == nullptr) continue;
    if (!after) {
      after = point->FullPath() == after_path;
      continue;
    }
    uint16_t number = 0;
    if (point->Running() && (import ? point->ImportPending(number) : point->ExportPending())) {
      return point;
    }
  }
  return nullptr;
}

void TSocketSNMP::PollIdle() {
  TNodRessIESiteSnmp* site = CurrentSite();
  // Choosing a site takes a tick of its own; its first request leaves on the next one.
  if (site == nullptr) {
    NextSite();
    return;
  }
  if (NodCast<TNodRessIESiteTrapSnmp>(site) != nullptr) {
    // A trap set gets one trap at most per serving, and the turn passes on whether or not one was
    // sent.
    SendTrap(site);
    NextSite();
    return;
  }
  // The site's imports first, each point once per serving; then its
  // exports the same way, so that a point read every period still gets
  // its value written.
  TNodRessImportExport_* pick = FindPending(site, point_cursor_, true);
  const bool import = pick != nullptr;
  if (pick == nullptr) pick = FindPending(site, export_cursor_, false);
  if (pick == nullptr) {
    NextSite();
    return;
  }
  // The path is recorded as current point and as cursor before the request leaves, so the next
  // search starts after this point even if its exchange fails.
  point_path_ = pick->FullPath();
  (import ? point_cursor_ : export_cursor_) = point_path_;
  failures_ = 0;
  BuildPointRequest(pick, import, false);
}

void TSocketSNMP::PollResend() {
  // Idle is set first because BuildPointRequest moves the state on only when it sends. If the
  // point has nothing pending any more, the session stays idle and the next tick looks for other
  // work.
  state_ = kSnmpIdle;
  TNodRessImportExport_* point = CurrentPoint();
  uint16_t number = 0;
  if (CurrentSite() == nullptr || point == nullptr) {
    failures_ = 0;
    NextSite();
    return;
  }
  if (point->ImportPending(number)) {
    BuildPointRequest(point, true, true);
  } else if (point->ExportPending()) {
    BuildPointRequest(point, false, true);
  }
}

void TSocketSNMP::PollWaiting() {
  if (!SecTimerDone(deadline_)) return;
  TraceLine(kTraceError, "## Error Time Out");
  // Each time-out counts, and is also reported to the point as a failed import or export. With
  // kSnmpTries at 3, counts 1 and 2 lead to a resend on the next tick, and count 3 gives the site
  // up for this serving.
  ++failures_;
  TNodRessImportExport_* point = CurrentPoint();
  if (point != nullptr) {
    if (state_ == kSnmpWaitSet) {
      point->ExportFailed();
    } else {
      point->ImportFailed();
    }
  }
  if (failures_ < kSnmpTries) {
    state_ = kSnmpResend;
    return;
  }
  state_ = kSnmpIdle;
  failures_ = 0;
  if (TNodRessIESiteSnmp* site = CurrentSite()) site->MarkDisconnected();
  NextSite();
}

bool TSocketSNMP::BuildPointRequest(TNodRessImportExport_* point, bool import, bool again) {
  TNodRessIESiteSnmp* site = CurrentSite();
  TNodPropIEAddressSnmp* address = SnmpAddressOf(point);
  // Returning here leaves the state untouched, so an idle session does not start to wait for a
  // reply to a request that was never sent.
  if (site == nullptr || address == nullptr) return false;
  TSnmpWriteMessage m;
  m.Version = site->Version();
  m.Community = site->CommunityR();
  // A request sent again keeps its id, so a late reply to an earlier try
  // still answers it.
  if (!again) request_id_ = request_id_ >= 0x7FFFFFFF ? 1 : request_id_ + 1;
  m.RequestId = request_id_;
  if (import) {
    // The number of the import is kept with the request and handed back when the reply is stored,
    // so that the result is credited to the import that asked for it.
    point->ImportPending(request_number_);
    if (address->IsTable()) {
      m.Pdu = kSnmpGetNextRequest;
      const std::string& next = address->NextOid();
      // The first step of a walk asks for what follows the table's own OID, which is its first
      // row; later steps ask for what follows the last row taken.
      m.Bindings.push_back({next.empty() ? address->Oid() : next, SnmpNullValue()});
      state_ = kSnmpWaitGetNext;
    } else {
      m.Pdu = kSnmpGetRequest;
      m.Bindings.push_back({address->Oid(), SnmpNullValue()});
      state_ = kSnmpWaitGet;
    }
  } else {
    m.Pdu = kSnmpSetRequest;
    m.Community = site->CommunityW();
    uint8_t tag = address->TypeTag();
    if (tag == 0 || tag == kBerNull) tag = kBerOctetString;
    if (NodCast<TNodRessIEDigital>(point) != nullptr) tag = kBerInteger;
    double v = 0;
    // Only the export number matters here: v is not used, as PointValue reads the value itself.
    // ExportDone gets the number back when the agent accepts the write.
    point->ExportReal(v, export_number_);
    m.Bindings.push_back({address->Oid(), PointValue(point, tag)});
    state_ = kSnmpWaitSet;
  }
  SendMessage(m);
  SecTimerStart(deadline_, kSnmpReplySecs);
  return true;
}

bool TSocketSNMP::SendTrap(TNodRessIESiteSnmp* site) {
  auto* traps = NodCast<TNodRessIESiteTrapSnmp>(site);
  int32_t index = 0;
  // Taking the trap yields both the member and its index, from which the trap's OID is built. With
  // nothing to take, no message is sent and no request id is used up.
  TNod* member = traps != nullptr ? traps->TakeTrap(index) : nullptr;
  if (member == nullptr) return false;
  TSnmpWriteMessage m;
  // An SNMPv2-Trap exists only in SNMPv2 messages: version 1 whatever the
  // set's Version says, or receivers drop it.
  m.Version = 1;
  m.Community = site->CommunityR();
  m.Pdu = kSnmpTrapV2;
  request_id_ = request_id_ >= 0x7FFFFFFF ? 1 : request_id_ + 1;
  m.RequestId = request_id_;
  const std::string oid = SnmpTrapOid(traps->TrapId(), index);
  m.Bindings.push_back(
      {std::string(kSysUpTime), SnmpIntegerValue(kSnmpTimeTicks, int64_t(UptimeSecs()) * 100)});
  m.Bindings.push_back({std::string(kSnmpTrapOid), SnmpOidValue(oid)});
  m.Bindings.push_back({oid, MemberValue(member)});
  SendMessage(m);
  // No reply will come, so the exchange is closed at once and the state stays idle.
  site->ExchangeDone();
  return true;
}

void TSocketSNMP::SendMessage(const TSnmpWriteMessage& message) {
  if (Instance() == nullptr) return;
  const std::string bytes = SnmpBuildMessage(message);
  TraceLine(kTraceTx, SnmpTraceHex(bytes));
  TBuffer out;
  out.AppendBytes(bytes.data(), uint32_t(bytes.size()));
  Instance()->Send(out);
}

TComResult TSocketSNMP::Receive(TBuffer& buffer) {
  // The bytes are copied out before Clear empties the buffer they are read from.
  const std::string bytes(buffer.View());
  buffer.Clear();
  TSnmpReadMessage message;
  // Comparing the encoded size with the datagram's length rejects both a truncated message and one
  // with bytes left over. Dropped datagrams still return kComOk, so a malformed one is not
  // reported as a failure of the link.
  if (SnmpMessageSize(bytes) != bytes.size() || !SnmpParseMessage(bytes, message)) {
    TraceLine(kTraceError, "## Error not a message " + SnmpTraceHex(bytes));
    return kComOk;
  }
  TraceLine(kTraceRx, SnmpTraceHex(bytes));
  if (!KnownVersion(message.Version)) {
    // Another version's message is dropped unanswered and counted
    // (RFC 1157, 4.1): an answer in the version it claims would be a
    // message the station does not speak.
    if (auto* instance = dynamic_cast<TMessagerieSNMP*>(Instance())) instance->CountBadVersion();
    TraceLine(kTraceError, "## Error version " + std::to_string(message.Version));
    return kComOk;
  }
  HandleMessage(message);
  return kComOk;
}

void TSocketSNMP::HandleMessage(const TSnmpReadMessage& message) {
  switch (message.Pdu) {
    case kSnmpGetRequest:
    case kSnmpGetNextRequest:
      Answer(message);
      return;
    case kSnmpGetResponse:
      HandleResponse(message);
      return;
    default:
      // Traps and requests the station does not serve change nothing.
      return;
  }
}

void TSocketSNMP::HandleResponse(const TSnmpReadMessage& message) {
  // A reply that arrives after the time-out but before the resend finds kSnmpResend and is
  // ignored. Once the request has been repeated under the same id, the earlier reply is accepted.
  // A reply turned away by this test or the next two leaves the deadline running.
  if (state_ != kSnmpWaitGet && state_ != kSnmpWaitGetNext && state_ != kSnmpWaitSet) return;
  TNodRessIESiteSnmp* site = CurrentSite();
  TNodRessImportExport_* point = CurrentPoint();
  if (site == nullptr || message.RequestId != request_id_) return;
  if (message.Community != site->CommunityR() && message.Community != site->CommunityW()) return;
  bool walk_goes_on = false;
  // The point may have been deleted while the reply was on its way; the exchange with the site is
  // then still completed below.
  if (point != nullptr) {
    TNodPropIEAddressSnmp* address = SnmpAddressOf(point);
    const bool refused = message.ErrorStatus != kSnmpNoError;
    if (state_ == kSnmpWaitSet) {
      if (refused) {
        point->ExportFailed();
      } else {
        point->ExportDone(export_number_);
      }
    } else if (refused && state_ == kSnmpWaitGetNext && address != nullptr) {
      // An SNMPv1 agent's end of its MIB: the walk is over.
      address->SetNextOid("");
      point->ImportDone(request_number_);
    } else if (refused) {
      point->ImportFailed();
    } else {
      for (const TSnmpReadBinding& b : message.Bindings) {
        if (!b.Name.empty()) StoreResponse(b, walk_goes_on);
      }
      uint16_t number = 0;
      // StoreResponse stores nothing when the name or type differs from the point's address. The
      // import is then still pending under the same number, and this is where it gets recorded as
      // failed.
      if (state_ == kSnmpWaitGet && point->ImportPending(number) && number == request_number_) {
        point->ImportFailed();  // the reply held no value for it
      }
    }
  }
  // The state is reset only here because the branches above still need it to tell which request
  // was answered.
  state_ = kSnmpIdle;
  failures_ = 0;
  site->ExchangeDone();
  // A walk goes on with the same point at the next step.
  if (walk_goes_on && point != nullptr) {
    // FindPending starts after the cursor, so to pick this table again the cursor goes to the
    // nearest earlier sibling with an address. For A, B, C with the walk on B it becomes A. With
    // no such sibling it stays empty and the search starts from the first child.
    point_cursor_.clear();
    for (TNod* c = point->PrevSibling(); c != nullptr; c = c->PrevSibling()) {
      if (auto* p = NodCast<TNodRessImportExport_>(c);
          p != nullptr && SnmpAddressOf(p) != nullptr) {
        point_cursor_ = p->FullPath();
        break;
      }
    }
  }
}

void TSocketSNMP::StoreResponse(const TSnmpReadBinding& b, bool& walk_goes_on) {
  TNodRessImportExport_* point = CurrentPoint();
  TNodPropIEAddressSnmp* address = SnmpAddressOf(point);
  if (address == nullptr) return;
  if (address->IsTable()) {
    const bool end_of_view =
        b.Tag == kSnmpEndOfMibView || b.Tag == kSnmpNoSuchObject || b.Tag == kSnmpNoSuchInstance;
    // Leaving the table ends the walk: the next one starts from the table's OID again, and only
    // now is the import marked done. Until then it stays pending, which is what brings PollIdle
    // back for the next row.
    if (!InTable(b.Name, address->Oid()) || end_of_view) {
      address->SetNextOid("");
      point->ImportDone(request_number_);
      return;
    }
    walk_goes_on = true;
    for (TNod* c = point->FirstChild(); c != nullptr; c = c->NextSibling()) {
      auto* child = NodCast<TNodRessImportExport_>(c);
      TNodPropIEAddressSnmp* a = SnmpAddressOf(child);
      // Rows are matched to child points by exact OID. A new row takes two requests, one to create
      // its point and one to read it again, so a first walk of two rows takes five requests with
      // the one that leaves the table, and later walks take three.
      if (a == nullptr || a->Oid() != b.Name) continue;
      child->StoreImportText(b.Text, 0);
      address->SetNextOid(b.Name);
      return;
    }
    const TNodClass* cls = nullptr;
    if (b.Tag == kBerInteger || b.Tag == kSnmpCounter || b.Tag == kSnmpUInteger32 ||
        b.Tag == kSnmpGauge || b.Tag == kSnmpTimeTicks) {
      cls = &TNodRessIEInteger::StaticClass();
    } else if (b.Tag == kBerOctetString || b.Tag == kSnmpIpAddress) {
      cls = &TNodRessIEString::StaticClass();
    }
    if (cls == nullptr) {
      // Nothing to hold it: the walk steps over it.
      address->SetNextOid(b.Name);
      return;
    }
    // The new point takes over the running state of its table, since FindPending and Answer pass
    // over points that are not running.
    auto* child = NodCast<TNodRessImportExport_>(
        point->AddChild(*cls, point->UniqueChildName("child"), point->Running()));
    if (TNodPropIEAddressSnmp* a = SnmpAddressOf(child)) {
      a->SetAddressText(b.Name);
      a->SetKind(SnmpTagType(b.Tag));
      child->StoreImportText(b.Text, 0);
    }
    // The next OID is not advanced: the same request reads it again into
    // the new point.
    return;
  }
  address->SetNextOid("");
  // A single value is taken only under the exact name and type of the address. An SNMPv2c
  // exception such as noSuchInstance fails the type test, so it never overwrites the last value.
  if (b.Name != address->Oid() || b.Tag != address->TypeTag() || !point->Imports()) return;
  if (IsNumberTag(b.Tag)) {
    point->StoreImportReal(TextToFloatLoose(b.Text), request_number_);
  } else if (b.Tag == kBerBitString) {
    point->StoreImportBool(TextToBoolLoose(b.Text), request_number_);
  } else if (b.Tag == kBerOctetString) {
    point->StoreImportText(address->DateConvention() ? SnmpDateAndTimeText(b.Raw) : b.Text,
                           request_number_);
  } else if (b.Tag == kSnmpIpAddress) {
    point->StoreImportText(b.Text, request_number_);
  }
}

// ---- Agent -------------------------------------------------------------------

TNodRessIESiteSnmp* TSocketSNMP::AgentSite() const {
  // In slave mode the connection's own site is not considered, and the search of the resources
  // folder decides.
  if (Params().ProtocolMode != kProtocolModeSlave) {
    if (auto* site = NodCast<TNodRessIESiteSnmp>(IESite())) return site;
  }
  TNodFolderRessource* folder = TNodFolderRessource::Instance();
  if (folder == nullptr) return nullptr;
  for (TNod* n = folder->NextInTreeOfClass(folder, TNodRessIESiteSnmp::StaticClass()); n != nullptr;
       n = n->NextInTreeOfClass(folder, TNodRessIESiteSnmp::StaticClass())) {
    // Trap sets are also of the site class, so the search has to step over them to reach a site
    // with points to serve.
    if (NodCast<TNodRessIESiteTrapSnmp>(n) == nullptr) return NodCast<TNodRessIESiteSnmp>(n);
  }
  return nullptr;
}

void TSocketSNMP::Answer(const TSnmpReadMessage& request) {
  TNodRessIESiteSnmp* site = AgentSite();
  // Only the site's read community is answered; the others hear nothing,
  // as SNMP agents do.
  if (site == nullptr || request.Community != site->CommunityR()) return;
  // Arcs gives the order for GetNext, while Oid is the text compared by Get and sent back in the
  // reply.
  struct TServed {
    std::vector<uint32_t> Arcs;
    std::string Oid;
    TNodRessImportExport_* Point;
    uint8_t Tag;
    std::string Value;  // the value element when there is no point
  };
  std::vector<TServed> served;
  ForEachIEPoint(site, [&served](TNodRessImportExport_* p) {
    TNodPropIEAddressSnmp* a = SnmpAddressOf(p);
    // Tables have no value of their own, and a point that is stopped or has no OID is left out, so
    // a manager sees it as absent.
    if (a == nullptr || a->IsTable() || a->Oid().empty() || !p->Running()) return;
    served.push_back({Arcs(a->Oid()), a->Oid(), p, a->TypeTag(), {}});
  });
  // The agent's own counter, unless a point of the site serves that OID.
  const bool counter_served = std::any_of(served.begin(), served.end(),
                                          [](const TServed& s) { return s.Oid == kSnmpInBadVersions; });
  if (auto* instance = dynamic_cast<TMessagerieSNMP*>(Instance()); instance != nullptr && !counter_served) {
    served.push_back({Arcs(kSnmpInBadVersions), std::string(kSnmpInBadVersions), nullptr, kSnmpCounter,
                      SnmpIntegerValue(kSnmpCounter, instance->InBadVersions())});
  }
  // GetNext needs numeric order, arc by arc. The sort is stable, so of two points with the same
  // OID the one visited first is the one that answers.
  std::stable_sort(served.begin(), served.end(),
                   [](const TServed& a, const TServed& b) { return a.Arcs < b.Arcs; });
  TSnmpWriteMessage m;
  m.Version = request.Version;
  m.Community = site->CommunityR();
  m.Pdu = kSnmpGetResponse;
  m.RequestId = request.RequestId;
  const bool v1 = request.Version == 0;
  int32_t index = 0;
  for (const TSnmpReadBinding& b : request.Bindings) {
    ++index;
    const TServed* hit = nullptr;
    if (request.Pdu == kSnmpGetRequest) {
      for (const TServed& s : served) {
        if (s.Oid == b.Name) {
          hit = &s;
          break;
        }
      }
    } else {
      const std::vector<uint32_t> asked = Arcs(b.Name);
      for (const TServed& s : served) {
        // The first entry strictly greater is the successor. A shorter OID sorts before those it
        // prefixes, so asking for 1.3.6 finds the first point below it, and asking for a served
        // OID finds the one after it.
        if (s.Arcs > asked) {
          hit = &s;
          break;
        }
      }
    }
    if (hit != nullptr) {
      m.Bindings.push_back(
          {hit->Oid, hit->Point != nullptr ? PointValue(hit->Point, hit->Tag) : hit->Value});
      continue;
    }
    if (v1) {
      // SNMPv1: the whole request comes back with noSuchName.
      m.ErrorStatus = kSnmpNoSuchName;
      // The index counts bindings from 1: if the second of three names is unknown it is 2. Values
      // already gathered are thrown away, and the request's own bindings are sent back in their
      // place.
      m.ErrorIndex = index;
      m.Bindings.clear();
      for (const TSnmpReadBinding& again : request.Bindings) {
        std::string value;
        BerAppendElement(value, again.Tag, again.Raw);
        m.Bindings.push_back({again.Name, value});
      }
      break;
    }
    const uint8_t exception =
        request.Pdu == kSnmpGetRequest ? kSnmpNoSuchObject : kSnmpEndOfMibView;
    // SNMPv2c reports a missing name in its own binding, as the exception tag with length zero,
    // and the other names still get their values.
    m.Bindings.push_back({b.Name, std::string{char(exception), '\0'}});
  }
  SendMessage(m);
}

// ---------------------------------------------------------------------------
// TMessagerieSNMP

void TMessagerieSNMP::Descriptor(TProtocolDescriptor& d) {
  SetMessagerieDescriptor("SNMP", kProtocolSnmp, TSocketSNMP::StaticClass(), d);
}

void TMessagerieSNMP::InitProps(TNodConnexion* connection) {
  if (connection == nullptr) return;
  connection->DeclareProperty(kSnmpCnxPropAutoCreate, TNodPropBoolean::StaticClass(),
                              kPropFlagsStored, kTextSnmpAutoCreate);
  connection->DeclareProperty(kSnmpCnxPropStruct, TNodPropBoolean::StaticClass(),
                              kPropFlagsStored, kTextSnmpStruct);
}

void TMessagerieSNMP::Options(TNodConnexion* connection, THTMLBuffer& page) {
  if (connection == nullptr) return;
  // This comes before the mode test so that it applies to managers too, which show no rows. It
  // happens when the page's options are produced, and nothing here turns automatic start off
  // again.
  if (connection->Value()) connection->SetAutoStart(true);
  if (connection->Record().ConnectionMode == kCnxModeCustomer) return;
  page.WritePropRowId(kTextSnmpMaxWait, kCnxPropWaitDelay);
  page.WritePropRowId(kTextSnmpSelfGeneration, kSnmpCnxPropAutoCreate);
  page.WritePropRowId(kTextSnmpDataStructure, kSnmpCnxPropStruct);
}

void TMessagerieSNMP::Event(TTeleEvent kind) {
  TMessagerieMono::Event(kind);
  if (kind != kTeleOpened || Channel() == nullptr) return;
  Channel()->SetSecretInput(true);
  // Masking what is sent is set only on a channel of this class; masking what is received is set
  // on whichever channel there is.
  if (auto* socket = dynamic_cast<TCvTCPWin*>(Channel())) socket->SetSecretOutput(true);
}

void RegisterSnmpProtocol() {
  RegisterProtocolClass(TMessagerieSNMP::StaticClass());
}
