/*
 * Serves the page of the graph folder and keeps its menu entries. A request first has its changes
 * applied (posted trace ids, then actions on a preparation, then a new preparation), and only then
 * is one view written, chosen by page.Arg, which the actions may have rewritten. The graph mode
 * decides both what the graph view draws and whether the generator entry is in the menu. The
 * folder enters itself in g_folder when it is created, and the hook on mode changes finds it
 * there.
 */
#include "trends/graphs/graph_folder.h"

#include <iterator>
#include <memory>

#include "kernel/lib/clock.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "resources/ress_folder.h"
#include "tree/core/class_registry.h"
#include "tree/core/root.h"
#include "tree/system/standard_classes.h"
#include "tree/system/system_children.h"
#include "tree/values/typed_props.h"
#include "trends/graphs/graph_edit_rights.h"
#include "trends/graphs/grapher_service.h"
#include "trends/graphs/graph_prep.h"
#include "trends/graphs/graph_texts.h"
#include "trends/graphs/trend_graph.h"
#include "trends/traces/trace_blocks.h"
#include "web/gui/gui_menu.h"
#include "web/toolkit/html_frame.h"
#include "web/toolkit/html_text.h"
#include "web/toolkit/page_access.h"

BRIXY_NOD_CLASS_DEFINE(TNodPropGridPrefGraph, TNodPropGridPref)
BRIXY_NOD_CLASS_DEFINE(TNodGraphFolder, TNodFolder)

namespace {

// Set on kActCreate and cleared on kActRelease, so it is null before the folder exists and after
// it is gone; callers have to test it.
TNodGraphFolder* g_folder = nullptr;

constexpr uint32_t kTextBrixGraphX = 129125;
constexpr uint32_t kTextPrefTraces = 129137;
constexpr uint32_t kTextGraphic = 9185;
constexpr uint32_t kTextGraphGenerator = 9129;
constexpr uint32_t kPicFolder = 4272;
constexpr uint16_t kMenuTop1 = 0x0100;
constexpr uint16_t kMenuTop2 = 0x0200;
constexpr int32_t kTraceGraphWidth = 670;
constexpr int32_t kTraceGraphHeight = 500;

struct TColumnDef {
  const char* Key;
  uint32_t Caption;
};
// Indexed by the kGFCol values, so the order of the rows must follow that enum. Entry 0 is a
// filler because the kinds start at 1: kGFColCount is 8 and finds "cNbStep".
constexpr TColumnDef kColumns[kGFColumnKinds] = {
    {"", 0},
    {"cIconTra", 129405},
    {"cIconVal", 129296},
    {"cIconRess", 129149},
    {"cRessource", 8654},
    {"cRLegend", 6981},
    {"cRessNum", 163745},
    {"cKind", 9458},
    {"cNbStep", 129653},
    {"cLastPas", 129542},
    {"cREquipment", 15117},
    {"cRZone", 14954},
};

void RegisterGraphFolderMenuEntries(TNod& node) {
  RegisterGUIMenuItem(kMenuTop1, 1, 0, int32_t(kTextHistories), &node, kGraphFolderArgTraces,
                      false, nullptr);
  RegisterGUIMenuItem(kMenuTop1, 1, 0, int32_t(kTextGraphic), &node, kGraphFolderArgPreps, false,
                      nullptr);
  // The generator entry depends on the graph mode and may come and go later, so it is left to the
  // method that remembers its id.
  if (auto* folder = NodCast<TNodGraphFolder>(&node)) folder->UpdateGrapherMenu();
  RegisterGUIMenuItem(kMenuTop2, 3, 0, int32_t(kTextGraphic), &node,
                      kGraphFolderArgPrepsManaged, false, nullptr);
}

}  // namespace

int GraphMode() {
  const int kind = WebPreferences().GraphKind;
  return kind == 0 ? 3 : kind;
}

// Folds every mode but 4 into 3, so callers have just two cases to handle: a preference of 0, 1, 2
// or 3 gives 3, and 4 gives 4.
int GraphPageMode() { return GraphMode() == 4 ? 4 : 3; }

