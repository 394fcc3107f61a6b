/*
 * Serves embedded files and the picture library to the browser. The WEB folder creates a fixed set
 * of child nodes; a library node answers with the embedded file whose id is the page argument. The
 * picture node keeps arguments 0 and 1 for a browser page and shifts file ids up by 2, and a
 * resolver turns short picture paths and the icon request into such shifted arguments. The
 * browser's filter lives in session variables: it is read, changed by posted commands, stored,
 * then used to draw the grid.
 */
#include "web/gui/library_files.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "kernel/lib/clock.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/embedded_files.h"
#include "kernel/lib/id_texts.h"
#include "kernel/lib/link_params.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ids.h"
#include "kernel/lib/text_ops.h"
#include "kernel/lib/vod_record.h"
#include "tree/core/class_registry.h"
#include "tree/system/process_node.h"
#include "tree/system/standard_classes.h"
#include "tree/system/system_ids.h"
#include "tree/system/system_node.h"
#include "web/gui/web_folder.h"
#include "web/server/http_dispatch.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_frame.h"
#include "web/toolkit/html_text.h"

namespace {

constexpr int32_t kClassIdFolderWEB = 8;
constexpr uint8_t kCharsetNone = 0;
constexpr uint8_t kFlagsChild = kNodDefaultFlags;

// Set when the nodes are created and cleared when those same nodes are released. Callers of
// VILFolder and VILNode must expect null before creation and after release.
TNod* g_vil_folder = nullptr;
TNodVIL* g_vil_node = nullptr;

// The fixed children of the WEB folder.
struct TLibChild {
  int32_t index;
  std::string_view name;
  bool lib;  // a library node (else a folder)
  uint8_t content;
  uint8_t charset;
};
// Action tests for indexes 10 and 11 by number, so renumbering these rows means changing those
// tests too.
constexpr std::array<TLibChild, 11> kChildren = {{
    {1, "LIB~GIF", true, kWebContentGif, kCharsetNone},
    {2, "LIB~JPG", true, kWebContentJpeg, kCharsetNone},
    {3, "LIB~PNG", true, kWebContentPng, kCharsetNone},
    {4, "LIB~ICO", true, kWebContentIcon, kCharsetNone},
    {5, "LIB~JS", true, kWebContentJavascript, kCharsetUtf8},
    {6, "LIB~CAB", true, kWebContentOctetStream, kCharsetNone},
    {7, "LIB~CSS", true, kWebContentCss, kCharsetUtf8},
    {8, "LIB~HTM", true, kWebContentHtml, kCharsetWindows1252},
    {9, "IMG", false, 0, 0},
    {10, "VIL", false, 0, 0},
    {11, "VIL~GIF", true, kWebContentGif, kCharsetNone},
}};

// ---- picture browser texts and layout ----------------------------------------

constexpr uint32_t kTextPictureLibrary = 48222;
constexpr uint32_t kTextPictureExplorer = 286925;
constexpr uint32_t kTextFilter = 4109;
constexpr uint32_t kTextFormat = 74101;
constexpr uint32_t kTextAnimation = 74165;
constexpr uint32_t kTextPictureStyle = 74229;  // "Style" of a picture (kTextStyle: web styles)
constexpr uint32_t kTextLarge = 74357;
constexpr uint32_t kTextStatic = 74421;
constexpr uint32_t kTextAnimated = 74485;
constexpr uint32_t kTextStandards = 74549;
constexpr uint32_t kTextWIZ = 74613;
constexpr uint32_t kTextFirstKind = 74677;    // 17 kinds, 64 apart
constexpr uint32_t kTextFirstDomain = 75765;  // 6 domains, 64 apart
constexpr uint32_t kIconPictureLibrary = 46073;
constexpr uint32_t kPicExplorer = 16788;
constexpr int kPictureKinds = 17;
constexpr int kPictureDomains = 6;
constexpr uint8_t kCmdExplorer = 19;
constexpr uint8_t kCmdSize = 25;
constexpr uint8_t kCmdMovie = 26;
constexpr uint8_t kCmdWIZ = 27;
constexpr uint8_t kCmdKind = 28;

std::string Text(uint32_t id) { return std::string(GetLangText(id)); }

struct TLayout {
  int cell;
  int per_row;
  int max;
};
// In each case cell times per_row is 600, the width of the page's left column, and max is 10 less
// than the cell, for 5px of padding on both sides. Size 2 gives 12 cells of 50 with pictures up to
// 40. Sizes not listed, 0 included, get two cells of 300.
TLayout LayoutOfSize(int size) {
  switch (size) {
    case 2: return {50, 12, 40};
    case 3: return {150, 4, 140};
    case 4: return {600, 1, 590};
    default: return {300, 2, 290};
  }
}

// The explorer folder's argument that shows the picture library.
constexpr int32_t kExplorerPictureArg = 7;

}  // namespace

