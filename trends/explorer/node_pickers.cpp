/*
 * Writes the HTML through which a page's user picks another node, class, picture or URL in a
 * separate chooser window. The row functions look up a child property of the page's node and put a
 * label around a picker; the pickers describe their chooser in a TChooser, and WritePicker turns
 * that into the input, the icon and its script. No state is kept between calls: the explorer
 * folder is looked up afresh, and markup is appended in call order. The link source editor builds
 * its own markup, since it also resolves the link and points to the resource behind it.
 */
#include "trends/explorer/node_pickers.h"

#include <string>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "resources/ress_base.h"
#include "resources/ress_folder.h"
#include "synoptics/pages/synoptic_folder.h"
#include "tree/core/class_registry.h"
#include "tree/groups/groups_resources.h"
#include "tree/values/links.h"
#include "trends/explorer/explorer_folder.h"
#include "trends/explorer/explorer_ids.h"
#include "trends/explorer/public_var_tree.h"
#include "web/gui/library_files.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"

namespace {

constexpr uint32_t kPicURL = 154593;
constexpr uint32_t kPicObjectType = 26442;
constexpr uint32_t kPicResourceType = 351888;
constexpr uint32_t kPicObject = 26354;
constexpr uint32_t kPicResource = 353173;
constexpr uint32_t kPicLinkExplorer = 160649;
constexpr uint32_t kPicLinkResource = 160816;
constexpr uint32_t kPicLinkNoResource = 160742;
constexpr uint32_t kTextURLExplorer = 90509;
constexpr uint32_t kTextKind = 9458;
constexpr uint32_t kTextObjectTypeExplorer = 89690;
constexpr uint32_t kTextResourceTypeExplorer = 89827;
constexpr uint32_t kTextObjectExplorer = 89972;
constexpr uint32_t kTextResourceExplorer = 90071;
// An argument has meaning only together with its page node: 1 and 7 are handed to the explorer
// folder, 6 to the synoptic folder.
constexpr int32_t kArgPickerTree = 1;
constexpr int32_t kArgPictureLibrary = 7;
constexpr int32_t kArgURLExplorer = 6;
constexpr std::string_view kWindow = "WFExplorateur";
// Starts with a space because it is appended straight after a closing quote. The "return" hands
// the script's result to the browser: an inline handler cancels the default action that way, and
// without a cancelled dragover the browser accepts no drop.
constexpr std::string_view kDropAttrs =
    " class=\"WDDIconDrop\" ondragover=\"return WDD2(event);\" ondrop=\"return WDD3(event);\"";


// The element id of a node: unique within the page.
std::string ElementIdOf(const TNod* node) {
  // A node without an id (0) is told apart by the low 31 bits of its address, which keeps the
  // number non-negative. Such an id is good for the current page only, as the address changes from
  // run to run.
  return "VID_" + IntToText(node->NodId() != 0 ? node->NodId() : int32_t(reinterpret_cast<uintptr_t>(node) & 0x7FFFFFFF));
}

// What the picker's icon opens: argument Arg of node Page, with Query added. It is filled by
// position, so the order of the fields matters. Page may be nil, in which case no picker is
// written; an empty Title leaves out the icon's tooltip.
struct TChooser {
  const TNod* Page;
  int32_t Arg;
  std::string Query;
  int32_t Width, Height;
  std::string Title;
  uint32_t Picture;
};

// The picker widget for node N: input and chooser icon, or the value.
void WritePicker(THTMLBuffer& page, TNod* node, const TChooser& chooser, int32_t size,
                 bool always_input, std::string_view kind) {
  // The one place where the pickers check for missing nodes, so callers may fill a TChooser from a
  // nil folder. The explorer folder is required even when the chooser is another node's page.
  if (node == nullptr || ExplorerFolder() == nullptr || chooser.Page == nullptr) return;
  const std::string id = ElementIdOf(node);
  page.WriteMarkup("\r<table cellspacing=0 cellpadding=0 " + page.StyleAttr + "><tr><td>");
  const bool editable = always_input || (page.CanEdit && (node->Flags() & kNodSettable) != 0);
  if (editable) {
    // The input is named by the node's full path, and its element id is the icon's id plus an
    // underscore: node 12 gives icon VID_12 and input VID_12_. Keep the two in step.
    page.WriteMarkup(
        "<input type=\"text\" id=\"" + id + "_\" name=\"" + HtmlAttrEscapeRaw(node->FullPath()) +
        "\" value=\"" + HtmlEscapeText(node->AsText()) + "\" size=\"" + IntToText(size) +
        "\" style=\"" + InputStyleFor(page, 0) + "\"></td><td><img style=\"cursor:pointer;\"");
    if (!chooser.Title.empty())
      page.WriteMarkup(" title=\"" + HtmlEscapeText(chooser.Title) + "\"");
    // Height goes before width here, the reverse of the struct: the picture pickers' 800, 600
    // arrives as 600, 800.
    const std::string script = page.WindowOpenScript(
        chooser.Page, chooser.Arg, true, chooser.Height, chooser.Width, kWindow, chooser.Query);
    page.WriteMarkup(" id=\"" + id + "\" src=\"" + LibFileURL(chooser.Picture) + "\" onclick=\"" +
                     HtmlAttrEscapeRaw(script) + "\"" + std::string(kDropAttrs) + "></img>");
    if (!always_input) page.WriteMarkup("\r");
    // The kind appears beside an input only; a value shown as plain text goes without it.
    if (!kind.empty()) {
      page.WriteMarkup("</td><td>");
      page.WriteLabel("(" + Lang(kTextKind) + ": " + std::string(kind) + ")", false, true);
    }
  } else {
    page.WriteLabel(node->AsText(), false, true);
  }
  page.WriteMarkup("</td></tr></table>\r");
}

// Nil both when the page has no node and when that node lacks property n; the rows treat the two
// alike.
TNod* PageProperty(THTMLBuffer& page, int32_t n) {
  return page.PageNode != nullptr ? page.PageNode->PropertyNode(n) : nullptr;
}

}  // namespace

