#include "web/server/http_dispatch.h"

#include <algorithm>
#include <vector>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "tree/core/node.h"
#include "tree/system/station_texts.h"
#include "tree/users/user.h"
#include "tree/users/user_folder.h"
#include "web/server/http_driver.h"
#include "web/server/http_request.h"
#include "web/server/session_key.h"
#include "web/server/web_session.h"
#include "web/toolkit/html_text.h"
#include "web/toolkit/page_access.h"

namespace {

constexpr size_t kShortText = 255;

TVILPathResolver g_vil_resolver = nullptr;
THttpExplorePage g_explore_page = nullptr;
std::vector<const TNodClass*> g_program_classes;

bool AnswersProgramsClass(const TNodClass& cls) {
  return std::find(g_program_classes.begin(), g_program_classes.end(), &cls) !=
         g_program_classes.end();
}

bool AnswersPrograms(const TNod& node) {
  return std::any_of(g_program_classes.begin(), g_program_classes.end(),
                     [&node](const TNodClass* cls) { return node.IsA(*cls); });
}

bool HasNoCase(std::string_view where, std::string_view what) {
  return StrUpper(where).find(StrUpper(what)) != std::string::npos;
}

// The request's user, when it is a user node.
TNodUser* RequestUser(const THTMLBuffer& page) { return NodCast<TNodUser>(page.User); }

void SetFolderRequestUser(TNodUser* user) {
  if (TNodFolderUser* users = TNodFolderUser::Instance()) users->SetRequestUser(user);
}

// The session fields of the request, cleared.
void ClearSessionFields(THTMLBuffer& page) {
  page.SessionId = 0;
  page.User = nullptr;
  page.SessionActive = false;
  page.UserLevel = 0;
  page.UserExpert = false;
  page.TScreen = false;
  page.SScreen = false;
  page.NoMenu = false;
}

// The session folder's page for a refused request (the log-in page, or the
// log-off page that sends the whole window there); false without folder.
bool WriteLoginPage(THTMLBuffer& page) {
  TNodSessionFolder* folder = SessionFolder();
  if (folder == nullptr) return false;
  page.PageNode = folder;
  page.FormNode = folder;
  folder->HtmlPage(page);
  page.EndPage();
  return true;
}

// ---- pages the dispatcher writes itself -----------------------------------

// Picture of the Not Found page's fieldset.
constexpr uint32_t kPicNotFound = 8464;

// A short page of the dispatcher's own: the title and one escaped line in a
// fieldset without caption (with the picture, 0 for none).
void WriteMinimalPage(THTMLBuffer& page, std::string_view title, std::string_view text,
                      uint32_t picture) {
  page.ResetPage(true);
  page.BeginPage(title, 16, false, 3);
  page.BeginFieldset({}, picture);
  page.WriteText(text);
  page.EndFieldset();
  page.EndPage();
}

void WriteNotFoundPage(THTMLBuffer& page) {
  constexpr uint32_t kTextNotFoundTitle = 242301;  // "Introuvable" / "Not Found"
  constexpr uint32_t kTextNotFound = 242365;       // "... (404)"
  WriteMinimalPage(page, GetLangText(kTextNotFoundTitle),
                   std::string(GetLangText(kTextNotFound)) + " \"" + page.RequestPath + "\"",
                   kPicNotFound);
}

// Query parameters of a request that may not change anything: only the
// return reference is taken.
void TakeBackRef(THTMLBuffer& page) {
  std::string back;
  if (page.GetQueryParam("BACK", back)) page.BackRef = Cut(back, kShortText);
}

// ---- the steps of HttpDispatch ---------------------------------------------

// The node a request names below the served root (the home page for "/",
// or for the small screens the session folder's start node; a picture by its
// VIL name); nil when none. Sets the screen flags and the page's argument.
TNod* FindRequestNode(THTMLBuffer& page, TNod* served_root, bool& explore) {
  ClearSessionFields(page);
  page.SmallScreen = page.ScreenKind == 5 || page.HasQueryParam("PPCScreen");
  explore = page.HasQueryParam("Explore");
  std::string path;
  SplitPathArg(page.RequestPath, path, page.Arg);
  if (path.size() <= 1) {
    if (explore) {
      path = "/";
    } else {
      page.Arg = 0;
      path = HomePagePath();
      // Small-screen browsers start on the session folder's start node.
      TNodSessionFolder* folder = SessionFolder();
      if (page.SmallScreen && folder != nullptr && folder->SmallScreenHome() != nullptr)
        path = folder->SmallScreenHome()->WebPath();
    }
  }
  int32_t vil_arg = 0;
  const bool picture_path =
      (path.size() == 8 && path.compare(0, 4, "/VIL") == 0) || StrSameText(path, kFaviconPath);
  TNod* picture = picture_path && g_vil_resolver ? g_vil_resolver(path, vil_arg) : nullptr;
  if (picture != nullptr && picture->IsWithin(served_root)) {
    page.Arg = vil_arg;
    return picture;
  }
  return ResolveWebPath(served_root, path);
}

// Reads the request's values and binds its session (and user).
void OpenRequestSession(THTMLBuffer& page, uint32_t session_id, bool by_basic) {
  SetCurrentPageBuffer(&page);
  page.SetSessionUser(nullptr);
  // Only a POST (and the services' PUT and DELETE) carries values to apply:
  // a body sent with GET, HEAD or OPTIONS is dropped before the page reads it.
  if (page.Method == kHttpGet || page.Method == kHttpHead || page.Method == kHttpOptions)
    page.TBuffer::Clear();
  page.ScanRequest();
  const bool attached = page.AttachSession(session_id);
  if (attached && HasNoCase(page.QueryText, "DoLogOff")) {
    ExpireSessionKey(page, page.SessionId);
    page.SetSessionUser(nullptr);
  }
  if (page.SessionId == 0) ClearSessionFields(page);
  // A posted body of a session's request counts only with its token.
  page.GuardPostedValues();
  SyncSessionDisplayFlags(page, by_basic);
  SetFolderRequestUser(RequestUser(page));
}

// Deletion: a POST with the session's token, by a user who may edit the node
// and its parent; never the served root or a fixed node.
void DeleteRequestNode(THTMLBuffer& page, TNod& node, const TNod* served_root) {
  TNod* parent = node.Parent();
  if (parent == nullptr || &node == served_root || node.IsFixed() ||
      page.UserLevel < parent->EditLevel()) {
    return;
  }
  page.Clear();
  page.WriteText("Deleted object");
  // Freed by the scheduler's next pass, not under the page code.
  node.DeleteLater(true);
}

// With the browser's language chosen automatically, the page is written in
// it from its start: the texts a page makes before its frame begins (its
// title) and answers without a frame (downloads) as well as its body. Set
// after the posted values are applied, so a post that changes the station's
// language keeps its change, as the frame's own switch does.
class TRequestLanguage {
 public:
  explicit TRequestLanguage(const THTMLBuffer& page)
      : saved_(CurrentLanguage()), switched_(StationTexts().AutoLanguage()) {
    if (switched_) SetLanguage(page.PageLanguage);
  }
  ~TRequestLanguage() {
    if (switched_) SetLanguage(saved_);
  }
  TRequestLanguage(const TRequestLanguage&) = delete;
  TRequestLanguage& operator=(const TRequestLanguage&) = delete;