BRIXY_NOD_CLASS_DEFINE(TNodFolderWEB, TNodFolderFireWall)
BRIXY_NOD_CLASS_DEFINE(TNodVarLIB, TNodMajor)
BRIXY_NOD_CLASS_DEFINE(TNodVIL, TNodVarLIB)

TNod* VILFolder() { return g_vil_folder; }
TNodVIL* VILNode() { return g_vil_node; }

// ---- TNodFolderWEB ---------------------------------------------------------------

void TNodFolderWEB::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtNone, kClassIdFolderWEB, kIconFolder, kTextFolder);
}

void TNodFolderWEB::Action(int action) {
  TNodFolderFireWall::Action(action);
  if (action == kActCreate) {
    for (const TLibChild& c : kChildren) {
      // Index 11 is also marked as a library in the table, so it has to be tested before lib, or
      // it would become a plain TNodVarLIB without the browser page.
      const TNodClass& cls = c.index == 11  ? TNodVIL::StaticClass()
                             : c.lib        ? TNodVarLIB::StaticClass()
                                            : TNodFolder::StaticClass();
      TNod* child = DeclareNamedChild(c.index, cls, kFlagsChild, c.name);
      if (auto* lib = NodCast<TNodVarLIB>(child)) lib->SetCodes(c.content, c.charset);
      // The member remembers which folder this node published, so that release withdraws its own
      // pointer and not one set later by another WEB folder.
      if (c.index == 10) g_vil_folder = vil_folder_ = child;
    }
  } else if (action == kActStart) {
    // Library files and pictures need no log-in; the rest of the folder
    // needs at least level 1.
    TVODRecord level;
    MakeValueLong(level, 1);
    SetProperty(kFireWallPropRead, level);
  } else if (action == kActRelease) {
    // The children are gone by now: compared, never read.
    if (g_vil_folder == vil_folder_) g_vil_folder = nullptr;
    vil_folder_ = nullptr;
  }
}

// ---- TNodVarLIB ------------------------------------------------------------------

void TNodVarLIB::WriteLibFile(THTMLBuffer& page, uint32_t file_id) {
  BeginRawFileAnswer(page, content_code_);
  page.CharsetCode = charset_code_;
  // An unknown id appends nothing: an empty answer of this content code.
  EmbeddedFileAppend(file_id, page);
  // The larger page-kit libraries are carried gzip-compressed (their ids
  // leave them no more room) and go out as they are, marked so.
  if (EmbeddedFileByte(file_id, 0) == 0x1F && EmbeddedFileByte(file_id, 1) == 0x8B)
    page.EncodingCode = kContentEncodingGzip;
  page.EndRaw();
  page.Expires = UTCNow() + kLibFileExpirySecs;
  page.LastModified = LocalToUTC(ChangeStamp());
}

// Zero and negative arguments become file id 0; a bare cast of -1 would ask for id 4294967295.
void TNodVarLIB::HtmlPage(THTMLBuffer& page) {
  WriteLibFile(page, page.Arg > 0 ? uint32_t(page.Arg) : 0);
}

// ---- TNodVIL ---------------------------------------------------------------------

void TNodVIL::Action(int action) {
  TNodVarLIB::Action(action);
  if (action == kActCreate) g_vil_node = this;
  if (action == kActRelease && g_vil_node == this) g_vil_node = nullptr;
}

