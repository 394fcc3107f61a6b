/*
 * Connects the enOcean link reader to a network session, the site tree and the connection's
 * settings page. The messagerie declares the stored properties and draws their rows; the socket
 * turns them into link settings when the session opens, then passes incoming bytes to link_ with a
 * running millisecond count. The socket hands itself to link_ on each of these calls, and its
 * other methods route telegrams to the site, store the base ID, send bytes and write traces. Ticks
 * close a session whose link has gone silent.
 */
#include "meters/enocean/enocean_driver.h"

#include <algorithm>

#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/text_ids.h"
#include "links/core/connexion.h"
#include "links/core/net_ip.h"
#include "links/core/net_trace.h"
#include "links/core/protocol_registry.h"
#include "tree/core/node_props.h"
#include "meters/enocean/enocean_ids.h"
#include "meters/enocean/enocean_point.h"
#include "meters/enocean/enocean_site.h"
#include "tree/core/node.h"
#include "web/toolkit/html_buffer.h"

namespace {

constexpr size_t kTraceTextMax = 1000;
constexpr uint8_t kPropFlags = kPropFlagsStored;

// Folds a missing connection and a missing property into one null result, so callers need a single
// test.
TNod* ConnectionProp(TNod* connection, int32_t index) {
  return connection != nullptr ? connection->PropertyNode(index) : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// TSocketEnOcean

TEnOceanLinkSettings TSocketEnOcean::ReadSettings() const {
  // A property that is not there leaves the default from TEnOceanLinkSettings in place.
  TEnOceanLinkSettings s;
  TNod* c = Connexion();
  if (TNod* p = ConnectionProp(c, kEnOceanPropProtocESP3)) s.esp3 = p->AsBoolean();
  int32_t receptType = 0;
  // Clamped, so any stored number above 1 selects type 1 and any negative one type 0.
  if (TNod* p = ConnectionProp(c, kEnOceanPropReceptType)) receptType = std::clamp(p->AsLong(), 0, 1);
  if (TNod* p = ConnectionProp(c, kEnOceanPropReceptAdr)) s.baseId = p->AsText();
  if (TNod* p = ConnectionProp(c, kEnOceanPropEsp2StdSum)) s.esp2StandardSumOnSerial = p->AsBoolean();
  // Depends on esp3, so it must come after that property is read: hex transport is used only for
  // ESP2 over an IP link.
  s.hexTransport = !s.esp3 && dynamic_cast<TCvIP*>(Cv()) != nullptr;
  s.stc = NodCast<TNodConnexionTCP>(c) != nullptr && receptType == 1;
  return s;
}

void TSocketEnOcean::Event(TTeleEvent kind) {
  switch (kind) {
    case kTeleOpened:
      // Restarts the lap, so that the first chunk's pause is measured from the opening and not
      // from an older stamp.
      KernelClock().MsTimerLap(lapStamp_);
      link_.Open(ReadSettings(), static_cast<uint32_t>(UptimeSecs()), *this);
      break;
    case kTeleTick:
      if (link_.Silent(static_cast<uint32_t>(UptimeSecs()))) Close(kComTimeOut);
      break;
    case kTeleClosing:
      break;
  }
}

TComResult TSocketEnOcean::Receive(TBuffer& buffer) {
  const std::string_view chunk(reinterpret_cast<const char*>(buffer.Data()), buffer.Count());
  // The millisecond timer's lap, kept as a running count: a lap past its
  // 40 s range counts as a long pause, which is all the reader asks.
  const int32_t lap = KernelClock().MsTimerLap(lapStamp_);
  elapsedMs_ += lap < 0 ? kMsTimerMaxDelay : static_cast<uint64_t>(lap);
  link_.Receive(chunk, elapsedMs_, static_cast<uint32_t>(UptimeSecs()), *this);
  // The chunk is a view into this buffer's own memory, so the buffer can be cleared only after the
  // link has consumed it.
  buffer.Clear();
  return kComOk;
}

// The site whose Connexion or Cnx2..Cnx4 names this session's connection.
TNodRessIE_BXSNet* TSocketEnOcean::Site() const {
  return NodCast<TNodRessIE_BXSNet>(FindNode(TNodRessIE_BXSNet::StaticClass()));
}

bool TSocketEnOcean::HasSite() const { return Site() != nullptr; }

bool TSocketEnOcean::HandleTelegram(const TEnOceanTelegram& telegram, TEnOceanDeviceRef*& device) {
  // Cleared first, so the early return leaves no stale pointer. Below, the device is filled in
  // whenever the site found a point, whether or not it took the telegram.
  device = nullptr;
  TNodRessIE_BXSNet* site = Site();
  if (site == nullptr) return false;
  TNodRessIEEOM* point = nullptr;
  const bool taken = site->HandleTelegram(telegram, point);
  if (point != nullptr) device = point->DeviceRef();
  return taken;
}

void TSocketEnOcean::StoreBaseId(const std::string& text) {
  // Writes the same property that ReadSettings takes the base ID from, so the next opening starts
  // with it.
  if (TNod* p = ConnectionProp(Connexion(), kEnOceanPropReceptAdr)) p->SetText(text);
}

void TSocketEnOcean::Send(std::string_view wire) {
  // Without an instance the bytes are dropped silently; the caller gets no result to test.
  if (Instance() == nullptr) return;
  TBuffer out;
  out.AppendBytes(reinterpret_cast<const uint8_t*>(wire.data()), static_cast<uint32_t>(wire.size()));
  Instance()->Send(out);
}

bool TSocketEnOcean::Tracing() const {
  return Instance() != nullptr && Instance()->TraceRecording(Connexion());
}

void TSocketEnOcean::Trace(EEnOceanTrace kind, std::string_view text) {
  if (!Tracing()) return;
  const uint8_t k = kind == EEnOceanTrace::Rx ? kTraceRx : kind == EEnOceanTrace::Tx ? kTraceTx : kTraceError;
  // Cuts the text at kTraceTextMax; shorter text passes whole. The qualified name is needed
  // because this class's own Trace hides the base one.
  TNetSocket::Trace(k, text.substr(0, kTraceTextMax));
}

// ---------------------------------------------------------------------------
// TMessagerieEnOcean

void TMessagerieEnOcean::Descriptor(TProtocolDescriptor& d) {
  SetMessagerieDescriptor(GetLangText(kTextEnOcean), kProtocolEnOcean, TSocketEnOcean::StaticClass(), d);
}

void TMessagerieEnOcean::InitProps(TNodConnexion* c) {
  if (c == nullptr) return;
  if (TNod* p = c->DeclareProperty(kEnOceanPropReceptType, TNodPropString::StaticClass(), kPropFlags,
                                   kTextEnOceanReceptType)) {
    // Fills in the default only when empty, so a receiver type already chosen survives a repeated
    // call.
    if (p->AsText().empty()) p->SetText("0");
  }
  c->DeclareProperty(kEnOceanPropReceptAdr, TNodPropString::StaticClass(), kPropFlags, kTextEnOceanReceptAdr);
  c->DeclareProperty(kEnOceanPropProtocESP3, TNodPropBoolean::StaticClass(), kPropFlags, kTextEnOceanProtocESP3);
  c->DeclareProperty(kEnOceanPropEsp2StdSum, TNodPropBoolean::StaticClass(), kPropFlags, kTextEnOceanEsp2StdSum);
}

void TMessagerieEnOcean::Options(TNodConnexion* c, THTMLBuffer& page) {
  if (c == nullptr) return;
  page.WritePropRowId(kTextEnOceanLabelESP3, kEnOceanPropProtocESP3);
  TNod* esp3 = c->PropertyNode(kEnOceanPropProtocESP3);
  // The extra row concerns ESP2 only: a TCP connection chooses the receiver type, any other the
  // checksum variant. Both are left out when ESP3 is on, and the base ID row is written in either
  // case.
  if (esp3 != nullptr && !esp3->AsBoolean()) {
    if (NodCast<TNodConnexionTCP>(c) != nullptr) {
      // The current receiver type is marked for the select.
      TNod* type = c->PropertyNode(kEnOceanPropReceptType);
      const bool stc = type != nullptr && type->AsText() == "1";
      // The mark goes in front of the selected entry: type "1" gives the form "0=...|#1=...",
      // anything else "#0=...|1=...".
      const std::string choices = std::string(stc ? "" : "#") + "0=" + Lang(kTextEnOceanSrc) + "|" +
                                  (stc ? "#" : "") + "1=" + Lang(kTextEnOceanStc);
      page.WritePropChoiceRow(Lang(kTextEnOceanLabelReceptType), kEnOceanPropReceptType, choices, 160);
    } else {
      page.WritePropRowId(kTextEnOceanLabelEsp2StdSum, kEnOceanPropEsp2StdSum);
    }
  }
  page.WritePropRowId(kTextEnOceanLabelReceptAdr, kEnOceanPropReceptAdr);
}

void RegisterEnOceanProtocol() { RegisterProtocolClass(TMessagerieEnOcean::StaticClass()); }
