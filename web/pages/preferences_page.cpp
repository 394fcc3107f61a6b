/*
 * Shows the Preferences page and applies what its form posts back. WritePreferencesPage checks the
 * rights, applies a genuine post through ApplyPost or TakeBanner, then clears the buffer and
 * writes the answer, so the page shows the values as they stand after the change. FindNodes looks
 * up the edited nodes afresh for both applying and writing, and a field is tied to its node by
 * using the node's full path as the field name. The banner picture travels apart from the other
 * fields: an inner frame loads tab 10, whose form uploads to tab 9.
 */
#include "web/pages/preferences_page.h"

#include <memory>
#include <string>
#include <vector>

#include "kernel/lib/buffer.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ids.h"
#include "kernel/lib/vod_record.h"
#include "tree/system/process_node.h"
#include "tree/system/system_children.h"
#include "tree/system/system_node.h"
#include "web/gui/gui_node.h"
#include "web/gui/skins.h"
#include "web/pages/page_registry.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"
#include "web/toolkit/page_access.h"

namespace {

// The caption of process option 4 (its property name is not a caption).
constexpr uint32_t kTextSIATransInUsers = 99735;  // "N° de transmetteur SIA dans les utilisateurs"

constexpr uint32_t kTextKeysBox = 395701;
constexpr uint32_t kTextGraphKind = 395801;
constexpr uint32_t kTextActiveX = 395901;
constexpr uint32_t kTextBrixGraphX = 129125;
constexpr uint32_t kTextHtml5 = 396001;
constexpr uint32_t kTextVumoNet = 396101;
constexpr uint32_t kTextEmulation = 396201;
constexpr uint32_t kTextLegendCount = 396301;
constexpr uint32_t kTextMonitoring = 396701;
constexpr uint32_t kTextVidUZCrLf = 396801;
constexpr uint32_t kTextLedSection = 396901;
constexpr uint32_t kTextLedOnClosed = 397001;
constexpr uint32_t kTextBrowser = 397101;
constexpr uint32_t kTextWorkArea = 397201;
constexpr uint32_t kTextWorkAreaSizes[] = {397301, 397401, 397501, 397601};
constexpr uint32_t kTextDefaultPage = 397701;
constexpr uint32_t kTextFullScreen = 397801;
constexpr uint32_t kTextMenuWidth = 397901;
constexpr uint32_t kTextLittle = 398001;
constexpr uint32_t kTextBig = 398201;
constexpr uint32_t kTextBanner = 398301;
constexpr uint32_t kTextInitialize = 398401;

// Command codes as CommandOfKey reads them from a field name. ApplyPost has no branch for
// kCmdRecord: the button just sends the form, and the other fields carry the changes. kCmdUpload
// has the same number but belongs to the separate banner form.
constexpr int kCmdRecord = 1;
constexpr int kCmdClearBanner = 2;
constexpr int kCmdClearPicture30 = 4;
constexpr int kCmdFullScreen = 7;
constexpr int32_t kSkinPicture30 = 30;
constexpr int kCmdUpload = 1;
constexpr int32_t kSkinBanner = 1;
// The GUI node's text is this value when the full-screen choice is on and empty when ApplyPost
// turns it off.
constexpr std::string_view kFullScreenValue = "SYN";
constexpr std::string_view kFullScreenBox = "PrefFullScreen";
constexpr int32_t kResourcesLegendCount = 2;
constexpr int32_t kHardMonitoring = 2;

std::string Text(uint32_t id) { return std::string(GetLangText(id)); }

// The nodes the page edits by their fields, in the order shown.
struct TPrefNodes {
  TNod* graph = nullptr;
  TNod* work_area = nullptr;
  TNod* keys_box = nullptr;
  TNod* emulation = nullptr;
  TNod* legend_count = nullptr;
  TNod* monitoring = nullptr;
  TNod* vid_crlf = nullptr;
  TNod* option4 = nullptr;
  TNod* led = nullptr;
  TNod* menu_width = nullptr;

