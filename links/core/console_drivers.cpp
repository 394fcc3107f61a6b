/*
 * Implements three drivers that each carry bytes between one connection and a local consumer: a
 * text console, the connection's event handler or a script resource. Incoming data enters through
 * Receive, which hands it to the consumer or queues it, and the tick in Event moves on what is
 * still waiting. Consumer code runs inside these calls and may close the session, so Closed() is
 * tested again before anything more is sent. The registration function makes the three protocol
 * classes known to the registry, and each class's Descriptor ties a protocol number to its session
 * class.
 */
#include "links/core/console_drivers.h"

#include <algorithm>

#include "kernel/host/result_codes.h"
#include "kernel/lib/buffer.h"
#include "kernel/lib/id_texts.h"
#include "kernel/lib/product_names.h"
#include "kernel/lib/text_ops.h"
#include "links/core/connexion.h"
#include "links/core/link_runtime.h"
#include "links/core/net_ip.h"
#include "links/core/net_trace.h"
#include "links/core/protocol_registry.h"

namespace {

constexpr uint32_t kMonitorOutputMinimum = 512;
constexpr uint32_t kMonitorOutputStep = 256;
// The console produces more only while less than this waits.
constexpr uint32_t kMonitorOutputLow = 256;
constexpr uint32_t kTerminalBufferMinimum = 255;
constexpr uint32_t kTerminalBufferStep = 256;
constexpr size_t kTerminalTextMax = 255;
constexpr uint32_t kProductStation = 19;

// The console of a TELNET session when the kernel console installed none.
class TDefaultConsole final : public TLineConsole {
 public:
  explicit TDefaultConsole(TOutput output) : TLineConsole(std::move(output)) {
    std::string banner(ProductTypeName(kProductStation));
    banner += ' ';
    banner += VersionText(ProgramVersion(), true);
    banner += "\r\n> ";
    // The base class already holds the output callback at this point, so the greeting leaves from
    // inside the constructor.
    Write(banner);
  }

 protected:
  void Line(std::string_view line) override {
    // Commands match whatever their case and surrounding blanks: " quit " ends the session just as
    // "QUIT" does.
    const std::string command = StrUpper(StrTrim(line));
    if (command == "QUIT") {
      Write("Bye\r\n");
      // This only sets a flag. The session closes at a later tick, when Poll returns false, which
      // gives "Bye" time to go out first.
      End();
    } else if (command == "HELP") {
      Write("HELP QUIT\r\n> ");
    } else if (command.empty()) {
      Write("> ");
    } else {
      Write("?\r\n> ");
    }
  }
};

std::unique_ptr<TConsoleSession> MakeConsole(TConsoleSession::TOutput output) {
  // The callback is moved only in the branch that returns, so the default console still gets an
  // intact one when no factory is set.
  if (const TConsoleFactory& factory = ConsoleFactory()) return factory(std::move(output));
  return std::make_unique<TDefaultConsole>(std::move(output));
}

// Copies at most n bytes for a trace line, fewer when the buffer is shorter: 40 bytes with n = 255
// give 40. A copy is needed because callers send or consume the buffer.
std::string HeadText(const TBuffer& buffer, size_t n) {
  return std::string(buffer.View().substr(0, std::min<size_t>(n, buffer.Count())));
}

}  // namespace

void TLineConsole::KeyIn(uint8_t byte) {
  // Feed returns true only for the byte that completes a line; until then the reader just gathers
  // text.
  if (reader_.Feed(byte)) Line(reader_.Line());
}

void RegisterLinksCoreProtocols() {
  RegisterProtocolClass(TMessagerieMonitor::StaticClass());
  RegisterProtocolClass(TMessagerieTerminal::StaticClass());
  RegisterProtocolClass(TMessagerieScriptDriver::StaticClass());
}

// ---------------------------------------------------------------------------
// TELNET

void TMessagerieMonitor::Descriptor(TProtocolDescriptor& d) {
  SetMessagerieDescriptor("TELNET", kProtocolTelnet, TSocketMonitor::StaticClass(), d);
}

void TSocketMonitor::Event(TTeleEvent kind) {
  switch (kind) {
    case kTeleOpened:
      // The buffer first: the console may greet while it is made.
      output_ = std::make_unique<TBuffer>(kMonitorOutputMinimum, kMonitorOutputStep);
      // While this call runs console_ is still null, so a greeting must get by with Output and
      // output_ alone. The lambda may hold the bare session pointer because the session owns the
      // console.
      console_ = MakeConsole([this](std::string_view text) { Output(text); });
      if (auto* cv = dynamic_cast<TCvIP*>(Cv())) console_->SetPeerAddress(cv->Addresses().Remote.Address);
      // A log-in name and its password may come in the first segment.
      if (TCv* cv = Cv()) cv->SetSecretInput(SecretInputMode());
      SendWaiting();
      return;
    case kTeleTick:
      if (!output_ || !console_) return;
      if (output_->Count() != 0 && !console_->Paused()) SendWaiting();
      // Sending may have closed the session, and the console must not be polled after that.
      if (Closed()) return;
      // Polling waits until fewer than 256 bytes are queued, so a slow peer slows the console
      // down. With 300 bytes waiting, an ended console stays open; at 255 it is polled and the
      // session closes.
      if (output_->Count() < kMonitorOutputLow && !console_->Poll()) Close(kComEnd);
      return;
    case kTeleClosing:
      // The console and the buffer live until the session is freed: the
      // close may come from inside the console's own call.
      if (TCv* cv = Cv()) cv->SetSecretInput(false);
      return;
    default:
      return;
  }
}

