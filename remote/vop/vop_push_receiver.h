// Where a pushed publication goes: a WriteValue on the path "VOPImport"
// carries a publication's text (a BLOB) to the station's VOP import, which
// registers itself here when it starts and unregisters when it stops.
// Without one, every push is refused with VOP_NotPermiss.
//
// The session hands the receiver who pushes; the receiver decides whether
// the push is taken. Older stations took a push from anyone: here the
// receiver takes it only from a session logged in as a user with the edit
// right on the import, or from an identity it lists as allowed, and answers
// VOP_NotPermiss otherwise.
#pragma once

#include <cstdint>
#include <string>

#include "kernel/lib/vod_record.h"

class TNod;
class TNetSocket;

inline constexpr std::string_view kVOPImportPath = "VOPImport";

struct TVOPPushFrom {
  TNod* Connexion = nullptr;
  int32_t UserLevel = -1;    // -1: the session is not logged in
  std::string User;          // the logged-in user's identity, else empty
  std::string PeerIdentity;  // the identity the peer gave in its Ping or Pong
  TNetSocket* Socket = nullptr;  // the session; nil from tests without one
};

class TVOPPushReceiver {
 public:
  virtual ~TVOPPushReceiver() = default;
  // The record is a BLOB holding the publication's text (valid during the
  // call only). Returns the VOP status to answer (0 taken).
  virtual uint8_t ReceivePush(const TVOPPushFrom& from, const TVODRecord& record) = 0;
};

TVOPPushReceiver* VOPPushReceiver();
// Nil unregisters; a receiver unregisters before it goes.
void SetVOPPushReceiver(TVOPPushReceiver* receiver);