  // Entries may be null, because FindNodes leaves out whatever the tree does not have; callers
  // must test each pointer before use.
  std::vector<TNod*> All() const {
    return {graph,    work_area, keys_box, emulation, legend_count,
            monitoring, vid_crlf, option4,  led,       menu_width};
  }
};

// Lets a node through only if its class holds a boolean, so the keys box is dropped from the page,
// and from the accepted fields, when the property has another type.
TNod* BooleanNode(TNod* node) {
  return node != nullptr && node->Class().Descriptor().ValueType == kVtBoolean ? node : nullptr;
}

// Collects the nodes from four owners: the preferences node, the process node, the system node and
// the active skin. A missing owner or property leaves its pointer null, which later hides the row
// and makes ApplyPost ignore the field. The menu width comes from the active skin, so a change
// applies to that skin.
TPrefNodes FindNodes(TNod& pref) {
  TPrefNodes n;
  n.graph = pref.PropertyNode(kPrefPropGraph);
  n.work_area = pref.PropertyNode(kPrefPropScSize);
  if (TNodProcess* process = ProcessNode()) {
    n.keys_box = BooleanNode(process->PropertyNode(kProcFolderEKey));
    n.emulation = process->PropertyNode(kProcOptVumoNet);
    n.vid_crlf = process->PropertyNode(kProcOptVNTrsIILF);
    n.option4 = process->PropertyNode(kProcOptSIATransInUser);
    n.led = process->PropertyNode(kProcOptReverseLedDI);
    if (TNod* ress = process->PropertyNode(kProcFolderRess))
      n.legend_count = ress->PropertyNode(kResourcesLegendCount);
  }
  if (TNodSystem* system = SystemNode())
    if (TNod* hard = system->PropertyNode(kSysChildHard))
      n.monitoring = hard->PropertyNode(kHardMonitoring);
  if (TNodGUISkin* skin = ActiveSkin()) n.menu_width = skin->PropertyNode(kSkinRightPanelWidth);
  return n;
}

// Accepts null and answers false for it, so callers can pass the result of a failed lookup and use
// the pointer freely once this returned true.
bool MayEditNode(const THTMLBuffer& page, const TNod* node) {
  return node != nullptr && page_access::MaySet(page, *node);
}

// Applies the posted fields that name a node of the page; true when one of
// them (or the full-screen choice) changed something.
bool ApplyPost(TNod& pref, THTMLBuffer& page) {
  const TPrefNodes nodes = FindNodes(pref);
  const std::vector<TNod*> all = nodes.All();
  bool full_screen_form = false, full_screen = false, applied = false;
  std::string name, value;
  // The posted body is read from the page buffer as name and value pairs, so reading starts at its
  // beginning; the buffer must not be cleared before this loop is done.
  page.Seek(0);
  while (page.NextPair(name, value)) {
    // The session token travels among the fields but names no setting.
    if (name == kSessionTokenKey) continue;
    const uint8_t code = THTMLBuffer::CommandOfKey(name);
    if (code == kCmdFullScreen) {
      // The hidden field marks that the form offered the full-screen choice. A browser sends
      // nothing for an unticked box, so without this mark "unticked" could not be told from "not
      // on the form".
      full_screen_form = true;
      continue;
    }
    if (code == kCmdClearBanner || code == kCmdClearPicture30) {
      TNodGUISkin* skin = ActiveSkin();
      TNod* picture = skin != nullptr ? skin->PropertyNode(code == kCmdClearBanner ? kSkinBanner
                                                                                  : kSkinPicture30)
                                      : nullptr;
      if (MayEditNode(page, picture)) {
        // A blob value made from no buffer takes the picture away.
        TVODRecord empty;
        MakeValueBLOB(empty, nullptr);
        // The setter stands left of the "or" on purpose: the other way round, an earlier change
        // would short-circuit it and the picture would stay.
        applied = picture->SetValueIfSettable(empty) || applied;
      }
      continue;
    }
    if (name == kFullScreenBox) {
      full_screen = value == "1";
      continue;
    }
    // The posted name is compared with the paths of the page's own nodes instead of being looked
    // up in the tree, so a field naming some other node has no effect.
    for (TNod* node : all) {
      if (node == nullptr || node->FullPath() != name || !MayEditNode(page, node)) continue;
      TVODRecord rec;
      MakeValueString(rec, value);
      if (node->SetValueIfSettable(rec)) applied = true;
      break;
    }
  }
  page.Seek(0);
  TNodGUI* gui = GUINode();
  // Decided after the loop, since the mark and the box are separate fields and may come in either
  // order. Mark without box gives an empty wanted text: a node holding "SYN" is then emptied and
  // counts as changed, while one already empty is left alone.
  if (full_screen_form && gui != nullptr && MayEditNode(page, gui)) {
    const std::string wanted = full_screen ? std::string(kFullScreenValue) : std::string();
    if (gui->AsText() != wanted) {
      gui->SetText(wanted);
      applied = true;
    }
  }
  return applied;
}

// The uploaded banner picture becomes the active skin's title picture.
bool TakeBanner(THTMLBuffer& page) {
  TNodGUISkin* skin = ActiveSkin();
  TNod* banner = skin != nullptr ? skin->PropertyNode(kSkinBanner) : nullptr;
  // The right is checked before the upload is taken out of the page; the check also covers a
  // missing skin or banner property.
  if (!MayEditNode(page, banner)) return false;
  std::string file_name;
  std::unique_ptr<TBuffer> upload = page.ExtractUpload(file_name);
  // Content decides, not the file name: the name filled in by ExtractUpload is not looked at.
  if (upload == nullptr || !LooksLikePicture(upload->View())) return false;
  TVODRecord rec;
  // The upload stays owned by this function until it returns, so the buffer is still alive while
  // the banner takes the value.
  MakeValueBLOB(rec, upload.get());
  return banner->SetValueIfSettable(rec);
}

// Writes a list bound to the node, or just the caption of the current value when the user may not
// edit. A value outside the items gets an extra chosen option: a menu width of 220 beside 180, 250
// and 300 appears as "220px". Without it the browser would preselect the first entry, and saving
// any other field would overwrite the width. The read-only form writes nothing for such a value.
void WriteSelect(THTMLBuffer& page, TNod* node, const std::vector<std::pair<int, std::string>>& items,
                 bool editable) {
  const int value = node->AsLong();
  if (!editable) {
    for (const auto& [v, caption] : items)
      if (v == value) page.WriteLabel(caption, false, true);
    return;
  }
  page.BeginSelect(1, 0, false, {}, false, node->FullPath());
  bool listed = false;
  for (const auto& [v, caption] : items) {
    page.WriteOption(IntToText(v), caption, {}, v == value);
    listed = listed || v == value;
  }
  // A value set elsewhere stays choosable.
  if (!listed) page.WriteOption(IntToText(value), IntToText(value) + "px", {}, true);
  page.EndSelect();
}

// A null node writes no row, so callers need not test for it. A node the user may not set still
// shows its state, with the box told that it is not editable.
void WriteCheckRow(THTMLBuffer& page, std::string_view label, TNod* node) {
  if (node == nullptr) return;
  page.BeginLabelRow(label, 0);
  page.WriteCheckBox(node->FullPath(), {}, MayEditNode(page, node), node->AsBoolean());
  page.EndLabelRow();
}

void WriteBannerForm(TNod& pref, THTMLBuffer& page) {
  page.WriteUploadForm(0, &pref, kPrefTabBannerUpload, {}, 320, true, kCmdUpload, kTextInitialize,
                       0, 0);
}

// Writes the whole page from the current node values. The right is asked again for every editable
// field, since a user may reach the edit level of the page without reaching that of each node.
void WritePage(TNod& pref, THTMLBuffer& page, bool editable, bool changed) {
  const TPrefNodes n = FindNodes(pref);
  page.BeginPage(Text(kTextPreferences), 18, false, 3);
  // The title frame shows the banner and the skin: it follows a change.
  if (changed) page.AddOnLoadLine("VUMO.H.reload(parent.WTitle);");
  page.WriteMarkup("<form method=\"post\" action=\"" +
                   HtmlAttrEscapeRaw(page.NodURL(&pref, 0, {})) + "\">");
  page.WriteSessionTokenInput();
  page.BeginFieldset(Text(kTextPreferences), 0);
  page.BeginFormTable(250, 0);
  WriteCheckRow(page, Text(kTextKeysBox), n.keys_box);
  if (n.graph != nullptr) {
    page.BeginLabelRow(Text(kTextGraphKind), 0);
    // Entry 0 has an empty caption, so a graph property holding 0 shows as a blank choice rather
    // than as an unlisted number.
    WriteSelect(page, n.graph,
                {{0, ""}, {1, Text(kTextActiveX)}, {2, Text(kTextBrixGraphX)}, {3, Text(kTextHtml5)}},
                MayEditNode(page, n.graph));
    page.EndLabelRow();
  }
  page.WriteSectionRow(Text(kTextVumoNet));
  WriteCheckRow(page, Text(kTextEmulation), n.emulation);
  if (n.legend_count != nullptr) {
    page.BeginLabelRow(Text(kTextLegendCount), 0);
    page.WriteNodValue(n.legend_count, MayEditNode(page, n.legend_count), 5);
    page.EndLabelRow();
  }
  page.WriteSectionRow(Text(kTextNetwork));
  WriteCheckRow(page, Text(kTextMonitoring), n.monitoring);
  WriteCheckRow(page, Text(kTextVidUZCrLf), n.vid_crlf);
  if (n.option4 != nullptr) WriteCheckRow(page, Text(kTextSIATransInUsers), n.option4);
  page.WriteSectionRow(Text(kTextLedSection));
  WriteCheckRow(page, Text(kTextLedOnClosed), n.led);
  page.EndTable();
  page.EndFieldset();

  page.BeginFieldset(Text(kTextBrowser), 0);
  page.BeginFormTable(250, 0);
  if (n.work_area != nullptr) {
    page.BeginLabelRow(Text(kTextWorkArea), 0);
    std::vector<std::pair<int, std::string>> sizes;
    for (int i = 0; i < 4; ++i) sizes.emplace_back(i, Text(kTextWorkAreaSizes[i]));
    WriteSelect(page, n.work_area, sizes, MayEditNode(page, n.work_area));
    page.EndLabelRow();
  }
  if (TNodGUI* gui = GUINode()) {
    page.WriteTextRow(Text(kTextDefaultPage), GUIHomePath());
    page.BeginLabelRow(Text(kTextFullScreen), 0);
    const bool may = MayEditNode(page, gui);
    // Written only with the edit right, so a form with a read-only box does not claim to carry the
    // full-screen choice.
    if (may)
      page.WriteMarkup("<input type=\"hidden\" name=\"" + THTMLBuffer::ButtonKey(kCmdFullScreen) +
                       "\" value=\"1\">");
    page.WriteCheckBox(kFullScreenBox, {}, may, gui->AsText() == kFullScreenValue);
    page.EndLabelRow();
  }
  if (n.menu_width != nullptr) {
    page.BeginLabelRow(Text(kTextMenuWidth), 0);
    WriteSelect(page, n.menu_width,
                {{180, Text(kTextLittle)}, {250, Text(kTextMedium)}, {300, Text(kTextBig)}},
                MayEditNode(page, n.menu_width));
    page.EndLabelRow();
  }
  // Depends on the right to the page, not to its fields: the button can stand below some fields
  // that are read-only.
  if (editable) page.WriteButtonRow({}, Text(kTextRecord), 0, kCmdRecord);
  page.EndTable();
  page.EndFieldset();
  page.WriteMarkup("</form>");
  // The banner part comes after the closing form tag and in a frame of its own, because HTML forms
  // cannot be nested and the file needs its own upload form.
  TNodGUISkin* skin = ActiveSkin();
  TNod* banner = skin != nullptr ? skin->PropertyNode(kSkinBanner) : nullptr;
  if (MayEditNode(page, banner)) {
    page.BeginFormTable(250, 0);
    page.BeginLabelRow(Text(kTextBanner), 0);
    HtmlIFrame(page, "PrefBanner", "PrefBanner", NodPathURL(page, &pref, kPrefTabBannerForm), false,
               true, 0, 40, 700);
    page.EndLabelRow();
    page.EndTable();
  }
  page.EndPage();
}

}  // namespace

