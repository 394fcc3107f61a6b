// The calling side of a VOP session: what it asks of the peer once both
// ends know each other.
#include "kernel/lib/buffer.h"
#include "links/core/connexion.h"
#include "remote/vop/vop_driver.h"
#include "remote/vop/vop_publication.h"
#include "remote/vop/vop_push_receiver.h"

TNodRessVOPExport* TSocketVOP::Publication() const {
  return NodCast<TNodRessVOPExport>(FindNode(TNodRessVOPExport::StaticClass()));
}

void TSocketVOP::Poll() {
  if (peer_access_ == kVOPPeerUnknown || link_state_ == kVOPLinkRefused) return;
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
  const std::string message = VOPWriteValue(VOPNextSeq(seq_), kVOPImportPath, rec);
  if (message.empty()) return;
  NewSeq();
  Send(message, kVOPImportPath);
  push_outstanding_ = true;
  AwaitReply(kVOPWriteValue);
}

void TSocketVOP::StatusReceived(uint8_t status) {
  if (push_outstanding_) {
    if (TNodRessVOPExport* publication = Publication()) publication->PushDone(status);
  }
  push_outstanding_ = false;
}
