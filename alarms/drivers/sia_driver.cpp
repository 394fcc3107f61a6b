/*
 * Carries one SIA message per connection to a receiver and defines the connection's properties and
 * page rows. Opening loads the account and key, then ticks drive a state machine: fetch from the
 * source, send, wait, and finish or send again. Received bytes are cut into frames whose verdict
 * only changes the state; the next tick acts on it, tells the source and closes. The source is the
 * connection's tele action.
 */
#include "alarms/drivers/sia_driver.h"

#include "alarms/drivers/sia_crypt.h"
#include "alarms/drivers/sia_texts.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/clock.h"
#include "links/core/connexion.h"
#include "links/core/net_trace.h"
#include "links/core/protocol_registry.h"
#include "links/core/tele_action.h"
#include "tree/core/root.h"
#include "tree/system/process_node.h"
#include "tree/values/typed_props.h"
#include "web/toolkit/html_buffer.h"

namespace {

constexpr uint8_t kPropFlags = kPropFlagsStored;

// The fallback stands in for a missing property only; an empty one gives an empty text.
std::string TextProp(TNodConnexion* c, int32_t index, std::string_view fallback) {
  TNod* p = c != nullptr ? c->PropertyNode(index) : nullptr;
  if (p == nullptr) return std::string(fallback);
  return p->AsText().substr(0, kSiaFieldMax);
}

}  // namespace

// ---------------------------------------------------------------------------
// TNodPropSiaKey

BRIXY_NOD_CLASS_DEFINE(TNodPropSiaKey, TNodPropStr127)

bool TNodPropSiaKey::GetValue(TVODRecord& rec) {
  // The stored key is handed out only while the root is saving; other readers get an empty text,
  // still reported as a success.
  if (Root() != nullptr && Root()->Saving()) return TNodPropStr127::GetValue(rec);
  MakeValueString(rec, "");
  return true;
}

bool TNodPropSiaKey::SetValue(const TVODRecord& rec) {
  // The page never shows the key: its empty field posts nothing to change.
  if (ValueAsText(rec).empty()) return true;
  return TNodPropStr127::SetValue(rec);
}

// ---------------------------------------------------------------------------
// TSocketSIA

void TSocketSIA::Event(TTeleEvent kind) {
  switch (kind) {
    case kTeleOpened: {
      out_ = std::make_unique<TBuffer>(1000, 256);
      auto* c = NodCast<TNodConnexion>(Connexion());
      message_ = TSiaMessage{};
      message_.account = TextProp(c, kSiaPropAccNumber, "0");
      message_.prefix = TextProp(c, kSiaPropAccPrefix, "");
      TNod* crypt = c != nullptr ? c->PropertyNode(kSiaPropCryptEn) : nullptr;
      crypt_ = crypt != nullptr && crypt->AsBoolean();
      // Read through Value(), since GetValue gives an empty text outside a save.
      auto* key = NodCast<TNodPropSiaKey>(c != nullptr ? c->PropertyNode(kSiaPropCryptKey) : nullptr);
      message_.encrypted_mark = crypt_;
      // With encryption on, an empty key is the sign by which the first step closes the connection
      // instead of sending.
      if (!crypt_ || key == nullptr || !SiaKeyFromHex(key->Value(), message_.key))
        message_.key.clear();
      state_ = kSiaFetch;
      tries_ = 0;
      cutter_.Clear();
      return;
    }
    case kTeleClosing:
      out_.reset();
      return;
    case kTeleTick:
      Step();
      return;
  }
}

// Null when the tele action is not a SIA source; Step then leaves the state as it is.
TSiaSource* TSocketSIA::Source() const { return dynamic_cast<TSiaSource*>(TeleAction()); }

void TSocketSIA::TraceLine(uint8_t kind, std::string_view text) {
  if (Instance() == nullptr || !Instance()->TraceRecording(Connexion())) return;
  Trace(kind, text.substr(0, 255));
}

// Makes at most one move per tick, except that a time-out falls through to the rejection at once.
// Without the output buffer, which exists from opening to closing, the connection is closed with a
// memory error.
void TSocketSIA::Step() {
  if (!out_) {
    Close(kComErrorMemory);
    return;
  }
  TSiaSource* source = Source();
  if (source == nullptr) return;
  switch (state_) {
    case kSiaFetch:
      if (crypt_ && message_.key.empty()) {
        // A marked frame with a plain body is refused by every receiver:
        // nothing goes out rather than a frame that cannot be read.
        TraceLine(kTraceError, "Encryption: no valid AES key (32, 48 or 64 hex digits)");
        Close(kComErrorParam);
        return;
      }
      // Fetched once per session: a retry goes back to kSiaSend, so it repeats this message rather
      // than taking a new one.
      source->SiaFetch(message_);
      state_ = kSiaSend;
      return;
    case kSiaSend:
      SendFrame();
      // Called after each frame, retries included, and before any answer is known.
      source->SiaSent();
      return;
    case kSiaWait:
      if (UptimeSecs() < reply_due_) return;
      TraceLine(kTraceError, "Rx Time-Out");
      state_ = kSiaRejected;
      [[fallthrough]];
    case kSiaRejected:
      // Time-outs, damaged replies and refusals by NAK share this count. With a limit of 3, the
      // first two lead to another frame and the third closes, so the limit is the number of frames
      // sent.
      if (++tries_ >= kSiaFramesMost) {
        Close(kComEndTenta);
        return;
      }
      state_ = kSiaSend;
      return;
    case kSiaAcknowledged:
      source->SiaAcknowledged();
      Close(kComOk);
      return;
    // Unlike a rejection, this verdict ends the session without another try.
    case kSiaRefused:
      source->SiaRefused();
      Close(kComEnd);
      return;
    default:
      return;
  }
}

