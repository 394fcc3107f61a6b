// Node pickers: the page pieces that let the user choose another node (a
// link's source, a resource, a class, a picture, a URL). A picker row is a
// labelled text input holding a path (or class id) beside an icon that
// opens a chooser window (the explorer folder, the picture library or the
// synoptics' URL explorer) and accepts a drop. Every writer appends to the
// page it is handed and writes nothing while the station has no explorer
// folder. Texts and pictures are dictionary and built-in file ids.
//
// The input is an editor only when the request may edit the page and the
// node is settable; otherwise its value shows as text.
#pragma once

#include <cstdint>
#include <string_view>

class THTMLBuffer;
class TNod;

// Title-bar tool button opening the explorer with the branch flags.
void HtmlExplorerButton(THTMLBuffer& page, uint32_t picture, uint32_t hint_id, uint32_t flags);

void HtmlNodePicker(THTMLBuffer& page, TNod* node, uint32_t picture, std::string_view prompt,
                    int32_t size, uint32_t flags, std::string_view kind);
void HtmlPicturePathPicker(THTMLBuffer& page, TNod* node, int32_t size);
void HtmlPictureLibraryPicker(THTMLBuffer& page, TNod* node, int32_t size);
void HtmlURLPicker(THTMLBuffer& page, TNod* node);

// Rows for child property n of the page node; 0 when it has none.
int HtmlNodePickerRow(THTMLBuffer& page, uint32_t label_id, int32_t n, uint32_t picture,
                      uint32_t flags, int32_t size, std::string_view kind);
int HtmlClassPickerRow(THTMLBuffer& page, uint32_t label_id, int32_t n, uint32_t picture,
                       uint32_t flags);
int HtmlObjectTypePickerRow(THTMLBuffer& page, uint32_t label_id, int32_t n);
int HtmlResourceTypePickerRow(THTMLBuffer& page, uint32_t label_id, int32_t n);
int HtmlObjectPickerRow(THTMLBuffer& page, uint32_t label_id, int32_t n);
int HtmlResourcePickerRow(THTMLBuffer& page, uint32_t label_id, int32_t n);
int HtmlPicturePickerRow(THTMLBuffer& page, uint32_t label_id, int32_t n, int32_t size);
int HtmlURLPickerRow(THTMLBuffer& page, uint32_t label_id, int32_t n);

// Draggable icons (web_path: the value is the node's web path).
void HtmlDraggableNodIcon(THTMLBuffer& page, const TNod* node, bool web_path, uint32_t picture);
void HtmlDraggablePicture(THTMLBuffer& page, const TNod* node, bool web_path, int32_t width,
                          std::string_view title);

// The editor of a link's or alias's source: input, explorer icon, the link
// to the source's resource.
void HtmlLinkSourceEditor(THTMLBuffer& page, TNod* link, bool link_row);
