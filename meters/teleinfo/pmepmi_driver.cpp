/*
 * Turns the bytes received on a meter's serial link into readings on its PME-PMI site.
 * TMessageriePmePmi joins the received pieces in its assembly and passes a completed frame to the
 * first open socket; that socket looks its site up again by path and has the frame decoded into
 * it. The path is set by the opening event, so frames received before it find no site.
 */
#include "meters/teleinfo/pmepmi_driver.h"

#include "kernel/lib/buffer.h"
#include "kernel/lib/dictionary.h"
#include "links/core/connexion.h"
#include "links/core/net_trace.h"
#include "links/core/one_master.h"
#include "links/core/protocol_registry.h"
#include "meters/teleinfo/pmepmi_site.h"
#include "meters/teleinfo/teleinfo_ids.h"

namespace {

// Longer frames are traced in slices: 300 bytes give three lines of 120, 120 and 60.
constexpr size_t kTraceLineMax = 120;

}  // namespace

// ---------------------------------------------------------------------------
// TSocketPmePmi

void TSocketPmePmi::Event(TTeleEvent kind) {
  if (kind != kTeleOpened) return;
  auto* site = NodCast<TNodRessIECptPmePmi>(IESite());
  site_path_ = site != nullptr ? site->FullPath() : std::string();
}

TNodRessIECptPmePmi* TSocketPmePmi::Site() const {
  TNod* cnx = Connexion();
  if (site_path_.empty() || cnx == nullptr) return nullptr;
  return NodCast<TNodRessIECptPmePmi>(cnx->FindByPath(site_path_));
}

void TSocketPmePmi::TraceFrame(std::string_view frame) {
  if (Instance() == nullptr || !Instance()->TraceRecording(Connexion())) return;
  for (size_t at = 0; at < frame.size(); at += kTraceLineMax) Trace(kTraceRx, frame.substr(at, kTraceLineMax));
}

TComResult TSocketPmePmi::Receive(TBuffer& buffer) {
  // The bytes are copied first because the buffer is emptied on the next line, whatever happens to
  // the frame.
  const std::string frame(reinterpret_cast<const char*>(buffer.Data()), buffer.Count());
  buffer.Clear();
  TNodRessIECptPmePmi* site = Site();
  TNod* cnx = Connexion();
  if (cnx == nullptr || cnx->SubscriberCount() == 0) {
    // No site refers to the connection any more.
    if (site != nullptr) site->MarkDisconnected();
    // With the path empty, Site() returns null until another opening event binds a site again.
    site_path_.clear();
    return kComErrorParam;
  }
  if (site == nullptr || frame.empty()) return kComErrorParam;
  TraceFrame(frame);
  // A frame that fails to decode is still consumed, so the result stays kComOk.
  if (!TicDecodeIntoSite(*site, frame)) Trace(kTraceError, GetLangText(kTextInvalidFrame));
  return kComOk;
}

// ---------------------------------------------------------------------------
// TMessageriePmePmi

void TMessageriePmePmi::Descriptor(TProtocolDescriptor& d) {
  SetMessagerieDescriptor(GetLangText(kTextPmePmiProtocol), kProtocolPmePmi, TSocketPmePmi::StaticClass(), d);
}

void TMessageriePmePmi::Options(TNodConnexion* connection, THTMLBuffer& page) {
  (void)page;
  if (connection != nullptr && connection->Value()) connection->SetAutoStart(true);
}

void TMessageriePmePmi::Event(TTeleEvent kind) {
  // Resetting at both ends keeps a partial frame of one session from being joined to the first
  // bytes of the next.
  if (kind == kTeleOpened || kind == kTeleClosing) assembly_ = TTicAssembly{};
  if (kind == kTeleTick) TickSockets();
}

TComResult TMessageriePmePmi::OpenSocket(TNod* connection, const TCnxRequest& record) {
  return OpenOneMaster(*this, TSocketPmePmi::StaticClass(), record, connection);
}

TSocketPmePmi* TMessageriePmePmi::Session() const {
  // Closed sockets may still be in the list and are skipped.
  for (TNetSocket* s = FirstSocket(); s != nullptr; s = s->NextSocket()) {
    if (!s->Closed()) return dynamic_cast<TSocketPmePmi*>(s);
  }
  return nullptr;
}

TComResult TMessageriePmePmi::Receive(TBuffer& buffer) {
  if (buffer.Count() == 0) return kComNo;
  const std::string_view chunk(reinterpret_cast<const char*>(buffer.Data()), buffer.Count());
  // The chunk is a view into the buffer, so the buffer may be cleared only after this call.
  const bool whole = TicAssembleFrame(chunk, assembly_);
  buffer.Clear();
  if (!whole) return kComNo;
  // The frame leaves the assembly even when no session is open; it is then dropped.
  const std::string frame = TicTakeFrame(assembly_);
  if (TSocketPmePmi* session = Session()) {
    TBuffer out;
    out.AppendBytes(reinterpret_cast<const uint8_t*>(frame.data()), uint32_t(frame.size()));
    session->Receive(out);
  }
  return kComNo;
}

void RegisterPmePmiProtocol() { RegisterProtocolClass(TMessageriePmePmi::StaticClass()); }
