// The requests a VOP session makes of its peer once both ends know each
// other: the clock and the points of the peer's VOP site, then the push of
// the connection's publication.
#include <algorithm>
#include <cstdlib>

#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/text_ops.h"
#include "kernel/lib/vod.h"
#include "links/core/connexion.h"
#include "links/core/tele_action.h"
#include "links/serial/net_com.h"
#include "remote/core/tele_site.h"
#include "remote/vop/vop_driver.h"
#include "remote/vop/vop_import.h"
#include "remote/vop/vop_publication.h"
#include "remote/vop/vop_push_receiver.h"
#include "resources/ress_folder.h"
#include "tree/system/system_children.h"
#include "tree/system/system_node.h"

namespace {

// A peer clock this far off (either way) has the site's clock written.
constexpr int64_t kClockToleranceSecs = 60;

// The station's UTC clock node; nil without a System node.
TNod* UTCClockNode() {
  TNodSystem* system = SystemNode();
  TNod* clock = system != nullptr ? system->PropertyNode(kSysChildClock) : nullptr;
  return clock != nullptr ? clock->PropertyNode(kClockPropUTC) : nullptr;
}

}  // namespace

TNodRessVOPExport* TSocketVOP::Publication() const {
  return NodCast<TNodRessVOPExport>(FindNode(TNodRessVOPExport::StaticClass()));
}

bool TSocketVOP::DirectSerial() const { return NodCast<TNodNetCom>(Net()) != nullptr; }

bool TSocketVOP::BindSite(std::string_view identity) {
  DropBinding();
  const std::string key = StrTrim(identity);
  if (key.empty() || TNodFolderRessource::Instance() == nullptr) return false;
  TNodRessIESiteTeleVOPImport* site = TNodVOPImport::FindSiteByCaption(key);
  if (site == nullptr || !site->Running() ||
      !site->Subscribe(NodNoticeMethod<&TSocketVOP::BoundSiteEvent>(this)))
    return false;
  bound_site_ = site;
  return true;
}

void TSocketVOP::DropBinding() {
  TNodRessIESiteTeleVOPImport* site = bound_site_;
  bound_site_ = nullptr;
  if (site != nullptr) site->Unsubscribe(NodNoticeMethod<&TSocketVOP::BoundSiteEvent>(this));
}

void TSocketVOP::BoundSiteEvent(TNod* node, int notice) {
  if (notice == kNoticeUnsubscribed && node == bound_site_) bound_site_ = nullptr;
}

TNodRessIESiteTeleVOPImport* TSocketVOP::PeerSite() const {
  if (TNodVOPImport::Instance() == nullptr) return nullptr;
  if (DirectSerial()) {
    // The line leads to one station: the session's own site.
    auto* site = NodCast<TNodRessIESiteTeleVOPImport>(IESite());
    return site != nullptr && site->Running() ? site : nullptr;
  }
  if (peer_identity_.empty()) return nullptr;
  TNodRessIESiteTeleVOPImport* site = TNodVOPImport::FindSiteByCaption(StrTrim(peer_identity_));
  // Only the site this connection serves: another connection's station
  // of the same name is not polled through this one.
  if (site == nullptr || !site->Running() || site->Connexion() == nullptr ||
      static_cast<const void*>(site->Connexion()) != static_cast<const void*>(Connexion()))
    return nullptr;
  return site;
}

TNodRessIESiteTeleVOPImport* TSocketVOP::ConnexionSite() const {
  TNodFolderRessource* folder = TNodFolderRessource::Instance();
  if (folder == nullptr || Connexion() == nullptr) return nullptr;
  const TNodClass& cls = TNodRessIESiteTeleVOPImport::StaticClass();
  TNodRessIESiteTeleVOPImport* found = nullptr;
  for (TNod* n = folder->NextInTreeOfClass(folder, cls); n != nullptr;
       n = n->NextInTreeOfClass(folder, cls)) {
    auto* site = NodCast<TNodRessIESiteTeleVOPImport>(n);
    if (!site->Running() ||
        static_cast<const void*>(site->Connexion()) != static_cast<const void*>(Connexion()))
      continue;
    // A connection several stations call in on names none of them.
    if (found != nullptr) return nullptr;
    found = site;
  }
  return found;
}

bool TSocketVOP::SendRequest(const std::string& message, std::string_view trace, uint8_t kind) {
  if (message.empty()) return false;
  NewSeq();
  Send(message, trace);
  AwaitReply(kind);
  return true;
}

void TSocketVOP::Poll() {
  if (peer_access_ == kVOPPeerUnknown || link_state_ == kVOPLinkRefused) return;
  export_outstanding_ = false;
  import_outstanding_ = false;
  if (TNodRessIESiteTeleVOPImport* site = PeerSite()) {
    if (PollSite(*site)) return;
  } else {
    point_cursor_ = 0;
  }
  // Only the side that called pushes: the answering side's publication
  // would otherwise push back into the session it is being pushed through.
  if (Params().ConnectionMode != kCnxModeCustomer) return;
  TNodRessVOPExport* publication = Publication();
  std::string text;
  if (publication == nullptr || !publication->BuildPush(text)) return;
  TBuffer blob;
  blob.SetStr(text);
  TVODRecord rec;
  MakeValueBLOB(rec, &blob);
  if (SendRequest(VOPWriteValue(VOPNextSeq(seq_), kVOPImportPath, rec), kVOPImportPath,
                  kVOPWriteValue))
    push_outstanding_ = true;
}

