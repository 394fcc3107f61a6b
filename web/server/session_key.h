// The key of a web session: a second secret, besides its id, that binds the
// session to the browser that logged in.
//
// The session id travels in every URL ("/VSID" + 10 digits) and so reaches
// histories, server logs and Referer lines: alone it opens nothing. The
// answer to a log-in by the form or by "VLOG" sets the cookie named
// "VSID" + the same 10 digits, holding the session's key (32 hex digits from
// the cryptographic random source), HttpOnly (no page script reads it) and
// SameSite=Strict (no page of another site makes the browser send it), for
// the path "/" so that every way of naming the session (path prefix, API
// query, "#" + id) carries it. A request that names a session is bound to
// it only with that cookie holding the session's key (compared in constant
// time; AdmitSessionId, login.h).
//
// Each session has a cookie of its own name, so one browser may hold
// several sessions at once (two windows, two users). Log-off expires the
// session's cookie, and a log-in expires the session cookies the browser
// still sends for sessions that are gone, so they never pile up.
//
// HTTP Basic needs no key: such a request carries its credentials every
// time and is bound by them (login.h).
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "web/toolkit/html_buffer.h"

// Stale session cookies a log-in expires at most (the rest at the next).
inline constexpr size_t kStaleSessionCookiesExpired = 16;

// "VSID" + the id in 10 digits; empty for 0.
std::string SessionCookieName(uint32_t id);
// The id a cookie name names ("VSID" + exactly 10 digits, not 0); 0 else.
uint32_t SessionCookieId(std::string_view name);
// The value of the first cookie of that name in a request's "Cookie"
// header ("a=1; b=2"); empty when there is none. The parser of the
// outside bytes behind the session keys.
std::string CookieValue(std::string_view header, std::string_view name);

// The request carries the cookie of that live session with its key.
bool RequestHoldsSessionKey(const THTMLBuffer& page, uint32_t id);

// The answer gives the browser the key of the request's session
// (page.SessionId) and expires the cookies the request carried for
// sessions that are gone.
void GiveSessionKey(THTMLBuffer& page);
// The answer expires the cookie of that session (log-off); nothing for 0.
void ExpireSessionKey(THTMLBuffer& page, uint32_t id);
