#include "web/server/login.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <algorithm>

#include "kernel/lib/clock.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/lang_text.h"
#include "kernel/lib/link_params.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/product_names.h"
#include "kernel/lib/text_ids.h"
#include "kernel/lib/text_ops.h"
#include "tree/system/station_texts.h"
#include "tree/users/user.h"
#include "tree/users/user_folder.h"
#include "web/server/login_banner.h"
#include "web/server/session_key.h"
#include "web/server/web_session.h"
#include "web/toolkit/html_frame.h"
#include "web/toolkit/html_text.h"

namespace {

// Texts of the login page.
constexpr TLangText kTextRequest{99411};  // "Demande d'identification"
// Why a log-in failed: "Wrong identity or password.", and "Too many failed
// log-ins: try again in" followed by the seconds left.
constexpr uint32_t kTextLoginRefused = 417001;
constexpr uint32_t kTextLoginWait = 417401;

// What the login form tells above its fields.
enum class TLoginNotice : uint8_t { kNone, kRefused, kWait };

// Built-in pictures: the session icon, the picture under the form, the
// title background of the banner and the version corner.
constexpr uint32_t kPicLoginFoot = 73473;
constexpr uint32_t kFileTitleBack = 2057251;
constexpr uint32_t kFileVersionBack = 124451;
// Skin values: page background colour, banner's right width.
constexpr int kSkinPageBackground = 4;
constexpr int kSkinRightPanelWidth = 31;
constexpr int32_t kDefaultBannerRightWidth = 250;

// The on-screen keyboard's place on the page (filled by VKbInit()).
constexpr std::string_view kKeyboardDiv = "keyboard";
// Only old Internet Explorer runs this (a plain comment elsewhere): it tells
// its users that their browser cannot show the interface. No dictionary
// entry holds the two sentences, so they stand in French, their fallback.
constexpr std::string_view kOldBrowserWarning =
    "<!--[if lt IE 10]> <script type=\"text/javascript\">alert(\"Votre version "
    "d'Internet Explorer n'est pas support\xE9" "e.\\nVeuillez d\xE9" "sactiver le mode "
    "compatibilit\xE9" " ou utiliser un navigateur r\xE9" "cent.\"); </script> <![endif]-->";

TLoginBanner* g_banner = nullptr;

// The key of the Basic digests: drawn once per process, never shown.
struct TBasicDigestKey {
  TBasicDigestKey() { ok = RAND_bytes(bytes.data(), int(bytes.size())) == 1; }
  std::array<uint8_t, 32> bytes{};
  bool ok = false;
};

const TBasicDigestKey& BasicDigestKey() {
  static const TBasicDigestKey key;
  return key;
}

std::string StationTitle() {
  return StationTexts().Identity();
}

// Seconds before a log-in of the name from the address is tried again: the
// address's back-off or the name's lock-out for that address (users
// folder), whichever ends last; 0 when it may be tried now.
int32_t LoginWait(std::string_view user, uint32_t address) {
  int32_t wait = LoginThrottle().WaitFor(address);
  if (TNodFolderUser* users = TNodFolderUser::Instance(); users && !user.empty())
    wait = std::max(wait, users->LoginLockedFor(user, address));
  return wait;
}

// The user an authenticated log-in gives; nil when refused. Never waits.
TNodUser* CheckLogin(std::string_view user, std::string_view password, uint32_t address,
                     TLoginResult& result) {
  if (user.empty()) {
    result = TLoginResult::kNoCredentials;
    return nullptr;
  }
  if (LoginWait(user, address) > 0) {
    result = TLoginResult::kBackoff;
    return nullptr;
  }
  TLoginThrottle& throttle = LoginThrottle();
  TNodFolderUser* users = TNodFolderUser::Instance();
  TNodUser* found = users ? users->Authenticate(user, password, address) : nullptr;
  if (found == nullptr) {
    throttle.NoteFailure(address);
    result = TLoginResult::kRefused;
    return nullptr;
  }
  throttle.NoteSuccess(address);
  // The session-id throttle stays as it is: a log-in proves nothing about
  // the ids the address named (a browser with a session's key is never
  // held up by it, see AdmitSessionId).
  result = TLoginResult::kOk;
  return found;
}

// The URL the browser goes to after a log-in: the user's start page with
// the new session prefix.
std::string StartPageURL(THTMLBuffer& page, TNodUser* user) {
  std::string url = user->StartURL();
  if (url == "/" && !HomePagePath().empty()) url = HomePagePath();
  if (url.empty() || url[0] != '/') url = "/" + url;
  return SessionPrefixOf(page.SessionId) + url;
}

// A whole small page written as it is (no page frame is started, so the
// page end adds nothing).
void WriteScriptPage(THTMLBuffer& page, std::string_view onload) {
  page.Clear();
  page.WriteMarkup("<!DOCTYPE html><HTML><HEAD><TITLE></TITLE></HEAD><BODY onLoad=\"");
  page.WriteMarkup(onload);
  page.WriteMarkup("\"></BODY></HTML>");
}

// The skin's width of the banner's right part (skin property 31), 250
// without a skin or for a value that is no width.
int32_t BannerRightWidth() {
  const std::string text = FrameSkinValue(kSkinRightPanelWidth);
  if (text.empty() || text.size() > 5 ||
      text.find_first_not_of("0123456789") != std::string::npos)
    return kDefaultBannerRightWidth;
  return TextToIntLoose(text);
}

// The banner over the form: the skin's title background and picture on the
// left, the GUI's logo panel on the right (both from the GUI layer when it
// installed them; the background alone otherwise).
void WriteLoginBanner(THTMLBuffer& page) {
  page.WriteMarkup(
      "<div style=\"position:relative;width:100%;height:70px;\">"
      "<div style=\"position:absolute;left:0;top:0;bottom:0;right:" +
      IntToText(BannerRightWidth()) + "px;");
  if (g_banner != nullptr) {
    g_banner->WriteSkinTitle(page);
  } else {
    page.WriteMarkup("background-image:url('" + HtmlAttrEscapeRaw(LibFileURL(kFileTitleBack)) +
                     "'); background-repeat: repeat;\">");
  }
  page.WriteMarkup("</div>");
  if (g_banner != nullptr) g_banner->WriteLogoPanel(page);
  page.WriteMarkup("</div>");
}

void WriteInputRow(THTMLBuffer& page, std::string_view label, uint16_t b, std::string_view kind,
                   int size, bool focus) {
  const std::string key = HtmlFieldIdNameText(kLoginFieldA, b);
  page.WriteMarkup("<TR><TD>");
  page.WriteText(label);
  page.WriteMarkup("</TD><TD><INPUT type=\"" + std::string(kind) + "\"" + key + " size=\"" +
                   IntToText(size) + "\"" + (focus ? " autofocus" : "") + "></TD></TR>");
}

// The notice in the page's language (set by BeginPage); wait: seconds.
std::string NoticeText(TLoginNotice notice, int32_t wait) {
  switch (notice) {
    case TLoginNotice::kRefused:
      return std::string(GetLangText(kTextLoginRefused));
    case TLoginNotice::kWait:
      return std::string(GetLangText(kTextLoginWait)) + " " + IntToText(wait) + " s.";
    default:
      return {};
  }
}

// touch: the request came from a touch screen (its TScreen flag): the
// on-screen keyboard is offered under the form.
void WriteLoginForm(THTMLBuffer& page, TNod* folder, TLoginNotice notice, int32_t wait,
                    bool touch) {
  page.Clear();
  page.SetCompact();
  page.BeginPage(StationTitle(), 0, false, 0);
  const std::string message = NoticeText(notice, wait);
  const bool small = page.SmallScreen;
  // The query goes back as the browser sent it (kept encoded), escaped for
  // the attribute.
  const std::string action = page.NodURL(folder, page.Arg, {});
  const std::string query = page.QueryText;
  page.WriteMarkup("<FORM height=100% METHOD=\"post\" action=\"" +
                   HtmlAttrEscapeRaw(query.empty() ? action : action + "?" + query) +
                   "\" style=\"overflow:hidden;\">");
  if (!small) {
    if (touch) {
      page.NeedScripts(kFeatureKeyboard);
      page.WriteDivOpen(kKeyboardDiv, {}, {}, {}, {}, {});
      page.WriteMarkup("</div>");
    }
    page.WriteMarkup(kOldBrowserWarning);
    WriteLoginBanner(page);
    page.WriteMarkup(
        "<table border=0 cellspacing=0 cellpadding=0 width=\"100%\"><TR>"
        "<TD colspan=2 valign=\"middle\" style=\"background:" +
        HtmlAttrEscapeRaw(FrameSkinValue(kSkinPageBackground)) + ";\">");
  }
  page.WriteMarkup(
      "<TABLE style=\"font-family:Arial;font-size:12px;font-weight:bold;color:#000000; margin: 0 "
      "auto;\"><TR><TD colspan=2 align=\"center\">");
  if (!small) page.WriteLibImage(kIconSession);
  // No dictionary entry holds this text.
  page.WriteText(kTextRequest);
  page.WriteMarkup("</TD></TR>");
  if (!message.empty()) {
    page.WriteMarkup("<TR><TD colspan=2 align=\"center\" style=\"color:#C00000;\">");
    page.WriteText(message);
    page.WriteMarkup("</TD></TR>");
  }
  WriteInputRow(page, GetLangText(kTextIdentity), kLoginFieldName, "text", small ? 20 : 64, true);
  WriteInputRow(page, GetLangText(kTextPassword), kLoginFieldPassword, "password", 16, false);
  page.WriteMarkup("<TR><TD colspan=2 align=\"center\"><INPUT type=\"submit\"" +
                   HtmlIdNameText(THTMLBuffer::ButtonKey(kLoginButton)) + " value=\"");
  page.WriteText(GetLangText(kTextEnable));
  page.WriteMarkup("\" style=\"width:" + std::string(small ? "100" : "410") + "px;\"></TD></TR>");
  if (small) {
    page.WriteMarkup("</TABLE></FORM>");
    return;
  }
  page.WriteMarkup("<TR><TD colspan=2 align=\"right\">");
  page.WriteLibImage(kPicLoginFoot);
  page.WriteMarkup("</TD></TR></TABLE></BR></TD></TR></TABLE></FORM>");
  const std::string version(kProductVersion);
  page.WriteMarkup("<div title=\"" + version +
                   "\" style=\"position:absolute;right:0px;bottom:0px;width:315px;height:280px;"
                   "background:url(" +
                   HtmlAttrEscapeRaw(LibFileURL(kFileVersionBack)) +
                   ") no-repeat right bottom;\">"
                   "<span style=\"font-size:12px;color:#333333;font-family:Arial;"
                   "font-weight:bold;top:220px;left:45px;position:relative;\">" +
                   version + "</span></div>");
}

}  // namespace