// ---------------------------------------------------------------------------
// TNodPropGridPrefGraph

std::string TNodPropGridPrefGraph::PrefColumnKey(int n) const {
  // Numbers outside 0 to 11 give an empty key instead of reading past the table; 0 gives the empty
  // key of the filler row.
  return n >= 0 && n < kGFColumnKinds ? std::string(kColumns[n].Key) : std::string();
}

uint32_t TNodPropGridPrefGraph::PrefColumnCaption(int n) const {
  return n >= 0 && n < kGFColumnKinds ? kColumns[n].Caption : 0;
}

void TNodPropGridPrefGraph::Action(int action) {
  TNodPropGridPref::Action(action);
  if (action != kActCreate) return;
  // The catalogue covers all kinds, while the loop places only 1 to 9, each at the place of its
  // own number. Equipment (10) and zone (11) get no place here.
  SetPrefCatalogue(kGFColumnKinds);
  SetPrefSlots(kGFColumnKinds);
  for (int place = 1; place <= 9; ++place) SetPrefColumn(place, place);
}

// ---------------------------------------------------------------------------
// TNodGraphFolder

TNodGraphFolder* GraphFolder() { return g_folder; }

void TNodGraphFolder::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtNone, 0, kPicFolder, kTextGraphic);
}

void TNodGraphFolder::Action(int action) {
  TNodFolder::Action(action);
  switch (action) {
    case kActCreate:
      g_folder = this;
      DeclareProperty(kPropBrixGraphX, TNodPropBoolean::StaticClass(), kPropFlagsStored,
                      kTextBrixGraphX);
      DeclareProperty(kPropPrefTraces, TNodPropGridPrefGraph::StaticClass(), kPropFlagsStored,
                      kTextPrefTraces);
      break;
    case kActRelease:
      // The test keeps the release of one folder from clearing the pointer when another folder has
      // since taken its place.
      if (g_folder == this) g_folder = nullptr;
      break;
    default: break;
  }
}

TNodPropGridPref* TNodGraphFolder::TracePrefs() const {
  return NodCast<TNodPropGridPref>(PropertyNode(kPropPrefTraces));
}

// Can be called repeatedly: it ends with no entry in mode 4 and with one in the other modes,
// whatever the state before.
void TNodGraphFolder::UpdateGrapherMenu() {
  if (GraphMode() == 4) {
    if (grapher_menu_ != 0) FreeGUIMenuItem(grapher_menu_);
    // Zero means that no entry is held. Without this reset a later switch back to another mode
    // would start from a stale id.
    grapher_menu_ = 0;
    return;
  }
  // A remembered id alone is not enough, as the entry behind it may be gone; it is looked up, and
  // only a living entry prevents a new registration.
  if (grapher_menu_ != 0 && GUIMenuItemById(grapher_menu_) != nullptr) return;
  grapher_menu_ = RegisterGUIMenuItem(kMenuTop1, 1, 0, int32_t(kTextGraphGenerator), this,
                                      kGraphFolderArgGraph, false, nullptr);
}

// Names come from UniqueChildName, so the first two are PREP1 and PREP2. The result is null when
// no child could be added, and callers that use it must test for that.
TNodGrphPrep* TNodGraphFolder::NewPrep(std::string_view label) {
  auto* prep = NodCast<TNodGrphPrep>(
      AddChild(TNodGrphPrep::StaticClass(), UniqueChildName("PREP"), true));
  if (prep == nullptr) return nullptr;
  prep->SetPublic(true);
  prep->SetChildText(TNodGrphPrep::kPropLabel, label);
  return prep;
}

