// The SNMP driver: protocol 35 "SNMP", a single-session protocol instance
// (TMessagerieSNMP) on a UDP connection, whose session (TSocketSNMP) plays
// three roles at once:
// - manager: it serves the SNMP sites bound to its connection (their
//   "Connexion" alias) in turn, each once per polling period, one request
//   at a time: GetRequest for a point whose import is pending,
//   GetNextRequest for a table point (walked one OID per request), and
//   SetRequest for a point with an export pending. A reply is awaited 3 s;
//   a request is sent at most three times, and the third time-out marks the
//   site disconnected and moves on to the next site;
// - trap sender: for a trap set it sends the pending journal event as one
//   SNMPv2-Trap; no reply is awaited;
// - agent: it answers GetRequest and GetNextRequest from the points of its
//   site (the site bound to its connection, else the first SNMP site of the
//   resources folder), in the version of the request, and only to the
//   site's read community. A message of a version other than SNMPv1 and
//   SNMPv2c is dropped and counted (snmpInBadVersions, which the agent
//   answers unless a point of its site serves that OID). A connection in a server mode (the agent's, on
//   a port of its own) only answers: it has no peer to poll or send to.
//
// Session states: 0 idle, 1 resend, 3, 4 and 7 awaiting the reply to a
// GetRequest, a GetNextRequest and a SetRequest. A reply must carry the
// request-id of the request in flight: a late reply to an earlier try is
// not taken for the current one.
//
// One message is one datagram: what a receive brings that is not exactly
// one SNMP message is dropped. Traces show messages in hexadecimal with
// the community masked.
#pragma once

#include <cstdint>
#include <string>

#include "drivers/snmp/snmp_message.h"
#include "links/core/link_objects.h"

class TBuffer;
class TNodRessIESiteSnmp;
class TNodRessImportExport_;

enum : uint8_t {
  kSnmpIdle = 0,
  kSnmpResend = 1,
  kSnmpWaitGet = 3,
  kSnmpWaitGetNext = 4,
  kSnmpWaitSet = 7,
};

inline constexpr int32_t kSnmpReplySecs = 3;
inline constexpr int kSnmpTries = 3;

class TSocketSNMP : public TSocketMono {
  BRIXY_SOCKET_CLASS(TSocketSNMP)

 public:
  void Event(TTeleEvent kind) override;
  // One received datagram (the buffer is emptied).
  TComResult Receive(TBuffer& buffer) override;
  void Close(TComResult reason) override;

  void Poll();
  bool NextSite();
  uint8_t SessionState() const { return state_; }
  int Failures() const { return failures_; }
  TNodRessIESiteSnmp* CurrentSite() const;
  TNodRessImportExport_* CurrentPoint() const;

 protected:
  TSocketSNMP() = default;

 private:
  void PollIdle();
  TNodRessImportExport_* FindPending(TNodRessIESiteSnmp* site, const std::string& after_path,
                                     bool import);
  void PollResend();
  void PollWaiting();
  bool BuildPointRequest(TNodRessImportExport_* point, bool import, bool again);
  bool SendTrap(TNodRessIESiteSnmp* site);
  void SendMessage(const TSnmpWriteMessage& message);
  void HandleMessage(const TSnmpReadMessage& message);
  void HandleResponse(const TSnmpReadMessage& message);
  void StoreResponse(const TSnmpReadBinding& binding, bool& walk_goes_on);
  void Answer(const TSnmpReadMessage& request);
  TNodRessIESiteSnmp* AgentSite() const;
  void TraceLine(uint8_t kind, std::string_view text);

  uint8_t state_ = kSnmpIdle;
  int32_t deadline_ = 0;
  int failures_ = 0;
  int32_t request_id_ = 0;
  uint16_t request_number_ = 0;
  uint16_t export_number_ = 0;
  int32_t site_cursor_ = 0;
  std::string site_path_;
  std::string point_path_;
  // The point the next walk over the site's points starts after; empty:
  // from the first.
  std::string point_cursor_;
  std::string export_cursor_;
};

class TMessagerieSNMP : public TMessagerieMono {
  BRIXY_MESSAGERIE_CLASS(TMessagerieSNMP)

 public:
  static void Descriptor(TProtocolDescriptor& d);
  // UDP, always.
  static uint16_t Kinds() { return kCnxKindsDatagram; }
  // Properties 40 "AutoCreate" and 41 "SNMPStruct" of the connection; they
  // change none of the exchanges.
  static void InitProps(TNodConnexion* connection);
  // The connection page's rows: an enabled connection starts by itself; an
  // agent's (a server mode) shows its answer delay and properties 40, 41.
  static void Options(TNodConnexion* connection, THTMLBuffer& page);
  // Opened: the channel's data shows masked in its trace lines, since
  // every message carries a community.
  void Event(TTeleEvent kind) override;

  // Messages dropped for their version (snmpInBadVersions).
  uint32_t InBadVersions() const { return in_bad_versions_; }
  void CountBadVersion() { ++in_bad_versions_; }

 protected:
  TMessagerieSNMP() = default;

 private:
  uint32_t in_bad_versions_ = 0;
};

void RegisterSnmpProtocol();