// ---------------------------------------------------------------------------
// Throttle

TLoginThrottle& LoginThrottle() {
  static TLoginThrottle throttle;
  return throttle;
}

int32_t TLoginThrottle::WaitFor(uint32_t address) const {
  auto it = entries_.find(address);
  if (it == entries_.end()) return 0;
  const int32_t left = it->second.until - UptimeSecs();
  return left > 0 ? left : 0;
}

void TLoginThrottle::Forget(int32_t now) {
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (now >= it->second.until && now - it->second.last >= kLoginBackoffForgetSecs)
      it = entries_.erase(it);
    else
      ++it;
  }
}

void TLoginThrottle::NoteFailure(uint32_t address) {
  const int32_t now = UptimeSecs();
  if (entries_.find(address) == entries_.end() && entries_.size() >= kLoginBackoffTracked) {
    Forget(now);
    if (entries_.size() >= kLoginBackoffTracked) {
      // Still full: the address that failed longest ago gives way.
      auto oldest = std::min_element(entries_.begin(), entries_.end(), [](auto& a, auto& b) {
        return a.second.last < b.second.last;
      });
      entries_.erase(oldest);
    }
  }
  TEntry& e = entries_[address];
  if (allowance_ > 0) {
    const double drained = e.level - double(now - e.last) * allowance_ / 60.0;
    e.level = std::max(0.0, drained) + 1;
    if (e.level <= allowance_) {
      e.last = now;
      return;
    }
  }
  if (now - e.last >= kLoginBackoffForgetSecs) e.failures = 0;
  ++e.failures;
  e.last = now;
  const int32_t shift = std::min(e.failures - 1, 6);
  e.until = now + std::min(kLoginBackoffMaxSecs, int32_t(1) << shift);
}

