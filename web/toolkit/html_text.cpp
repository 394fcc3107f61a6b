/*
 * Turns plain values such as texts, colour indexes, sizes, node paths and library file numbers
 * into pieces of HTML, script and URL, and appends many of them to a page buffer. The escaping
 * functions come first and differ by the place the text will stand in, so a caller has to pick the
 * one for body text, attribute, script string or query. Larger writers are built from smaller
 * ones, and several leave a tag, cell or row open for the caller to close. Most size, colour and
 * file arguments use zero for "write nothing". Pages share the custom colour and the look pointer,
 * while file kinds are remembered per thread.
 */
#include "web/toolkit/html_text.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/embedded_files.h"
#include "kernel/lib/mem_hooks.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "tree/core/node.h"
#include "web/toolkit/gui_look.h"
#include "web/toolkit/page_access.h"

namespace {

// "?_=" + version + "_" + the build date in kernel seconds: browsers reload
// the shared files with each new program version.
constexpr std::string_view kBuildQuery = "?_=10.2.3_747964800";

// Colours as 0xRRGGBB, found by index. Indexes 0 and 1 are both black, but the attribute writers
// take 0 as "no colour", so black has to be asked for as 1. PaletteColor answers index 31 from
// g_custom_colour.
constexpr uint32_t kPalette[32] = {
    0x000000, 0x000000, 0x00FFFF, 0x0000FF, 0x000080, 0xFF8080, 0xFF0000, 0x800000,
    0x80FF80, 0x00FF00, 0x008000, 0xFFFF80, 0xFFFF00, 0xD5D500, 0x606060, 0x808080,
    0xC0C0C0, 0xF0F0F0, 0xC8C8E0, 0xA0A0C0, 0x606080, 0xC0C0C0, 0xADADD1, 0xFFFFFF,
    0xE1E1E1, 0xE9F1F9, 0xFFAC00, 0xFF00FF, 0x804040, 0xCC82FD, 0xFFAEC9, 0xF8E2C7};
// One value for the whole process: a change shows in whatever is written afterwards, on any page.
uint32_t g_custom_colour = 0xF8E2C7;

// A borrowed pointer that may be null. Nothing here frees it, so the object has to stay alive
// until another one is set.
TGuiLook* g_look = nullptr;

// The mask keeps the text at a hash and six digits, which with the ending zero fills the eight
// bytes exactly. PaletteHoverColorText relies on it: inverting 0x0000FF gives 0xFFFFFF00, and the
// mask leaves #FFFF00.
std::string HexColour(uint32_t rgb) {
  char text[8];
  std::snprintf(text, sizeof text, "#%06X", unsigned(rgb & 0xFFFFFF));
  return text;
}

// Maps a script slot to the event attribute that runs it. Slot 0 and numbers out of range give an
// empty name, which ScriptSlotEventAttr takes as "no attribute".
std::string_view EventNameOfSlot(int n) {
  static constexpr std::string_view kNames[kScriptSlotCount] = {
      "", "onLoad", "onUnLoad", "onBlur", "onDragStart", "onMouseOver", "onMouseOut", "OnSubmit"};
  return n >= 0 && n < kScriptSlotCount ? kNames[n] : std::string_view{};
}

// Writes two digits even for small values, as a script's \x escape needs exactly two: byte 10
// becomes \x0A.
void AppendHexEscape(std::string& out, uint8_t c) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += "\\x";
  out += kHex[c >> 4];
  out += kHex[c & 15];
}

// One byte of a script string; false when the byte is written by the caller.
void JSEscapeByte(std::string& out, uint8_t c, bool nbsp) {
  // Quotes, angle brackets and the ampersand become hex escapes rather than backslashed
  // characters, so the result can stand in a script string that itself sits inside an HTML
  // attribute. A plain \" would still end the attribute.
  switch (c) {
    case '\t': out += ' '; return;
    case ' ': out += nbsp ? "\\xa0" : " "; return;
    case '\\': out += "\\\\"; return;
    case '"': out += "\\x22"; return;
    case '\'': out += "\\x27"; return;
    case '<': out += "\\x3C"; return;
    case '>': out += "\\x3E"; return;
    case '&': out += "\\x26"; return;
    default: break;
  }
  // Remaining control bytes are written as hex. Bytes from 128 up pass unchanged, so multi-byte
  // text stays whole.
  if (c < 32 || c == 127) {
    AppendHexEscape(out, c);
    return;
  }
  out += char(c);
}

}  // namespace

// ---- escaping, encoding, decoding ----------------------------------------

std::string_view HtmlEscapeChar(uint8_t c) {
  // One string holding each byte value at its own index, built on first use. The returned views
  // point into it or into literals, so they stay valid after the call.
  static const std::string kBytes = [] {
    std::string s(256, '\0');
    for (int i = 0; i < 256; ++i) s[size_t(i)] = char(i);
    return s;
  }();
  switch (c) {
    case '\t': return "\t";
    // CR carries the line break. LF falls to the test below 32 and gives nothing, so a CR LF pair
    // yields one break and not two.
    case '\r': return "<br>";
    case ' ': return "&nbsp;";
    case '"': return "&quot;";
    case '&': return "&amp;";
    case '\'': return "&#39;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '\\': return "&#92;";
    default: break;
  }
  if (c < 32) return {};
  return std::string_view(kBytes).substr(c, 1);
}

namespace {

// Bytes HtmlEscapeChar keeps (plain) and bytes HtmlAttrEscapeRaw keeps.
struct TEscapeTables {
  // Two lookup tables filled at compile time. Plain has to agree with HtmlEscapeChar: a byte
  // marked here is copied without asking that function. That is why the tab is in and the blank is
  // out, since a blank becomes an entity. AttrPlain keeps the blank and drops control bytes.
  bool Plain[256] = {};
  bool AttrPlain[256] = {};
  constexpr TEscapeTables() {
    for (int c = 0; c < 256; ++c) {
      const bool special = c == '"' || c == '&' || c == '\'' || c == '<' || c == '>';
      AttrPlain[c] = c >= 32 && !special;
      Plain[c] = (c > 32 && !special && c != '\\') || c == '\t';
    }
  }
};
constexpr TEscapeTables kEscape;

}  // namespace

