// The requests a VOP peer makes of this station: reads and writes of values
// and sub-trees and remote editing. Each is answered at once with its reply
// or a status, under the rules of vop_access.h.
#include <algorithm>
#include <cstring>
#include <string>

#include "kernel/lib/vod.h"
#include "remote/vop/vop_access.h"
#include "remote/vop/vop_driver.h"
#include "remote/vop/vop_push_receiver.h"
#include "tree/core/class_registry.h"
#include "tree/core/node.h"
#include "tree/users/user.h"
#include "tree/users/user_folder.h"

namespace {

// The record of one node as a reply carries it: a secret keeps its place in
// the stream with an empty value.
void ReplyRecordOf(TNod& node, bool full, TVODRecord& rec) {
  node.RecordOf(full, false, rec);
  if (!VOPIsSecretNode(node)) return;
  const uint8_t type = rec.ValueType;
  std::memset(rec.Value, 0, sizeof rec.Value);
  rec.Blob = nullptr;
  if (type == kVtBLOB) rec.ValueType = kVtString;
}

}  // namespace

bool VOPSubTreeRecords(TNod& top, uint8_t flags, uint32_t max_bytes, TVOD& stream) {
  const bool full = flags & kVOPFullRecords;
  const bool children_only = flags & kVOPChildrenOnly;
  TVODRecord rec;
  ReplyRecordOf(top, full, rec);
  bool ok = stream.AppendRecord(rec, full);
  for (TNod* n = top.FirstChild(); ok && n != nullptr;
       n = children_only ? n->NextSibling() : n->NextInTree(&top, false)) {
    // The buffer grows by steps of its granule: doubling the step keeps a
    // reply of a large sub-tree from being copied over at every step.
    if (stream.FreeSpace() < kVODRecordMax && stream.Granule() < stream.Capacity())
      stream.SetGranule(std::min<uint32_t>(stream.Capacity(), 1u << 24));
    ReplyRecordOf(*n, full, rec);
    ok = stream.AppendRecord(rec, full) && stream.Count() <= max_bytes;
  }
  return ok;
}

namespace {

bool DecodeOne(const std::string& bytes, TVODRecord& rec) {
  TVOD stream;
  stream.SetStr(bytes);
  return stream.ReadRecord(rec);
}

}  // namespace

int32_t TSocketVOP::UserLevel() const {
  if (peer_access_ != kVOPPeerUser) return -1;
  // The user's rights as they stand now: an account disabled, lowered or
  // removed since the log-in takes its rights with it.
  const TNodUser* user = TNodUser::FindUserByIdentity(TNodFolderUser::Instance(), user_name_);
  if (user == nullptr || !user->Enabled() || !user->LevelAtLeast(kVOPLoginLevel)) return -1;
  return user->Kind();
}

TNod* TSocketVOP::Reach(std::string_view path) const { return VOPReach(ServedRoot(), path); }

void TSocketVOP::ServeRequest(const TVOPMessage& m, bool parsed) {
  if (!parsed) {
    ReplyStatus(m.Seq, kVOPErrTrame);
    return;
  }
  if (m.Kind == kVOPWriteValue && m.Path == kVOPImportPath) {
    ServePush(m);
    return;
  }
  const int32_t level = UserLevel();
  if (level < 0) {
    ReplyStatus(m.Seq, kVOPNotPermiss);
    return;
  }
  switch (m.Kind) {
    case kVOPReadVOD:
      ServeReadVOD(m, level);
      break;
    case kVOPWriteVOD:
      ServeWriteVOD(m, level);
      break;
    case kVOPReadValue:
      ServeReadValue(m, level);
      break;
    case kVOPWriteValue:
      ServeWriteValue(m, level);
      break;
    case kVOPEdite:
      ServeEdite(m, level);
      break;
    default:
      ReplyStatus(m.Seq, kVOPErrTrame);
      break;
  }
}

void TSocketVOP::ServeReadVOD(const TVOPMessage& m, int32_t level) {
  TraceMessage(kTraceRx, m.Seq, m.Kind, m.Path);
  TNod* top = Reach(m.Path);
  if (top == nullptr) {
    ReplyStatus(m.Seq, kVOPNotFound);
    return;
  }
  if (!VOPMayRead(level, *top)) {
    ReplyStatus(m.Seq, kVOPNotPermiss);
    return;
  }
  TVOD stream;
  if (!VOPSubTreeRecords(*top, m.Flags, kVOPMessageMaxDefault, stream)) {
    ReplyStatus(m.Seq, kVOPTooBig);
    return;
  }
  // RepVOD is not traced: it may be the size of a whole tree.
  if (TMessagerieVOP* vop = VOP()) vop->StartMessage(VOPRepVOD(m.Seq, m.Flags, stream.View()));
}

void TSocketVOP::ServeWriteVOD(const TVOPMessage& m, int32_t level) {
  TraceMessage(kTraceRx, m.Seq, m.Kind, m.Path + " <- ");
  TNod* parent = Reach(m.Path);
  if (parent == nullptr) {
    ReplyStatus(m.Seq, kVOPNotFound);
    return;
  }
  if (!VOPMayChange(level, *parent) || VOPIsProtectedNode(*parent)) {
    ReplyStatus(m.Seq, kVOPNotPermiss);
    return;
  }
  TVOD stream;
  stream.SetStr(m.Records);
  TNod* made = parent->InsertFromStream(stream, "", 0, m.Flags & kVOPReplaceChild);
  ReplyStatus(m.Seq, made != nullptr ? kVOPOk : kVOPNotPermiss);
}

