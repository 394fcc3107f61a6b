// Log-in to the web interface: by the login page's form, by the query
// parameter "VLOG" (user:password) and by the Authorization header (Basic
// user:password, or "#" + a session id). Every check of a password goes
// through TNodFolderUser::Authenticate (which also locks a login name out
// after repeated failures).
//
// Failed log-ins are slowed down per remote address without ever waiting:
// after a failure the address is in back-off (1 s, doubling with every
// further failure up to kLoginBackoffMaxSecs), and while it runs every
// log-in from that address is refused at once, without looking at the
// password. The login page then says so and for how long. A success clears
// the address. No password or hash is ever logged or shown.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "web/toolkit/html_buffer.h"

class TNodUser;
class TSessionItem;

inline constexpr int32_t kLoginBackoffMaxSecs = 60;
// An address without failure for this long is forgotten.
inline constexpr int32_t kLoginBackoffForgetSecs = 900;
inline constexpr size_t kLoginBackoffTracked = 1024;

// Login form field keys (C_00010001 the name, C_00010002 the password) and
// the log-in button.
inline constexpr uint16_t kLoginFieldA = 1;
inline constexpr uint16_t kLoginFieldName = 1;
inline constexpr uint16_t kLoginFieldPassword = 2;
inline constexpr uint8_t kLoginButton = 12;

// Why the last log-in of a request failed.
enum class TLoginResult : uint8_t {
  kOk = 0,
  kNoCredentials,  // no ':' or an empty name
  kRefused,        // wrong name or password (or a locked-out name)
  kBackoff,        // the address is in back-off: not tried
  kNoSession,      // authenticated, but no session could be made
};

// Per-address back-off on the uptime clock.
class TLoginThrottle {
 public:
  // Seconds the address stays in back-off; 0 when it may try.
  int32_t WaitFor(uint32_t address) const;
  void NoteFailure(uint32_t address);
  void NoteSuccess(uint32_t address);
  void Reset() { entries_.clear(); }
  size_t Tracked() const { return entries_.size(); }

 private:
  struct TEntry {
    int32_t failures = 0;
    int32_t until = 0;  // uptime seconds
    int32_t last = 0;
  };
  void Forget(int32_t now);
  std::unordered_map<uint32_t, TEntry> entries_;
};

// The station's throttle.
TLoginThrottle& LoginThrottle();

// Splits "user:password" (the password ends at a second ':'); false without
// ':'. The parser of outside bytes behind VLOG and Basic.
bool SplitCredentials(std::string_view text, std::string& user, std::string& password);

// Logs in from the address: back-off, then Authenticate, then a new session
// (or, with reuse, the live session of the same user and address). Nil
// when it fails; result tells why.
TSessionItem* LoginSession(std::string_view user, std::string_view password, uint32_t address,
                           bool reuse, TLoginResult* result = nullptr);
// LoginSession of a "user:password" text (no reuse).
TSessionItem* LoginFromText(std::string_view text, uint32_t address,
                            TLoginResult* result = nullptr);

// The session id an Authorization header names: scheme is its first word,
// text its second word decoded from Base64. "#" + digits names that id
// (any scheme); scheme "Basic" (any case) logs in with reuse. 0 otherwise.
uint32_t SessionOfAuthorization(THTMLBuffer& page, std::string_view scheme, std::string_view text);

// The login page of the session folder (argument 1): reads the posted form
// (C_00010001, C_00010002, button 12), logs in and redirects to the user's
// start page, or writes the form again with the reason of the failure.
void LoginPage(THTMLBuffer& page, TNod* folder);
// Argument 0: ends the request's session and sends the whole browser window
// to the login page.
void LogOffPage(THTMLBuffer& page, TNod* folder);