void TLoginThrottle::NoteSuccess(uint32_t address) {
  entries_.erase(address);
}

TLoginThrottle& SessionGuessThrottle() {
  static TLoginThrottle throttle(kSessionGuessAllowance);
  return throttle;
}

uint32_t AdmitSessionId(uint32_t id, const THTMLBuffer& page) {
  if (id == 0) return 0;
  // The session's key proves the browser that logged in: no guess, and
  // never held up by its address's back-off.
  if (RequestHoldsSessionKey(page, id)) return id;
  const uint32_t address = page.Endpoints.RemoteAddress;
  TLoginThrottle& throttle = SessionGuessThrottle();
  if (throttle.WaitFor(address) > 0) return 0;
  // A page that outlived its session (log-off, time-out) is no guess; any
  // other id without its key is, live or not.
  TNodSessionFolder* folder = SessionFolder();
  if (folder == nullptr || !folder->RecentlyEnded(id)) throttle.NoteFailure(address);
  return 0;
}

bool BasicCredentialsDigest(std::string_view text, TBasicDigest& out) {
  const TBasicDigestKey& key = BasicDigestKey();
  unsigned int length = 0;
  if (!key.ok ||
      HMAC(EVP_sha256(), key.bytes.data(), int(key.bytes.size()),
           reinterpret_cast<const unsigned char*>(text.data()), text.size(), out.data(),
           &length) == nullptr ||
      length != out.size()) {
    out.fill(0);
    return false;
  }
  return true;
}

