// The schematic page of a resource (the page of its "View"): the frame of
// two IFRAMEs, the read-only view with live pin values, the editor that
// posts the drawing, the trees of function classes and resources to drag
// from, and the live labels page.
#include <algorithm>
#include <string>
#include <vector>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "logic/blocks/fnct_base.h"
#include "resources/ress_base.h"
#include "resources/models/ress_model.h"
#include "resources/ress_folder.h"
#include "synoptics/actors/actor_ids.h"
#include "synoptics/editor/editor_ids.h"
#include "synoptics/editor/editor_common.h"
#include "synoptics/editor/schema_text.h"
#include "synoptics/editor/schematic_trace.h"
#include "synoptics/editor/schematic_view.h"
#include "synoptics/pages/synoptic_page.h"
#include "tree/core/class_registry.h"
#include "tree/core/root.h"
#include "tree/values/pins.h"
#include "web/gui/gui_menu.h"
#include "web/gui/gui_node.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_frame.h"
#include "web/toolkit/html_text.h"
#include "web/toolkit/html_tree.h"

namespace {

constexpr int kHeadKind = 3;
// The high byte chooses the page: 0x100 the view, 0x200 the editor, 0x300 the trees. Masking with
// 0xFF0F drops the digit in the middle, so 0x202 and 0x212 both count as the editor's variant and
// differ only in the tree offered beside it.
constexpr int32_t kArgView = 0x100;
constexpr int32_t kArgEdit = 0x200;
constexpr int32_t kArgEditOpen = 0x201;
constexpr int32_t kArgEditVariant = 0x202;
constexpr int32_t kArgEditTrace = 0x203;
constexpr int32_t kArgEditVariantFnct = 0x212;
constexpr int32_t kArgTreeFnct = 0x301;
constexpr int32_t kArgTreeRess = 0x302;
// The two values from 0x1000 on lie outside the page families found by masking with 0xFF00, so
// HtmlPage has to test them first.
constexpr int32_t kArgLabels = 0x1000;
// A resource dropped on the editor (see WriteDroppedResourcePage).
constexpr int32_t kArgDropped = 0x1001;
constexpr uint8_t kButtonPathKind = 6;
constexpr uint8_t kButtonBack = 19;
constexpr uint32_t kPicConception = 387257;
constexpr uint32_t kPicPathKind = 360076;
constexpr uint32_t kPicGridEdit = 358544;
constexpr uint32_t kPicGridColumn = 359765;
constexpr uint32_t kPicGroup = 4272;
constexpr uint32_t kPicTraceDigital = 2214237;
constexpr uint32_t kPicAddTrace = 13694;
constexpr uint32_t kPicCreateModel = 360142;
constexpr int32_t kArgModelCreate = 1;
constexpr size_t kClassTableMax = 100;

// Calls of the side panel's slides: "MyCh." + the call, when the panel
// (the frame "WChoice" of the frameset) is there.
const std::string kChoiceGuard =
    "var MyCh=null;try{MyCh=WAbsMainFrame().WChoice;}catch(e){}if(MyCh&&MyCh.WMSlideAddGroup)MyCh.";

using editor_common::Bit;
using editor_common::Text;

struct TRoutePicture {
  std::string_view code;
  uint32_t picture;
};
// Some codes share a picture, as 4098 and 4104 do. A code without a row is returned unchanged by
// the script function made from this table.
constexpr TRoutePicture kRoutePictures[] = {
    {"0", 358544},  {"1", 358604},  {"2", 358675},  {"3", 358746},      {"4", 358807},
    {"5", 358878},  {"6", 358940},  {"7", 358998},  {"8", 359061},      {"9", 359132},
    {"10", 359193}, {"11", 359250}, {"12", 359311}, {"13", 359370},     {"14", 359433},
    {"15", 359493}, {"16", 359556}, {"64", 359619}, {"4098", 358469},   {"4104", 358469},
    {"8192", 359765}, {"32776", 359688}, {"65536", 360076}, {"Select", 359827}};

// The function classes of the palette, by group then label.
struct TFnctClassEntry {
  int32_t ClassId;
  uint32_t Label;
  // 0 for a class without a row in the catalogue; such classes sort last, under a group with no
  // caption.
  uint32_t Group;
  uint32_t Icon;
};

// Built on the first call and kept; callers may hold the reference, because a filled table is not
// changed again. Labels and groups are stored as text ids and looked up when they are written.
const std::vector<TFnctClassEntry>& FnctClassTable() {
  static std::vector<TFnctClassEntry> table;
  if (!table.empty()) return table;
  // Ids from 1 to 1024 are tried in turn until 100 classes are found, and TNodFnct itself is left
  // out as the common base.
  for (int32_t id = 1; id <= 1024 && table.size() < kClassTableMax; ++id) {
    const TNodClass& cls = NodClassByID(id);
    if (!cls.InheritsFrom(TNodFnct::StaticClass()) || &cls == &TNodFnct::StaticClass()) continue;
    const TFnctCatalogueRow* row = FnctCatalogueRow(id);
    table.push_back({id, cls.Descriptor().Label, row != nullptr ? row->Family : 0,
                     cls.Descriptor().Icon});
  }
  // Sorting by group brings the classes of one group together, so that WriteTreePage can begin a
  // new branch whenever the group id changes. Equal labels keep the order of their ids, because
  // the sort is stable.
  std::stable_sort(table.begin(), table.end(), [](const TFnctClassEntry& a, const TFnctClassEntry& b) {
    // Classes outside the catalogue come after every named group.
    if ((a.Group == 0) != (b.Group == 0)) return b.Group == 0;
    // Compare codes: kCompareSmaller when the first text comes first.
    const int g = CompareTextLocale(GetLangText(a.Group), GetLangText(b.Group));
    if (g != kCompareEqual) return g == kCompareSmaller;
    return CompareTextLocale(GetLangText(a.Label), GetLangText(b.Label)) == kCompareSmaller;
  });
  return table;
}

// What a new block of a class shows before it is made: its size, pictures
// and pins (taken once from a block made in a root of its own), so that a
// block dropped from the palette can be wired before the drawing is posted.
struct TFnctClassTemplate {
  int32_t ClassId;
  // Four picture ids, each followed by "|": the three of the view's record and the block's own
  // icon.
  std::string Pictures;
  int16_t Width;
  int16_t Height;
  std::string IO;
  uint32_t Label;
};

const std::vector<TFnctClassTemplate>& FnctClassTemplates() {
  static std::vector<TFnctClassTemplate> templates;
  // Set before the work starts, so when the root cannot be made the list stays empty and later
  // calls do not try again. The empty list alone could not tell that case from the first call.
  static bool made = false;
  if (made) return templates;
  made = true;
  TNodRootPtr temp(static_cast<TNodRoot*>(TNod::Create(TNodRoot::StaticClass(), ":", nullptr)));
  if (!temp) return templates;
  for (const TFnctClassEntry& e : FnctClassTable()) {
    // The blocks can share one name, because the one before has been freed by then. A block
    // without a view is freed without leaving a template.
    TNod* block = TNod::Create(NodClassByID(e.ClassId), "F0001", temp.get());
    auto* view = block != nullptr ? NodCast<TNodView>(block->PropertyNode(1)) : nullptr;
    if (view != nullptr) {
      TViewIconRecord rec;
      view->IconRecord(rec);
      const std::string pictures = IntToText(rec.Picture) + "|" + IntToText(rec.Picture2) + "|" +
                                   IntToText(rec.Picture3) + "|" + IntToText(block->IconID()) + "|";
      templates.push_back({e.ClassId, pictures, rec.Width, rec.Height, view->IOText(*view), rec.LabelId});
    }
    TNod::Free(block);
  }
  return templates;
}

void WriteClassTemplates(THTMLBuffer& page) {
  page.AddScriptBlockLine("gClassIO={};");
  // Each class becomes one array under its id: pictures, width, height, pins, the label with "|t>"
  // in front, and the bare label. The elements have no names, so their order is the format.
  for (const TFnctClassTemplate& t : FnctClassTemplates()) {
    const std::string label = t.Label > 0 ? "|t>" + std::string(GetLangText(t.Label)) : std::string();
    page.AddScriptBlockLine("gClassIO[" + IntToText(t.ClassId) + "]=[\"" + JSEscape(t.Pictures, false) +
                            "\"," + IntToText(t.Width) + "," + IntToText(t.Height) + ",\"" + t.IO +
                            "\",\"" + JSEscape(label, false) + "\",\"" +
                            JSEscape(GetLangText(t.Label), false) + "\"];");
  }
}

void WriteTreePage(TNodViewRess& view, THTMLBuffer& page, int32_t arg) {
  page.Clear();
  page.BeginPage("", 0, false, kHeadKind);
  page.NeedScripts(kFeatureDrag);
  auto* tree = new THTMLTree(&page, &view, nullptr, "", "", false, true);
  tree->KeyPrefix = "RESS";
  if (arg == kArgTreeRess) {
    if (TNod* folder = TNodFolderRessource::Instance())
      tree->AddNodBranch(nullptr, folder, true, nullptr, nullptr, nullptr, nullptr, nullptr,
                         TNodRess::StaticClass(), nullptr);
  } else {
    TTreeItem* group = nullptr;
    uint32_t group_id = ~0u;
    for (const TFnctClassEntry& e : FnctClassTable()) {
      if (group == nullptr || e.Group != group_id) {
        group_id = e.Group;
        group = tree->AddItem(nullptr, e.Group != 0 ? GetLangText(e.Group) : "", "", kPicGroup,
                              false, false, "", 0);
      }
      tree->AddItem(group, GetLangText(e.Label), "", e.Icon, false, false, IntToText(e.ClassId), 0);
    }
  }
  tree->Render();
}

// Two frames, one above the other: the drawing, which starts as the read-only view, and a lower
// one that begins without an address. Both names come back in the script variables of
// WriteGridAndScripts, and the upper one's also in the title buttons of WriteViewPage, so they
// have to be changed together.
void WriteFramePage(TNodViewRess& view, THTMLBuffer& page) {
  page.Clear();
  page.BeginPage("", 0, false, kHeadKind);
  page.WriteMarkup("<TABLE width=100%  height=100% cellSpacing=\"0\" cellPadding=\"0\" border=\"0\">");
  page.WriteMarkup("<TR height=100% WPrint=\"H\"><TD>");
  HtmlIFrame(page, "IFViewSchema", "IFViewSchema", NodPathURL(page, &view, kArgView), false, false,
             0, -100, -100);
  page.WriteMarkup("</TD></TR><TR><TD>");
  HtmlIFrame(page, "IFViewParam", "IFViewParam", "", false, false, 0, 300, -100);
  page.WriteMarkup("</TD></TR></TABLE>");
}

// Writes what the view and the editor share. The grid is built in the browser by lines run on
// load, and script variables give its size and whether it may be edited. The order of the steps
// counts: grid, route table, objects, then the placing call, which is handed the first two.
void WriteGridAndScripts(TNodViewRess& view, THTMLBuffer& page, bool edit, const std::string& selected) {
  const int32_t w = TNodViewRess::GridWidth(), h = TNodViewRess::GridHeight();
  page.WriteMarkup(
      "<div id=\"DivTab\" ondragover=\"return fOnDragOver(event);\" "
      "style=\"top:30px;z-index:0;position:absolute\"></DIV>");
  const std::string back = edit ? "background-image:url(" + LibFileURL(kPicGridEdit) + ")"
                                : std::string("background:#FFFFFF");
  const std::string column = LibFileURL(kPicGridColumn);
  page.AddOnLoadLine("var MyHTML='<table cellSpacing=\"0\" cellPadding=\"0\" border=\"0\"><TR><TD style=\"" +
                     back + ";\">';");
  // 10 pixels per cell, the same as gCellDim below; the two must agree, or the table's size will
  // not fit its rows and columns.
  page.AddOnLoadLine("MyHTML+='<table id=\"GrilleTab\" cellSpacing=\"0\" cellPadding=\"0\" border=\"0\" "
                     "width=" + IntToText(w * 10) + " height=" + IntToText(h * 10) +
                     "  style=\"table-layout:fixed;\" OnDragOver=\"return fOnDragOver(event);\" "
                     "OnDrop=\"return fOnDrop(event);\"><colgroup>';");
  page.AddOnLoadLine("for (MyR=0;MyR<" + IntToText(h) +
                     ";MyR++){MyHTML+='<tr height=\"'+gCellDim+'px\">';");
  page.AddOnLoadLine("MyHTML+='<TD onclick=\"OnSelectObjHandler(event);\" style=\"width:10px;"
                     "background-image:url(" + column + ");\"></TD>';");
  // The first and the last cell of a row are written apart, so this loop makes w - 2 plain cells:
  // for a width of 100, MyC runs from 1 to 98. Only the two outer cells have the column picture
  // and a click handler.
  page.AddOnLoadLine("for (MyC=1;MyC<" + IntToText(w - 1) +
                     ";MyC++){MyHTML+='<TD style=\"width: 10px;\"></TD>';}");
  page.AddOnLoadLine("MyHTML+='<TD onclick=\"OnSelectObjHandler(event);\" style=\"background-image:url(" +
                     column + ");\"></TD>';");
  page.AddOnLoadLine("MyHTML+='</tr>';}");
  page.AddOnLoadLine("MyHTML+='</table></TD></TR></TABLE>';");
  page.AddOnLoadLine("MyDIV=document.getElementById(\"DivTab\");");
  page.AddOnLoadLine("if(MyDIV!=null){MyDIV.insertAdjacentHTML(\"beforeend\", MyHTML); }");
  page.AddHeadScriptFile(kFileRouteScript);
  page.NeedScripts(kFeatureDrag | kFeatureTools);
  page.AddHeadScriptFile(kFileSchemaScript);
  for (std::string_view line :
       {"gInBlocEdit=false;", "gIFrameSchemaName=\"IFViewSchema\";",
        "gIFrameParamName=\"IFViewParam\";", "gCellDim=10;"})
    page.AddScriptBlockLine(line);
  page.AddScriptBlockLine("gDataTabWidth=" + IntToText(w) + ";");
  page.AddScriptBlockLine("gDataTabHeigh=" + IntToText(h) + ";");
  // The places of the fields in a pin record, counted from 0. ParseObject in schema_text.cpp reads
  // a posted record by the same places, so a change to the order or the size must be made on both
  // sides.
  for (std::string_view line :
       {"gIORecordSize=7;", "gIOId=0;", "gIOPos=1;", "gIOType=2;", "gIOObjDest=3;", "gIdIoDest=4;",
        "gIOPublic=5;", "gIOLibelle=6;"})
    page.AddScriptBlockLine(line);
  page.AddScriptBlockLine(edit ? "gCanEdit=true;" : "gCanEdit=false;");
  page.AddScriptBlockLine("function WAttacheKeydown(){");
  page.AddScriptBlockLine("if (gCanEdit) { document.onkeydown=OnKeyPressed;}");
  page.AddScriptBlockLine("}");
  page.AddScriptBlockLine("WAttacheKeydown();");
  page.AddScriptBlockLine("gNodDest=\"Blob\";");
  page.AddScriptBlockLine("gSelectedObjId=\"" + JSEscape(selected, false) + "\";");
  // The live labels of the read-only view (our script loads them over the
  // grid).
  page.AddScriptBlockLine(
      "gLabelsURL=\"" + (edit ? std::string() : JSEscapeUrl(NodPathURL(page, &view, kArgLabels))) +
      "\";");
  page.AddScriptBlockLine("function WImageRefToZ4(TheImgRef){");
  page.AddScriptBlockLine("switch(String(TheImgRef)){");
  for (const TRoutePicture& r : kRoutePictures)
    page.AddScriptBlockLine("case \"" + std::string(r.code) + "\":return \"" + LibFileURL(r.picture) +
                            "\";");
  page.AddScriptBlockLine("default:return TheImgRef;");
  page.AddScriptBlockLine("}}");
  page.AddOnLoadLine("gGrilleTab=document.getElementById(\"GrilleTab\");");
  page.AddOnLoadLine("gRouteTab=new Array(gDataTabHeigh*gDataTabWidth);");
  page.AddOnLoadLine("for(MyPos=0;MyPos<gRouteTab.length;MyPos++) gRouteTab[MyPos]=\"\";");
  view.WriteAllObjects(page);
  page.AddOnLoadLine("WInitPlaceAllObjOnStart(gGrilleTab,gRouteTab);");
}

std::string FormTitle(TNod* owner) {
  return NodClassLabel(owner->Class()) + " \"" + owner->GetCaption() + "\"";
}

// The title buttons for editing appear only for a user with the right to edit. They load their
// page into the drawing's frame alone and leave the rest of the frameset in place.
void WriteViewPage(TNodViewRess& view, THTMLBuffer& page, int32_t arg) {
  TNod* owner = view.Owner();
  page.Clear();
  const std::string selected = view.RelativePath(owner);
  if (page.CanEdit) {
    page.AddTitleButton(kPicConception, Text(kTextResourceConception),
                        "VUMO.H.setUrl(top.WMain.IFViewSchema.document,'" +
                            JSEscapeUrl(NodPathURL(page, &view, kArgEditOpen)) + "');");
    TRessTraceSettings settings;
    if (auto* ress = NodCast<TNodRess>(owner); ress != nullptr && ress->TraceSettings(settings)) {
      // Adding changes the tree: the link carries the session's token.
      std::string url = NodPathURL(page, &view, kArgEditTrace);
      if (page.SessionId != 0) url += "?" + QueryPair(kSessionTokenKey, page.SessionToken());
      page.AddTitleButton(settings.Kind == 1 || settings.Kind == 2 ? kPicTraceDigital : kPicAddTrace,
                          Text(kTextAddTrace),
                          "VUMO.H.setUrl(top.WMain.IFViewSchema.document,'" + JSEscapeUrl(url) +
                              "');");
    }
  }
  // The side panel is there only inside the frameset.
  page.AddOnLoadLine(kChoiceGuard + SlideOpenScript("", "",
                                     JSEscape(Text((arg & 0xFF0F) == kArgEditVariant ? kTextSchemasList
                                                                                     : kTextActRessList),
                                              false)));
  page.ViewButtons = true;
  page.BeginForm(FormTitle(owner), owner->IconID(), false, true, Bit(kActionRefresh) | Bit(kActionBack),
                 arg, &view);
  WriteGridAndScripts(view, page, false, selected);
}

// Opens the models folder's page that makes a model of the owner.
void WriteCreateModelButton(THTMLBuffer& page, TNod& owner) {
  TNodFolderRessModel* models = TNodFolderRessModel::Instance();
  TNodFolderRessource* folder = TNodFolderRessource::Instance();
  // The owner is passed on by its path relative to the resource folder, so an owner outside that
  // folder gets no button.
  if (models == nullptr || folder == nullptr || !owner.IsWithin(folder)) return;
  const std::string url = NodPathURL(page, models, kArgModelCreate) + "?" +
                          QueryPair("NOD", folder->RelativePathTo(&owner));
  page.AddTitleButton(kPicCreateModel, Text(kTextCreateModel),
                      OpenSubWindowScript(JSEscapeUrl(url), "WMain", 750, 150, true, false));
}

void WriteEditPage(TNodViewRess& view, THTMLBuffer& page, int32_t arg, const std::string& selected) {
  TNod* owner = view.Owner();
  auto* ress = NodCast<TNodRess>(owner);
  page.Clear();
  bool may_delete = true;
  std::string caption;
  int32_t tree_arg = kArgTreeFnct;
  if ((arg & 0xFF0F) == kArgEditVariant) {
    caption = Text(kTextRessResources);
    tree_arg = arg == kArgEditVariantFnct ? kArgTreeFnct : kArgTreeRess;
  } else {
    caption = Text(kTextFunctions);
    page.AddTitleSubmitButton(kPicPathKind, Text(kTextPathKind), kButtonPathKind);
    if (ress != nullptr) {
      if (ress->IsFixed())
        may_delete = false;
      else
        page.SetKillConfNode(ress);
    }
  }
  if (owner != nullptr && !owner->IsFixed()) WriteCreateModelButton(page, *owner);
  page.AddOnLoadLine(kChoiceGuard +
                     SlideAddGroupScript("", JSEscape(caption, false), JSEscape(caption, false),
                                         JSEscapeUrl(NodPathURL(page, &view, tree_arg)), "true"));
  page.AddScriptLine(7, "WPackSyn();");
  uint64_t actions = Bit(kActionRefresh) | Bit(kActionCancel) | Bit(kActionEnable);
  if (may_delete) actions |= Bit(kActionDelete);
  page.BeginForm(FormTitle(owner), owner->IconID(), false, true, actions, arg, &view);
  // Empty when sent; its name is the one given to the script as gNodDest. On the way back HtmlPage
  // looks for the drawing in the whole posted body, not by this name.
  page.WriteMarkup("<input type=\"hidden\" name=\"Blob\" value=\"\">");
  WriteClassTemplates(page);
  page.AddScriptBlockLine("gDropURL=\"" + JSEscapeUrl(NodPathURL(page, &view, kArgDropped)) +
                          "\";");
  WriteGridAndScripts(view, page, true, selected);
}

}  // namespace