// Arguments from 2 up carry a file id plus 2, so 102 asks for id 100; lower ones draw the browser.
// VILPathArg and ResolveVILPath add the same 2, so the three must change together.
void TNodVIL::HtmlPage(THTMLBuffer& page) {
  if (page.Arg >= 2) {
    WriteLibFile(page, uint32_t(page.Arg - 2));
    return;
  }
  WriteBrowserPage(page);
}

// Scales a picture down so that its longer side becomes m, keeping the proportions. 400 by 200
// with m 290 gives 290 by 290 * 200 / 400 = 145; 200 by 400 with m 140 gives 70 by 140. The text
// is empty for a picture that already fits, so it is never enlarged, and for sizes of zero or
// less.
std::string PictureFitCss(int32_t w, int32_t h, int32_t m) {
  if (w <= 0 || h <= 0 || (w <= m && h <= m)) return {};
  if (w < h) return "Width:" + IntToText(m * w / h) + "px;Height:" + IntToText(m) + "px;";
  return "Width:" + IntToText(m) + "px;Height:" + IntToText(m * h / w) + "px;";
}

// Accepts exactly eight characters, such as /VIL0012, and gives the shifted file id that
// TNodVIL::HtmlPage expects. On false, also when the number has no file, arg is left untouched.
bool VILPathArg(std::string_view path, int32_t& arg) {
  if (path.size() != 8 || !StrSameText(path.substr(0, 4), "/VIL")) return false;
  const int32_t n = TextToIntLoose(path.substr(4));
  const uint32_t pos = EmbeddedFilePos(n);
  if (pos == 0) return false;
  arg = int32_t(pos) + 2;
  return true;
}