void TSocketVOP::ServeReadValue(const TVOPMessage& m, int32_t level) {
  TNod* node = Reach(m.Path);
  TVODRecord rec;
  uint8_t status = kVOPOk;
  if (node == nullptr) {
    status = kVOPNotFound;
  } else if (!VOPMayRead(level, *node) || VOPIsSecretNode(*node)) {
    status = kVOPNotPermiss;
  } else if (!node->GetValueIfReadable(rec)) {
    status = kVOPNotFound;
  }
  if (status == kVOPOk) {
    TraceMessage(kTraceRx, m.Seq, m.Kind, m.Path);
    const std::string reply = VOPRepValue(m.Seq, rec);
    if (!reply.empty()) {
      Send(reply, "VOD=" + ValueAsText(rec));
      return;
    }
    status = kVOPErrProcess;
  }
  const bool shown = node != nullptr && status != kVOPNotPermiss;
  TraceMessage(kTraceRx, m.Seq, m.Kind, m.Path + " = " + (shown ? node->AsText() : std::string()));
  ReplyStatus(m.Seq, status);
}

void TSocketVOP::ServeWriteValue(const TVOPMessage& m, int32_t level) {
  TVODRecord rec;
  if (!DecodeOne(m.Records, rec)) {
    ReplyStatus(m.Seq, kVOPErrTrame);
    return;
  }
  TNod* node = Reach(m.Path);
  const bool secret = node != nullptr && VOPIsSecretNode(*node);
  TraceMessage(kTraceRx, m.Seq, m.Kind, m.Path + " <- " + (secret ? "" : ValueAsText(rec)));
  if (node == nullptr) {
    ReplyStatus(m.Seq, kVOPNotFound);
    return;
  }
  const bool allowed = VOPMayChange(level, *node);
  ReplyStatus(m.Seq, allowed && node->SetValueIfSettable(rec) ? kVOPOk : kVOPNotPermiss);
}

void TSocketVOP::ServeEdite(const TVOPMessage& m, int32_t level) {
  TraceMessage(kTraceRx, m.Seq, m.Kind,
               std::string(VOPCommandName(m.Command)) + " " + m.Path + " " + m.Argument);
  if (m.Command == 0 || m.Command > kVOPPublicClear ||
      (m.Command >= kVOPChanged && m.Command <= kVOPPutValue)) {
    ReplyStatus(m.Seq, kVOPErrTrame);
    return;
  }
  TNod* node = Reach(m.Path);
  if (node == nullptr) {
    ReplyStatus(m.Seq, kVOPNotFound);
    return;
  }
  ReplyStatus(m.Seq, EditNode(*node, m, level) ? kVOPOk : kVOPNotPermiss);
}

bool TSocketVOP::EditNode(TNod& node, const TVOPMessage& m, int32_t level) {
  if (!VOPMayChange(level, node)) return false;
  // The session's own path root is not its to delete, rename or move.
  if (&node == ServedRoot() && m.Command != kVOPChildCreate) return false;
  const bool structural = m.Command == kVOPChildCreate || m.Command == kVOPKill ||
                          m.Command == kVOPRename || m.Command == kVOPDuplique;
  if (structural && VOPIsProtectedNode(node)) return false;
  // A declared property is part of its owner: it is not deleted, renamed
  // or copied on its own.
  if (structural && m.Command != kVOPChildCreate && node.IsDeclared()) return false;
  switch (m.Command) {
    case kVOPChildCreate: {
      const std::string name = CleanNodName(m.Argument);
      const TNodClass& cls = NodClassByID(m.ClassId);
      if (name.empty() || &cls == &TNod::StaticClass()) return false;
      return node.AddChild(cls, name, true) != nullptr;
    }
    case kVOPKill:
      // Freed by the next scheduler pass, never under a caller that holds it.
      node.DeleteLater(true);
      return true;
    case kVOPRename:
      return node.Rename(m.Argument);
    case kVOPDuplique:
      return node.Duplicate(m.Argument) != nullptr;
    case kVOPMoveFirst:
    case kVOPMovePrev:
    case kVOPMoveNext:
    case kVOPMoveLast:
      return node.MoveAmongSiblings(m.Command - kVOPMoveFirst);
    case kVOPPublicSet:
    case kVOPPublicClear:
      node.SetPublic(m.Command == kVOPPublicSet);
      return true;
  }
  return false;
}

void TSocketVOP::ServePush(const TVOPMessage& m) {
  TVODRecord rec;
  if (!DecodeOne(m.Records, rec)) {
    ReplyStatus(m.Seq, kVOPErrTrame);
    return;
  }
  TraceMessage(kTraceRx, m.Seq, m.Kind, m.Path + " <- ");
  TVOPPushReceiver* receiver = VOPPushReceiver();
  if (receiver == nullptr) {
    ReplyStatus(m.Seq, kVOPNotPermiss);
    return;
  }
  const TVOPPushFrom from{Connexion(), UserLevel(), user_name_, peer_identity_, this};
  ReplyStatus(m.Seq, receiver->ReceivePush(from, rec));
}

void TSocketVOP::ServeAgent(const TVOPMessage& m) {
  if (m.SubKind == kVOPAgentRequest) {
    // No node of this station answers Agent requests: every path names no
    // agent.
    ReplyStatus(m.Seq, kVOPNotFound);
  } else if (m.SubKind == kVOPAgentReply && m.Seq != seq_) {
    ReferenceError(m.Kind, m.Seq);
  }
}
