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
// Unknown session ids are slowed the same way, on a throttle of their own
// (SessionGuessThrottle): a request that names a session id (path prefix,
// API query, "#" + id) that no live session has, nor had lately (a page
// that outlived its session is no guess), puts its address in back-off,
// and while that runs every session id from the address is treated as
// none, without being looked up (the request is served as anonymous, so a
// guess can never hit). Up to kSessionGuessAllowance unknown ids a minute
// cost nothing (a leaky bucket): pages left open across a restart of the
// station keep asking with their old ids, and must not shut the address's
// live sessions out. A successful log-in from the address
// clears both throttles, so a browser whose session ended can log in again
// and go on at once.
//
// HTTP Basic. Browsers send the same Authorization header with every
// request; checking the password hash each time would cost a PBKDF2 run per
// request. Once a header's credentials are verified, the session keeps a
// keyed digest of them (HMAC-SHA-256 with a random key drawn once per
// process; never the password). A later request from the same address with
// the same header reuses that session after a constant-time comparison of
// the digests, for kBasicRecheckSecs after the full check; a different
// header, or the same one after that time, is checked in full again.
//
// Main thread only.
#pragma once

#include <array>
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
// Unknown session ids a minute that an address may send without back-off.
inline constexpr int32_t kSessionGuessAllowance = 30;
// A Basic header verified in full is trusted without the password check for
// this long (a changed password takes effect for Basic clients within it).
inline constexpr int32_t kBasicRecheckSecs = 60;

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
  // allowance: failures a minute that start no back-off (drained
  // continuously); 0: every failure counts.
  explicit TLoginThrottle(int32_t allowance = 0) : allowance_(allowance) {}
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
    double level = 0;  // failures in the allowance's bucket
  };
  void Forget(int32_t now);
  int32_t allowance_ = 0;
  std::unordered_map<uint32_t, TEntry> entries_;
};

// The station's throttle of failed log-ins.
TLoginThrottle& LoginThrottle();
// The station's throttle of unknown session ids.
TLoginThrottle& SessionGuessThrottle();

// The session id a request may use: 0 for 0; 0 while the address is in
// session-guess back-off (the id is not looked up); 0, and a failure noted
// for the address, when no live session has the id and none that ended
// lately had it; else the id.
uint32_t AdmitSessionId(uint32_t id, uint32_t address);

// Keyed digest of verified Basic credentials (see above).
using TBasicDigest = std::array<uint8_t, 32>;
// HMAC-SHA-256 of the decoded credentials under the process's key; false
// when the digest cannot be made (the full check then runs every time).
bool BasicCredentialsDigest(std::string_view text, TBasicDigest& out);

// Test hook: called before every full password check that a log-in of this
// file makes (form, VLOG, Basic); nil: none.
void SetLoginCheckHook(void (*hook)(std::string_view user));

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
// (any scheme); scheme "Basic" (any case) logs in with reuse, or reuses
// the session that verified the same header (see above). 0 otherwise.
uint32_t SessionOfAuthorization(THTMLBuffer& page, std::string_view scheme, std::string_view text);

// The login page of the session folder (argument 1): reads the posted form
// (C_00010001, C_00010002, button 12), logs in and redirects to the user's
// start page, or writes the form again with the reason of the failure.
void LoginPage(THTMLBuffer& page, TNod* folder);
// Argument 0: ends the request's session and sends the whole browser window
// to the login page.
void LogOffPage(THTMLBuffer& page, TNod* folder);
