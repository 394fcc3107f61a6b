// The dispatcher of the HTTP server: one whole request, read into its page
// buffer, becomes the answer page of the node its path names.
//
// Path and argument. The request path (session prefix removed) is cut at the
// first '-': the part before is the web path of a node, the number after it
// the page's argument ("/a/b-3" is node :a.b with argument 3). An empty path
// is the home page. The node must lie within the connection's served root;
// no path, absolute or not, resolves outside it.
//
// Access. The request's session gives the user and the user's level; the
// page is written when the level reaches the node's view level (editors when
// it reaches the edit level). Otherwise the log-in page answers (the session
// folder's page), or for the JSON service paths ("/brix/ria/", "/web/api/")
// 410 with an empty body.
//
// Deletion. A query holding "KillConf" (any case) answers the node's
// deletion confirmation in place of its page; its Yes is the POST below.
//
// State changes. A GET, HEAD or OPTIONS request never changes the tree: the
// deletion argument (32767) is honoured only on a POST that carries the
// session's form token; query parameters that name properties are applied
// only on a POST.
//
// Cross-origin lines. Only for an Origin that the connection's allow-list
// names exactly (never reflected otherwise), only on answers that ask for
// them (the page's CorsAnswer, 410, OPTIONS); they always carry
// "Vary: Origin".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "web/toolkit/html_buffer.h"

class TNod;

// Page arguments with a meaning of their own.
inline constexpr int32_t kArgDelete = 32767;

// What the dispatcher needs of the connection besides the page buffer.
struct THttpDispatchContext {
  // The node below which paths resolve; nil: every path is 404.
  TNod* ServedRoot = nullptr;
  // The connection node (allow-list); may be nil.
  TNod* Connexion = nullptr;
  // Session id carried by the request (path prefix, API query, log-in).
  uint32_t SessionId = 0;
  // The session was named by HTTP Basic credentials: shared by every
  // request of those credentials, so it keeps no display flags.
  bool SessionByBasic = false;
  int32_t IfModifiedSince = 0;
  std::string Origin;
  // Scheme and decoded credentials of the Authorization header.
  std::string AuthScheme;
  std::string AuthText;
};

// The result of a dispatch: the status and the value of the
// Access-Control-Allow-Origin line (empty: no cross-origin lines).
struct THttpDispatchResult {
  int16_t Status = 200;
  std::string AllowOrigin;
  bool Credentials = false;
};

// Runs one request: the page buffer holds the request (fields and posted
// body) and receives the answer page. CurrentPageBuffer is set for the time
// of the page and cleared afterwards.
THttpDispatchResult HttpDispatch(THTMLBuffer& page, THttpDispatchContext& context);

// True for the JSON service paths: the first 10 characters of the path, in
// lower case, hold "/brix/ria/" or "/web/api/".
bool IsApiPath(std::string_view path);

// The node a web path names below the served root; nil when none, or when
// what it names lies outside the root.
TNod* ResolveWebPath(TNod* served_root, std::string_view web_path);

// The picture library's paths ("/VIL" + four digits, and the icon browsers
// ask for on their own, kFaviconPath): the node that answers them and its
// argument; nil when the path names no picture. The web folder's layer
// installs it; without one such paths resolve as any other.
inline constexpr std::string_view kFaviconPath = "/favicon.ico";
using TVILPathResolver = TNod* (*)(std::string_view path, int32_t& arg);
void SetVILPathResolver(TVILPathResolver resolver);

// The page written instead of the node's own for a query holding "Explore"
// (the node explorer, installed by the controls' layer); without one the
// node's own page is written.
using THttpExplorePage = void (*)(TNod& node, THTMLBuffer& page);
void SetHttpExplorePage(THttpExplorePage page);

// Node classes that answer programs rather than people (the web service):
// a request refused for its level gets 401 and a Basic challenge, which a
// script can tell from data, instead of the log-in page a browser follows.
void RegisterProgramNodeClass(const TNodClass& cls);

// Splits a request path at its first '-' into path and numeric argument:
// "/a/b-3" gives "/a/b" and 3; a path of one character keeps argument 0.
void SplitPathArg(std::string_view request_path, std::string& path, int32_t& arg);
