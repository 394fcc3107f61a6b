// The small routines every page writer shares: escapes for HTML, attribute,
// script and URL contexts, URL decoding, query pairs, attribute and tag
// writers, label cells, size, alignment and colour texts, built-in file and
// node URLs, form keys, script call texts.
//
// Free writers append to the page they are handed, the answer being
// written; the ones that read the request (its session for a URL's prefix,
// its user's level, its query) read it from that same page. None reaches
// the request in flight. Builders return a text of at most 255 characters
// (31 for element ids, sizes, colours, alignments and the session prefix)
// and write nothing.
//
// Contexts. Each text goes through the escape of the place it lands in:
// - element content: HtmlEscapeText / THTMLBuffer::WriteText;
// - attribute value: HtmlAttr (text, blanks as non-breaking blanks) or
//   HtmlAttrRaw (CSS, URLs and class names: blanks kept, quotes and markup
//   characters as entities);
// - script string (in a <script> block or a quoted event attribute):
//   JSEscape; no output of it ever holds a quote, '<', '>' or '&';
// - URL query value: QueryPair.
// The *Text builders that take a script (HtmlOnClickText ...) expect one made
// from escaped pieces.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kernel/lib/text_ops.h"
#include "web/toolkit/html_buffer.h"

class TNod;



// ---- escaping, encoding, decoding ----------------------------------------

// The HTML form of one byte: TAB kept, CR "<br>", blank "&nbsp;", quote,
// '&', apostrophe, '<', '>' and backslash as entities, other control bytes
// dropped, every other byte (0x80..0xFF included) itself.
std::string_view HtmlEscapeChar(uint8_t c);
// The end of the run of bytes from `from` on that HtmlEscapeChar keeps as
// they are (so a writer can copy the run at once).
size_t HtmlPlainRunEnd(std::string_view text, size_t from);
// Every byte through HtmlEscapeChar, cut at 255 characters (never inside an
// entity).
std::string HtmlEscapeText(std::string_view text);
// For attribute values that must keep their blanks (CSS, URLs, class
// names): '"', '&', '\'', '<' and '>' as entities, control bytes dropped.
std::string HtmlAttrEscapeRaw(std::string_view text);
// The end of the run of bytes from `from` on that HtmlAttrEscapeRaw keeps
// as they are.
size_t HtmlAttrPlainRunEnd(std::string_view text, size_t from);
// What HtmlAttrEscapeRaw writes for one byte that is not plain: an entity,
// or nothing (a control byte).
std::string_view HtmlAttrEscapeChar(uint8_t c);
// A script string's content. Every backslash, quote and apostrophe is
// escaped (a backslash in the text never un-escapes what follows), '<', '>'
// and '&' are written as \x3C, \x3E, \x26, CR LF or CR or LF as "\n", TAB as
// a blank, other control bytes as \xNN; with nbsp, blanks are written "\xa0"
// unless that would pass 255 characters. Never cut inside an escape.
std::string JSEscape(std::string_view text, bool nbsp);
// A URL inside a script string: as JSEscape without non-breaking blanks,
// except that '&' is kept (it joins query pairs) while '#' and ';' are
// written \x23 and \x3B, so that no character reference can form inside an
// event attribute.
std::string JSEscapeUrl(std::string_view text);
// The content of a <textarea>: '&', '<', '>', '"' and '\'' as entities, CR,
// LF and TAB kept, other control bytes dropped; never cut (BLOB texts).
std::string HtmlTextAreaEscape(std::string_view text);
// A confirm question inside a quoted event attribute: as JSEscape, except
// that the pair backslash + "n" stays a line break; cut at 255 characters.
std::string JSQuoteEscape(std::string_view text);
// Characters the escaped text stands for (\n, \t, \b, \r, \", \', \\ count
// one, \xNN one, \uNNNN one).
int32_t JSUnescapedLength(std::string_view text);
// "%XX" decoded (a non-hex digit counts 0), a '%' with fewer than two
// characters after it ends the text, '+' kept, byte 0xA0 becomes a blank.
std::string UrlDecode(std::string_view text);
std::string UrlEncodeSpaces(std::string_view text);
// The value of a query pair: bytes '0'..'z' copied except '<', '>', '\',
// '`' and '=', every other byte "%XX" (upper-case).
std::string QueryEncodeValue(std::string_view value);
// name + "=" + encoded value + "&"; empty when the name is blank.
std::string QueryPair(std::string_view name, std::string_view value);
std::string QueryPairInt(std::string_view name, int32_t value);
std::string QueryPairNod(std::string_view name, const TNod* node);
std::string BackQueryPair(const THTMLBuffer& page, const TNod* node, int32_t arg);