// Gives the index of the first byte from the start position that needs escaping, or the text size
// if there is none, so a caller can copy the stretch before it in one go. For "ab<c" from 0 the
// result is 2.
size_t HtmlPlainRunEnd(std::string_view text, size_t from) {
  while (from < text.size() && kEscape.Plain[uint8_t(text[from])]) ++from;
  return from;
}

std::string HtmlEscapeText(std::string_view text) {
  std::string out;
  for (char c : text) {
    std::string_view piece = HtmlEscapeChar(uint8_t(c));
    // The test comes before the append, so a long text ends between two pieces and no entity is
    // cut in half.
    if (out.size() + piece.size() > kShortTextMax) break;
    out += piece;
  }
  return out;
}

size_t HtmlAttrPlainRunEnd(std::string_view text, size_t from) {
  while (from < text.size() && kEscape.AttrPlain[uint8_t(text[from])]) ++from;
  return from;
}

// Meant for the byte at which HtmlAttrPlainRunEnd stops. An empty answer there means a control
// byte, which is thereby dropped, just as HtmlAttrEscapeRaw drops it.
std::string_view HtmlAttrEscapeChar(uint8_t c) {
  switch (c) {
    case '"': return "&quot;";
    case '&': return "&amp;";
    case '\'': return "&#39;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    default: return {};
  }
}

std::string HtmlAttrEscapeRaw(std::string_view text) {
  size_t plain = 0;
  while (plain < text.size() && kEscape.AttrPlain[uint8_t(text[plain])]) ++plain;
  // Most values (URLs, colours, styles) need no entity at all.
  if (plain == text.size()) return std::string(text);
  // The stretch already found plain is copied as a block, and the loop goes on from the first byte
  // that needs care.
  std::string out(text.substr(0, plain));
  for (char c : text.substr(plain)) {
    switch (c) {
      case '"': out += "&quot;"; break;
      case '&': out += "&amp;"; break;
      case '\'': out += "&#39;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default:
        // Bytes below 32 are left out, tabs and line breaks among them.
        if (uint8_t(c) >= 32) out += c;
        break;
    }
  }
  return out;
}

std::string JSEscape(std::string_view text, bool nbsp) {
  if (nbsp) {
    // A hard blank takes four characters in place of one, so each blank adds three. If the
    // estimate passes the limit, the whole text keeps ordinary blanks instead of a mixture. For "a
    // b" it is (1+1)*3+3 = 9. The result itself is not cut.
    size_t blanks = 0;
    for (char c : text) blanks += c == ' ';
    if ((blanks + 1) * 3 + text.size() > kShortTextMax) nbsp = false;
  }
  std::string out;
  out.reserve(text.size() + 8);
  for (size_t i = 0; i < text.size(); ++i) {
    const uint8_t c = uint8_t(text[i]);
    if (c == '\n' && i > 0 && text[i - 1] == '\r') continue;  // CR LF gives one "\n"
    if (c == '\r' || c == '\n') {
      out += "\\n";
      continue;
    }
    JSEscapeByte(out, c, nbsp);
  }
  return out;
}

std::string JSEscapeUrl(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (char c : text) {
    // The ampersand stays readable between query parameters. Since it could begin a character
    // reference inside an attribute, the hash and the semicolon are written as hex: "a&b#c"
    // becomes "a&b\x23c".
    if (c == '&')
      out += c;
    else if (c == '\r' || c == '\n')
      out += "\\n";
    else if (c == '#' || c == ';')
      AppendHexEscape(out, uint8_t(c));  // no character reference can form
    else
      JSEscapeByte(out, uint8_t(c), false);
  }
  return out;
}

std::string HtmlTextAreaEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 16);
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      // Line breaks and tabs are content in a text area and are kept, as are blanks. Other control
      // bytes are dropped.
      case '\r': case '\n': case '\t': out += c; break;
      default:
        if (uint8_t(c) >= 32) out += c;
        break;
    }
  }
  return out;
}

std::string JSQuoteEscape(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const uint8_t c = uint8_t(text[i]);
    std::string piece;
    // This has to be tested before JSEscapeByte gets the byte, which would double the backslash
    // and show the two characters instead of breaking the line.
    if (c == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
      piece = "\\n";  // a question's own line break
      ++i;
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      piece = "\\n";
      ++i;
    } else if (c == '\r' || c == '\n') {
      piece = "\\n";
    } else if (c == '/') {
      // An escaped slash reads the same in a script string but keeps a closing tag from appearing
      // in the page source.
      piece = "\\/";
    } else {
      JSEscapeByte(piece, c, false);
    }
    // Pieces go in whole or not at all, so the limit cannot leave half an escape such as \x2 at
    // the end.
    if (out.size() + piece.size() > kShortTextMax) break;
    out += piece;
  }
  return out;
}

// Counts the characters a script string will hold once its escapes are read. Each pass counts one,
// and a known escape moves the index to its last character. For a\x27b the passes stand at a, the
// escape and b, giving 3.
int32_t JSUnescapedLength(std::string_view text) {
  int32_t n = 0;
  for (size_t i = 0; i < text.size(); ++i, ++n) {
    // A backslash at the very end, or before a letter not listed below, counts as one character,
    // and what follows is counted by itself.
    if (text[i] != '\\' || i + 1 >= text.size()) continue;
    const char next = text[i + 1];
    // The escape needs all its digits inside the text. A cut or malformed one falls through and
    // its characters are counted singly.
    if (next == 'x' && i + 3 < text.size() && IsHexText(text.substr(i + 2, 2))) {
      i += 3;
    } else if (next == 'u' && i + 5 < text.size() && IsHexText(text.substr(i + 2, 4))) {
      i += 5;
    } else if (std::string_view("ntbr\"'\\/").find(next) != std::string_view::npos) {
      i += 1;
    }
  }
  return n;
}

// Decodes percent escapes and turns byte 0xA0 into a blank, whether it came raw or as %A0. A plus
// sign stays a plus sign. "a%20b" gives "a b", and "a%2" gives "a".
std::string UrlDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    // A run of bytes that stay as they are goes in at once.
    size_t end = i;
    while (end < text.size() && text[end] != '%' && uint8_t(text[end]) != 0xA0) ++end;
    out.append(text.data() + i, end - i);
    if (end == text.size()) break;
    uint8_t c = uint8_t(text[end]);
    i = end + 1;
    if (c == '%') {
      if (text.size() - end < 3) break;  // a cut escape ends the text
      c = HexPairToByte(text.substr(end + 1, 2));
      i = end + 3;
    }
    out += c == 0xA0 ? ' ' : char(c);
  }
  return out;
}

