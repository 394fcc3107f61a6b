// Log-in to the web interface: by the login page's form, by the query
// parameter "VLOG" (user:password) and by the Authorization header (Basic
// user:password, or "#" + a session id). Every check of a password goes
// through TNodFolderUser::Authenticate with the request's remote address
// (which locks a login name out for that address after repeated failures,
// never for the others).
//
// Failed log-ins are slowed down per remote address without ever waiting:
// after a failure the address is in back-off (1 s, doubling with every
// further failure up to kLoginBackoffMaxSecs), and while it runs every
// log-in from that address is refused at once, without looking at the
// password; so is a log-in of a name locked out for the address. The login
// page then says so and for how long, in the page's language. A success
// clears the address's back-off (the name's lock-out for that address
// stays with the users folder). No password or hash is ever logged or
// shown.
//
// Session ids. An id alone opens nothing: a request naming one (path
// prefix, API query, "#" + id) is bound to the session only with the
// session's key (session_key.h). Requests naming ids without the key are
// slowed on a throttle of their own (SessionGuessThrottle): such an id that
// no session had lately (a page that outlived its session is no guess)
// puts the address in back-off, and while that runs no id from the address
// is checked at all unless its key comes with it. Up to
// kSessionGuessAllowance such ids a minute cost nothing (a leaky bucket):
// pages left open across a restart of the station keep asking with their
// old ids. A log-in never clears this throttle.
//
// HTTP Basic. Browsers send the same Authorization header with every
// request; checking the password hash each time would cost a PBKDF2 run per
// request. Once a header's credentials are verified, the session they
// opened keeps a keyed digest of them (HMAC-SHA-256 with a random key drawn
// once per process; never the password). A later request from the same
// address with the same header reuses that session after a constant-time
// comparison of the digests, for kBasicRecheckSecs after the full check; a
// different header, or the same one after that time, is checked in full
// again. Only sessions opened by Basic are shared so; being shared by
// whatever client sends the credentials, they keep no display flags (each
// request's own User-Agent and query decide, web_session.h).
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

// The session id a request (its remote address and cookies) may use: the
// id when the request carries the session's key; else 0, and a failure
// noted for the address unless it is in session-guess back-off or the id
// named a session that ended lately.
uint32_t AdmitSessionId(uint32_t id, const THTMLBuffer& page);

// Keyed digest of verified Basic credentials (see above).
using TBasicDigest = std::array<uint8_t, 32>;
// HMAC-SHA-256 of the decoded credentials under the process's key; false
// when the digest cannot be made (the full check then runs every time).
bool BasicCredentialsDigest(std::string_view text, TBasicDigest& out);

// Splits "user:password" (the password ends at a second ':'); false without
// ':'. The parser of outside bytes behind VLOG and Basic.
bool SplitCredentials(std::string_view text, std::string& user, std::string& password);

// Logs in from the address: back-off, then Authenticate, then a new session
// (or, with reuse, the live Basic session of the same user and address).
// Nil when it fails; result tells why.
TSessionItem* LoginSession(std::string_view user, std::string_view password, uint32_t address,
                           bool reuse, TLoginResult* result = nullptr);
// LoginSession of a "user:password" text (no reuse).
TSessionItem* LoginFromText(std::string_view text, uint32_t address,
                            TLoginResult* result = nullptr);

// The session id an Authorization header names: scheme is its first word,
// text its second word decoded from Base64. "#" + digits names that id
// (any scheme; admitted as AdmitSessionId does); scheme "Basic" (any case)
// logs in with reuse, or reuses the session that verified the same header
// (see above), and then sets *basic. 0 otherwise.
uint32_t SessionOfAuthorization(THTMLBuffer& page, std::string_view scheme, std::string_view text,
                                bool* basic = nullptr);

// The login page of the session folder (argument 1): reads the posted form
// (C_00010001, C_00010002, button 12), logs in, gives the browser the new
// session's key and redirects to the user's start page, or writes the form
// again with the reason of the failure.
void LoginPage(THTMLBuffer& page, TNod* folder);
// Argument 0: ends the request's session (its key expires in the browser)
// and sends the whole browser window to the login page.
void LogOffPage(THTMLBuffer& page, TNod* folder);