// The page reloads every 3 seconds. It holds the owner's state, when the owner is a resource, then
// the labels of the view's own pins and those of the blocks in the function folder. Without such a
// folder it ends after the view's own pins.
void TNodViewRess::WriteLabelsPage(THTMLBuffer& page) {
  page.Clear();
  page.RefreshSecs = 3;
  page.BeginPage("", 0, false, kHeadKind);
  // A top window is its own parent, so the addresses are equal when the page was opened outside
  // its frame; it then leaves for an empty address.
  page.AddOnLoadLine("if(self.document.URL==parent.document.URL){VUMO.H.setUrl(self,'');}");
  TNod* owner = Owner();
  auto* ress = NodCast<TNodRess>(owner);
  if (ress != nullptr) {
    page.WriteMarkup("\r<DIV style=\"cursor:none; font-size:10px; position:absolute; top:0; left:10px;\">");
    page.WriteLibImageHintId(ress->StatePictureId(), ress->StateTextId());
    page.WriteLabel(" " + Text(kTextStatus) + ": ", true, false);
    page.WriteLabel(ress->StatusValueText(), false, false);
    page.WriteMarkup("</DIV>");
  }
  WritePinLabels(page, *this);
  TNod* fnct = ress != nullptr ? ress->FnctFolder() : nullptr;
  if (fnct == nullptr) return;
  // Property 1 of a node is where this file looks for its view; a child that has none there is
  // passed over.
  for (TNod* c = fnct->FirstChild(); c != nullptr; c = c->NextSibling())
    if (auto* v = NodCast<TNodView>(c->PropertyNode(1))) v->WritePinLabels(page, *this);
}

