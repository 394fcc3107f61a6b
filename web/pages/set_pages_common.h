// What the pages of sets, attributes and zones share: the guard of a
// changing request, the posted commands of such a request, the item a list
// page names, the neighbour a navigation command shows, and the cells that
// act by a tokened POST.
//
// A change is made only for a POST that carries the session's request token,
// by a viewer whose level reaches the edit level of the node changed (and,
// for a list's item, of the list). A plain link never changes anything: the
// cells below post the session's token from a small form made on click.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class TNod;
class TNodClass;
class THTMLBuffer;

namespace set_pages {


// This request may change the node: the page toolkit's check
// (page_access::MayPostChange).
bool MayChange(THTMLBuffer& page, const TNod& node);

// The last posted command of a tokened POST; 0 otherwise.
uint8_t PostedCommand(THTMLBuffer& page);
// Calls each posted command of a tokened POST in order (code, value) until
// the call answers false; the read position is put back at 0. False when
// the call stopped the reading.
bool ForEachPostedCommand(THTMLBuffer& page,
                          const std::function<bool(uint8_t code, const std::string& value)>& fn);

// The path of the item a list page names: "KILL" of a delete cell (the
// argument then becomes free_arg) or "ITEM"; "KILL" leaves the query.
std::string TakeListItem(THTMLBuffer& page, int32_t free_arg);
// The item node of that path, of the class, a child of the list (or
// anywhere inside it when nested), when this request may change the list
// and the item; nil otherwise.
TNod* ChangeableItem(THTMLBuffer& page, TNod& list, std::string_view path, const TNodClass& cls,
                     bool nested);

// The node of a path of the query, within the served root and visible to
// the viewer; nil otherwise.
TNod* VisibleNode(THTMLBuffer& page, std::string_view path);

// The sibling of the class that a navigation command shows: 1 first,
// 2 previous, 3 next, 4 last; nil for another code or none.
TNod* NeighbourOfClass(TNod& node, const TNodClass& cls, uint8_t code);

// The class label, a space and the caption in double quotes.
std::string ObjectTitle(const TNod& node);

// The script that posts the session's token to the URL, after the question
// when there is one (raw: for a writer that escapes it itself).
std::string PostScript(THTMLBuffer& page, std::string_view url, std::string_view question);
// The onclick script that posts the session's token to the URL (trusted
// markup, escaped for an attribute).
std::string PostOnClick(THTMLBuffer& page, std::string_view url, std::string_view question);
// A picture that posts to the URL with the token when clicked.
void WritePostImage(THTMLBuffer& page, uint32_t picture, std::string_view hint,
                    std::string_view url, std::string_view question);

}  // namespace set_pages
