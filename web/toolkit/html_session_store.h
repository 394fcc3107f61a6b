// The page buffer's way to the web sessions.
//
// Sessions live in the web server (web/server/web_session.h), above the
// toolkit; the page buffer reaches them through this interface, which the
// server's session folder fills in while it exists (SetWebSessionStore).
// Without a store every session operation of the page buffer fails: no
// session can be made, none is found, variable writes fail and reads give
// their defaults.
//
// Sessions are named by id only: nothing keeps a pointer to a session past
// one call, so ending a session can never leave a dangling reference.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class TNod;
class TNodUser;

class TWebSessionStore {
 public:
  virtual ~TWebSessionStore() = default;
  // A new session owned by the user; its id, 0 when none could be made.
  virtual uint32_t OpenSession(TNodUser* user) = 0;
  // Ends the session; false when none has that id (or for 0).
  virtual bool EndSession(uint32_t id) = 0;
  // The owner of a live session; nil when none has that id.
  virtual TNod* SessionOwner(uint32_t id) const = 0;
  // Creation time (local kernel seconds); 0 when none has that id.
  virtual int32_t SessionCreatedAt(uint32_t id) const = 0;
  // Variables (names 19 characters, values 255; see TSessionItem).
  virtual bool HasSessionVar(uint32_t id, std::string_view name) const = 0;
  virtual bool SetSessionVar(uint32_t id, std::string_view name, std::string_view value) = 0;
  virtual bool GetSessionVar(uint32_t id, std::string_view name, std::string& value) const = 0;
  virtual bool DeleteSessionVar(uint32_t id, std::string_view name) = 0;
  // The session's request token (32 hex digits); empty when none has that id.
  virtual std::string SessionToken(uint32_t id) const = 0;
};

// The store of the running station; nil when there is none.
TWebSessionStore* WebSessionStore();
void SetWebSessionStore(TWebSessionStore* store);
