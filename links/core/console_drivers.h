// Three small single-session drivers:
// - protocol 1 "TELNET" (TMessagerieMonitor / TSocketMonitor): the station's
//   text console over a connection, normally the LAN's "TELNET" server;
// - protocol 7 "Terminal" (TMessagerieTerminal / TSocketTerminal): a text
//   link whose received text goes to the connection's event handler, which
//   may answer; on a server it switches to another protocol when the peer
//   announces itself (ESC "W06" VidUZ, ESC "W20" VOP, ESC "W03" Selvo);
// - protocol 5 "Script Driver" (TMessagerieScriptDriver /
//   TSocketScriptDriver): bytes exchanged with a script-driver resource,
//   whose script decides what to send.
//
// The contract of each pair (see link_objects.h for the common one):
// - Buffers. Each session owns its buffers from Event(kTeleOpened) until it
//   is freed (after the event in which it closed), so code that closes the
//   session from inside a callback never finds them gone. The terminal's
//   event record refers to its two buffers until the session closes, then
//   to nothing.
// - Callbacks. The console's output, the connection's handler (terminal)
//   and the resource's two operations (script driver) run inside the
//   session's tick or receive; they may close the session (or its channel):
//   the session then does nothing more in that call.
// - Sending. What a session sends goes through its protocol instance; a
//   "Wait" answer keeps the rest for a later tick.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "kernel/console/console_session.h"
#include "links/core/line_reader.h"
#include "links/core/link_objects.h"

class TBuffer;

// ---------------------------------------------------------------------------
// The console a TELNET session carries (its interface, TConsoleSession, and
// the factory slot are the console's own: kernel/console/console_session.h)

// A console that works on whole lines: received bytes go through a line
// reader (CR, LF or CR LF; backspace; TELNET commands dropped) and each line
// reaches Line.
class TLineConsole : public TConsoleSession {
 public:
  explicit TLineConsole(TOutput output) : output_(std::move(output)) {}
  void KeyIn(uint8_t byte) override;
  bool Poll() override { return !ended_; }

 protected:
  virtual void Line(std::string_view line) = 0;
  void Write(std::string_view text) {
    if (output_) output_(text);
  }
  void End() { ended_ = true; }

 private:
  TOutput output_;
  TTextLineReader reader_;
  bool ended_ = false;
};

// ---------------------------------------------------------------------------
// Protocol 1: TELNET

class TSocketMonitor : public TSocketMono {
  BRIXY_SOCKET_CLASS(TSocketMonitor)

 public:
  void Event(TTeleEvent kind) override;
  TComResult Receive(TBuffer& buffer) override;
  // The console's output: appended to the output buffer, which is sent.
  void Output(std::string_view text);
  TConsoleSession* Console() const { return console_.get(); }

 protected:
  TSocketMonitor() = default;

 private:
  void SendWaiting();
  // How the channel masks received data in trace lines, from the console's
  // state.
  TCv::TSecretInput SecretInputMode() const;

  std::unique_ptr<TBuffer> output_;
  std::unique_ptr<TConsoleSession> console_;
};

class TMessagerieMonitor : public TMessagerieMono {
  BRIXY_MESSAGERIE_CLASS(TMessagerieMonitor)

 public:
  static void Descriptor(TProtocolDescriptor& d);

 protected:
  TMessagerieMonitor() = default;
};

// ---------------------------------------------------------------------------
// Protocol 7: Terminal

class TSocketTerminal : public TSocketMono {
  BRIXY_SOCKET_CLASS(TSocketTerminal)

 public:
  void Event(TTeleEvent kind) override;
  TComResult Receive(TBuffer& buffer) override;
  TBuffer* Received() const { return rx_.get(); }
  TBuffer* Transmit() const { return tx_.get(); }
  // Received bytes are handed to the handler 255 at a time, one step a
  // tick: the rest waits here.
  bool WorkPending() const override;

 protected:
  TSocketTerminal() = default;

 private:
  // Up to 255 received bytes into the text, then the connection's handler.
  void CommonStep(int kind);
  void SendStep();

  std::unique_ptr<TBuffer> rx_;
  std::unique_ptr<TBuffer> tx_;
};

class TMessagerieTerminal : public TMessagerieMono {
  BRIXY_MESSAGERIE_CLASS(TMessagerieTerminal)

 public:
  static void Descriptor(TProtocolDescriptor& d);
  static uint16_t Kinds() { return kCnxKindsChooseUdp; }

 protected:
  TMessagerieTerminal() = default;
};

// ---------------------------------------------------------------------------
// Protocol 5: Script Driver

// What a script-driver resource offers its session. The resource class
// (resources subsystem) implements it next to its node class.
class TScriptDriverPort {
 public:
  virtual ~TScriptDriverPort() = default;
  // Takes received bytes out of the buffer (what it leaves stays for the
  // next receive); a result code.
  virtual TComResult ReceiveData(TBuffer& buffer) = 0;
  // Gives the buffer to send (nil or empty: nothing now) and whether the
  // link goes on; false asks the session to end.
  virtual bool TransmitData(TBuffer*& buffer) = 0;
};

class TSocketScriptDriver : public TSocketMono {
  BRIXY_SOCKET_CLASS(TSocketScriptDriver)

 public:
  // The resource: for each subscriber of the connection node in order, the
  // nearest node at or above it that is a script-driver port; nil when none.
  TScriptDriverPort* Resource() const;
  void Event(TTeleEvent kind) override;
  TComResult Receive(TBuffer& buffer) override;

 protected:
  TSocketScriptDriver() = default;

 private:
  void Pump(TScriptDriverPort* resource);
};

class TMessagerieScriptDriver : public TMessagerieMono {
  BRIXY_MESSAGERIE_CLASS(TMessagerieScriptDriver)

 public:
  static void Descriptor(TProtocolDescriptor& d);
  static uint16_t Kinds() { return kCnxKindsChooseUdp; }

 protected:
  TMessagerieScriptDriver() = default;
};
