/*
 * Guards and performs the changes that list pages request. A handler takes the item's path from
 * the query, turns it into a node with ChangeableItem, which applies MayChange to the list and
 * then the item's own edit level, and acts only on a non-null result. In the other direction,
 * PostScript builds the small form that carries the session token those guards look for, and
 * PostOnClick and WritePostImage wrap it for markup.
 */
#include "web/pages/set_pages_common.h"

#include "kernel/lib/dictionary.h"
#include "tree/core/node.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"
#include "web/toolkit/page_access.h"

namespace set_pages {

bool MayChange(THTMLBuffer& page, const TNod& node) {
  return page_access::MayPostChange(page, node);
}

uint8_t PostedCommand(THTMLBuffer& page) {
  return page_access::IsGenuinePost(page) ? page.LastCommand() : 0;
}

bool ForEachPostedCommand(THTMLBuffer& page,
                          const std::function<bool(uint8_t code, const std::string& value)>& fn) {
  // An untokened request also answers true, so true does not prove that fn ran.
  if (!page_access::IsGenuinePost(page)) return true;
  std::string value;
  uint8_t code = 0;
  page.Seek(0);
  bool whole = true;
  while (page.NextCommand(value, 255, code)) {
    if (!fn(code, value)) {
      whole = false;
      break;
    }
  }
  page.Seek(0);
  return whole;
}

std::string TakeListItem(THTMLBuffer& page, int32_t free_arg) {
  std::string item;
  // KILL wins when both are present; with neither, the empty result makes ChangeableItem return
  // null.
  if (page.GetQueryParam("KILL", item)) {
    page.DeleteQueryParam("KILL");
    page.Arg = free_arg;
  } else {
    page.GetQueryParam("ITEM", item);
  }
  return item;
}

TNod* ChangeableItem(THTMLBuffer& page, TNod& list, std::string_view path, const TNodClass& cls,
                     bool nested) {
  if (path.empty() || page.ServedRoot == nullptr || !MayChange(page, list)) return nullptr;
  TNod* item = page.ServedRoot->FindByPath(path);
  if (item == nullptr || !item->IsA(cls)) return nullptr;
  // When nested, Hall.Floor passes for the zone folder though its parent is Hall; otherwise only a
  // direct child does. The list itself is refused either way.
  if (nested ? !item->IsWithin(&list) || item == &list : item->Parent() != &list) return nullptr;
  return page.UserLevel >= item->EditLevel() ? item : nullptr;
}

TNod* VisibleNode(THTMLBuffer& page, std::string_view path) {
  if (page.ServedRoot == nullptr || path.empty()) return nullptr;
  TNod* node = page.ServedRoot->FindByPath(path);
  if (node == nullptr || !node->IsWithin(page.ServedRoot) || !page_access::MayView(page, *node))
    return nullptr;
  return node;
}

TNod* NeighbourOfClass(TNod& node, const TNodClass& cls, uint8_t code) {
  TNod* parent = node.Parent();
  if (parent == nullptr) return nullptr;
  switch (code) {
    // First and last can return the node itself, while previous and next exclude it.
    case 1: return parent->FirstChildOfClass(cls);
    case 2: return node.PrevSiblingOfClass(cls);
    case 3: return node.NextSiblingOfClass(cls);
    case 4: return parent->LastChildOfClass(cls);
    default: return nullptr;
  }
}

std::string ObjectTitle(const TNod& node) {
  return Lang(node.LabelID()) + " \"" + node.GetCaption() + "\"";
}

std::string PostScript(THTMLBuffer& page, std::string_view url, std::string_view question) {
  std::string script =
      "var f=document.createElement('form');f.method='post';f.action='" + JSEscape(url, false) +
      "';var i=document.createElement('input');i.type='hidden';i.name='" +
      JSEscape(kSessionTokenKey, false) + "';i.value='" + JSEscape(page.SessionToken(), false) +
      "';f.appendChild(i);document.body.appendChild(f);f.submit();";
  if (!question.empty())
    script = "if (confirm('" + JSQuoteEscape(question) + "')==true){" + script + "}";
  return script;
}

std::string PostOnClick(THTMLBuffer& page, std::string_view url, std::string_view question) {
  // Escaping for HTML comes last because the browser undoes it first, before the script's own
  // string escapes are read.
  return HtmlAttrEscapeRaw(PostScript(page, url, question));
}

void WritePostImage(THTMLBuffer& page, uint32_t picture, std::string_view hint,
                    std::string_view url, std::string_view question) {
  // The tag stays open here so that the attributes below can join it.
  page.BeginImageTag(picture);
  page.WriteMarkup(" title=\"" + HtmlEscapeText(hint) + "\" style=\"cursor:pointer;\" onclick=\"" +
                   PostOnClick(page, url, question) + "\">");
}

}  // namespace set_pages
