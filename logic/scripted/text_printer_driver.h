// Protocol 24 "Text Printer" (TMessagerieTextPrinter / TSocketTextPrinter):
// a single-session driver that sends the text written to it on its link (a
// serial line, a TCP socket) to a printer. The journal printer resource
// feeds it.
//
// The session owns a send buffer from its opening to its closing; on every
// tick the buffer's content goes to the protocol instance (what the channel
// does not take now stays for a later tick). What the printer sends back is
// read and dropped.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "kernel/lib/buffer.h"
#include "links/core/link_objects.h"

inline constexpr uint8_t kProtocolTextPrinter = 24;
// The session takes new text while less than this waits in its buffer.
inline constexpr uint32_t kPrinterReadyBelow = 50;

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
  // Hands what waits to the channel now (as the tick does).
  void SendWaiting();

 protected:
  TSocketTextPrinter() = default;

 private:
  std::unique_ptr<TBuffer> out_;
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