namespace {

// The filter of the picture browser, kept in the session's variables.
struct TBrowserFilter {
  // domain is a set of bits, bit 0 for the first domain; the other fields hold one chosen number.
  int size = 0, movie = 0, wiz = 0, kind = 0, domain = 0;
};

// An unset variable counts as 0. The limits ReadFilter passes are those of the 8 and 16 bit fields
// the values are later cast to; unclamped, 256 would turn into 0 in an 8 bit field.
int ClampedVar(THTMLBuffer& page, std::string_view name, int high) {
  return std::clamp(page.GetSessVarInt(name, 0), 0, high);
}

TBrowserFilter ReadFilter(THTMLBuffer& page) {
  TBrowserFilter f;
  f.size = ClampedVar(page, "VIFSize", 255);
  f.movie = ClampedVar(page, "VIFMovie", 255);
  f.wiz = ClampedVar(page, "VIFWIZ", 255);
  f.kind = ClampedVar(page, "VIFKind", 65535);
  f.domain = ClampedVar(page, "VIFDomain", 65535);
  return f;
}

void StoreFilter(THTMLBuffer& page, const TBrowserFilter& f) {
  page.SetSessVarInt("VIFSize", f.size);
  page.SetSessVarInt("VIFMovie", f.movie);
  page.SetSessVarInt("VIFWIZ", f.wiz);
  page.SetSessVarInt("VIFKind", f.kind);
  page.SetSessVarInt("VIFDomain", f.domain);
}

// Applies the posted commands; false when the page was replaced.
bool ApplyFilterCommands(THTMLBuffer& page, TBrowserFilter& f) {
  if (!page.HasPostedValues()) return true;
  std::string value;
  uint8_t code = 0;
  while (page.NextCommand(value, 255, code)) {
    const int v = TextToIntLoose(value);
    switch (code) {
      case kCmdFieldKey:
        // The domain checkboxes are written with the key pair 1 and domain number. The range check
        // keeps the shift below within the six domain bits.
        if (page.FieldCodeA == 1 && page.FieldCodeB >= 1 && page.FieldCodeB <= kPictureDomains) {
          // Domain 3 has the value 4: with domain 1 already set, ticking it gives 1 | 4 = 5, and
          // unticking it gives 5 & ~4 = 1.
          const int bit = 1 << (page.FieldCodeB - 1);
          f.domain = TextToBoolLoose(value) ? (f.domain | bit) : (f.domain & ~bit);
        }
        break;
      case kCmdExplorer:
        if (TNodProcess* process = ProcessNode()) {
          if (TNod* explorer = process->PropertyNode(kProcFolderExplore)) {
            // The explorer's page goes into the same buffer, so the caller has to stop on false.
            // It returns before StoreFilter, and the session keeps its earlier filter.
            page.RenderNodPage(explorer, kExplorerPictureArg);
            return false;
          }
        }
        break;
      case kCmdSize: f.size = std::clamp(v, 0, 255); break;
      case kCmdMovie: f.movie = std::clamp(v, 0, 255); break;
      case kCmdWIZ: f.wiz = std::clamp(v, 0, 255); break;
      case kCmdKind: f.kind = std::clamp(v, 0, 18); break;
      default: break;
    }
  }
  return true;
}

void WritePictureCell(THTMLBuffer& page, int n, int& counter, bool& row_open,
                      const TLayout& layout) {
  const std::string name = "VIL" + IntToTextPadded(n, 4);
  // counter counts cells written, not picture numbers. With four per row, cells 0, 4 and 8 start a
  // row, closing the one before if there is one; the final row is left for the caller to close.
  if (counter % layout.per_row == 0) {
    if (row_open) page.WriteMarkup("</tr>");
    page.WriteMarkup("<tr>");
    row_open = true;
  }
  page.WriteMarkup(
      "\r<td style=\"text-align:center;border:1px dotted;padding:5px;\"><img "
      "style=\"border:none;margin:0px;");
  int32_t w = 0, h = 0;
  // A picture whose size cannot be read still gets its cell, without a fitted size or dimensions
  // in the title.
  const bool known = ImageSize(EmbeddedFilePos(n), w, h) && w > 0 && h > 0;
  if (known) page.WriteMarkup(PictureFitCss(w, h, layout.max));
  page.WriteMarkup(" \"");
  HtmlAttr(page, "src", "/" + name);
  HtmlAttr(page, "value", "/" + name);
  std::string title = name;
  if (known) title += " (" + IntToText(w) + "x" + IntToText(h) + ")";
  HtmlAttr(page, "title", title);
  page.WriteMarkup(HtmlDragDropAttrText() + "></td>");
  ++counter;
}

void WriteSelectRow(THTMLBuffer& page, uint32_t label, uint8_t button, int current,
                    const std::vector<std::pair<int, std::string>>& options) {
  page.BeginLabelRow(Text(label) + " ", 0);
  page.BeginSelect(1, 0, false, {}, false, THTMLBuffer::ButtonKey(button));
  for (const auto& [v, caption] : options) page.WriteOption(IntToText(v), caption, {}, v == current);
  page.EndSelect();
  page.EndLabelRow();
}

void WriteFilterPanel(THTMLBuffer& page, const TBrowserFilter& f) {
  page.BeginFullHeightTable(24, 0, false, {});
  page.WriteSectionRowId(kTextFilter);
  WriteSelectRow(page, kTextFormat, kCmdSize, f.size,
                 {{0, "---"}, {2, Text(kTextSmall)}, {3, Text(kTextMedium)}, {4, Text(kTextLarge)}});
  WriteSelectRow(page, kTextAnimation, kCmdMovie, f.movie,
                 {{0, "---"}, {1, Text(kTextStatic)}, {2, Text(kTextAnimated)}});
  WriteSelectRow(page, kTextPictureStyle, kCmdWIZ, f.wiz,
                 {{0, "---"}, {1, Text(kTextStandards)}, {2, Text(kTextWIZ)}});
  std::vector<std::pair<int, std::string>> kinds = {{0, "---"}};
  // Text ids step by 64: kind 1 uses 74677 and kind 17 uses 74677 + 16 * 64 = 75701, one step
  // before the first domain text at 75765.
  for (int k = 1; k <= kPictureKinds; ++k)
    kinds.emplace_back(k, Text(kTextFirstKind + 64u * uint32_t(k - 1)));
  WriteSelectRow(page, kTextKind, kCmdKind, f.kind, kinds);
  page.WriteSectionRowId(kTextPropDomain);
  // Box d shows bit d - 1 of the filter, the same mapping ApplyFilterCommands uses when the box is
  // posted.
  for (int d = 1; d <= kPictureDomains; ++d) {
    page.WriteMarkup("<tr><td colspan=\"2\">");
    page.WriteCheckBox(FieldKey(1, uint16_t(d)),
                       Text(kTextFirstDomain + 64u * uint32_t(d - 1)), true,
                       (f.domain & (1 << (d - 1))) != 0);
    page.WriteMarkup("</td></tr>");
  }
  page.EndFullHeightTable();
}

}  // namespace