 private:
  uint8_t saved_;
  bool switched_;
};

// The node's page (or the explorer's); 304 when the browser's copy is as new.
int16_t WriteRequestPage(THTMLBuffer& page, TNod& node, const THttpDispatchContext& context,
                         bool post, bool explore) {
  page.CanEdit = page.UserLevel >= node.EditLevel();
  page.PageNode = &node;
  if (post) {
    // Query parameters that name properties follow the posted body's rule
    // (ApplyQueryParams asks the page toolkit's check).
    page.ApplyQueryParams();
  } else {
    TakeBackRef(page);
  }
  const TRequestLanguage language(page);
  // A delete icon opens "...?KillConf": the question, whose Yes posts the
  // deletion (argument 32767) with the session's token.
  if (HasNoCase(page.QueryText, "KillConf"))
    WriteDeleteConfirmPage(page, &node);
  else if (explore && g_explore_page != nullptr)
    g_explore_page(node, page);
  else
    node.HtmlPage(page);
  page.EndPage();
  if (page.LastModified > 0 && context.IfModifiedSince >= page.LastModified) {
    // The body goes; content code, status and cross-origin flag stay.
    page.ResetPage(false);
    return 304;
  }
  return 200;
}

// A user below the node's view level: 410 and no body for the API, else the
// log-in page (403 without the session folder).
int16_t WriteRefusal(THTMLBuffer& page, TNod& node, bool api) {
  page.CanEdit = false;
  if (api) {
    page.TBuffer::Clear();
    return page.Method != kHttpOptions ? 410 : 200;
  }
  if (AnswersPrograms(node)) {
    page.TBuffer::Clear();
    page.ContentCode = 2;  // text/plain, empty
    return page.Method != kHttpOptions ? 401 : 200;
  }
  // The log-in page itself keeps its argument.
  if (&node != SessionFolder() || page.Arg != 1) {
    page.Arg = 0;
    page.SetQueryParam("LINK", page.RequestPath);
  }
  if (page.Method != kHttpOptions && !WriteLoginPage(page)) {
    WriteMinimalPage(page, "Forbidden", "Forbidden (403)", 0);
    return 403;
  }
  return 200;
}

int16_t ServeRequestNode(THTMLBuffer& page, TNod& node, const THttpDispatchContext& context,
                         bool api, bool post, bool explore) {
  OpenRequestSession(page, context.SessionId, context.SessionByBasic);
  int16_t status = 200;
  const int level = page.UserLevel;
  if (page.Arg == kArgDelete && level >= node.EditLevel() && page_access::IsGenuinePost(page)) {
    DeleteRequestNode(page, node, context.ServedRoot);
  } else if (level >= node.ViewLevel()) {
    status = WriteRequestPage(page, node, context, post, explore);
  } else {
    status = WriteRefusal(page, node, api);
  }
  TouchRequestSession(page, page.Method);
  return status;
}

// A page's own status wins; a 404 gets the Not Found page.
int16_t FinalStatus(THTMLBuffer& page, int16_t status) {
  if (page.StatusOverride != 0) {
    status = page.StatusOverride;
    page.StatusOverride = 0;
  } else if (status == 404) {
    SetCurrentPageBuffer(&page);
    WriteNotFoundPage(page);
  }
  return status;
}

}  // namespace