void TSocketMonitor::SendWaiting() {
  // Makes the call harmless when there is nothing to send, so callers need not test first.
  if (!output_ || output_->Count() == 0 || Closed()) return;
  if (TMessagerie* instance = Instance()) instance->Send(*output_);
}

void TSocketMonitor::Output(std::string_view text) {
  if (Closed()) return;
  if (!output_) {
    Close(kComErrorMemory);
    return;
  }
  // A text that cannot be stored ends the session instead of leaving a gap in the output. An empty
  // text skips the append but still pushes out what was waiting.
  if (!text.empty() && !output_->AppendStr(text)) {
    Close(kComErrorMemory);
    return;
  }
  SendWaiting();
}

TCv::TSecretInput TSocketMonitor::SecretInputMode() const {
  if (!console_) return TCv::TSecretInput::kNone;
  // Reading a secret now outranks one that may follow a line, since then the whole input has to be
  // masked.
  if (console_->ReadingSecret()) return TCv::TSecretInput::kAll;
  return console_->SecretFollowsLine() ? TCv::TSecretInput::kAfterLine : TCv::TSecretInput::kNone;
}

TComResult TSocketMonitor::Receive(TBuffer& buffer) {
  if (!console_) {
    Close(kComErrorMemory);
    return kComErrorMemory;
  }
  if (buffer.Count() == 0) return kComOk;
  // A key may close the session, so this is tested before each byte. If the fourth of ten bytes
  // closes it, the other six are dropped by the Clear below.
  for (uint32_t i = 0; i < buffer.Count() && !Closed(); ++i) console_->KeyIn(buffer.Data()[i]);
  buffer.Clear();
  if (Closed()) return kComOk;
  SendWaiting();
  if (TCv* cv = Cv()) {
    // Set after the keys were handled, because they may have moved the console from a command to a
    // password prompt. The mode chosen here applies to the next data received.
    cv->SetSecretInput(SecretInputMode());
    if (console_->LoggedIn()) cv->SessionLoggedIn();
  }
  return kComOk;
}

// ---------------------------------------------------------------------------
// Terminal

void TMessagerieTerminal::Descriptor(TProtocolDescriptor& d) {
  SetMessagerieDescriptor("Terminal", kProtocolTerminal, TSocketTerminal::StaticClass(), d);
}

void TSocketTerminal::Event(TTeleEvent kind) {
  TSocketEventRecord& record = EventRecord();
  switch (kind) {
    case kTeleOpened:
      record.Text.clear();
      record.Raw = false;
      rx_ = std::make_unique<TBuffer>(kTerminalBufferMinimum, kTerminalBufferStep);
      tx_ = std::make_unique<TBuffer>(kTerminalBufferMinimum, kTerminalBufferStep);
      record.Received = rx_.get();
      record.Transmit = tx_.get();
      // Comes after the record refers to both buffers, so the handler can already use them or
      // choose raw mode. No text has been received yet.
      CommonStep(kCnxEventAttached);
      return;
    case kTeleTick:
      CommonStep(kCnxEventTerminal);
      if (!Closed()) SendStep();
      return;
    case kTeleClosing:
      // The buffers live until the session is freed; the handler no longer
      // reaches them.
      record.Received = nullptr;
      record.Transmit = nullptr;
      return;
    default:
      return;
  }
}

bool TSocketTerminal::WorkPending() const {
  return (rx_ && rx_->Count() != 0) || (tx_ && tx_->Count() != 0);
}

void TSocketTerminal::CommonStep(int kind) {
  TSocketEventRecord& record = EventRecord();
  if (!record.Raw) {
    // The handler sees this tick's text only, never its own last answer.
    record.Text.clear();
    if (rx_ && rx_->Count() != 0) {
      // Cuts from the front and leaves the rest for later ticks: 600 waiting bytes are handed over
      // as 255, 255 and 90.
      rx_->CutStr(0, static_cast<uint32_t>(kTerminalTextMax), record.Text, false);
    }
  }
  // Called even when nothing was received, with an empty text outside raw mode, so a handler can
  // also send unprompted.
  NotifyConnexion(kind);
}