void TNodVIL::WriteBrowserPage(THTMLBuffer& page) {
  const int32_t arg = page.Arg;
  TBrowserFilter f = ReadFilter(page);
  // False means the page already holds the explorer's answer, which the Clear below must not
  // touch.
  if (!ApplyFilterCommands(page, f)) return;
  StoreFilter(page, f);

  page.Clear();
  page.Arg = arg;
  page.AddOnLoadLine("this.focus();");
  page.SetCompact();
  // Arguments 0 and 1 draw the same grid and filter, but the explorer button is offered for 0 and
  // not for 1.
  if (arg == 0) page.AddTitleSubmitButton(kPicExplorer, Text(kTextPictureExplorer), kCmdExplorer);
  page.LabelsRight = true;
  page.BeginForm(Text(kTextPictureLibrary), kIconPictureLibrary, false, true, 0, arg, this);
  page.WriteMarkup(
      "<table cellspacing=0 cellpadding=0 "
      "style=\"table-layout:fixed;width:100%;border:none;margin:0px\"><tr><td "
      "style=\"width:600px;\">");
  const TLayout layout = LayoutOfSize(f.size);
  page.BeginFullHeightTable(0, 0, false, {});
  page.WriteMarkup("<colgroup width=\"" + IntToText(layout.cell) + "px\" span=\"" +
                   IntToText(layout.per_row) + "\"></colgroup>");
  TPictureFilter filter;
  filter.VIFSize = uint8_t(f.size);
  filter.VIFMovie = uint8_t(f.movie);
  filter.VIFWIZ = uint8_t(f.wiz);
  filter.VIFKind = uint16_t(f.kind);
  filter.VIFDomain = uint16_t(f.domain);
  int counter = 0;
  bool row_open = false;
  for (int n = 1; n <= kImageTableSize; ++n) {
    const TImageTableEntry e = ImageTableEntry(n);
    // Numbers without a file or with an empty one are skipped before counter moves, so gaps in the
    // numbering leave no holes in the grid.
    if (e.file_id == 0 || EmbeddedFileLength(e.file_id) == 0) continue;
    if (!PictureFilterMatch(e.type, filter)) continue;
    WritePictureCell(page, n, counter, row_open, layout);
  }
  if (row_open) page.WriteMarkup("</tr>");
  page.EndFullHeightTable();
  page.WriteMarkup("</td><td" + HtmlBgColorAttrText(24) + " style=\" vertical-align: top;\" >");
  WriteFilterPanel(page, f);
  page.WriteMarkup("</td></tr></table>");
}

// ---- registration -------------------------------------------------------------------

namespace {

// "/VIL" + four digits: the picture library's node with its argument. The
// browser's own icon request gets the station's icon (the System node's),
// so that no page load ends in a missing file.
TNod* ResolveVILPath(std::string_view path, int32_t& arg) {
  TNodVIL* vil = VILNode();
  if (vil == nullptr) return nullptr;
  if (StrSameText(path, kFaviconPath)) {
    const TNodSystem* system = SystemNode();
    // The icon id gets the shift of 2 that TNodVIL::HtmlPage takes off again. Without a System
    // node kIconSystem stands in.
    arg = int32_t(system != nullptr ? system->IconID() : kIconSystem) + 2;
    return vil;
  }
  return VILPathArg(path, arg) ? vil : nullptr;
}

}  // namespace

void RegisterWebGuiClasses() {
  // The resolver looks the picture node up when it is called, so it can be installed before that
  // node exists.
  SetVILPathResolver(&ResolveVILPath);
  RegisterNodClass(TNodFolderWEB::StaticClass());
  RegisterNodClass(TNodWEBFile::StaticClass());
  RegisterNodClass(TNodWEBFolder::StaticClass());
  RegisterNodClass(TNodWEBFileImg::StaticClass());
  RegisterStandardNodeClass(TNodFolderWEB::StaticClass());
}