// Compares the leading bytes only; the rest of the picture is not examined. Short or empty input
// is fine: substr clips to what is there, so the two bytes FF D8 differ from the three-byte JPEG
// mark and give false.
bool LooksLikePicture(std::string_view b) {
  auto starts = [b](std::string_view head) { return b.substr(0, head.size()) == head; };
  return starts("GIF87a") || starts("GIF89a") || starts("\x89PNG\r\n\x1a\n") ||
         starts("\xFF\xD8\xFF");
}

// Entry point for the class's page. Without the view right the answer is an empty buffer; without
// the change right a post is ignored and the page is shown as for a plain request.
void WritePreferencesPage(TNod& node, THTMLBuffer& page) {
  if (!page_access::MayView(page, node)) {
    page.Clear();
    return;
  }
  const bool editable = page_access::MayChange(page, node);
  int tab = page.Arg;
  bool changed = false;
  if (editable && page_access::IsGenuinePost(page)) {
    if (tab == kPrefTabBannerUpload)
      changed = TakeBanner(page);
    else
      changed = ApplyPost(node, page);
  }
  // From here on the buffer holds the answer. Clearing it earlier would lose the posted fields and
  // the upload that the steps above read.
  page.Clear();
  page.PageNode = &node;
  page.CanEdit = editable;
  // Tab 10 is the small page inside the banner frame; a user without the change right gets it
  // without the form.
  if (tab == kPrefTabBannerForm) {
    if (editable) WriteBannerForm(node, page);
    page.EndPage();
    return;
  }
  // An upload arrives with tab 9. Going back to 0 makes the answer the ordinary page, not a repeat
  // of the upload tab.
  page.Arg = 0;
  WritePage(node, page, editable, changed);
}

void RegisterPreferencesPage() {
  RegisterNodePage(TNodSystemPreferences::StaticClass(), &WritePreferencesPage);
}
