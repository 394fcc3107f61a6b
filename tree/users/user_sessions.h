// TUserSessions: what a user asks of the web sessions.
//
// Contract. The web server registers one implementation at start
// (SetUserSessions); UserSessions() is nil while none is registered, and a
// user then opens no session, has none to kill and its ended session's
// action log is dropped.
// - OpenSession: opens a session for the user; the node that stands for it,
//   nil when none was opened;
// - KillSessions: ends every session of the user (the user is going away);
// - SessionLogEnded: takes the action log of a session that ended (appended
//   to the record of the day); the user frees the log afterwards.
#pragma once

class TBuffer;
class TNod;
class TNodUser;

class TUserSessions {
 public:
  virtual ~TUserSessions() = default;
  virtual TNod* OpenSession(TNodUser* user) = 0;
  virtual void KillSessions(TNodUser* user) = 0;
  virtual void SessionLogEnded(TNodUser* user, TBuffer& log) = 0;
};

void SetUserSessions(TUserSessions* sessions);
TUserSessions* UserSessions();
