#include "web/toolkit/page_access.h"

#include <string>

#include "tree/core/node.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"

namespace page_access {

namespace {

bool InsideServedRoot(const THTMLBuffer& page, const TNod& node) {
  return page.ServedRoot == nullptr || node.IsWithin(page.ServedRoot);
}

}  // namespace

bool MayView(const THTMLBuffer& page, const TNod& node) {
  return int(page.UserLevel) >= int(node.ViewLevel()) && InsideServedRoot(page, node);
}

// CanEdit is the dispatcher's answer for the page node: it binds the page
// node and what lies below it, not a node elsewhere that the page shows
// (the tree of a menu page, the skin on a preferences page).
bool PageMayEdit(const THTMLBuffer& page, const TNod& node) {
  return page.CanEdit || page.PageNode == nullptr || !node.IsWithin(page.PageNode);
}

bool MayChange(const THTMLBuffer& page, const TNod& node) {
  return int(page.UserLevel) >= int(node.EditLevel()) && InsideServedRoot(page, node) &&
         PageMayEdit(page, node);
}

bool MaySet(const THTMLBuffer& page, const TNod& node) {
  return node.IsSettable() && MayChange(page, node);
}

bool IsGenuinePost(THTMLBuffer& page) {
  return page.Method == kHttpPost && page.PostValid && page.SessionId != 0 &&
         page.CheckSessionToken();
}

bool MayPostChange(THTMLBuffer& page, const TNod& node) {
  return MayChange(page, node) && IsGenuinePost(page);
}

bool IsGenuineQueryPost(THTMLBuffer& page) {
  return page.Method == kHttpPost && (page.SessionId == 0 || page.CheckSessionToken());
}

bool IsGenuineLink(const THTMLBuffer& page) {
  if (page.SessionId == 0) return true;
  const std::string want = page.SessionToken();
  const std::string got = page.GetQueryParamStr(kSessionTokenKey);
  if (want.empty() || got.size() != want.size()) return false;
  // Constant time over the token's length.
  uint8_t diff = 0;
  for (size_t i = 0; i < want.size(); ++i) diff |= uint8_t(want[i] ^ got[i]);
  return diff == 0;
}

std::string LinkToken(const THTMLBuffer& page) {
  if (page.SessionId == 0) return {};
  return QueryPair(kSessionTokenKey, page.SessionToken());
}

TTokenInQuery::TTokenInQuery(THTMLBuffer& page) : page_(page) {
  if (page.SessionId != 0) page.SetQueryParam(kSessionTokenKey, page.SessionToken());
}

TTokenInQuery::~TTokenInQuery() {
  page_.DeleteQueryParam(kSessionTokenKey);
}

}  // namespace page_access