std::string UrlEncodeSpaces(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == ' ')
      out += "%20";
    else
      out += c;
  }
  return out;
}

std::string QueryEncodeValue(std::string_view value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : value) {
    const uint8_t c = uint8_t(ch);
    // The range from '0' to 'z' takes in digits, letters and some punctuation, of which five signs
    // are taken out again. Everything outside it is encoded, including the blank, the ampersand,
    // the percent sign, the hyphen and the dot: "a-b" becomes "a%2Db".
    const bool plain =
        c >= '0' && c <= 'z' && c != '<' && c != '>' && c != '\\' && c != '`' && c != '=';
    if (plain) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// Pairs end in an ampersand so that they can be joined by plain concatenation: name X with value
// "a b" gives "X=a%20b&". The name is trimmed on the left but not encoded, and an empty name gives
// no pair at all.
std::string QueryPair(std::string_view name, std::string_view value) {
  std::string n = StrTrimLeft(name);
  if (n.empty()) return {};
  return Cut(n + "=" + QueryEncodeValue(value) + "&", kShortTextMax);
}

std::string QueryPairInt(std::string_view name, int32_t value) {
  return QueryPair(name, IntToText(value));
}

// A null node still gives a pair, with an empty value.
std::string QueryPairNod(std::string_view name, const TNod* node) {
  return QueryPair(name, node ? node->WebPath() : std::string());
}

// The address goes in as NodPathURL makes it, session prefix included, without the encoding that
// QueryPair applies. A null node leaves the value empty.
std::string BackQueryPair(const THTMLBuffer& page, const TNod* node, int32_t arg) {
  return Cut("BACK=" + NodPathURL(page, node, arg) + "&", kShortTextMax);
}

// ---- attribute writers ---------------------------------------------------

void HtmlAttr(THTMLBuffer& page, std::string_view name, std::string_view value) {
  page.WriteMarkup(" ");
  page.WriteMarkup(name);
  page.WriteMarkup("=\"");
  page.WriteText(value);
  page.WriteMarkup("\"");
}

// Differs from HtmlAttr in one call: the value goes through WriteAttrValue rather than WriteText.
// The URL, style and class writers use this one.
void HtmlAttrRaw(THTMLBuffer& page, std::string_view name, std::string_view value) {
  page.WriteMarkup(" ");
  page.WriteMarkup(name);
  page.WriteMarkup("=\"");
  page.WriteAttrValue(value);
  page.WriteMarkup("\"");
}

void HtmlIdAttr(THTMLBuffer& page, std::string_view text) {
  if (!text.empty()) HtmlAttr(page, "id", text);
}
void HtmlNameAttr(THTMLBuffer& page, std::string_view text) {
  if (!text.empty()) HtmlAttr(page, "name", text);
}
// An empty text leaves the attribute out altogether, as with id and name above.
void HtmlValueAttr(THTMLBuffer& page, std::string_view text) {
  if (!text.empty()) HtmlAttr(page, "value", text);
}
void HtmlIdNameAttr(THTMLBuffer& page, std::string_view text) {
  HtmlIdAttr(page, text);
  HtmlNameAttr(page, text);
}
void HtmlSizeAttr(THTMLBuffer& page, int32_t n) {
  if (n > 0) HtmlAttr(page, "size", IntToText(n));
}
void HtmlChecked(THTMLBuffer& page, bool flag) {
  if (flag) page.WriteMarkup(" checked");
}
// Leaves the quote open for declarations such as those of HtmlPositionCss. HtmlQuoteClose has to
// follow before any other attribute.
void HtmlStyleOpen(THTMLBuffer& page) {
  page.WriteMarkup(" style=\"");
}
void HtmlQuoteClose(THTMLBuffer& page) {
  page.WriteMarkup("\"");
}

void HtmlStyleAttr(THTMLBuffer& page, std::string_view css) {
  if (!css.empty()) HtmlAttrRaw(page, "style", css);
}

void HtmlStyleAttrBuf(THTMLBuffer& page, const TBuffer* buffer) {
  if (buffer && buffer->Count() > 0) HtmlStyleAttr(page, buffer->View());
}

// The prefix is added before the value is written, so the browser's request for the picture or
// frame carries the session too.
void HtmlSrcAttr(THTMLBuffer& page, std::string_view url) {
  HtmlAttrRaw(page, "src", AddSessionPrefix(page, url));
}

// NodPathURL has already put the session in front. HtmlSrcAttr does not add it twice, because
// AddSessionPrefix leaves an address that starts with /VSID as it is.
void HtmlNodSrcAttr(THTMLBuffer& page, const TNod* node, int32_t arg) {
  HtmlSrcAttr(page, NodPathURL(page, node, arg));
}

// Leaves the tag open: the caller adds its attributes and then ends it, for example with
// HtmlTagClose.
void HtmlInputOpen(THTMLBuffer& page, int kind) {
  page.WriteMarkup("\r<input");
  HtmlAttr(page, "type", InputKindWord(kind));
}

void HtmlTagClose(THTMLBuffer& page) {
  page.WriteMarkup(">");
}

// ---- attribute texts -------------------------------------------------------

std::string HtmlIdNameText(std::string_view v) {
  const std::string e = HtmlAttrEscapeRaw(v);
  return Cut(" id=\"" + e + "\" name=\"" + e + "\"", kShortTextMax);
}

std::string HtmlFieldIdNameText(uint16_t a, uint16_t b) { return HtmlIdNameText(FieldKey(a, b)); }

std::string_view AlignWord(int code) {
  // The words are HTML keywords: never translated.
  static constexpr std::string_view kWords[] = {"", "left", "center", "right", "justify"};
  return code >= 1 && code <= 4 ? kWords[code] : std::string_view{};
}

std::string HtmlAlignAttrText(int code) {
  // Tested first so that an unknown code gives no attribute, rather than one with an empty word.
  if (code < 1 || code > 4) return {};
  return Cut(" align=\"" + std::string(AlignWord(code)) + "\"", 31);
}

std::string CssTextAlignText(int code) {
  if (code < 1 || code > 4) return {};
  return Cut("text-align:" + std::string(AlignWord(code)) + ";", 31);
}

std::string HtmlColorAttrText(int index) {
  return index == 0 ? std::string() : " color=" + PaletteColorText(index);
}

// Index 0 leaves the colour to the page. Index 16 gives " bgcolor=#C0C0C0", with the blank in
// front so that it can follow a tag name directly.
std::string HtmlBgColorAttrText(int index) {
  return index == 0 ? std::string() : " bgcolor=" + PaletteColorText(index);
}

// The script is inserted as it stands, here and in the two functions below, so it must hold no
// double quote. Texts put into it through JSEscape meet this, as their quotes become hex escapes.
std::string HtmlOnMouseOverText(std::string_view script) {
  return Cut(" onmouseover=\"" + std::string(script) + "\"", kShortTextMax);
}
std::string HtmlOnMouseOutText(std::string_view script) {
  return Cut(" onmouseout=\"" + std::string(script) + "\"", kShortTextMax);
}
std::string HtmlOnClickText(std::string_view script) {
  return Cut(" onclick=\"" + std::string(script) + "\"", kShortTextMax);
}
std::string WPrintHideAttrText() { return " WPrint=\"H\""; }
std::string HtmlDragDropAttrText() {
  return " class=\"WDD\" ondragover=\"return WDD2(event);\" ondrop=\"return WDD3(event);\"";
}

// The numbers are those of InputKindWord: text, password, button, submit and reset take the page's
// input style, the other kinds none.
std::string InputStyleFor(const THTMLBuffer& page, int kind) {
  switch (kind) {
    case 0:
    case 1:
    case 4:
    case 5:
    case 6:
      return page.StyleCss;
    default: return {};
  }
}

std::string PositionedElementId(int32_t n) { return Cut("VID_" + IntToText(n), 31); }

std::string_view InputKindWord(int kind) {
  static constexpr std::string_view kWords[] = {"text",   "password", "radio", "checkbox", "button",
                                                "submit", "reset",    "image", "hidden",   "file"};
  return kind >= 0 && kind <= 9 ? kWords[kind] : std::string_view{};
}

// ---- tags and cells ----------------------------------------------------------

void HtmlBr(THTMLBuffer& page) {
  page.WriteMarkup("<br>");
}
void HtmlHr(THTMLBuffer& page) {
  page.WriteMarkup("<hr>");
}
void HtmlNbsp(THTMLBuffer& page) {
  page.WriteMarkup("&nbsp;");
}
void HtmlBold(THTMLBuffer& page) {
  page.WriteMarkup("<b>");
}
void HtmlBoldEnd(THTMLBuffer& page) {
  page.WriteMarkup("</b>");
}
void HtmlItalic(THTMLBuffer& page) {
  page.WriteMarkup("<i>");
}
void HtmlItalicEnd(THTMLBuffer& page) {
  page.WriteMarkup("</i>");
}

// Face, size and colour are each left out when empty, not positive or 0, so the text then inherits
// them.
void HtmlFontOpen(THTMLBuffer& page, std::string_view face, int32_t size, int colour) {
  page.WriteMarkup("<Font");
  if (!face.empty()) HtmlAttr(page, "face", face);
  HtmlSizeAttr(page, size);
  if (colour != 0) HtmlAttr(page, "color", PaletteColorText(colour));
  page.WriteMarkup(">");
}
void HtmlFontClose(THTMLBuffer& page) {
  page.WriteMarkup("</Font>");
}

void HtmlTrOpen(THTMLBuffer& page, std::string_view css) {
  page.WriteMarkup("<tr");
  HtmlStyleAttr(page, css);
  page.WriteMarkup(">");
}
void HtmlTrClose(THTMLBuffer& page) {
  page.WriteMarkup("</tr>");
}
void HtmlTd(THTMLBuffer& page) {
  page.WriteMarkup("<td>");
}
void HtmlTdClose(THTMLBuffer& page) {
  page.WriteMarkup("</td>");
}
void HtmlTdNext(THTMLBuffer& page) {
  page.WriteMarkup("</td><td>");
}

// A code outside 1 to 4 gives an empty style text, for which HtmlStyleAttr writes nothing.
void HtmlTdAlignClass(THTMLBuffer& page, int code, std::string_view cls) {
  page.WriteMarkup("<td");
  if (code != 0) HtmlStyleAttr(page, CssTextAlignText(code));
  if (!cls.empty()) HtmlAttrRaw(page, "class", cls);
  page.WriteMarkup(">");
}

void HtmlTdCenter(THTMLBuffer& page) {
  HtmlTdAlignClass(page, 2, {});
}

void HtmlTdStyleClass(THTMLBuffer& page, std::string_view css, std::string_view cls) {
  page.WriteMarkup("<td");
  HtmlStyleAttr(page, css);
  if (!cls.empty()) HtmlAttrRaw(page, "class", cls);
  page.WriteMarkup(">");
}

void HtmlTdClass(THTMLBuffer& page, std::string_view cls) {
  HtmlTdStyleClass(page, {}, cls);
}

void HtmlTdEmptyStyled(THTMLBuffer& page, std::string_view css) {
  HtmlTdStyleClass(page, css, {});
  page.WriteMarkup("</td>");
}

void HtmlTdTopColspan(THTMLBuffer& page, std::string_view span, std::string_view css) {
  page.WriteMarkup("<td valign=\"top\"");
  HtmlAttrRaw(page, "colspan", span);
  HtmlStyleAttr(page, css);
  page.WriteMarkup(">");
}

void HtmlFramedTd(THTMLBuffer& page, std::string_view colour, int32_t width) {
  // The sign is dropped, so -120 and 120 both give 120. Widening to 64 bits first matters for the
  // lowest 32-bit number, whose positive form does not fit in 32 bits.
  const int64_t w = width < 0 ? -int64_t(width) : width;
  // The hash is already written here, so the colour is passed as bare digits.
  page.WriteMarkup(
      "<td align=\"center\" style=\"background-color:#FFFFFF;border-width:1px;"
      "border-style:solid;border-color:#" +
      HtmlAttrEscapeRaw(colour) + ";width:" + Int64ToText(w) + ";height:72px\">");
}

void HtmlIFrame(THTMLBuffer& page, std::string_view id, std::string_view name, std::string_view src,
                bool scrolling, bool transparent, int32_t border, int32_t height, int32_t width) {
  page.WriteMarkup("\r<IFRAME marginwidth=\"0\" marginheight=\"0\" ");
  HtmlIdAttr(page, id);
  HtmlNameAttr(page, name);
  if (!src.empty()) HtmlSrcAttr(page, src);
  if (transparent) page.WriteMarkup(" allowtransparency=\"true\"");
  if (!scrolling) page.WriteMarkup(" scrolling=\"no\"");
  page.WriteMarkup(" frameborder=\"" + IntToText(border) + "\"");
  // Width and height follow the rule of SizeText: 100 is pixels, -100 is a percentage and 0 leaves
  // the size out. A border other than 0 shows both in the attribute above and as a CSS line.
  std::string css = "pointer-events: all;" + CssWidthText(width) + CssHeightText(height);
  if (border != 0) css += "border:" + IntToText(border) + "px solid #CCC;";
  page.WriteMarkup(" style=\"" + css + "\">\r</IFRAME>");
}

void HtmlPositionCss(THTMLBuffer& page, int32_t left, int32_t top, int32_t width, int32_t height,
                     bool pointer) {
  // Writes declarations only, so it belongs between HtmlStyleOpen and HtmlQuoteClose.
  page.WriteMarkup("position:absolute;left:" + IntToText(left) + "px;top:" + IntToText(top) +
                   "px;" + CssWidthText(width) + CssHeightText(height) +
                   (pointer ? "cursor:pointer;" : ""));
}

void HtmlNobrText(THTMLBuffer& page, std::string_view text) {
  page.WriteMarkup("<nobr>");
  page.WriteText(text);
  page.WriteMarkup("</nobr>");
}

void HtmlTextTd(THTMLBuffer& page, std::string_view text) {
  page.WriteMarkup("<td>");
  HtmlNobrText(page, text);
  page.WriteMarkup("</td>");
}

void HtmlTextIdTd(THTMLBuffer& page, uint32_t text_id) {
  HtmlTextTd(page, GetLangText(text_id));
}

void HtmlAlignedTextTd(THTMLBuffer& page, std::string_view text, int code) {
  HtmlTdAlignClass(page, code, {});
  HtmlNobrText(page, text);
  page.WriteMarkup("</td>");
}

void HtmlTextId(THTMLBuffer& page, uint32_t text_id) {
  page.WriteText(GetLangText(text_id));
}

void HtmlInputTd(THTMLBuffer& page, uint16_t a, uint16_t b, std::string_view value, int kind,
                 int32_t size) {
  page.WriteMarkup("<td>");
  HtmlInputOpen(page, kind);
  // The name carries both numbers, so that ParseFieldKey can take them apart again when the form
  // comes back.
  HtmlNameAttr(page, FieldKey(a, b));
  HtmlValueAttr(page, value);
  HtmlSizeAttr(page, size);
  HtmlStyleAttr(page, InputStyleFor(page, 0));
  page.WriteMarkup("></td>");
}

// Opens a row and leaves it open after the label cell. The caller adds its cells and ends the row,
// as HtmlInputRow does, or calls HtmlLabelCellRowEnd.
void HtmlLabelCellRowStr(THTMLBuffer& page, std::string_view text) {
  page.WriteMarkup(page.LabelsRight ? "<tr><td align=Right>" : "<tr><td align=left>");
  page.WriteLabel(text, true, false);
  page.WriteMarkup("</td>");
}

void HtmlLabelCellRow(THTMLBuffer& page, uint32_t text_id) {
  HtmlLabelCellRowStr(page, GetLangText(text_id));
}
void HtmlLabelCellRowEnd(THTMLBuffer& page) {
  page.WriteMarkup("</tr>");
}

void HtmlInputRow(THTMLBuffer& page, uint16_t a, uint16_t b, std::string_view label, int32_t size,
                  std::string_view value) {
  HtmlLabelCellRowStr(page, label);
  HtmlInputTd(page, a, b, value, 0, size);
  page.WriteMarkup("</tr>");
}

void HtmlLibImage(THTMLBuffer& page, uint32_t file_id) {
  if (file_id != 0) page.WriteLibImage(file_id, {});
}

void HtmlLibImageHintId(THTMLBuffer& page, uint32_t file_id, uint32_t text_id) {
  if (file_id != 0) page.WriteLibImageHintId(file_id, text_id);
}

// The cell is written even when the file number is 0, so the columns of the table stay in line.
void HtmlLibImageTd(THTMLBuffer& page, uint32_t file_id) {
  HtmlTdCenter(page);
  HtmlLibImage(page, file_id);
  page.WriteMarkup("</td>");
}

void HtmlLibImageHintTd(THTMLBuffer& page, uint32_t file_id, uint32_t title_text_id,
                        std::string_view css) {
  // The caller's CSS comes last, so a text-align in it overrides the centring.
  HtmlTdStyleClass(page, "text-align:center;" + std::string(css), {});
  HtmlLibImageHintId(page, file_id, title_text_id);
  page.WriteMarkup("</td>");
}

void HtmlCheckBoxTd(THTMLBuffer& page, uint16_t a, uint16_t b, bool ticked) {
  page.WriteMarkup("<td>");
  page.WriteCheckBox(FieldKey(a, b), {}, true, ticked);
  page.WriteMarkup("</td>");
}

// ---- THTMLBuffer writers -----------------------------------------------------

void THTMLBuffer::WriteLabel(std::string_view text, bool bold, bool italic) {
  WriteMarkup("<span style=\"font-size:12px;");
  if (bold) WriteMarkup("font-weight:Bold;");
  if (italic) WriteMarkup("font-style:italic;");
  WriteMarkup("\"><nobr>");
  WriteText(text);
  WriteMarkup("</nobr></span>");
}

// Mind the order of the flags: italic comes before bold here, while WriteLabel takes bold first.
// Both are plain bool, so a swap compiles without complaint.
void THTMLBuffer::WriteColorLabel(std::string_view text, std::string_view css_colour, bool italic,
                                  bool bold) {
  WriteMarkup("<span style=\"font-size:12px;color:");
  // WriteMarkup takes ready markup, so the colour is escaped first to keep a quote in it from
  // ending the style attribute.
  WriteMarkup(HtmlAttrEscapeRaw(css_colour));
  WriteMarkup(";");
  if (bold) WriteMarkup("font-weight:Bold;");
  if (italic) WriteMarkup("font-style:italic;");
  WriteMarkup("\"><nobr>");
  WriteText(text);
  WriteMarkup("</nobr></span>");
}

void THTMLBuffer::WriteLabelId(uint32_t text_id, bool bold, bool italic) {
  WriteLabel(GetLangText(text_id), bold, italic);
}

void THTMLBuffer::WriteSpaces(int n) {
  // Zero and negative counts write nothing, and large ones stop at 255.
  for (int i = 0; i < n && i < 255; ++i) WriteMarkup("&nbsp;");
}

// Writes the label cell and opens the value cell. What the caller writes next lands there until
// EndLabelRow closes cell and row. A valign other than 1, 2 or 3 adds no attribute.
void THTMLBuffer::BeginLabelRow(std::string_view label, int valign) {
  WriteMarkup("<tr>");
  WriteMarkup(LabelsRight ? "<td align=Right" : "<td align=left width=\"1%\"");
  if (valign == 1) WriteMarkup(" valign=\"top\"");
  if (valign == 2) WriteMarkup(" valign=\"middle\"");
  if (valign == 3) WriteMarkup(" valign=\"bottom\"");
  WriteMarkup(">");
  WriteLabel(label, true, false);
  WriteMarkup("</td><td style=\"left:0px;\">");
}

void THTMLBuffer::EndLabelRow() { WriteMarkup("</td></tr>"); }

void THTMLBuffer::BeginLabelImageRow(std::string_view label, uint32_t file_id) {
  BeginLabelRow(label, 0);
  // A small table inside the value cell puts the picture next to the content. EndLabelImageRow has
  // to close it before the outer row, hence its order.
  WriteMarkup("<table><tr><td>");
  HtmlLibImage(*this, file_id);
  WriteMarkup("</td><td>");
}

void THTMLBuffer::EndLabelImageRow() {
  WriteMarkup("</td></tr></table>");
  EndLabelRow();
}

std::string THTMLBuffer::ButtonKey(int n) { return Cut("BP_" + IntToText(n), 15); }

// The counter is raised before it is read, so two calls in a row give different ids.
std::string THTMLBuffer::NextId() { return IntToText(++IdCounter); }

void THTMLBuffer::AddHead(std::string_view text) {
  // Without a head buffer the text is dropped silently. The other head writers go through here and
  // share this.
  if (Head) Head->AppendStr(text);
}

void THTMLBuffer::AddHeadLine(std::string_view text) {
  AddHead(text);
  AddHead("\r");
}

// The kind is given outright, 6 for scripts and 8 for style sheets below, because LibFileKind
// tells apart picture types only.
void THTMLBuffer::AddHeadScriptFile(uint32_t file_id) {
  AddHead("<script type=\"text/javascript\" src=\"" + LibFileURLOfKind(file_id, 6) +
          std::string(kBuildQuery) + "\"></script>\r");
}

void THTMLBuffer::AddHeadStyleFile(uint32_t file_id) {
  AddHeadLine("<link href=\"" + LibFileURLOfKind(file_id, 8) + std::string(kBuildQuery) +
              "\" type=\"text/css\" rel=\"stylesheet\">");
}

namespace {

// A slot takes a line per actor of a large page: it doubles when full, so
// that its growth costs a copy of its bytes once, not at every step.
TBuffer& SlotWithRoom(int slot, size_t more) {
  TBuffer& b = ScriptSlotForWrite(slot);
  // Added in 64 bits so that the sum cannot wrap. With 990 of 1000 bytes used and 50 to come, the
  // need is 1040 and the buffer grows to 2000, the larger of the need and the doubled capacity.
  // kHostMemMax bounds the request.
  const uint64_t need = uint64_t{b.Count()} + more;
  if (need > b.Capacity())
    b.Reserve(int32_t(std::min<uint64_t>(std::max<uint64_t>(need, uint64_t{b.Capacity()} * 2),
                                         kHostMemMax)));
  return b;
}

}  // namespace

void THTMLBuffer::AddScript(int slot, std::string_view text) {
  SlotWithRoom(slot, text.size()).AppendStr(text);
}

void THTMLBuffer::AddScriptLine(int slot, std::string_view text) {
  // The extra byte is for the CR, so both appends fit after a single growth.
  TBuffer& b = SlotWithRoom(slot, text.size() + 1);
  b.AppendStr(text);
  b.AppendStr("\r");
}

void THTMLBuffer::AddScriptBuffer(int slot, const TBuffer* buffer) {
  // A null or empty buffer leaves the slot untouched. This matters because ScriptSlotEventAttr
  // takes an empty slot as having no script.
  if (buffer && buffer->Count() > 0) ScriptSlotForWrite(slot).AppendBuffer(buffer);
}

// Slot 1 is the one EventNameOfSlot ties to onLoad.
void THTMLBuffer::AddFocusOnLoad() { AddScriptLine(1, "this.focus();"); }

void THTMLBuffer::AddResizeOnLoad(int w, int h) {
  AddScriptLine(1, "self.resizeTo(" + IntToText(w) + "," + IntToText(h) + ");");
}

// Adds a load script that sends the choice frame to its own current address, cut at the question
// mark, with a new query. The script tests for the frame first, so it does nothing where there is
// none. The query is escaped for the script string but not for the URL, so it has to arrive
// encoded and, if more is to follow, ending in an ampersand as QueryPair makes it.
void THTMLBuffer::ReloadChoiceFrame(std::string_view label, std::string_view item, bool refresh,
                                    std::string_view query) {
  // Asked for before the lines are added, since they call functions from the page's script files.
  NeedScripts(64);
  AddOnLoadLine("var MyFrCh=WAbsMainFrame().WChoice;");
  std::string line =
      "if (MyFrCh){ VUMO.H.setUrl(MyFrCh.document,_FieldGet(MyFrCh.document.URL,1,\"?\")+\"?" +
      JSEscape(query, false) + "\"";
  if (refresh) line += "+\"Refr&\"";
  if (!item.empty()) {
    // Item and label are query values: encoded for the URL, then for the string.
    line += "+\"ITEM=" + JSEscape(QueryEncodeValue(item), false) +
            "&LABEL=" + JSEscape(QueryEncodeValue(label), false) + "&\"";
  }
  // Closes the call and the block that the first piece opened. The pieces between are string parts
  // joined by plus signs, so this has to come last.
  line += "); }";
  AddOnLoadLine(line);
}

// ---- sizes, alignment, colours ----------------------------------------------

std::string SizeText(int32_t n, bool width, bool attribute) {
  // Zero means no size. Values above 1 are pixels, while 1 and the negative ones are percentages
  // without their sign: 2 gives 2px, 1 gives 1% and -50 gives 50%.
  if (n == 0) return {};
  // Written in place: every table, cell and input asks for one. The longest
  // (' height="2147483648%"') stays under the 31 characters of the cut.
  char text[32];
  char* at = text;
  // Copies without checking the space, so a longer word or unit would need a larger buffer.
  auto put = [&at](std::string_view part) {
    std::memcpy(at, part.data(), part.size());
    at += part.size();
  };
  if (attribute) put(" ");
  put(width ? "width" : "height");
  put(attribute ? "=\"" : ":");
  // Widened before the sign is turned, as the lowest 32-bit number has no positive 32-bit form.
  const int64_t shown = n <= 1 ? (n < 0 ? -int64_t(n) : int64_t(n)) : int64_t(n);
  at = std::to_chars(at, text + sizeof text, shown).ptr;
  put(n <= 1 ? "%" : "px");
  put(attribute ? "\"" : ";");
  return std::string(text, size_t(at - text));
}

std::string HtmlWidthAttrText(int32_t n) { return SizeText(n, true, true); }
std::string HtmlHeightAttrText(int32_t n) { return SizeText(n, false, true); }
std::string CssWidthText(int32_t n) { return SizeText(n, true, false); }
std::string CssHeightText(int32_t n) { return SizeText(n, false, false); }

// Gives the codes that AlignWord reads. Lower case and unknown letters give 0, for which the
// alignment writers produce nothing.
int AlignCodeOfLetter(char letter) {
  switch (letter) {
    case 'L': return 1;
    case 'C': return 2;
    case 'R': return 3;
    case 'J': return 4;
    default: return 0;
  }
}

uint32_t PaletteColor(int index) {
  // An index outside the table gives black instead of reading past its end.
  if (index < 0 || index > 31) return 0;
  return index == 31 ? g_custom_colour : kPalette[index];
}

std::string PaletteColorText(int index) { return HexColour(PaletteColor(index)); }

// The hover colour is the inverse of the normal one: index 3, 0x0000FF, turns into #FFFF00. Index
// 1 would give pure white, so it has a fixed grey.
std::string PaletteHoverColorText(int index) {
  if (index == 1) return "#AFAFAF";
  return HexColour(~PaletteColor(index));
}

void SetCustomPaletteColor(uint32_t rgb) { g_custom_colour = rgb & 0xFFFFFF; }

// ---- URLs -----------------------------------------------------------------

uint8_t LibFileKind(uint32_t file_id) {
  // Built-in files never change: the kinds of the files a page names (the
  // same few on every page) are kept rather than read again from the files.
  struct TKept {
    uint32_t Id = 0;
    uint8_t Kind = 0;
  };
  // Each thread has its own 64 places, so no lock is needed. The place is the number modulo 64:
  // files 1 and 65 share one and simply replace each other.
  thread_local TKept kept[64];
  TKept& k = kept[file_id % std::size(kept)];
  // A fresh place has number 0 and kind 0. Without the test on the kind, file 0 would match it and
  // get 0 as its answer.
  if (k.Id == file_id && k.Kind != 0) return k.Kind;
  uint8_t kind = 3;
  if (EmbeddedFileByte(file_id, 0) == 'G') {
    kind = 2;
  } else {
    const uint8_t second = EmbeddedFileByte(file_id, 1);
    if (second == 'P') kind = 5;
    if (second == 'I') kind = 4;
  }
  k = {file_id, kind};
  return kind;
}

// Builds the address of a built-in file: number 12520 with kind 2 gives /WEB/LIB.gif-12520. Kind 1
// means "find out from the content", other kinds outside 2 to 9 give no extension, and file 0
// gives an empty address.
std::string LibFileURLOfKind(uint32_t file_id, int kind) {
  if (file_id == 0) return {};
  if (kind == 1) kind = LibFileKind(file_id);
  static constexpr std::string_view kExt[] = {"", "", ".gif", ".jpg", ".ico",
                                              ".png", ".js", ".cab", ".css", ".htm"};
  const std::string_view ext = kind >= 2 && kind <= 9 ? kExt[kind] : std::string_view{};
  // Written once into one block: pages name a dozen of these each.
  char digits[10];
  // Ten characters hold the largest 32-bit number, 4294967295, so the conversion cannot run out of
  // room.
  const char* digits_end = std::to_chars(digits, digits + sizeof digits, file_id).ptr;
  const size_t digit_count = size_t(digits_end - digits);
  std::string url;
  // The 9 counts the eight characters of /WEB/LIB and the hyphen.
  url.reserve(9 + ext.size() + digit_count);
  url.append("/WEB/LIB").append(ext).append(1, '-').append(digits, digit_count);
  return url;
}

std::string LibFileURL(uint32_t file_id) { return LibFileURLOfKind(file_id, 1); }

std::string SessionPrefixOf(uint32_t session_id) {
  if (session_id == 0) return {};
  // Padded to ten digits: session 7 gives /VSID0000000007. The mask keeps the number in the range
  // that StripSessionPrefix accepts.
  return "/VSID" + IntToTextPadded(int32_t(session_id & 0x7FFFFFFF), 10);
}

std::string AddSessionPrefix(const THTMLBuffer& page, std::string_view url) {
  if (url.empty()) return {};
  // An address that already has a session, or begins with http, is kept as it is. Four letters are
  // enough to cover https as well.
  if ((url.size() > 5 && url.substr(0, 5) == "/VSID") ||
      (url.size() >= 4 && StrSameText(url.substr(0, 4), "http")))
    return Cut(std::string(url), kShortTextMax);
  return Cut(SessionPrefixOf(page.SessionId) + std::string(url), kShortTextMax);
}

// Takes the session off the front of an address: /VSID0000000007/a becomes /a with id 7, and
// without a further slash the address becomes a lone slash. On failure the address is unchanged
// and the id is 0.
bool StripSessionPrefix(std::string& url, uint32_t* id) {
  if (id) *id = 0;
  if (url.size() <= 5 || url.compare(0, 5, "/VSID") != 0) return false;
  const size_t slash = url.find('/', 1);
  const std::string digits = url.substr(5, slash == std::string::npos ? std::string::npos
                                                                       : slash - 5);
  // With at most ten characters, all of them digits, the conversion below can neither fail nor
  // overflow 64 bits.
  if (digits.empty() || digits.size() > 10 || !IsDigitText(digits)) return false;
  const uint64_t n = std::stoull(digits);
  if (n == 0 || n > 0x7FFFFFFF) return false;
  url = slash == std::string::npos ? "/" : url.substr(slash);
  if (id) *id = uint32_t(n);
  return true;
}

std::string ResolveLinkURL(const THTMLBuffer& page, std::string_view url) {
  if (url.empty()) return {};
  // Upper case is used for the search only, and the address is returned in its own spelling.
  // Addresses with a double slash and built-in files get no session.
  const std::string upper = StrUpper(url);
  if (upper.find("//") != std::string::npos || upper.find("/WEB/LIB") != std::string::npos)
    return Cut(std::string(url), kShortTextMax);
  return AddSessionPrefix(page, url);
}

std::string NodPathURL(const THTMLBuffer& page, const TNod* node, int32_t arg) {
  if (!node) return {};
  std::string url = SessionPrefixOf(page.SessionId) + node->WebPath();
  // An argument above 0 is joined with a hyphen: a node at /a with argument 3 in session 7 gives
  // /VSID0000000007/a-3.
  if (arg > 0) url += "-" + IntToText(arg);
  return Cut(url, kShortTextMax);
}

std::string NodPathTextURL(const THTMLBuffer& page, std::string_view path) {
  if (path.empty()) return {};
  return Cut(SessionPrefixOf(page.SessionId) + NodPathToUrl(path), kShortTextMax);
}

std::string HomePagePath() { return g_look != nullptr ? g_look->HomePagePath() : std::string(); }

void SetGuiLook(TGuiLook* look) { g_look = look; }
TGuiLook* GuiLook() { return g_look; }

// ---- nodes by query -------------------------------------------------------

bool KillQueryNod(THTMLBuffer& page) {
  // A deletion is a POST carrying the session's token: a cross-site form
  // post has no token, and KILL travels in the query.
  if (!page_access::IsGenuinePost(page)) return false;
  TNod* node = page.QueryParamNod("KILL", TNod::StaticClass());
  // A node without a parent is refused here, and the permission check further down relies on that
  // when it follows the parent pointer.
  if (!node || !node->Parent() || node->IsFixed() || !node->IsIdle()) return false;
  // The page being written must outlive the deletion.
  if (page.PageNode && (page.PageNode == node || page.PageNode->IsWithin(node))) return false;
  // If the page serves a part of the tree, the node must lie inside that part and must not be its
  // root.
  if (page.ServedRoot && (node == page.ServedRoot || !node->IsWithin(page.ServedRoot)))
    return false;
  // Freeing changes the node's parent as well.
  if (!page_access::MayChange(page, *node) || !page_access::MayChange(page, *node->Parent()))
    return false;
  // Comes after all the checks, since the node pointer must not be used once it is freed.
  TNod::Free(node);
  return true;
}

// ---- form keys ---------------------------------------------------------------

std::string FieldKey(uint16_t a, uint16_t b) {
  // Each number takes four places, so 12 and 7 give C_00120007. Both must stay below 10000,
  // because ParseFieldKey cuts the text at fixed positions.
  return "C_" + IntToTextPadded(a, 4) + IntToTextPadded(b, 4);
}

bool ParseFieldKey(std::string_view text, uint16_t& a, uint16_t& b) {
  // Cleared first, so a text that is refused leaves both numbers at 0. The test covers the length
  // and the first two characters. True therefore speaks for the shape of the key and not for its
  // digits.
  a = b = 0;
  if (text.size() != 10 || (text[0] != 'C' && text[0] != 'c') || text[1] != '_') return false;
  a = uint16_t(TextToIntLoose(text.substr(2, 4)));
  b = uint16_t(TextToIntLoose(text.substr(6, 4)));
  return true;
}

void SetFocusFieldKey(THTMLBuffer& page, uint16_t a, uint16_t b) {
  page.FocusId = FieldKey(a, b);
}

bool UserLevelAtLeast(const THTMLBuffer& page, int n) {
  return page.UserLevel >= n;
}

// ---- script call texts ----------------------------------------------------------

std::string ScriptSlotCall(int n) { return "WFnctScript" + IntToText(n) + "(event)"; }

// Gives the attribute only when the slot holds script and has an event: for slot 1 it is onLoad,
// calling WFnctScript1(event). An empty slot thus adds no handler.
std::string ScriptSlotEventAttr(int n) {
  const TBuffer* slot = ScriptSlot(n);
  if (!slot || slot->Count() == 0 || EventNameOfSlot(n).empty()) return {};
  return " " + std::string(EventNameOfSlot(n)) + "=\"" + ScriptSlotCall(n) + ";\"";
}

std::string WSrcReLoadScript(std::string_view frame, std::string_view url) {
  // Both texts stand in single-quoted script strings. JSEscape turns quotes of either kind into
  // hex, so they can end neither the string nor an attribute around the call.
  return Cut("WSrcReLoad(event,'" + JSEscape(frame, false) + "','" + JSEscape(url, false) +
                 "');",
             kShortTextMax);
}

std::string WSrcLoadScript(std::string_view frame, std::string_view url) {
  return Cut("WSrcLoad(event,'" + JSEscape(frame, false) + "','" + JSEscape(url, false) + "');",
             kShortTextMax);
}

std::string WSrcLoadNodScript(const THTMLBuffer& page, std::string_view frame, const TNod* node,
                              int32_t arg, std::string_view extra) {
  const std::string suffix = page.QuerySuffix(extra);
  // The suffix is joined before WSrcLoadScript escapes the address, so the extra query text is
  // escaped along with the path.
  return WSrcLoadScript(frame, NodPathURL(page, node, arg) + suffix);
}

std::string WFrameSubmitScript(std::string_view frame) {
  return Cut("WFrameSubmit('" + JSEscape(frame, false) + "');", kShortTextMax);
}
