/*
 * Translates between session ids and cookie names, checks the key a request brings, and queues the
 * cookies an answer sets. ForEachCookie is the one parser of the Cookie header, shared by
 * CookieValue and GiveSessionKey. Checking reads only page.CookieHeader, while giving and expiring
 * only append to page.SetCookies, so a key just given does not count as held until a later request
 * brings it.
 */
#include "web/server/session_key.h"

#include "kernel/lib/text_ops.h"
#include "web/server/web_session.h"
#include "web/toolkit/html_text.h"

namespace {

constexpr std::string_view kCookiePrefix = "VSID";
constexpr size_t kIdDigits = 10;
// Every session cookie: the whole site, never readable by page scripts,
// never sent along by another site's pages.
constexpr std::string_view kCookieAttributes = "; Path=/; HttpOnly; SameSite=Strict";

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Calls f(name, value) for each "name=value" pair of a Cookie header until
// it answers false.
template <class F>
void ForEachCookie(std::string_view header, F&& f) {
  // The header is advanced before the pair is examined, so skipping a piece without "=" cannot
  // loop forever. Only the first "=" splits: "a=x=y" gives the value "x=y". The views passed to f
  // point into the header.
  while (!header.empty()) {
    const size_t end = header.find(';');
    const std::string_view pair = header.substr(0, end);
    header = end == std::string_view::npos ? std::string_view() : header.substr(end + 1);
    const size_t equal = pair.find('=');
    if (equal == std::string_view::npos) continue;
    if (!f(TrimBlanks(pair.substr(0, equal)), TrimBlanks(pair.substr(equal + 1)))) return;
  }
}

}  // namespace

std::string SessionCookieName(uint32_t id) {
  if (id == 0) return {};
  // Drops the leading slash of the URL prefix, so path and cookie name share the same digits.
  return SessionPrefixOf(id).substr(1);
}

uint32_t SessionCookieId(std::string_view name) {
  if (name.size() != kCookiePrefix.size() + kIdDigits || name.substr(0, 4) != kCookiePrefix)
    return 0;
  // Ten digits can reach 9999999999, too much for 32 bits, so the sum is kept in 64 and checked at
  // the end: 2147483648 yields 0.
  uint64_t n = 0;
  for (char c : name.substr(kCookiePrefix.size())) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + uint64_t(c - '0');
  }
  return n <= 0x7FFFFFFF ? uint32_t(n) : 0;
}

std::string CookieValue(std::string_view header, std::string_view name) {
  std::string found;
  ForEachCookie(header, [&](std::string_view n, std::string_view v) {
    if (n != name) return true;
    found.assign(v);
    return false;
  });
  return found;
}

bool RequestHoldsSessionKey(const THTMLBuffer& page, uint32_t id) {
  // Id 0 has an empty cookie name, which a pair such as "=x" would match.
  if (id == 0) return false;
  const std::string key = CookieValue(page.CookieHeader, SessionCookieName(id));
  // A missing or empty cookie ends here, so an empty key is never compared.
  const TSessionItem* session = key.empty() ? nullptr : FindSessionEntry(id);
  return session != nullptr && session->KeyMatches(key);
}

void GiveSessionKey(THTMLBuffer& page) {
  const TSessionItem* session = FindSessionEntry(page.SessionId);
  if (session == nullptr || session->Key().empty()) return;
  page.SetCookies.push_back(SessionCookieName(session->Id()) + "=" + session->Key() +
                            std::string(kCookieAttributes));
  size_t expired = 0;
  ForEachCookie(page.CookieHeader, [&](std::string_view name, std::string_view) {
    const uint32_t id = SessionCookieId(name);
    // Sessions still alive keep their cookies, since the browser may be using them in other
    // windows.
    if (id != 0 && id != session->Id() && FindSessionEntry(id) == nullptr) {
      ExpireSessionKey(page, id);
      ++expired;
    }
    return expired < kStaleSessionCookiesExpired;
  });
}

void ExpireSessionKey(THTMLBuffer& page, uint32_t id) {
  if (id == 0) return;
  // Browsers replace a cookie only when name and path agree, so this has to repeat the "Path=/"
  // used when the key was set.
  page.SetCookies.push_back(SessionCookieName(id) + "=; Max-Age=0" +
                            std::string(kCookieAttributes));
}
