// The Dolmec driver: protocol 6 "Dolmec", the protocol instance
// TMessagerieDolmec and its one session TSocketDolmec, on the serial line
// of a panel (its COM network, dolmec_site.h).
//
// The session is the link of a TDolmecSession (dolmec_session.h), which
// does the panel's work: it hands the session's output to the channel
// (what the transmit ring cannot take yet stays in the session's output,
// and no screen is drawn until it has gone) and every received chunk to the
// key reader. The home screen is the "Dolmec" screen of the nearest panel
// site above the connection; a session under no site shows nothing.
#pragma once

#include <string>

#include "links/core/link_objects.h"
#include "terminals/text/dolmec_session.h"

class TSocketDolmec : public TSocketMono, private TDolmecLine {
  BRIXY_SOCKET_CLASS(TSocketDolmec)

 public:
  void Event(TTeleEvent kind) override;
  TComResult Receive(TBuffer& buffer) override;
  void OutputRoom() override { session_.Poll(); }
  const TDolmecSession& Session() const { return session_; }

 protected:
  TSocketDolmec() = default;

 private:
  // TDolmecLine
  void Deliver(std::string& output) override;
  void CloseSession(int code) override;
  TNodScreen* HomeScreen() const;

  TDolmecSession session_{*this};
};

class TMessagerieDolmec : public TMessagerieMono {
  BRIXY_MESSAGERIE_CLASS(TMessagerieDolmec)

 public:
  static void Descriptor(TProtocolDescriptor& d);
  // A connection that is on starts by itself.
  static void InitProps(TNodConnexion* connection);

 protected:
  TMessagerieDolmec() = default;
};

// Enters protocol 6 in the protocol registry.
void RegisterDolmecProtocol();