// The flags travel as a number in the SET query value, the same way HtmlNodePicker sends them, so
// the window shows the same branches from either. A picture or hint of 0 falls back to the
// explorer's own.
void HtmlExplorerButton(THTMLBuffer& page, uint32_t picture, uint32_t hint_id, uint32_t flags) {
  TNodFolderExplore* explorer = ExplorerFolder();
  if (explorer == nullptr) return;
  const std::string script = page.WindowOpenScript(explorer, kArgPickerTree, true, 800, 400,
                                                   kWindow, QueryPairInt("SET", int32_t(flags)));
  page.AddTitleButton(picture != 0 ? picture : kPicExplorer,
                      Lang(hint_id != 0 ? hint_id : kTextExplorer), HtmlAttrEscapeRaw(script));
}

// The prompt serves twice, as the PROMPT query value for the chooser and as the tooltip of the
// icon. Picture 0 gives the explorer icon.
void HtmlNodePicker(THTMLBuffer& page, TNod* node, uint32_t picture, std::string_view prompt,
                    int32_t size, uint32_t flags, std::string_view kind) {
  TChooser c{ExplorerFolder(), kArgPickerTree,
             QueryPair("PROMPT", prompt) + QueryPairInt("SET", int32_t(flags)), 400, 400,
             std::string(prompt), picture != 0 ? picture : kPicExplorer};
  WritePicker(page, node, c, size, false, kind);
}

// Opens the explorer folder like HtmlNodePicker, but with its picture library argument and without
// branch flags.
void HtmlPicturePathPicker(THTMLBuffer& page, TNod* node, int32_t size) {
  TChooser c{ExplorerFolder(), kArgPictureLibrary, QueryPair("PROMPT", Lang(kTextPictureExplorer)),
             800, 600, Lang(kTextPictureExplorer), kPicPictures};
  WritePicker(page, node, c, size, false, {});
}

// Unlike HtmlPicturePathPicker this opens the page of VILNode(), not the explorer folder. When
// that node is nil, WritePicker writes nothing.
void HtmlPictureLibraryPicker(THTMLBuffer& page, TNod* node, int32_t size) {
  TNod* vil = VILNode();
  TChooser c{vil, 1, QueryPair("PROMPT", Lang(kTextPictureLibrary)), 800, 600,
             Lang(kTextPictureExplorer), kPicPictures};
  WritePicker(page, node, c, size, false, {});
}