void TSocketTerminal::SendStep() {
  TSocketEventRecord& record = EventRecord();
  TMessagerie* instance = Instance();
  if (instance == nullptr || !tx_) return;
  // In raw mode the handler fills the transmit buffer itself and Text is ignored.
  if (record.Raw) {
    if (tx_->Count() == 0) return;
    if (NetTraceOn()) Trace(kTraceTx, HeadText(*tx_, 255));
    instance->Send(*tx_);
    return;
  }
  if (record.Text.empty()) return;
  if (NetTraceOn()) Trace(kTraceTx, record.Text);
  // Appended behind anything an earlier send left in the buffer, which keeps the bytes in order.
  tx_->AppendStr(record.Text);
  record.Text.clear();
  instance->Send(*tx_);
}

TComResult TSocketTerminal::Receive(TBuffer& buffer) {
  const uint8_t mode = Params().ConnectionMode;
  if (mode == kCnxModeMultiServer || mode == kCnxModeMonoServer || mode == kCnxModeServerAgent) {
    struct TAnnouncement {
      std::string_view Text;
      uint8_t Protocol;
    };
    // The hex escape ends at "W" because that is no hex digit; a letter from A to F there would be
    // read as part of the escape.
    static constexpr TAnnouncement kAnnouncements[] = {
        {"\x1BW06", kProtocolVidUZ},
        {"\x1BW20", kProtocolVOP},
        {"\x1BW03", kProtocolSelvo},
    };
    for (const TAnnouncement& a : kAnnouncements) {
      uint32_t at = 0;
      // The match ignores case and may lie anywhere in the buffer. Nothing is queued for the
      // handler when one is found.
      if (buffer.FindStr(a.Text, 0, false, at)) {
        SwitchProtocol(a.Protocol);
        return kComOk;
      }
    }
  }
  if (NetTraceOn() && rx_) Trace(kTraceRx, HeadText(buffer, 255));
  // Only queues the bytes; the handler sees them at a tick.
  if (!rx_ || !rx_->TakeFrom(&buffer, false)) return kComErrorMemory;
  return kComOk;
}

// ---------------------------------------------------------------------------
// Script Driver

void TMessagerieScriptDriver::Descriptor(TProtocolDescriptor& d) {
  SetMessagerieDescriptor("Script Driver", kProtocolScriptDriver,
                          TSocketScriptDriver::StaticClass(), d);
}

TScriptDriverPort* TSocketScriptDriver::Resource() const {
  TNod* connection = Connexion();
  if (connection == nullptr) return nullptr;
  const int32_t count = connection->SubscriberCount();
  for (int32_t i = 1; i <= count; ++i) {
    const TMethode m = connection->SubscriberAt(i);
    if (m.IsNil() || m.data == nullptr) continue;
    // Climbs from the subscriber towards the root, so an alias placed under a resource finds that
    // resource as its parent.
    for (TNod* n = dynamic_cast<TNod*>(static_cast<TObject*>(m.data)); n != nullptr;
         n = n->Parent()) {
      if (auto* port = dynamic_cast<TScriptDriverPort*>(n)) return port;
    }
  }
  return nullptr;
}

void TSocketScriptDriver::Event(TTeleEvent kind) {
  if (kind != kTeleTick) return;
  // Looked up anew for each tick and receive, so no pointer to the resource is kept between calls.
  TScriptDriverPort* resource = Resource();
  if (resource == nullptr) {
    Close(kComErrorParam);
    return;
  }
  Pump(resource);
}

TComResult TSocketScriptDriver::Receive(TBuffer& buffer) {
  TScriptDriverPort* resource = Resource();
  if (resource == nullptr) return kComErrorParam;
  const uint32_t before = buffer.Count();
  // Copied before the resource runs, because it removes bytes from the buffer.
  const std::string head = NetTraceOn() ? HeadText(buffer, 255) : std::string();
  const TComResult result = resource->ReceiveData(buffer);
  // Pumping at once lets an answer leave without waiting for the next tick.
  if (!Closed()) Pump(resource);
  if (NetTraceOn()) {
    // Only bytes the resource took are traced, so a part left behind is not shown twice. Of
    // "one\ntwo\nthr", 11 bytes, a resource that takes whole lines leaves 3, and the trace shows
    // the first 8.
    const uint32_t taken = before > buffer.Count() ? before - buffer.Count() : 0;
    Trace(kTraceRx, head.substr(0, std::min<size_t>(taken, head.size())));
  }
  return result;
}

void TSocketScriptDriver::Pump(TScriptDriverPort* resource) {
  TBuffer* out = nullptr;
  // On false the session ends and a buffer handed over in the same call is not sent.
  if (!resource->TransmitData(out)) {
    Close(kComEnd);
    return;
  }
  if (out == nullptr || out->Count() == 0 || Closed()) return;
  if (NetTraceOn()) Trace(kTraceTx, HeadText(*out, 255));
  if (TMessagerie* instance = Instance()) instance->Send(*out);
}