bool TSocketVOP::PollSite(TNodRessIESiteTeleVOPImport& site) {
  TNod* clock = UTCClockNode();
  if (clock != nullptr && site.TakeClockSyncRequest()) {
    TVODRecord rec;
    if (!clock->GetValue(rec)) return false;
    const std::string path = clock->FullPath();
    if (!SendRequest(VOPWriteValue(VOPNextSeq(seq_), path, rec), path + " <- " + ValueAsText(rec),
                     kVOPWriteValue))
      return false;
    site.ClockSyncDone();
    return true;
  }
  if (clock != nullptr && site.ClockCheckDue()) {
    outstanding_path_ = clock->FullPath();
    clock_site_path_ = site.FullPath();
    import_outstanding_ = SendRequest(VOPReadValue(VOPNextSeq(seq_), outstanding_path_),
                                      outstanding_path_, kVOPReadValue);
    return import_outstanding_;
  }
  TNodRessImportExport_* point = nullptr;
  if (site.Synchro()) point = TNodVOPImport::Instance()->NextPoint(&site, point_cursor_);
  if (point == nullptr) {
    if (!site.Synchro()) {
      point_cursor_ = 0;
      // Every point of the station at the end of the line is in step: the
      // remote reading's value marks are done.
      TATAction* action = DirectSerial() ? TeleAction() : nullptr;
      for (int mark : {kMarkStatus, kMarkStatus + 1}) {
        uint8_t now = kMarkNone;
        if (action != nullptr) now = action->Mark(mark);
        if (now == kMarkAsked || now == kMarkInProgress) action->SetMark(mark, kMarkDone);
      }
    }
    return false;
  }
  return PollPoint(*point);
}

bool TSocketVOP::PollPoint(TNodRessImportExport_& point) {
  const TNodPropIEAddress* address = point.AddressProperty();
  const std::string remote = address != nullptr ? Cut(address->AddressText(), kIEAddressTextMax)
                                                : std::string();
  outstanding_path_ = point.FullPath();
  TVODRecord rec;
  uint16_t number = 0;
  std::string own;
  if (point.ExportRecord(rec, number, own) && rec.ValueType != kVtNone) {
    // A point that exports to an address of its own (a QuorV appointment
    // writes its command variable whatever it reads) names it.
    const std::string target = own.empty() ? remote : own;
    if (target.empty()) return false;
    exchange_number_ = number;
    export_outstanding_ = SendRequest(VOPWriteValue(VOPNextSeq(seq_), target, rec),
                                      target + " <- " + ValueAsText(rec), kVOPWriteValue);
    return export_outstanding_;
  }
  if (!remote.empty() && point.ImportPending(number)) {
    exchange_number_ = number;
    import_outstanding_ =
        SendRequest(VOPReadValue(VOPNextSeq(seq_), remote), remote, kVOPReadValue);
    return import_outstanding_;
  }
  return false;
}

void TSocketVOP::StatusReceived(uint8_t status) {
  const uint8_t code = std::min<uint8_t>(status, 9);
  if (push_outstanding_) {
    if (TNodRessVOPExport* publication = Publication()) publication->PushDone(code);
  }
  TNodVOPImport* import = TNodVOPImport::Instance();
  if ((export_outstanding_ || import_outstanding_) && import != nullptr)
    import->ExchangeStatus(outstanding_path_, code, import_outstanding_, exchange_number_);
  push_outstanding_ = false;
  export_outstanding_ = false;
  import_outstanding_ = false;
}

void TSocketVOP::TakeRepValue(const TVOPMessage& m) {
  decode_.Clear();
  TVODRecord rec;
  const bool decoded = decode_.SetStr(m.Records) && decode_.ReadRecord(rec);
  TraceMessage(kTraceRx, m.Seq, m.Kind, " <- " + (decoded ? ValueAsText(rec) : std::string()));
  const bool exchange = import_outstanding_;
  if (decoded && exchange) {
    const TNod* clock = UTCClockNode();
    if (clock != nullptr && outstanding_path_ == clock->FullPath()) {
      ClockChecked(rec);
    } else if (TNodVOPImport* import = TNodVOPImport::Instance()) {
      import->ImportValue(outstanding_path_, rec, exchange_number_);
    }
  }
  import_outstanding_ = false;
  export_outstanding_ = false;
  outstanding_ = 0;
  ReplyDone();
  if (exchange) {
    decode_.Reset();
    return;
  }
  // No point or clock waits for it: the owner's.
  if (!decoded) {
    decode_.Reset();
    OwnerNoReply(kVOPErrTrame);
    return;
  }
  TVOPEvent e;
  e.SubKind = kVOPEventRepValue;
  e.Value = &rec;
  OwnerReply(e);
}

void TSocketVOP::ClockChecked(const TVODRecord& rec) {
  TNodVOPImport* import = TNodVOPImport::Instance();
  TNod* node = import != nullptr ? import->FindByPath(clock_site_path_) : nullptr;
  auto* site = NodCast<TNodRessIESiteTeleVOPImport>(node);
  clock_site_path_.clear();
  if (site == nullptr) return;
  const int64_t difference = int64_t(ValueAsLong(rec)) - int64_t(UTCNow());
  if (difference >= kClockToleranceSecs || difference <= -kClockToleranceSecs) {
    site->RequestClockSync();
  } else {
    site->ClockSyncDone();
  }
}
