// Protocol 24 "Text Printer" (TMessagerieTextPrinter / TSocketTextPrinter):
// a single-session driver that sends the text written to it on its link (a
// serial line, a TCP socket) to a printer. The journal printer resource
// feeds it.
//
// The session owns a send buffer from its opening to its closing; on every
// tick the buffer's content goes to the protocol instance (what the channel
// does not take now stays for a later tick). What the printer sends back is
// read and dropped. Text handed to the channel has not yet reached the
// printer: Delivered asks the channel.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "kernel/lib/buffer.h"
#include "links/core/link_objects.h"

inline constexpr uint8_t kProtocolTextPrinter = 24;
// The session takes new text while less than this waits in its buffer.
inline constexpr uint32_t kPrinterReadyBelow = 50;
// How long a link whose printer has ended waits for the writer's verdict.
inline constexpr uint16_t kPrinterVerdictMs = 5000;

class TSocketTextPrinter : public TSocketMono {
  BRIXY_SOCKET_CLASS(TSocketTextPrinter)

 public:
  void Event(TTeleEvent kind) override;
  TComResult Receive(TBuffer& buffer) override;
  // A send buffer holding fewer than 50 bytes.
  bool PrinterReady() const;
  // Appends the text to the send buffer; false without one.
  bool PrinterWrite(std::string_view text);
  // Bytes written and not yet handed to the channel.
  uint32_t Pending() const { return out_ ? out_->Count() : 0; }
  // The link can carry text to the printer now: it is made, and the
  // printer has not ended its side.
  bool LinkUp() const;
  // Everything written has reached the printer, as far as the link can
  // tell (not merely handed to the channel or taken by the host).
  bool Delivered() const;
  // Hands what waits to the channel now (as the tick does).
  void SendWaiting();
  // The writer has text on its way and has not yet seen whether it arrived:
  // should the printer end its side meanwhile, the channel waits for that
  // verdict (at most kPrinterVerdictMs) before the session goes with it, so
  // that text which did arrive is not printed twice.
  void AwaitVerdict(bool on);
  bool WorkPending() const override;

 protected:
  TSocketTextPrinter() = default;

 private:
  std::unique_ptr<TBuffer> out_;
  mutable uint16_t verdict_timer_ = 0xFFFF;  // ms timer; stopped when none awaited
};

class TMessagerieTextPrinter : public TMessagerieMono {
  BRIXY_MESSAGERIE_CLASS(TMessagerieTextPrinter)

 public:
  static void Descriptor(TProtocolDescriptor& d);

 protected:
  TMessagerieTextPrinter() = default;
};

// Enters the driver under protocol 24.
void RegisterTextPrinterProtocol();