// Passes always_input, so the input is written even when the page may not be edited or the node is
// not settable. The width is fixed at 50.
void HtmlURLPicker(THTMLBuffer& page, TNod* node) {
  TChooser c{SynopticFolder(), kArgURLExplorer, QueryPair("PROMPT", Lang(kTextURLExplorer)), 600,
             600, Lang(kTextURLExplorer), kPicURL};
  WritePicker(page, node, c, 50, true, {});
}

// The result depends on the property alone, so callers can add up the rows written. The label is
// also the picker's prompt, and the kind is cut to 127 characters.
int HtmlNodePickerRow(THTMLBuffer& page, uint32_t label_id, int32_t n, uint32_t picture,
                      uint32_t flags, int32_t size, std::string_view kind) {
  TNod* prop = PageProperty(page, n);
  if (prop == nullptr) return 0;
  const std::string label = Lang(label_id);
  page.BeginLabelRow(label, 0);
  HtmlNodePicker(page, prop, picture, label, size, flags, kind.substr(0, 127));
  page.EndLabelRow();
  return 1;
}

// The property holds a class id as text, and the label of that class is shown as the kind. An
// input of size 5 is enough for such an id.
int HtmlClassPickerRow(THTMLBuffer& page, uint32_t label_id, int32_t n, uint32_t picture,
                       uint32_t flags) {
  TNod* prop = PageProperty(page, n);
  if (prop == nullptr) return 0;
  const int32_t id = TextToIntLoose(prop->AsText());
  std::string kind;
  const TNodClass* cls = id != 0 ? RegisteredClassOf(id) : nullptr;
  if (cls == nullptr) {
    // Drawing the row changes the node here: an id without a registered class is reset before the
    // picker reads the text. A stored 700 that no class answers to is therefore shown as 0, with
    // no kind.
    if (id != 0) prop->SetText("0");
  } else {
    kind = NodClassLabel(*cls);
  }
  return HtmlNodePickerRow(page, label_id, n, picture, flags, 5, kind);
}

// The class tree's items have class ids as keys, not paths, which is the form HtmlClassPickerRow
// reads back as a number.
int HtmlObjectTypePickerRow(THTMLBuffer& page, uint32_t label_id, int32_t n) {
  return HtmlClassPickerRow(page, label_id != 0 ? label_id : kTextObjectTypeExplorer, n,
                            kPicObjectType, kPVTClassTree);
}

int HtmlResourceTypePickerRow(THTMLBuffer& page, uint32_t label_id, int32_t n) {
  return HtmlClassPickerRow(page, label_id != 0 ? label_id : kTextResourceTypeExplorer, n,
                            kPicResourceType, kPVTKinds);
}

// These flags, 0xEFFCF, leave out the bits 0x10, 0x20 and 0x10000, so the chooser has no resource
// kinds, histories or class tree.
int HtmlObjectPickerRow(THTMLBuffer& page, uint32_t label_id, int32_t n) {
  return HtmlNodePickerRow(page, label_id != 0 ? label_id : kTextObjectExplorer, n, kPicObject,
                           kPVTVariablesTraces, 40, {});
}

// With both flags set, a resource folder can be chosen as well as a resource; with the first
// alone, folders would only group.
int HtmlResourcePickerRow(THTMLBuffer& page, uint32_t label_id, int32_t n) {
  return HtmlNodePickerRow(page, label_id != 0 ? label_id : kTextResourceExplorer, n, kPicResource,
                           kPVTResources | kPVTResourceFolders, 40, {});
}

// The label id is used as given, with no default for 0 as in the object and resource rows.
int HtmlPicturePickerRow(THTMLBuffer& page, uint32_t label_id, int32_t n, int32_t size) {
  TNod* prop = PageProperty(page, n);
  if (prop == nullptr) return 0;
  page.BeginLabelRow(Lang(label_id), 0);
  HtmlPictureLibraryPicker(page, prop, size);
  page.EndLabelRow();
  return 1;
}

int HtmlURLPickerRow(THTMLBuffer& page, uint32_t label_id, int32_t n) {
  TNod* prop = PageProperty(page, n);
  if (prop == nullptr) return 0;
  page.BeginLabelRow(Lang(label_id), 0);
  HtmlURLPicker(page, prop);
  page.EndLabelRow();
  return 1;
}