// ---- attribute writers (into the page handed) -----------------------------

void HtmlAttr(THTMLBuffer& page, std::string_view name, std::string_view value);
void HtmlAttrRaw(THTMLBuffer& page, std::string_view name, std::string_view value);
void HtmlIdAttr(THTMLBuffer& page, std::string_view text);
void HtmlNameAttr(THTMLBuffer& page, std::string_view text);
void HtmlValueAttr(THTMLBuffer& page, std::string_view text);
void HtmlIdNameAttr(THTMLBuffer& page, std::string_view text);
void HtmlSizeAttr(THTMLBuffer& page, int32_t n);
void HtmlChecked(THTMLBuffer& page, bool flag);
void HtmlStyleOpen(THTMLBuffer& page);
void HtmlQuoteClose(THTMLBuffer& page);
void HtmlStyleAttr(THTMLBuffer& page, std::string_view css);
void HtmlStyleAttrBuf(THTMLBuffer& page, const TBuffer* buffer);
void HtmlSrcAttr(THTMLBuffer& page, std::string_view url);
void HtmlNodSrcAttr(THTMLBuffer& page, const TNod* node, int32_t arg);
void HtmlInputOpen(THTMLBuffer& page, int kind);
void HtmlTagClose(THTMLBuffer& page);

// ---- attribute texts (builders) ------------------------------------------

std::string HtmlIdNameText(std::string_view v);
std::string HtmlFieldIdNameText(uint16_t a, uint16_t b);
std::string HtmlAlignAttrText(int code);
std::string CssTextAlignText(int code);
std::string HtmlColorAttrText(int index);
std::string HtmlBgColorAttrText(int index);
std::string HtmlOnMouseOverText(std::string_view script);
std::string HtmlOnMouseOutText(std::string_view script);
std::string HtmlOnClickText(std::string_view script);
std::string WPrintHideAttrText();
std::string HtmlDragDropAttrText();
std::string InputStyleFor(const THTMLBuffer& page, int kind);
std::string PositionedElementId(int32_t n);
// The word of an input kind 0..9 ("text" .. "file"); empty outside.
std::string_view InputKindWord(int kind);

// ---- tags and cells (into the page handed) --------------------------------

void HtmlBr(THTMLBuffer& page);
void HtmlHr(THTMLBuffer& page);
void HtmlNbsp(THTMLBuffer& page);
void HtmlBold(THTMLBuffer& page);
void HtmlBoldEnd(THTMLBuffer& page);
void HtmlItalic(THTMLBuffer& page);
void HtmlItalicEnd(THTMLBuffer& page);
void HtmlFontOpen(THTMLBuffer& page, std::string_view face, int32_t size, int colour);
void HtmlFontClose(THTMLBuffer& page);
void HtmlTrOpen(THTMLBuffer& page, std::string_view css);
void HtmlTrClose(THTMLBuffer& page);
void HtmlTd(THTMLBuffer& page);
void HtmlTdClose(THTMLBuffer& page);
void HtmlTdNext(THTMLBuffer& page);
void HtmlTdAlignClass(THTMLBuffer& page, int code, std::string_view cls);
void HtmlTdCenter(THTMLBuffer& page);
void HtmlTdStyleClass(THTMLBuffer& page, std::string_view css, std::string_view cls);
void HtmlTdClass(THTMLBuffer& page, std::string_view cls);
void HtmlTdEmptyStyled(THTMLBuffer& page, std::string_view css);
void HtmlTdTopColspan(THTMLBuffer& page, std::string_view span, std::string_view css);
void HtmlFramedTd(THTMLBuffer& page, std::string_view colour, int32_t width);
void HtmlIFrame(THTMLBuffer& page, std::string_view id, std::string_view name, std::string_view src,
                bool scrolling, bool transparent, int32_t border, int32_t height, int32_t width);
void HtmlPositionCss(THTMLBuffer& page, int32_t left, int32_t top, int32_t width, int32_t height,
                     bool pointer);
