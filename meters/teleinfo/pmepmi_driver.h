// The PME-PMI link: protocol 39 "PME-PMI", a meter's tele-information output
// read on a serial line. The driver sets no line speed or format: those of
// the connection's port apply (1200 baud, 7 data bits, even parity for
// these meters).
//
// TMessageriePmePmi owns the frame assembly (tic_frame.h): each reception
// is appended, and when a whole frame is there it is taken out and handed to
// the session. One frame at most per reception; a second complete frame
// waits for the next one. The assembly never holds more than its cap.
//
// TSocketPmePmi feeds the PME-PMI site it finds through its connection when
// it opens (kept by path, so a deleted site is simply not found). Each frame
// is decoded into the site (TicDecodeIntoSite): an exchange when decoded,
// "#Invalid frame#" traced when not, the third failure in a row counting one
// error. When no site listens on the connection any more, the bound site is
// marked disconnected and forgotten.
#pragma once

#include <string>

#include "links/core/link_objects.h"
#include "meters/teleinfo/tic_frame.h"

class TNodRessIECptPmePmi;

class TSocketPmePmi : public TSocketMono {
  BRIXY_SOCKET_CLASS(TSocketPmePmi)

 public:
  void Event(TTeleEvent kind) override;
  // One whole frame (STX .. ETX).
  TComResult Receive(TBuffer& buffer) override;
  TNodRessIECptPmePmi* Site() const;

 protected:
  TSocketPmePmi() = default;

 private:
  void TraceFrame(std::string_view frame);
  std::string site_path_;
};

class TMessageriePmePmi : public TMessagerie {
  BRIXY_MESSAGERIE_CLASS(TMessageriePmePmi)

 public:
  static void Descriptor(TProtocolDescriptor& d);
  // An enabled connection starts by itself: the meter talks unasked.
  static void Options(TNodConnexion* connection, THTMLBuffer& page);

  void Event(TTeleEvent kind) override;
  TComResult OpenSocket(TNod* connection, const TCnxRequest& record) override;
  TComResult Receive(TBuffer& buffer) override;
  TSocketPmePmi* Session() const;

 protected:
  TMessageriePmePmi() = default;

 private:
  TTicAssembly assembly_;
};

// Enters protocol 39 in the protocol registry.
void RegisterPmePmiProtocol();