void TNodGraphFolder::RenderTraceGraph(THTMLBuffer& page, TNod* block, int32_t width,
                                       std::string_view extra_query, bool legend, bool navigation,
                                       int32_t height) {
  auto* trace = NodCast<TNodFnctTrace>(block);
  // A null block or a node of another class leaves the page as it was.
  if (trace == nullptr) return;
  auto graph =
      std::make_unique<THTMLCtrlGrphHTML>(&page, this, nullptr, nullptr, width, height, LocalNow(),
                                          1, "#FFFFFF", 10, legend, navigation);
  TrackDescriptor d;
  // Any trace that is not digital is drawn as analog.
  d.Kind = trace->Kind() == kTraceKindDigital ? kTrackDigital : kTrackAnalog;
  d.Path = trace->FullPath();
  // At most the first 31 bytes of the title are used as the label.
  d.Label = trace->Title().substr(0, 31);
  d.Unit = trace->UnitText();
  d.Colour = 0;
  d.Stroke = 1;
  graph->SetExtraQuery(extra_query);
  graph->AddTrace(d);
  graph->Render();
}

// Moves, deletions and copies of the preparation named by "ITEM": moves and
// copies come by links that carry the session's token, a deletion only from
// a posted form with it.
bool TNodGraphFolder::ApplyPrepActions(THTMLBuffer& page) {
  auto* item = NodCast<TNodGrphPrep>(page.ItemNod(TNodGrphPrep::StaticClass()));
  // Only a direct child of this folder is accepted, so a link cannot act on a preparation kept
  // elsewhere. The false result leaves page.Arg alone, and HtmlPage then handles the request as an
  // ordinary view.
  if (item == nullptr || item->Parent() != this || page.Arg < 4 || page.Arg > 7) return false;
  const bool genuine =
      page.Arg == 6 ? page_access::IsGenuinePost(page) : page_access::IsGenuineLink(page);
  if (MayChange(page, *this) && genuine) {
    switch (page.Arg) {
      case 4: item->MoveAmongSiblings(1); break;
      case 5: item->MoveAmongSiblings(2); break;
      case 6:
        item->DeleteLater(true);
        break;
      case 7: {
        const std::string caption = item->GetCaption();
        if (TNod* copy = item->Duplicate(UniqueChildName("PREP"))) {
          // The copy is told apart by its label and put right behind its source: copying "Boiler"
          // gives "Boiler+" as the next sibling.
          copy->SetChildText(TNodGrphPrep::kPropLabel, caption + "+");
          copy->MoveAfter(item);
        }
        break;
      }
    }
  }
  // Reached for refused actions too. A request with argument 7 but no token copies nothing and
  // still ends in the managed list, since page.Arg becomes 3.
  page.Arg = kGraphFolderArgPrepsManaged;
  page.TBuffer::Clear();
  return true;
}

void TNodGraphFolder::HtmlPage(THTMLBuffer& page) {
  // The posted Ids of the trace list, before anything reads the body on.
  if (page.Arg < kGraphFolderArgGraph || page.Arg > 7) ApplyTraceIds(page);
  // The result is not needed: an action that was handled has already set page.Arg to the managed
  // list, which the switch below then writes.
  ApplyPrepActions(page);
  if (page.LastCommand() == kGraphFolderButtonNewPrep && MayChange(page, *this) &&
      page_access::IsGenuinePost(page))
    NewPrep({});
  page.DropNod(nullptr);
  switch (page.Arg) {
    case kGraphFolderArgGraph: WriteGraphView(page); return;
    case kGraphFolderArgPreps: WritePrepList(page, false); return;
    // Users below level 3 who ask for the managed list get the plain one, without the links that
    // change something.
    case kGraphFolderArgPrepsManaged: WritePrepList(page, page.UserLevel >= 3); return;
    default: WriteTraceList(page); return;
  }
}

void TNodGraphFolder::WritePrepList(THTMLBuffer& page, bool managed) {
  const uint64_t actions = managed ? ActionBit(kActionRefresh) | ActionBit(kActionAdd) |
                                         ActionBit(kActionPrint)
                                   : ActionBit(kActionRefresh) | ActionBit(kActionPrint);
  WriteGraphFolderPrepGrid(page, *this, managed, actions);
}

void TNodGraphFolder::WriteTraceList(THTMLBuffer& page) {
  WriteGraphFolderTraceGrid(page, *this);
}