// The path travels in the value attribute of the image. The icon carries the drop handlers too, so
// it is a drop target as well as something to drag.
void HtmlDraggableNodIcon(THTMLBuffer& page, const TNod* node, bool web_path, uint32_t picture) {
  if (node == nullptr) return;
  page.WriteMarkup("<img Border=0 src=\"" + LibFileURL(picture) + "\" value=\"" +
                   HtmlAttrEscapeRaw(web_path ? node->WebPath() : node->FullPath()) +
                   "\" class=\"WDD\" ondragover=\"return WDD2(event);\" ondrop=\"return "
                   "WDD3(event);\">");
}

// The picture is loaded from the node's web path with the session prefix, whatever web_path says;
// that flag only selects the path put in the value attribute. A width of 0 or less writes no
// width, leaving the size to the browser, and an empty title gives way to the display name.
void HtmlDraggablePicture(THTMLBuffer& page, const TNod* node, bool web_path, int32_t width,
                          std::string_view title) {
  if (node == nullptr) return;
  std::string tag = "<img Border=0";
  if (width > 0) tag += " width=\"" + IntToText(width) + "px\"";
  tag += " title=\"" + HtmlEscapeText(title.empty() ? node->DisplayName() : std::string(title)) + "\"";
  tag += " src=\"" + HtmlAttrEscapeRaw(AddSessionPrefix(page, node->WebPath())) + "\" value=\"" +
         HtmlAttrEscapeRaw(web_path ? node->WebPath() : node->FullPath()) +
         "\" class=\"WDD\" ondragover=\"return WDD2(event);\" ondrop=\"return WDD3(event);\">";
  page.WriteMarkup(tag);
}

void HtmlLinkSourceEditor(THTMLBuffer& page, TNod* link, bool link_row) {
  TNodFolderExplore* explorer = ExplorerFolder();
  if (link == nullptr || explorer == nullptr) return;
  const std::string id = ElementIdOf(link);
  const std::string source = link->AsText();
  // The path is resolved from the link itself. An empty source and one that leads nowhere both
  // leave the target nil, which means no tooltip and the "no resource" icon.
  TNod* target = source.empty() ? nullptr : link->FindByPath(source);
  TNodRess* resource = nullptr;
  if (target != nullptr) {
    resource = NodCast<TNodRess>(target);
    // Climbs from the target to the nearest resource around it: for a pin inside a resource this
    // finds the resource, and for a target that is one already the loop does not run.
    for (TNod* n = target; resource == nullptr && n != nullptr; n = n->Parent())
      resource = NodCast<TNodRess>(n);
  }
  page.WriteMarkup("<table><tr><td><input type=\"text\" id=\"" + id + "_\" name=\"" +
                   HtmlAttrEscapeRaw(link->FullPath()) + "\" value=\"" + HtmlEscapeText(source) +
                   "\"");
  if (target != nullptr)
    page.WriteMarkup(" title=\"&quot;" + HtmlEscapeText(target->GetCaption()) + "&quot;\"");
  // The grey of a link row stands before the common input style, so a background set there would
  // win.
  page.WriteMarkup(" size=\"20\" style=\"" +
                   std::string(link_row ? "background-color:#C0C0C0;" : "") +
                   InputStyleFor(page, 0) + "\"></td><td><img Border=\"0\" id=\"" + id +
                   "\" src=\"" + LibFileURL(kPicLinkExplorer) + "\" style=\"cursor:pointer;\"" +
                   std::string(kDropAttrs) + " onclick=\"" +
                   HtmlAttrEscapeRaw(page.WindowOpenScript(explorer, 0, true, 800, 400, "_Explore",
                                                           QueryPair("ITEM", link->WebPath()))) +
                   "\"></td><td>");
  // The icon leads to the resource folder's page with the resource as ITEM, not to the resource's
  // own page.
  if (resource != nullptr) {
    page.WriteImageLink(
        page.NodURL(TNodFolderRessource::Instance(), 0, QueryPair("ITEM", resource->WebPath())),
        resource->GetCaption(), "WChoice", kPicLinkResource);
  } else {
    page.WriteLibImage(kPicLinkNoResource);
  }
  page.WriteMarkup("</td></tr></table>");
}