void HtmlNobrText(THTMLBuffer& page, std::string_view text);
void HtmlTextTd(THTMLBuffer& page, std::string_view text);
void HtmlTextIdTd(THTMLBuffer& page, uint32_t text_id);
void HtmlAlignedTextTd(THTMLBuffer& page, std::string_view text, int code);
void HtmlTextId(THTMLBuffer& page, uint32_t text_id);
void HtmlInputTd(THTMLBuffer& page, uint16_t a, uint16_t b, std::string_view value, int kind,
                 int32_t size);
void HtmlLabelCellRow(THTMLBuffer& page, uint32_t text_id);
void HtmlLabelCellRowStr(THTMLBuffer& page, std::string_view text);
void HtmlLabelCellRowEnd(THTMLBuffer& page);
void HtmlInputRow(THTMLBuffer& page, uint16_t a, uint16_t b, std::string_view label, int32_t size,
                  std::string_view value);
// Built-in pictures (nothing for file id 0) and the check box cell; the
// picture and box writers are the form controls' (html_forms.cpp).
void HtmlLibImage(THTMLBuffer& page, uint32_t file_id);
void HtmlLibImageHintId(THTMLBuffer& page, uint32_t file_id, uint32_t text_id);
void HtmlLibImageTd(THTMLBuffer& page, uint32_t file_id);
void HtmlLibImageHintTd(THTMLBuffer& page, uint32_t file_id, uint32_t title_text_id,
                        std::string_view css);
void HtmlCheckBoxTd(THTMLBuffer& page, uint16_t a, uint16_t b, bool ticked);

// ---- sizes, alignment, colours --------------------------------------------

// n = 0 empty; n <= 1 "|n|%"; else "n px". attribute: ` width="v"`, else
// "width:v;".
std::string SizeText(int32_t n, bool width, bool attribute);
std::string HtmlWidthAttrText(int32_t n);
std::string HtmlHeightAttrText(int32_t n);
std::string CssWidthText(int32_t n);
std::string CssHeightText(int32_t n);
int AlignCodeOfLetter(char letter);
std::string_view AlignWord(int code);
uint32_t PaletteColor(int index);
std::string PaletteColorText(int index);
std::string PaletteHoverColorText(int index);
void SetCustomPaletteColor(uint32_t rgb);

// ---- URLs ----------------------------------------------------------------

uint8_t LibFileKind(uint32_t file_id);
std::string LibFileURLOfKind(uint32_t file_id, int kind);
std::string LibFileURL(uint32_t file_id);
std::string ResolveLinkURL(const THTMLBuffer& page, std::string_view url);
std::string NodPathURL(const THTMLBuffer& page, const TNod* node, int32_t arg);
std::string NodPathTextURL(const THTMLBuffer& page, std::string_view path);
// The GUI's home path (TGuiLook); empty while none is registered.
std::string HomePagePath();

// Session prefix "/VSID" + 10 digits (empty for 0).
std::string SessionPrefixOf(uint32_t session_id);
// Unchanged when empty, beginning "/VSID" (and longer than 5) or "http" (any
// case); else the session prefix of the page's request in front.
std::string AddSessionPrefix(const THTMLBuffer& page, std::string_view url);
// "/VSID<n>/rest" with n not 0 becomes "/rest"; the id found goes to id.
bool StripSessionPrefix(std::string& url, uint32_t* id = nullptr);

// ---- nodes by query -------------------------------------------------------

// Frees the node named by query parameter "KILL" when the request may: a
// POST, a user whose level reaches the edit level of the node and of its
// parent, a node that is not fixed, is idle and lies within the served root.
// True when a node was freed.
bool KillQueryNod(THTMLBuffer& page);

// ---- form keys -------------------------------------------------------------

std::string FieldKey(uint16_t a, uint16_t b);
bool ParseFieldKey(std::string_view text, uint16_t& a, uint16_t& b);
void SetFocusFieldKey(THTMLBuffer& page, uint16_t a, uint16_t b);
bool UserLevelAtLeast(const THTMLBuffer& page, int n);

// ---- script call texts ------------------------------------------------------

std::string ScriptSlotCall(int n);
std::string ScriptSlotEventAttr(int n);
std::string WSrcReLoadScript(std::string_view frame, std::string_view url);
std::string WSrcLoadScript(std::string_view frame, std::string_view url);
std::string WSrcLoadNodScript(const THTMLBuffer& page, std::string_view frame, const TNod* node,
                              int32_t arg, std::string_view extra);
std::string WFrameSubmitScript(std::string_view frame);