// Posted "C_" + 8 digits = a new Id of the trace block of that node id.
void TNodGraphFolder::ApplyTraceIds(THTMLBuffer& page) {
  if (!MayChange(page, *this) || !page_access::IsGenuinePost(page)) return;
  TNod* ress = TNodFolderRessource::Instance();
  if (ress == nullptr) return;
  std::string name, value;
  // NextPair reads on from the current position, so the scan has to start at the beginning of the
  // body.
  page.Seek(0);
  while (page.NextPair(name, value)) {
    uint16_t a = 0, b = 0;
    if (name.size() != 10 || name.compare(0, 2, "C_") != 0 || !ParseFieldKey(name, a, b)) continue;
    // The eight digits are read as two groups of four: "C_00123456" gives a = 12 and b = 3456,
    // hence node 12 * 10000 + 3456 = 123456.
    const int32_t id = int32_t(a) * 10000 + b;
    auto* block = NodCast<TNodFnctTrace>(ress->FindByID(id));
    const int32_t n = TextToIntLoose(value);
    // Skips nodes that are no trace block, numbers below 1 and ids that stay the same, so posting
    // the whole list back writes only the changed ones.
    if (block == nullptr || n < 1 || n == block->Id()) continue;
    TVODRecord rec;
    MakeValueLong(rec, n);
    block->SetProperty(TNodFnctTrace::kPropId, rec);
  }
}

void TNodGraphFolder::WriteGraphView(THTMLBuffer& page) {
  // The viewer controls of modes 1 and 2 run in no browser of today, and
  // their settings would show the session number: those modes show the
  // grapher, the HTML 5 form (trend_viewer.h).
  const int mode = GraphPageMode();
  if (mode == 3) {
    page.TBuffer::Clear();
    page.BeginPage({}, 0, false, 3);
    // In this mode "MoTRA" carries the web path of the trace, whereas the HTML graph below reads
    // it as a node id; the trace list writes its links to match. Below level 3 the grapher is
    // opened read-only.
    GrapherFrame(page, page.GetQueryParamStr("MoTRA"), {}, 0, page.UserLevel < 3, false, false);
    return;
  }
  // The built-in HTML graph.
  std::string id;
  if (page.HasQueryParam("PREPA") || !page.GetQueryParam("MoTRA", id)) {
    WritePrepList(page, false);
    return;
  }
  const int32_t node_id = TextToIntLoose(id);
  page.TBuffer::Clear();
  page.BeginPage("Trace", 0, false, 3);
  // The script asks for this page again with the size of the browser window, which the server
  // cannot know, appended as GrWidth and GrHeight.
  page.Action8Script =
      "var MyWidth=document.body.offsetWidth;var MyHeight=document.body."
      "offsetHeight; VUMO.H.setUrl(document,'" +
      JSEscapeUrl(AddSessionPrefix(page, page.RequestPath) + "?MoTRA=" + IntToText(node_id) +
                  "&GrWidth=") +
      "'+MyWidth+'&GrHeight='+MyHeight);";
  page.BeginForm(Lang(kTextCustomGraph) + " \"" + GetCaption() + "\"", IconID(), false, true,
                 ActionBit(kActionRefresh), kGraphFolderArgGraph, this);
  page.WriteMarkup("<div style=\"position: absolute; left: 0px; top: 25px;\">");
  // An id of 0 or one that no node has leaves the frame of the page with an empty area.
  if (node_id != 0 && Root() != nullptr) {
    if (TNod* block = Root()->FindByID(node_id))
      RenderTraceGraph(page, block, kTraceGraphWidth, "MoTRA=" + IntToText(node_id), false, true,
                       kTraceGraphHeight);
  }
  page.WriteMarkup("</div>");
}

void RegisterGraphFolderClasses() {
  RegisterNodClass(TNodPropGridPrefGraph::StaticClass());
  RegisterStandardNodeClass(TNodGraphFolder::StaticClass());
  AddGUIMenuEntries(TNodGraphFolder::StaticClass(), &RegisterGraphFolderMenuEntries);
  // The folder is looked up at each call and not captured, because it may not exist yet when the
  // classes are registered, or may be gone by the time the mode changes.
  SetGraphKindChangedHook([] {
    if (TNodGraphFolder* folder = GraphFolder()) folder->UpdateGrapherMenu();
  });
}
