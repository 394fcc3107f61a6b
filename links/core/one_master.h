// The rule of the field protocols that talk to one peer at a time as
// master: while a session of the instance is open a new request waits
// (kComBusy), and a master's request needs the connection it speaks for.
// Slave and server sessions are made as they come.
#pragma once

#include "kernel/host/result_codes.h"
#include "links/core/link_objects.h"

// A session of the instance is open.
inline bool HasOpenSocket(const TMessagerie& m) {
  for (TNetSocket* s = m.FirstSocket(); s != nullptr; s = s->NextSocket()) {
    if (!s->Closed()) return true;
  }
  return false;
}

// Makes a master's session of class cls: kComErrorParam without a
// connection, kComBusy while another session is open, else CreateSocket's
// answer.
inline TComResult OpenOneMaster(TMessagerie& m, const TSocketClass& cls, const TCnxRequest& record,
                                TNod* connection) {
  if (connection == nullptr) return kComErrorParam;
  if (HasOpenSocket(m)) return kComBusy;
  return m.CreateSocket(cls, record, connection);
}
