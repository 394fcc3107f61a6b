/*
 * Connects a panel session to its channel. Channel events open, tick and close the session, and
 * received bytes go into it. Its output comes back through Deliver, which sends what the line
 * accepts and leaves the rest for a later call.
 */
#include "terminals/text/dolmec_driver.h"

#include "kernel/lib/buffer.h"
#include "links/core/connexion.h"
#include "links/core/protocol_registry.h"
#include "terminals/text/dolmec_site.h"
#include "terminals/text/dolmec_std.h"
#include "terminals/text/text_terminal_ids.h"

void TSocketDolmec::Event(TTeleEvent kind) {
  switch (kind) {
    case kTeleOpened:
      session_.Open(HomeScreen());
      break;
    case kTeleTick:
      session_.Tick();
      break;
    case kTeleClosing:
      session_.Close();
      break;
  }
}

TComResult TSocketDolmec::Receive(TBuffer& buffer) {
  session_.Receive(std::string_view(reinterpret_cast<const char*>(buffer.Data()), buffer.Count()));
  buffer.Clear();
  return kComOk;
}

void TSocketDolmec::Deliver(std::string& output) {
  // Without a protocol instance the output is left as it is, not dropped.
  if (Instance() == nullptr || output.empty()) return;
  TBuffer out;
  out.AppendBytes(output.data(), static_cast<uint32_t>(output.size()));
  const TComResult r = Instance()->Send(out);
  if (r == kComOk || r == kComWait) {
    // What is still in out after Send was not taken. With 50 bytes given and 20 left, the first 30
    // are erased and the last 20 stay, in order.
    output.erase(0, output.size() - out.Count());
  } else {
    output.clear();  // no line: nothing waits for it
  }
}

void TSocketDolmec::CloseSession(int code) { Close(ComResultOf(static_cast<uint8_t>(code))); }

TNodScreen* TSocketDolmec::HomeScreen() const {
  TNod* c = Connexion();
  // The cast relies on AncestorOfClass having matched the site class; a missing connection or site
  // gives a null screen.
  auto* site = c != nullptr ? static_cast<TNodRessKelBusDolmec*>(
                                  c->AncestorOfClass(TNodRessKelBusDolmec::StaticClass()))
                            : nullptr;
  return site != nullptr ? site->Screen() : nullptr;
}

void TMessagerieDolmec::Descriptor(TProtocolDescriptor& d) {
  SetMessagerieDescriptor("Dolmec", kProtocolDolmec, TSocketDolmec::StaticClass(), d);
}

void TMessagerieDolmec::InitProps(TNodConnexion* c) {
  if (c != nullptr && c->AsBoolean()) c->SetAutoStart(true);
}

void RegisterDolmecProtocol() { RegisterProtocolClass(TMessagerieDolmec::StaticClass()); }
