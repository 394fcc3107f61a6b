// Who may see a node through a page, who may change it, and whether a post
// is genuine: the one access check of the pages.
//
// The dispatcher only decides whether the page is shown at all (the user's
// level against the page node's ViewLevel) and sets CanEdit (the level
// against the page node's EditLevel). Everything a page changes - a node's
// value, a property, a child added, moved or deleted, a command run - is
// decided in its handler, with these two questions asked together:
//
//   if (page_access::MayChange(page, node) && page_access::IsGenuinePost(page)) ...
//   if (page_access::MayPostChange(page, node)) ...        // the same, in one call
//
// - MayView: the user's level reaches the node's ViewLevel, and the node lies
//   inside the served root.
// - MayChange: the user's level reaches the node's EditLevel, the node lies
//   inside the served root, and, for the page node and the nodes below it,
//   the page may be edited (CanEdit, the dispatcher's answer for the page
//   node: a property open from a lower level is still a change of a page the
//   user may not edit).
// - MaySet: MayChange, and the node is settable (a value is written into it).
// - IsGenuinePost: a POST whose posted values stand (no cancel button), bound
//   to a session, that carries the session's request token. A GET, a link or
//   a form of another site never changes anything.
// - IsGenuineQueryPost: a POST whose URL query names properties to set
//   (THTMLBuffer::ApplyQueryParams), judged as the dispatcher judges its
//   posted body: bound to a session, the body carries the session's token;
//   bound to none (a public display), it acts with level 0 as a link does.
//   The body may be empty (the query is the change), so PostValid is not
//   asked.
// - IsGenuineLink: for the few links that act without a form (moving or
//   copying a list's entry, a click on a synoptic page): the query carries
//   the session's token (LinkToken, written into the link). A request bound
//   to no session (a public display) has no token to carry and acts with
//   level 0, which nobody needs to forge.
//
// The served root: the HTTP dispatcher always sets it, so a node outside the
// tree a connection serves is never seen or changed; a page written without
// one (a buffer of its own, outside the server) has no root to stay in.
//
// A page that asks more (a minimum level, the rights on a second node, a
// user's own account) asks these and adds its own condition beside the
// call, with a comment saying why. Editors are drawn by the same rule
// (MaySet / MayChange), so a page never offers what its post would refuse.
#pragma once

#include <string>

class TNod;
class THTMLBuffer;

namespace page_access {

bool MayView(const THTMLBuffer& page, const TNod& node);
bool MayChange(const THTMLBuffer& page, const TNod& node);
bool MaySet(const THTMLBuffer& page, const TNod& node);
// Reads the body for the token (the read position is kept).
bool IsGenuinePost(THTMLBuffer& page);
// MayChange and IsGenuinePost.
bool MayPostChange(THTMLBuffer& page, const TNod& node);
// Reads the body for the token (the read position is kept).
bool IsGenuineQueryPost(THTMLBuffer& page);
bool IsGenuineLink(const THTMLBuffer& page);
// The query pair an acting link carries: "VTOK=<token>&", empty without
// session.
std::string LinkToken(const THTMLBuffer& page);

// For its lifetime the page's query carries the token, so that the acting
// links written from that query (the move cells of a list) carry it; only
// those links are written inside its scope.
class TTokenInQuery {
 public:
  explicit TTokenInQuery(THTMLBuffer& page);
  ~TTokenInQuery();
  TTokenInQuery(const TTokenInQuery&) = delete;
  TTokenInQuery& operator=(const TTokenInQuery&) = delete;

 private:
  THTMLBuffer& page_;
};

}  // namespace page_access
