// The enOcean driver: protocol 36 "EnOcean", the protocol instance
// TMessagerieEnOcean and its one session TSocketEnOcean, on a gateway's
// serial line or a TCP connection to a gateway.
//
// The session reads the connection's settings when it opens (ESP3 or ESP2,
// the receiver type, the base ID), and hands every received chunk to its
// TEnOceanLink (enocean_link.h), which does the reading, the repetition
// filter, the base-ID query and the answers; the session is the link's
// peer: channel, connection properties, trace and network site.
//   hex transport: ESP2 on a TCP channel travels as hex text
//   STC: a TCP connection whose receiver type is 1
// A session that accepts no telegram for 30 minutes closes ("Time-Out");
// the connection's supervision opens it again.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "links/core/link_objects.h"
#include "meters/enocean/enocean_link.h"

class TNodRessIE_BXSNet;

class TSocketEnOcean : public TSocketMono, private TEnOceanLinkPeer {
  BRIXY_SOCKET_CLASS(TSocketEnOcean)

 public:
  void Event(TTeleEvent kind) override;
  TComResult Receive(TBuffer& buffer) override;
  const TEnOceanLink& Link() const { return link_; }

 protected:
  TSocketEnOcean() = default;

 private:
  TEnOceanLinkSettings ReadSettings() const;
  TNodRessIE_BXSNet* Site() const;
  // TEnOceanLinkPeer
  bool HasSite() const override;
  bool HandleTelegram(const TEnOceanTelegram& telegram, TEnOceanDeviceRef*& device) override;
  void StoreBaseId(const std::string& text) override;
  void Send(std::string_view wire) override;
  bool Tracing() const override;
  void Trace(EEnOceanTrace kind, std::string_view text) override;

  TEnOceanLink link_;
  uint16_t lapStamp_ = 0;
  uint64_t elapsedMs_ = 0;
};

class TMessagerieEnOcean : public TMessagerieMono {
  BRIXY_MESSAGERIE_CLASS(TMessagerieEnOcean)

 public:
  static void Descriptor(TProtocolDescriptor& d);
  static void InitProps(TNodConnexion* connection);
  static void Options(TNodConnexion* connection, THTMLBuffer& page);

 protected:
  TMessagerieEnOcean() = default;
};

// Enters protocol 36 in the protocol registry.
void RegisterEnOceanProtocol();