void TSocketSIA::SendFrame() {
  // Stamped for each frame, so a retry carries its own sending time.
  message_.utc = UTCNow();
  const std::string frame = SiaFrame(message_);
  // Every frame goes into an emptied buffer: what the channel did not take
  // of the previous one is not sent in front of it.
  out_->Clear();
  out_->AppendStr(frame);
  // The trace leaves out the frame's first and last characters.
  TraceLine(kTraceTx, frame.substr(1, frame.size() - 2));
  SendOutput();
  reply_due_ = UptimeSecs() + kSiaReplySecs;
  state_ = kSiaWait;
}

void TSocketSIA::SendOutput() {
  if (out_ && out_->Count() != 0 && Instance() != nullptr && !Closed()) Instance()->Send(*out_);
}

// Moves the bytes into the cutter, which may yield no frame or several. The result is kComOk only
// once the message is acknowledged; while an answer is still awaited it is kComErrorParam.
TComResult TSocketSIA::Receive(TBuffer& buffer) {
  cutter_.Append(buffer.View());
  buffer.Clear();
  std::string frame;
  while (!Closed() && cutter_.Next(frame)) ReceiveFrame(frame);
  return state_ == kSiaAcknowledged ? kComOk : kComErrorParam;
}

void TSocketSIA::ReceiveFrame(const std::string& frame) {
  TraceLine(kTraceRx, frame.substr(1, frame.size() - 2));
  // Only the answer to the frame in flight counts.
  if (state_ != kSiaWait) return;
  // The reply is judged against the sequence of the message just sent. The first verdict that
  // leaves kSiaWait settles it: later frames of the same buffer are traced and dropped above.
  const TSiaReply reply = SiaReadReply(frame, message_.sequence);
  switch (reply.verdict) {
    case TSiaVerdict::kLengthError:
      TraceLine(kTraceError, "Length Error");
      state_ = kSiaRejected;
      break;
    case TSiaVerdict::kCrcError:
      TraceLine(kTraceError, "Checksum Error");
      state_ = kSiaRejected;
      break;
    case TSiaVerdict::kAck:
      state_ = kSiaAcknowledged;
      break;
    case TSiaVerdict::kNak:
      state_ = kSiaRejected;
      break;
    case TSiaVerdict::kDuh:
      state_ = kSiaRefused;
      break;
    // The wait goes on with the same deadline, so ignored frames cannot put off the time-out.
    case TSiaVerdict::kIgnored:
      break;
  }
}

// ---------------------------------------------------------------------------
// TMessagerieSIA

void TMessagerieSIA::Descriptor(TProtocolDescriptor& d) {
  SetMessagerieDescriptor("SIA", kProtocolSIA, TSocketSIA::StaticClass(), d);
}

void TMessagerieSIA::InitProps(TNodConnexion* c) {
  if (c == nullptr) return;
  if (TNod* p = c->DeclareProperty(kSiaPropAccNumber, TNodPropStr15::StaticClass(), kPropFlags,
                                   kTextSiaNameAccNumber)) {
    // Only an empty account gets the default, so one already entered is kept.
    if (p->AsText().empty()) p->SetText("0");
  }
  c->DeclareProperty(kSiaPropAccPrefix, TNodPropStr15::StaticClass(), kPropFlags,
                     kTextSiaNameAccPrefix);
  c->DeclareProperty(kSiaPropCryptEn, TNodPropBoolean::StaticClass(), kPropFlags,
                     kTextSiaNameCryptEn);
  c->DeclareProperty(kSiaPropCryptKey, TNodPropSiaKey::StaticClass(), kPropFlags,
                     kTextSiaNameKey);
}

void TMessagerieSIA::Options(TNodConnexion* c, THTMLBuffer& page) {
  if (c == nullptr) return;
  // The accounts come from the recipients when the process says so.
  const TNodProcess* process = ProcessNode();
  // Without a process node the rows are shown, as when the option is off.
  if (process == nullptr || !process->Option(kProcOptSIATransInUser)) {
    page.WritePropRowId(kTextSiaAccNumber, kSiaPropAccNumber);
    page.WritePropRowId(kTextSiaAccPrefix, kSiaPropAccPrefix);
  }
  page.WritePropRowId(kTextSiaCryptEn, kSiaPropCryptEn);
  // Never the stored key: an empty field, whose empty post keeps it.
  if (TNod* key = c->PropertyNode(kSiaPropCryptKey))
    page.WriteInputRow(GetLangText(kTextSiaKey), key->FullPath(), true, 64, {});
}

void RegisterSiaProtocol() { RegisterProtocolClass(TMessagerieSIA::StaticClass()); }