// Answers a drop on the editor with a script that calls WDropObj in the parent page. When one of
// the conditions below fails, the page is begun but holds no such script.
void TNodViewRess::WriteDroppedResourcePage(THTMLBuffer& page) {
  page.Clear();
  page.BeginPage("", 0, false, kHeadKind);
  TNodFolderRessource* folder = TNodFolderRessource::Instance();
  std::string path;
  if (!page.CanEdit || folder == nullptr || !page.GetQueryParam("NOD", path) || path.empty()) return;
  // Another resource of the resource folder that the user may see.
  auto* other = NodCast<TNodRess>(folder->FindByPath(path));
  // A resource cannot be placed in its own drawing, and one above the user's level gets the same
  // empty answer as a path that leads nowhere.
  if (other == nullptr || other == Owner() || !other->IsWithin(folder) ||
      page.UserLevel < other->ViewLevel())
    return;
  if (auto* v = NodCast<TNodView>(other->PropertyNode(1)))
    v->WriteAddObjScriptAt(page, *this, v->X(), v->Y(), "parent.WDropObj");
}

// The argument decides the page, and the special values are tested before the general ones.
// Whatever belongs to none of them, such as 0, gets the frameset, whose upper frame then asks for
// this page again with kArgView. Requests that change something are handled before the page is
// written, so it shows the new state.
void TNodViewRess::HtmlPage(THTMLBuffer& page) {
  int32_t arg = page.Arg;
  if (arg == kArgDropped) {
    WriteDroppedResourcePage(page);
    return;
  }
  if (arg == kArgLabels) {
    WriteLabelsPage(page);
    return;
  }
  if (arg >= 768 && arg <= kArgTreeRess) {
    WriteTreePage(*this, page, arg);
    return;
  }
  if ((arg & 0xFF00) != kArgView && (arg & 0xFF00) != kArgEdit) {
    WriteFramePage(*this, page);
    return;
  }
  TNod* owner = Owner();
  if (arg == kArgView && page.HasPostedValues()) {
    if (page.LastCommand() == kButtonBack) {
      page.Clear();
      page.BeginPage("", 0, false, kHeadKind);
      LoadChoiceScript(page, TNodFolderRessource::Instance(), owner->Parent());
      return;
    }
    if (page.PageCommand >= 1 && page.PageCommand <= 4 && owner->IsA(TNodRess::StaticClass())) {
      const TNodClass& cls = TNodRess::StaticClass();
      TNod* target = nullptr;
      switch (page.PageCommand) {
        case 1: target = owner->FirstSiblingOfClass(cls); break;
        case 2: target = owner->PrevSiblingOfClass(cls); break;
        case 3: target = owner->NextSiblingOfClass(cls); break;
        default: target = owner->LastSiblingOfClass(cls); break;
      }
      // At either end of the row there is no other resource to go to; the request then falls
      // through and the same view is written again.
      if (target != nullptr && target != owner) {
        if (TNod* v = target->PropertyNode(1)) {
          page.Clear();
          page.WriteRedirect(v, arg, page.QueryText);
          return;
        }
      }
    }
  }
  if (arg == kArgEditTrace) {
    // A trace block is added for an editor whose link carried the token.
    auto* ress = NodCast<TNodRess>(owner);
    if (ress != nullptr && page.CanEdit && SynopticClickAllowed(page)) AddResourceTrace(*ress);
    // The token goes out of the query and the argument becomes the plain editor's, so that what is
    // written below does not repeat the adding.
    page.DeleteQueryParam(kSessionTokenKey);
    arg = kArgEdit;
  }
  // A user without the right to edit gets the view instead. This also keeps a posted drawing from
  // reaching ApplySchema, which is called further down, under the editor's arguments only.
  if ((arg & 0xFF00) == kArgEdit && !page.CanEdit) arg = kArgView;
  page.Arg = arg;
  if (arg == kArgView) {
    WriteViewPage(*this, page, arg);
    return;
  }
  // Starts as the owner's own path, is handed to ApplySchema along with a posted drawing, and then
  // becomes gSelectedObjId in the editor's script.
  std::string selected = RelativePath(owner);
  // Only these two arguments take in a posted drawing; with 0x202 or 0x212 the posted values are
  // not read here and the editor is simply written again.
  if ((arg == kArgEdit || arg == kArgEditOpen) && page.HasPostedValues()) {
    // The tags of the drawing arrive percent-encoded in a form body, so all of it is decoded
    // before the parser searches it.
    const std::string body = UrlDecodeForm(page.View());
    std::vector<TSchemaObject> objects;
    std::string why;
    // A drawing that did not arrive whole changes nothing (see
    // schema_text.h); the commands of the form still count.
    if (ParseSchemaText(body, objects, why)) ApplySchema(objects, selected);
    uint8_t last = 0, code = 0;
    std::string value;
    page.Seek(0);
    while (page.NextCommand(value, 255, code)) {
      if (code == kButtonPathKind) NodToggleLinkForm(owner);
      // Either command ends the editing: a drawing that arrived whole has been applied by now, and
      // the view is shown in place of the editor. Other codes leave last at 0, and the editor is
      // written again.
      if (code == kButtonPathKind || code == 12) last = code;
    }
    if (last != 0) {
      page.Arg = kArgView;
      WriteViewPage(*this, page, kArgView);
      return;
    }
  }
  WriteEditPage(*this, page, arg, selected);
}
