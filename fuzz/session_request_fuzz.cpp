// Arbitrary bytes as the session parts of a request: a path (session
// prefix), a query (API session id, VLOG credentials), an Authorization
// header ("#" + id, Basic credentials), the Cookie header (session keys)
// and a posted body checked for the session's request token (form and
// multipart). Fields are separated by byte 0.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tree/core/root.h"
#include "tree/values/variables.h"
#include "web/server/login.h"
#include "web/server/session_key.h"
#include "web/server/web_session.h"

namespace {

struct TTree {
  TTree() {
    RegisterVariableClasses();
    RegisterSessionClasses();
    root = TNodRoot::CreateRoot();
    folder = static_cast<TNodSessionFolder*>(
        root->AddChild(TNodSessionFolder::StaticClass(), "Session", false));
    root->ApplyAction(kActStart);
    // No users folder: every log-in is refused without hashing a password.
    session = folder->CreateSession(nullptr);
  }
  TNodRootPtr root;
  TNodSessionFolder* folder = nullptr;
  TSessionItem* session = nullptr;
};

std::string_view Field(std::string_view& rest) {
  const size_t zero = rest.find('\0');
  std::string_view field = rest.substr(0, zero);
  rest = zero == std::string_view::npos ? std::string_view() : rest.substr(zero + 1);
  return field;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TTree tree;
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  THTMLBuffer page;
  page.RequestPath = std::string(Field(rest).substr(0, 255));
  page.QueryText = NormalizeQueryText(Field(rest));
  const std::string_view scheme = Field(rest);
  const std::string_view auth = Field(rest).substr(0, 127);
  page.CookieHeader = std::string(Field(rest).substr(0, 4096));
  page.Endpoints.RemoteAddress = 0x7F000001;
  bool basic = false;
  uint32_t id = SessionOfAuthorization(page, scheme, auth, &basic);
  if (id != 0)
    DropRequestSessionNames(page);
  else
    id = SessionOfRequest(page);
  if (tree.session != nullptr) {
    // The live session's cookie name with whatever value the bytes give.
    const std::string value = CookieValue(page.CookieHeader, SessionCookieName(tree.session->Id()));
    (void)tree.session->KeyMatches(value);
  }
  page.SessionId = id;
  GiveSessionKey(page);
  std::string user, password;
  SplitCredentials(auth, user, password);
  page.SessionId = tree.session ? tree.session->Id() : id;
  page.AppendBytes(rest.data(), uint32_t(rest.size()));
  page.PostValid = true;
  page.CheckSessionToken();
  page.GuardPostedValues();
  LoginThrottle().Reset();
  SessionGuessThrottle().Reset();
  return 0;
}