void SetLoginBanner(TLoginBanner* banner) { g_banner = banner; }
TLoginBanner* LoginBanner() { return g_banner; }

// ---------------------------------------------------------------------------
// Log-in

bool SplitCredentials(std::string_view text, std::string& user, std::string& password) {
  user.clear();
  password.clear();
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos) return false;
  user.assign(text.substr(0, colon));
  const std::string_view rest = text.substr(colon + 1);
  password.assign(rest.substr(0, rest.find(':')));
  return true;
}

TSessionItem* LoginSession(std::string_view user, std::string_view password, uint32_t address,
                           bool reuse, TLoginResult* result) {
  TLoginResult r = TLoginResult::kOk;
  TSessionItem* session = nullptr;
  if (TNodUser* found = CheckLogin(user, password, address, r)) {
    TNodSessionFolder* folder = SessionFolder();
    const std::string where = address ? IPToText(address) : std::string();
    if (folder && reuse) {
      for (TSessionItem* s : folder->Sessions()) {
        if (s->ByBasic() && s->Owner() == found && s->RemoteAddress == where) {
          session = s;
          break;
        }
      }
    }
    if (!session && folder) {
      session = folder->CreateSession(found);
      if (session) session->RemoteAddress = where;
    }
    if (!session) r = TLoginResult::kNoSession;
  }
  if (result) *result = r;
  return session;
}

TSessionItem* LoginFromText(std::string_view text, uint32_t address, TLoginResult* result) {
  std::string user, password;
  if (!SplitCredentials(text, user, password)) {
    if (result) *result = TLoginResult::kNoCredentials;
    return nullptr;
  }
  return LoginSession(user, password, address, false, result);
}