void SetVILPathResolver(TVILPathResolver resolver) { g_vil_resolver = resolver; }
void SetHttpExplorePage(THttpExplorePage page) { g_explore_page = page; }

void RegisterProgramNodeClass(const TNodClass& cls) {
  if (!AnswersProgramsClass(cls)) g_program_classes.push_back(&cls);
}

bool IsApiPath(std::string_view path) {
  const std::string head = StrLower(path.substr(0, 10));
  return head.find("/brix/ria/") != std::string::npos || head.find("/web/api/") != std::string::npos;
}

void SplitPathArg(std::string_view request_path, std::string& path, int32_t& arg) {
  path = StrField(request_path, 1, '-');
  arg = 0;
  if (path.size() > 1) arg = TextToIntLoose(StrField(request_path, 2, '-'));
}

TNod* ResolveWebPath(TNod* served_root, std::string_view web_path) {
  if (served_root == nullptr) return nullptr;
  std::string path = UrlToNodPath(web_path);
  if (path.empty() || path == ":") return served_root;
  // Node paths from a URL are absolute; what they name must lie within the
  // served root.
  TNod* node = served_root->FindByPath(path);
  if (node != nullptr && node->IsWithin(served_root)) return node;
  // Else the elements as file names, child by child from the served root.
  std::string_view rest = web_path;
  while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
  while (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
  if (rest.empty()) return nullptr;
  node = served_root;
  for (int n = 1; n <= StrFieldCount(rest, '/') && node != nullptr; ++n) {
    const std::string element = StrField(rest, n, '/');
    if (element.empty() || element == "." || element == "..") return nullptr;
    node = node->ChildByName(NodNameFromFileName(element));
  }
  return node;
}

// Finds the node, binds the session, writes the node's page (or deletes it,
// or refuses), then the final status and the cross-origin answer.
THttpDispatchResult HttpDispatch(THTMLBuffer& page, THttpDispatchContext& context) {
  page.ServedRoot = context.ServedRoot;
  page.Expires = 1;
  page.LastModified = 0;
  const bool api = IsApiPath(page.RequestPath);
  const bool post = page.Method == kHttpPost;
  bool explore = false;
  TNod* node = nullptr;
  if (!page.RequestPath.empty() && context.ServedRoot != nullptr) {
    node = FindRequestNode(page, context.ServedRoot, explore);
  }
  int16_t status = 404;
  if (node != nullptr) status = ServeRequestNode(page, *node, context, api, post, explore);
  status = FinalStatus(page, status);
  SetCurrentPageBuffer(nullptr);
  SetFolderRequestUser(nullptr);

  THttpDispatchResult result;
  result.Status = status;
  if (page.CorsAnswer || status == 410 || page.Method == kHttpOptions) {
    bool credentials = false;
    result.AllowOrigin = AllowedOrigin(HttpCorsOriginsOf(context.Connexion), context.Origin,
                                       credentials);
    result.Credentials = credentials;
  }
  return result;
}