uint32_t SessionOfAuthorization(THTMLBuffer& page, std::string_view scheme, std::string_view text,
                                bool* basic) {
  if (basic) *basic = false;
  if (text.empty()) return 0;
  if (text[0] == '#') {
    uint64_t n = 0;
    size_t i = 1;
    for (; i < text.size() && i <= 10 && text[i] >= '0' && text[i] <= '9'; ++i)
      n = n * 10 + uint64_t(text[i] - '0');
    const uint32_t id = i > 1 && i <= 11 && n <= 0x7FFFFFFF ? uint32_t(n) : 0;
    return AdmitSessionId(id, page);
  }
  if (!StrSameText(scheme, "Basic")) return 0;
  const uint32_t address = page.Endpoints.RemoteAddress;
  TBasicDigest digest;
  const bool digested = BasicCredentialsDigest(text, digest);
  TNodSessionFolder* folder = SessionFolder();
  if (digested && folder) {
    // The same header from the same address as a verified one: its session,
    // without the password check.
    const std::string where = address ? IPToText(address) : std::string();
    const int32_t now = UptimeSecs();
    for (TSessionItem* s : folder->Sessions()) {
      TNodUser* owner = s->OwnerUser();
      if (owner && owner->Enabled() && s->RemoteAddress == where &&
          s->BasicDigestMatches(digest, now, kBasicRecheckSecs)) {
        // No throttle is cleared here: only a full check proves anything
        // new about the address.
        if (basic) *basic = true;
        return s->Id();
      }
    }
  }
  std::string user, password;
  if (!SplitCredentials(text, user, password)) return 0;
  TSessionItem* s = LoginSession(user, password, address, true);
  password.assign(password.size(), '\0');
  if (s && digested) s->SetBasicDigest(digest, UptimeSecs());
  if (s && basic) *basic = true;
  return s ? s->Id() : 0;
}

// ---------------------------------------------------------------------------
// Pages

void LoginPage(THTMLBuffer& page, TNod* folder) {
  // Ending the request's session clears its display flags; the form still
  // answers the screen the request came from.
  const bool touch = page.TScreen;
  ExpireSessionKey(page, page.SessionId);
  page.SetSessionUser(nullptr);
  std::string name, password;
  TLoginNotice notice = TLoginNotice::kNone;
  int32_t wait = 0;
  bool pressed = false;
  if (page.HasPostedValues()) {
    std::string value;
    uint8_t code = 0;
    while (page.NextCommand(value, 255, code)) {
      if (code == kCmdFieldKey && page.FieldCodeA == kLoginFieldA) {
        if (page.FieldCodeB == kLoginFieldName) name = value;
        if (page.FieldCodeB == kLoginFieldPassword) password = value;
      } else if (code == kLoginButton) {
        pressed = true;
      }
    }
  }
  const uint32_t address = page.Endpoints.RemoteAddress;
  if (pressed) {
    TLoginResult result = TLoginResult::kOk;
    TNodUser* user = CheckLogin(name, password, address, result);
    password.assign(password.size(), '\0');
    if (user && page.SetSessionUser(user)) {
      GiveSessionKey(page);
      if (page.SmallScreen) {
        // Small screens have no frames to redirect: their start page is
        // answered at once.
        auto* sessions = NodCast<TNodSessionFolder>(folder);
        if (TNod* home = sessions ? sessions->SmallScreenHome() : nullptr) {
          page.RenderNodPage(home, 0);
          return;
        }
        page.Clear();
        page.BeginPage(StationTitle(), 0, false, 0);
        page.WriteMarkup("<TABLE><TR><TD>Status</TD><TD>");
        page.WriteText("No service!");
        page.WriteMarkup("</TD></TR></TABLE>");
        return;
      }
      WriteScriptPage(page, "window.location.href=&quot;" +
                                JSEscape(StartPageURL(page, user), false) + "&quot;;");
      return;
    }
    wait = LoginWait(name, address);
    notice = result == TLoginResult::kBackoff && wait > 0 ? TLoginNotice::kWait
                                                           : TLoginNotice::kRefused;
  } else if ((wait = LoginThrottle().WaitFor(address)) > 0) {
    notice = TLoginNotice::kWait;
  }
  WriteLoginForm(page, folder, notice, wait, touch);
}

void LogOffPage(THTMLBuffer& page, TNod* folder) {
  ExpireSessionKey(page, page.SessionId);
  page.SetSessionUser(nullptr);
  if (page.SmallScreen) {
    page.Arg = 1;
    LoginPage(page, folder);
    return;
  }
  const std::string url = page.NodURL(folder, 1, {});
  const std::string full = page.QueryText.empty() ? url : url + "?" + page.QueryText;
  WriteScriptPage(page, "open(&quot;" + JSEscape(full, false) + "&quot;,&quot;_top&quot;);");
}
